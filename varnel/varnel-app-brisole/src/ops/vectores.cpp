/*
 * Edits vector path and text layers and runs the free transform on a layer's pixels. Each vector
 * or text edit copies the layer's params, changes the copy, sends it as a CambiarClase load
 * through comun::mandar and, if accepted, rasterizes the params again into the almacen. The pen
 * tool keeps its state in the model between press, drag and close: capa_pluma names the path being
 * drawn, and pluma_arrastre or pluma_ancla_arrastre hold the handle or anchor being dragged. A
 * transform starts with iniciar_transform, which records the layer's content hash. Each drag
 * rebuilds the preview from that recorded content, confirm turns the geometry into path edits for
 * vector layers, and cancel restores the recorded hash.
 */
#include "varnel/ops/vectores.h"

#include <algorithm>
#include <cmath>

#include "comun.h"
#include "varnel_core/trazado.h"
#include "varnel_ops/booleano.h"
#include "varnel_ops/geometria.h"
#include "varnel_ops/pixeles.h"
#include "varnel_ops/rasterizar.h"
#include "varnel_ops/texto.h"
#include "varnel_paint/pintura.h"

namespace varnel::ops::vectores {

namespace {

namespace vec = varnel_core::vector;
namespace capa = varnel_core::capa;
using comun::Capa;
using comun::Carga;
using comun::t;
using model::EstadoTransform;
using model::ModoTransform;

// Fill of a path the pen creates when the model has no color.
constexpr Rgba kRellenoPluma{60, 120, 220, 255};
// Text color of a new text layer when the model has no color.
constexpr Rgba kTrazo{20, 20, 20, 255};

// Null for a null layer or for any kind other than Vector, text layers included, so callers use it
// as the test for a vector layer.
const vec::ParamsVector* params_de(const Capa* c) {
  if (c == nullptr) return nullptr;
  const auto* v = std::get_if<capa::ClaseCapa::Vector>(&c->clase);
  return v ? &v->params : nullptr;
}

// The vector edit pattern: the change applied to a copy, sent as the layer's
// new kind and, once accepted, rasterized.
template <class F>
void editar_vector(Model& m, const base::Uuid& id, F&& cambio) {
  // A missing or non-vector layer leaves the model untouched and sends nothing.
  const vec::ParamsVector* actual = params_de(m.lienzo.capa(id));
  if (actual == nullptr) return;
  // The change runs on a copy, so the stored params change only through the load sent below.
  vec::ParamsVector nuevo = *actual;
  cambio(nuevo);
  // Rasterization is skipped when mandar reports that the load was not accepted.
  if (comun::mandar(m, Carga::CambiarClase{id, capa::ClaseCapa::Vector{std::move(nuevo)}})) rerasterizar_vector(m, id);
}

// Same pattern as editar_vector for text layers: copy the ParamsTexto, change the copy, send it as
// the new Texto kind, and rasterize the text only if the load was accepted.
template <class F>
void editar_texto(Model& m, const base::Uuid& id, F&& cambio) {
  const Capa* c = m.lienzo.capa(id);
  const auto* texto = c ? std::get_if<capa::ClaseCapa::Texto>(&c->clase) : nullptr;
  if (texto == nullptr) return;
  vec::ParamsTexto nuevo = texto->params;
  cambio(nuevo);
  if (comun::mandar(m, Carga::CambiarClase{id, capa::ClaseCapa::Texto{std::move(nuevo)}})) rerasterizar_texto(m, id);
}

// Stores new pixels for a vector or text layer; dependants follow when the pixels changed.
void escribir_raster(Model& m, const base::Uuid& id, std::vector<std::uint8_t> pixeles) {
  // The layer is dereferenced without a check; both rerasterize functions look it up and return
  // early before calling this.
  const base::Hash32 previo = m.lienzo.capa(id)->contenido;
  const base::Hash32 hash = m.almacen.insertar(std::move(pixeles));
  comun::mandar(m, Carga::ReemplazarContenido{id, hash});
  // When the new hash equals the old one, no dependant is marked stale, but the content is still
  // replaced and the canvas recomposed.
  if (hash != previo) comun::propagar_stale(m, id);
  comun::aplicar_y_recomponer(m);
}

// The new layer takes the active layer's parent, or keeps its own padre when nothing is active. It
// goes above the selected layer, becomes active, and the canvas is recomposed.
base::Uuid insertar_nueva(Model& m, Capa c) {
  if (const Capa* a = comun::activa(m)) c.padre = a->padre;
  const base::Uuid id = c.id;
  comun::insertar_encima_de_la_seleccionada(m, std::move(c));
  m.capa_activa = id;
  comun::aplicar_y_recomponer(m);
  return id;
}

// Gives the active layer's id only when that layer is a vector layer; text and raster layers give
// none.
std::optional<base::Uuid> activa_vectorial(Model& m) {
  const Capa* c = comun::activa(m);
  if (params_de(c) == nullptr) return std::nullopt;
  return c->id;
}

std::pair<float, float> ajustar(const Model& m, float x, float y) {
  return {varnel_ops::ajustar_a_grilla(x, m.paso_grilla()), varnel_ops::ajustar_a_grilla(y, m.paso_grilla())};
}

// Copies the five geometry fields of the transform state in the order GeometriaTransform takes
// them.
varnel_ops::GeometriaTransform geometria(const EstadoTransform& e) {
  return {e.caja, e.centro, e.desplazamiento, e.escala, e.angulo};
}

// Only the anchor drag is dropped; a handle drag in pluma_arrastre stays as it is.
void soltar_agarres(Model& m) { m.pluma_ancla_arrastre.reset(); }

}  // namespace

// Returns true when the click edited the path by appending, inserting, deleting or toggling a
// vertex. It returns false when nothing changed or when it only armed a handle or anchor drag for
// pluma_arrastrar. Hit tests run in a fixed order: handles, then anchors, then segments, and
// finally a new vertex at the end.
bool pluma_press(Model& m, float x, float y, float vw, float vh) {
  // The view size is stored before any early return, so pluma_arrastrar can convert later drag
  // deltas with the same scale.
  m.pluma_lienzo = std::pair{vw, vh};
  const std::uint32_t cw = m.lienzo.ancho, ch = m.lienzo.alto;
  // The negated comparisons also reject NaN sizes; an empty view or canvas cannot map a point.
  if (!(vw > 0.0f) || !(vh > 0.0f) || cw == 0 || ch == 0) return false;
  const double s = varnel_ops::escala_vista(vw, vh, cw, ch, m.zoom);
  if (!(s > 0.0)) return false;
  const auto lienzo = varnel_ops::vista_a_lienzo(x, y, vw, vh, cw, ch, m.zoom, m.pan);
  // The click is snapped to the grid before any hit test, so distances are measured from the
  // snapped point.
  const auto [px, py] = ajustar(m, static_cast<float>(lienzo.first), static_cast<float>(lienzo.second));
  // A pen layer deleted since (by the user, an undo or a redo) no longer holds the path.
  if (m.capa_pluma && m.lienzo.capa(*m.capa_pluma) == nullptr) {
    m.capa_pluma.reset();
    m.pluma_ancla_arrastre.reset();
    m.pluma_arrastre = {};
  }
  // An unfinished pen path takes precedence over the active layer; with neither, a new path layer
  // is created.
  std::optional<base::Uuid> objetivo = m.capa_pluma ? m.capa_pluma : activa_vectorial(m);
  if (!objetivo) {
    // A new path gets a nonzero fill rule, the current color or the default fill, and the first
    // click as its only vertex.
    vec::ParamsVector p;
    p.relleno = m.color.value_or(kRellenoPluma);
    p.regla = vec::ReglaRelleno::NoCero;
    const base::Uuid id = agregar_capa_vector(m, std::move(p), "path");
    m.capa_pluma = id;
    editar_vector(m, id, [&](vec::ParamsVector& v) { vec::agregar_vertice(v, px, py); });
    soltar_agarres(m);
    return true;
  }
  const vec::ParamsVector* params = params_de(m.lienzo.capa(*objetivo));
  // If the target is no longer a vector layer, empty params make every hit test miss and the click
  // falls through to the append at the end.
  const vec::ParamsVector vacio;
  const vec::ParamsVector& v = params ? *params : vacio;
  // The hit radius is 9 view pixels in canvas units: at a view scale of 3 it is 3 canvas pixels.
  // The 1e-6 floor keeps the division finite, and squared distances are compared against r2.
  const double r = 9.0 / std::max(s, 1e-6);
  const double r2 = r * r;
  const auto d2 = [&](float ax, float ay) {
    const double dx = double{ax} - px, dy = double{ay} - py;
    return dx * dx + dy * dy;
  };
  // Handles first, then anchors; among equal distances the later one wins.
  std::optional<vec::Control> control;
  // Starting at r2 with <= accepts a point exactly on the radius; each hit narrows the bound to
  // the nearest distance so far.
  double mejor = r2;
  for (const vec::Control& c : vec::puntos_control(v)) {
    if (const double d = d2(c.x, c.y); d <= mejor) {
      control = c;
      mejor = d;
    }
  }
  if (control) {
    m.capa_pluma = objetivo;
    // Arms a handle drag starting from the snapped click; pluma_arrastrar adds later deltas onto
    // this point.
    m.pluma_arrastre = model::PlumaArrastre{control->indice,
                                            control->primero ? model::PuntoControl::Primero : model::PuntoControl::Segundo,
                                            px, py};
    return false;
  }
  std::optional<vec::Ancla> ancla;
  mejor = r2;
  for (const vec::Ancla& a : vec::puntos_ancla(v)) {
    if (const double d = d2(a.x, a.y); d <= mejor) {
      ancla = a;
      mejor = d;
    }
  }
  if (ancla) {
    m.capa_pluma = objetivo;
    // On an anchor, mod_clon deletes the vertex and modo_linea toggles its curve. Otherwise an
    // anchor drag is armed, which edits nothing and so returns false.
    if (m.mod_clon) {
      editar_vector(m, *objetivo, [&](vec::ParamsVector& p) { vec::eliminar_vertice(p, ancla->indice); });
    } else if (m.modo_linea) {
      editar_params_vector(m, *objetivo, ancla->indice);
    } else {
      m.pluma_ancla_arrastre = model::PlumaAncla{ancla->indice, px, py};
      return false;
    }
    soltar_agarres(m);
    return true;
  }
  // Segments are tested against the plain radius r, not r2; the new vertex goes at the segment's
  // parameter t.
  if (const auto seg = vec::segmento_mas_cercano(v, px, py); seg && double{seg->distancia} <= r) {
    editar_vector(m, *objetivo, [&](vec::ParamsVector& p) { vec::insertar_vertice_en_segmento(p, seg->indice, seg->t); });
    m.capa_pluma = objetivo;
    soltar_agarres(m);
    return true;
  }
  // An existing pen path is kept; otherwise the active vector layer is adopted, so later clicks
  // keep extending it.
  if (!m.capa_pluma) m.capa_pluma = objetivo;
  editar_vector(m, *m.capa_pluma, [&](vec::ParamsVector& p) { vec::agregar_vertice(p, px, py); });
  soltar_agarres(m);
  return true;
}

// Deltas are in view pixels and are divided by the view scale recorded at press; without a valid
// recorded size the scale stays 1. For example, at scale 2 a 10-pixel drag moves 5 canvas pixels.
// The running point accumulates unsnapped and only the sent position is snapped, so small moves
// add up instead of being lost to the grid.
void pluma_arrastrar(Model& m, float dx, float dy) {
  if (!m.capa_pluma) return;
  const std::uint32_t cw = m.lienzo.ancho, ch = m.lienzo.alto;
  double s = 1.0;
  if (m.pluma_lienzo && m.pluma_lienzo->first > 0.0f && m.pluma_lienzo->second > 0.0f && cw != 0 && ch != 0) {
    s = varnel_ops::escala_vista(m.pluma_lienzo->first, m.pluma_lienzo->second, cw, ch, m.zoom);
  }
  s = std::max(s, 1e-6);
  const float ex = static_cast<float>(double{dx} / s), ey = static_cast<float>(double{dy} / s);
  const base::Uuid id = *m.capa_pluma;
  // A handle drag wins over an anchor drag when both are set.
  if (m.pluma_arrastre.cual != model::PuntoControl::Ninguno) {
    m.pluma_arrastre.x += ex;
    m.pluma_arrastre.y += ey;
    const auto [qx, qy] = ajustar(m, m.pluma_arrastre.x, m.pluma_arrastre.y);
    const bool primero = m.pluma_arrastre.cual == model::PuntoControl::Primero;
    const std::size_t indice = m.pluma_arrastre.comando;
    editar_vector(m, id, [&](vec::ParamsVector& p) { varnel_ops::mover_control(p, indice, primero, qx, qy); });
  } else if (m.pluma_ancla_arrastre) {
    m.pluma_ancla_arrastre->x += ex;
    m.pluma_ancla_arrastre->y += ey;
    const auto [qx, qy] = ajustar(m, m.pluma_ancla_arrastre->x, m.pluma_ancla_arrastre->y);
    const std::size_t indice = m.pluma_ancla_arrastre->comando;
    editar_vector(m, id, [&](vec::ParamsVector& p) { varnel_ops::mover_ancla(p, indice, qx, qy); });
  }
}

// capa_pluma is cleared before the edit, so the next press starts from the active vector layer or
// a new path even if the close is rejected.
void pluma_cerrar(Model& m) {
  const std::optional<base::Uuid> id = m.capa_pluma;
  m.capa_pluma.reset();
  if (id) editar_vector(m, *id, [](vec::ParamsVector& p) { vec::cerrar_path(p); });
  soltar_agarres(m);
}

void editar_params_vector(Model& m, const base::Uuid& id, std::size_t indice) {
  editar_vector(m, id, [&](vec::ParamsVector& p) { varnel_ops::alternar_curva(p, indice); });
}

// The layer is inserted with pixels already rasterized at canvas size.
base::Uuid agregar_capa_vector(Model& m, ParamsVector params, std::string nombre) {
  const base::Hash32 hash = m.almacen.insertar(varnel_ops::rasterizar_vector(params, m.lienzo.ancho, m.lienzo.alto));
  return insertar_nueva(m, Capa::vector(std::move(nombre), hash, std::move(params)));
}

base::Uuid agregar_capa_texto(Model& m, std::uint32_t x, std::uint32_t y) {
  // The anchor point is clamped into the canvas: x = 900 on an 800-wide canvas becomes 799. The
  // max with 1 keeps a zero-width canvas from wrapping below zero.
  vec::ParamsTexto p{"Texto", 48.0f, m.color.value_or(kTrazo), std::min(x, std::max(m.lienzo.ancho, 1u) - 1),
                     std::min(y, std::max(m.lienzo.alto, 1u) - 1)};
  const base::Hash32 hash = m.almacen.insertar(varnel_ops::texto::rasterizar_texto(p, m.lienzo.ancho, m.lienzo.alto));
  // Built as a raster layer, then given the Texto kind, so its pixels and params are set together
  // before insertion.
  Capa c = Capa::raster("texto", hash);
  c.clase = capa::ClaseCapa::Texto{std::move(p)};
  return insertar_nueva(m, std::move(c));
}

void rerasterizar_vector(Model& m, const base::Uuid& id) {
  const vec::ParamsVector* p = params_de(m.lienzo.capa(id));
  if (p == nullptr) return;
  escribir_raster(m, id, varnel_ops::rasterizar_vector(*p, m.lienzo.ancho, m.lienzo.alto));
}

void rerasterizar_texto(Model& m, const base::Uuid& id) {
  const Capa* c = m.lienzo.capa(id);
  const auto* texto = c ? std::get_if<capa::ClaseCapa::Texto>(&c->clase) : nullptr;
  if (texto == nullptr) return;
  escribir_raster(m, id, varnel_ops::texto::rasterizar_texto(texto->params, m.lienzo.ancho, m.lienzo.alto));
}

void editar_params_texto(Model& m, const base::Uuid& id, std::string texto) {
  editar_texto(m, id, [&](vec::ParamsTexto& p) { p.texto = std::move(texto); });
}

void editar_params_texto(Model& m, const base::Uuid& id, float delta_tamano) {
  // The size is clamped to 4..512: a size of 10 with a delta of -8 becomes 4.
  editar_texto(m, id, [&](vec::ParamsTexto& p) { p.tamano = std::min(512.0f, std::max(4.0f, p.tamano + delta_tamano)); });
}

// Cycles the cap or join, or toggles dashes, on the active vector layer; with no vector layer
// active it does nothing.
void editar_estilo_trazo(Model& m, EstiloEdicion cual) {
  const auto id = activa_vectorial(m);
  if (!id) return;
  editar_vector(m, *id, [&](vec::ParamsVector& p) {
    switch (cual) {
      case EstiloEdicion::Remate: varnel_ops::ciclar_cap(p); break;
      case EstiloEdicion::Union: varnel_ops::ciclar_join(p); break;
      case EstiloEdicion::Guiones: varnel_ops::alternar_guiones(p); break;
    }
  });
}

void editar_vector_seleccionado(Model& m, const EdicionVector& e) {
  const auto id = activa_vectorial(m);
  if (!id) return;
  editar_vector(m, *id, [&](vec::ParamsVector& p) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, edicion::Relleno>) {
            p.relleno = c.color;
          } else if constexpr (std::is_same_v<T, edicion::QuitarRelleno>) {
            p.relleno.reset();
          } else if constexpr (std::is_same_v<T, edicion::Trazo>) {
            p.trazo = c.color;
            // Giving a stroke color to a path whose stroke width is under 1 also sets the width to
            // 2.
            if (p.ancho_trazo < 1.0f) p.ancho_trazo = 2.0f;
          } else if constexpr (std::is_same_v<T, edicion::QuitarTrazo>) {
            p.trazo.reset();
          } else if constexpr (std::is_same_v<T, edicion::AnchoTrazo>) {
            // The width is clamped to 0..200.
            p.ancho_trazo = std::clamp(p.ancho_trazo + c.delta, 0.0f, 200.0f);
          } else if constexpr (std::is_same_v<T, edicion::GradienteLineal>) {
            // The linear gradient runs left to right across the path's bounding box, along its
            // vertical middle.
            const auto [x0, y0, x1, y1] = varnel_ops::bbox_path(p);
            const float ym = (y0 + y1) / 2.0f;
            p.gradiente = vec::Gradiente::lineal(x0, ym, x1, ym, c.desde, c.hasta);
          } else if constexpr (std::is_same_v<T, edicion::GradienteRadial>) {
            const auto [x0, y0, x1, y1] = varnel_ops::bbox_path(p);
            // The radius is half the box diagonal, at least 1: a 6 by 8 box gives 5.
            const float r = std::max(std::hypot(x1 - x0, y1 - y0) / 2.0f, 1.0f);
            p.gradiente = vec::Gradiente::radial((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, r, c.desde, c.hasta);
          } else {
            // Any other edit kind clears the gradient.
            p.gradiente.reset();
          }
        },
        e);
  });
}

