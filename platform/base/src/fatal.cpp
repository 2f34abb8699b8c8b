#include "base/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace base {

void fatal(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  // One write, so the line is not interleaved with another thread's output.
  [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

}  // namespace base
