/*
 * Writes notices to standard error with a retrying write loop and keeps one process-wide flag that
 * a broken pipe sets and every later notice checks. SIGPIPE is ignored once, on the first notice
 * or an explicit call, so the failed write returns EPIPE instead of ending the process.
 */
#include "base/notice.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <string>

namespace base {

namespace {
std::atomic<bool> silenced{false};
std::once_flag sigpipe_once;
}  // namespace

void ignore_sigpipe() {
  std::call_once(sigpipe_once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

bool notices_silenced() { return silenced.load(std::memory_order_relaxed); }

void notice(std::string_view prefix, std::string_view text) {
  // Must come before the first write, or a write to a broken pipe would kill the process.
  ignore_sigpipe();
  if (silenced.load(std::memory_order_relaxed)) return;
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text).push_back('\n');
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    // A partial write advances the offset and the loop writes the rest.
    if (n >= 0) {
      written += static_cast<std::size_t>(n);
    } else if (errno == EINTR) {
      continue;
    } else {
      // Only EPIPE silences later notices; any other error, such as a closed descriptor, drops
      // just this line.
      if (errno == EPIPE) silenced.store(true, std::memory_order_relaxed);
      return;
    }
  }
}

}  // namespace base
