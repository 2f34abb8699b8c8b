/*
 * update takes the model by value, wraps it with the handle in a Contexto, and lets std::visit
 * route the message's variant alternative to the brazo overload for it. Each arm mutates the model
 * in place and may send later messages through the handle; the edited copy is returned. This file
 * holds the arms for selection, recompose, finished jobs, undo and redo, zoom, pan, view reset,
 * ticks and toast expiry; the other arms come from the detalle namespace. A compile-time check
 * refuses to build unless every variant has an arm.
 */
#include "varnel/update.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "lonte_localize/localize.h"
#include "varnel/compose.h"
#include "varnel/historial.h"
#include "varnel/viewport.h"
#include "brazos.h"

namespace varnel {

// The id is read before the toast is moved into the list. The delayed ToastExpired carries that
// id, so after kVidaToast the arm for it removes this toast.
void push_toast(model::Model& m, Handle& handle, model::Toast toast) {
  const std::uint64_t id = toast.id;
  m.toasts.push_back(std::move(toast));
  handle.enviar_tras(std::chrono::duration_cast<std::chrono::milliseconds>(kVidaToast),
                     model::Msg::ToastExpired{id});
}

}  // namespace varnel

namespace varnel::update {

namespace {

using model::Msg;
using detalle::Contexto;
using detalle::brazo;

// Arms in variant order. Each takes its payload by value and consumes it.

void brazo(Contexto& c, Msg::SeleccionarCapa&& x) { c.m.capa_activa = x.id; }

// Applies the pending state and rebuilds the composite without closing an undo step.
void brazo(Contexto& c, Msg::Recomponer&&) { compose::aplicar_y_recomponer(c.m); }

void brazo(Contexto& c, Msg::TrabajoTerminado&& x) {
  // A job may give its own status line; otherwise the result text becomes the status as well. It
  // is copied here before being moved into the toast.
  c.m.estado = x.estado ? std::move(*x.estado) : x.texto;
  auto toast = x.es_error ? model::Toast::error(x.toast, std::move(x.texto), kVidaToast)
                          : model::Toast::success(x.toast, std::move(x.texto), kVidaToast);
  push_toast(c.m, c.handle, std::move(toast));
}

// Shared by undo and redo once a snapshot has been restored: the selection is adjusted to the
// restored document, the composite is rebuilt, and the status shows the 1-based position.
void tras_restaurar(Contexto& c, const char* flecha, const char* que) {
  historial::ajustar_seleccion_tras_restaurar(c.m);
  compose::aplicar_y_recomponer(c.m);
  // Example: cursor 2 with 5 marks gives "↶ undo · 3/5".
  c.m.estado = std::string(flecha) + " " + que + " · " + std::to_string(c.m.pasos.cursor + 1) + "/" +
               std::to_string(c.m.pasos.marcas.size());
}

void brazo(Contexto& c, Msg::Deshacer&&) {
  if (historial::aplicar_undo(c.m)) {
    tras_restaurar(c, "↶", "undo");
  } else {
    c.m.estado = lonte_localize::t("varnel-nothing-undo");
  }
}

void brazo(Contexto& c, Msg::Rehacer&&) {
  if (historial::aplicar_redo(c.m)) {
    tras_restaurar(c, "↷", "redo");
  } else {
    c.m.estado = lonte_localize::t("varnel-nothing-redo");
  }
}

void brazo(Contexto& c, Msg::Zoom&& x) {
  // The new zoom is clamped to [0.05, 32]. Example: 20 × factor 2 gives 40, which becomes 32; 0.1
  // × 0.25 gives 0.025, which becomes 0.05.
  const float z = std::min(32.0f, std::max(0.05f, c.m.zoom * x.factor));
  // Only with an anchor rectangle and a composite is the pan recomputed from the old and the new
  // zoom. For that reason the zoom is assigned only after this block; without an anchor the pan
  // stays as it was.
  if (x.ancla && c.m.compuesto) {
    const viewport::Rect rect{x.ancla->x, x.ancla->y, x.ancla->w, x.ancla->h};
    c.m.pan = viewport::pan_para_zoom_a_cursor(c.m.compuesto->width, c.m.compuesto->height, rect, x.ancla->cx,
                                               x.ancla->cy, c.m.zoom, z, c.m.pan);
  }
  c.m.zoom = z;
}

void brazo(Contexto& c, Msg::Pan&& x) {
  // The deltas are added as they come, in the same units as pan.
  c.m.pan.first += x.d.dx;
  c.m.pan.second += x.d.dy;
}

void brazo(Contexto& c, Msg::ResetVista&&) {
  c.m.zoom = 1.0f;
  c.m.pan = {0.0f, 0.0f};
  c.m.estado = "vista reseteada";
}

// Only the repaint that follows every message.
void brazo(Contexto&, Msg::Tick&&) {}

// Removes every toast with that id. If the toast was already gone, nothing happens.
void brazo(Contexto& c, Msg::ToastExpired&& x) {
  std::erase_if(c.m.toasts, [&](const model::Toast& t) { return t.id == x.id; });
}

// Every variant has exactly the arm written for it: a variant added without
// one stops the build here.
template <std::size_t I>
constexpr bool tiene_brazo = requires(Contexto& c, std::variant_alternative_t<I, model::MsgVariante>&& v) {
  brazo(c, std::move(v));
};
template <std::size_t... I>
constexpr bool todos_tienen_brazo(std::index_sequence<I...>) {
  return (tiene_brazo<I> && ...);
}
static_assert(todos_tienen_brazo(std::make_index_sequence<model::kVariantesMsg>{}),
              "a message variant has no arm in the central update");

}  // namespace

model::Model update(model::Model m, model::Msg msg, Handle& handle) {
  Contexto c{m, handle};
  // The cast exposes the variant base, so std::visit sees the alternatives. Each payload is moved
  // into its arm.
  std::visit([&c](auto&& v) { brazo(c, std::move(v)); }, static_cast<model::MsgVariante&&>(msg));
  return m;
}

}  // namespace varnel::update
