/*
 * Implements layer-level edits: cropping the canvas, clipboard work on the rectangular selection,
 * curve and parameter tweaks, and operations that build a new layer from one or two existing ones.
 * Operations check their inputs, report through m.estado with a localized or formatted message,
 * and route document changes through comun::mandar or the comun insert helpers. Most finish with
 * comun::aplicar_y_recomponer and mark the new layer active. Rejected input returns false, or
 * simply returns, with the status saying why.
 */
#include "varnel/ops/capas.h"

#include <algorithm>

#include "base/utf8.h"
#include "comun.h"
#include "text/embedded.h"
#include "varnel/ops/seleccion.h"
#include "varnel/ops/vectores.h"
#include "varnel_ops/geometria.h"
#include "varnel_ops/pixeles.h"
#include "varnel_ops/rasterizar.h"
#include "varnel_core/trazado.h"
#include "varnel_ops/texto_vector.h"
#include "varnel_paint/mascara.h"
#include "varnel_render/compositor.h"

namespace varnel::ops::capas {

namespace {

using comun::Bytes;
using comun::Capa;
using comun::Carga;
using comun::numero;
using comun::t;

// The guards of copy and duplicate: a usable rectangle on an active layer with
// content; the clamped rectangle, or nothing (with a status where the user can act).
std::optional<varnel_ops::Rectangulo> rect_para_copiar(Model& m) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (!m.seleccion) {
    m.estado = t("varnel-no-sel-drag");
    return std::nullopt;
  }
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return std::nullopt;
  }
  // comun::rect is engaged whenever m.seleccion is, so the dereference is covered by the check
  // above.
  const varnel_ops::Rectangulo r = *comun::rect(m);
  if (!varnel_ops::rect_usable(r, w, h)) {
    m.estado = t("varnel-sel-outside-canvas");
    return std::nullopt;
  }
  return varnel_ops::recortar_a_lienzo(r, w, h);
}

}  // namespace

// Crops every layer by sending each load that recortar_documento returns, then carries the
// selection state into the new frame. The rectangle is shifted, or dropped together with its mask
// when rect_tras_recorte gives nothing.
void recortar_lienzo_a(Model& m, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  // Captured before any crop load is sent, so the mask check and the mask crop below use the
  // pre-crop dimensions.
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  const varnel_ops::Rectangulo recorte{x0, y0, x1, y1};
  for (Carga& c : varnel_ops::recortar_documento(m.lienzo, m.almacen, recorte)) comun::mandar(m, std::move(c));
  if (m.seleccion_mascara) {
    // The mask is cropped only when it holds exactly one byte per old canvas pixel; size_t{w}
    // widens the product so a large canvas cannot overflow 32 bits.
    if (auto mascara = m.almacen.traer(*m.seleccion_mascara); mascara && mascara->size() == std::size_t{w} * h) {
      // If the crop yields nothing, the old mask hash is kept unchanged.
      if (auto nueva = varnel_paint::recortar_buffer_bpp(*mascara, w, x0, y0, x1, y1, 1)) {
        m.seleccion_mascara = m.almacen.insertar(std::move(*nueva));
      }
    }
  }
  if (m.seleccion) {
    if (auto r = varnel_ops::rect_tras_recorte(*comun::rect(m), recorte)) {
      m.seleccion = model::RectSeleccion{r->x0, r->y0, r->x1, r->y1};
    } else {
      m.seleccion.reset();
      m.seleccion_mascara.reset();
    }
  }
  seleccion::sincronizar_overlay_seleccion(m);
  // Every layer capas_derivadas reports is marked stale before the recomposition.
  for (const base::Uuid& id : varnel_ops::capas_derivadas(m.lienzo)) comun::marcar_stale(m, id);
  comun::aplicar_y_recomponer(m);
}

