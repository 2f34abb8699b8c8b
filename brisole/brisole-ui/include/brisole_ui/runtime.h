// The GUI runtime: `run<App>()` is the whole of an application's main function. It builds the
// event loop, opens the primary window at the first resume, and drives the application: messages
// from input, timers and other threads go through a timed `update`, and every redraw presents a
// frame of the application's views (or the last frame again when nothing changed).
//
// `Runtime<App>` is the event loop's handler. Tests build it over the scripted window backend
// (window/fake.h) and the fake GPU (brisole_ui/gpu.h), with the backend's clock as "now".
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include "brisole_ui/texto.h"
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/fatal.h"
#include "base/notice.h"
#include "brisole_compositor/hit.h"
#include "brisole_compositor/layout_builder.h"
#include "brisole_hal/recuperacion.h"
#include "brisole_ui/app.h"
#include "brisole_ui/estado.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui/gpu.h"
#include "brisole_ui/vigia.h"
#include "window/sdl.h"
#include "window/window.h"

namespace brisole_ui {

// Everything that exists only while the primary window exists, with the application's model.
template <App A>
struct RuntimeState : EstadoBase {
  using EstadoBase::EstadoBase;
  std::optional<typename A::Model> model;
};

// A failed start-up step ("create window", "hal", "surface", "renderer") ends the process with
// one line and this code.
inline constexpr int kExitArranque = 4;
// The event loop could not be built, or ended with an error.
inline constexpr int kExitEventLoop = 3;

namespace eventloop {
// Prints "brisole-ui · no pude arrancar (<step>): <text>" and ends the process with kExitArranque.
[[noreturn]] void arranque_fallido(std::string_view paso, std::string_view texto);
// The start-up window: the application's title, 1180 × 720 logical pixels.
window::WindowAttributes atributos_ventana(std::string title);
// "brisole: init tardó ..." when `ms` reaches a positive threshold; none otherwise.
std::optional<std::string> aviso_init(double ms, double umbral);
}  // namespace eventloop

template <App A>
class Runtime final : public window::ApplicationHandler<UserEvent<typename A::Msg>> {
 public:
  using Msg = typename A::Msg;
  using Model = typename A::Model;

  Runtime(Handle<Msg> handle, Reloj reloj, std::unique_ptr<gpu::Factory> gpu, Ajustes ajustes = Ajustes::del_entorno())
      : handle_(std::move(handle)), reloj_(std::move(reloj)), gpu_(std::move(gpu)), ajustes_(ajustes) {
    if (!handle_.is_proxy()) base::fatal("handle");
  }

  // What tests look at.
  RuntimeState<A>* state() { return state_.get(); }
  const std::optional<Model>& parked_model() const { return parked_; }
  Handle<Msg>& handle() { return handle_; }

  // ---- Start-up and suspension ----

  void resumed(window::ActiveEventLoop& loop) override {
    if (state_) return;
    eventloop::timing_hito("resumed:entrada");
    auto created = loop.create_window(eventloop::atributos_ventana(std::string(A::title())));
    if (!created) eventloop::arranque_fallido("create window", created.error().text);
    std::shared_ptr<window::Window> window = std::move(*created);

    eventloop::timing_hito("resumed:antes-de-Hal");
    auto device = gpu_->device();
    if (!device) eventloop::arranque_fallido("hal", device.error());
    eventloop::timing_hito("resumed:Hal-listo");
    auto surface = (*device)->surface(window);
    if (!surface) eventloop::arranque_fallido("surface", surface.error());
    auto renderer = brisole_raster::Renderer::create();
    if (!renderer) eventloop::arranque_fallido("renderer", renderer.error().display());
    eventloop::timing_hito("resumed:renderer-listo");

    window->request_redraw();

    std::optional<Model> model = std::exchange(parked_, std::nullopt);
    if (!model) {
      const window::Instant start = reloj_();
      model.emplace(A::init());
      const double ms = eventloop::vigia::milisegundos(reloj_() - start);
      if (auto text = eventloop::aviso_init(ms, eventloop::vigia::umbral_ms())) eventloop::aviso_error(*text);
    }

    auto state = std::make_unique<RuntimeState<A>>(std::move(window), std::move(*device), std::move(*surface),
                                                   std::move(*renderer), reloj_, ajustes_);
    state->model = std::move(model);
    state_ = std::move(state);
  }

