// The GUI runtime: `run<App>()` is the whole of an application's main function. It builds the
// event loop, opens the primary window at the first resume, and drives the application: messages
// from input, timers and other threads go through a timed `update`, and every redraw presents a
// frame of the application's views (or the last frame again when nothing changed).
//
// `Runtime<App>` is the event loop's handler. Tests build it over the scripted window backend
// (window/fake.h) and the fake GPU (brisole_ui/gpu.h), with the backend's clock as "now".
#pragma once

#include <array>
#include <cmath>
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
#include "brisole_ui/a11y_atk.h"
#include "brisole_ui/app.h"
#include "brisole_ui/estado.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui/gpu.h"
#include "brisole_ui/input.h"
#include "brisole_ui/rueda.h"
#include "brisole_ui/secundaria.h"
#include "brisole_ui/vigia.h"
#include "window/sdl.h"
#include "window/window.h"

namespace brisole_ui {

// Everything that exists only while the primary window exists, with the application's model.
template <App A>
struct RuntimeState : EstadoBase {
  using EstadoBase::EstadoBase;
  // Optional so that `aplicar_sin_redibujo` can move the model out for an update and emplace the
  // result. Every path that needs it calls `base::fatal("model")` when it is empty.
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

// The loop calls these handlers one at a time. `state_` holds the primary window and everything
// tied to it. `parked_` keeps the model across a suspension, and `secundarias_` lists extra
// windows that draw with the primary window's device. Most handlers check `state_` again after
// applying a message, because the code re-reads it instead of trusting an earlier reference.
template <App A>
class Runtime final : public window::ApplicationHandler<UserEvent<typename A::Msg>> {
 public:
  using Msg = typename A::Msg;
  using Model = typename A::Model;

  // The factory, the clock and the settings are owned for the runtime's whole life. The settings
  // default to those read from the environment, so tests can pass their own.
  Runtime(Handle<Msg> handle, Reloj reloj, std::unique_ptr<gpu::Factory> gpu, Ajustes ajustes = Ajustes::del_entorno())
      : handle_(std::move(handle)), reloj_(std::move(reloj)), gpu_(std::move(gpu)), ajustes_(ajustes) {
    // A handle that is not the event loop's proxy ends the process here, before any event can be
    // delivered through it.
    if (!handle_.is_proxy()) base::fatal("handle");
  }

  // What tests look at.
  RuntimeState<A>* state() { return state_.get(); }
  const std::vector<std::unique_ptr<SecondaryState>>& secundarias() const { return secundarias_; }
  // Holds a value only between a suspension and the next resume, which takes it back out.
  const std::optional<Model>& parked_model() const { return parked_; }
  Handle<Msg>& handle() { return handle_; }

  // ---- Start-up and suspension ----

  void resumed(window::ActiveEventLoop& loop) override {
    // A resume while a window already exists does nothing, so a repeated resume neither opens a
    // second window nor runs `init` again.
    if (state_) return;
    eventloop::timing_hito("resumed:entrada");
    // Each failed start-up step goes through the no-return `arranque_fallido`, which ends the
    // process with `kExitArranque`. The steps that follow therefore dereference their results
    // without checking.
    auto created = loop.create_window(eventloop::atributos_ventana(std::string(A::title())));
    if (!created) eventloop::arranque_fallido("create window", created.error().text);
    std::shared_ptr<window::Window> window = std::move(*created);

    eventloop::timing_hito("resumed:antes-de-Hal");
    // The device comes from the factory, which may have started making it on another thread in
    // `run`. A failure is reported under the step name "hal".
    auto device = gpu_->device();
    if (!device) eventloop::arranque_fallido("hal", device.error());
    eventloop::timing_hito("resumed:Hal-listo");
    // The surface is tied to this window and made on the device just obtained. The renderer is
    // created independently of both.
    auto surface = (*device)->surface(window);
    if (!surface) eventloop::arranque_fallido("surface", surface.error());
    auto renderer = brisole_raster::Renderer::create();
    if (!renderer) eventloop::arranque_fallido("renderer", renderer.error().display());
    eventloop::timing_hito("resumed:renderer-listo");

    // Asks for the first frame as soon as the window exists. The frame itself is drawn when the
    // loop delivers the redraw event.
    window->request_redraw();

    // A model parked by `suspended` takes priority over a fresh `init`, so a suspend and resume
    // cycle keeps the application's state. `std::exchange` leaves `parked_` empty, so the same
    // model is never restored twice.
    std::optional<Model> model = std::exchange(parked_, std::nullopt);
    if (!model) {
      // Only a fresh `init` is timed. A warning line is printed when it takes at least as long as
      // the watcher's threshold, for example 900 ms against a 500 ms threshold.
      const window::Instant start = reloj_();
      model.emplace(A::init());
      const double ms = eventloop::vigia::milisegundos(reloj_() - start);
      if (auto text = eventloop::aviso_init(ms, eventloop::vigia::umbral_ms())) eventloop::aviso_error(*text);
    }

    // The window, device, surface and renderer are moved into the state together. From here on
    // they live exactly as long as `state_` does.
    auto state = std::make_unique<RuntimeState<A>>(std::move(window), std::move(*device), std::move(*surface),
                                                   std::move(*renderer), reloj_, ajustes_);
    state->model = std::move(model);
    // The accessibility adapter exists only with `ajustes_.a11y`. Its callback captures its own
    // copy of the handle instead of a reference to the runtime.
    if (ajustes_.a11y)
      state->a11y_adapter = a11y::crear_adaptador_atk([h = handle_](AccessibilityEvent e) { h.accessibility(e); });
    // `state_` is set last, so no handler can see a half-built state.
    state_ = std::move(state);
  }

  void suspended(window::ActiveEventLoop&) override {
    // The state is moved out before it is destroyed. During destruction `state_` is already null,
    // and the model is taken before `reset` releases the rest.
    std::unique_ptr<RuntimeState<A>> state = std::move(state_);
    if (state) parked_ = std::move(state->model);
    state.reset();
    // Every secondary window closes, in list order; none comes back on the next resume.
    for (std::unique_ptr<SecondaryState>& w : secundarias_) w.reset();
    secundarias_.clear();
    // A touch that was driving the pointer is forgotten. Its later events are then treated as a
    // new touch, or ignored if it never starts again.
    touch_.reset();
  }

  // ---- Window events ----

  void window_event(window::ActiveEventLoop& loop, window::WindowId id, const window::WindowEvent& event) override {
    // Redraws are left out of the event-handling time, because the frame they produce is measured
    // on its own. All other events are timed only when the performance report is on.
    const bool timed = ajustes_.perf && !std::holds_alternative<window::RedrawRequested>(event);
    eventloop::perf::CronometroOtros cronometro(timed ? reloj_() : window::Instant{}, timed);
    // Windows are matched first against the secondary list. A touch on any other window is turned
    // into pointer events. Everything else goes to the primary window's handling, including
    // windows the runtime does not know.
    if (std::optional<std::size_t> i = secundaria_por_id(id)) {
      evento_secundaria(*i, event);
    } else if (const auto* touch = std::get_if<window::Touch>(&event)) {
      emular_toque(loop, id, *touch);
    } else {
      handle_primary_window_event(loop, id, event);
    }
    if (timed) cronometro.terminar(reloj_());
  }