// Moves the path so its bounding-box center lands on the canvas center along the chosen axes. A
// box from 10 to 30 on a 100-wide canvas moves by 50 - 20 = 30.
void alinear_vector_centro(Model& m, bool horizontal, bool vertical) {
  const auto id = activa_vectorial(m);
  if (!id) return;
  const float cw = static_cast<float>(m.lienzo.ancho), ch = static_cast<float>(m.lienzo.alto);
  editar_vector(m, *id, [&](vec::ParamsVector& p) {
    const auto [x0, y0, x1, y1] = varnel_ops::bbox_path(p);
    const float dx = horizontal ? cw * 0.5f - (x0 + x1) * 0.5f : 0.0f;
    const float dy = vertical ? ch * 0.5f - (y0 + y1) * 0.5f : 0.0f;
    vec::trasladar(p, dx, dy);
  });
}

namespace {

// Merges the active vector layer with the nearest vector layer before it in the list, writes the
// result into the active layer, and deletes the lower one. clip picks clip_vectorial, otherwise
// combinar_con. opcion selects intersect over subtract when clipping, and exclude over unite when
// combining.
bool booleano_vectorial(Model& m, bool clip, bool opcion) {
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return false;
  }
  const auto& capas = m.lienzo.capas;
  const auto it = std::find_if(capas.begin(), capas.end(), [&](const Capa& c) { return c.id == *m.capa_activa; });
  if (it == capas.end()) return false;
  const vec::ParamsVector* arriba = params_de(&*it);
  if (arriba == nullptr) {
    m.estado = "la capa seleccionada no es vectorial";
    return false;
  }
  const Capa* abajo = nullptr;
  // Walks backwards from the active layer; non-vector layers in between are skipped.
  for (auto j = it; j != capas.begin();) {
    --j;
    if (params_de(&*j) != nullptr) {
      abajo = &*j;
      break;
    }
  }
  if (abajo == nullptr) {
    m.estado = clip ? "no hay otra capa vectorial debajo para recortar" : "no hay otra capa vectorial debajo para combinar";
    return false;
  }
  const base::Uuid id_arriba = it->id, id_abajo = abajo->id;
  vec::ParamsVector resultado = clip ? varnel_ops::clip_vectorial(*arriba, *params_de(abajo), opcion)
                                     : vec::combinar_con(*arriba, *params_de(abajo), opcion);
  // The upper layer's kind is replaced before the lower layer is removed, and rerasterize then
  // reads the new params.
  comun::mandar(m, Carga::CambiarClase{id_arriba, capa::ClaseCapa::Vector{std::move(resultado)}});
  comun::mandar(m, Carga::EliminarCapa{id_abajo});
  rerasterizar_vector(m, id_arriba);
  const char* palabra = clip ? (opcion ? "intersecadas" : "restadas") : (opcion ? "excluidas" : "unidas");
  m.estado = std::string("2 capas vectoriales ") + palabra;
  return true;
}

}  // namespace

