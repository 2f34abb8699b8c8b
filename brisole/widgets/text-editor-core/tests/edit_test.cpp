#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/cursor.h"
#include "brisole_widget_text_editor_core/edit.h"
#include "brisole_widget_text_editor_core/ops.h"

namespace {

using brisole_widget_text_editor_core::buffer::Buffer;
using brisole_widget_text_editor_core::buffer::Position;
using brisole_widget_text_editor_core::cursor::Cursor;
using brisole_widget_text_editor_core::ops::EditDelta;
namespace ops = brisole_widget_text_editor_core::ops;

using Op = std::function<std::optional<EditDelta>(Buffer&, Cursor&)>;

// Sets preferred_col to the caret column, so an expected cursor built here also requires the
// operation to leave preferred_col at the final column.
Cursor at(std::uint64_t line, std::uint64_t column, std::optional<Position> anchor = std::nullopt) {
  Cursor c;
  c.caret = {line, column};
  c.preferred_col = column;
  c.anchor = anchor;
  return c;
}

// One table row; cursor_after is only read when after holds a text.
struct Case {
  const char* name;
  std::string text;
  Cursor cursor;
  Op op;
  std::optional<std::string> after;  // absent: no delta expected
  Cursor cursor_after = {};
};

// Runs the table and checks the delta's invariant: undo brings the text and cursor back, and
// replaying it gives the edited text again.
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf = Buffer::from_str(c.text);
    Cursor cur = c.cursor;
    const auto d = c.op(buf, cur);
    // With no expected text the operation must decline; checking text and cursor as well catches
    // one that edits and then returns nothing.
    if (!c.after) {
      EXPECT_FALSE(d.has_value());
      EXPECT_EQ(buf.text(), c.text);
      EXPECT_EQ(cur, c.cursor);
      continue;
    }
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(buf.text(), *c.after);
    EXPECT_EQ(cur, c.cursor_after);
    EXPECT_EQ(d->cursor_before, c.cursor);
    EXPECT_EQ(d->cursor_after, cur);
    // Undo writes into a fresh default cursor, so the delta must restore the whole cursor from its
    // own record, not from the caller's state.
    Cursor replay;
    d->undo(buf, replay);
    EXPECT_EQ(buf.text(), c.text);
    EXPECT_EQ(replay, c.cursor);
    d->apply(buf, replay);
    EXPECT_EQ(buf.text(), *c.after);
  }
}

// Adapts an operation that always yields a delta to the optional-returning Op shape of the table.
Op always(EditDelta (*f)(Buffer&, Cursor&)) {
  return [f](Buffer& b, Cursor& c) { return std::optional<EditDelta>(f(b, c)); };
}

TEST(EditOps, ReplaceAndDelete) {
  const Op bs = ops::delete_backward;
  const Op del = ops::delete_forward;
  const Op wbs = ops::delete_word_backward;
  const Op wdel = ops::delete_word_forward;
  // put inserts two chars, one multibyte, so columns count chars: replacing columns 1 to 3 of abcd
  // with xé leaves the caret at column 3, not at a byte offset.
  const Op empty = [](Buffer& b, Cursor& c) { return std::optional(ops::replace_selection(b, c, "")); };
  const Op put = [](Buffer& b, Cursor& c) { return std::optional(ops::replace_selection(b, c, "xé")); };
  run({
      {"replace nothing with nothing, stale column", "ab\ncd", at(0, 9, Position{0, 9}), empty, "ab\ncd", at(0, 2)},
      {"replace selection", "abcd", at(0, 1, Position{0, 3}), put, "axéd", at(0, 3)},
      {"backspace joins lines", "ab\ncd", at(1, 0), bs, "abcd", at(0, 2)},
      {"backspace at 0", "ab", at(0, 0), bs, std::nullopt},
      {"backspace with anchor at caret", "abc", at(0, 2, Position{0, 2}), bs, "ac", at(0, 1)},
      {"backspace takes only LF of CR LF", "a\r\nb", at(1, 0), bs, "a\rb", at(1, 0)},
      {"backspace with selection", "abcd", at(0, 3, Position{0, 1}), bs, "ad", at(0, 1)},
      {"delete joins next line, cursor kept", "ab\ncd", at(0, 7), del, "abcd", at(0, 7)},
      {"delete at end", "ab", at(0, 2), del, std::nullopt},
      {"word back after second word", "foo  bar\n", at(0, 8), wbs, "foo  \n", at(0, 5)},
      {"word back at second word", "foo  bar\n", at(0, 5), wbs, "bar\n", at(0, 0)},
      {"word back at line start", "x\nfoo  bar", at(1, 0), wbs, std::nullopt},
      {"word forward at line start", "foo  bar\n", at(0, 0), wdel, "bar\n", at(0, 0)},
      {"word forward keeps stale column", "ab\nfoo  bar", at(1, 0, Position{1, 0}), wdel, "ab\nbar", at(1, 0)},
      {"word forward before LF", "foo\nbar", at(0, 3), wdel, std::nullopt},
  });
}

