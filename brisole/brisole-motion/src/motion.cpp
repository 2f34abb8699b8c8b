/*
 * Supplies the process-wide clock: steady_clock time and a real thread sleep.
 */
#include "brisole_motion/motion.h"

namespace brisole_motion {

namespace {

class SystemClock final : public Clock {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(Duration d) override { std::this_thread::sleep_for(d); }
};

}  // namespace

std::shared_ptr<Clock> system_clock() {
  // A function-local static, created once, so every caller shares one instance.
  static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace brisole_motion