bool clip_vectores_seleccion(Model& m, bool intersecar) { return booleano_vectorial(m, true, intersecar); }

bool combinar_vectores_seleccion(Model& m, bool excluir) { return booleano_vectorial(m, false, excluir); }

std::array<float, 4> bbox_path(const ParamsVector& v) { return varnel_ops::bbox_path(v); }

// Clears a transform whose layer has vanished; a live transform blocks a new start. The box is the
// visible area of the pixels when the buffer holds exactly w*h*4 bytes, otherwise the whole
// canvas. The pivot is the box center.
bool iniciar_transform(Model& m) {
  terminar_transform_huerfano(m);
  if (m.transform) return false;
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return false;
  }
  const Capa* c = comun::activa(m);
  if (c == nullptr) return false;
  if (!comun::es_plana(*c)) {
    m.estado = "la capa es derivada — usa la raster madre";
    return false;
  }
  auto buffer = m.almacen.traer(c->contenido);
  if (!buffer) return false;
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  varnel_ops::Rectangulo caja{0, 0, w, h};
  if (w != 0 && h != 0 && buffer->size() == std::size_t{w} * h * 4) {
    if (auto visible = varnel_ops::caja_visible(*buffer, w, h)) caja = *visible;
  }
  EstadoTransform e;
  e.modo = ModoTransform::Quieto;
  e.capa = c->id;
  // instantanea keeps the original content hash; every drag and cancel works from it.
  e.instantanea = c->contenido;
  e.caja = {double(caja.x0), double(caja.y0), double(caja.x1), double(caja.y1)};
  e.centro = {(e.caja[0] + e.caja[2]) / 2.0, (e.caja[1] + e.caja[3]) / 2.0};
  m.transform = e;
  m.estado = "transformar · esquinas escalan · arriba rota · centro mueve · Enter aplica · Esc cancela";
  return true;
}