// tab and dd bind the spaces flag and indent width into closures; width 0 turns indenting a
// selection into plain deletion and makes dedent decline.
TEST(EditOps, NewlineIndentAndDedent) {
  const auto tab = [](bool spaces, std::uint64_t w) -> Op {
    return [=](Buffer& b, Cursor& c) { return std::optional(ops::indent_or_insert_tab(b, c, spaces, w)); };
  };
  const auto dd = [](bool spaces, std::uint64_t w) -> Op {
    return [=](Buffer& b, Cursor& c) { return ops::dedent(b, c, spaces, w); };
  };
  Cursor block = at(3, 0, Position{1, 0});
  Cursor block_after = at(3, 4, Position{1, 4});
  Cursor dedented = at(2, 3, Position{0, 3});
  dedented.preferred_col = 3;
  run({
      {"newline repeats whole indent", "    foo", at(0, 2), always(ops::insert_newline_auto_indent), "  \n      foo",
       at(1, 4)},
      {"newline indent of tabs and spaces only", "\t x\n", at(0, 3), always(ops::insert_newline_auto_indent),
       "\t x\n\t \n", at(1, 2)},
      {"block indent includes last line at column 0", "a\nb\n\nc\nd", block, tab(true, 4),
       "a\n    b\n    \n    c\nd", block_after},
      {"selection in one line replaced by tab", "abcd", at(0, 3, Position{0, 1}), tab(false, 4), "a\td", at(0, 2)},
      {"width 0 unit deletes selection", "abcd", at(0, 3, Position{0, 1}), tab(true, 0), "ad", at(0, 1)},
      {"dedent two spaces", "  ab", at(0, 3), dd(true, 4), "ab", at(0, 1)},
      {"dedent leaves tab with spaces", "\tab", at(0, 3), dd(true, 4), std::nullopt},
      {"dedent one of two tabs", "\t\tab", at(0, 3), dd(false, 4), "\tab", at(0, 2)},
      {"dedent leaves spaces with tabs", "  ab", at(0, 3), dd(false, 4), std::nullopt},
      {"dedent width 0", "  ab", at(0, 3), dd(true, 0), std::nullopt},
      {"dedent in one line selection", "    ab\n  c", at(0, 6, Position{0, 5}), dd(true, 4), "ab\n  c",
       at(0, 2, Position{0, 1})},
      {"dedent average shift", "    a12\nb1234\n  c12", at(2, 5, Position{0, 5}), dd(true, 4), "a12\nb1234\nc12",
       dedented},
  });
}

