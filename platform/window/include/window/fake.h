// A scripted backend for headless tests: input is queued by the test, each
// item due at an instant of a clock that only moves when the loop waits (it
// jumps to the next due item or deadline) or when the test advances it.
// Windows record what was asked of them.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "window/window.h"

namespace window {

class FakeWindow final : public Window {
 public:
  FakeWindow(WindowId id, const WindowAttributes& attributes);

  void set_title(std::string_view title) override;
  std::string title() const override;
  PhysicalSize inner_size() const override;
  double scale_factor() const override;
  void request_inner_size(LogicalSize size) override;
  void set_visible(bool visible) override;
  bool is_visible() const override;
  void set_cursor(CursorShape shape) override;
  CursorShape cursor() const override;
  void set_minimized(bool minimized) override;
  bool is_minimized() const override;
  void set_fullscreen(bool fullscreen) override;
  bool is_fullscreen() const override;
  void focus_window() override;
  bool has_focus() const override;
  void pre_present_notify() override;
  NativeHandles native_handles() const override { return {}; }

  // What the test sets or reads back.
  void set_scale_factor(double scale);
  void set_focus(bool focused);
  int focus_requests() const;
  int pre_present_notifications() const;
  int times_shown() const;

 private:
  mutable std::mutex mutex_;
  std::string title_;
  LogicalSize logical_;
  double scale_ = 1;
  bool visible_ = false;
  bool minimized_ = false;
  bool fullscreen_ = false;
  bool focused_ = false;
  CursorShape cursor_ = CursorShape::Default;
  int focus_requests_ = 0;
  int pre_present_ = 0;
  int shown_ = 0;
};

class FakeClipboard final : public Clipboard {
 public:
  std::optional<std::string> text() override;
  bool set_text(std::string_view text) override;

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
};

class FakeBackend final : public Backend {
 public:
  // The clock starts at `start` (by default an hour past the clock's epoch, so
  // that instants before the start exist).
  explicit FakeBackend(Instant start = Instant{} + std::chrono::hours(1));

  // Queues raw input, due at `at` (none: due now). Items come out in the order
  // they were queued among those that are due.
  void push(RawInput input, std::optional<Instant> at = std::nullopt);
  void push(WindowId window, WindowEvent event, std::optional<Instant> at = std::nullopt);
  // Moves the clock forward.
  void advance(std::chrono::nanoseconds by);
  // Called when the loop would wait with no deadline and nothing queued, so a
  // test can end the loop or add input; without one, the wait blocks until wake().
  void on_idle(std::function<void()> idle);
  // Every deadline the loop waited for (none: an unbounded wait), in order.
  std::vector<std::optional<Instant>> waits() const;
  std::shared_ptr<FakeWindow> window(WindowId id) const;
  std::vector<WindowId> window_ids() const;
  // The next create_window fails with this text.
  void fail_next_window(std::string text);

  Instant now() const override;
  void wait(std::optional<Instant> deadline) override;
  void collect(std::vector<RawInput>& out) override;
  void wake() override;
  std::expected<std::shared_ptr<Window>, Error> create_window(const WindowAttributes& attributes) override;
  std::shared_ptr<Clipboard> clipboard() override { return clipboard_; }

 private:
  struct Item {
    std::optional<Instant> at;
    RawInput input;
  };
  bool due_locked() const;
  std::optional<Instant> next_due_locked() const;

  mutable std::mutex mutex_;
  std::condition_variable woken_cv_;
  bool woken_ = false;
  Instant now_;
  std::vector<Item> queue_;
  std::vector<std::optional<Instant>> waits_;
  std::function<void()> idle_;
  std::map<WindowId, std::weak_ptr<FakeWindow>> windows_;
  WindowId next_id_ = 1;
  std::optional<std::string> fail_next_;
  std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
};

}  // namespace window
