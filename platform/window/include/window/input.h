// The raw input a backend collects from its platform library before it is
// turned into window events. Platform libraries report a key and the text it
// typed as two events; `Cooker` pairs them into one key event, the same way
// for every backend.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "window/event.h"

namespace window {

struct RawKeyDown {
  WindowId window = 0;
  std::uint32_t scancode = 0;
  Key key;  // the key's meaning without the text it typed (unshifted for characters)
  KeyLocation location = KeyLocation::Standard;
  bool repeat = false;
};
struct RawKeyUp {
  WindowId window = 0;
  std::uint32_t scancode = 0;
  Key key;
  KeyLocation location = KeyLocation::Standard;
};
struct RawText {
  WindowId window = 0;
  std::string text;
};
struct RawWindowEvent {
  WindowId window = 0;
  WindowEvent event;
};
struct RawSuspend {};
struct RawResume {};

using RawInput = std::variant<RawWindowEvent, RawKeyDown, RawKeyUp, RawText, RawSuspend, RawResume>;

// What the loop delivers: a window event, or the suspend and resume of the application.
struct LoopEvent {
  enum class Kind : std::uint8_t { Window, Suspend, Resume } kind = Kind::Window;
  WindowId window = 0;
  WindowEvent event;
};

class Cooker {
 public:
  // Turns one batch of raw input into loop events, in order. A key press
  // directly followed by text for the same window becomes one press carrying
  // that text, and a character key takes the typed text as its logical key
  // ("A" for Shift+a, "€" for AltGr+e). Text with no key before it becomes a
  // synthetic press. A release repeats the logical key of its press, so the two
  // compare equal even when a modifier changed in between.
  std::vector<LoopEvent> cook(std::vector<RawInput> batch);

 private:
  std::unordered_map<std::uint64_t, Key> pressed_;  // (window, scancode) -> logical key
};

}  // namespace window