  void suspended(window::ActiveEventLoop&) override {
    std::unique_ptr<RuntimeState<A>> state = std::move(state_);
    if (state) parked_ = std::move(state->model);
    state.reset();
    touch_.reset();
  }

  // ---- Window events ----

  void window_event(window::ActiveEventLoop& loop, window::WindowId id, const window::WindowEvent& event) override {
    const bool timed = ajustes_.perf && !std::holds_alternative<window::RedrawRequested>(event);
    eventloop::perf::CronometroOtros cronometro(timed ? reloj_() : window::Instant{}, timed);
    if (const auto* touch = std::get_if<window::Touch>(&event)) {
      emular_toque(loop, id, *touch);
    } else {
      handle_primary_window_event(loop, id, event);
    }
    if (timed) cronometro.terminar(reloj_());
  }

  // The primary window's events (and those of windows the runtime does not know).
  void handle_primary_window_event(window::ActiveEventLoop& loop, window::WindowId, const window::WindowEvent& event) {
    if (std::holds_alternative<window::CloseRequested>(event)) {
      loop.exit();
      return;
    }
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    if (std::holds_alternative<window::RedrawRequested>(event)) {
      handle_redraw();
      if (state_ && state_->device_lost) rebuild_gpu_after_device_loss();
    } else if (const auto* resized = std::get_if<window::Resized>(&event)) {
      s.redimensionar(resized->size.width, resized->size.height);
      s.window->request_redraw();
    } else if (const auto* moved = std::get_if<window::CursorMoved>(&event)) {
      s.cursor_x = moved->position.x;
      s.cursor_y = moved->position.y;
    } else if (const auto* mods = std::get_if<window::ModifiersChanged>(&event)) {
      s.modifiers = {mods->modifiers.shift, mods->modifiers.control, mods->modifiers.alt, mods->modifiers.super};
    } else if (const auto* dropped = std::get_if<window::DroppedFile>(&event)) {
      aplicar_file_drop(dropped->path);
    } else if (const auto* wheel = std::get_if<window::MouseWheel>(&event)) {
      auto [dx, dy] = normalizar_rueda(wheel->delta);
      if (!s.render_cache) {
        auto& pending = s.pending_wheel;
        pending = std::pair{(pending ? pending->first : 0.0f) + dx, (pending ? pending->second : 0.0f) + dy};
        s.window->request_redraw();
      } else {
        process_wheel(dx, dy);
      }
    }
  }

  // ---- User events ----

  void user_event(window::ActiveEventLoop& loop, UserEvent<Msg> event) override {
    const bool timed = ajustes_.perf;
    eventloop::perf::CronometroOtros cronometro(timed ? reloj_() : window::Instant{}, timed);
    std::visit(
        [&](auto&& e) {
          using E = std::remove_cvref_t<decltype(e)>;
          if constexpr (std::same_as<E, evento::Msg<Msg>>) {
            dispatch_model(std::move(e.msg));
          } else if constexpr (std::same_as<E, evento::Quit>) {
            loop.exit();
          } else if constexpr (std::same_as<E, evento::SetMinimized>) {
            if (state_) state_->window->set_minimized(e.minimized);
          } else if constexpr (std::same_as<E, evento::SetFullscreen>) {
            if (state_) state_->window->set_fullscreen(e.fullscreen);
          } else if constexpr (std::same_as<E, evento::FileDrop>) {
            aplicar_file_drop(std::move(e.path));
          }
          // Wake only wakes the loop. Secondary windows and the accessibility bridge are not
          // built yet: their requests change nothing.
        },
        std::move(event.value));
    if (timed) cronometro.terminar(reloj_());
  }

  // ---- Timers and control flow ----

  void about_to_wait(window::ActiveEventLoop& loop) override {
    const bool timed = ajustes_.perf;
    eventloop::perf::CronometroOtros cronometro(timed ? reloj_() : window::Instant{}, timed);
    if (state_) temporizadores(loop);
    if (timed) cronometro.terminar(reloj_());
  }

