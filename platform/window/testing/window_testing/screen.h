// Helpers the screen tests share: whether there is an X server to open windows on, the output of
// the X tools they check the screen with, and what a test wrote into a temporary file.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

// How long a screen test waits for something a working program does at once: far beyond what a
// busy machine takes, so that running out of it means a fault, never a slow machine.
inline constexpr std::chrono::seconds kPlazo{60};

// Asks `hecho` every `paso` until it answers true; false when `limite` passed first. It is asked
// once more at the deadline, so a slow last step is not lost.
template <class Hecho>
bool esperar_que(Hecho&& hecho, std::chrono::milliseconds limite = kPlazo,
                 std::chrono::milliseconds paso = std::chrono::milliseconds(50)) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!hecho()) {
    if (std::chrono::steady_clock::now() >= fin) return hecho();
    std::this_thread::sleep_for(paso);
  }
  return true;
}

// What the system clipboard holds as text; empty when nothing does.
inline std::string clipboard_text() { return run("timeout 5 xclip -o -selection clipboard 2>/dev/null"); }

// Makes another program (xclip) the owner of the clipboard with `text` and waits until the clipboard
// reads back as `text`; returns its process id, for `kill` once the test is done with it. xclip
// stays in the foreground, so that ending it ends the ownership.
inline std::string xclip_posee(const std::string& text) {
  std::string pid = run("printf '%s' '" + text + "' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 & echo $!");
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  esperar_que([&] { return clipboard_text() == text; });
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