// Crops to the visible bounds of the last composite. Example: on a 100×80 canvas with a visible
// box of {10, 5, 60, 45}, the canvas becomes 50×40 and the status reports offset 10,5. It is
// refused with no composite, no box, a size mismatch, or a box that already spans the whole
// canvas.
bool recortar_lienzo_a_visible(Model& m) {
  if (!m.compuesto) {
    m.estado = t("varnel-no-composite");
    return false;
  }
  const scene::Image& img = *m.compuesto;
  // A composite without pixel data is scanned as an empty span.
  const auto bytes = img.data ? img.data->bytes() : std::span<const std::uint8_t>{};
  const auto caja = varnel_ops::caja_visible(bytes, img.width, img.height);
  // The composite describes the canvas; one of another size cannot be cropped to.
  if (!caja || img.width != m.lienzo.ancho || img.height != m.lienzo.alto) {
    m.estado = t("varnel-empty-canvas-trim");
    return false;
  }
  if (*caja == varnel_ops::Rectangulo{0, 0, img.width, img.height}) {
    m.estado = t("varnel-already-tight");
    return false;
  }
  recortar_lienzo_a(m, caja->x0, caja->y0, caja->x1, caja->y1);
  m.estado = "recortado a " + numero(caja->x1 - caja->x0) + "×" + numero(caja->y1 - caja->y0) + " (offset " +
             numero(caja->x0) + "," + numero(caja->y0) + ")";
  return true;
}

// Refused when the clamped selection starts at 0,0 and the raw far corner reaches the canvas edge.
// Example: on a 200×100 canvas, {0, 0, 250, 100} is refused, while {0, 0, 199, 100} crops to
// 199×100.
bool recortar_lienzo_a_seleccion(Model& m) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (!m.seleccion) {
    m.estado = t("varnel-no-sel-drag");
    return false;
  }
  const varnel_ops::Rectangulo r = *comun::rect(m);
  if (!varnel_ops::rect_usable(r, w, h)) {
    m.estado = t("varnel-sel-outside-canvas");
    return false;
  }
  const varnel_ops::Rectangulo c = varnel_ops::recortar_a_lienzo(r, w, h);
  if (c.x0 == 0 && c.y0 == 0 && r.x1 >= w && r.y1 >= h) {
    m.estado = t("varnel-sel-covers-all");
    return false;
  }
  recortar_lienzo_a(m, c.x0, c.y0, c.x1, c.y1);
  // After the crop the old selection would span the whole new canvas, so it is cleared along with
  // its mask and overlay.
  m.seleccion.reset();
  m.seleccion_mascara.reset();
  m.overlay_seleccion.reset();
  m.estado = "recortado a selección " + numero(c.x1 - c.x0) + "×" + numero(c.y1 - c.y0) + " (offset " + numero(c.x0) +
             "," + numero(c.y0) + ")";
  return true;
}

// Stores the clipped pixels with their size and original origin; pegar_portapapeles starts
// placement from that origin. The copy is refused with the transparent-selection status when the
// flag recortar_subbuffer returns beside the bytes is false.
bool copiar_seleccion(Model& m) {
  const auto c = rect_para_copiar(m);
  if (!c) return false;
  const Capa* capa = comun::activa(m);
  if (capa == nullptr) return false;
  auto contenido = m.almacen.traer(capa->contenido);
  if (!contenido) return false;
  auto clip = varnel_paint::recortar_subbuffer(*contenido, m.lienzo.ancho, c->x0, c->y0, c->x1, c->y1);
  if (!clip) return false;
  if (!clip->second) {
    m.estado = t("varnel-sel-transparent-copy");
    return false;
  }
  const std::uint32_t cw = c->x1 - c->x0, ch = c->y1 - c->y0;
  m.portapapeles = seleccion::Portapapeles{m.almacen.insertar(std::move(clip->first)), cw, ch, c->x0, c->y0};
  m.estado = "copiada selección " + numero(cw) + "×" + numero(ch) + " al portapapeles";
  return true;
}

// Copies first. If clearing the layer then fails, the clipboard stays filled, false is returned,
// and the clearing's own status is wrapped as "copiada (no se borró: …)".
bool cortar_seleccion(Model& m) {
  if (!copiar_seleccion(m)) return false;
  if (seleccion::limpiar_seleccion_en_capa(m)) {
    m.estado = t("varnel-sel-cut");
    return true;
  }
  m.estado = "copiada (no se borró: " + m.estado + ")";
  return false;
}

