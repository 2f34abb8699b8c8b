// Measuring the shown text of a field with the same text engine that draws it: prefix widths for
// the caret, the selection and the horizontal scroll, and the column under an x coordinate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisole_text {
class Typesetter;
}

namespace brisole_widget_text_input {

// Font and paddings of a field. Measuring reads `familia` and `tamano`.
struct Metricas {
  std::optional<std::string> familia;  // none: the typesetter's default family
  float tamano = 13.0f;
  float alto_linea = 19.0f;
  float pad_izq = 8.0f;
  float pad_der = 6.0f;
  float pad_sup = 5.0f;

  friend bool operator==(const Metricas&, const Metricas&) = default;

  // The registered monospace font at `size`, line height 1.4 × size rounded.
  static Metricas mono(float size);
  // Size and line height scaled by the zoom clamped to [0.5, 3].
  Metricas con_zoom(float zoom) const;
};

// Width of the text with this thread's measuring typesetter; trailing whitespace not counted.
float medir_crudo(std::string_view text, const Metricas& m);
// Width of the first n chars, trailing whitespace counted; 0 for n = 0.
float prefix_width_m(std::string_view text, std::uint64_t n, const Metricas& m);
float prefix_width(std::string_view text, std::uint64_t n);
// The column (0 to the char count) whose boundary lies nearest to x − padding; a point exactly on
// the middle of a char goes to its right boundary.
std::uint64_t col_from_x_pad_m(std::string_view text, float x, float padding, const Metricas& m);
// Width with a given typesetter (the paint pass's) at 13 px, default family.
float ancho_con_ts(brisole_text::Typesetter& ts, std::string_view text);
// Width of the first n chars with a given typesetter at 13 px, trailing whitespace counted.
float prefijo_con_ts(brisole_text::Typesetter& ts, std::string_view text, std::uint64_t n);

}  // namespace brisole_widget_text_input
