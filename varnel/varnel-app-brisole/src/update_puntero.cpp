// Pointer and tool arms of the central update: tool settings, the eyedropper,
// the brush and eraser stroke, clone and heal, bucket and gradient, select all
// and clear selection.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "brazos.h"
#include "puntero.h"
#include "lonte_localize/localize.h"
#include "varnel/historial.h"
#include "varnel/ops/pintura.h"
#include "varnel/viewport.h"

namespace varnel::update::detalle {

using varnel_core::comando::ClavePaso;

namespace {

// Brush steps are keyed by the active layer and "pincel", so the drags of one stroke extend one
// step. Without an active layer the snapshot has no key.
void cerrar_paso_pincel(model::Model& m) {
  std::optional<ClavePaso> clave;
  if (m.capa_activa) clave = ClavePaso{*m.capa_activa, "pincel"};
  historial::pushear_snapshot(m, std::move(clave));
}

bool es_borrador(const model::Model& m) { return m.herramienta == model::Herramienta::Borrador; }

bool sanando(const model::Model& m) { return m.herramienta == model::Herramienta::Sanar; }

// The key text follows the tool, so switching between heal and clone starts a new step.
void cerrar_paso_clon(model::Model& m) {
  std::optional<ClavePaso> clave;
  if (m.capa_activa) clave = ClavePaso{*m.capa_activa, sanando(m) ? "sanar" : "clon"};
  historial::pushear_snapshot(m, std::move(clave));
}

// a − b on each axis, saturated.
model::PuntoImagen restar(const model::PuntoImagen& a, const model::PuntoImagen& b) {
  // Each difference is computed in 64 bits and clamped to the int32 range. Example: INT32_MAX −
  // (−1) gives INT32_MAX instead of wrapping around.
  const auto uno = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
  };
  return {uno(std::int64_t{a.first} - b.first), uno(std::int64_t{a.second} - b.second)};
}

}  // namespace

void brazo(Contexto& c, Msg::ElegirHerramienta&& x) {
  c.m.herramienta = x.herramienta;
  c.m.estado = "herramienta · " + std::string(model::etiqueta(x.herramienta));
}

void brazo(Contexto& c, Msg::AlternarSnap&&) {
  c.m.snap = !c.m.snap;
  // Every toggle resets the grid to 16, so the status reads "snap a grilla 16 px".
  c.m.grilla = 16.0f;
  c.m.estado = c.m.snap ? "snap a grilla " + std::to_string(static_cast<long>(std::lround(c.m.grilla))) + " px"
                        : "snap libre";
}

void brazo(Contexto& c, Msg::ClonModificador&& x) { c.m.mod_clon = x.presionado; }

void brazo(Contexto& c, Msg::RadioPincel&& x) {
  // The radius is clamped to 0..64 and the status shows the diameter 2r+1. Example: radius 10 + 3
  // gives "radio pincel 27 px".
  const std::int64_t r = static_cast<std::int64_t>(c.m.radio_pincel) + x.delta;
  c.m.radio_pincel = static_cast<std::int32_t>(std::clamp<std::int64_t>(r, 0, 64));
  c.m.estado = "radio pincel " + std::to_string(2 * c.m.radio_pincel + 1) + " px";
}

void brazo(Contexto& c, Msg::DurezaPincel&& x) {
  // Hardness is clamped to [0, 1] and shown as a rounded percent. Example: 0.456 shows "46%".
  c.m.dureza_pincel = std::min(1.0f, std::max(0.0f, c.m.dureza_pincel + x.delta));
  c.m.estado = "dureza pincel " + std::to_string(std::lround(c.m.dureza_pincel * 100.0f)) + "%";
}

void brazo(Contexto& c, Msg::ModoLinea&& x) { c.m.modo_linea = x.presionado; }

void brazo(Contexto& c, Msg::CiclarSimetria&&) {
  // Cycles the four modes in order: 3 wraps to 0. The same index picks the sign shown in the
  // status.
  const auto s = static_cast<std::uint8_t>((static_cast<std::uint8_t>(c.m.simetria) + 1) % 4);
  c.m.simetria = static_cast<model::Simetria>(s);
  static constexpr const char* kSignos[4] = {"✕", "↔", "↕", "✛"};
  c.m.estado = std::string("simetría: ") + kSignos[s];
}