  // The primary window's events (and those of windows the runtime does not know).
  void handle_primary_window_event(window::ActiveEventLoop& loop, window::WindowId, const window::WindowEvent& event) {
    // Before the first resume and while suspended there is no window: its events, a close request
    // included, are dropped.
    if (!state_) return;
    // A close request ends the loop at once, before any other handling of the event.
    if (std::holds_alternative<window::CloseRequested>(event)) {
      loop.exit();
      return;
    }
    RuntimeState<A>& s = *state_;
    if (std::holds_alternative<window::RedrawRequested>(event)) {
      // The device loss is checked after the frame, whether the fast path or the full frame marked
      // it, so the rebuild runs within the same redraw event.
      handle_redraw();
      if (state_ && state_->device_lost) rebuild_gpu_after_device_loss();
    } else if (const auto* resized = std::get_if<window::Resized>(&event)) {
      // The state is resized first, so the requested redraw works at the new size.
      s.redimensionar(resized->size.width, resized->size.height);
      s.window->request_redraw();
    } else if (const auto* moved = std::get_if<window::CursorMoved>(&event)) {
      movimiento_cursor(moved->position.x, moved->position.y);
    } else if (const auto* key = std::get_if<window::KeyboardInput>(&event)) {
      handle_key(key->event);
    } else if (const auto* button = std::get_if<window::MouseInput>(&event)) {
      const bool pressed = button->state == window::ElementState::Pressed;
      // The left button acts on both press and release. The right and middle buttons act only on
      // press, and their releases are ignored.
      if (button->button == window::MouseButton::Left)
        pressed ? handle_left_press() : handle_left_release();
      else if (pressed && button->button == window::MouseButton::Right)
        handle_right_press();
      else if (pressed && button->button == window::MouseButton::Middle)
        handle_middle_press();
    } else if (const auto* focus = std::get_if<window::Focused>(&event)) {
      if (!focus->focused) {
        // Losing focus ends a drag without a drop and, for a fling, with zero velocity. `exchange`
        // clears `s.drag` before the handler runs.
        if (std::optional<DragState> drag = std::exchange(s.drag, std::nullopt)) terminar_arrastre(std::move(*drag), false);
      }
    } else if (const auto* pinch = std::get_if<window::PinchGesture>(&event)) {
      // Gestures are hit-tested against the cached trees at the last cursor position, not at a
      // gesture location. Without a cache the gesture is dropped.
      if (!s.render_cache) return;
      const float x = static_cast<float>(s.cursor_x), y = static_cast<float>(s.cursor_y);
      // The target comes with its scale handler and the point local to its node. The gesture's
      // phase and pinch scale are passed in that order.
      if (auto target = eventloop::helpers::scale_hit_from_cache(*s.render_cache, x, y)) {
        auto& [handler, lx, ly] = *target;
        if (auto msg = handler(eventloop::input::fase_gesto(pinch->phase),
                               eventloop::input::escala_pinza(pinch->phase, pinch->delta), lx, ly))
          aplicar_borrado(*msg);
      }
    } else if (const auto* rotation = std::get_if<window::RotationGesture>(&event)) {
      if (!s.render_cache) return;
      const float x = static_cast<float>(s.cursor_x), y = static_cast<float>(s.cursor_y);
      const auto tree = eventloop::input::hit_tree(*s.render_cache);
      // Rotation uses the topmost node that takes rotations. Its local point falls back to (0, 0)
      // when the node has no laid-out rectangle.
      auto index = brisole_compositor::render::hit::hit_test_pred(tree.nodes, *tree.layout, x, y,
                                                                   brisole_compositor::render::hit::HitKind::Rotate);
      if (!index || *index >= tree.nodes.size()) return;
      const auto handler = tree.nodes[*index].on_rotate;
      auto r = tree.layout->get(tree.nodes[*index].layout_node);
      if (auto msg = handler(eventloop::input::fase_gesto(rotation->phase),
                             eventloop::input::angulo_giro(rotation->phase, rotation->delta), r ? x - r->x : 0.0f,
                             r ? y - r->y : 0.0f))
        aplicar_borrado(*msg);
    } else if (std::holds_alternative<window::ScaleFactorChanged>(event)) {
      s.window->request_redraw();
    } else if (const auto* mods = std::get_if<window::ModifiersChanged>(&event)) {
      // The window's modifier flags are copied in the order shift, control, alt, super. Key
      // handling reads them back as `shift`, `ctrl` and `meta`.
      s.modifiers = brisole_entrada::Modifiers{mods->modifiers.shift, mods->modifiers.control, mods->modifiers.alt,
                                               mods->modifiers.super};
    } else if (const auto* dropped = std::get_if<window::DroppedFile>(&event)) {
      aplicar_file_drop(dropped->path);
    } else if (const auto* wheel = std::get_if<window::MouseWheel>(&event)) {
      // Before the first render cache exists there is nothing to hit-test, so deltas accumulate in
      // `pending_wheel`. For example, two normalised notches of dy −1 and −2 become a single
      // `process_wheel(0, −3)` after the next full frame.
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

  // ---- Keys ----

  // One key event: debug line, the runtime's own repeat, Tab traversal, then the application.
  void handle_key(const window::KeyEvent& event) {
    // The debug line is stamped with milliseconds since the epoch. A clock before the epoch gives
    // 0 instead of a negative count.
    RuntimeState<A>& s = *state_;
    if (eventloop::helpers::debug_key_enabled()) {
      const auto since = std::chrono::system_clock::now().time_since_epoch();
      const auto ms = since.count() > 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(since).count() : 0;
      eventloop::aviso_error(eventloop::helpers::depurar_tecla(event, s.modifiers, static_cast<std::uint64_t>(ms)));
    }
    const bool pressed = event.state == window::ElementState::Pressed;
    // A system-generated repeat turns the runtime's own repetition off. Nothing in this class
    // clears `os_repeat` again, so from then on the system's repeats are the only ones.
    if (event.repeat) {
      s.os_repeat = true;
      s.key_repeat.reset();
    } else if (pressed) {
      // A fresh press of a repeatable key arms the runtime's repeat for 600 ms later. A press of a
      // key that is not repeatable disarms any repeat already armed.
      if (!s.os_repeat) {
        if (tecla_repetible(event, s.modifiers))
          s.key_repeat = KeyRepeat{reloj_() + std::chrono::milliseconds(600), event, false};
        else
          s.key_repeat.reset();
      }
    } else if (s.key_repeat && s.key_repeat->event.logical_key == event.logical_key) {
      s.key_repeat.reset();
    }
    if (pressed) {
      const brisole_entrada::Key key = tecla_de_ventana(event);
      // Tab moves focus only when a cache exists and some node is focusable. Shift is passed to
      // `next_focus`, and the key is then consumed without reaching the application.
      if (key.is(brisole_entrada::NamedKey::Tab) && s.render_cache) {
        const auto order =
            brisole_compositor::render::hit::focus_order(s.render_cache->main.nodes, s.render_cache->layout);
        if (!order.empty()) {
          s.focused = brisole_compositor::render::hit::next_focus(order, s.focused, s.modifiers.shift);
          s.invalidar_render();
          s.window->request_redraw();
          return;
        }
      }
      // Control+C or Super+C stops here only when a non-empty selection was actually copied.
      // Otherwise the application still receives the key.
      if ((s.modifiers.ctrl || s.modifiers.meta) && eventloop::helpers::key_is_char(key, 'c') && copiar_seleccion())
        return;
    }
    // Applications without an `on_key` compile without this branch and never see keys.
    if constexpr (requires(const Model& m, const brisole_entrada::KeyEvent& k) { A::on_key(m, k); }) {
      if (!s.model) base::fatal("model");
      if (auto msg = A::on_key(*s.model, evento_de_tecla(event, s.modifiers))) aplicar(std::move(*msg));
    }
  }

  // ---- Pointer ----

  // The cursor-motion sequence: cancellations, drag or hover, then pointer-move handlers.
  void movimiento_cursor(double x, double y) {
    RuntimeState<A>& s = *state_;
    s.cursor_x = x;
    s.cursor_y = y;
    // A long press is cancelled once the pointer strays more than `kCancelaPulsacion` from where
    // it started, measured as a straight-line distance. A pending click is cancelled by the same
    // test against `kCancelaClic`.
    if (s.pending_long_press &&
        std::hypot(x - s.pending_long_press->x, y - s.pending_long_press->y) > kCancelaPulsacion)
      s.pending_long_press.reset();
    if (s.pending_click && std::hypot(x - s.pending_click->x, y - s.pending_click->y) > kCancelaClic)
      s.pending_click.reset();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    namespace hit = brisole_compositor::render::hit;
    // The selection follows the pointer before drag and hover are handled. `state_` is checked
    // again before it is used further.
    extender_seleccion(fx, fy);
    if (!state_) return;
    // An active drag takes the motion instead of hover, so hover does not change while dragging.
    if (s.drag) {
      mover_arrastre(x, y);
    } else if (s.render_cache) {
      const auto tree = eventloop::input::hit_tree(*s.render_cache);
      std::optional<std::size_t> now_hovered = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::Hover);
      // The leave and enter messages are read from the tree before the hover index changes, then
      // applied in that order. Enter runs only if the state survived the leave.
      if (now_hovered != s.hovered) {
        brisole_compositor::OptMsg leave, enter;
        if (s.hovered && *s.hovered < tree.nodes.size()) leave = tree.nodes[*s.hovered].on_hover_leave;
        if (now_hovered && *now_hovered < tree.nodes.size()) enter = tree.nodes[*now_hovered].on_hover_enter;
        auto cursor = hit::hit_test_cursor(tree.nodes, *tree.layout, fx, fy);
        // The cursor shape is updated only when the hovered node changes. With no cursor-bearing
        // node under the pointer it falls back to `CursorKind::None`.
        s.window->set_cursor(eventloop::input::cursor_shape(cursor.value_or(brisole_compositor::CursorKind::None)));
        s.hovered = now_hovered;
        s.invalidar_render();
        s.window->request_redraw();
        if (leave) aplicar_borrado(*leave);
        if (enter && state_) aplicar_borrado(*enter);
      }
    }
    // Pointer-move handlers run on every motion, whether or not a drag or hover change happened.
    // The cache is re-read because a hover message may have replaced it.
    if (!state_ || !state_->render_cache) return;
    const auto tree = eventloop::input::hit_tree(*state_->render_cache);
    auto index = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::PointerMove);
    if (!index || *index >= tree.nodes.size()) return;
    auto r = tree.layout->get(tree.nodes[*index].layout_node);
    if (!r) return;
    const auto handler = tree.nodes[*index].on_pointer_move;
    // The handler gets the point relative to its node plus the node's size. For a node at (100,
    // 50) sized 200 × 40 and a cursor at (130, 60), the call is (30, 10, 200, 40).
    if (auto msg = handler(fx - r->x, fy - r->y, r->width, r->height)) aplicar_borrado(*msg);
  }

