#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/clipboard.h"
#include "brisole_widget_text_editor_core/cursor.h"
#include "brisole_widget_text_editor_core/edit.h"
#include "brisole_widget_text_editor_core/ops.h"
#include "brisole_widget_text_editor_core/undo.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace {

using brisole_widget_text_editor_core::buffer::Buffer;
using brisole_widget_text_editor_core::buffer::Position;
using brisole_widget_text_editor_core::cursor::Cursor;
using brisole_widget_text_editor_core::ops::EditDelta;
using brisole_widget_text_editor_core::undo::UndoStack;
namespace clipboard = brisole_widget_text_editor_core::clipboard;
namespace unicode = brisole_widget_text_editor_core::unicode;
namespace ops = brisole_widget_text_editor_core::ops;

using Lens = std::vector<std::uint64_t>;

// An empty buffer still has one line, of length 0. Out-of-range positions and offsets clamp to {0,
// 0} and offset 0. char_at gives an empty optional, because no char exists at the end of the text.
TEST(Buffer, EmptyText) {
  const Buffer b;
  EXPECT_EQ(b.len_lines(), 1u);
  EXPECT_EQ(b.line_len_chars(0), 0u);
  EXPECT_EQ(b.line(0), "");
  EXPECT_EQ(b.pos_to_offset(5, 7), 0u);
  EXPECT_EQ(b.offset_to_pos(9), (Position{0, 0}));
  EXPECT_FALSE(b.char_at(0));
  EXPECT_TRUE(b.is_empty());
  EXPECT_EQ(b.line_lens(), Lens{0});
}

