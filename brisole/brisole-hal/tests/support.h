// Helpers shared by the GPU layer's tests: standard error capture and child processes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "window_testing/screen.h"

namespace brisole_hal::test_support {

// Standard error's output while `body` runs (through a temporary file, so a
// chatty driver cannot fill a pipe and stall the test).
inline std::string capture_stderr(const std::function<void()>& body) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "<no temporary file>";
  std::fflush(stderr);
  int saved = ::dup(2);
  ::dup2(::fileno(file), 2);
  body();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  return window_testing::read_and_close(file);
}

// Runs `body` in a child process (for once-per-process cells and standard
// error games) and returns its exit status; -1 when it died of a signal.
inline int in_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace brisole_hal::test_support
