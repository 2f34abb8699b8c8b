// The application contract of the GUI runtime: what an application type provides (`App`), the
// events other threads post into the event loop (`UserEvent`), and the handle through which the
// application sends messages to itself from any thread (`Handle`).
//
// An application is a type with static members, resolved at compile time:
//
//   struct Editor {
//     using Msg = ...;    // cloneable value
//     using Model = ...;  // the whole application state
//     static std::string title();
//     static Model init();
//     static Model update(Model model, Msg msg, brisole_ui::Handle<Msg>& handle);
//     static brisole_compositor::View view(const Model& model);
//     // Optional, with the defaults in brackets:
//     static std::optional<brisole_compositor::View> view_overlay(const Model&);   [none]
//     static std::optional<Msg> on_key(const Model&, const brisole_entrada::KeyEvent&); [none]
//     static std::optional<Msg> on_wheel(const Model&, float dx, float dy, float x, float y); [none]
//     static std::optional<Msg> on_file_drop(std::string path);                    [none]
//     static brisole_compositor::View view_window(const Model&, std::uint64_t key); [empty view]
//     static void on_frame(Model&);                                                 [nothing]
//   };
//
// Views carry type-erased messages (`brisole_compositor::Msg`); the runtime recovers the
// application's own type with `msg.get<App::Msg>()`, so views must hold `App::Msg` values.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "brisole_compositor/view.h"
#include "brisole_ui/trabajadores.h"
#include "window/window.h"

namespace brisole_ui {

using brisole_compositor::View;

template <class M>
class Handle;

// The contract. `on_key` is checked where the key handling calls it, not here.
template <class A>
concept App = requires {
  typename A::Msg;
  typename A::Model;
} && std::copy_constructible<typename A::Msg> && std::movable<typename A::Model> &&
              requires(typename A::Model model, const typename A::Model& cmodel, typename A::Msg msg,
                       Handle<typename A::Msg>& handle) {
                { A::title() } -> std::convertible_to<std::string>;
                { A::init() } -> std::same_as<typename A::Model>;
                { A::update(std::move(model), std::move(msg), handle) } -> std::same_as<typename A::Model>;
                { A::view(cmodel) } -> std::same_as<View>;
              };

// The defaults of the optional members.
namespace contrato {

template <App A>
std::optional<View> view_overlay(const typename A::Model& model) {
  if constexpr (requires { A::view_overlay(model); })
    return A::view_overlay(model);
  else
    return std::nullopt;
}

template <App A>
std::optional<typename A::Msg> on_wheel(const typename A::Model& model, float dx, float dy, float x, float y) {
  if constexpr (requires { A::on_wheel(model, dx, dy, x, y); })
    return A::on_wheel(model, dx, dy, x, y);
  else
    return std::nullopt;
}

template <App A>
std::optional<typename A::Msg> on_file_drop(std::string path) {
  if constexpr (requires { A::on_file_drop(std::move(path)); })
    return std::optional<typename A::Msg>(A::on_file_drop(std::move(path)));
  else
    return std::nullopt;
}

template <App A>
View view_window(const typename A::Model& model, std::uint64_t key) {
  if constexpr (requires { A::view_window(model, key); })
    return A::view_window(model, key);
  else
    return View::new_();
}

template <App A>
void on_frame(typename A::Model& model) {
  if constexpr (requires { A::on_frame(model); }) A::on_frame(model);
}

}  // namespace contrato

// A request of the accessibility bridge for one window.
struct AccessibilityEvent {
  enum class Kind : std::uint8_t { InitialTreeRequested, ActionRequested, Deactivated };
  enum class Action : std::uint8_t { Click, Focus, Other };
  window::WindowId window = 0;
  Kind kind = Kind::InitialTreeRequested;
  Action action = Action::Other;
  std::uint64_t target = 0;  // node id of an action
};

namespace evento {
template <class M>
struct Msg {
  M msg;
};
struct Quit {};
struct OpenWindow {
  std::string title;
  std::uint32_t width = 0, height = 0;
  std::uint64_t key = 0;
};
struct CloseWindow {
  std::uint64_t key = 0;
};
struct SetMinimized {
  bool minimized = false;
};
struct SetFullscreen {
  bool fullscreen = false;
};
struct Wake {};
struct Accessibility {
  AccessibilityEvent event;
};
struct FileDrop {
  std::string path;
};
}  // namespace evento

// What other threads post into the event loop; the variant index is the order above.
template <class M>
struct UserEvent {
  std::variant<evento::Msg<M>, evento::Quit, evento::OpenWindow, evento::CloseWindow, evento::SetMinimized,
               evento::SetFullscreen, evento::Wake, evento::Accessibility, evento::FileDrop>
      value;