// Line rules across break kinds: which breaks count in a line's length and where the
// end-of-line column and the next line's start meet.
TEST(Buffer, LinesAndPositions) {
  struct Case {
    const char* name;
    std::string text;
    Lens lens;
    std::string line0;
    Position pos_in;
    std::uint64_t offset_out;
    std::uint64_t offset_in;
    Position pos_out;
  };
  const std::vector<Case> cases = {
      {"lf", "ab\ncd", {2, 2}, "ab\n", {0, 9}, 2, 3, {1, 0}},
      {"lf second", "ab\ncd", {2, 2}, "ab\n", {1, 1}, 4, 5, {1, 2}},
      {"trailing lf", "ab\n", {2, 0}, "ab\n", {1, 0}, 3, 3, {1, 0}},
      {"cr lf", "a\r\nb", {2, 1}, "a\r\n", {0, 2}, 2, 2, {0, 2}},
      {"cr", "a\rb", {2, 1}, "a\r", {0, 2}, 2, 2, {1, 0}},
      {"cr next line", "a\rb", {2, 1}, "a\r", {1, 0}, 2, 2, {1, 0}},
      {"ls", "a\xE2\x80\xA8" "b", {2, 1}, "a\xE2\x80\xA8", {0, 2}, 2, 2, {1, 0}},
      {"vt ff nel ps", "a\x0B" "b\x0C\xC2\x85\xE2\x80\xA9", {2, 2, 1, 1, 0}, "a\x0B", {4, 3}, 6, 6, {4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Buffer b = Buffer::from_str(c.text);
    EXPECT_EQ(b.len_lines(), c.lens.size());
    EXPECT_EQ(b.line_lens(), c.lens);
    for (std::uint64_t l = 0; l < c.lens.size(); ++l) EXPECT_EQ(b.line_len_chars(l), c.lens[l]);
    EXPECT_EQ(b.line(0), c.line0);
    EXPECT_EQ(b.pos_to_offset(c.pos_in), c.offset_out);
    EXPECT_EQ(b.offset_to_pos(c.offset_in), c.pos_out);
    // Asking for the line one past the last gives an empty line of length zero rather than
    // failing.
    EXPECT_EQ(b.line(c.lens.size()), "");
    EXPECT_EQ(b.line_len_chars(c.lens.size()), 0u);
  }
}

TEST(Buffer, ClampedRangesAndEdits) {
  // Seven chars in 13 bytes, at 1, 2, 3 and 4 bytes for the first four chars. So char_to_byte(3)
  // is 1 + 2 + 3 = 6, and any char or line index past the end clamps to byte 13.
  Buffer b = Buffer::from_str("a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80" "bcd");  // a ñ € emoji b c d
  EXPECT_EQ(b.len_chars(), 7u);
  // A start past the end of the range yields an empty slice rather than a reversed one.
  EXPECT_EQ(b.slice(4, 1), "");
  EXPECT_EQ(b.slice(1, 999), b.text().substr(1));
  EXPECT_EQ(b.char_to_byte(3), 6u);
  EXPECT_EQ(b.char_to_byte(99), 13u);
  EXPECT_EQ(b.line_to_byte(b.len_lines()), 13u);
  EXPECT_EQ(b.line_to_byte(50), 13u);
  EXPECT_EQ(b.char_to_line(99), 0u);
  EXPECT_EQ(b.char_at(3), U'\U0001F600');
  const std::string before = b.text();
  // An empty range and a reversed range both leave the text unchanged.
  b.delete_range(3, 3);
  b.delete_range(5, 2);
  EXPECT_EQ(b.text(), before);
  // An insert offset past the end clamps to the end and appends.
  b.insert(999, "!");
  EXPECT_EQ(b.text(), before + "!");
  // The insert above makes eight chars. Deleting from 5 to a clamped end drops "cd!" and leaves
  // the first five.
  b.delete_range(5, 999);
  EXPECT_EQ(b.slice(0, 99), "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80" "b");
  b.set_text("x\ny");
  EXPECT_EQ(b.len_lines(), 2u);
  b.replace_all("");
  EXPECT_TRUE(b.is_empty());
}

// Every offset survives a round trip through its position, and the one-pass line lengths agree
// with the per-line ones, over random texts mixing every break kind across chunk seams.
TEST(Buffer, PositionRoundTripOnRandomTexts) {
  const std::vector<std::string> pieces = {"a", "\xC3\xB1", "\xF0\x9F\x98\x80", " ", "\n", "\r", "\r\n",
                                           "\x0B", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  // A fixed seed makes every run draw the same texts. The separate "\r" and "\n" pieces can land
  // side by side and form a CRLF out of two draws.
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    std::string text;
    // The first ten rounds use up to 39 pieces and the rest up to 799, so long texts are covered
    // as well as short ones.
    const int n = static_cast<int>(rng() % (round < 10 ? 40 : 800));
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    SCOPED_TRACE(round);
    const Buffer b = Buffer::from_str(text);
    const Lens lens = b.line_lens();
    ASSERT_EQ(lens.size(), b.len_lines());
    for (std::uint64_t l = 0; l < lens.size(); ++l) ASSERT_EQ(lens[l], b.line_len_chars(l));
    // The bound is inclusive because the offset just past the last char is still a valid caret
    // place.
    for (std::uint64_t o = 0; o <= b.len_chars(); ++o) {
      const Position p = b.offset_to_pos(o);
      ASSERT_LE(p.column, b.line_len_chars(p.line)) << o;
      ASSERT_EQ(b.pos_to_offset(p), o) << o;
    }
  }
}

// Each case gives the word start column and the prefix of the word from that start up to the
// clamped column. In "x.a\xC3\xB1o2", column 4 gives start 2 and the two chars "a\xC3\xB1"; the
// '.' stops the scan.
TEST(Buffer, CurrentWordPrefix) {
  struct Case {
    std::string text;
    std::uint64_t line, column;
    std::uint64_t start;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"let foo_bar", 0, 11, 4, "foo_bar"},
      {"let foo_bar", 0, 4, 4, ""},
      {"x.a\xC3\xB1o2", 0, 6, 2, "a\xC3\xB1o2"},
      {"x.a\xC3\xB1o2", 0, 4, 2, "a\xC3\xB1"},
      {"ab\ncd", 0, 9, 0, "ab"},  // the column stops at the line's end, before its LF
      {"ab\ncd", 7, 1, 0, ""},    // past the last line
      {"\xD9\xA3x", 0, 2, 0, "\xD9\xA3x"},  // an Arabic-Indic digit is a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.column));
    // A line past the last one yields start 0 and an empty prefix instead of an error.
    const auto [start, prefix] = Buffer::from_str(c.text).current_word_prefix(c.line, c.column);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(prefix, c.prefix);
  }
}

TEST(Unicode, CharacterData) {
  EXPECT_TRUE(unicode::is_word_char(U'_'));
  EXPECT_TRUE(unicode::is_word_char(U'\u00F1'));
  EXPECT_TRUE(unicode::is_word_char(U'\u2163'));  // Roman numeral four, Nl
  EXPECT_TRUE(unicode::is_word_char(U'\u00BD'));  // one half, No
  EXPECT_FALSE(unicode::is_word_char(U'-'));
  EXPECT_TRUE(unicode::is_white_space(U'\u00A0'));
  EXPECT_FALSE(unicode::is_white_space(U'\u200B'));
  EXPECT_TRUE(unicode::is_uppercase(U'\u00C9'));
  // Lowercasing can grow the text. U+0130 becomes 'i' plus a combining dot, two code points, so
  // the result is longer than the input in bytes.
  EXPECT_EQ(unicode::to_lowercase("\xC3\x89T\xC3\x89 \xC4\xB0"), "\xC3\xA9t\xC3\xA9 i\xCC\x87");
}


// Builds a cursor with no anchor whose preferred column equals its caret column. Comparing a whole
// Cursor to this therefore also checks that a move cleared the anchor and updated preferred_col.
Cursor at(std::uint64_t line, std::uint64_t column) {
  Cursor c;
  c.caret = {line, column};
  c.preferred_col = column;
  return c;
}

TEST(Cursor, CharAndLineMoves) {
  const Buffer b = Buffer::from_str("abcdefgh\nabc\nabcdefghij");
  Cursor c = at(0, 0);
  // Left at the text start and right at the text end leave the cursor where it was.
  c.move_left(b, false);
  EXPECT_EQ(c, at(0, 0));
  c = at(2, 10);
  c.move_right(b, false);
  EXPECT_EQ(c, at(2, 10));
  c = at(0, 8);
  c.move_right(b, false);
  EXPECT_EQ(c, at(1, 0));
  c.move_left(b, false);
  EXPECT_EQ(c, at(0, 8));

  c = at(0, 8);
  c.move_down(b, false);
  EXPECT_EQ(c.caret, (Position{1, 3}));
  c.move_down(b, false);
  EXPECT_EQ(c.caret, (Position{2, 8}));
  c.move_down(b, false);
  EXPECT_EQ(c.caret, (Position{2, 10}));
  EXPECT_EQ(c.preferred_col, 8u);
  c = at(0, 5);
  c.move_up(b, false);
  EXPECT_EQ(c.caret, (Position{0, 0}));
  EXPECT_EQ(c.preferred_col, 5u);

  // A stale column past the line's end: right goes to the next line, left only steps back.
  c = at(1, 7);
  c.move_right(b, false);
  EXPECT_EQ(c.caret, (Position{2, 0}));
  c = at(1, 7);
  c.move_left(b, false);
  EXPECT_EQ(c.caret, (Position{1, 6}));
}

TEST(Cursor, PageMovesKeepPreferredColumn) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "0123456789\n";
  text += "abc";
  const Buffer b = Buffer::from_str(text);
  Cursor c = at(3, 6);
  c.move_page_up(b, 12, false);
  EXPECT_EQ(c.caret, (Position{0, 6}));
  c = at(15, 6);
  c.move_page_down(b, 12, false);
  EXPECT_EQ(c.caret, (Position{20, 3}));
  EXPECT_EQ(c.preferred_col, 6u);
  c = at(5, 2);
  c.move_page_down(b, UINT64_MAX, false);
  EXPECT_EQ(c.caret, (Position{20, 2}));
}