  // ---- Messages ----

  // Applies one message posted from anywhere: timed update, render cache dropped, redraw.
  void dispatch_model(Msg msg) {
    if (!state_) return;
    aplicar(std::move(msg));
  }

  // The frame pipeline: the fast re-present path, or a full frame.
  void handle_redraw() {
    RuntimeState<A>& s = *state_;
    if (!s.model) base::fatal("model");
    if (!s.surface) {  // a rebuild that failed: try again
      s.device_lost = true;
      return;
    }
    switch (s.intentar_rapido()) {
      case Rapido::Presentado:
        if (eventloop::modo_vsync_activo()) contrato::on_frame<A>(*s.model);
        return;
      case Rapido::DeviceLost:
        return;
      case Rapido::NoAplica:
      case Rapido::Abandonado:
        break;
    }
    if (s.adquirir() == Adquisicion::Terminada) return;
    const float W = static_cast<float>(s.frame_size.width), H = static_cast<float>(s.frame_size.height);
    View main = resolve_layout_builders(W, H);
    const window::Instant now = reloj_();
    std::optional<View> overlay = eventloop::vigia::aplicar_view_overlay<A>(*s.model, reloj_);
    s.cuadro_completo(std::move(main), std::move(overlay), now);
    if (eventloop::modo_vsync_activo()) contrato::on_frame<A>(*s.model);
    if (auto wheel = s.tomar_wheel_pendiente()) process_wheel(wheel->first, wheel->second);
  }

  // The application's view with every layout builder expanded for its laid-out size.
  View resolve_layout_builders(float width, float height) {
    RuntimeState<A>& s = *state_;
    View view = eventloop::vigia::aplicar_view<A>(*s.model, reloj_);
    if (!brisole_compositor::layout_builder::has_layout_builder(view)) return view;
    auto constraints = s.restricciones_builders(std::move(view), width, height);
    View second = eventloop::vigia::aplicar_view<A>(*s.model, reloj_);
    std::size_t next = 0;
    return brisole_compositor::layout_builder::expand_rec(std::move(second), constraints, next);
  }

  // A wheel delta in lines: the scroll chain under the pointer, else the application.
  void process_wheel(float dx, float dy) {
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    if (s.render_cache) {
      const auto& cache = *s.render_cache;
      const bool over = cache.overlay.has_value();
      const auto& nodes = over ? cache.overlay->tree.nodes : cache.main.nodes;
      const auto& layout = over ? cache.overlay->layout : cache.layout;
      auto chain = brisole_compositor::render::hit::hit_test_scroll_chain(
          nodes, layout, static_cast<float>(s.cursor_x), static_cast<float>(s.cursor_y));
      std::vector<brisole_compositor::Msg> msgs =
          brisole_compositor::render::hit::consume_scroll_chain(nodes, chain, dx, dy);
      if (!msgs.empty()) {
        for (brisole_compositor::Msg& m : msgs) {
          if (const Msg* own = m.get<Msg>()) aplicar_sin_redibujo(*own);
        }
        if (state_) {
          state_->invalidar_render();
          state_->window->request_redraw();
        }
        return;
      }
    }
    if (auto msg = contrato::on_wheel<A>(*s.model, dx, dy, static_cast<float>(s.cursor_x),
                                         static_cast<float>(s.cursor_y)))
      aplicar(std::move(*msg));
  }

  void aplicar_file_drop(std::string path) {
    if (!state_) return;
    if (auto msg = contrato::on_file_drop<A>(std::move(path))) aplicar(std::move(*msg));
  }

