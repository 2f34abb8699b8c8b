// Windows and the event loop. One loop per process runs on the main thread and
// drives an application handler (resumed, window event, user event, about to
// wait); other threads reach it only by posting user events through a proxy.
// The platform sits behind `Backend`: SDL2 (window/sdl.h) or a scripted fake
// with its own clock (window/fake.h).
#pragma once

#include <atomic>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/event.h"
#include "window/input.h"

namespace window {

struct Error {
  std::string text;
};

struct WindowAttributes {
  std::string title = "window";
  std::optional<LogicalSize> inner_size;  // none: 800 x 600
  // Windows are always created hidden. A visible one is shown when the
  // callback that created it returns, so that whatever must be attached to a
  // window before it first appears (the accessibility bridge) can be.
  bool visible = true;
  bool resizable = true;
};

// Handles a GPU layer needs to make a surface for the window.
struct NativeHandles {
  enum class Kind : std::uint8_t { None, X11 } kind = Kind::None;
  void* display = nullptr;     // X11: the Display*
  std::uint64_t window = 0;    // X11: the Window
};

class Waker;

// A window. Shared by whoever draws into it; it closes when the last holder lets go.
// All operations except request_redraw belong to the main thread.
class Window {
 public:
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowId id() const { return id_; }

  virtual void set_title(std::string_view title) = 0;
  virtual std::string title() const = 0;
  // Size of the client area in physical pixels, and in logical pixels (physical / scale).
  virtual PhysicalSize inner_size() const = 0;
  LogicalSize logical_inner_size() const;
  virtual double scale_factor() const = 0;
  virtual void request_inner_size(LogicalSize size) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  virtual void set_cursor(CursorShape shape) = 0;
  virtual CursorShape cursor() const = 0;
  virtual void set_minimized(bool minimized) = 0;
  virtual bool is_minimized() const = 0;
  // Borderless full screen on the monitor that holds the window, or windowed.
  virtual void set_fullscreen(bool fullscreen) = 0;
  virtual bool is_fullscreen() const = 0;
  // Brings a visible, non-minimised window that is not already in front to the foreground.
  virtual void focus_window() = 0;
  virtual bool has_focus() const = 0;
  // Called right before each present; lets a platform pace its frame callbacks.
  virtual void pre_present_notify() {}
  virtual NativeHandles native_handles() const = 0;

  // Asks for one RedrawRequested. Requests made before the loop delivers it
  // merge into that one; a request made while drawing asks for the next frame.
  // Safe from any thread.
  void request_redraw();
  // Takes the pending request, if any (the loop's side of request_redraw).
  bool take_redraw_request();

 protected:
  explicit Window(WindowId id) : id_(id) {}

 private:
  friend class LoopCore;
  friend class ActiveEventLoop;
  WindowId id_;
  std::atomic<bool> redraw_{false};
  std::shared_ptr<Waker> waker_;
};

// System clipboard text. One per process, used on the main thread.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // None when the clipboard holds no text or cannot be read.
  virtual std::optional<std::string> text() = 0;
  // False when the clipboard refused the text.
  virtual bool set_text(std::string_view text) = 0;
};

// The clipboard of the live event loop's platform; null while no loop exists.
std::shared_ptr<Clipboard> system_clipboard();

// The platform under the loop.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual Instant now() const = 0;
  // Blocks until platform input is queued, wake() is called, or the deadline
  // passes (none: no deadline). Returns at once when input is already queued.
  virtual void wait(std::optional<Instant> deadline) = 0;
  // Moves every queued input into `out`, in arrival order.
  virtual void collect(std::vector<RawInput>& out) = 0;
  // Makes a wait() return. Safe from any thread.
  virtual void wake() = 0;
  virtual std::expected<std::shared_ptr<Window>, Error> create_window(const WindowAttributes& attributes) = 0;
  virtual std::shared_ptr<Clipboard> clipboard() = 0;
};

// Forwards wake-ups to the backend while the loop lives; does nothing after.
class Waker {
 public:
  explicit Waker(Backend* backend) : backend_(backend) {}
  void wake();
  void detach();

 private:
  std::mutex mutex_;
  Backend* backend_;
};

struct ControlFlow {
  enum class Kind : std::uint8_t { Wait, WaitUntil, Poll } kind = Kind::Wait;
  Instant deadline{};
  static ControlFlow wait() { return {}; }
  static ControlFlow wait_until(Instant deadline) { return {Kind::WaitUntil, deadline}; }
  static ControlFlow poll() { return {Kind::Poll, {}}; }
  bool operator==(const ControlFlow&) const = default;
};

class LoopCore;

// The loop as seen from inside its callbacks.
class ActiveEventLoop {
 public:
  std::expected<std::shared_ptr<Window>, Error> create_window(const WindowAttributes& attributes);
  void set_control_flow(ControlFlow flow);
  ControlFlow control_flow() const;
  // Ends the loop after the current callback; run_app then returns.
  void exit();
  bool exiting() const;
  // The loop's monotonic clock (the fake backend's is scripted).
  Instant now() const;
  std::shared_ptr<Clipboard> clipboard();

 private:
  friend class LoopCore;
  explicit ActiveEventLoop(LoopCore& core) : core_(core) {}
  LoopCore& core_;
};

template <class UserEvent>
class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  virtual void resumed(ActiveEventLoop& loop) = 0;
  virtual void suspended(ActiveEventLoop&) {}
  virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void user_event(ActiveEventLoop&, UserEvent) {}
  // After the queued events, user events and redraws of one pass; set the
  // control flow here.
  virtual void about_to_wait(ActiveEventLoop&) {}
};

