// Seam for the one failure the tests cannot cause for real: the reload
// thread failing to start.
#pragma once

#include <atomic>

namespace fesk_config::detail {

// When set, the next start of the reload thread fails as if the system had
// refused it, and the flag clears.
extern std::atomic<bool> fail_next_reload_thread_start;

}  // namespace fesk_config::detail
