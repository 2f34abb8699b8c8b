#include "varnel/ops/capas.h"

#include "comun.h"
#include "varnel/ops/seleccion.h"
#include "varnel_ops/geometria.h"
#include "varnel_paint/mascara.h"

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
  const varnel_ops::Rectangulo r = *comun::rect(m);
  if (!varnel_ops::rect_usable(r, w, h)) {
    m.estado = t("varnel-sel-outside-canvas");
    return std::nullopt;
  }
  return varnel_ops::recortar_a_lienzo(r, w, h);
}

}  // namespace

void recortar_lienzo_a(Model& m, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  const varnel_ops::Rectangulo recorte{x0, y0, x1, y1};
  for (Carga& c : varnel_ops::recortar_documento(m.lienzo, m.almacen, recorte)) comun::mandar(m, std::move(c));
  if (m.seleccion_mascara) {
    if (auto mascara = m.almacen.traer(*m.seleccion_mascara); mascara && mascara->size() == std::size_t{w} * h) {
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
  for (const base::Uuid& id : varnel_ops::capas_derivadas(m.lienzo)) comun::marcar_stale(m, id);
  comun::aplicar_y_recomponer(m);
}

bool recortar_lienzo_a_visible(Model& m) {
  if (!m.compuesto) {
    m.estado = t("varnel-no-composite");
    return false;
  }
  const scene::Image& img = *m.compuesto;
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
  m.seleccion.reset();
  m.seleccion_mascara.reset();
  m.overlay_seleccion.reset();
  m.estado = "recortado a selección " + numero(c.x1 - c.x0) + "×" + numero(c.y1 - c.y0) + " (offset " + numero(c.x0) +
             "," + numero(c.y0) + ")";
  return true;
}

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

bool cortar_seleccion(Model& m) {
  if (!copiar_seleccion(m)) return false;
  if (seleccion::limpiar_seleccion_en_capa(m)) {
    m.estado = t("varnel-sel-cut");
    return true;
  }
  m.estado = "copiada (no se borró: " + m.estado + ")";
  return false;
}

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
