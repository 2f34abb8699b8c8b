/*
 * Adapts the editor to the toolkit's App interface. Start-up builds the model through carga. Each
 * message goes to update::update with the toolkit handle wrapped in a HandleRuntime. The view,
 * overlay, keys, wheel and dropped files are forwarded to the root view, the hotkeys and a model
 * message. The view and overlay read the clock and the window size of the last painted frame on
 * every call, so what they show depends on paints that came before.
 */
#include "varnel/app.h"

#include <cmath>
#include <thread>
#include <utility>

#include "brisole_motion/motion.h"
#include "varnel/carga.h"
#include "varnel/teclas.h"
#include "varnel/update.h"
#include "varnel/viewport.h"
#include "varnel/view/raiz.h"

namespace varnel {

// Fails the build here if Varnel stops meeting the toolkit's App concept, rather than at some
// distant use.
static_assert(brisole_ui::App<Varnel>);

using brisole_compositor::View;

void HandleRuntime::spawn(std::function<model::Msg()> trabajo) { handle_.spawn(std::move(trabajo)); }

void HandleRuntime::enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) {
  // The wait runs on a spawned worker that sleeps and then returns the message, so the caller is
  // never blocked; the lambda is mutable so the captured message can be moved out once.
  handle_.spawn([retraso, msg = std::move(msg)]() mutable {
    std::this_thread::sleep_for(retraso);
    return std::move(msg);
  });
}

void HandleRuntime::animar(std::function<model::Msg()> tick) { brisole_motion::animate(handle_, std::move(tick)); }

model::Model Varnel::init() { return carga::inicializar(); }

model::Model Varnel::update(Model model, Msg msg, brisole_ui::Handle<Msg>& handle) {
  // The wrapper is made afresh for each update and lives only for this call, so nothing reached
  // through it may keep it afterwards.
  HandleRuntime h(handle);
  return update::update(std::move(model), std::move(msg), h);
}

// Menus and toasts go against the window's size at its last painted frame.
View Varnel::view(const Model& m) {
  return view::raiz::vista(m, std::chrono::steady_clock::now(), viewport::ventana_get());
}

std::optional<View> Varnel::view_overlay(const Model& m) {
  return view::raiz::vista_overlay(m, std::chrono::steady_clock::now(), viewport::ventana_get());
}

std::optional<model::Msg> Varnel::on_key(const Model& m, const brisole_entrada::KeyEvent& event) {
  return hotkeys::on_key(m, event);
}

std::optional<model::Msg> Varnel::on_wheel(const Model&, float, float dy, float x, float y) {
  // Only the canvas rectangle of the last paint and the vertical delta count; the model and the
  // horizontal delta are ignored.
  return hotkeys::rueda(viewport::lienzo_rect_get(), dy, x, y);
}

std::optional<model::Msg> Varnel::on_file_drop(std::string path) {
  return model::Msg::AgregarCapaDesdeArchivo{std::filesystem::path(std::move(path))};
}

}  // namespace varnel