TEST(Cursor, HomeEndAndDocEnd) {
  const Buffer b = Buffer::from_str("    foo\n \t\nx");
  Cursor c = at(0, 6);
  std::vector<std::uint64_t> columns;
  // Repeated Home toggles between the first non-blank column, 4, and column 0.
  for (int i = 0; i < 3; ++i) {
    c.move_home(b, false);
    columns.push_back(c.caret.column);
  }
  EXPECT_EQ(columns, (std::vector<std::uint64_t>{4, 0, 4}));
  c = at(1, 0);
  c.move_home(b, false);
  EXPECT_EQ(c.caret, (Position{1, 2}));  // a blank line's first non-blank is its end
  // A line index past the text still yields column 0.
  c = at(9, 0);
  c.move_home(b, false);
  EXPECT_EQ(c.caret.column, 0u);
  c = at(0, 1);
  c.move_end(b, false);
  EXPECT_EQ(c, at(0, 7));
  c.move_doc_end(b, false);
  EXPECT_EQ(c, at(2, 1));
}

TEST(Cursor, WordMoves) {
  struct Case {
    const char* text;
    Position from;
    bool right;
    Position to;
  };
  const std::vector<Case> cases = {
      {"foo bar", {0, 0}, true, {0, 4}},   {"foo bar", {0, 4}, true, {0, 7}},
      {"foo bar", {0, 7}, false, {0, 4}},  {"foo bar", {0, 4}, false, {0, 0}},
      {"ab\ncd", {1, 0}, false, {1, 0}},   {"ab\ncd", {0, 2}, true, {0, 2}},
      {"ab\n  ..cd", {1, 4}, false, {1, 0}}, {"a.b", {0, 0}, true, {0, 2}},
      {"x\r\ny", {0, 1}, true, {0, 2}},    {"ab\ncd", {0, 99}, true, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.right ? " right" : " left"));
    Cursor cur = at(c.from.line, c.from.column);
    if (c.right) cur.move_word_right(Buffer::from_str(c.text), false);
    else cur.move_word_left(Buffer::from_str(c.text), false);
    EXPECT_EQ(cur.caret, c.to);
    EXPECT_EQ(cur.preferred_col, c.to.column);
  }
}

