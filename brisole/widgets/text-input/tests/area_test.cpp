/*
 * Tests the multi-line area helpers of the text input. visual_layout splits text into Renglon rows
 * of {line, start column, end column} for a wrap width, caret_vrow and line_col_at map between
 * carets, points and rows, and handle_area drives caret moves, keys and pointer events on a
 * TextInputState. The vertical-move test sets the box width with fijar_ancho_caja first, since
 * every Up, Down, Home and End result depends on the rows it yields. Later steps reuse the caret
 * and remembered x left by earlier ones, so their order matters.
 */
#include "brisole_widget_text_input/area.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace brisole_widget_text_input;
using area::Renglon;
using brisole_entrada::Key;
using brisole_entrada::KeyEvent;
using brisole_entrada::Modifiers;
using brisole_entrada::NamedKey;
using brisole_widget_text_editor_core::clipboard::MemClipboard;

// Builds a named-key event with no text attached, so handle_area sees only the key and the given
// modifiers.
KeyEvent flecha(NamedKey k, Modifiers m = {}) { return KeyEvent{Key::named_key(k), std::nullopt, m, false, false}; }

TEST(Area, VisualLayoutRows) {
  const Metricas m;
  // Empty text still yields one empty row, so callers never get an empty layout.
  EXPECT_EQ(area::visual_layout("", 100.0f, m), (std::vector<Renglon>{{0, 0, 0}}));
  // A trailing newline adds an empty row {1, 0, 0} for the empty second line.
  EXPECT_EQ(area::visual_layout("a\n", 100.0f, m), (std::vector<Renglon>{{0, 0, 1}, {1, 0, 0}}));
  EXPECT_EQ(area::visual_layout("abcdefghij klm", 1.0f, m), (std::vector<Renglon>{{0, 0, 14}}));  // unsized
  // "abc def" in a width that holds "abc d": the space ends the first row.
  const float w = area::seg_width("abc def", 0, 5, m) + 0.1f;
  // The first row keeps the space, ending at column 4, and the second row starts at that same
  // column.
  EXPECT_EQ(area::visual_layout("abc def", w, m), (std::vector<Renglon>{{0, 0, 4}, {0, 4, 7}}));
  // A word wider than the area is cut at the last char that fits; a too-wide char keeps a row.
  const float w3 = area::seg_width("mmmmmmmm", 0, 3, m) + 0.1f;
  EXPECT_EQ(area::visual_layout("mmmmmmmm", w3, m), (std::vector<Renglon>{{0, 0, 3}, {0, 3, 6}, {0, 6, 8}}));
  // Each W alone is wider than 2 px, yet each still gets a row of its own rather than an empty
  // one.
  EXPECT_EQ(area::visual_layout("WW", 2.0f, m), (std::vector<Renglon>{{0, 0, 1}, {0, 1, 2}}));
  // nth_line past the last line gives an empty string, whether or not the text ends in a newline.
  EXPECT_EQ(area::nth_line("a\nb\n", 2), "");
  EXPECT_EQ(area::nth_line("a\nb", 5), "");
  const std::vector<Renglon> rows = {{0, 0, 4}, {0, 4, 7}, {1, 0, 0}};
  EXPECT_EQ(area::caret_vrow(rows, 0, 4), 1u);  // a wrap point belongs to the next row
  EXPECT_EQ(area::caret_vrow(rows, 0, 7), 1u);
  EXPECT_EQ(area::caret_vrow(rows, 1, 0), 2u);
  // A line that has no row falls back to row 0.
  EXPECT_EQ(area::caret_vrow(rows, 9, 0), 0u);
}