void brazo(Contexto& c, Msg::PincelPress&& x) {
  auto& m = c.m;
  // A press that maps to no pixel is ignored and starts no stroke.
  const auto p = pixel_en<std::int32_t>(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) return;
  const auto [ix, iy] = *p;
  // The viewport point and size are kept so later drags can recompute the pixel from accumulated
  // deltas.
  m.trazo = model::Trazo{true, x.p.x, x.p.y, x.p.w, x.p.h, ix, iy};
  const auto sim = static_cast<std::uint8_t>(m.simetria);
  // In line mode, and only if there was an earlier point, a segment joins that point to this one;
  // otherwise a single dab is painted.
  const bool cambio =
      m.modo_linea && m.ultimo_punto
          ? ops::pintura::pincel_segmento_en_capa(m, m.ultimo_punto->first, m.ultimo_punto->second, ix, iy,
                                                  m.radio_pincel, es_borrador(m), m.dureza_pincel, sim)
          : ops::pintura::pincel_punto_en_capa(m, ix, iy, m.radio_pincel, es_borrador(m), m.dureza_pincel, sim);
  if (cambio) cerrar_paso_pincel(m);
  // Updated even when nothing changed, so the next line-mode press joins from here.
  m.ultimo_punto = model::PuntoImagen{ix, iy};
}

void brazo(Contexto& c, Msg::PincelArrastrar&& x) {
  auto& m = c.m;
  // The deltas build up in viewport coordinates while the stroke is active.
  if (!m.trazo.activo) return;
  m.trazo.x += x.d.dx;
  m.trazo.y += x.d.dy;
  const auto p = pixel_en<std::int32_t>(m, m.trazo.x, m.trazo.y, m.trazo.vw, m.trazo.vh);
  // Off-image positions still move trazo.x and trazo.y but leave ix and iy alone, so painting
  // resumes from the last pixel that was on the image.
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
  // Clearing the step key makes the next stroke close a step of its own rather than extending this
  // one.
  c.m.pasos.clave.reset();
}

void brazo(Contexto& c, Msg::Cuentagotas&& x) {
  auto& m = c.m;
  // Needs a composite. An image without data gives an empty span, which is passed on as is.
  if (!m.compuesto) return;
  const auto& img = *m.compuesto;
  std::span<const std::uint8_t> pixeles;
  if (img.data) pixeles = img.data->bytes();
  const auto color = viewport::recoger_color_en(pixeles, img.width, img.height, x.p.x, x.p.y, x.p.w, x.p.h, m.zoom,
                                                m.pan.first, m.pan.second);
  if (!color) {
    m.estado = lonte_localize::t("varnel-color-outside");
    return;
  }
  m.color = *color;
  char texto[64];
  // Writes the colour as hex with its alpha in decimal. Example: 60,120,220,255 gives "color ·
  // #3C78DC α=255".
  std::snprintf(texto, sizeof texto, "color · #%02X%02X%02X α=%u", (*color)[0], (*color)[1], (*color)[2],
                unsigned{(*color)[3]});
  m.estado = texto;
}

void brazo(Contexto& c, Msg::ClonPress&& x) {
  auto& m = c.m;
  const auto p = pixel_en<std::int32_t>(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) return;
  const auto [ix, iy] = *p;
  // With the modifier held, a press only sets the source and clears any earlier offset; nothing is
  // painted.
  if (m.mod_clon) {
    m.origen_clon.fuente = *p;
    m.origen_clon.desplazamiento.reset();
    m.estado = "clon · origen fijado";
    return;
  }
  if (!m.origen_clon.fuente) {
    m.estado = lonte_localize::t("varnel-clone-alt");
    return;
  }
  // The offset is the source minus the press point. Example: source (100,50) and press (130,70)
  // give (−30,−20). It stays fixed for the whole stroke.
  const auto [dx, dy] = restar(*m.origen_clon.fuente, *p);
  m.origen_clon.desplazamiento = model::PuntoImagen{dx, dy};
  m.trazo = model::Trazo{true, x.p.x, x.p.y, x.p.w, x.p.h, ix, iy};
  const bool cambio = sanando(m) ? ops::pintura::sanar_punto_en_capa(m, ix, iy, dx, dy, m.radio_pincel, m.dureza_pincel)
                                 : ops::pintura::clonar_punto_en_capa(m, ix, iy, dx, dy, m.radio_pincel, m.dureza_pincel);
  if (cambio) cerrar_paso_clon(m);
}

