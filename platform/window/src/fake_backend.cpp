/*
 * Implements the scripted backend for tests. FakeWindow keeps what was asked of it under its own
 * mutex and counts shows, focus requests and present notifications. FakeBackend holds a queue of
 * inputs, each with an optional due instant, and a clock that moves only on `advance` or inside
 * `wait`. `wait` logs every deadline and returns when woken or when something is due. Otherwise it
 * jumps the clock to the earliest due item or the deadline; when neither exists it calls the idle
 * hook once and then blocks. `collect` hands over due items and keeps later ones in their queued
 * order.
 */
#include "window/fake.h"

#include <algorithm>
#include <cmath>

namespace window {

FakeWindow::FakeWindow(WindowId id, const WindowAttributes& attributes)
    : Window(id),
      title_(attributes.title),
      logical_(attributes.inner_size.value_or(LogicalSize{800, 600})) {}

void FakeWindow::set_title(std::string_view title) {
  std::lock_guard lock(mutex_);
  title_ = title;
}
std::string FakeWindow::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}
PhysicalSize FakeWindow::inner_size() const {
  std::lock_guard lock(mutex_);
  // Physical size is logical size times scale, rounded to nearest; for example 333 at scale 1.5 is
  // 499.5, which rounds to 500.
  return {static_cast<std::uint32_t>(std::lround(logical_.width * scale_)),
          static_cast<std::uint32_t>(std::lround(logical_.height * scale_))};
}
double FakeWindow::scale_factor() const {
  std::lock_guard lock(mutex_);
  return scale_;
}
void FakeWindow::request_inner_size(LogicalSize size) {
  std::lock_guard lock(mutex_);
  // Negative requests clamp to zero.
  logical_ = LogicalSize{std::max(size.width, 0.0), std::max(size.height, 0.0)};
}
void FakeWindow::set_visible(bool visible) {
  std::lock_guard lock(mutex_);
  // Only a hidden-to-visible change counts: show, show, hide, show gives 2.
  if (visible && !visible_) ++shown_;
  visible_ = visible;
}
bool FakeWindow::is_visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}
void FakeWindow::set_cursor(CursorShape shape) {
  std::lock_guard lock(mutex_);
  cursor_ = shape;
}
CursorShape FakeWindow::cursor() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}
void FakeWindow::set_minimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}
bool FakeWindow::is_minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}
void FakeWindow::set_fullscreen(bool fullscreen) {
  std::lock_guard lock(mutex_);
  fullscreen_ = fullscreen;
}
bool FakeWindow::is_fullscreen() const {
  std::lock_guard lock(mutex_);
  return fullscreen_;
}
void FakeWindow::focus_window() {
  std::lock_guard lock(mutex_);
  ++focus_requests_;
  // Every request is counted, but focus is granted only to a visible, non-minimised window.
  if (visible_ && !minimized_) focused_ = true;
}
bool FakeWindow::has_focus() const {
  std::lock_guard lock(mutex_);
  return focused_;
}
void FakeWindow::pre_present_notify() {
  std::lock_guard lock(mutex_);
  ++pre_present_;
}
void FakeWindow::set_scale_factor(double scale) {
  std::lock_guard lock(mutex_);
  scale_ = scale;
}
void FakeWindow::set_focus(bool focused) {
  std::lock_guard lock(mutex_);
  focused_ = focused;
}
int FakeWindow::focus_requests() const {
  std::lock_guard lock(mutex_);
  return focus_requests_;
}
int FakeWindow::pre_present_notifications() const {
  std::lock_guard lock(mutex_);
  return pre_present_;
}
int FakeWindow::times_shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<std::string> FakeClipboard::text() {
  std::lock_guard lock(mutex_);
  return text_;
}
bool FakeClipboard::set_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  text_ = std::string(text);
  // The fake clipboard accepts any text.
  return true;
}

FakeBackend::FakeBackend(Instant start) : now_(start) {}

void FakeBackend::push(RawInput input, std::optional<Instant> at) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Item{at, std::move(input)});
  }
  // The wake sets the woken flag and notifies, so a blocked wait returns and the loop collects.
  wake();
}

