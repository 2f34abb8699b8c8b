// Helpers the screen tests share: whether there is an X server to open windows on, and the
// output of the X tools they check the screen with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace window_testing {

inline bool have_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// What a shell command writes to standard output; empty when it cannot be started.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace window_testing