  void rebuild_gpu_after_device_loss() {
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    // A rebuild that keeps failing is retried paced, not at every redraw: until the pause after the
    // last failure is over the loss stays marked and `temporizadores` wakes the loop then.
    const window::Instant now = reloj_();
    if (!ritmo_rebuild_.puede_intentar(now)) return;
    s.device_lost = false;
    s.surface.reset();
    auto device = gpu_->device();
    std::expected<std::unique_ptr<gpu::Surface>, std::string> surface = std::unexpected(std::string());
    if (device) surface = (*device)->surface(s.window);
    if (!device || !surface) {
      // One notice per burst of failures.
      if (ritmo_rebuild_.fallo(now)) {
        eventloop::aviso_error(brisole_hal::aviso_rebuild_fallido(device ? surface.error() : device.error()));
      }
      s.device_lost = true;
      return;
    }
    ritmo_rebuild_.exito();
    s.device = std::move(*device);
    s.surface = std::move(*surface);
    s.invalidar_render();
    s.prev_frame.gpu_work = 2;
    s.window->request_redraw();
    eventloop::aviso_error(
        "brisole-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 secundaria/s).");
  }

 private:
  // A message of the application through the timed update, then the render cache dropped and a
  // redraw of the primary window.
  void aplicar(Msg msg, std::source_location site = std::source_location::current()) {
    aplicar_sin_redibujo(std::move(msg), site);
    if (state_) {
      state_->invalidar_render();
      state_->window->request_redraw();
    }
  }

  void aplicar_sin_redibujo(Msg msg, std::source_location site = std::source_location::current()) {
    RuntimeState<A>& s = *state_;
    if (!s.model) base::fatal("model");
    Model model = std::move(*s.model);
    s.model.reset();
    s.model.emplace(eventloop::vigia::aplicar_update<A>(std::move(model), std::move(msg), handle_, reloj_, site));
  }

  // A message a view carried: applied when it is the application's own type.
  void aplicar_borrado(const brisole_compositor::Msg& msg) {
    if (const Msg* own = msg.get<Msg>()) aplicar(*own);
  }

  static std::pair<float, float> normalizar_rueda(const window::ScrollDelta& delta) {
    if (const auto* lines = std::get_if<window::LineDelta>(&delta)) return {lines->x, -lines->y};
    const auto& px = std::get<window::PixelDelta>(delta);
    return {static_cast<float>(px.x / 20.0), static_cast<float>(-px.y / 20.0)};
  }

  // One touch at a time drives the pointer, as a mouse would.
  void emular_toque(window::ActiveEventLoop& loop, window::WindowId id, const window::Touch& touch) {
    auto move = [&] { handle_primary_window_event(loop, id, window::CursorMoved{touch.device, touch.location}); };
    auto button = [&](window::ElementState state) {
      handle_primary_window_event(loop, id, window::MouseInput{touch.device, state, window::MouseButton::Left});
    };
    if (touch_ && *touch_ != touch.id) return;
    switch (touch.phase) {
      case window::TouchPhase::Started:
        touch_ = touch.id;
        move();
        button(window::ElementState::Pressed);
        break;
      case window::TouchPhase::Moved:
        if (touch_) move();
        break;
      case window::TouchPhase::Ended:
      case window::TouchPhase::Cancelled:
        if (!touch_) break;
        touch_.reset();
        move();
        button(window::ElementState::Released);
        break;
    }
  }