// Sets the mode from what the press hits: the rotate point, a corner handle, or inside the box. A
// miss returns early and leaves the mode and drag unchanged. The hit tolerance is 12 view pixels
// in canvas units.
void transform_press(Model& m, float x, float y, float vw, float vh) {
  terminar_transform_huerfano(m);
  const std::uint32_t cw = m.lienzo.ancho, ch = m.lienzo.alto;
  if (!(vw > 0.0f) || !(vh > 0.0f) || cw == 0 || ch == 0 || !m.transform) return;
  const double s = varnel_ops::escala_vista(vw, vh, cw, ch, m.zoom);
  if (!(s > 0.0)) return;
  const auto p = varnel_ops::vista_a_lienzo(x, y, vw, vh, cw, ch, m.zoom, m.pan);
  EstadoTransform& e = *m.transform;
  const varnel_ops::GeometriaTransform g = geometria(e);
  const auto golpe = varnel_ops::golpe_transform(g, p, 12.0 / s, 1.0 / s);
  using Tipo = varnel_ops::GolpeTransform::Tipo;
  const auto puntos = varnel_ops::puntos_transform(g, 1.0 / s);
  switch (golpe.tipo) {
    case Tipo::Rotar:
      e.modo = ModoTransform::Rotar;
      e.referencia = {e.angulo, 0.0};
      e.punto_inicial = puntos.rotacion;
      break;
    case Tipo::Asa:
      e.modo = ModoTransform::Escalar;
      e.referencia = puntos.asas[golpe.asa].caja;
      e.punto_inicial = puntos.asas[golpe.asa].punto;
      break;
    case Tipo::Dentro:
      e.modo = ModoTransform::Mover;
      // Move keeps the current offset as its reference, so a new drag adds to earlier moves.
      e.referencia = e.desplazamiento;
      e.punto_inicial = p;
      break;
    case Tipo::Nada:
      return;
  }
  // Each hit resets the accumulated drag and stores 1/s, which turns view-pixel deltas into canvas
  // units.
  e.escala_inversa = 1.0 / s;
  e.arrastre = {0.0, 0.0};
}

