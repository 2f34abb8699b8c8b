#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/clipboard.h"
#include "brisole_widget_text_editor_core/cursor.h"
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

using Lens = std::vector<std::uint64_t>;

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
    EXPECT_EQ(b.line(c.lens.size()), "");
    EXPECT_EQ(b.line_len_chars(c.lens.size()), 0u);
  }
}

TEST(Buffer, ClampedRangesAndEdits) {
  Buffer b = Buffer::from_str("a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80" "bcd");  // a ñ € emoji b c d
  EXPECT_EQ(b.len_chars(), 7u);
  EXPECT_EQ(b.slice(4, 1), "");
  EXPECT_EQ(b.slice(1, 999), b.text().substr(1));
  EXPECT_EQ(b.char_to_byte(3), 6u);
  EXPECT_EQ(b.char_to_byte(99), 13u);
  EXPECT_EQ(b.line_to_byte(b.len_lines()), 13u);
  EXPECT_EQ(b.line_to_byte(50), 13u);
  EXPECT_EQ(b.char_to_line(99), 0u);
  EXPECT_EQ(b.char_at(3), U'\U0001F600');
  const std::string before = b.text();
  b.delete_range(3, 3);
  b.delete_range(5, 2);
  EXPECT_EQ(b.text(), before);
  b.insert(999, "!");
  EXPECT_EQ(b.text(), before + "!");
  b.delete_range(5, 999);
  EXPECT_EQ(b.slice(0, 99), "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80" "b");
  b.set_text("x\ny");
  EXPECT_EQ(b.len_lines(), 2u);
  b.replace_all("");
  EXPECT_TRUE(b.is_empty());
}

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
  EXPECT_EQ(unicode::to_lowercase("\xC3\x89T\xC3\x89 \xC4\xB0"), "\xC3\xA9t\xC3\xA9 i\xCC\x87");
}

}  // namespace
