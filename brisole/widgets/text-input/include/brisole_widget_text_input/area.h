// A multi-line text area over a field made with `TextInputState::multiline`: soft-wrapped visual
// rows that fit the area's width, the position under a point, caret moves by visual rows, and the
// field's events with two-dimensional pointer positions. Reads the state's box width, vertical
// scroll and metrics cells; writes only the box width (`fijar_ancho_caja`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brisole_widget_text_input/medir.h"
#include "brisole_widget_text_input/state.h"

namespace brisole_widget_text_input::area {

// Chars [start, end) of logical line `line`.
struct Renglon {
  std::uint64_t line = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const Renglon&, const Renglon&) = default;
};

// Never empty. A width of 1 px or less wraps nothing.
std::vector<Renglon> visual_layout(std::string_view text, float width, const Metricas& m);
std::size_t caret_vrow(const std::vector<Renglon>& rows, std::uint64_t line, std::uint64_t col);
float seg_width(std::string_view text, std::uint64_t from, std::uint64_t to, const Metricas& m);
// The n-th piece of the text split at LF (a final empty piece counts); empty past the last.
std::string_view nth_line(std::string_view text, std::uint64_t n);
float medir_con(brisole_text::Typesetter& ts, std::string_view text, const Metricas& m);
float measure_prefix(brisole_text::Typesetter& ts, std::string_view text, std::uint64_t n, const Metricas& m);

// The wrap width: 0 before the box is sized, else the box less both paddings.
float ancho_envoltura(const TextInputState& s);
std::uint64_t renglones_visuales(const TextInputState& s);
std::uint64_t renglones_visuales_de(const TextInputState& s, std::string_view text);
std::size_t vrow_del_caret(const TextInputState& s);
bool en_primer_renglon_visual(const TextInputState& s);
bool en_ultimo_renglon_visual(const TextInputState& s);
std::pair<std::uint64_t, std::uint64_t> line_col_at(const TextInputState& s, float x, float y);
void set_caret_2d(TextInputState& s, float x, float y);
void extend_sel_2d(TextInputState& s, float x, float y);
void place_caret_2d_at(TextInputState& s, float x, float y, Instant now);
void place_caret_2d(TextInputState& s, float x, float y);
void fijar_ancho_caja(TextInputState& s, float w);
float ancho_caracter(const TextInputState& s);
std::uint64_t avance_en_renglon(const TextInputState& s);
bool move_vertical_visual(TextInputState& s, int direction, bool extend);
bool move_horizontal_visual(TextInputState& s, bool to_end, bool extend);
bool handle_area(TextInputState& s, const TextInputEvent& event, Clipboard& clipboard);
bool handle_area_at(TextInputState& s, const TextInputEvent& event, Clipboard& clipboard, Instant now);

}  // namespace brisole_widget_text_input::area