// Deltas accumulate in arrastre, so each mode recomputes from the press reference and the total
// drag instead of stepping from the last frame. The preview always warps the recorded content,
// never the previous preview, and replaces the layer's content each time.
void transform_arrastrar(Model& m, float dx, float dy) {
  if (terminar_transform_huerfano(m) || !m.transform) return;
  EstadoTransform& e = *m.transform;
  // Quieto, the state between iniciar_transform and a press that hits, ignores drags.
  if (e.modo != ModoTransform::Mover && e.modo != ModoTransform::Escalar && e.modo != ModoTransform::Rotar) return;
  const std::pair<double, double> d{e.escala_inversa * dx + e.arrastre.first, e.escala_inversa * dy + e.arrastre.second};
  if (e.modo == ModoTransform::Mover) {
    e.desplazamiento = {e.referencia.first + d.first, e.referencia.second + d.second};
  } else if (e.modo == ModoTransform::Escalar) {
    e.escala = varnel_ops::escala_por_asa(geometria(e), e.referencia, e.punto_inicial, d);
  } else {
    e.angulo = varnel_ops::angulo_por_arrastre(geometria(e), e.referencia.first, e.punto_inicial, d);
  }
  e.arrastre = d;
  auto instantanea = m.almacen.traer(e.instantanea);
  // Without the recorded content the geometry still updates, but no preview is written.
  if (!instantanea) return;
  auto vista = varnel_paint::transformar_afin(*instantanea, m.lienzo.ancho, m.lienzo.alto, e.centro.first,
                                              e.centro.second, e.escala.first, e.escala.second, e.angulo,
                                              e.desplazamiento.first, e.desplazamiento.second);
  const base::Uuid id = e.capa;
  comun::mandar(m, Carga::ReemplazarContenido{id, m.almacen.insertar(std::move(vista))});
  comun::propagar_stale(m, id);
  comun::aplicar_y_recomponer(m);
}