// The untyped side of a run: the typed loop forwards its callbacks through this.
class LoopDispatch {
 public:
  virtual ~LoopDispatch() = default;
  virtual void resumed(ActiveEventLoop& loop) = 0;
  virtual void suspended(ActiveEventLoop& loop) = 0;
  virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  // Delivers the user events queued now, in posting order, until the loop exits.
  virtual void user_events(ActiveEventLoop& loop) = 0;
  virtual bool has_user_events() = 0;
  virtual void about_to_wait(ActiveEventLoop& loop) = 0;
};

class LoopCore {
 public:
  // Fails when another loop is alive in this process.
  static std::expected<std::unique_ptr<LoopCore>, Error> create(std::unique_ptr<Backend> backend);
  ~LoopCore();
  std::shared_ptr<Waker> waker() const { return waker_; }
  std::expected<void, Error> run(LoopDispatch& dispatch);
  Backend& backend() { return *backend_; }

 private:
  friend class ActiveEventLoop;
  explicit LoopCore(std::unique_ptr<Backend> backend);
  void show_pending();

  std::unique_ptr<Backend> backend_;
  std::shared_ptr<Waker> waker_;
  ActiveEventLoop active_{*this};
  ControlFlow flow_;
  bool exit_ = false;
  bool ran_ = false;
  bool suspended_ = false;
  std::vector<std::weak_ptr<Window>> windows_;
  std::vector<std::weak_ptr<Window>> pending_show_;
  Cooker cooker_;
};

template <class UserEvent>
struct EventLoopClosed {
  UserEvent event;  // the event that could not be delivered, handed back
};

namespace detail {

template <class UserEvent>
struct UserQueue {
  std::mutex mutex;
  std::deque<UserEvent> events;
  bool closed = false;
  std::shared_ptr<Waker> waker;
};

}  // namespace detail

// Posts user events into the loop from any thread. Copies share one queue.
template <class UserEvent>
class EventLoopProxy {
 public:
  // Fails, handing the event back, once the loop has ended.
  std::expected<void, EventLoopClosed<UserEvent>> send_event(UserEvent event) const {
    std::shared_ptr<Waker> waker;
    {
      std::lock_guard lock(queue_->mutex);
      if (queue_->closed) return std::unexpected(EventLoopClosed<UserEvent>{std::move(event)});
      queue_->events.push_back(std::move(event));
      waker = queue_->waker;
    }
    waker->wake();
    return {};
  }

 private:
  template <class>
  friend class EventLoop;
  explicit EventLoopProxy(std::shared_ptr<detail::UserQueue<UserEvent>> queue)
      : queue_(std::move(queue)) {}
  std::shared_ptr<detail::UserQueue<UserEvent>> queue_;
};

template <class UserEvent>
class EventLoop {
 public:
  // One loop per process at a time; the SDL backend also insists on the main thread.
  static std::expected<EventLoop, Error> create(std::unique_ptr<Backend> backend) {
    auto core = LoopCore::create(std::move(backend));
    if (!core) return std::unexpected(core.error());
    return EventLoop(std::move(*core));
  }

  EventLoop(EventLoop&&) noexcept = default;
  EventLoop& operator=(EventLoop&&) noexcept = default;
  ~EventLoop() { close(); }

  EventLoopProxy<UserEvent> create_proxy() const { return EventLoopProxy<UserEvent>(queue_); }
  Backend& backend() { return core_->backend(); }

  // Runs until exit() is asked for; user events posted afterwards are refused.
  std::expected<void, Error> run_app(ApplicationHandler<UserEvent>& handler) {
    Dispatch dispatch(handler, *queue_);
    auto result = core_->run(dispatch);
    close();
    return result;
  }

 private:
  class Dispatch final : public LoopDispatch {
   public:
    Dispatch(ApplicationHandler<UserEvent>& handler, detail::UserQueue<UserEvent>& queue)
        : handler_(handler), queue_(queue) {}
    void resumed(ActiveEventLoop& loop) override { handler_.resumed(loop); }
    void suspended(ActiveEventLoop& loop) override { handler_.suspended(loop); }
    void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) override {
      handler_.window_event(loop, window, event);
    }
    void user_events(ActiveEventLoop& loop) override {
      std::deque<UserEvent> batch;
      {
        std::lock_guard lock(queue_.mutex);
        batch.swap(queue_.events);
      }
      while (!batch.empty() && !loop.exiting()) {
        UserEvent event = std::move(batch.front());
        batch.pop_front();
        handler_.user_event(loop, std::move(event));
      }
    }
    bool has_user_events() override {
      std::lock_guard lock(queue_.mutex);
      return !queue_.events.empty();
    }
    void about_to_wait(ActiveEventLoop& loop) override { handler_.about_to_wait(loop); }

   private:
    ApplicationHandler<UserEvent>& handler_;
    detail::UserQueue<UserEvent>& queue_;
  };

  explicit EventLoop(std::unique_ptr<LoopCore> core)
      : core_(std::move(core)), queue_(std::make_shared<detail::UserQueue<UserEvent>>()) {
    queue_->waker = core_->waker();
  }

  void close() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    queue_->events.clear();
  }

  std::unique_ptr<LoopCore> core_;
  std::shared_ptr<detail::UserQueue<UserEvent>> queue_;
};

}  // namespace window
