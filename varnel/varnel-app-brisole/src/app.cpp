#include "varnel/app.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "varnel/carga.h"
#include "varnel/teclas.h"
#include "varnel/trabajador.h"
#include "varnel/update.h"
#include "varnel/viewport.h"
#include "varnel/view/raiz.h"

namespace varnel {

static_assert(brisole_ui::App<Varnel>);

using brisole_compositor::View;

// Background jobs share two worker threads, however fast they are asked for.
void HandleRuntime::spawn(std::function<model::Msg()> trabajo) {
  static Trabajador trabajador(2);
  trabajador.encolar([h = handle_, trabajo = std::move(trabajo)]() mutable { h.despachar(trabajo()); });
}

void HandleRuntime::enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) {
  // One timer for the whole program, delivering through a copy of the first handle that asked.
  static std::once_flag una_vez;
  static std::unique_ptr<Temporizador> temporizador;
  std::call_once(una_vez, [this] {
    temporizador = std::make_unique<Temporizador>(
        [h = handle_](model::Msg m) { h.despachar(std::move(m)); });
  });
  temporizador->programar(retraso, std::move(msg));
}

model::Model Varnel::init() { return carga::inicializar(); }

model::Model Varnel::update(Model model, Msg msg, brisole_ui::Handle<Msg>& handle) {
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
  return hotkeys::rueda(viewport::lienzo_rect_get(), dy, x, y);
}

std::optional<model::Msg> Varnel::on_file_drop(std::string path) {
  return model::Msg::AgregarCapaDesdeArchivo{std::filesystem::path(std::move(path))};
}

}  // namespace varnel