// Identity geometry reports no change. For a vector layer the path itself is transformed and
// rasterized again, which replaces the preview pixels. For other layers the last preview stays as
// the content.
bool confirmar_transform(Model& m) {
  terminar_transform_huerfano(m);
  if (!m.transform) return false;
  const EstadoTransform e = *m.transform;
  // The state is cleared before the edits, so later calls see no transform in progress.
  m.transform.reset();
  const varnel_ops::GeometriaTransform g = geometria(e);
  if (!varnel_ops::transform_cambia(g)) {
    m.estado = "transformar · sin cambios";
    return true;
  }
  if (const vec::ParamsVector* p = params_de(m.lienzo.capa(e.capa))) {
    m.capa_activa = e.capa;
    vec::ParamsVector nuevo = *p;
    varnel_ops::transformar_path(nuevo, g);
    if (comun::mandar(m, Carga::CambiarClase{e.capa, capa::ClaseCapa::Vector{std::move(nuevo)}})) {
      rerasterizar_vector(m, e.capa);
    }
  }
  m.pasos.cerrar(std::nullopt);
  m.estado = "transformación aplicada";
  return true;
}

// Restores the recorded hash and marks dependants stale, whether or not any drag happened.
bool cancelar_transform(Model& m) {
  terminar_transform_huerfano(m);
  if (!m.transform) return false;
  const EstadoTransform e = *m.transform;
  m.transform.reset();
  comun::mandar(m, Carga::ReemplazarContenido{e.capa, e.instantanea});
  comun::propagar_stale(m, e.capa);
  comun::aplicar_y_recomponer(m);
  m.estado = "transformación cancelada";
  return true;
}