// cm builds a toggle for one comment token; an empty token or a selection of only blank lines
// yields no delta.
TEST(EditOps, CommentDuplicateAndMoveLines) {
  const auto cm = [](const char* token) -> Op {
    return [=](Buffer& b, Cursor& c) { return ops::toggle_line_comment(b, c, token); };
  };
  // Tokens go after the indent, followed by a space, and removal takes the token with or without
  // that space; removing three chars from "// abc" takes a caret at column 6 to 3.
  run({
      {"comment three lines", "  foo\n\n  // bar\n", at(2, 1, Position{0, 0}), cm("//"),
       "  // foo\n\n  // // bar\n", at(2, 1)},
      {"uncomment with and without space", "  // a\n//b\n", at(1, 3, Position{0, 0}), cm("//"), "  a\nb\n",
       at(1, 1)},
      {"selection ending at column 0 leaves that line", "a\nb\nc\nd", at(3, 0, Position{1, 0}), cm("#"),
       "a\n# b\n# c\nd", at(3, 0)},
      {"caret column clamped, not moved", "// abc", at(0, 6), cm("//"), "abc", at(0, 3)},
      {"blank lines only", " \n\t\n", at(1, 0, Position{0, 0}), cm("//"), std::nullopt},
      {"empty token", "abc", at(0, 0), cm(""), std::nullopt},
      {"duplicate last line", "a\nbc", at(1, 1, Position{0, 0}), always(ops::duplicate_line), "a\nbc\nbc", at(2, 1)},
      {"duplicate middle line", "ab\nc\n", at(0, 2), always(ops::duplicate_line), "ab\nab\nc\n", at(1, 2)},
      {"move up on line 0", "a\nb", at(0, 0), ops::move_line_up, std::nullopt},
      {"move down on last line", "a\nb", at(1, 0), ops::move_line_down, std::nullopt},
      {"move last line up keeps no final LF", "ab\ncd", at(1, 2), ops::move_line_up, "cd\nab", at(0, 2)},
      {"move down into empty last line", "a\nbc\n", at(1, 2, Position{0, 0}), ops::move_line_down, "a\n\nbc",
       at(2, 2)},
  });
}

// swap_lines_text returns the old two-line text, its char offset and the swapped text without
// editing the buffer; the last line has nothing below to swap with.
TEST(EditOps, SwapLinesTextAndIndentUnit) {
  const Buffer b = Buffer::from_str("ab\ncd");
  const auto s = ops::swap_lines_text(b, 0);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(std::get<0>(*s), "ab\ncd");
  EXPECT_EQ(std::get<1>(*s), 0u);
  EXPECT_EQ(std::get<2>(*s), "cd\nab");
  EXPECT_FALSE(ops::swap_lines_text(b, 1).has_value());
  // Other line breaks: the line count and the kind of break stay.
  struct Case {
    const char* text;
    std::uint64_t line;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"a\r\nb", 0, "b\r\na"},          {"a\rb", 0, "b\ra"},
      {"a\xE2\x80\xA8" "b", 0, "b\xE2\x80\xA8" "a"}, {"a\r\nb\n", 0, "b\na\r\n"},
      {"x\na\r\nb", 1, "x\nb\r\na"},  {"a\x0c" "b", 0, "b\x0c" "a"},
      // A lone CR would meet an LF, inside the two lines, before them or after them: it becomes
      // CR LF and no line is lost.
      {"\ny\rz", 0, "y\r\n\nz"},     {"a\rx\n\nz", 1, "a\r\n\nx\nz"}, {"x\ry\n\n", 0, "y\nx\r\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer buf = Buffer::from_str(c.text);
    const auto swapped = ops::swap_lines_text(buf, c.line);
    ASSERT_TRUE(swapped.has_value());
    const auto& [old_text, start, new_text] = *swapped;
    // Splicing new_text at start over char_count(old_text) chars must give the expected text, so
    // the offset and replaced length are both in chars.
    EXPECT_EQ(buf.slice(0, start) + new_text + buf.slice(start + ops::char_count(old_text), buf.len_chars()), c.want);
    Cursor cur = at(c.line + 1, 0);
    ASSERT_TRUE(ops::move_line_up(buf, cur).has_value());
    EXPECT_EQ(buf.text(), c.want);
    EXPECT_EQ(buf.len_lines(), Buffer::from_str(c.text).len_lines());
  }
  EXPECT_EQ(ops::indent_str(true, 3), "   ");
  EXPECT_EQ(ops::indent_str(false, 8), "\t");
}

