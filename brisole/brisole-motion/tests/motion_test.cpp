#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_motion/motion.h"
#include "brisole_theme/motion.h"

namespace bm = brisole_motion;
namespace theme = brisole_theme::motion;
using namespace std::chrono_literals;

namespace {

// Virtual time: waiting moves the clock on at once.
class FakeClock final : public bm::Clock {
 public:
  bm::Instant now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_for(bm::Duration d) override {
    std::lock_guard lock(mutex_);
    now_ += d + extra_;
  }
  // Every wait takes this much longer than asked (a slow send or a late wake-up).
  void set_extra(bm::Duration d) { extra_ = d; }

 private:
  std::mutex mutex_;
  bm::Instant now_{};
  bm::Duration extra_{};
};

// What the copies of one test handle share: the messages that reached the owner, how many copies
// exist, and whether the owner is still there to take messages.
struct Probe {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> received;
  int copies = 0;
  bool owner_alive = true;
};

// A handle that delivers to its probe while the owner is alive and drops the message afterwards,
// as the runtime's handle does after the event loop ended.
class TestHandle {
 public:
  explicit TestHandle(std::shared_ptr<Probe> p) : probe_(std::move(p)) { count(+1); }
  TestHandle(const TestHandle& o) : probe_(o.probe_) { count(+1); }
  TestHandle& operator=(const TestHandle&) = delete;
  ~TestHandle() { count(-1); }

  void despachar(int message) {
    std::lock_guard lock(probe_->mutex);
    if (probe_->owner_alive) probe_->received.push_back(message);
  }

 private:
  void count(int d) {
    std::lock_guard lock(probe_->mutex);
    probe_->copies += d;
    probe_->changed.notify_all();
  }
  std::shared_ptr<Probe> probe_;
};

static_assert(bm::MessageSink<TestHandle, int>);
static_assert(!bm::MessageSink<int, int>);

}  // namespace

TEST(Motion, TicksEverySixteenMillisecondsForOneHundredTwelve) {
  struct Case {
    const char* name;
    bm::Duration extra;  // added to every wait
    std::size_t ticks;
  };
  const std::vector<Case> cases{
      // 0, 16, …, 112: the tick exactly at the end is still sent.
      {"exact waits", 0ns, 8},
      // 0, 17, …, 102: the next one would come at 119 > 112.
      {"each wait 1 ms late", 1ms, 7},
      {"waits far too long", 200ms, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = std::make_shared<Probe>();
    TestHandle handle(probe);
    FakeClock clock;
    clock.set_extra(c.extra);
    int n = 0;
    auto factory = [&n] { return ++n; };
    EXPECT_EQ(bm::run_ticks(handle, factory, clock), c.ticks);
    std::vector<int> expected;
    for (std::size_t i = 1; i <= c.ticks; ++i) expected.push_back(static_cast<int>(i));
    EXPECT_EQ(probe->received, expected);
  }
}

TEST(Motion, AnimateRunsToItsEndOnItsOwnThreadEvenWhenTheOwnerIsGone) {
  for (const bool owner_alive : {true, false}) {
    SCOPED_TRACE(owner_alive ? "owner alive" : "owner gone");
    auto probe = std::make_shared<Probe>();
    probe->owner_alive = owner_alive;
    auto ticks = std::make_shared<int>(0);
    {
      TestHandle handle(probe);
      bm::animate(handle, [ticks] { return ++*ticks; }, std::make_shared<FakeClock>());
    }
    // The thread drops its copy of the handle when it ends.
    std::unique_lock lock(probe->mutex);
    ASSERT_TRUE(probe->changed.wait_for(lock, 10s, [&] { return probe->copies == 0; }));
    EXPECT_EQ(*ticks, 8);
    EXPECT_EQ(probe->received.size(), owner_alive ? 8u : 0u);
  }
}

TEST(Motion, EasingTables) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float t, cubic, linear;
  };
  const std::vector<Case> cases{
      {0.0f, 0.0f, 0.0f}, {0.5f, 0.875f, 0.5f}, {1.0f, 1.0f, 1.0f},  {-1.0f, 0.0f, 0.0f},
      {2.0f, 1.0f, 1.0f}, {-0.5f, 0.0f, 0.0f},  {0.25f, 0.578125f, 0.25f}, {3.0f, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(theme::ease_out_cubic(c.t), c.cubic);
    EXPECT_FLOAT_EQ(theme::linear(c.t), c.linear);
  }
  EXPECT_TRUE(std::isnan(theme::ease_out_cubic(nan)));
  EXPECT_TRUE(std::isnan(theme::linear(nan)));
}

namespace {
int easing_calls = 0;
float counting_linear(float t) {
  ++easing_calls;
  return theme::linear(t);
}
}  // namespace

TEST(Motion, TweenProgress) {
  const bm::Instant t0{};
  bm::Tween<float> tween{t0, 80ms, theme::ease_out_cubic, 0.0f, 1.0f};
  EXPECT_FLOAT_EQ(tween.progress(t0), 0.0f);
  EXPECT_FLOAT_EQ(tween.progress(t0 + 40ms), 0.875f);
  EXPECT_FLOAT_EQ(tween.progress(t0 + 80ms), 1.0f);
  EXPECT_FLOAT_EQ(tween.progress(t0 + 10s), 1.0f);
  EXPECT_FLOAT_EQ(tween.progress(t0 - 5ms), 0.0f);  // before the start

  bm::Tween<float> linear{t0, 2s + 500ms, counting_linear, 0.0f, 1.0f};
  EXPECT_FLOAT_EQ(linear.progress(t0 + 1s), 0.4f);
  EXPECT_FLOAT_EQ(linear.progress(t0 + 1h), 1.0f);

  // Without an easing the progress is linear.
  bm::Tween<float> plain{t0, 100ms};
  EXPECT_FLOAT_EQ(plain.progress(t0 + 25ms), 0.25f);

  // A zero duration is finished at once, without asking the easing.
  easing_calls = 0;
  bm::Tween<float> zero{t0, 0ns, counting_linear, 0.0f, 1.0f};
  EXPECT_EQ(zero.progress(t0), 1.0f);
  EXPECT_EQ(zero.progress(t0 - 1s), 1.0f);
  EXPECT_EQ(easing_calls, 0);
}
