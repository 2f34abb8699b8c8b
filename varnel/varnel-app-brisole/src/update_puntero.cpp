// Pointer, tool and selection arms of the central update: tool settings, the
// brush and eraser stroke, select all and clear selection.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "brazos.h"
#include "lonte_localize/localize.h"
#include "varnel/historial.h"
#include "varnel/ops/pintura.h"
#include "varnel/viewport.h"

namespace varnel::update::detalle {

using varnel_core::comando::ClavePaso;

namespace {

// Floors and saturates; an undefined value becomes 0.
std::int32_t a_i32(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (f >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

std::optional<std::pair<std::int32_t, std::int32_t>> pixel_en(const model::Model& m, float x, float y, float w,
                                                              float h) {
  auto p = viewport::local_a_imagen(x, y, w, h, m.lienzo.ancho, m.lienzo.alto, m.zoom, m.pan.first, m.pan.second);
  if (!p) return std::nullopt;
  return std::pair{a_i32(p->first), a_i32(p->second)};
}

void cerrar_paso_pincel(model::Model& m) {
  std::optional<ClavePaso> clave;
  if (m.capa_activa) clave = ClavePaso{*m.capa_activa, "pincel"};
  historial::pushear_snapshot(m, std::move(clave));
}

bool es_borrador(const model::Model& m) { return m.herramienta == model::Herramienta::Borrador; }

}  // namespace

void brazo(Contexto& c, Msg::ElegirHerramienta&& x) {
  c.m.herramienta = x.herramienta;
  c.m.estado = "herramienta · " + std::string(model::etiqueta(x.herramienta));
}

void brazo(Contexto& c, Msg::AlternarSnap&&) {
  c.m.snap = !c.m.snap;
  c.m.grilla = 16.0f;
  c.m.estado = c.m.snap ? "snap a grilla " + std::to_string(static_cast<long>(std::lround(c.m.grilla))) + " px"
                        : "snap libre";
}

void brazo(Contexto& c, Msg::ClonModificador&& x) { c.m.mod_clon = x.presionado; }

void brazo(Contexto& c, Msg::RadioPincel&& x) {
  const std::int64_t r = static_cast<std::int64_t>(c.m.radio_pincel) + x.delta;
  c.m.radio_pincel = static_cast<std::int32_t>(std::clamp<std::int64_t>(r, 0, 64));
  c.m.estado = "radio pincel " + std::to_string(2 * c.m.radio_pincel + 1) + " px";
}

void brazo(Contexto& c, Msg::DurezaPincel&& x) {
  c.m.dureza_pincel = std::min(1.0f, std::max(0.0f, c.m.dureza_pincel + x.delta));
  c.m.estado = "dureza pincel " + std::to_string(std::lround(c.m.dureza_pincel * 100.0f)) + "%";
}

void brazo(Contexto& c, Msg::ModoLinea&& x) { c.m.modo_linea = x.presionado; }

void brazo(Contexto& c, Msg::CiclarSimetria&&) {
  const auto s = static_cast<std::uint8_t>((static_cast<std::uint8_t>(c.m.simetria) + 1) % 4);
  c.m.simetria = static_cast<model::Simetria>(s);
  static constexpr const char* kSignos[4] = {"✕", "↔", "↕", "✛"};
  c.m.estado = std::string("simetría: ") + kSignos[s];
}

void brazo(Contexto& c, Msg::PincelPress&& x) {
  auto& m = c.m;
  const auto p = pixel_en(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) return;
  const auto [ix, iy] = *p;
  m.trazo = model::Trazo{true, x.p.x, x.p.y, x.p.w, x.p.h, ix, iy};
  const auto sim = static_cast<std::uint8_t>(m.simetria);
  const bool cambio =
      m.modo_linea && m.ultimo_punto
          ? ops::pintura::pincel_segmento_en_capa(m, m.ultimo_punto->first, m.ultimo_punto->second, ix, iy,
                                                  m.radio_pincel, es_borrador(m), m.dureza_pincel, sim)
          : ops::pintura::pincel_punto_en_capa(m, ix, iy, m.radio_pincel, es_borrador(m), m.dureza_pincel, sim);
  if (cambio) cerrar_paso_pincel(m);
  m.ultimo_punto = model::PuntoImagen{ix, iy};
}

void brazo(Contexto& c, Msg::PincelArrastrar&& x) {
  auto& m = c.m;
  if (!m.trazo.activo) return;
  m.trazo.x += x.d.dx;
  m.trazo.y += x.d.dy;
  const auto p = pixel_en(m, m.trazo.x, m.trazo.y, m.trazo.vw, m.trazo.vh);
  if (!p) return;
  const auto [ix, iy] = *p;
  if (ops::pintura::pincel_segmento_en_capa(m, m.trazo.ix, m.trazo.iy, ix, iy, m.radio_pincel, es_borrador(m),
                                            m.dureza_pincel, static_cast<std::uint8_t>(m.simetria)))
    cerrar_paso_pincel(m);
  m.trazo.ix = ix;
  m.trazo.iy = iy;
  m.ultimo_punto = model::PuntoImagen{ix, iy};
}

// The next stroke starts a step of its own.
void brazo(Contexto& c, Msg::PincelSoltar&&) {
  c.m.trazo.activo = false;
  c.m.pasos.clave.reset();
}

void brazo(Contexto& c, Msg::SeleccionarTodo&&) {
  auto& m = c.m;
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (w == 0 || h == 0) return;
  m.seleccion = model::RectSeleccion{0, 0, w, h};
  m.seleccion_mascara.reset();
  m.overlay_seleccion.reset();
  m.marco_arrastre.activo = false;
  m.mover_arrastre.activo = false;
  m.estado = "seleccionado todo (" + std::to_string(w) + "×" + std::to_string(h) + ")";
}

void brazo(Contexto& c, Msg::LimpiarSeleccion&&) {
  auto& m = c.m;
  m.seleccion.reset();
  m.seleccion_mascara.reset();
  m.overlay_seleccion.reset();
  m.marco_arrastre.activo = false;
  m.estado = lonte_localize::t("varnel-sel-cleared");
}

}  // namespace varnel::update::detalle