TEST(Cursor, ExtendAndSelection) {
  const Buffer b = Buffer::from_str("abcdef\nxy");
  // A move without extend drops an existing anchor, even when a selection was active.
  Cursor c = at(0, 5);
  c.anchor = Position{0, 2};
  c.move_left(b, false);
  EXPECT_EQ(c.caret, (Position{0, 4}));
  EXPECT_FALSE(c.anchor);
  EXPECT_FALSE(c.has_selection());

  c = at(0, 1);
  // The first extending move sets the anchor at the caret's old place. Later ones keep it.
  c.move_right(b, true);
  EXPECT_EQ(c.anchor, (Position{0, 1}));
  EXPECT_EQ(c.caret, (Position{0, 2}));
  c.move_right(b, true);
  EXPECT_EQ(c.anchor, (Position{0, 1}));
  EXPECT_TRUE(c.has_selection());
  c.caret = *c.anchor;
  EXPECT_FALSE(c.has_selection());

  const Buffer two = Buffer::from_str("ab\ncd");
  c = at(0, 1);
  c.anchor = Position{1, 2};
  // The range is ordered char offsets whichever end the caret holds. Caret {0, 1} is offset 1, and
  // anchor {1, 2} is 3 + 2 = 5.
  EXPECT_EQ(c.selection_range(two), (std::pair<std::uint64_t, std::uint64_t>{1, 5}));
  c.anchor = Position{9, 9};  // stale: clamped to the end of the text
  EXPECT_EQ(c.selection_range(two), (std::pair<std::uint64_t, std::uint64_t>{1, 5}));
  c.anchor.reset();
  EXPECT_EQ(c.selection_range(two), (std::pair<std::uint64_t, std::uint64_t>{1, 1}));

  // set_caret clamps the line and column and clears the anchor, which is why the result equals
  // at(1, 2).
  c.anchor = Position{0, 0};
  c.set_caret(two, 7, 99);
  EXPECT_EQ(c, at(1, 2));
}

