/*
 * Tests the pointer and input-method paths of EditorState. Clicks are counted by time gap, line
 * and column to pick caret, word or larger selections, and drags accumulate pixel movement into a
 * selection. Pixel coordinates in a viewport are mapped to positions, clamping outside points to
 * the ends of the text. Preedit and commit events are checked for the outcome codes they return,
 * their effect on text, revision and undo history, and their handling of several cursors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "brisole_widget_text_editor/state.h"
#include "helpers.h"

namespace {

using namespace prueba;
namespace st = brisole_widget_text_editor::state;
using brisole_entrada::ImeEvent;
using std::chrono::milliseconds;

constexpr const char* kTexto = "uno dos\n\nhola mundo cruel\notra linea\n\nfin";

TEST(Pointer, ClickSeries) {
  EditorState e;
  e.set_text(kTexto);
  const st::Instant t0{};
  e.register_click_at(2, 5, t0);
  EXPECT_EQ(e.cursor.caret, (Position{2, 5}));
  EXPECT_FALSE(e.cursor.anchor);
  // A second click 200 ms later on the same line selects the word under it.
  e.register_click_at(2, 6, t0 + milliseconds(200));
  EXPECT_EQ(e.click_count, 2u);
  EXPECT_EQ(e.selected_text(), "mundo");
  // A third click selects a larger range that starts at "hola" and reaches into the next line; a
  // fourth starts a new series.
  e.register_click_at(2, 5, t0 + milliseconds(400));
  EXPECT_EQ(e.click_count, 3u);
  EXPECT_EQ(e.selected_text().value_or("").substr(0, 4), "hola");
  EXPECT_NE(e.selected_text().value_or("").find("otra linea"), std::string::npos);
  e.register_click_at(2, 5, t0 + milliseconds(600));
  EXPECT_EQ(e.click_count, 1u);
  EXPECT_FALSE(e.has_selection());

  struct Case {
    const char* name;
    std::uint64_t line, column;
    int ms;
    std::uint32_t count;
  };
  const std::vector<Case> cases = {
      {"451 ms later", 2, 5, 451, 1},     {"exactly 450 ms", 2, 5, 450, 2},   {"another line", 3, 5, 100, 1},
      {"two columns away", 2, 7, 100, 1}, {"earlier instant", 2, 4, -300, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState f;
    f.set_text(kTexto);
    const st::Instant t{std::chrono::seconds(10)};
    f.register_click_at(2, 5, t);
    f.register_click_at(c.line, c.column, t + milliseconds(c.ms));
    EXPECT_EQ(f.click_count, c.count);
    // Only a double click selects something.
    EXPECT_EQ(f.has_selection(), c.count == 2);
  }
}

TEST(Pointer, ExtendAndDrag) {
  EditorState e;
  e.set_text("ab\ncdefgh");
  e.cursor.set_caret(e.buffer, 0, 1);
  // An out-of-range target clamps to the end of the last line, and the old caret becomes the
  // anchor.
  e.extend_selection_to(99, 99);
  EXPECT_EQ(e.cursor.anchor, (Position{0, 1}));
  EXPECT_EQ(e.cursor.caret, (Position{1, 6}));

  EditorState d;
  d.set_text("abc\nabcdefgh");
  st::EditorMetrics m;
  m.line_height = 16.0f;
  m.char_width = 8.0f;
  d.pointer_drag(m, 30.0f, 31.0f, 0.0f, 0.0f);
  EXPECT_EQ(d.cursor.caret, (Position{1, 3}));  // column 2.5 rounds up, row 1.5 truncates
  // An 8 px move adds one column; the anchor stays at the drag's starting position.
  d.pointer_drag(m, 30.0f, 31.0f, 8.0f, 0.0f);
  EXPECT_EQ(d.cursor.anchor, (Position{1, 3}));
  EXPECT_EQ(d.cursor.caret, (Position{1, 4}));
  d.pointer_drag(m, 30.0f, 31.0f, 0.0f, -16.0f);
  EXPECT_EQ(d.cursor.caret, (Position{0, 3}));  // movement accumulates; clamped to line 0
  // A click ends the drag.
  d.register_click_at(0, 0, st::Instant{});
  EXPECT_FALSE(d.drag.activo);
  // A zero char width saturates; the clamp to the line absorbs it.
  m.char_width = 0.0f;
  d.pointer_drag(m, 500.0f, 20.0f, 0.0f, 0.0f);
  EXPECT_EQ(d.cursor.caret, (Position{0, 3}));
}

TEST(Pointer, ViewportMapping) {
  EditorState e;
  e.set_text("hola\nmundo");
  st::Viewport v;
  v.alto = 100.0f;
  v.ancho = 300.0f;
  const auto [l, c] = e.pos_en(v, 10.0f + 7.2f * 2, 7.0f + 16.8f * 1.5f);
  EXPECT_EQ(l, 1u);
  EXPECT_EQ(c, 2u);
  // Points above and left of the text clamp to its start; points far past the end clamp to the end
  // of the last line while extending from the click.
  e.click_en_at(v, -50.0f, -50.0f, st::Instant{});
  EXPECT_EQ(e.cursor.caret, (Position{0, 0}));
  e.arrastrar_a(v, 900.0f, 900.0f);
  EXPECT_EQ(e.cursor.caret, (Position{1, 5}));
  EXPECT_EQ(e.cursor.anchor, (Position{0, 0}));
}

TEST(InputMethod, PreeditAndCommit) {
  EditorState e;
  // Enabling, disabling and an empty preedit with nothing pending are ignored.
  EXPECT_EQ(e.apply_ime_event(ImeEvent::enabled()), st::kIgnorada);
  EXPECT_EQ(e.apply_ime_event(ImeEvent::disabled()), st::kIgnorada);
  EXPECT_EQ(e.apply_ime_event(ImeEvent::preedit("")), st::kIgnorada);
  // A preedit is shown without entering the text.
  EXPECT_EQ(e.apply_ime_event(ImeEvent::preedit("ka", std::pair<std::size_t, std::size_t>{0, 2})), st::kSinCambio);
  ASSERT_TRUE(e.preedit);
  EXPECT_EQ(e.preedit->text, "ka");
  EXPECT_EQ(e.text(), "");
  const std::uint64_t rev = e.revision;
  // A commit replaces the preedit with text in one revision.
  EXPECT_EQ(e.apply_ime_event(ImeEvent::commit("\xE3\x81\x8B")), st::kCambio);
  EXPECT_FALSE(e.preedit);
  EXPECT_EQ(e.text(), "\xE3\x81\x8B");
  EXPECT_EQ(e.revision, rev + 1);
  e.apply_ime_event(ImeEvent::preedit("x"));
  // The first empty commit clears a preedit, a state change with no text change; the second has
  // nothing to clear.
  EXPECT_EQ(e.apply_ime_event(ImeEvent::commit("")), st::kSinCambio);
  EXPECT_EQ(e.apply_ime_event(ImeEvent::commit("")), st::kIgnorada);
  e.apply_ime_event(ImeEvent::preedit("x"));
  // Disabling the input method drops a pending preedit.
  EXPECT_EQ(e.apply_ime_event(ImeEvent::disabled()), st::kSinCambio);

  // Two cursors: two undo steps, one revision; a line feed goes in even in a one-line field.
  st::EditorOptions o;
  o.single_line = true;
  EditorState f(o);
  f.set_text("ab");
  f.cursor.set_caret(f.buffer, 0, 0);
  f.add_cursor_at(0, 2);
  const std::uint64_t r2 = f.revision;
  // The commit is inserted at both carets, (0, 0) and (0, 2), despite single_line.
  EXPECT_EQ(f.apply_ime_event(ImeEvent::commit("\n")), st::kCambio);
  EXPECT_EQ(f.text(), "\nab\n");
  EXPECT_EQ(f.revision, r2 + 1);
  EXPECT_EQ(f.undo.undo_entries.size(), 2u);
}

}  // namespace
