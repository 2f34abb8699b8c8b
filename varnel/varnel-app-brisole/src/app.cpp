#include "varnel/app.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "varnel/carga.h"
#include "varnel/teclas.h"
#include "varnel/trabajador.h"
#include "varnel/update.h"
#include "varnel/viewport.h"
#include "varnel/view/capas.h"
#include "varnel/view/lienzo.h"
#include "varnel/view/tema.h"

namespace varnel {

static_assert(brisole_ui::App<Varnel>);

using brisole_compositor::Color;
using brisole_compositor::NodeRect;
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

View vista_lienzo(const model::Model& m) {
  const std::optional<scene::Image> imagen = m.compuesto;
  const float zoom = m.zoom;
  const auto pan = m.pan;
  const bool pinta = m.herramienta == model::Herramienta::Pincel || m.herramienta == model::Herramienta::Borrador;
  View lienzo = View::new_();
  if (pinta) {
    // A press paints a dab, the drag a stroke in per-movement steps, the release ends it.
    lienzo = std::move(lienzo)
                 .on_click_at([](float x, float y, float w, float h) -> brisole_compositor::OptMsg {
                   return model::Msg(model::Msg::PincelPress{model::Punto{x, y, w, h}});
                 })
                 .draggable_at([](brisole_compositor::DragPhase fase, float dx, float dy, float,
                                  float) -> brisole_compositor::OptMsg {
                   if (fase == brisole_compositor::DragPhase::Ended) return model::Msg(model::Msg::PincelSoltar{});
                   return model::Msg(model::Msg::PincelArrastrar{model::Delta{dx, dy}});
                 });
  }
  return std::move(lienzo)
      .flex_grow(1)
      .clip(true)
      .background(Color::rgba8(0x1b, 0x1d, 0x22))
      .paint_with([imagen, zoom, pan](scene::Scene& escena, brisole_text::Typesetter&, NodeRect r) {
        viewport::lienzo_rect_set({r.x, r.y, r.width, r.height});
        if (!imagen || !imagen->valid()) return;
        const auto t = viewport::transform_lienzo(imagen->width, imagen->height, r.width, r.height, zoom,
                                                  pan.first, pan.second);
        if (!t || !(t->escala > 0)) return;
        escena.draw_image(*imagen, geometry::Affine::translate(r.x + t->ox, r.y + t->oy) *
                                       geometry::Affine::scale(t->escala));
      });
}

View Varnel::view(const Model& m) {
  const view::Theme tema = view::dark_theme();
  // Until the right sidebar lands, the layers panel stands in its place at the drawer's width.
  View lado = View::new_()
                  .width(460)
                  .height(brisole_compositor::percent(1.0f))
                  .children(view::capas::panel_capas(tema, m));
  lado.style().flex_shrink = 0.0f;
  return View::column()
      .width(brisole_compositor::percent(1.0f))
      .height(brisole_compositor::percent(1.0f))
      .background(tema.background)
      .children(view::capas::header(tema, m),
                View::row()
                    .width(brisole_compositor::percent(1.0f))
                    .flex_grow(1)
                    .children(view::lienzo::panel_lienzo(tema, m), std::move(lado)));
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