  // The render cache input hit-tests against, built from the model without painting.
  bool build_hit_cache() {
    RuntimeState<A>& s = *state_;
    if (!s.model) base::fatal("model");
    const auto size = s.window->inner_size();
    const float W = static_cast<float>(size.width), H = static_cast<float>(size.height);
    View main = resolve_layout_builders(W, H);
    std::optional<View> overlay = eventloop::vigia::aplicar_view_overlay<A>(*s.model, reloj_);
    return s.construir_cache(std::move(main), std::move(overlay), W, H);
  }

  void handle_left_press() {
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    // Records whether the cache existed before this press, so the click diagnostics can tell a
    // stale tree from one built just now.
    const bool vigente = s.render_cache.has_value();
    if (!vigente) build_hit_cache();
    const double px = s.cursor_x, py = s.cursor_y;
    const float fx = static_cast<float>(px), fy = static_cast<float>(py);
    namespace hit = brisole_compositor::render::hit;
    if (eventloop::input::click_diag_enabled() && s.render_cache) {
      for (const std::string& line : eventloop::input::lineas_click_diag(eventloop::input::hit_tree(*s.render_cache),
                                                                          px, py, vigente))
        eventloop::aviso_error(line);
    }
    // A screen-anchored click ends the press.
    if (s.render_cache) {
      const auto tree = eventloop::input::hit_tree(*s.render_cache);
      if (auto top = eventloop::input::lookup_click_hit(tree.nodes, *tree.layout, fx, fy); top && top->on_click_screen) {
        brisole_compositor::NodeRect rect{fx, fy, 0.0f, 0.0f};
        // The node's own rectangle is passed only when it is wider than half a pixel. Otherwise
        // the rectangle is zero-sized and placed at the pointer.
        if (top->rect && top->rect->width > 0.5f) rect = {top->rect->x, top->rect->y, top->rect->width, top->rect->height};
        if (auto msg = top->on_click_screen(rect)) aplicar_borrado(*msg);
        return;
      }
      // Clicking a focusable node moves focus to it. Clicking outside one leaves the focus where
      // it was.
      if (auto focus = hit::hit_test_focusable(tree.nodes, *tree.layout, fx, fy); focus && focus != s.focused) {
        s.focused = focus;
        s.invalidar_render();
      }
    }
    // Selection starts or clears before the click handlers run. `state_` is checked again
    // afterwards.
    iniciar_seleccion(fx, fy);
    if (!state_) return;
    const window::Instant now = reloj_();
    std::optional<window::Instant> tap_deadline;
    bool suppress = false;
    // When the node has no rectangle, the "local" point falls back to window coordinates and the
    // size to zero.
    auto local = [&](const eventloop::input::HitTree& tree, std::size_t i) {
      auto r = tree.layout->get(tree.nodes[i].layout_node);
      return std::array<float, 4>{r ? fx - r->x : fx, r ? fy - r->y : fy, r ? r->width : 0.0f, r ? r->height : 0.0f};
    };
    if (state_ && state_->render_cache) {
      const auto tree = eventloop::input::hit_tree(*state_->render_cache);
      if (auto i = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::DoubleClick);
          i && *i < tree.nodes.size()) {
        const auto& node = tree.nodes[*i];
        // A qualifying second tap fires the double click and forgets the first tap, so a third tap
        // starts a new pair instead of making a second double click.
        if (double_tap_qualifies(state_->last_tap, now, px, py)) {
          state_->last_tap.reset();
          // On nodes that defer their single click, the double click cancels the click still
          // pending from the first press. It also suppresses this press's own single click.
          if (node.defer_single_click) {
            state_->pending_click.reset();
            suppress = true;
          }
          brisole_compositor::OptMsg msg;
          if (node.on_double_click_at) {
            auto a = local(tree, *i);
            msg = node.on_double_click_at(a[0], a[1], a[2], a[3]);
          } else {
            msg = node.on_double_click;
          }
          if (msg) aplicar_borrado(*msg);
        } else {
          // The first tap is remembered for the next press. On a deferring node it also sets a
          // deadline, so this press's single click waits `kToqueDemora` for a possible second tap.
          state_->last_tap = LastTap{now, px, py};
          if (node.defer_single_click) tap_deadline = now + kToqueDemora;
        }
      }
    }
    if (state_ && state_->render_cache) {
      const auto tree = eventloop::input::hit_tree(*state_->render_cache);
      if (auto i = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::LongPress);
          i && *i < tree.nodes.size()) {
        const auto& node = tree.nodes[*i];
        PendingLongPress press;
        // A long press stores either a handler with the press's local point and node size, or a
        // plain message. `temporizadores` fires it at `kPulsacionLarga` unless a release or
        // pointer motion cancels it first.
        if (node.on_long_press_at) {
          press.handler = node.on_long_press_at;
          auto a = local(tree, *i);
          press.args = a;
        } else {
          press.msg = node.on_long_press;
        }
        press.deadline = now + kPulsacionLarga;
        press.x = px;
        press.y = py;
        state_->pending_long_press = std::move(press);
      }
    }
    if (state_ && state_->render_cache) {
      const auto tree = eventloop::input::hit_tree(*state_->render_cache);
      if (auto i = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::Ripple);
          i && *i < tree.nodes.size() && tree.nodes[*i].ripple) {
        const auto onda = *tree.nodes[*i].ripple;
        const auto a = local(tree, *i);
        // The ripple starts at the press point local to its node and uses the node's key, colour
        // and duration. The frame is invalidated so the ripple gets drawn.
        state_->ripples.trigger(onda.key, a[0], a[1], onda.color, onda.duration, now);
        state_->invalidar_render();
        state_->window->request_redraw();
      }
    }
    if (!state_) return;
    std::optional<ClickHit> target;
    std::optional<eventloop::input::HitTree> tree;
    // With a cache the click target comes from it. Without one (the build at the top may have
    // produced none), fresh trees are built for this lookup alone.
    if (state_->render_cache) {
      tree = eventloop::input::hit_tree(*state_->render_cache);
      target = eventloop::input::lookup_click_hit(tree->nodes, *tree->layout, fx, fy);
    } else {
      const auto size = state_->window->inner_size();
      const float W = static_cast<float>(size.width), H = static_cast<float>(size.height);
      View main = resolve_layout_builders(W, H);
      std::optional<View> overlay = eventloop::vigia::aplicar_view_overlay<A>(*state_->model, reloj_);
      target = state_->click_en_arboles_frescos(std::move(main), std::move(overlay), W, H, fx, fy);
    }
    if (!target) return;
    auto local_of = [&](const ClickHit& h) {
      return std::array<float, 4>{h.rect ? fx - h.rect->x : fx, h.rect ? fy - h.rect->y : fy,
                                  h.rect ? h.rect->width : 0.0f, h.rect ? h.rect->height : 0.0f};
    };
    // A deferred click waits for the release. `tap_deadline`, which may be empty, decides whether
    // the release applies it or hands it to the timer.
    auto deferir = [&](brisole_compositor::Msg msg) {
      state_->pending_click = PendingClick{std::move(msg), tap_deadline, px, py, false};
    };
    DragState drag;
    drag.source = target->index;
    drag.last_x = px;
    drag.last_y = py;
    drag.payload = target->drag_payload;
    bool dragging = false;
    // Only one role applies to a target, checked in this order: fling drag, positioned drag (it
    // needs a rectangle), plain drag, positioned click, then plain click.
    if (target->draggable_fling) {
      drag.kind = DragState::Kind::Fling;
      drag.at = target->draggable_fling;
      dragging = true;
    } else if (target->draggable_at && target->rect) {
      const auto a = local_of(*target);
      if (target->on_click_at) {
        // The click of a positioned drag is deferred when the drag carries a payload or a double
        // tap is possible. Otherwise it applies at once. A suppressed press drops it.
        if (auto msg = target->on_click_at(a[0], a[1], a[2], a[3]); msg && !suppress) {
          if (target->drag_payload || tap_deadline)
            deferir(std::move(*msg));
          else
            aplicar_borrado(*msg);
        }
      }
      drag.kind = DragState::Kind::At;
      drag.at = target->draggable_at;
      drag.press_x = a[0];
      drag.press_y = a[1];
      dragging = true;
    } else if (target->draggable) {
      drag.kind = DragState::Kind::Plain;
      drag.plain = target->draggable;
      dragging = true;
    } else if (target->on_click_at && target->rect) {
      const auto a = local_of(*target);
      if (auto msg = target->on_click_at(a[0], a[1], a[2], a[3]); msg && !suppress) {
        // A positioned click applies on the press unless a double tap is still possible, in which
        // case it waits.
        if (tap_deadline)
          deferir(std::move(*msg));
        else
          aplicar_borrado(*msg);
      }
    } else if (target->on_click && !suppress) {
      // A plain click always waits for the release, or for the tap deadline after it.
      deferir(*target->on_click);
    }
    if (dragging && state_) {
      const bool plain = drag.kind == DragState::Kind::Plain;
      const bool payload = drag.payload.has_value();
      state_->drag = std::move(drag);
      // A plain drag redraws at its start only when it changes the drop target.
      if (!plain || (payload && seguir_destino(px, py))) state_->window->request_redraw();
    }
  }

  void handle_left_release() {
    if (!state_) return;
    // A release always cancels a pending long press, even one whose deadline has passed but whose
    // timer has not run yet.
    state_->pending_long_press.reset();
    // Release handlers see the pointer before the pending click and the drag are resolved.
    entregar_soltado();
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    if (std::optional<PendingClick> click = std::exchange(s.pending_click, std::nullopt)) {
      // A click whose tap deadline is still ahead is kept and marked released, and
      // `temporizadores` applies it at the deadline. A click with no deadline, or one already past
      // it, applies now.
      if (click->deadline && reloj_() < *click->deadline) {
        click->released = true;
        s.pending_click = std::move(click);
      } else if (click->msg) {
        aplicar_borrado(*click->msg);
      }
    }
    if (!state_) return;
    // The selection stays but stops following the pointer.
    if (state_->selection) state_->selection->dragging = false;
    if (std::optional<DragState> drag = std::exchange(state_->drag, std::nullopt)) {
      // The drop and the drag's end message may change the tree under the pointer, so the cache is
      // invalidated afterwards.
      terminar_arrastre(std::move(*drag), true);
      if (state_) {
        state_->invalidar_render();
        state_->window->request_redraw();
      }
    }
  }

  // The release reaches the topmost node under the pointer that takes releases, with the point
  // relative to its rectangle, before the click and the drag resolve. A tree dropped since the press
  // is built again for it; a node without a rectangle is not called.
  void entregar_soltado() {
    // The press's tree may have been dropped by a message since then, so it is rebuilt. A build
    // that reports failure delivers nothing.
    if (!state_->render_cache && !build_hit_cache()) return;
    RuntimeState<A>& s = *state_;
    const float fx = static_cast<float>(s.cursor_x), fy = static_cast<float>(s.cursor_y);
    const auto tree = eventloop::input::hit_tree(*s.render_cache);
    namespace hit = brisole_compositor::render::hit;
    auto i = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::Release);
    if (!i || *i >= tree.nodes.size()) return;
    auto r = tree.layout->get(tree.nodes[*i].layout_node);
    if (!r) return;
    const auto handler = tree.nodes[*i].on_release_at;
    // The release handler gets the point local to the node's rectangle and the node's size.
    if (auto msg = handler(fx - r->x, fy - r->y, r->width, r->height)) aplicar_borrado(*msg);
  }

  void handle_right_press() {
    if (!state_) return;
    if (!state_->render_cache && !build_hit_cache()) return;
    RuntimeState<A>& s = *state_;
    const float fx = static_cast<float>(s.cursor_x), fy = static_cast<float>(s.cursor_y);
    const auto tree = eventloop::input::hit_tree(*s.render_cache);
    namespace hit = brisole_compositor::render::hit;
    auto i = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::RightClick);
    if (!i || *i >= tree.nodes.size()) return;
    const auto& node = tree.nodes[*i];
    auto r = tree.layout->get(node.layout_node);
    const float w = r ? r->width : 0.0f, h = r ? r->height : 0.0f;
    brisole_compositor::OptMsg msg;
    // A right click prefers the handler that takes window coordinates, then the local one, then a
    // plain message. The first two also get the node's size, or zeros without a rectangle.
    if (node.on_right_click_screen)
      msg = node.on_right_click_screen(fx, fy, w, h);
    else if (node.on_right_click_at)
      msg = node.on_right_click_at(r ? fx - r->x : fx, r ? fy - r->y : fy, w, h);
    else
      msg = node.on_right_click;
    if (msg) aplicar_borrado(*msg);
  }

  void handle_middle_press() {
    if (!state_) return;
    if (!state_->render_cache && !build_hit_cache()) return;
    RuntimeState<A>& s = *state_;
    const auto tree = eventloop::input::hit_tree(*s.render_cache);
    namespace hit = brisole_compositor::render::hit;
    auto i = hit::hit_test_pred(tree.nodes, *tree.layout, static_cast<float>(s.cursor_x), static_cast<float>(s.cursor_y),
                                hit::HitKind::MiddleClick);
    if (!i || *i >= tree.nodes.size()) return;
    // A middle click carries only a plain message, with no position.
    brisole_compositor::OptMsg msg = tree.nodes[*i].on_middle_click;
    if (msg) aplicar_borrado(*msg);
  }

  // ---- User events ----

  void user_event(window::ActiveEventLoop& loop, UserEvent<Msg> event) override {
    const bool timed = ajustes_.perf;
    eventloop::perf::CronometroOtros cronometro(timed ? reloj_() : window::Instant{}, timed);
    // `Wake` matches no branch: it only interrupts the loop's wait, so `about_to_wait` runs again.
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
          } else if constexpr (std::same_as<E, evento::Accessibility>) {
            accesibilidad(e.event);
          } else if constexpr (std::same_as<E, evento::OpenWindow>) {
            open_window(loop, std::move(e));
          } else if constexpr (std::same_as<E, evento::CloseWindow>) {
            close_window(e.key);
          }
          // Wake only wakes the loop.
        },
        std::move(event.value));
    if (timed) cronometro.terminar(reloj_());
  }

  // ---- Timers and control flow ----

  void about_to_wait(window::ActiveEventLoop& loop) override {
    const bool timed = ajustes_.perf;
    eventloop::perf::CronometroOtros cronometro(timed ? reloj_() : window::Instant{}, timed);
    // Timers run only while the primary window exists. While suspended the loop's control flow is
    // left as it was.
    if (state_) temporizadores(loop);
    if (timed) cronometro.terminar(reloj_());
  }

  // ---- Messages ----

  // Applies one message posted from anywhere: timed update, render cache dropped, redraw.
  void dispatch_model(Msg msg) {
    // A message posted before the first resume, or while suspended, is dropped. A parked model is
    // not updated by it.
    if (!state_) return;
    aplicar(std::move(msg));
  }

  // The frame pipeline: the fast re-present path, or a full frame.
  void handle_redraw() {
    RuntimeState<A>& s = *state_;
    if (!s.model) base::fatal("model");
    // A surface missing after a failed rebuild keeps the loss marked. The caller then retries the
    // rebuild at its own pace.
    if (!s.surface) {  // a rebuild that failed: try again
      s.device_lost = true;
      return;
    }
    // The fast path either re-presents the last frame or declines. After `Presentado` the frame is
    // done. After `DeviceLost` the caller's loss check takes over. The other two results build a
    // full frame.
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
    // An acquisition that ends the frame skips it entirely: no view is built and no wheel is
    // replayed.
    if (s.adquirir() == Adquisicion::Terminada) return;
    const float W = static_cast<float>(s.frame_size.width), H = static_cast<float>(s.frame_size.height);
    View main = resolve_layout_builders(W, H);
    // "Now" is taken after the main view is resolved and before the overlay is built. The frame
    // receives this instant.
    const window::Instant now = reloj_();
    std::optional<View> overlay = eventloop::vigia::aplicar_view_overlay<A>(*s.model, reloj_);
    s.cuadro_completo(std::move(main), std::move(overlay), now);
    if (eventloop::modo_vsync_activo()) contrato::on_frame<A>(*s.model);
    // The accessibility tree follows each full frame, built from the cache that frame produced.
    publicar_a11y();
    // Wheel input that waited for a cache is replayed once the cache exists.
    if (auto wheel = s.tomar_wheel_pendiente()) process_wheel(wheel->first, wheel->second);
  }

  // The application's view with every layout builder expanded for its laid-out size.
  View resolve_layout_builders(float width, float height) {
    RuntimeState<A>& s = *state_;
    View view = eventloop::vigia::aplicar_view<A>(*s.model, reloj_);
    // A view without layout builders is used as it is, and the application's view is built only
    // once.
    if (!brisole_compositor::layout_builder::has_layout_builder(view)) return view;
    // With builders, a first view is laid out only to measure each builder's constraints. A second
    // view is then expanded with them, and `next` walks the constraints in the same order the
    // builders appear.
    auto constraints = s.restricciones_builders(std::move(view), width, height);
    View second = eventloop::vigia::aplicar_view<A>(*s.model, reloj_);
    std::size_t next = 0;
    return brisole_compositor::layout_builder::expand_rec(std::move(second), constraints, next);
  }

  // A wheel delta in lines: the scroll chain under the pointer, else the application.
  void process_wheel(float dx, float dy) {
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    // Control+wheel over a pinch node zooms it, whatever the handler answers.
    if (s.modifiers.ctrl && s.render_cache) {
      if (auto target = eventloop::helpers::scale_hit_from_cache(*s.render_cache, static_cast<float>(s.cursor_x),
                                                                 static_cast<float>(s.cursor_y))) {
        auto& [handler, lx, ly] = *target;
        // Zoom scales by 1.1 raised to −dy: dy −1 zooms in by 1.1, and dy 2 zooms out to about
        // 0.826. The wheel stops here even when the handler returns no message.
        if (auto msg = handler(brisole_compositor::GesturePhase::Changed, std::pow(1.1f, -dy), lx, ly))
          aplicar_borrado(*msg);
        return;
      }
    }
    if (s.render_cache) {
      const auto& cache = *s.render_cache;
      // With an overlay present, scrolling hit-tests only the overlay's tree, never the main one.
      const bool over = cache.overlay.has_value();
      const auto& nodes = over ? cache.overlay->tree.nodes : cache.main.nodes;
      const auto& layout = over ? cache.overlay->layout : cache.layout;
      auto chain = brisole_compositor::render::hit::hit_test_scroll_chain(
          nodes, layout, static_cast<float>(s.cursor_x), static_cast<float>(s.cursor_y));
      std::vector<brisole_compositor::Msg> msgs =
          brisole_compositor::render::hit::consume_scroll_chain(nodes, chain, dx, dy);
      // Each scroll message of the application's own type updates the model without its own
      // redraw, followed by one invalidation and one redraw. Messages of other types are ignored.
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
    // The application's wheel handler gets the delta only when no scroll container under the
    // pointer produced a message.
    if (auto msg = contrato::on_wheel<A>(*s.model, dx, dy, static_cast<float>(s.cursor_x),
                                         static_cast<float>(s.cursor_y)))
      aplicar(std::move(*msg));
  }

  void aplicar_file_drop(std::string path) {
    if (!state_) return;
    // Dropped paths go only to the application's handler, and only while the primary window
    // exists.
    if (auto msg = contrato::on_file_drop<A>(std::move(path))) aplicar(std::move(*msg));
  }

  void rebuild_gpu_after_device_loss() {
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    // A rebuild that keeps failing is retried paced, not at every redraw, on purpose: retrying at
    // once would spin the loop on a device that is not coming back, and a notice a frame would
    // flood standard error; so one notice per burst of failures. Until the pause after the last
    // failure is over the loss stays marked and `temporizadores` wakes the loop then.
    const window::Instant now = reloj_();
    if (!ritmo_rebuild_.puede_intentar(now)) return;
    // The loss mark and the old surface are cleared before the attempt. If the attempt fails there
    // is no surface, and `handle_redraw` keeps reporting the loss.
    s.device_lost = false;
    s.surface.reset();
    auto device = gpu_->device();
    // Starts as an error, so when there is no device the surface is never tried and the device's
    // error is the one reported.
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
    // Success resets the pacing, replaces the device and surface, invalidates the cached frame and
    // asks for a full redraw.
    ritmo_rebuild_.exito();
    s.device = std::move(*device);
    s.surface = std::move(*surface);
    s.invalidar_render();
    s.prev_frame.gpu_work = 2;
    s.window->request_redraw();
    // Secondary windows move to the new device; one that cannot keeps its old surface and hit table.
    for (std::unique_ptr<SecondaryState>& w : secundarias_) {
      // Each secondary window gets a surface on the new device. Its hit table is dropped until its
      // next frame is drawn.
      auto nueva = s.device->surface(w->window);
      if (!nueva) {
        eventloop::aviso_error(
            "brisole-ui: no se pudo rehacer la surface de una ventana secundaria tras DeviceLost: " + nueva.error());
        continue;
      }
      w->surface = std::move(*nueva);
      w->hit.reset();
      w->window->request_redraw();
    }
    eventloop::aviso_error(texto::format(
        "brisole-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+{} secundaria/s).",
        secundarias_.size()));
  }

 // ---- Secondary windows ----

  // The window with `id` among the secondary windows, in list order.
  std::optional<std::size_t> secundaria_por_id(window::WindowId id) const {
    // Windows are matched in opening order, and the first match wins.
    for (std::size_t i = 0; i < secundarias_.size(); ++i)
      if (secundarias_[i]->window->id() == id) return i;
    return std::nullopt;
  }

  // Focuses the window already open with the key (title and size are then ignored), or opens one
  // on the primary window's device.
  void open_window(window::ActiveEventLoop& loop, evento::OpenWindow e) {
    // A key already open focuses that window even while the primary window is absent. A new window
    // needs the primary window's device.
    for (std::unique_ptr<SecondaryState>& w : secundarias_) {
      if (w->key == e.key) {
        w->window->focus_window();
        return;
      }
    }
    if (!state_) return;
    window::WindowAttributes attributes;
    attributes.title = std::move(e.title);
    // The requested width and height are logical pixels.
    attributes.inner_size = window::LogicalSize{static_cast<double>(e.width), static_cast<double>(e.height)};
    auto created = loop.create_window(attributes);
    if (!created) {
      eventloop::aviso_error("open_window: no pude crear la ventana: " + created.error().text);
      return;
    }
    auto surface = state_->device->surface(*created);
    if (!surface) {
      eventloop::aviso_error("open_window: no pude crear la surface: " + surface.error());
      return;
    }
    (*created)->request_redraw();
    // The window is listed only after both it and its surface exist. Either failure prints a line
    // and adds nothing.
    secundarias_.push_back(std::make_unique<SecondaryState>(std::move(*created), std::move(*surface), e.key));
  }

  // Closes the first window with the key; the others keep their order.
  void close_window(std::uint64_t key) {
    for (std::size_t i = 0; i < secundarias_.size(); ++i) {
      if (secundarias_[i]->key == key) {
        // Erasing the entry destroys that window's state and its surface.
        secundarias_.erase(secundarias_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  // One frame of secondary window i; nothing without the primary window, whose device it uses.
  void render_secondary(std::size_t i) {
    if (!state_ || i >= secundarias_.size()) return;
    if (!state_->model) base::fatal("model");
    SecondaryState& w = *secundarias_[i];
    // Each secondary window draws the application's view for its own key, from the primary
    // window's model.
    View view = contrato::view_window<A>(*state_->model, w.key);
    // A secondary window that loses the device marks the primary window. The primary window's
    // redraw then runs the rebuild for all windows.
    if (dibujar_secundaria(w, std::move(view), state_->renderer) == DibujoSecundario::DeviceLost && state_) {
      state_->device_lost = true;
      state_->window->request_redraw();
    }
  }

  void dispatch_and_render_secondary(std::size_t i, Msg msg) {
    dispatch_model(std::move(msg));
    // The index is checked again before rendering, in case the list changed while the message was
    // being handled.
    if (i < secundarias_.size()) render_secondary(i);
  }

  // A message a secondary window's view carried, applied when it is the application's own type.
  void despachar_borrado(const brisole_compositor::Msg& msg) {
    if (const Msg* own = msg.get<Msg>()) dispatch_model(*own);
  }

  void evento_secundaria(std::size_t i, const window::WindowEvent& event) {
    SecondaryState& w = *secundarias_[i];
    if (const auto* resized = std::get_if<window::Resized>(&event)) {
      // A secondary window is resized and redrawn immediately instead of waiting for a redraw
      // event.
      w.surface->resize(resized->size.width, resized->size.height);
      render_secondary(i);
    } else if (std::holds_alternative<window::ScaleFactorChanged>(event) ||
               std::holds_alternative<window::RedrawRequested>(event)) {
      render_secondary(i);
    } else if (std::holds_alternative<window::CloseRequested>(event)) {
      if (state_ && !state_->model) base::fatal("model");
      // Closing a secondary window only removes it. The application gets no message.
      secundarias_.erase(secundarias_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (const auto* key = std::get_if<window::KeyboardInput>(&event)) {
      if (!state_) return;
      if constexpr (requires(const Model& m, const brisole_entrada::KeyEvent& k) { A::on_key(m, k); }) {
        if (!state_->model) base::fatal("model");
        // Keys in a secondary window go to the same `on_key` with that window's own modifiers. The
        // result is rendered in that window at once.
        if (auto msg = A::on_key(*state_->model, evento_de_tecla(key->event, w.modifiers)))
          dispatch_and_render_secondary(i, std::move(*msg));
      }
    } else if (const auto* mods = std::get_if<window::ModifiersChanged>(&event)) {
      w.modifiers = Modifiers{mods->modifiers.shift, mods->modifiers.control, mods->modifiers.alt,
                              mods->modifiers.super};
    } else if (const auto* moved = std::get_if<window::CursorMoved>(&event)) {
      cursor_secundaria(i, moved->position.x, moved->position.y);
    } else if (const auto* wheel = std::get_if<window::MouseWheel>(&event)) {
      rueda_secundaria(i, wheel->delta);
    } else if (const auto* button = std::get_if<window::MouseInput>(&event)) {
      // Secondary windows handle only the left button.
      if (button->button != window::MouseButton::Left) return;
      if (button->state == window::ElementState::Pressed)
        pulsar_secundaria(i);
      else
        soltar_secundaria(i);
    }
  }

  void cursor_secundaria(std::size_t i, double x, double y) {
    namespace hit = brisole_compositor::render::hit;
    SecondaryState& w = *secundarias_[i];
    w.cursor_x = x;
    w.cursor_y = y;
    if (w.drag) {
      // In a drag the motion goes only to the drag, and the window redraws on every step, even a
      // zero step that yields no message.
      const brisole_compositor::OptMsg msg = paso_arrastre(*w.drag, x, y);
      if (msg) despachar_borrado(*msg);
      w.window->request_redraw();
      return;
    }
    // Before the window's first frame there is no hit table, so the hover is cleared and nothing
    // else runs.
    if (!w.hit) {
      if (w.hovered) {
        w.hovered.reset();
        w.window->request_redraw();
      }
      return;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const auto& nodes = w.hit->tree.nodes;
    const auto& layout = w.hit->layout;
    const std::optional<std::size_t> now_hovered = hit::hit_test_pred(nodes, layout, fx, fy, hit::HitKind::Hover);
    const bool changed = now_hovered != w.hovered;
    w.hovered = now_hovered;
    brisole_compositor::OptMsg msg;
    if (auto j = hit::hit_test_pred(nodes, layout, fx, fy, hit::HitKind::PointerMove); j && *j < nodes.size()) {
      if (auto r = layout.get(nodes[*j].layout_node)) {
        const auto handler = nodes[*j].on_pointer_move;
        msg = handler(fx - r->x, fy - r->y, r->width, r->height);
      }
    }
    // A pointer-move message of the application's type is applied and the window redrawn,
    // re-reading the list after the update. Otherwise a hover change alone causes the redraw.
    if (msg && msg->get<Msg>()) {
      despachar_borrado(*msg);
      if (i < secundarias_.size()) secundarias_[i]->window->request_redraw();
    } else if (changed) {
      w.window->request_redraw();
    }
  }

  void rueda_secundaria(std::size_t i, const window::ScrollDelta& delta) {
    namespace hit = brisole_compositor::render::hit;
    SecondaryState& w = *secundarias_[i];
    if (!w.hit) return;
    auto [dx, dy] = normalizar_rueda(delta);
    const auto chain = hit::hit_test_scroll_chain(w.hit->tree.nodes, w.hit->layout, static_cast<float>(w.cursor_x),
                                                  static_cast<float>(w.cursor_y));
    std::vector<brisole_compositor::Msg> msgs = hit::consume_scroll_chain(w.hit->tree.nodes, chain, dx, dy);
    for (brisole_compositor::Msg& m : msgs) {
      // Each scroll message is applied and the window re-rendered in turn, so one wheel event can
      // render several times.
      if (const Msg* own = m.get<Msg>()) dispatch_and_render_secondary(i, *own);
    }
  }

  // Unlike the primary window, there is no double-click, long-press, ripple, selection or deferral
  // here. Clicks apply on the press.
  void pulsar_secundaria(std::size_t i) {
    SecondaryState& w = *secundarias_[i];
    if (!w.hit) return;
    const float fx = static_cast<float>(w.cursor_x), fy = static_cast<float>(w.cursor_y);
    std::optional<ClickHit> target = eventloop::input::lookup_click_hit(w.hit->tree.nodes, w.hit->layout, fx, fy);
    if (!target) return;
    DragState drag;
    drag.source = target->index;
    drag.payload = target->drag_payload;
    drag.last_x = w.cursor_x;
    drag.last_y = w.cursor_y;
    if (target->draggable_fling) {
      drag.kind = DragState::Kind::Fling;
      drag.at = target->draggable_fling;
    } else if (target->draggable_at && target->rect) {
      drag.kind = DragState::Kind::At;
      drag.at = target->draggable_at;
      drag.press_x = fx - target->rect->x;
      drag.press_y = fy - target->rect->y;
      if (target->on_click_at) {
        // A positioned drag's click gets the press point local to the target's rectangle and its
        // size, before the drag starts.
        if (auto msg = target->on_click_at(drag.press_x, drag.press_y, target->rect->width, target->rect->height))
          despachar_borrado(*msg);
      }
    } else if (target->draggable) {
      drag.kind = DragState::Kind::Plain;
      drag.plain = target->draggable;
    } else if (target->on_click_at && target->rect) {
      if (auto msg = target->on_click_at(fx - target->rect->x, fy - target->rect->y, target->rect->width,
                                         target->rect->height)) {
        if (const Msg* own = msg->template get<Msg>()) dispatch_and_render_secondary(i, *own);
      }
      return;
    } else if (target->on_click) {
      // The click fires on the press.
      if (const Msg* own = target->on_click->get<Msg>()) dispatch_and_render_secondary(i, *own);
      return;
    } else {
      return;
    }
    // Messages applied above may have changed the list, so the drag is stored only if the index is
    // still valid.
    if (i >= secundarias_.size()) return;
    secundarias_[i]->drag = std::move(drag);
    secundarias_[i]->window->request_redraw();
  }

  void soltar_secundaria(std::size_t i) {
    namespace hit = brisole_compositor::render::hit;
    std::optional<DragState> taken = std::exchange(secundarias_[i]->drag, std::nullopt);
    if (!taken) return;
    DragState d = std::move(*taken);
    // A payload drops on this window's own hit table, never on the primary window's tree, and only
    // if the window has drawn a frame.
    if (d.payload && secundarias_[i]->hit) {
      const SecondaryState& w = *secundarias_[i];
      const auto& nodes = w.hit->tree.nodes;
      if (auto j = hit::hit_test_pred(nodes, w.hit->layout, static_cast<float>(w.cursor_x),
                                      static_cast<float>(w.cursor_y), hit::HitKind::Drop);
          j && *j < nodes.size()) {
        const auto handler = nodes[*j].on_drop;
        if (auto msg = handler(*d.payload)) despachar_borrado(*msg);
      }
    }
    brisole_compositor::OptMsg msg;
    switch (d.kind) {
      case DragState::Kind::Plain: msg = d.plain(brisole_compositor::DragPhase::Ended, 0.0f, 0.0f); break;
      case DragState::Kind::At: msg = d.at(brisole_compositor::DragPhase::Ended, 0.0f, 0.0f, d.press_x, d.press_y); break;
      case DragState::Kind::Fling: {
        // A fling ends with the velocity computed from its recorded steps and the release instant.
        const auto [vx, vy] = compute_drag_velocity(d.samples, reloj_());
        msg = d.at(brisole_compositor::DragPhase::Ended, 0.0f, 0.0f, vx, vy);
        break;
      }
    }
    if (msg) despachar_borrado(*msg);
    if (i < secundarias_.size()) secundarias_[i]->window->request_redraw();
  }

 private:
  // A message of the application through the timed update, then the render cache dropped and a
  // redraw of the primary window.
  void aplicar(Msg msg, std::source_location site = std::source_location::current()) {
    // All the application's messages that need a redraw come through here. The state is checked
    // again because the update may have ended it.
    aplicar_sin_redibujo(std::move(msg), site);
    if (state_) {
      state_->invalidar_render();
      state_->window->request_redraw();
    }
  }

  void aplicar_sin_redibujo(Msg msg, std::source_location site = std::source_location::current()) {
    RuntimeState<A>& s = *state_;
    if (!s.model) base::fatal("model");
    // The model is moved into the watched update, and the result is emplaced back. `site` carries
    // the caller's source location into that update.
    Model model = std::move(*s.model);
    s.model.reset();
    s.model.emplace(eventloop::vigia::aplicar_update<A>(std::move(model), std::move(msg), handle_, reloj_, site));
  }

  // A request of the accessibility bridge, against the trees of the last full frame.
  void accesibilidad(const AccessibilityEvent& e) {
    if (!state_) return;
    RuntimeState<A>& s = *state_;
    switch (e.kind) {
      case AccessibilityEvent::Kind::InitialTreeRequested:
        // A request for the initial tree is answered from the last frame, or from the next frame
        // when there is no cache yet.
        if (s.render_cache)
          publicar_a11y();
        else
          s.window->request_redraw();  // the tree follows the next frame
        return;
      case AccessibilityEvent::Kind::Deactivated:
        return;
      case AccessibilityEvent::Kind::ActionRequested:
        break;
    }
    if (!s.render_cache) return;
    // Actions resolve only against the main tree of the last full frame, never the overlay.
    a11y::Pedido pedido = a11y::accion(s.render_cache->main.nodes, s.render_cache->layout, e.action, e.target);
    switch (pedido.tipo) {
      case a11y::Pedido::Tipo::Nada:
        return;
      case a11y::Pedido::Tipo::Click:
        aplicar_borrado(*pedido.msg);
        return;
      case a11y::Pedido::Tipo::Focus:
        if (!s.model) base::fatal("model");
        // A focus request from the bridge moves focus exactly as Tab would, without reaching the
        // application.
        s.focused = pedido.focus_id;
        s.invalidar_render();
        s.window->request_redraw();
        return;
    }
  }

  // The tree of the last full frame to the bridge, when one listens. The adapter is released
  // before its events are raised, since raising them can push again.
  void publicar_a11y() {
    RuntimeState<A>& s = *state_;
    const RenderCache* rc = s.render_cache ? &*s.render_cache : nullptr;
    // The push can return further accessibility events. Each is handled only while the state still
    // exists.
    std::vector<AccessibilityEvent> eventos = a11y::push_a11y_tree(
        s.a11y_adapter.get(), rc ? &rc->main : nullptr, rc ? &rc->layout : nullptr, s.focused);
    for (const AccessibilityEvent& e : eventos)
      if (state_) accesibilidad(e);
  }

  // A message a view carried: applied when it is the application's own type.
  void aplicar_borrado(const brisole_compositor::Msg& msg) {
    // Messages of other types are ignored without any effect.
    if (const Msg* own = msg.get<Msg>()) aplicar(*own);
  }

  // ---- Pointer text selection ----
  // A left press on plain selectable text starts a selection there; anywhere else it clears one.
  void iniciar_seleccion(float x, float y) {
    RuntimeState<A>& s = *state_;
    namespace hit = brisole_compositor::render::hit;
    if (s.render_cache) {
      const auto tree = eventloop::input::hit_tree(*s.render_cache);
      auto i = hit::hit_test_pred(tree.nodes, *tree.layout, x, y, hit::HitKind::Selectable);
      std::optional<SelectableText> sel;
      // Only the topmost selectable node is considered. A hit that yields no plain selectable text
      // clears any selection instead.
      if (i && *i < tree.nodes.size()) sel = eventloop::helpers::como_seleccionable(tree.nodes[*i], *tree.layout);
      if (sel) {
        const text::Layout layout = eventloop::helpers::build_selectable_layout(s.typesetter(), *sel, sel->width);
        const geometry::Point o = eventloop::helpers::selectable_origin(*sel, layout);
        // The point is converted to the text's own coordinates by subtracting the layout's origin,
        // and the selection starts collapsed there. The trailing `true` marks it as still
        // dragging.
        s.selection = TextSelection{text::Selection::from_point(layout, x - o.x, y - o.y),
                                    *tree.nodes[*i].selectable, true};
        s.invalidar_render();
        s.window->request_redraw();
        return;
      }
    }
    if (s.selection) {
      s.selection.reset();
      s.invalidar_render();
      s.window->request_redraw();
    }
  }

  // While the button is held the selection's focus follows the pointer over its node.
  void extender_seleccion(float x, float y) {
    RuntimeState<A>& s = *state_;
    if (!s.selection || !s.selection->dragging || !s.render_cache) return;
    // The node is found again by key in the current cache. If it is gone, the selection stops
    // following and keeps its last range.
    auto sel = eventloop::helpers::selectable_by_key(*s.render_cache, s.selection->key);
    if (!sel) return;
    const text::Layout layout = eventloop::helpers::build_selectable_layout(s.typesetter(), *sel, sel->width);
    const geometry::Point o = eventloop::helpers::selectable_origin(*sel, layout);
    s.selection->selection = s.selection->selection.extend_to_point(layout, x - o.x, y - o.y);
    s.invalidar_render();
    s.window->request_redraw();
  }

  // Control+C (or Super+C) copies a non-empty selection; true when it did, and the key ends there.
  bool copiar_seleccion() {
    RuntimeState<A>& s = *state_;
    if (!s.selection || !s.render_cache) return false;
    auto sel = eventloop::helpers::selectable_by_key(*s.render_cache, s.selection->key);
    if (!sel) return false;
    // The selected range is taken from the node's current text content, which the cache holds.
    auto text = eventloop::helpers::selection_text(s.selection->selection, sel->text.content);
    if (!text || text->empty()) return false;
    eventloop::helpers::copy_to_clipboard(*text);
    return true;
  }

  // The topmost node of the main tree (never the overlay) that takes drops at (x, y) becomes the drop
  // target; true when that changed it.
  bool seguir_destino(double x, double y) {
    if (!state_ || !state_->render_cache) return false;
    RenderCache& cache = *state_->render_cache;
    namespace hit = brisole_compositor::render::hit;
    std::optional<std::size_t> i =
        hit::hit_test_pred(cache.main.nodes, cache.layout, static_cast<float>(x), static_cast<float>(y), hit::HitKind::Drop);
    // An index outside the main tree counts as no target.
    if (i && *i >= cache.main.nodes.size()) i.reset();
    // Returns false when the target is unchanged, so callers redraw only when it moves.
    if (i == cache.drop_target) return false;
    cache.drop_target = i;
    return true;
  }

  // One step of a drag to (x, y): its handler gets the movement since the last position (nothing
  // when there was none); a fling also keeps the step for its release velocity.
  brisole_compositor::OptMsg paso_arrastre(DragState& d, double x, double y) {
    // Deltas are measured from the previous position, which is then updated. From (10, 10) to (13,
    // 14) the handler gets (3, 4). An unchanged position returns nothing.
    const float dx = static_cast<float>(x - d.last_x), dy = static_cast<float>(y - d.last_y);
    d.last_x = x;
    d.last_y = y;
    if (dx == 0.0f && dy == 0.0f) return {};
    switch (d.kind) {
      case DragState::Kind::Plain: return d.plain(brisole_compositor::DragPhase::Moved, dx, dy);
      case DragState::Kind::At: return d.at(brisole_compositor::DragPhase::Moved, dx, dy, d.press_x, d.press_y);
      case DragState::Kind::Fling:
        // Only fling steps are recorded with their instant. A positioned drag passes its press
        // point instead of zeros.
        d.samples.push(MuestraArrastre{reloj_(), dx, dy});
        return d.at(brisole_compositor::DragPhase::Moved, dx, dy, 0.0f, 0.0f);
    }
    return {};
  }

  // A drag's motion: the handler gets the delta since the last position; the render cache stays.
  void mover_arrastre(double x, double y) {
    DragState& d = *state_->drag;
    const brisole_compositor::OptMsg msg = paso_arrastre(d, x, y);
    // The payload is read before the update runs, so the drop target is tracked for the drag as it
    // was when the step began.
    const std::optional<std::uint64_t> payload = d.payload;
    bool redraw = false;
    if (msg) {
      if (const Msg* own = msg->get<Msg>()) {
        aplicar_sin_redibujo(*own);
        redraw = true;
      }
    }
    if (!state_) return;
    if (payload && seguir_destino(x, y)) redraw = true;
    if (redraw) state_->window->request_redraw();
  }

  // The end of a drag. On release (`soltar`) the payload is first dropped on the main tree's node
  // under the pointer, then the handler is called once more with zero deltas (a fling with its
  // velocity); on focus loss there is no drop and no velocity.
  void terminar_arrastre(DragState d, bool soltar) {
    if (soltar && d.payload && state_) {
      // A drop needs a tree, so the cache is rebuilt if a message dropped it during the drag.
      if (!state_->render_cache) build_hit_cache();
      if (state_ && state_->render_cache) {
        const auto& cache = *state_->render_cache;
        namespace hit = brisole_compositor::render::hit;
        auto i = hit::hit_test_pred(cache.main.nodes, cache.layout, static_cast<float>(state_->cursor_x),
                                    static_cast<float>(state_->cursor_y), hit::HitKind::Drop);
        if (i && *i < cache.main.nodes.size()) {
          const auto handler = cache.main.nodes[*i].on_drop;
          if (auto dropped = handler(*d.payload)) aplicar_borrado(*dropped);
        }
      }
    }
    brisole_compositor::OptMsg msg;
    switch (d.kind) {
      case DragState::Kind::Plain: msg = d.plain(brisole_compositor::DragPhase::Ended, 0.0f, 0.0f); break;
      case DragState::Kind::At: msg = d.at(brisole_compositor::DragPhase::Ended, 0.0f, 0.0f, d.press_x, d.press_y); break;
      case DragState::Kind::Fling: {
        // A focus loss ends a fling with zero velocity, so the handler can tell it from a real
        // release.
        const auto [vx, vy] = soltar ? compute_drag_velocity(d.samples, reloj_()) : std::pair{0.0f, 0.0f};
        msg = d.at(brisole_compositor::DragPhase::Ended, 0.0f, 0.0f, vx, vy);
        break;
      }
    }
    if (msg && state_) aplicar_borrado(*msg);
  }

  static std::pair<float, float> normalizar_rueda(const window::ScrollDelta& delta) {
    // Line deltas follow the mouse setting, and pixel deltas follow the touchpad setting.
    if (const auto* lines = std::get_if<window::LineDelta>(&delta)) return rueda::normalizar(false, lines->x, lines->y);
    const auto& px = std::get<window::PixelDelta>(delta);
    return rueda::normalizar(true, px.x, px.y);
  }

  // One touch at a time drives the pointer, as a mouse would.
  void emular_toque(window::ActiveEventLoop& loop, window::WindowId id, const window::Touch& touch) {
    auto move = [&] { handle_primary_window_event(loop, id, window::CursorMoved{touch.device, touch.location}); };
    auto button = [&](window::ElementState state) {
      handle_primary_window_event(loop, id, window::MouseInput{touch.device, state, window::MouseButton::Left});
    };
    // While one touch drives the pointer, every other touch is ignored, including its start.
    if (touch_ && *touch_ != touch.id) return;
    switch (touch.phase) {
      case window::TouchPhase::Started:
        touch_ = touch.id;
        // The cursor is moved before the press and before the release, so both hit-test at the
        // touch's position.
        move();
        button(window::ElementState::Pressed);
        break;
      case window::TouchPhase::Moved:
        if (touch_) move();
        break;
      case window::TouchPhase::Ended:
      case window::TouchPhase::Cancelled:
        // The end of a touch that never started, or that was forgotten in a suspension, is
        // ignored.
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
      // A repeat that comes due first switches the loop to polling and does not fire yet. The next
      // pass fires it and re-arms it 40 ms later. So the first repeat comes at least 600 ms after
      // the press, and the rest about every 40 ms after that.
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
    // The long press is taken out of the state before its handler runs, so it fires exactly once.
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
    // Only a deferred click that has been released and has reached its deadline fires here. One
    // still held waits for the release.
    if (state_ && state_->pending_click && state_->pending_click->released && state_->pending_click->deadline &&
        *state_->pending_click->deadline <= now) {
      brisole_compositor::OptMsg msg = std::move(state_->pending_click->msg);
      state_->pending_click.reset();
      if (msg) aplicar_borrado(*msg);
    }
    if (!state_) return;
    // While a repeat is due the loop polls, and no wake-up time is computed.
    if (poll) {
      loop.set_control_flow(window::ControlFlow::poll());
      return;
    }
    std::optional<window::Instant> earliest;
    auto consider = [&](window::Instant at) { earliest = earliest ? std::min(*earliest, at) : at; };
    // Until the rebuild pause is over, the loop sleeps until then. Once it is over, a redraw is
    // requested, and that redraw runs the rebuild.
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
    // The loop sleeps until the earliest armed deadline, or without a deadline when nothing is
    // armed.
    loop.set_control_flow(earliest ? window::ControlFlow::wait_until(*earliest) : window::ControlFlow::wait());
  }

  // One synthetic key repeat of the held key, with the current modifiers.
  void disparar_repeticion(const window::KeyEvent& held) {
    RuntimeState<A>& s = *state_;
    if constexpr (requires(const Model& m, const brisole_entrada::KeyEvent& k) { A::on_key(m, k); }) {
      if (!s.model) base::fatal("model");
      // The repeat uses the modifiers held now, not those at the original press.
      brisole_entrada::KeyEvent event{tecla_de_ventana(held), held.text, s.modifiers, false, true};
      if (auto msg = A::on_key(*s.model, event)) aplicar(std::move(*msg));
    }
  }

  Handle<Msg> handle_;
  Reloj reloj_;
  std::unique_ptr<gpu::Factory> gpu_;
  Ajustes ajustes_;
  std::unique_ptr<RuntimeState<A>> state_;
  // A model kept between `suspended` and the next `resumed`.
  std::optional<Model> parked_;
  std::optional<std::uint64_t> touch_;  // the touch that drives the pointer
  std::vector<std::unique_ptr<SecondaryState>> secundarias_;  // in opening order
  // Paces device rebuilds between failures and tells whether a failure starts a new burst, which
  // prints one notice.
  brisole_hal::RitmoRebuild ritmo_rebuild_;
};

// Runs the application over a window backend and a GPU layer until the loop ends; the error text
// when the loop cannot be built or ends with an error.
template <App A>
std::expected<void, std::string> ejecutar(std::unique_ptr<window::Backend> backend, std::unique_ptr<gpu::Factory> gpu,
                                          Ajustes ajustes = Ajustes::del_entorno()) {
  // An event loop that cannot be built is returned as text. Unlike `run`, this never ends the
  // process.
  auto loop = window::EventLoop<UserEvent<typename A::Msg>>::create(std::move(backend));
  if (!loop) return std::unexpected("no pude crear el event loop (" + loop.error().text + ")");
  // The runtime's clock reads the loop's backend, so under the scripted backend "now" is the
  // script's time.
  window::Backend* clock = &loop->backend();
  {
    Runtime<A> runtime(Handle<typename A::Msg>::proxy(loop->create_proxy()), [clock] { return clock->now(); },
                       std::move(gpu), ajustes);
    // The runtime lives in its own scope and is destroyed before the loop and its backend, which
    // its clock points into.
    auto ran = loop->run_app(runtime);
    if (!ran) return std::unexpected("el event loop terminó con error: " + ran.error().text);
  }
  return {};
}

// The application's main function: returns when the primary window was closed; ends the process
// with code 3 when the event loop cannot be built or ends with an error.
template <App A>
void run() {
  // A write to a closed pipe then reports an error instead of ending the process.
  base::ignore_sigpipe();
  eventloop::timing_hito("run:entrada");
  // Before any thread of ours: it may name the session bus in the environment.
  const window::sdl::SessionBus bus = window::sdl::prepare_session_bus();
  // The wheel policy is seeded before the backend exists, so the first wheel event already uses
  // it.
  rueda::sembrar_politica_rueda();
  std::unique_ptr<gpu::Factory> fabrica = gpu::hal_factory();
  // The GPU device is made on a thread while the event loop and the window come up; the first
  // resume waits for it where it would otherwise make it. Opening the video may fork a session-bus
  // launcher, and a child forked while the device's thread holds a lock can hang before its exec,
  // taking the parent with it: where that can happen, the device waits for the video.
  const bool lanzador = bus == window::sdl::SessionBus::Autolaunch;
  // Without an autolaunched session bus, the device starts at once and in parallel. With one, it
  // starts only after the video backend is up.
  if (!lanzador) fabrica->anticipar();
  auto backend = window::sdl::create_backend();
  if (!backend) {
    eventloop::aviso_error(texto::format(
        "brisole-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        backend.error().text));
    fabrica.reset();  // the device's thread ends before the process does
    // Exits with `kExitEventLoop` when no display or compositor is reachable. The line says so on
    // standard error.
    std::exit(kExitEventLoop);
  }
  if (lanzador) fabrica->anticipar();
  auto loop = window::EventLoop<UserEvent<typename A::Msg>>::create(std::move(*backend));
  if (!loop) {
    eventloop::aviso_error(texto::format(
        "brisole-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        loop.error().text));
    fabrica.reset();
    std::exit(kExitEventLoop);
  }
  window::Backend* clock = &loop->backend();
  {
    // Uses the default settings from the environment, since `run` takes no settings of its own.
    Runtime<A> runtime(Handle<typename A::Msg>::proxy(loop->create_proxy()), [clock] { return clock->now(); },
                       std::move(fabrica));
    // A loop that ends normally returns from `run`, after the runtime has been destroyed at the
    // end of its scope.
    auto ran = loop->run_app(runtime);
    if (!ran) {
      eventloop::aviso_error(texto::format("brisole-ui · el event loop terminó con error: {}", ran.error().text));
      std::exit(kExitEventLoop);
    }
  }
}

}  // namespace brisole_ui
