// Helpers the screen tests share: whether there is an X server to open windows on, the output of
// the X tools they check the screen with, and what a test wrote into a temporary file.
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

// Makes another program (xclip) the owner of the clipboard with `text` and waits until the clipboard
// reads back as `text`; returns its process id, for `kill` once the test is done with it. xclip
// stays in the foreground, so that ending it ends the ownership.
inline std::string xclip_posee(const std::string& text) {
  std::string pid = run("printf '%s' '" + text + "' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 & echo $!");
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  for (int i = 0; i < 400 && run("timeout 5 xclip -o -selection clipboard 2>/dev/null") != text; ++i)
    run("sleep 0.05");
  return pid;
}

// What is left in `file` from its start; closes it.
inline std::string read_and_close(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace window_testing
