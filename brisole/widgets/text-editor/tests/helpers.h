// Key events and editors for the tests.
#pragma once

#include <optional>
#include <string>

#include "brisole_ui_events/entrada.h"
#include "brisole_widget_text_editor/state.h"

namespace prueba {

using brisole_entrada::Key;
using brisole_entrada::KeyEvent;
using brisole_entrada::Modifiers;
using brisole_entrada::NamedKey;
using brisole_widget_text_editor::state::EditorState;
using brisole_widget_text_editor::state::Position;

// Modifier sets shared by the tests; each designated initializer sets only the flags it names.
inline constexpr Modifiers kCtrl{.ctrl = true};
inline constexpr Modifiers kShift{.shift = true};
inline constexpr Modifiers kAlt{.alt = true};
inline constexpr Modifiers kCtrlShift{.shift = true, .ctrl = true};
inline constexpr Modifiers kCtrlAlt{.ctrl = true, .alt = true};

// A character key whose text is the same as the key's.
inline KeyEvent tecla(const std::string& t, Modifiers m = {}) {
  // The event's text equals the key's, so a printable key types that text.
  return KeyEvent{Key::character(t), t, m, false, false};
}

inline KeyEvent nombrada(NamedKey k, Modifiers m = {}, std::optional<std::string> text = std::nullopt) {
  // Named keys carry no text unless one is given.
  return KeyEvent{Key::named_key(k), std::move(text), m, false, false};
}

inline EditorState con_texto(const std::string& text, Position caret) {
  EditorState e;
  e.set_text(text);
  // The caret is placed after set_text, so it survives the reset that set_text performs.
  e.cursor.set_caret(e.buffer, caret.line, caret.column);
  return e;
}

}  // namespace prueba
