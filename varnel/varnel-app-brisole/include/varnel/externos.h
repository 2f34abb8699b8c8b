// The records the editor carries for toolkit widgets that are still being
// written (key events, the single-line text field, the file picker and the
// animation tween). Each is the least the editor needs; the model and the
// messages name them only through these aliases, so that the toolkit's own
// records can take their place without touching the model's layout.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "window/event.h"

namespace varnel::externo {

// A key press, repeat or release with its text and modifiers; copies are deep.
struct KeyEvent {
  std::variant<std::string, window::NamedKey> key;
  std::string text;
  bool shift = false, control = false, alt = false, super = false;
  bool released = false;
  bool repeat = false;
  bool operator==(const KeyEvent&) const = default;
};

// One event of a single-line text field.
struct TextInputEvent {
  struct Tecla {
    KeyEvent tecla;
    bool operator==(const Tecla&) const = default;
  };
  struct Texto {
    std::string texto;
    bool operator==(const Texto&) const = default;
  };
  std::variant<Tecla, Texto> evento;
  bool operator==(const TextInputEvent&) const = default;
};

// A single-line text field: its whole text.
struct TextInputState {
  std::string texto;
  void set_text(std::string t) { texto = std::move(t); }
  const std::string& text() const { return texto; }
  bool operator==(const TextInputState&) const = default;
};

// The file picker's messages: open, cancel, key, input, move, pick.
struct PickerMsg {
  struct Abrir { bool operator==(const Abrir&) const = default; };
  struct Cancelar { bool operator==(const Cancelar&) const = default; };
  struct Tecla {
    KeyEvent tecla;
    bool operator==(const Tecla&) const = default;
  };
  struct Entrada {
    TextInputEvent evento;
    bool operator==(const Entrada&) const = default;
  };
  struct Mover {
    std::int32_t paso = 0;
    bool operator==(const Mover&) const = default;
  };
  struct Elegir {
    std::size_t indice = 0;
    bool operator==(const Elegir&) const = default;
  };
  std::variant<Abrir, Cancelar, Tecla, Entrada, Mover, Elegir> msg;
  bool operator==(const PickerMsg&) const = default;
};

// The open file picker: its query field and highlighted row.
struct PickerState {
  TextInputState consulta;
  std::size_t resaltado = 0;
  bool operator==(const PickerState&) const = default;
};

using Easing = float (*)(float);
inline float linear(float t) { return t; }
inline float ease_out_cubic(float t) {
  const float u = 1.0f - t;
  return 1.0f - u * u * u;
}

// {start instant, duration, easing, from, to}.
struct Tween {
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration duration{};
  Easing easing = &linear;
  float from = 0.0f;
  float to = 0.0f;

  // The eased value at `now`; `to` once the duration has passed.
  float value(std::chrono::steady_clock::time_point now) const;
};

}  // namespace varnel::externo