void FakeBackend::push(WindowId window, WindowEvent event, std::optional<Instant> at) {
  push(RawWindowEvent{window, std::move(event)}, at);
}

void FakeBackend::advance(std::chrono::nanoseconds by) {
  std::lock_guard lock(mutex_);
  // The cast truncates to the clock's tick.
  now_ += std::chrono::duration_cast<Instant::duration>(by);
}

void FakeBackend::on_idle(std::function<void()> idle) {
  std::lock_guard lock(mutex_);
  idle_ = std::move(idle);
}

std::vector<std::optional<Instant>> FakeBackend::waits() const {
  std::lock_guard lock(mutex_);
  return waits_;
}

std::shared_ptr<FakeWindow> FakeBackend::window(WindowId id) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(id);
  // Null for an id never issued or a window already released.
  return it == windows_.end() ? nullptr : it->second.lock();
}

std::vector<WindowId> FakeBackend::window_ids() const {
  std::lock_guard lock(mutex_);
  std::vector<WindowId> ids;
  for (const auto& [id, weak] : windows_) {
    if (!weak.expired()) ids.push_back(id);
  }
  return ids;
}

void FakeBackend::fail_next_window(std::string text) {
  std::lock_guard lock(mutex_);
  fail_next_ = std::move(text);
}

Instant FakeBackend::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::optional<Instant> FakeBackend::next_due_locked() const {
  std::optional<Instant> next;
  for (const Item& item : queue_) {
    // An item with no instant counts as due now; the scan takes the earliest instant of all items,
    // not the front one.
    Instant at = item.at.value_or(now_);
    if (!next || at < *next) next = at;
  }
  return next;
}

bool FakeBackend::due_locked() const {
  auto next = next_due_locked();
  return next && *next <= now_;
}

void FakeBackend::wait(std::optional<Instant> deadline) {
  std::unique_lock lock(mutex_);
  // The deadline is logged before any early return, so every call appears in `waits`.
  waits_.push_back(deadline);
  bool idle_called = false;
  for (;;) {
    if (woken_) {
      woken_ = false;
      return;
    }
    if (due_locked()) return;
    // Time passes instantly: jump to whichever comes first, queued input or the deadline.
    std::optional<Instant> target = next_due_locked();
    // A deadline before the next item wins: at now 0, with an item at 10 ms and a deadline at 4
    // ms, the clock goes to 4 ms and the item stays queued.
    if (deadline && (!target || *deadline < *target)) target = deadline;
    if (target) {
      // The clock never moves backwards; a deadline already passed leaves it unchanged.
      if (*target > now_) now_ = *target;
      return;
    }
    // The hook runs at most once per wait, without the lock held, so it can push input or call
    // into the backend; the loop then checks everything again.
    if (idle_ && !idle_called) {
      idle_called = true;
      auto idle = idle_;
      lock.unlock();
      idle();
      lock.lock();
      continue;
    }
    // The predicate ignores spurious wake-ups; only a wake or a push ends the block.
    woken_cv_.wait(lock, [&] { return woken_ || !queue_.empty(); });
  }
}

void FakeBackend::collect(std::vector<RawInput>& out) {
  std::lock_guard lock(mutex_);
  // Collecting clears a pending wake, since the input that caused it is taken now.
  woken_ = false;
  std::vector<Item> later;
  for (Item& item : queue_) {
    // At now 3, the queue [A at 5, B with none, C at 2] yields B then C, and A stays.
    if (item.at.value_or(now_) <= now_) {
      out.push_back(std::move(item.input));
    } else {
      later.push_back(std::move(item));
    }
  }
  queue_ = std::move(later);
}

void FakeBackend::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  woken_cv_.notify_all();
}

std::expected<std::shared_ptr<Window>, Error> FakeBackend::create_window(
    const WindowAttributes& attributes) {
  std::lock_guard lock(mutex_);
  // Only the next creation fails; the failure uses no window id.
  if (fail_next_) {
    Error error{std::move(*fail_next_)};
    fail_next_.reset();
    return std::unexpected(std::move(error));
  }
  auto window = std::make_shared<FakeWindow>(next_id_++, attributes);
  // Held weakly, so test lookups do not keep closed windows alive.
  windows_[window->id()] = window;
  return window;
}

}  // namespace window