  UserEvent(evento::Msg<M> v) : value(std::move(v)) {}                                 // NOLINT
  UserEvent(evento::Quit v) : value(v) {}                                              // NOLINT
  UserEvent(evento::OpenWindow v) : value(std::move(v)) {}                             // NOLINT
  UserEvent(evento::CloseWindow v) : value(v) {}                                       // NOLINT
  UserEvent(evento::SetMinimized v) : value(v) {}                                      // NOLINT
  UserEvent(evento::SetFullscreen v) : value(v) {}                                     // NOLINT
  UserEvent(evento::Wake v) : value(v) {}                                              // NOLINT
  UserEvent(evento::Accessibility v) : value(v) {}                                     // NOLINT
  UserEvent(AccessibilityEvent v) : value(evento::Accessibility{v}) {}                 // NOLINT
  UserEvent(evento::FileDrop v) : value(std::move(v)) {}                               // NOLINT
};

// The sending interface of widgets that do not know the runtime: anything with `despachar(M)`.
template <class D, class M>
concept Despachador = requires(D& d, M m) { d.despachar(std::move(m)); };

// How an application sends messages to itself. Cheap to copy, safe to move to other threads.
// Three shapes: proxy (posts into the event loop; the runtime's own handle), detached (drops every
// message) and lifted (hands each message to a function, usually a parent's handle).
template <class M>
class Handle {
 public:
  using Proxy = window::EventLoopProxy<UserEvent<M>>;
  using Lifted = std::shared_ptr<const std::function<void(M)>>;

  static Handle detached() { return Handle(); }
  static Handle proxy(Proxy proxy) { return Handle(Shape(std::move(proxy))); }
  // A handle of a child's message type that converts each message with `convert` and sends it
  // through `parent`.
  template <class Parent, class F>
    requires std::invocable<const F&, M> && std::convertible_to<std::invoke_result_t<const F&, M>, Parent>
  static Handle lift(Handle<Parent> parent, F convert) {
    auto function = std::make_shared<const std::function<void(M)>>(
        [parent = std::move(parent), convert = std::move(convert)](M msg) mutable {
          parent.despachar(convert(std::move(msg)));
        });
    return Handle(Shape(Lifted(std::move(function))));
  }

  bool is_proxy() const { return std::holds_alternative<Proxy>(shape_); }
  bool is_detached() const { return std::holds_alternative<std::monostate>(shape_); }
  bool is_lifted() const { return std::holds_alternative<Lifted>(shape_); }

  // Sends one message. A proxy whose loop has ended drops it silently.
  void despachar(M msg) const {
    if (auto* proxy = std::get_if<Proxy>(&shape_)) {
      (void)proxy->send_event(UserEvent<M>(evento::Msg<M>{std::move(msg)}));
    } else if (auto* lifted = std::get_if<Lifted>(&shape_)) {
      (**lifted)(std::move(msg));
    }
  }

  // Runs `job` on one of the runtime's worker threads (never the UI thread); its one message
  // comes back through this handle.
  template <class F>
    requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, M>
  void spawn(F job) const {
    trabajadores::lanzar([shape = shape_, job = std::move(job)]() mutable {
      M msg = job();
      if (auto* proxy = std::get_if<Proxy>(&shape)) {
        (void)proxy->send_event(UserEvent<M>(evento::Msg<M>{std::move(msg)}));
      } else if (auto* lifted = std::get_if<Lifted>(&shape)) {
        (**lifted)(std::move(msg));
      }
    });
  }

  // The runtime's other requests; no-ops on a handle that is not a proxy.
  void quit() const { post(evento::Quit{}); }
  void open_window(std::string title, std::uint32_t width, std::uint32_t height, std::uint64_t key) const {
    post(evento::OpenWindow{std::move(title), width, height, key});
  }
  void close_window(std::uint64_t key) const { post(evento::CloseWindow{key}); }
  void set_minimized(bool minimized) const { post(evento::SetMinimized{minimized}); }
  void set_fullscreen(bool fullscreen) const { post(evento::SetFullscreen{fullscreen}); }
  void wake() const { post(evento::Wake{}); }
  void accessibility(AccessibilityEvent event) const { post(event); }

  // Shared by every copy; created empty by the runtime and read by nothing in it.
  const std::shared_ptr<std::uint64_t>& slot() const { return slot_; }
  void set_slot(std::shared_ptr<std::uint64_t> slot) { slot_ = std::move(slot); }

 private:
  using Shape = std::variant<std::monostate, Proxy, Lifted>;
  Handle() = default;
  explicit Handle(Shape shape) : shape_(std::move(shape)) {}

  template <class E>
  void post(E event) const {
    if (auto* proxy = std::get_if<Proxy>(&shape_)) (void)proxy->send_event(UserEvent<M>(std::move(event)));
  }

  Shape shape_;
  std::shared_ptr<std::uint64_t> slot_;
};

}  // namespace brisole_ui