TEST(Cursor, SelectWord) {
  struct Case {
    const char* text;
    std::uint64_t line, column;
    std::optional<Position> anchor;
    Position caret;
  };
  // Clicking a word, a run of spaces or a run of punctuation selects that whole run. The {0, 5}
  // case of "foo  \nx" is at the line's end, past the trailing spaces, and selects nothing.
  // Out-of-range clicks clamp first: {9, 9} in "ab cd" lands on {0, 5} and selects "cd".
  const std::vector<Case> cases = {
      {"foo bar", 0, 1, Position{0, 0}, {0, 3}},  {"foo bar", 0, 3, Position{0, 0}, {0, 3}},
      {"foo bar", 0, 4, Position{0, 4}, {0, 7}},  {"foo bar", 0, 7, Position{0, 4}, {0, 7}},
      {"a  b", 0, 2, Position{0, 1}, {0, 3}},     {"x ==  y", 0, 3, Position{0, 2}, {0, 4}},
      {"foo  \nx", 0, 5, std::nullopt, {0, 5}},   {"a\n\nb", 1, 0, std::nullopt, {1, 0}},
      {"", 3, 3, std::nullopt, {0, 0}},           {"ab\n", 1, 0, std::nullopt, {1, 0}},
      {"a..", 0, 3, Position{0, 1}, {0, 3}},      {"ab cd", 9, 9, Position{0, 3}, {0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.column));
    const Cursor cur = Cursor::select_word(Buffer::from_str(c.text), c.line, c.column);
    EXPECT_EQ(cur.anchor, c.anchor);
    EXPECT_EQ(cur.caret, c.caret);
    EXPECT_EQ(cur.preferred_col, c.caret.column);
  }
}

