// `animate` through the runtime's own handle: ticks posted into a running event loop arrive as
// user events in order; ticks posted after the loop ended are dropped while the thread still runs
// to its end.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_motion/motion.h"
#include "brisole_ui/app.h"
#include "window/fake.h"

namespace bm = brisole_motion;
using Loop = window::EventLoop<brisole_ui::UserEvent<int>>;

namespace {

class FakeClock final : public bm::Clock {
 public:
  bm::Instant now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_for(bm::Duration d) override {
    std::lock_guard lock(mutex_);
    now_ += d;
  }

 private:
  std::mutex mutex_;
  bm::Instant now_{};
};

// Counts the factory's calls and tells when the animation thread has let go of its copy.
struct Ticks {
  std::mutex mutex;
  std::condition_variable changed;
  int made = 0;
  int copies = 0;
};

class Factory {
 public:
  explicit Factory(std::shared_ptr<Ticks> t) : t_(std::move(t)) { count(+1); }
  Factory(const Factory& o) : t_(o.t_) { count(+1); }
  Factory(Factory&& o) noexcept : t_(o.t_) { count(+1); }
  Factory& operator=(const Factory&) = delete;
  ~Factory() { count(-1); }

  int operator()() {
    std::lock_guard lock(t_->mutex);
    return ++t_->made;
  }

 private:
  void count(int d) {
    std::lock_guard lock(t_->mutex);
    t_->copies += d;
    t_->changed.notify_all();
  }
  std::shared_ptr<Ticks> t_;
};

// Starts an animation through `handle` and waits until its thread has ended; returns the ticks.
int animate_to_the_end(const brisole_ui::Handle<int>& handle) {
  auto ticks = std::make_shared<Ticks>();
  bm::animate(handle, Factory(ticks), std::make_shared<FakeClock>());
  std::unique_lock lock(ticks->mutex);
  EXPECT_TRUE(ticks->changed.wait_for(lock, std::chrono::seconds(10), [&] { return ticks->copies == 0; }));
  return ticks->made;
}

// Keeps the ticks it is sent and ends the loop on a quit request.
class Receiver final : public window::ApplicationHandler<brisole_ui::UserEvent<int>> {
 public:
  void resumed(window::ActiveEventLoop&) override {}
  void window_event(window::ActiveEventLoop&, window::WindowId, const window::WindowEvent&) override {}
  void user_event(window::ActiveEventLoop& loop, brisole_ui::UserEvent<int> event) override {
    if (auto* m = std::get_if<brisole_ui::evento::Msg<int>>(&event.value)) received.push_back(m->msg);
    if (std::holds_alternative<brisole_ui::evento::Quit>(event.value)) loop.exit();
  }
  std::vector<int> received;
};

static_assert(bm::MessageSink<brisole_ui::Handle<int>, int>);

}  // namespace

TEST(AnimateThroughTheRuntimeHandle, TicksArriveInOrderWhileTheLoopRuns) {
  auto backend = std::make_unique<window::FakeBackend>();
  window::FakeBackend* fake = backend.get();
  auto loop = Loop::create(std::move(backend));
  ASSERT_TRUE(loop.has_value());
  EXPECT_EQ(animate_to_the_end(brisole_ui::Handle<int>::proxy(loop->create_proxy())), 8);
  // The queued ticks are delivered before the loop first waits; then it is told to end.
  Receiver receiver;
  fake->on_idle([proxy = loop->create_proxy()] { (void)proxy.send_event(brisole_ui::evento::Quit{}); });
  ASSERT_TRUE(loop->run_app(receiver).has_value());
  EXPECT_EQ(receiver.received, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(AnimateThroughTheRuntimeHandle, AfterTheLoopEndedEveryTickIsDroppedButTheThreadRunsOn) {
  std::optional<brisole_ui::Handle<int>::Proxy> proxy;
  {
    auto loop = Loop::create(std::make_unique<window::FakeBackend>());
    ASSERT_TRUE(loop.has_value());
    proxy = loop->create_proxy();
  }
  const auto handle = brisole_ui::Handle<int>::proxy(*proxy);
  EXPECT_EQ(animate_to_the_end(handle), 8);
  EXPECT_FALSE(proxy->send_event(brisole_ui::evento::Wake{}).has_value());
  EXPECT_EQ(animate_to_the_end(brisole_ui::Handle<int>::detached()), 8);
}
