// The view of one text field, built from its state every frame: a framed, rounded box with the
// text or a placeholder, the caret and selection while focused, the scroll that keeps the caret
// in sight, and pointer handlers that produce `TextInputEvent`s.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_widget_text_input/state.h"

namespace scene {
class Scene;
}

namespace brisole_widget_text_input {

using brisole_compositor::Color;

struct TextInputPalette {
  Color background = Color::rgba8(0x10, 0x14, 0x1c);
  Color background_focused = Color::rgba8(0x14, 0x1a, 0x26);
  Color border = Color::rgba8(0x2e, 0x36, 0x46);
  Color border_focused = Color::rgba8(0x6e, 0x8c, 0xdc);
  Color text = Color::rgba8(0xd6, 0xde, 0xe8);
  Color placeholder = Color::rgba8(0x5f, 0x69, 0x7a);
  Color caret = Color::rgba8(0xd6, 0xde, 0xe8);
  Color selection = Color::rgba8(0x3a, 0x4e, 0x80);  // drawn at alpha 0.4
  double shadow_blur = 4.0;
  std::uint8_t shadow_alpha = 44;
  double shadow_offset_y = 1.5;
  float radius = 8.0f;
  bool show_caret = true;
  bool relief = true;  // sheen on the body, drop shadow on the frame
};

using TextInputCallback = brisole_compositor::Handler<brisole_compositor::Msg(TextInputEvent)>;

// Where a field's events go: a plain click message (no `TextInputEvent`s at all), or a callback
// every pointer event goes through.
struct TextInputHandler {
  std::variant<brisole_compositor::Msg, TextInputCallback> destino;
};

brisole_compositor::View build_input(const TextInputState& state, std::string_view placeholder, bool focused,
                                     const TextInputPalette& palette, TextInputHandler on_event);
brisole_compositor::View text_input_view_full(const TextInputState& state, std::string_view placeholder, bool focused,
                                              const TextInputPalette& palette,
                                              brisole_compositor::Msg (*on_event)(TextInputEvent));
// The target of a floating label: 0 when unfocused and empty, else 1.
float float_target(bool focused, const EditorState& editor);

// The body's sheen: a vertical white-to-clear-to-dark gradient, stronger on darker bodies.
void pintar_brillo(scene::Scene& s, brisole_compositor::NodeRect r, float radius, const Color& fondo);

// What the caret painter draws, in the body's rectangle: the shown text, the caret and selection
// in chars, and the scroll.
struct CaretPintado {
  std::string shown;
  std::uint64_t caret = 0;
  std::uint64_t sel_start = 0, sel_end = 0;
  float scroll = 0.0f;
  Color caret_color;
  Color selection_color;
  bool show_caret = true;
};
// Stores the body width into `ancho_caja`, then draws the selection and the caret clamped to the
// body less 10 px each side; nothing when that range is empty (a body under 20 px).
void pintar_caret(scene::Scene& s, brisole_text::Typesetter& ts, brisole_compositor::NodeRect r, const CaretPintado& p,
                  std::atomic<float>& ancho_caja);

}  // namespace brisole_widget_text_input