// True only when a transform exists and its layer is gone. The state is dropped without writing
// content, so the transform calls check it first and never write a preview to a missing layer.
bool terminar_transform_huerfano(Model& m) {
  if (!m.transform || m.lienzo.capa(m.transform->capa) != nullptr) return false;
  m.transform.reset();
  return true;
}

PuntosTransform puntos_transform(const EstadoTransform& e, double k) { return varnel_ops::puntos_transform(geometria(e), k); }

// Mirrors the active flat layer's pixels. If the mirrored pixels hash to the old value, as with a
// symmetric layer, nothing is sent and false is returned.
bool voltear_capa_activa(Model& m, bool horizontal) {
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return false;
  }
  const Capa* c = comun::activa(m);
  if (c == nullptr) return false;
  if (!comun::es_plana(*c)) {
    m.estado = "la capa es derivada — usa la raster madre";
    return false;
  }
  auto buffer = m.almacen.traer(c->contenido);
  if (!buffer) return false;
  const capa::OpLocal op = horizontal ? capa::OpLocal{capa::OpLocal::EspejarHorizontal{}}
                                      : capa::OpLocal{capa::OpLocal::EspejarVertical{}};
  auto volteado = varnel_ops::aplicar_op_local(op, *buffer, m.lienzo.ancho, m.lienzo.alto);
  if (!volteado) return false;
  const base::Uuid id = c->id;
  const base::Hash32 previo = c->contenido;
  const base::Hash32 hash = m.almacen.insertar(std::move(*volteado));
  if (hash == previo) {
    m.estado = "capa simétrica · sin cambio";
    return false;
  }
  comun::mandar(m, Carga::ReemplazarContenido{id, hash});
  comun::propagar_stale(m, id);
  comun::aplicar_y_recomponer(m);
  m.estado = horizontal ? "capa volteada ↔" : "capa volteada ↕";
  return true;
}

}  // namespace varnel::ops::vectores
