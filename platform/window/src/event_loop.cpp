/*
 * Runs the single event loop of the process. A mutex-guarded flag and clipboard pointer let only
 * one LoopCore live at a time, and `system_clipboard` reads that pointer. `run` calls resumed and
 * then repeats passes: wait as the control flow says, unless a redraw or user event is already
 * pending; collect raw input and cook it; dispatch it; deliver queued user events; deliver
 * redraws; call about_to_wait. Windows made through the loop get its waker, so `request_redraw`
 * can end a blocked wait. Windows created visible are shown after whichever callback created them
 * returns.
 */
#include <algorithm>
#include <cmath>

#include "window/window.h"

namespace window {

namespace {

// A function-local static is built on first use, so it exists whatever the static initialisation
// order of other translation units.
std::mutex& live_mutex() {
  static std::mutex mutex;
  return mutex;
}
bool live_loop = false;                  // guarded by live_mutex()
std::shared_ptr<Clipboard> live_clipboard;  // guarded by live_mutex()

}  // namespace

Window::~Window() = default;

LogicalSize Window::logical_inner_size() const {
  PhysicalSize size = inner_size();
  double scale = scale_factor();
  // The negated comparison also catches NaN, so zero, negative or NaN scales divide by 1; for
  // example 1600 x 1200 at scale 2 gives 800 x 600.
  if (!(scale > 0)) scale = 1;
  return {size.width / scale, size.height / scale};
}

void Window::request_redraw() {
  // exchange returns the previous flag, so only the first request after a take wakes the backend
  // and later ones merge into it; a window with no waker only sets the flag.
  bool already = redraw_.exchange(true);
  if (!already && waker_) waker_->wake();
}

bool Window::take_redraw_request() { return redraw_.exchange(false); }

void Waker::wake() {
  // The lock keeps detach from clearing the pointer while a wake on another thread is still using
  // it.
  std::lock_guard lock(mutex_);
  if (backend_) backend_->wake();
}

void Waker::detach() {
  std::lock_guard lock(mutex_);
  backend_ = nullptr;
}

std::shared_ptr<Clipboard> system_clipboard() {
  std::lock_guard lock(live_mutex());
  return live_clipboard;
}

std::expected<std::shared_ptr<Window>, Error> ActiveEventLoop::create_window(
    const WindowAttributes& attributes) {
  auto window = core_.backend_->create_window(attributes);
  // A failed creation returns the backend's error unchanged and records nothing.
  if (!window) return window;
  (*window)->waker_ = core_.waker_;
  // Held weakly, so the loop never keeps a window alive once its holders let go.
  core_.windows_.push_back(*window);
  if (attributes.visible) core_.pending_show_.push_back(*window);
  return window;
}

void ActiveEventLoop::set_control_flow(ControlFlow flow) { core_.flow_ = flow; }
ControlFlow ActiveEventLoop::control_flow() const { return core_.flow_; }
void ActiveEventLoop::exit() { core_.exit_ = true; }
bool ActiveEventLoop::exiting() const { return core_.exit_; }
Instant ActiveEventLoop::now() const { return core_.backend_->now(); }
std::shared_ptr<Clipboard> ActiveEventLoop::clipboard() { return core_.backend_->clipboard(); }

std::expected<std::unique_ptr<LoopCore>, Error> LoopCore::create(std::unique_ptr<Backend> backend) {
  if (!backend) return std::unexpected(Error{"no window backend"});
  // The check and the set happen under one lock, so two concurrent creates cannot both succeed.
  std::lock_guard lock(live_mutex());
  if (live_loop) {
    return std::unexpected(Error{"an event loop already exists in this process"});
  }
  live_loop = true;
  // The clipboard is published here so that `system_clipboard` can reach it without a loop
  // reference until the destructor resets it.
  live_clipboard = backend->clipboard();
  return std::unique_ptr<LoopCore>(new LoopCore(std::move(backend)));
}

LoopCore::LoopCore(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), waker_(std::make_shared<Waker>(backend_.get())) {}

LoopCore::~LoopCore() {
  // Windows and proxies may outlive the loop; their wake-ups must not reach a
  // backend that is gone.
  waker_->detach();
  std::lock_guard lock(live_mutex());
  live_loop = false;
  live_clipboard.reset();
}

void LoopCore::show_pending() {
  // The pending list is moved out before iterating, and the clear leaves the member certainly
  // empty.
  auto pending = std::move(pending_show_);
  pending_show_.clear();
  for (auto& weak : pending) {
    if (auto window = weak.lock()) window->set_visible(true);
  }
}

std::expected<void, Error> LoopCore::run(LoopDispatch& dispatch) {
  // A core runs at most once; a second call fails without calling the handler.
  if (ran_) return std::unexpected(Error{"the event loop has already run"});
  ran_ = true;
  flow_ = ControlFlow::wait();
  exit_ = false;

  dispatch.resumed(active_);
  // Windows that resumed created appear only after it returns.
  show_pending();

  std::vector<RawInput> raw;
  // The first pass follows resumed without waiting: the handler has not chosen
  // a control flow yet.
  bool first = true;
  while (!exit_) {
    // Expired windows are pruned, and a redraw still flagged on a live window counts as pending
    // work.
    std::erase_if(windows_, [](const std::weak_ptr<Window>& w) { return w.expired(); });
    bool redraw_pending = std::any_of(windows_.begin(), windows_.end(), [](const auto& w) {
      auto window = w.lock();
      return window && window->redraw_.load();
    });
    // With a redraw or user event pending, or on the first pass, the pass skips waiting, so that
    // work is not held back until the next input.
    if (!first && !redraw_pending && !dispatch.has_user_events()) {
      switch (flow_.kind) {
        case ControlFlow::Kind::Wait:
          backend_->wait(std::nullopt);
          break;
        case ControlFlow::Kind::WaitUntil:
          // A deadline already reached skips the wait, so this pass behaves like Poll.
          if (backend_->now() < flow_.deadline) backend_->wait(flow_.deadline);
          break;
        case ControlFlow::Kind::Poll:
          break;
      }
    }

    first = false;
    raw.clear();
    backend_->collect(raw);
    for (LoopEvent& event : cooker_.cook(std::move(raw))) {
      if (exit_) break;
      switch (event.kind) {
        case LoopEvent::Kind::Window:
          dispatch.window_event(active_, event.window, event.event);
          break;
        case LoopEvent::Kind::Suspend:
          // Suspend and resume are deduplicated: a Resume with no Suspend before it is dropped,
          // since resumed already ran at start.
          if (!suspended_) {
            suspended_ = true;
            dispatch.suspended(active_);
          }
          break;
        case LoopEvent::Kind::Resume:
          if (suspended_) {
            suspended_ = false;
            dispatch.resumed(active_);
          }
          break;
      }
      // Each callback may create windows; they are shown as soon as it returns.
      show_pending();
    }
    // After the move into cook, raw is reset to a known empty vector.
    raw = {};
    if (exit_) break;

    dispatch.user_events(active_);
    show_pending();
    if (exit_) break;

    // Windows are asked in creation order; a window created or re-requested
    // while drawing waits for the next pass.
    auto windows = windows_;
    for (auto& weak : windows) {
      if (exit_) break;
      auto window = weak.lock();
      if (window && window->take_redraw_request()) {
        dispatch.window_event(active_, window->id(), RedrawRequested{});
        show_pending();
      }
    }
    if (exit_) break;

    // Called last in the pass, so the control flow it sets governs the wait that begins the next
    // pass.
    dispatch.about_to_wait(active_);
    show_pending();
  }
  return {};
}

}  // namespace window