// posicion_pegado chooses where the clip lands, and the clip is composed into a full canvas-size
// buffer at that spot. The result becomes a new raster layer above the selected one, and that
// layer is made active.
bool pegar_portapapeles(Model& m) {
  if (!m.portapapeles) {
    m.estado = t("varnel-clipboard-empty");
    return false;
  }
  const seleccion::Portapapeles p = *m.portapapeles;
  auto clip = m.almacen.traer(p.hash);
  if (!clip) return false;
  const auto [x, y] = varnel_ops::posicion_pegado(p.x, p.y, p.ancho, p.alto, m.lienzo.ancho, m.lienzo.alto);
  auto buffer = varnel_paint::componer_clip_en_canvas(*clip, p.ancho, p.alto, m.lienzo.ancho, m.lienzo.alto, x, y);
  if (!buffer) return false;
  const std::string nombre = "pegado (" + numero(p.ancho) + "×" + numero(p.alto) + ")";
  Capa nueva = Capa::raster(nombre, m.almacen.insertar(std::move(*buffer)));
  const base::Uuid id = nueva.id;
  comun::insertar_encima_de_la_seleccionada(m, std::move(nueva));
  m.capa_activa = id;
  comun::aplicar_y_recomponer(m);
  m.estado = "pegado '" + nombre + "' en (" + numero(x) + ", " + numero(y) + ")";
  return true;
}

// Works like copiar_seleccion, but the extracted pixels become a new layer placed directly above
// the source layer instead of going to the clipboard.
bool duplicar_seleccion_a_capa(Model& m) {
  const auto c = rect_para_copiar(m);
  if (!c) return false;
  const Capa* capa = comun::activa(m);
  if (capa == nullptr) return false;
  auto contenido = m.almacen.traer(capa->contenido);
  if (!contenido) return false;
  auto extraido = varnel_paint::extraer_rect_a_buffer(*contenido, m.lienzo.ancho, m.lienzo.alto, c->x0, c->y0, c->x1, c->y1);
  if (!extraido) return false;
  if (!extraido->second) {
    m.estado = t("varnel-sel-transparent-copy");
    return false;
  }
  // The source id is saved first because capa points into the layer list, which the insertion
  // below changes.
  const base::Uuid referencia = capa->id;
  const std::string nombre = "copia (" + numero(c->x1 - c->x0) + "×" + numero(c->y1 - c->y0) + ")";
  Capa nueva = Capa::raster(nombre, m.almacen.insertar(std::move(extraido->first)));
  const base::Uuid id = nueva.id;
  comun::insertar_encima_de(m, std::move(nueva), referencia);
  m.capa_activa = id;
  comun::aplicar_y_recomponer(m);
  m.estado = "duplicada selección a '" + nombre + "'";
  return true;
}

}  // namespace varnel::ops::capas