// Moving any line up or down in any text of up to four lines, each empty or "x" or "y" and ended
// by LF, CR or CR LF (the last also by nothing): the line count stays, the two lines' texts trade
// places and every other line keeps its text; undo gives the text back. A lone CR that the swap
// puts before an LF ("\ny\rz" moving its first line down) must not pair with it.
TEST(EditOps, LineMovesKeepEveryBreakWhateverTheMix) {
  const std::vector<std::string> texts = {"", "x", "y"};
  const std::vector<std::string> breaks = {"\n", "\r", "\r\n"};
  // Each line's text with trailing CR and LF stripped, so breaks don't count as content.
  auto texts_of = [](const Buffer& b) {
    std::vector<std::string> out;
    for (std::uint64_t l = 0; l < b.len_lines(); ++l) {
      std::string line = b.line(l);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out.push_back(line);
    }
    return out;
  };
  // all starts as the empty prefix; each pass appends one line of 3 texts times 3 breaks, giving
  // 9^n prefixes after pass n, each finished by one of 3 unbroken tails, so 19683 texts at four
  // lines.
  std::vector<std::string> all = {""};
  for (int lines = 1; lines <= 4; ++lines) {
    std::vector<std::string> next;
    for (const std::string& head : all)
      for (const std::string& t : texts)
        for (const std::string& br : breaks) next.push_back(head + t + br);
    all = next;
    for (const std::string& body : all)
      for (const std::string& tail : texts) {
        const std::string text = body + tail;
        const Buffer start = Buffer::from_str(text);
        const std::vector<std::string> before = texts_of(start);
        for (std::uint64_t l = 0; l < start.len_lines(); ++l)
          for (const bool down : {false, true}) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(text) << " line " << l << (down ? " down" : " up"));
            Buffer buf = start;
            Cursor c = at(l, 1);
            const std::optional<EditDelta> d = down ? ops::move_line_down(buf, c) : ops::move_line_up(buf, c);
            // For l = 0 moving up this wraps around, but that case is declined and skipped before
            // other is used.
            const std::uint64_t other = down ? l + 1 : l - 1;
            if (down ? l + 1 == start.len_lines() : l == 0) {
              EXPECT_FALSE(d.has_value());
              continue;
            }
            ASSERT_TRUE(d.has_value());
            std::vector<std::string> want = before;
            std::swap(want[l], want[other]);
            ASSERT_EQ(texts_of(buf), want) << testing::PrintToString(buf.text());
            EXPECT_EQ(c.caret.line, other);
            Cursor back;
            d->undo(buf, back);
            ASSERT_EQ(buf.text(), text);
          }
      }
  }
}

// Editing with several cursors goes from the largest offset down, so each edit leaves the
// offsets of the cursors still to edit unchanged.
TEST(EditOps, MultiCursorEditsFromLargestOffsetDown) {
  Buffer buf = Buffer::from_str("foo bar\nbaz qux\nend");
  // Caret offsets are 3, 15, 11 and 16; sorted descending they run 16, 15, 11, 3, so each
  // insertion lies after every cursor still waiting.
  std::vector<Cursor> cursors = {at(0, 3), at(1, 7), at(1, 3), at(2, 0)};
  std::sort(cursors.begin(), cursors.end(), [&](const Cursor& a, const Cursor& b) {
    return buf.pos_to_offset(a.caret) > buf.pos_to_offset(b.caret);
  });
  std::vector<EditDelta> deltas;
  for (auto& c : cursors) deltas.push_back(ops::replace_selection(buf, c, "!"));
  EXPECT_EQ(buf.text(), "foo! bar\nbaz! qux!\n!end");
  // Undone in reverse order, the text comes back exactly.
  for (auto it = deltas.rbegin(); it != deltas.rend(); ++it) {
    Cursor c;
    it->undo(buf, c);
  }
  EXPECT_EQ(buf.text(), "foo bar\nbaz qux\nend");

  Buffer lines = Buffer::from_str("a\n  b\n  c\n");
  std::vector<Cursor> carets = {at(2, 0), at(1, 0)};
  for (auto& c : carets) ASSERT_TRUE(ops::dedent(lines, c, true, 2).has_value());
  EXPECT_EQ(lines.text(), "a\nb\nc\n");
}

}  // namespace
