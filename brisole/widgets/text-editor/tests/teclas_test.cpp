/*
 * Drives `EditorState::apply_key` and `apply_key_with_clipboard` with keystrokes built by the
 * `tecla` and `nombrada` helpers, and checks the answer (`kIgnorada`, `kSinCambio` or `kCambio`)
 * along with the resulting text, carets, selection and revision. Most tests send keys in sequence
 * on one state, so each assertion depends on the state the earlier keys left behind. The cases
 * cover auto-pairing, single-line fields, control shortcuts, refusal of control chars, extra
 * cursors, line moves, wrapped rows and guard lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisole_widget_text_editor/state.h"
#include "helpers.h"

namespace {

using namespace prueba;
namespace st = brisole_widget_text_editor::state;
using brisole_widget_text_editor_core::clipboard::MemClipboard;
using st::Cursor;

TEST(Keys, ReleaseEscapeAndMovesAnswer) {
  EditorState e = con_texto("abc\ndef", {0, 0});
  KeyEvent release = tecla("x");
  // A release event is ignored even for a printable key, and the text stays as it was.
  release.released = true;
  EXPECT_EQ(e.apply_key(release), st::kIgnorada);
  EXPECT_EQ(e.text(), "abc\ndef");
  // Escape with no extra cursors has nothing to clear, so it is ignored.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Escape)), st::kIgnorada);
  e.add_cursor_at(1, 0);
  e.add_cursor_at(1, 2);
  // With extra cursors, Escape is handled even with Shift held: it drops them all and answers
  // `kSinCambio` because the text is untouched.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Escape, kShift)), st::kSinCambio);
  EXPECT_TRUE(e.extra_cursors.empty());
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::ArrowLeft)), st::kSinCambio);  // nothing moves, still handled
  EXPECT_EQ(e.cursor.caret, (Position{0, 0}));
  const std::uint64_t rev = e.revision;
  // Backspace at (0, 0) has nothing to delete, so it is ignored and the revision must stay at
  // `rev`; the `rev + 1` check below relies on that.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Backspace)), st::kIgnorada);
  e.cursor.set_caret(e.buffer, 0, 1);
  // With the caret at column 1, Backspace removes the "a" and bumps the revision by exactly one.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Backspace)), st::kCambio);
  EXPECT_EQ(e.revision, rev + 1);
  EXPECT_EQ(e.text(), "bc\ndef");
}

TEST(Keys, AutoPairTable) {
  struct Case {
    const char* name;
    const char* text;
    Position caret;
    const char* typed;
    const char* want;
    // Caret column after the key. For "open at end", "f" with the caret at 1 plus "(" gives "f()"
    // with the caret at 2, between the pair.
    std::uint64_t want_col;
    std::uint8_t answer;
  };
  // The cases show these rules. An opener pairs at the end of text or before a space, but not
  // before a letter or underscore. A closer typed just before the same char steps over it and
  // answers `kSinCambio`. An apostrophe pairs only when it does not follow a letter.
  const std::vector<Case> cases = {
      {"open at end", "f", {0, 1}, "(", "f()", 2, st::kCambio},
      {"step over close", "f()", {0, 2}, ")", "f()", 3, st::kSinCambio},
      {"before a letter", "x", {0, 0}, "(", "(x", 1, st::kCambio},
      {"before underscore", "_", {0, 0}, "[", "[_", 1, st::kCambio},
      {"apostrophe after letter", "a", {0, 1}, "'", "a'", 2, st::kCambio},
      {"apostrophe after space", "a ", {0, 2}, "'", "a ''", 3, st::kCambio},
      {"apostrophe at start", "", {0, 0}, "'", "''", 1, st::kCambio},
      {"backtick pairs", "", {0, 0}, "`", "``", 1, st::kCambio},
      {"close not followed by itself", "a", {0, 1}, "]", "a]", 2, st::kCambio},
      {"quote steps over quote", "\"\"", {0, 1}, "\"", "\"\"", 2, st::kSinCambio},
      {"brace before space", "a b", {0, 1}, "{", "a{} b", 2, st::kCambio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState e = con_texto(c.text, c.caret);
    EXPECT_EQ(e.apply_key(tecla(c.typed)), c.answer);
    EXPECT_EQ(e.text(), c.want);
    EXPECT_EQ(e.cursor.caret.column, c.want_col);
  }
  // A pair is one undo step, and what is typed inside is another.
  EditorState e = con_texto("", {0, 0});
  e.apply_key(tecla("("));
  e.apply_key(tecla("a"));
  e.apply_key(tecla("b"));
  EXPECT_EQ(e.text(), "(ab)");
  // The first undo removes only "ab" and leaves "()"; the second removes the pair. So inserting
  // the opener and its closer is one step, and the typed run is another.
  e.apply_key(tecla("z", kCtrl));
  EXPECT_EQ(e.text(), "()");
  e.apply_key(tecla("z", kCtrl));
  EXPECT_EQ(e.text(), "");
}

// With a selection, the opener replaces the selected "bc" and gets no closer, giving "a[".
TEST(Keys, NoPairingWithSelectionOrExtraCursors) {
  EditorState e = con_texto("abc", {0, 3});
  e.cursor.anchor = Position{0, 1};
  EXPECT_EQ(e.apply_key(tecla("[")), st::kCambio);
  EXPECT_EQ(e.text(), "a[");
  EditorState f = con_texto("ab\ncd", {0, 2});
  // With an extra cursor, every caret gets a bare "{" and no closer.
  f.add_cursor_at(1, 2);
  EXPECT_EQ(f.apply_key(tecla("{")), st::kCambio);
  EXPECT_EQ(f.text(), "ab{\ncd{");
}

TEST(Keys, SingleLineEnterAndPaste) {
  st::EditorOptions o;
  o.single_line = true;
  EditorState e(o);
  // A single-line field refuses Enter because it cannot hold a line break.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Enter)), st::kIgnorada);
  MemClipboard clip;
  clip.set(
      "a\r\nb\xE2\x80\xA8"
      "c\x0C");
  // Pasting into a single-line field turns the CR LF pair into two spaces, giving "a  b". The
  // other bytes come through unchanged.
  EXPECT_EQ(e.apply_key_with_clipboard(tecla("v", kCtrl), clip), st::kCambio);
  EXPECT_EQ(e.text(),
            "a  b\xE2\x80\xA8"
            "c\x0C");
  // Typed text holding a form feed is refused, even though the same byte was kept when pasted.
  EXPECT_EQ(e.apply_key(KeyEvent{Key::character("x"), "x\x0C", {}, false, false}), st::kIgnorada);
  // Pairing is off in a single-line field.
  EditorState g(o);
  g.apply_key(tecla("("));
  EXPECT_EQ(g.text(), "(");
}

TEST(Keys, ControlTable) {
  MemClipboard clip;
  EditorState e = con_texto("hola mundo", {0, 4});
  // Copying with no selection has nothing to copy and is ignored.
  EXPECT_EQ(e.apply_key_with_clipboard(tecla("c", kCtrl), clip), st::kIgnorada);
  // Ctrl+Alt+A is not select-all: it is ignored and no selection appears.
  EXPECT_EQ(e.apply_key(tecla("a", kCtrlAlt)), st::kIgnorada);
  EXPECT_FALSE(e.has_selection());
  // The uppercase letter with Shift still selects all; with the text unchanged, the answer is
  // `kSinCambio`.
  EXPECT_EQ(e.apply_key(tecla("A", kCtrlShift)), st::kSinCambio);
  EXPECT_EQ(e.selected_text(), "hola mundo");
  EXPECT_EQ(e.apply_key(tecla("a", Modifiers{.meta = true})), st::kSinCambio);  // Super acts as Control
  EXPECT_EQ(e.apply_key_with_clipboard(tecla("x", kCtrl), clip), st::kCambio);
  EXPECT_EQ(clip.contents, "hola mundo");
  EXPECT_EQ(e.text(), "");
  // Paste through `apply_key` has no clipboard to read, so it is ignored.
  EXPECT_EQ(e.apply_key(tecla("v", kCtrl)), st::kIgnorada);  // no clipboard
  EXPECT_EQ(e.apply_key_with_clipboard(tecla("v", kCtrl), clip), st::kCambio);
  // Uppercase "V" pastes like "v", so the text now holds two copies.
  EXPECT_EQ(e.apply_key_with_clipboard(tecla("V", kCtrl), clip), st::kCambio);
  EXPECT_EQ(e.text(), "hola mundohola mundo");
  // One undo removes only the second paste, so each paste is its own undo step.
  EXPECT_EQ(e.apply_key(tecla("z", kCtrl)), st::kCambio);
  EXPECT_EQ(e.text(), "hola mundo");
  EXPECT_EQ(e.apply_key(tecla("Z", kCtrlShift)), st::kCambio);
  EXPECT_EQ(e.text(), "hola mundohola mundo");
  EXPECT_EQ(e.apply_key(tecla("z", kCtrl)), st::kCambio);
  // After an undo, Ctrl+Y redoes it. The next Ctrl+Y has nothing left to redo and is ignored.
  EXPECT_EQ(e.apply_key(tecla("y", kCtrl)), st::kCambio);
  EXPECT_EQ(e.apply_key(tecla("y", kCtrl)), st::kIgnorada);
  // An unbound letter is ignored. A key text longer than one byte is ignored as well.
  EXPECT_EQ(e.apply_key(tecla("q", kCtrl)), st::kIgnorada);
  EXPECT_EQ(e.apply_key(tecla("\xC3\xB1", kCtrl)), st::kIgnorada);  // more than one byte

  EditorState empty;
  // A fresh state has no history, so undo is ignored.
  EXPECT_EQ(empty.apply_key(tecla("z", kCtrl)), st::kIgnorada);
  EditorState d = con_texto("x", {0, 1});
  // Ctrl+D duplicates the caret's line and leaves the caret on the copy. That is why Ctrl+/ then
  // prefixes the second line with "// ".
  EXPECT_EQ(d.apply_key(tecla("d", kCtrl)), st::kCambio);
  EXPECT_EQ(d.text(), "x\nx");
  EXPECT_EQ(d.apply_key(tecla("/", kCtrl)), st::kCambio);
  EXPECT_EQ(d.text(), "x\n// x");
}

TEST(Keys, TypedTextRefusesControlChars) {
  struct Case {
    const char* text;
    std::uint8_t answer;
  };
  // A string is refused as a whole when any char in it is refused, as with "a" followed by a
  // refused char. A tab and an empty string are refused too, while a non-control multi-byte char
  // is inserted.
  const std::vector<Case> cases = {{"\x7F", st::kIgnorada}, {"a\xC2\x85", st::kIgnorada}, {"\xC2\x9F", st::kIgnorada},
                                   {"\t", st::kIgnorada},   {"\xC2\xA0", st::kCambio},    {"", st::kIgnorada}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EditorState e;
    EXPECT_EQ(e.apply_key(KeyEvent{Key::character("k"), c.text, {}, false, false}), c.answer);
  }
  EditorState e;
  // A key with no text has nothing to insert.
  EXPECT_EQ(e.apply_key(KeyEvent{Key::character("k"), std::nullopt, {}, false, false}), st::kIgnorada);
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Space, {}, " ")), st::kCambio);
  // Space with Control is not typed text and is ignored; the final " " shows that only the
  // unmodified Space inserted anything.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Space, kCtrl, " ")), st::kIgnorada);
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::F5)), st::kIgnorada);
  EXPECT_EQ(e.text(), " ");
}

TEST(Keys, AddingCursorsAndDocumentEnds) {
  EditorState e = con_texto("a\nb\nc", {0, 0});
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::ArrowUp, kCtrlAlt)), st::kIgnorada);
  // Ctrl+Alt+Down adds an extra cursor on the line below the primary and answers `kSinCambio`.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::ArrowDown, kCtrlAlt)), st::kSinCambio);
  ASSERT_EQ(e.extra_cursors.size(), 1u);
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{1, 0}));
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::ArrowDown, kCtrlAlt)), st::kSinCambio);
  EXPECT_EQ(e.extra_cursors.size(), 1u);  // the primary did not move
  e.cursor.set_caret(e.buffer, 2, 0);
  // From the last line there is no line below, so nothing is added.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::ArrowDown, kCtrlAlt)), st::kIgnorada);
  // Ctrl+Home moves the caret to the document start and drops every extra cursor.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Home, kCtrl)), st::kSinCambio);
  EXPECT_TRUE(e.extra_cursors.empty());
  EXPECT_EQ(e.cursor.caret, (Position{0, 0}));
  e.apply_key(nombrada(NamedKey::End, kCtrlShift));
  EXPECT_EQ(e.selected_text(), "a\nb\nc");
  // Alt alone moves lines; Control+Up moves the caret.
  EditorState f = con_texto("a\nb", {1, 0});
  EXPECT_EQ(f.apply_key(nombrada(NamedKey::ArrowUp, kAlt)), st::kCambio);
  EXPECT_EQ(f.text(), "b\na");
  EXPECT_EQ(f.apply_key(nombrada(NamedKey::ArrowDown, kCtrl)), st::kSinCambio);
  EXPECT_EQ(f.cursor.caret.line, 1u);
  // Alt+Down with two cursors over a mix of breaks: each caret's line moves, no break pairs with
  // another, and undoing both moves gives the text back.
  EditorState g = con_texto("\ny\rz\r\nw\rv", {0, 0});
  g.add_cursor_at(3, 0);
  EXPECT_EQ(g.apply_key(nombrada(NamedKey::ArrowDown, kAlt)), st::kCambio);
  EXPECT_EQ(g.line_count(), 5u);
  EXPECT_EQ(g.text(), "y\r\n\nz\r\nv\rw");
  EXPECT_EQ(g.cursor.caret, (Position{1, 0}));
  ASSERT_EQ(g.extra_cursors.size(), 1u);
  EXPECT_EQ(g.extra_cursors[0].caret, (Position{4, 0}));
  // Both undos report a change before the original text, with its original breaks, comes back.
  EXPECT_EQ(g.apply_key(tecla("z", kCtrl)), st::kCambio);
  EXPECT_EQ(g.apply_key(tecla("z", kCtrl)), st::kCambio);
  EXPECT_EQ(g.text(), "\ny\rz\r\nw\rv");
}

TEST(Keys, SeveralCursorsOneRevisionAndFollowTheText) {
  EditorState e = con_texto("abcdefg", {0, 2});
  e.add_cursor_at(0, 5);
  const std::uint64_t rev = e.revision;
  // Backspace at columns 2 and 5 removes "b" and "e" in one revision. The primary goes to 1. The
  // extra goes from 5 to 3: one for its own deletion and one for the deletion before it.
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Backspace)), st::kCambio);
  EXPECT_EQ(e.text(), "acdfg");
  EXPECT_EQ(e.revision, rev + 1);
  EXPECT_EQ(e.cursor.caret, (Position{0, 1}));
  ASSERT_EQ(e.extra_cursors.size(), 1u);
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{0, 3}));  // followed the removal before it
  // Several edits on one line: every caret stays right after what it typed.
  e.apply_key(tecla("X"));
  e.apply_key(tecla("Y"));
  EXPECT_EQ(e.text(), "aXYcdXYfg");
  EXPECT_EQ(e.cursor.caret, (Position{0, 3}));
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{0, 7}));
  // A line break typed above a cursor moves it down a line.
  EditorState g = con_texto("ab\ncd", {0, 1});
  g.add_cursor_at(1, 1);
  g.apply_key(nombrada(NamedKey::Enter));
  EXPECT_EQ(g.text(), "a\nb\nc\nd");
  EXPECT_EQ(g.cursor.caret, (Position{1, 0}));
  EXPECT_EQ(g.extra_cursors[0].caret, (Position{3, 0}));
}

// Paste, cut, undo and redo change the text at the primary cursor alone; the extra cursors keep
// their chars.
TEST(Keys, ExtraCursorsFollowPrimaryOnlyEdits) {
  MemClipboard clip;
  // The paste lands only at the primary, at (0, 1). Its single break pushes the extra from (1, 1)
  // down to (2, 1); the extra's column is unchanged because the paste is on an earlier line.
  clip.set("XY\n");
  EditorState e = con_texto("ab\ncd", {0, 1});
  e.add_cursor_at(1, 1);
  EXPECT_EQ(e.apply_key_with_clipboard(tecla("v", kCtrl), clip), st::kCambio);
  EXPECT_EQ(e.text(), "aXY\nb\ncd");
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{2, 1}));
  EXPECT_EQ(e.apply_key(tecla("z", kCtrl)), st::kCambio);
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{1, 1}));
  EXPECT_EQ(e.apply_key(tecla("y", kCtrl)), st::kCambio);
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{2, 1}));
  e.cursor.set_caret(e.buffer, 0, 0);
  e.extend_selection_to(1, 0);
  // Cutting (0, 0) to (1, 0) removes "aXY\n", one line, so the extra goes back from (2, 1) to (1,
  // 1).
  EXPECT_EQ(e.apply_key_with_clipboard(tecla("x", kCtrl), clip), st::kCambio);
  EXPECT_EQ(e.text(), "b\ncd");
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{1, 1}));
}

TEST(Keys, WrappedRowsAndGuardLines) {
  EditorState e;
  e.set_text("aaaa bbbb cccc dddd eeee ffff\nxy");
  e.set_ajuste(true);
  e.preparar_ajuste(20.0f + 10 * 7.2f, st::kMetricasPorDefecto);  // 10 columns
  ASSERT_TRUE(e.mapa_ajuste);
  e.cursor.set_caret(e.buffer, 0, 2);
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::ArrowDown)), st::kSinCambio);
  EXPECT_EQ(e.cursor.caret, (Position{0, 12}));  // the next row of the same line, same offset in it
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::End)), st::kSinCambio);
  EXPECT_EQ(e.cursor.caret, (Position{0, 19}));  // the row's last char, not the wrap point
  EXPECT_EQ(e.apply_key(nombrada(NamedKey::Home)), st::kSinCambio);
  EXPECT_EQ(e.cursor.caret, (Position{0, 10}));
  e.set_ajuste(false);
  e.apply_key(nombrada(NamedKey::ArrowDown));
  EXPECT_EQ(e.cursor.caret.line, 1u);

  EditorState g = con_texto("a\nb\nc", {0, 0});
  g.set_guard_lines({1});
  g.apply_key(nombrada(NamedKey::ArrowDown));
  EXPECT_EQ(g.cursor.caret.line, 2u);
  EditorState h = con_texto("a\nb", {0, 0});
  h.set_guard_lines({1});
  h.apply_key(nombrada(NamedKey::ArrowDown));
  EXPECT_EQ(h.cursor.caret.line, 0u);
}

}  // namespace