TEST(Cursor, SelectParagraph) {
  const Buffer b = Buffer::from_str("a\nb\n\nc");
  struct Case {
    std::uint64_t line;
    Position anchor, caret;
  };
  const std::vector<Case> cases = {
      {0, {0, 0}, {1, 1}}, {1, {0, 0}, {1, 1}}, {2, {2, 0}, {2, 0}}, {3, {3, 0}, {3, 1}}, {9, {3, 0}, {3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Cursor cur = Cursor::select_paragraph(b, c.line, 5);
    EXPECT_EQ(cur.anchor, c.anchor);
    EXPECT_EQ(cur.caret, c.caret);
    EXPECT_EQ(cur.preferred_col, c.caret.column);
  }
  // A line of spaces and tabs is blank and ends a block.
  const Cursor cur = Cursor::select_paragraph(Buffer::from_str("x\n \t\ny"), 0, 0);
  EXPECT_EQ(cur.caret, (Position{0, 1}));
}


// A pure insertion at `offset` with the caret moving from before it to after it.
EditDelta typed(std::uint64_t offset, std::string text) {
  EditDelta d;
  d.cursor_before = at(0, offset);
  d.at = offset;
  d.cursor_after = at(0, offset + brisole_widget_text_editor_core::ops::char_count(text));
  d.inserted = std::move(text);
  return d;
}

TEST(UndoStack, TypingCoalescesUntilALineFeed) {
  struct Case {
    const char* name;
    std::vector<EditDelta> deltas;
    std::vector<std::string> entries;  // `inserted` of each undo entry
  };
  // A delta with both removed and inserted text, so it counts as a replacement rather than pure
  // typing.
  EditDelta replace = typed(1, "X");
  replace.removed = "b";
  EditDelta deletion;
  deletion.at = 1;
  deletion.removed = "b";
  // Typing merges only when it starts where the previous insert ended. "ab" ends at 2, so an
  // insert at 1 starts a new entry. "\xC3\xB1\xE2\x82\xAC" is two chars though five bytes, so an
  // insert at 2 merges. An entry that is a lone LF takes no more typing. An insert that starts
  // with LF and carries indent does take the "b" after it.
  const std::vector<Case> cases = {
      {"run", {typed(0, "a"), typed(1, "b"), typed(2, "c")}, {"abc"}},
      {"line feed alone", {typed(0, "a"), typed(1, "\n"), typed(2, "b")}, {"a", "\n", "b"}},
      {"auto-indented newline", {typed(0, "a"), typed(1, "\n  "), typed(4, "b")}, {"a", "\n  b"}},
      {"caret moved", {typed(0, "ab"), typed(1, "c")}, {"ab", "c"}},
      {"replacement not merged", {typed(0, "a"), replace, typed(2, "c")}, {"a", "X", "c"}},
      {"deletion not merged into", {deletion, typed(1, "c")}, {"", "c"}},
      {"multi-byte chars count as chars", {typed(0, "\xC3\xB1\xE2\x82\xAC"), typed(2, "x")}, {"\xC3\xB1\xE2\x82\xAC" "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UndoStack stack;
    for (const auto& d : c.deltas) stack.push_coalesce(d, true);
    std::vector<std::string> got;
    for (const auto& e : stack.undo_entries) got.push_back(e.inserted);
    EXPECT_EQ(got, c.entries);
  }
  // With the merge flag false, push_coalesce never merges, even for adjacent typing.
  UndoStack plain;
  plain.push_coalesce(typed(0, "a"), false);
  plain.push_coalesce(typed(1, "b"), false);
  EXPECT_EQ(plain.undo_entries.size(), 2u);
}

TEST(UndoStack, UndoRedoRestoreTextAndCursor) {
  Buffer b;
  Cursor cur;
  UndoStack stack;
  for (std::uint64_t i = 0; i < 3; ++i) {
    const EditDelta d = typed(i, std::string(1, static_cast<char>('a' + i)));
    d.apply(b, cur);
    stack.push_coalesce(d, true);
  }
  EXPECT_EQ(b.text(), "abc");
  EXPECT_EQ(cur, at(0, 3));
  // The three keystrokes merged into one entry, so a single undo empties the buffer and restores
  // the first cursor_before.
  ASSERT_TRUE(stack.undo(b, cur));
  EXPECT_EQ(b.text(), "");
  EXPECT_EQ(cur, at(0, 0));
  EXPECT_FALSE(stack.undo(b, cur));
  ASSERT_TRUE(stack.redo(b, cur));
  EXPECT_EQ(b.text(), "abc");
  EXPECT_FALSE(stack.redo(b, cur));

  // Undo of a deletion puts the text back and the cursor before; redo removes it again.
  EditDelta del;
  del.at = 1;
  del.removed = "b";
  del.cursor_before = at(0, 2);
  del.cursor_after = at(0, 1);
  del.apply(b, cur);
  stack.push(del);
  EXPECT_EQ(b.text(), "ac");
  ASSERT_TRUE(stack.undo(b, cur));
  EXPECT_EQ(b.text(), "abc");
  EXPECT_EQ(cur, at(0, 2));
  EXPECT_EQ(stack.redo_entries.size(), 1u);
  ASSERT_TRUE(stack.redo(b, cur));
  EXPECT_EQ(b.text(), "ac");
  EXPECT_EQ(cur, at(0, 1));

  // Push and merge both clear the redo list.
  ASSERT_TRUE(stack.undo(b, cur));
  stack.push(typed(3, "d"));
  EXPECT_TRUE(stack.redo_entries.empty());
  ASSERT_TRUE(stack.undo(b, cur));
  stack.push_coalesce(typed(3, "e"), true);
  EXPECT_TRUE(stack.redo_entries.empty());
  EXPECT_FALSE(stack.redo(b, cur));
  stack.clear();
  EXPECT_TRUE(stack.undo_entries.empty());
  EXPECT_EQ(stack.max_entries, 256u);
}

// Offsets 0, 2, 4 and so on keep the entries apart. The 257th push drops the oldest, the one at 0,
// so the front entry is at 2.
TEST(UndoStack, BoundedEntries) {
  UndoStack stack;
  for (std::uint64_t i = 0; i < 257; ++i) stack.push(typed(i * 2, "x"));
  EXPECT_EQ(stack.undo_entries.size(), 256u);
  EXPECT_EQ(stack.undo_entries.front().at, 2u);
  // A capacity of zero stores nothing, through push and push_coalesce alike.
  UndoStack none = UndoStack::with_capacity(0);
  none.push(typed(0, "x"));
  none.push_coalesce(typed(1, "y"), true);
  EXPECT_TRUE(none.undo_entries.empty());
  EXPECT_EQ(UndoStack::with_capacity(1000).max_entries, 1000u);
}

// Deltas replay against changed texts: removal is by char count with the range clamped.
TEST(EditDelta, ClampsAgainstAChangedText) {
  // Offset 5 is past the two-char text, so it clamps to the end. Nothing lies after it, so
  // removing "xyz" removes nothing, and "\xC3\xB1!" is appended.
  Buffer b = Buffer::from_str("ab");
  Cursor cur;
  EditDelta d;
  d.at = 5;
  d.removed = "xyz";
  d.inserted = "\xC3\xB1!";
  d.apply(b, cur);
  EXPECT_EQ(b.text(), "ab\xC3\xB1!");
  d.at = 1;
  // Undo removes char_count(inserted) = 2 chars at 1, "b" and the two-byte char, then puts "xyz"
  // back, giving "axyz!".
  d.undo(b, cur);  // removes two chars at 1, puts "xyz" back
  EXPECT_EQ(b.text(), "axyz!");
  d.at = UINT64_MAX;
  d.apply(b, cur);
  EXPECT_EQ(b.text(), "axyz!\xC3\xB1!");
}

TEST(Clipboard, NullAndMemory) {
  // The memory clipboard keeps only the last value set and is empty until the first set. The null
  // clipboard ignores every set.
  clipboard::MemClipboard mem;
  EXPECT_FALSE(mem.get());
  clipboard::Clipboard& any = mem;
  any.set("x");
  any.set("y");
  EXPECT_EQ(any.get(), "y");
  clipboard::NullClipboard null;
  null.set("x");
  EXPECT_FALSE(null.get());
}

}  // namespace

namespace {

// Malformed bytes reach the buffer through paste and replacement texts. The rope stores one
// U+FFFD per malformed run; every count of the editing code must agree with it, or an undo
// removes the wrong number of chars.
TEST(Utf8Agreement, CountsMatchTheRopeAndUndoRestores) {
  // The same input drives both counts. Any disagreement would show up as a caret column that
  // differs from 2 plus the buffer's char count, or as an undo that leaves the text different from
  // "0123".
  const std::vector<std::string> inputs = {"\x80\x80x", "a\xC3", "\xE2\x82x\xFF\xC3\xA9", "\xED\xA0\x80z",
                                           "\xF4\x90\x80\x80"};
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in);
    const Buffer b = Buffer::from_str(in);
    EXPECT_EQ(ops::char_count(in), b.len_chars());
    Buffer buf = Buffer::from_str("0123");
    Cursor c;
    c.caret = {0, 2};
    const ops::EditDelta d = ops::replace_selection(buf, c, in);
    EXPECT_EQ(c.caret.column, 2 + b.len_chars());
    d.undo(buf, c);
    EXPECT_EQ(buf.text(), "0123");
  }
}

}  // namespace