void brazo(Contexto& c, Msg::ClonArrastrar&& x) {
  auto& m = c.m;
  // A drag without an offset from a press is ignored.
  if (!m.trazo.activo || !m.origen_clon.desplazamiento) return;
  m.trazo.x += x.d.dx;
  m.trazo.y += x.d.dy;
  const auto p = pixel_en<std::int32_t>(m, m.trazo.x, m.trazo.y, m.trazo.vw, m.trazo.vh);
  if (!p) return;
  const auto [ix, iy] = *p;
  const auto [dx, dy] = *m.origen_clon.desplazamiento;
  const bool cambio =
      sanando(m)
          ? ops::pintura::sanar_segmento_en_capa(m, m.trazo.ix, m.trazo.iy, ix, iy, dx, dy, m.radio_pincel,
                                                 m.dureza_pincel)
          : ops::pintura::clonar_segmento_en_capa(m, m.trazo.ix, m.trazo.iy, ix, iy, dx, dy, m.radio_pincel,
                                                  m.dureza_pincel);
  if (cambio) cerrar_paso_clon(m);
  m.trazo.ix = ix;
  m.trazo.iy = iy;
}

// The step key stays, so the next stroke on the same layer extends the same step.
void brazo(Contexto& c, Msg::ClonSoltar&&) {
  c.m.trazo.activo = false;
  // Only the offset is cleared. The source stays, so the next press recomputes the offset from it.
  c.m.origen_clon.desplazamiento.reset();
}

void brazo(Contexto& c, Msg::BaldeClick&& x) {
  auto& m = c.m;
  // The bucket asks for unsigned coordinates; a point off the image only sets a status.
  const auto p = pixel_en<std::uint32_t>(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) {
    m.estado = lonte_localize::t("varnel-bucket-outside");
    return;
  }
  if (ops::pintura::rellenar_flood_en_capa(m, p->first, p->second)) historial::pushear_snapshot(m, std::nullopt);
}

void brazo(Contexto& c, Msg::DegradePress&& x) {
  auto& m = c.m;
  // The start is kept in image coordinates. The end is worked out only on release, from the
  // accumulated viewport point.
  const auto p = imagen_en(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) return;
  m.degrade = model::DegradeArrastre{
      true, static_cast<float>(p->first), static_cast<float>(p->second), x.p.x, x.p.y, x.p.w, x.p.h};
}

void brazo(Contexto& c, Msg::DegradeArrastrar&& x) {
  if (!c.m.degrade.activo) return;
  c.m.degrade.x += x.d.dx;
  c.m.degrade.y += x.d.dy;
}

void brazo(Contexto& c, Msg::DegradeSoltar&&) {
  auto& m = c.m;
  // The flag is read and cleared first, so a release always ends the drag, even if the end falls
  // off the image.
  const bool activo = m.degrade.activo;
  m.degrade.activo = false;
  if (!activo) return;
  const auto& d = m.degrade;
  const auto fin = imagen_en(m, d.x, d.y, d.vw, d.vh);
  if (!fin) return;
  if (ops::pintura::rellenar_gradiente_en_capa(m, d.inicio_x, d.inicio_y, static_cast<float>(fin->first),
                                               static_cast<float>(fin->second)))
    historial::pushear_snapshot(m, std::nullopt);
}

void brazo(Contexto& c, Msg::SeleccionarTodo&&) {
  auto& m = c.m;
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  // A canvas with no area gives no selection.
  if (w == 0 || h == 0) return;
  // The full-canvas rectangle replaces any mask selection and overlay and cancels marquee and move
  // drags.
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
