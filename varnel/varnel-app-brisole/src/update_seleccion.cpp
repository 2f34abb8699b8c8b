// Selection arms of the central update: the marquee and the drag of selected
// pixels, the commands on the selection and its pixels, the lassos and the wand.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "brazos.h"
#include "lonte_localize/localize.h"
#include "puntero.h"
#include "varnel/historial.h"
#include "varnel/ops/capas.h"
#include "varnel/ops/pintura.h"
#include "varnel/ops/seleccion.h"
#include "varnel/viewport.h"

namespace varnel::update::detalle {

using varnel_core::comando::ClavePaso;

namespace {

// Pushes an unkeyed snapshot only when the operation reports a change, so a command that found
// nothing to do leaves the history as it was.
void cerrar_si(model::Model& m, bool cambio) {
  if (cambio) historial::pushear_snapshot(m, std::nullopt);
}

// Closes a "mover_sel" step of the layer, or an unkeyed one without a layer.
void cerrar_paso_mover(model::Model& m, const std::optional<base::Uuid>& capa) {
  // Callers read capa_activa before running the move and pass it here, so the key names the layer
  // that was active when the move began.
  std::optional<ClavePaso> clave;
  if (capa) clave = ClavePaso{*capa, "mover_sel"};
  historial::pushear_snapshot(m, std::move(clave));
}

// The rectangle, the mask and the overlay are cleared together, so no part of an earlier selection
// outlives it.
void soltar_seleccion(model::Model& m) {
  m.seleccion.reset();
  m.seleccion_mascara.reset();
  m.overlay_seleccion.reset();
}

// Clamps instead of wrapping: 3,000,000,000 becomes 2,147,483,647 and -3,000,000,000 becomes
// -2,147,483,648.
std::int32_t saturar_i32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string n(std::uint64_t v) { return std::to_string(v); }

// For 3 vertices this gives "lazo poligonal · 3 vértices (Enter cierra)".
std::string estado_poligono(std::size_t vertices) {
  return "lazo poligonal · " + std::to_string(vertices) + " vértices (Enter cierra)";
}

}  // namespace

// ---- Marquee and pixel move ----

void brazo(Contexto& c, Msg::MarcoPress&& x) {
  auto& m = c.m;
  // Presses do nothing until m.compuesto is set.
  if (!m.compuesto) return;
  const auto p = pixel_en<std::int32_t>(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) return;
  const auto [ix, iy] = *p;
  // ix and iy are signed while the corners are unsigned, so both sides are widened to 64 bits
  // before comparing. The test is half-open: with x0=10 and x1=20, a press at x=19 drags and a
  // press at x=20 starts a marquee.
  const auto& s = m.seleccion;
  // A press inside the rectangle drags the selected pixels; anywhere else starts a new marquee.
  if (s && std::int64_t{s->x0} <= ix && ix < std::int64_t{s->x1} && std::int64_t{s->y0} <= iy &&
      iy < std::int64_t{s->y1}) {
    m.marco_arrastre.activo = false;
    // Only one drag is active at a time. The move drag starts with its current and starting view
    // points both at the press, the view size recorded, and nothing applied yet.
    m.mover_arrastre = model::MoverArrastre{true, x.p.x, x.p.y, x.p.x, x.p.y, x.p.w, x.p.h, 0, 0};
    return;
  }
  m.mover_arrastre.activo = false;
  m.marco_arrastre = model::MarcoArrastre{true, ix, iy, x.p.x, x.p.y, x.p.w, x.p.h};
  // The old selection is dropped at the press. A press released without dragging therefore leaves
  // no selection, and MarcoSoltar reports the empty case.
  soltar_seleccion(m);
}

void brazo(Contexto& c, Msg::MarcoArrastrar&& x) {
  auto& m = c.m;
  if (m.marco_arrastre.activo) {
    m.marco_arrastre.x += x.d.dx;
    m.marco_arrastre.y += x.d.dy;
    // The rectangle is rebuilt from the whole drag on every move, so any mask or overlay from a
    // wand or lasso would no longer match it.
    m.seleccion_mascara.reset();
    m.overlay_seleccion.reset();
    m.seleccion = viewport::rect_imagen_desde_drag(m.marco_arrastre, m.lienzo.ancho, m.lienzo.alto, m.zoom,
                                                   m.pan.first, m.pan.second);
    return;
  }
  if (!m.mover_arrastre.activo) return;
  auto& d = m.mover_arrastre;
  d.x += x.d.dx;
  d.y += x.d.dy;
  // The view size recorded at the press is used, not the current one.
  const auto t = viewport::transform_lienzo(m.lienzo.ancho, m.lienzo.alto, d.vw, d.vh, m.zoom, m.pan.first,
                                            m.pan.second);
  // The negated test also rejects a NaN scale, and it keeps the divisions below from dividing by
  // zero.
  if (!t || !(t->escala > 0)) return;
  // Only whole image pixels move: a drag of less than half a pixel moves nothing.
  const std::int32_t ox = base::round_cast<std::int32_t>((double{d.x} - d.inicio_x) / t->escala);
  const std::int32_t oy = base::round_cast<std::int32_t>((double{d.y} - d.inicio_y) / t->escala);
  // ox and oy are totals since the press, and only the part not yet applied is passed on. At scale
  // 2, a drag of 6 view px gives ox=3. With aplicado_x=1, the pixels move by 2 and aplicado_x
  // becomes 3.
  if (ox == d.aplicado_x && oy == d.aplicado_y) return;
  const std::optional<base::Uuid> capa = m.capa_activa;
  const bool cambio = ops::pintura::mover_pixeles_seleccion(m, saturar_i32(std::int64_t{ox} - d.aplicado_x),
                                                            saturar_i32(std::int64_t{oy} - d.aplicado_y));
  // When nothing moved, the applied offset stays as it was, so the same offset is tried again on
  // the next drag event.
  if (!cambio) return;
  // activo is read again because the operation receives the whole model. The applied offset is
  // stored only while the drag is still active.
  if (m.mover_arrastre.activo) {
    m.mover_arrastre.aplicado_x = ox;
    m.mover_arrastre.aplicado_y = oy;
  }
  // Each drag event that moved pixels pushes its own keyed snapshot.
  cerrar_paso_mover(m, capa);
}

void brazo(Contexto& c, Msg::MarcoSoltar&&) {
  auto& m = c.m;
  if (m.mover_arrastre.activo) {
    m.mover_arrastre.activo = false;
    // Reports the new top-left corner. If the selection is gone, the status is left as it was.
    if (m.seleccion) m.estado = "movida a (" + n(m.seleccion->x0) + "," + n(m.seleccion->y0) + ")";
    return;
  }
  m.marco_arrastre.activo = false;
  if (const auto& s = m.seleccion) {
    // A rectangle from (10,5) to (30,25) reads "selección 20×20 @ (10,5)".
    m.estado = "selección " + n(s->x1 - s->x0) + "×" + n(s->y1 - s->y0) + " @ (" + n(s->x0) + "," + n(s->y0) + ")";
  } else {
    m.estado = lonte_localize::t("varnel-sel-empty-redrag");
  }
}

// ---- Commands on the selection ----

void brazo(Contexto& c, Msg::RecortarASeleccion&&) { cerrar_si(c.m, ops::capas::recortar_lienzo_a_seleccion(c.m)); }

// The command arms run the operation and push a snapshot only if it reports a change.
void brazo(Contexto& c, Msg::BorrarPixelesSeleccion&&) {
  cerrar_si(c.m, ops::seleccion::limpiar_seleccion_en_capa(c.m));
}

void brazo(Contexto& c, Msg::RellenarSeleccion&&) { cerrar_si(c.m, ops::seleccion::rellenar_seleccion_en_capa(c.m)); }

void brazo(Contexto& c, Msg::DuplicarSeleccionACapa&&) {
  cerrar_si(c.m, ops::capas::duplicar_seleccion_a_capa(c.m));
}

// A copy changes no document: no step.
void brazo(Contexto& c, Msg::Copiar&&) { ops::capas::copiar_seleccion(c.m); }

void brazo(Contexto& c, Msg::Cortar&&) { cerrar_si(c.m, ops::capas::cortar_seleccion(c.m)); }

void brazo(Contexto& c, Msg::Pegar&&) { cerrar_si(c.m, ops::capas::pegar_portapapeles(c.m)); }

void brazo(Contexto& c, Msg::MoverSeleccion&& x) {
  const std::optional<base::Uuid> capa = c.m.capa_activa;
  // A move by a fixed dx, dy. Like the drag, it records a layer-keyed step only when pixels moved.
  if (ops::pintura::mover_pixeles_seleccion(c.m, x.dx, x.dy)) cerrar_paso_mover(c.m, capa);
}

// Inverting and feathering push no snapshot from these arms.
void brazo(Contexto& c, Msg::InvertirSeleccion&&) { ops::seleccion::invertir_seleccion(c.m); }

void brazo(Contexto& c, Msg::DesvanecerSeleccion&& x) { ops::seleccion::desvanecer_seleccion(c.m, x.radio); }

void brazo(Contexto& c, Msg::AlternarModoVarita&&) {
  c.m.varita_contigua = !c.m.varita_contigua;
  c.m.estado = c.m.varita_contigua ? std::string("varita: contigua") : lonte_localize::t("varnel-wand-global-msg");
}

void brazo(Contexto& c, Msg::ExpandirSeleccion&& x) {
  auto& m = c.m;
  // A mask selection is expanded by its own operation. The rectangle path runs only when that
  // operation returns false.
  if (ops::seleccion::expandir_seleccion_mascara(m, x.pixeles)) return;
  if (!m.seleccion) {
    m.estado = lonte_localize::t("varnel-no-sel-to-adjust");
    return;
  }
  const auto& s = *m.seleccion;
  // Corners above INT32_MAX saturate instead of turning negative.
  const auto a_i32 = [](std::uint32_t v) { return saturar_i32(std::int64_t{v}); };
  const auto r = ops::pintura::expandir_rect({a_i32(s.x0), a_i32(s.y0), a_i32(s.x1), a_i32(s.y1)}, x.pixeles,
                                             m.lienzo.ancho, m.lienzo.alto);
  // The old selection is dropped before the result is checked, so a collapsed rectangle leaves no
  // selection at all.
  soltar_seleccion(m);
  if (!r) {
    m.estado = lonte_localize::t("varnel-sel-collapsed");
    return;
  }
  // expandir_rect clamps to the canvas, so every corner is at least 0.
  m.seleccion = model::RectSeleccion{static_cast<std::uint32_t>(r->x0), static_cast<std::uint32_t>(r->y0),
                                     static_cast<std::uint32_t>(r->x1), static_cast<std::uint32_t>(r->y1)};
  m.estado = "selección " + n(static_cast<std::uint32_t>(r->x1 - r->x0)) + "×" +
             n(static_cast<std::uint32_t>(r->y1 - r->y0));
}

void brazo(Contexto& c, Msg::VaritaClick&& x) {
  // Unsigned coordinates are requested here because seleccionar_por_color takes them. A point that
  // cannot be mapped only sets the "outside" status.
  const auto p = pixel_en<std::uint32_t>(c.m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) {
    c.m.estado = lonte_localize::t("varnel-wand-outside");
    return;
  }
  ops::seleccion::seleccionar_por_color(c.m, p->first, p->second);
}

// ---- Lassos ----

void brazo(Contexto& c, Msg::LazoPress&& x) {
  auto& m = c.m;
  model::Lazo lazo{{}, x.p.x, x.p.y, x.p.w, x.p.h};
  // A lasso is always opened, even when the press maps to no pixel. Later drag points that do map
  // are still collected, and any earlier lasso is replaced.
  if (const auto p = pixel_en<std::int32_t>(m, x.p.x, x.p.y, x.p.w, x.p.h)) lazo.puntos.push_back(*p);
  m.lazo = std::move(lazo);
}

void brazo(Contexto& c, Msg::LazoArrastrar&& x) {
  auto& m = c.m;
  if (!m.lazo) return;
  auto& l = *m.lazo;
  l.x += x.d.dx;
  l.y += x.d.dy;
  const auto p = pixel_en<std::int32_t>(m, l.x, l.y, l.vw, l.vh);
  if (!p) return;
  // Consecutive repeats of one pixel are skipped, so a slow drag adds one point per distinct
  // pixel.
  if (l.puntos.empty() || l.puntos.back() != *p) l.puntos.push_back(*p);
}

void brazo(Contexto& c, Msg::LazoSoltar&&) {
  auto& m = c.m;
  if (!m.lazo) return;
  // The points are moved out and the lasso is reset before selecting, so the operation runs with
  // no open lasso. Any number of points, including none, is passed on.
  const std::vector<model::PuntoImagen> puntos = std::move(m.lazo->puntos);
  m.lazo.reset();
  ops::seleccion::seleccionar_lazo(m, puntos);
}

void brazo(Contexto& c, Msg::LazoPoligonalClick&& x) {
  auto& m = c.m;
  const auto p = pixel_en<std::int32_t>(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) return;
  if (!m.lazo_poligonal) {
    // The first click that maps to a pixel opens the polygon with that pixel as its only vertex.
    m.lazo_poligonal = std::vector<model::PuntoImagen>{*p};
    m.estado = estado_poligono(1);
    return;
  }
  auto& v = *m.lazo_poligonal;
  // A click within two pixels of the first vertex closes the polygon.
  if (v.size() >= 3 && std::llabs(std::int64_t{p->first} - v.front().first) <= 2 &&
      std::llabs(std::int64_t{p->second} - v.front().second) <= 2) {
    const std::vector<model::PuntoImagen> puntos = std::move(v);
    m.lazo_poligonal.reset();
    ops::seleccion::seleccionar_lazo(m, puntos);
    return;
  }
  // A repeated click on the last vertex adds nothing, but the status is still refreshed.
  if (v.back() != *p) v.push_back(*p);
  m.estado = estado_poligono(v.size());
}

void brazo(Contexto& c, Msg::LazoPoligonalCerrar&&) {
  auto& m = c.m;
  std::vector<model::PuntoImagen> puntos;
  // With no polygon open, puntos stays empty and the few-vertices message is shown.
  if (m.lazo_poligonal) puntos = std::move(*m.lazo_poligonal);
  m.lazo_poligonal.reset();
  if (puntos.size() >= 3) {
    ops::seleccion::seleccionar_lazo(m, puntos);
  } else {
    m.estado = lonte_localize::t("varnel-lasso-few-vertices");
  }
}

void brazo(Contexto& c, Msg::LazoPoligonalCancelar&&) {
  // Cancelling with nothing open leaves the status untouched.
  if (!c.m.lazo_poligonal) return;
  c.m.lazo_poligonal.reset();
  c.m.estado = "lazo poligonal cancelado";
}

}  // namespace varnel::update::detalle
