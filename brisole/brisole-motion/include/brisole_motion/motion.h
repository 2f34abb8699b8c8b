// Timing tools for animation the application drives itself: `animate` turns a short stretch of
// time into one message per frame interval, sent from a thread of its own through a handle, and
// `Tween` turns elapsed time into eased progress. Both read time through an injectable clock.
#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/fatal.h"
#include "brisole_theme/motion.h"

namespace brisole_motion {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::nanoseconds;
using Easing = float (*)(float);

// Where an animation thread reads the time and waits between ticks.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() = 0;
  virtual void sleep_for(Duration d) = 0;
};

// The monotonic clock and a real sleep; shared by every caller.
std::shared_ptr<Clock> system_clock();

// What `animate` needs of a handle: a copy it can move to another thread, and a send that takes
// one message by value (posting it, dropping it when its owner is gone, or handing it on).
template <class H, class M>
concept MessageSink = std::copy_constructible<H> && requires(H& handle, M message) {
  handle.despachar(std::move(message));
};

inline constexpr Duration kAnimateRun = std::chrono::milliseconds(112);
inline constexpr Duration kAnimateInterval = std::chrono::milliseconds(16);

// The animation thread's loop, run on the calling thread: a tick (one message from the factory,
// sent through the handle) at once and then after every interval, while the time elapsed since
// the start is not greater than `run`. Returns the number of ticks sent.
template <class H, class F>
  requires MessageSink<H, std::invoke_result_t<F&>>
std::size_t run_ticks(H& handle, F& factory, Clock& clock, Duration run = kAnimateRun,
                      Duration interval = kAnimateInterval) {
  const Instant start = clock.now();
  std::size_t ticks = 0;
  // A tick exactly at the end of the run is still sent.
  while (clock.now() - start <= run) {
    handle.despachar(factory());
    ++ticks;
    clock.sleep_for(interval);
  }
  return ticks;
}

// Starts a detached thread that sends about eight ticks over 112 ms, one every 16 ms, and returns
// at once. A running animation cannot be cancelled; its ticks go wherever the handle sends them,
// so after the handle's owner is gone they are dropped while the thread runs to its end.
template <class H, class F>
  requires MessageSink<H, std::invoke_result_t<F&>>
void animate(const H& handle, F factory, std::shared_ptr<Clock> clock = system_clock()) {
  try {
    std::thread([h = handle, f = std::move(factory), c = std::move(clock)]() mutable {
      run_ticks(h, f, *c);
    }).detach();
  } catch (const std::system_error& e) {
    base::fatal(std::string("failed to spawn thread: ") + e.what());
  }
}

// A value moving from `from` to `to` along an easing; the model keeps it and reads its progress
// on every frame.
template <class T>
struct Tween {
  Instant start;
  Duration duration{};
  Easing easing = brisole_theme::motion::linear;
  T from{};
  T to{};

  // The eased progress at `now`: 1 for a zero duration (the easing is not called), else
  // easing(min(elapsed / duration, 1)) in f32 seconds; time before the start counts as 0.
  float progress(Instant now) const {
    if (duration == Duration::zero()) return 1.0f;
    const Duration elapsed = now > start ? std::chrono::duration_cast<Duration>(now - start) : Duration::zero();
    const float q = seconds(elapsed) / seconds(duration);
    return easing(q > 1.0f ? 1.0f : q);  // a NaN quotient passes unchanged
  }
  float progress() const { return progress(std::chrono::steady_clock::now()); }

 private:
  static float seconds(Duration d) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
    return static_cast<float>(whole.count()) + static_cast<float>((d - whole).count()) / 1e9f;
  }
};

}  // namespace brisole_motion