TEST(Area, PointsAndVerticalMoves) {
  const Metricas m;
  TextInputState s = TextInputState::multiline();
  s.set_text("uno dos tres cuatro\nx");
  const float w = area::seg_width("uno dos ", 0, 8, m) + 0.5f;
  // The width given is the whole box, so the padding is added here for ancho_envoltura to leave
  // exactly w for text.
  area::fijar_ancho_caja(s, w + m.pad_izq + m.pad_der);
  EXPECT_EQ(area::visual_layout(s.text(), area::ancho_envoltura(s), m),
            (std::vector<Renglon>{{0, 0, 8}, {0, 8, 13}, {0, 13, 19}, {1, 0, 1}}));
  EXPECT_EQ(area::renglones_visuales(s), 4u);
  // A point above the text clamps to the first row's start.
  EXPECT_EQ(area::line_col_at(s, 0.0f, -50.0f), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  // The y lands in row 1, {0, 8, 13}, and an x far right of it gives that row's end column 13.
  EXPECT_EQ(area::line_col_at(s, 500.0f, 19.0f * 1 + 6.0f), (std::pair<std::uint64_t, std::uint64_t>{0, 13}));
  EXPECT_EQ(area::line_col_at(s, 0.0f, 900.0f), (std::pair<std::uint64_t, std::uint64_t>{1, 0}));

  s.editor.set_caret_at(0, 2);
  EXPECT_TRUE(area::en_primer_renglon_visual(s));
  MemClipboard clip;
  // Up on the first visual row moves to the start of the line.
  area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowUp)}, clip);
  EXPECT_EQ(s.editor.cursor.caret, (brisole_widget_text_editor::state::Position{0, 0}));
  s.editor.set_caret_at(0, 2);
  area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowDown)}, clip);
  const float goal = area::seg_width("uno dos ", 0, 2, m);
  // Down keeps the x of column 2 in "uno dos " and snaps to the nearest column in the row "tres ",
  // offset by that row's start 8.
  EXPECT_EQ(s.editor.cursor.caret.column, 8 + col_from_x_pad_m("tres ", m.pad_izq + goal, m.pad_izq, m));
  // After a vertical move the wanted x is remembered for the next one.
  ASSERT_TRUE(s.x_deseada);
  area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowDown)}, clip);
  area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowDown)}, clip);  // through the short row "x"
  EXPECT_EQ(s.editor.cursor.caret.line, 1u);
  area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowUp)}, clip);
  // The first x is kept through the short row.
  EXPECT_EQ(s.editor.cursor.caret.column, 13 + col_from_x_pad_m("cuatro", m.pad_izq + goal, m.pad_izq, m));
  area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowDown)}, clip);
  // Shift+Down extends the selection and ends the caret at the text's end (1, 1), leaving an
  // anchor.
  area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowDown, Modifiers{.shift = true})}, clip);
  EXPECT_EQ(s.editor.cursor.caret, (brisole_widget_text_editor::state::Position{1, 1}));
  EXPECT_TRUE(s.editor.cursor.anchor);
  EXPECT_TRUE(area::en_ultimo_renglon_visual(s));

  // End on a wrapped row that ends in a space stops before it; on a line's last row, the line end.
  s.editor.set_caret_at(0, 1);
  area::handle_area(s, TextInputEvent{flecha(NamedKey::End)}, clip);
  // The row {0, 0, 8} ends in a space, so End stops at 7, before it.
  EXPECT_EQ(s.editor.cursor.caret.column, 7u);
  s.editor.set_caret_at(0, 14);
  area::handle_area(s, TextInputEvent{flecha(NamedKey::End)}, clip);
  EXPECT_EQ(s.editor.cursor.caret.column, 19u);
  area::handle_area(s, TextInputEvent{flecha(NamedKey::Home)}, clip);
  // Home goes to the start of the current visual row, 13, not of the line.
  EXPECT_EQ(s.editor.cursor.caret.column, 13u);
  // Left and Control moves go to the editor.
  EXPECT_TRUE(area::handle_area(s, TextInputEvent{flecha(NamedKey::ArrowLeft)}, clip));
  EXPECT_EQ(s.editor.cursor.caret.column, 12u);
  // A typed character is inserted at the caret, column 12, just after "tres".
  EXPECT_TRUE(area::handle_area(s, TextInputEvent{KeyEvent{Key::character("z"), "z", {}, false, false}}, clip));
  EXPECT_EQ(s.text(), "uno dos tresz cuatro\nx");
}

TEST(Area, PointerEvents) {
  const Metricas m;
  TextInputState s = TextInputState::multiline();
  s.set_text("abc\ndef");
  MemClipboard clip;
  const float x2 = m.pad_izq + prefix_width_m("abc", 2, m) + 0.1f;
  EXPECT_TRUE(area::handle_area(s, TextInputEvent{PointerDown{x2, m.pad_sup + 19.0f + 1.0f}}, clip));
  EXPECT_EQ(s.editor.cursor.caret, (brisole_widget_text_editor::state::Position{1, 2}));
  EXPECT_TRUE(area::handle_area(s, TextInputEvent{PointerDrag{x2, m.pad_sup + 1.0f, 0.0f, 0.0f}}, clip));
  EXPECT_TRUE(area::handle_area(s, TextInputEvent{PointerDrag{x2, m.pad_sup + 1.0f, 0.0f, 19.0f}}, clip));
  EXPECT_EQ(s.editor.cursor.anchor, (brisole_widget_text_editor::state::Position{0, 2}));
  EXPECT_EQ(s.editor.cursor.caret, (brisole_widget_text_editor::state::Position{1, 2}));
  // DragEnd reports no change but clears the dragging flag.
  EXPECT_FALSE(area::handle_area(s, TextInputEvent{DragEnd{}}, clip));
  EXPECT_FALSE(s.dragging);
  // A negative box width is stored as 0.
  area::fijar_ancho_caja(s, -4.0f);
  EXPECT_EQ(s.ancho_caja->load(), 0.0f);
  EXPECT_EQ(area::avance_en_renglon(s), 1u);  // two rows and no width yet
  s.set_text("abc");
  EXPECT_EQ(area::avance_en_renglon(s), 3u);  // the only row
  EXPECT_GT(area::ancho_caracter(s), 1.0f);
}

}  // namespace
