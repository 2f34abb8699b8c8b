// Key and input-method events as the toolkit hands them to the application and its widgets.
// The runtime builds them from the window library's events; nothing here needs a window, so the
// text widgets and their tests use them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace brisole_entrada {

// Named keys by code. 15 to 32 (modifiers, Caps Lock, function keys, Other) are told apart but the
// text widgets treat them alike.
enum class NamedKey : std::uint8_t {
  Enter = 0,
  Escape = 1,
  Backspace = 2,
  Tab = 3,
  Space = 4,
  Delete = 5,
  Insert = 6,
  Home = 7,
  End = 8,
  PageUp = 9,
  PageDown = 10,
  ArrowUp = 11,
  ArrowDown = 12,
  ArrowLeft = 13,
  ArrowRight = 14,
  Shift = 15,
  Control = 16,
  Alt = 17,
  Meta = 18,
  CapsLock = 19,
  F1 = 20,
  F2 = 21,
  F3 = 22,
  F4 = 23,
  F5 = 24,
  F6 = 25,
  F7 = 26,
  F8 = 27,
  F9 = 28,
  F10 = 29,
  F11 = 30,
  F12 = 31,
  Other = 32,
};

// Either a character key, carrying the key's own text (what Control+C is matched on), or a named
// key.
struct Key {
  enum class Kind : std::uint8_t { Character, Named };

  Kind kind = Kind::Named;
  std::string text;                  // the key's text; empty for a named key
  NamedKey named = NamedKey::Other;  // meaningful for a named key only

  static Key character(std::string t) { return Key{Kind::Character, std::move(t), NamedKey::Other}; }
  static Key named_key(NamedKey k) { return Key{Kind::Named, {}, k}; }

  bool is_character() const { return kind == Kind::Character; }
  bool is(NamedKey k) const { return kind == Kind::Named && named == k; }

  friend bool operator==(const Key&, const Key&) = default;
};

// The modifier state at the time of the event (`meta` is the Super/logo key).
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;

  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// One key press, automatic repeat or release.
struct KeyEvent {
  Key key;
  std::optional<std::string> text;  // the text the key produced, as the window library says
  Modifiers modifiers;
  bool released = false;  // true for a release; false for a press or a repeat
  bool repeat = false;    // true for an automatic repeat

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// An input-method event: input-method input switched on, a composition in progress (its text and
// optional cursor range in bytes of that text), a committed text, or input-method input switched
// off.
struct ImeEvent {
  enum class Kind : std::uint8_t { Enabled, Preedit, Commit, Disabled };

  Kind kind = Kind::Enabled;
  std::string text;  // Preedit and Commit only
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // Preedit only

  static ImeEvent enabled() { return ImeEvent{Kind::Enabled, {}, std::nullopt}; }
  static ImeEvent preedit(std::string t,
                          std::optional<std::pair<std::size_t, std::size_t>> c = std::nullopt) {
    return ImeEvent{Kind::Preedit, std::move(t), c};
  }
  static ImeEvent commit(std::string t) { return ImeEvent{Kind::Commit, std::move(t), std::nullopt}; }
  static ImeEvent disabled() { return ImeEvent{Kind::Disabled, {}, std::nullopt}; }

  friend bool operator==(const ImeEvent&, const ImeEvent&) = default;
};

}  // namespace brisole_entrada