  void temporizadores(window::ActiveEventLoop& loop) {
    RuntimeState<A>& s = *state_;
    const window::Instant now = reloj_();
    bool poll = false;
    if (!s.os_repeat && s.key_repeat && s.key_repeat->deadline <= now) {
      if (!s.key_repeat->due) {
        s.key_repeat->due = true;
        poll = true;
      } else {
        s.key_repeat->deadline = now + std::chrono::milliseconds(40);
        s.key_repeat->due = false;
        window::KeyEvent event = s.key_repeat->event;
        event.state = window::ElementState::Pressed;
        event.repeat = true;
        disparar_repeticion(event);
      }
    }
    if (state_ && state_->pending_long_press && now >= state_->pending_long_press->deadline) {
      PendingLongPress press = std::move(*state_->pending_long_press);
      state_->pending_long_press.reset();
      brisole_compositor::OptMsg msg;
      if (press.handler)
        msg = press.handler(press.args[0], press.args[1], press.args[2], press.args[3]);
      else
        msg = press.msg;
      if (msg) aplicar_borrado(*msg);
    }
    if (state_ && state_->pending_click && state_->pending_click->released && state_->pending_click->deadline &&
        *state_->pending_click->deadline <= now) {
      brisole_compositor::OptMsg msg = std::move(state_->pending_click->msg);
      state_->pending_click.reset();
      if (msg) aplicar_borrado(*msg);
    }
    if (!state_) return;
    if (poll) {
      loop.set_control_flow(window::ControlFlow::poll());
      return;
    }
    std::optional<window::Instant> earliest;
    auto consider = [&](window::Instant at) { earliest = earliest ? std::min(*earliest, at) : at; };
    if (state_->device_lost && ritmo_rebuild_.hasta()) {
      // A paced rebuild retry: the redraw that runs it, once its pause is over.
      if (*ritmo_rebuild_.hasta() <= now) {
        state_->window->request_redraw();
      } else {
        consider(*ritmo_rebuild_.hasta());
      }
    }
    if (!state_->os_repeat && state_->key_repeat) consider(state_->key_repeat->deadline);
    if (state_->pending_long_press) consider(state_->pending_long_press->deadline);
    if (state_->pending_click && state_->pending_click->released && state_->pending_click->deadline)
      consider(*state_->pending_click->deadline);
    loop.set_control_flow(earliest ? window::ControlFlow::wait_until(*earliest) : window::ControlFlow::wait());
  }

  // One synthetic key repeat, handed to the application's key handler.
  void disparar_repeticion(const window::KeyEvent& event) {
    RuntimeState<A>& s = *state_;
    if constexpr (requires { A::on_key(*s.model, event); }) {
      if (auto msg = A::on_key(*s.model, event)) aplicar(std::move(*msg));
    }
  }

  Handle<Msg> handle_;
  Reloj reloj_;
  std::unique_ptr<gpu::Factory> gpu_;
  Ajustes ajustes_;
  std::unique_ptr<RuntimeState<A>> state_;
  std::optional<Model> parked_;
  std::optional<std::uint64_t> touch_;  // the touch that drives the pointer
  brisole_hal::RitmoRebuild ritmo_rebuild_;
};

// Runs the application over a window backend and a GPU layer until the loop ends; the error text
// when the loop cannot be built or ends with an error.
template <App A>
std::expected<void, std::string> ejecutar(std::unique_ptr<window::Backend> backend, std::unique_ptr<gpu::Factory> gpu,
                                          Ajustes ajustes = Ajustes::del_entorno()) {
  auto loop = window::EventLoop<UserEvent<typename A::Msg>>::create(std::move(backend));
  if (!loop) return std::unexpected("no pude crear el event loop (" + loop.error().text + ")");
  window::Backend* clock = &loop->backend();
  {
    Runtime<A> runtime(Handle<typename A::Msg>::proxy(loop->create_proxy()), [clock] { return clock->now(); },
                       std::move(gpu), ajustes);
    auto ran = loop->run_app(runtime);
    if (!ran) return std::unexpected("el event loop terminó con error: " + ran.error().text);
  }
  return {};
}

// The application's main function: returns when the primary window was closed; ends the process
// with code 3 when the event loop cannot be built or ends with an error.
template <App A>
void run() {
  base::ignore_sigpipe();
  eventloop::timing_hito("run:entrada");
  auto backend = window::sdl::create_backend();
  if (!backend) {
    eventloop::aviso_error(texto::format(
        "brisole-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        backend.error().text));
    std::exit(kExitEventLoop);
  }
  auto loop = window::EventLoop<UserEvent<typename A::Msg>>::create(std::move(*backend));
  if (!loop) {
    eventloop::aviso_error(texto::format(
        "brisole-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        loop.error().text));
    std::exit(kExitEventLoop);
  }
  window::Backend* clock = &loop->backend();
  {
    Runtime<A> runtime(Handle<typename A::Msg>::proxy(loop->create_proxy()), [clock] { return clock->now(); },
                       gpu::hal_factory());
    auto ran = loop->run_app(runtime);
    if (!ran) {
      eventloop::aviso_error(texto::format("brisole-ui · el event loop terminó con error: {}", ran.error().text));
      std::exit(kExitEventLoop);
    }
  }
}

}  // namespace brisole_ui