namespace varnel::ops::capas {

namespace {

using comun::Bytes;
using comun::Capa;
using comun::Carga;
using comun::t;
namespace capa = varnel_core::capa;
namespace vec = varnel_core::vector;

// The local operation whose parameters the layer carries: an adjustment layer's, or a
// locally derived layer's; nothing for the rest.
capa::OpLocal* op_de(Capa* c) {
  // Returns a pointer into the layer's own variant. It is null for a null layer and for any layer
  // that is neither an adjustment nor a locally derived layer.
  if (c == nullptr) return nullptr;
  if (auto* a = std::get_if<capa::ClaseCapa::Ajuste>(&c->clase)) return &a->op;
  if (auto* d = std::get_if<capa::OrigenCapa::Derivada>(&c->origen)) {
    if (auto* l = std::get_if<capa::TransformacionPixel::Local>(&d->transformacion)) return &l->op;
  }
  return nullptr;
}

// Non-null only when the layer's local operation is the Curvas alternative.
varnel_ops::PuntosCurva* curva_de(Capa* c) {
  capa::OpLocal* op = op_de(c);
  auto* curvas = op ? std::get_if<capa::OpLocal::Curvas>(op) : nullptr;
  return curvas ? &curvas->puntos : nullptr;
}

// Only raster, text and vector layers count as having pixels in contenido; the sombra and booleano
// operations refuse the other kinds.
bool tiene_buffer(const Capa& c) {
  return std::holds_alternative<capa::ClaseCapa::Raster>(c.clase) ||
         std::holds_alternative<capa::ClaseCapa::Texto>(c.clase) ||
         std::holds_alternative<capa::ClaseCapa::Vector>(c.clase);
}

// Position in the stack, with index 0 at the bottom, since the operations below treat i − 1 as the
// layer beneath.
std::optional<std::size_t> indice_de(const Model& m, const base::Uuid& id) {
  const auto& capas = m.lienzo.capas;
  const auto it = std::find_if(capas.begin(), capas.end(), [&](const Capa& c) { return c.id == id; });
  if (it == capas.end()) return std::nullopt;
  return static_cast<std::size_t>(it - capas.begin());
}

base::Uuid activar_y_recomponer(Model& m, const base::Uuid& id) {
  m.capa_activa = id;
  comun::aplicar_y_recomponer(m);
  return id;
}

}  // namespace

std::string_view op_etiqueta(const capa::OpLocal& op) { return op.etiqueta(); }

void curva_press(Model& m, const base::Uuid& id, float x, float y, float ancho, float alto) {
  // The negated comparisons reject zero, negative and NaN view sizes alike.
  if (!(ancho > 0.0f) || !(alto > 0.0f)) return;
  varnel_ops::PuntosCurva* puntos = curva_de(m.lienzo.capa(id));
  if (puntos == nullptr) return;
  const auto indice = varnel_ops::curva_press(*puntos, x, y, ancho, alto);
  if (!indice) return;
  // The pressed point's index and the view size are stored so that later drags use the same scale.
  m.curva_arrastre = model::CurvaArrastre{*indice, ancho, alto};
  marcar_stale_curva_y_recomponer(m, id);
}

void curva_arrastrar(Model& m, const base::Uuid& id, float dx, float dy) {
  // Does nothing without a preceding curva_press that found a point.
  if (!m.curva_arrastre) return;
  varnel_ops::PuntosCurva* puntos = curva_de(m.lienzo.capa(id));
  if (puntos == nullptr) return;
  // Nothing is recomposed when curva_arrastrar reports no change.
  if (!varnel_ops::curva_arrastrar(*puntos, m.curva_arrastre->punto, dx, dy, m.curva_arrastre->vw, m.curva_arrastre->vh)) {
    return;
  }
  marcar_stale_curva_y_recomponer(m, id);
}

bool curva_reset(Model& m, const base::Uuid& id) {
  varnel_ops::PuntosCurva* puntos = curva_de(m.lienzo.capa(id));
  if (puntos == nullptr) return false;
  *puntos = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  marcar_stale_curva_y_recomponer(m, id);
  return true;
}

// Adjustment layers re-send their operation as an Ajustar load through the history, while derived
// layers are only marked stale. Either way the canvas is then recomposed.
void marcar_stale_curva_y_recomponer(Model& m, const base::Uuid& id) {
  Capa* c = m.lienzo.capa(id);
  if (c == nullptr) return;
  if (const auto* a = std::get_if<capa::ClaseCapa::Ajuste>(&c->clase)) {
    comun::mandar(m, Carga::Ajustar{id, a->op});
  } else {
    comun::marcar_stale(m, id);
  }
  comun::aplicar_y_recomponer(m);
}

// A null layer is handled by op_de, and c is dereferenced only after op is non-null. Unlike the
// curve edits, this does not call aplicar_y_recomponer.
bool ajustar_parametro_derivada(Model& m, const base::Uuid& id, ParametroDerivada p, float cantidad) {
  Capa* c = m.lienzo.capa(id);
  capa::OpLocal* op = op_de(c);
  if (op == nullptr || !varnel_ops::ajustar_parametro(*op, p, cantidad)) return false;
  if (const auto* a = std::get_if<capa::ClaseCapa::Ajuste>(&c->clase)) return comun::mandar(m, Carga::Ajustar{id, a->op});
  return comun::marcar_stale(m, id);
}

bool agregar_sombra(Model& m, const base::Uuid& id) {
  const auto i = indice_de(m, id);
  if (!i) return false;
  const Capa& l = m.lienzo.capas[*i];
  if (!tiene_buffer(l)) {
    m.estado = t("varnel-shadow-no-buffer");
    return false;
  }
  auto pixeles = m.almacen.traer(l.contenido);
  if (!pixeles) return false;
  auto s = varnel_ops::sombra(*pixeles, m.lienzo.ancho, m.lienzo.alto, 8, 8, 8.0f, {0, 0, 0, 160});
  if (!s) return false;
  // The shadow copies the source layer's parent and is inserted at index i, which puts it directly
  // beneath the source.
  Capa nueva = Capa::raster("sombra de " + l.nombre, m.almacen.insertar(std::move(*s)));
  nueva.padre = l.padre;
  const base::Uuid nid = nueva.id;
  comun::insertar_capa(m, std::move(nueva), *i);
  activar_y_recomponer(m, nid);
  m.estado = "sombra agregada (capa debajo)";
  return true;
}

// Composites copies of the layer and the one below on a temporary two-layer canvas and replaces
// both with the result. Example: in [A, B, L, C] with L at index 2, B and L are removed and B ⊕ L
// goes to index 1, giving [A, B ⊕ L, C].
bool combinar_capa_abajo(Model& m, const base::Uuid& id) {
  const auto i = indice_de(m, id);
  if (!i) return false;
  if (*i == 0) {
    m.estado = t("varnel-no-layer-below-merge");
    return false;
  }
  Capa b = m.lienzo.capas[*i - 1];
  Capa l = m.lienzo.capas[*i];
  // Parents are cleared on the copies, since the temporary canvas holds none of the groups they
  // might name.
  b.padre.reset();
  l.padre.reset();
  const varnel_core::lienzo::Lienzo temporal{m.lienzo.ancho, m.lienzo.alto, {b, l}};
  auto img = varnel_render::componer(temporal, m.almacen);
  if (!img) {
    m.estado = "merge falló: " + comun::diagnostico(img.error());
    return false;
  }
  const std::string nombre = b.nombre + " ⊕ " + l.nombre;
  Capa nueva = Capa::raster(nombre, m.almacen.insertar(std::move(img->bytes)));
  const base::Uuid nid = nueva.id;
  comun::mandar(m, Carga::EliminarCapa{l.id});
  comun::mandar(m, Carga::EliminarCapa{b.id});
  comun::insertar_capa(m, std::move(nueva), *i - 1);
  activar_y_recomponer(m, nid);
  m.estado = "combinada '" + nombre + "'";
  return true;
}

void agregar_capa_relleno(Model& m) {
  // Falls back to mid gray, fully opaque, when no color is set.
  const model::Rgba c = m.color.value_or(model::Rgba{128, 128, 128, 255});
  const std::string nombre = "relleno " + varnel_ops::etiqueta_color_activo(c);
  Capa nueva = Capa::raster(nombre, m.almacen.insertar(varnel_render::buffer_solido(m.lienzo.ancho, m.lienzo.alto, c)));
  const base::Uuid nid = nueva.id;
  comun::insertar_encima_de_la_seleccionada(m, std::move(nueva));
  activar_y_recomponer(m, nid);
  m.estado = "agregada '" + nombre + "'";
}

// a is the given layer and b the one below it. In live mode both are hidden and a composite layer
// referring to both is inserted at i + 1, above a. Otherwise both are removed and a raster of the
// result takes b's place at i − 1.
bool booleano_segun_perilla(Model& m, const base::Uuid& id, capa::OpBooleano op) {
  const bool vivo = m.booleano_vivo;
  const auto i = indice_de(m, id);
  if (!i) return false;
  if (*i == 0) {
    m.estado = t(vivo ? "varnel-bool-live-no-layer" : "varnel-bool-no-layer-below");
    return false;
  }
  const Capa a = m.lienzo.capas[*i];
  const Capa b = m.lienzo.capas[*i - 1];
  if (!tiene_buffer(a) || !tiene_buffer(b)) {
    m.estado = vivo ? "booleano vivo · ambas capas deben tener buffer" : "booleano · ambas capas deben tener buffer";
    return false;
  }
  auto pa = m.almacen.traer(a.contenido);
  if (!pa) return false;
  const Bytes bytes_a(pa->begin(), pa->end());
  auto pb = m.almacen.traer(b.contenido);
  if (!pb) return false;
  const base::Hash32 hash = m.almacen.insertar(varnel_ops::booleano(bytes_a, *pb, op));
  // Any operation other than Union and Interseccion is labeled with a minus sign.
  const char* signo = op == capa::OpBooleano::Union ? "∪" : op == capa::OpBooleano::Interseccion ? "∩" : "\u2212";
  std::string nombre = b.nombre + " " + signo + " " + a.nombre;
  if (vivo) {
    nombre += " (vivo)";
    Capa nueva = Capa::compuesta(nombre, {b.id, a.id}, op, hash);
    const base::Uuid nid = nueva.id;
    comun::mandar(m, Carga::Visibilidad{a.id, false});
    comun::mandar(m, Carga::Visibilidad{b.id, false});
    comun::insertar_capa(m, std::move(nueva), *i + 1);
    activar_y_recomponer(m, nid);
    m.estado = "booleano vivo · " + nombre;
    return true;
  }
  Capa nueva = Capa::raster(nombre, hash);
  const base::Uuid nid = nueva.id;
  comun::mandar(m, Carga::EliminarCapa{a.id});
  comun::mandar(m, Carga::EliminarCapa{b.id});
  comun::insertar_capa(m, std::move(nueva), *i - 1);
  activar_y_recomponer(m, nid);
  m.estado = "booleano · " + nombre;
  return true;
}

// Lays the text layer's string along the path of the vector layer directly below it. Both source
// layers are left as they are, and the result is a new vector layer filled with the text color.
bool texto_sobre_capa_abajo(Model& m, const base::Uuid& id) {
  const auto i = indice_de(m, id);
  if (!i) return false;
  const auto* texto = std::get_if<capa::ClaseCapa::Texto>(&m.lienzo.capas[*i].clase);
  if (texto == nullptr) {
    m.estado = t("varnel-textpath-pick-text");
    return false;
  }
  if (*i == 0) {
    m.estado = t("varnel-textpath-no-shape");
    return false;
  }
  const auto* forma = std::get_if<capa::ClaseCapa::Vector>(&m.lienzo.capas[*i - 1].clase);
  if (forma == nullptr) {
    m.estado = t("varnel-textpath-not-vector");
    return false;
  }
  vec::ParamsVector v = varnel_ops::texto_sobre_path(texto->params.texto, texto->params.tamano,
                                                     text::embedded::inter_regular(), forma->params.path);
  v.relleno = texto->params.color;
  vectores::agregar_capa_vector(m, std::move(v), t("varnel-textpath"));
  m.estado = t("varnel-textpath-created");
  return true;
}

// Converts the text to glyph outlines moved to the text's position, rasterizes them, and changes
// the layer's class and content in place.
bool convertir_texto_a_vector(Model& m, const base::Uuid& id) {
  const Capa* c = m.lienzo.capa(id);
  const auto* texto = c ? std::get_if<capa::ClaseCapa::Texto>(&c->clase) : nullptr;
  if (texto == nullptr) {
    m.estado = t("varnel-curves-pick-text");
    return false;
  }
  vec::ParamsVector v = varnel_ops::texto_a_vector(texto->params.texto, texto->params.tamano, text::embedded::inter_regular());
  v.relleno = texto->params.color;
  vec::trasladar(v, static_cast<float>(texto->params.x), static_cast<float>(texto->params.y));
  // Read before the loads are sent, since they change the layer c points to; stale propagation
  // runs only when the pixels actually differ.
  const base::Hash32 previo = c->contenido;
  const base::Hash32 hash = m.almacen.insertar(varnel_ops::rasterizar_vector(v, m.lienzo.ancho, m.lienzo.alto));
  comun::mandar(m, Carga::CambiarClase{id, capa::ClaseCapa::Vector{std::move(v)}});
  comun::mandar(m, Carga::ReemplazarContenido{id, hash});
  if (hash != previo) comun::propagar_stale(m, id);
  comun::aplicar_y_recomponer(m);
  m.estado = t("varnel-text-converted");
  return true;
}

// The file is decoded as PNG and fitted to the canvas. The status notes the original size when it
// differed from the canvas.
bool agregar_capa_desde_archivo(Model& m, const std::filesystem::path& ruta) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  auto img = comun::cargar_imagen(ruta);
  if (!img) {
    m.estado = "error decodificando " + ruta.string();
    return false;
  }
  auto ajustada = comun::ajustar_a_lienzo(img->bytes, img->ancho, img->alto, w, h);
  if (!ajustada) {
    m.estado = "error ajustando " + comun::numero(img->ancho) + "×" + comun::numero(img->alto) + " → " +
               comun::numero(w) + "×" + comun::numero(h);
    return false;
  }
  const std::string nombre = nombre_de_archivo(ruta);
  Capa nueva = Capa::raster(nombre, m.almacen.insertar(std::move(*ajustada)));
  const base::Uuid nid = nueva.id;
  comun::insertar_encima_de_la_seleccionada(m, std::move(nueva));
  activar_y_recomponer(m, nid);
  std::string sufijo;
  if (img->ancho != w || img->alto != h) {
    sufijo = " (ajustada " + comun::numero(img->ancho) + "×" + comun::numero(img->alto) + " → " + comun::numero(w) +
             "×" + comun::numero(h) + ")";
  }
  m.estado = "agregada capa '" + nombre + "'" + sufijo;
  return true;
}

// Falls back to "imagen" when the file name is empty or when utf8_valid_length reports 0 at any
// position.
std::string nombre_de_archivo(const std::filesystem::path& ruta) {
  const std::string nombre = ruta.filename().native();
  if (nombre.empty()) return "imagen";
  for (std::size_t i = 0; i < nombre.size();) {
    const std::size_t n = base::utf8_valid_length(nombre, i);
    if (n == 0) return "imagen";
    i += n;
  }
  return nombre;
}

}  // namespace varnel::ops::capas
