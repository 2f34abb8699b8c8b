/*
 * Moves a caret by char, line, page, word and line or document end, with an optional anchor
 * marking the other end of a selection. Every move first calls begin_move: a plain move drops the
 * anchor, while an extending move pins it at the caret before the caret moves. preferred_col is
 * the column that vertical moves aim for. Horizontal moves set it; up, down and page moves read it
 * and leave it unchanged. select_word and select_paragraph build a fresh Cursor from a click
 * position, with LF kept apart from word chars and white space.
 */
#include "brisole_widget_text_editor_core/cursor.h"

#include <algorithm>

#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_editor_core::cursor {

namespace {

// LF is a class of its own, so a word selection never spans lines.
enum class CharClass { Word, Space, LineFeed, Other };

CharClass class_of(char32_t c) {
  if (c == U'\n') return CharClass::LineFeed;
  if (unicode::is_word_char(c)) return CharClass::Word;
  if (unicode::is_white_space(c)) return CharClass::Space;
  return CharClass::Other;
}

bool is_word_at(const Buffer& buf, std::uint64_t offset) {
  const auto c = buf.char_at(offset);
  return c && unicode::is_word_char(*c);
}

std::uint64_t last_line(const Buffer& buf) { return buf.len_lines() - 1; }

}  // namespace

// The anchor is set only when none exists yet, so a series of extending moves keeps the first
// anchor.
void Cursor::begin_move(bool extend) {
  if (!extend) {
    anchor.reset();
  } else if (!anchor) {
    anchor = caret;
  }
}

void Cursor::move_left(const Buffer& buf, bool extend) {
  begin_move(extend);
  if (caret.column > 0) {
    --caret.column;
  } else if (caret.line > 0) {
    --caret.line;
    // From column 0 the caret goes to the end of the previous line's text.
    caret.column = buf.line_len_chars(caret.line);
  }
  preferred_col = caret.column;
}

void Cursor::move_right(const Buffer& buf, bool extend) {
  begin_move(extend);
  if (caret.column < buf.line_len_chars(caret.line)) {
    ++caret.column;
  } else if (caret.line < last_line(buf)) {
    ++caret.line;
    caret.column = 0;
  }
  preferred_col = caret.column;
}

void Cursor::move_up(const Buffer& buf, bool extend) {
  begin_move(extend);
  if (caret.line > 0) {
    --caret.line;
    // Aims at preferred_col, not the current column. With preferred_col 10 and line lengths 3 then
    // 12, two moves down land on columns 3 and then 10.
    caret.column = std::min(buf.line_len_chars(caret.line), preferred_col);
  } else {
    // On the first line the caret goes to column 0 but preferred_col is kept.
    caret.column = 0;
  }
}

void Cursor::move_down(const Buffer& buf, bool extend) {
  begin_move(extend);
  if (caret.line < last_line(buf)) {
    ++caret.line;
    caret.column = std::min(buf.line_len_chars(caret.line), preferred_col);
  } else {
    caret.column = buf.line_len_chars(caret.line);
  }
}

void Cursor::move_page_up(const Buffer& buf, std::uint64_t page, bool extend) {
  begin_move(extend);
  // Clamped at 0 to avoid unsigned wrap.
  caret.line = caret.line > page ? caret.line - page : 0;
  caret.column = std::min(buf.line_len_chars(caret.line), preferred_col);
}

void Cursor::move_page_down(const Buffer& buf, std::uint64_t page, bool extend) {
  begin_move(extend);
  const std::uint64_t last = last_line(buf);
  // The test caret.line < last keeps last - caret.line from wrapping when the caret line is stale.
  caret.line = caret.line < last && last - caret.line > page ? caret.line + page : last;
  caret.column = std::min(buf.line_len_chars(caret.line), preferred_col);
}

// Toggles between the first char that is not white space and column 0. On "   x" the caret goes to
// 3, and a second press goes to 0.
void Cursor::move_home(const Buffer& buf, bool extend) {
  begin_move(extend);
  const std::uint64_t len = buf.line_len_chars(caret.line);
  std::uint64_t leading = 0;
  // A stale line past the end has no chars to count.
  if (caret.line < buf.len_lines()) {
    const std::uint64_t start = buf.pos_to_offset(caret.line, 0);
    // Bounded by the line's length: counting stops at its end whatever follows.
    while (leading < len) {
      const auto c = buf.char_at(start + leading);
      if (!c || *c == U'\n' || !unicode::is_white_space(*c)) break;
      ++leading;
    }
  }
  const std::uint64_t first = std::min(leading, len);
  caret.column = caret.column == first ? 0 : first;
  preferred_col = caret.column;
}

void Cursor::move_end(const Buffer& buf, bool extend) {
  begin_move(extend);
  caret.column = buf.line_len_chars(caret.line);
  preferred_col = caret.column;
}

void Cursor::move_doc_end(const Buffer& buf, bool extend) {
  begin_move(extend);
  caret.line = last_line(buf);
  caret.column = buf.line_len_chars(caret.line);
  preferred_col = caret.column;
}

void Cursor::move_word_left(const Buffer& buf, bool extend) {
  begin_move(extend);
  std::uint64_t p = buf.pos_to_offset(caret);
  // Skips non-word chars backwards but stops at an LF, then skips the word. On "foo  bar", from 8
  // the caret goes to 5, and from 5 it goes to 0. At column 0 of a line the LF before it stops
  // both loops, so the caret does not move.
  while (p > 0) {
    // The dereference holds because p > 0 and a caret offset never exceeds len_chars().
    const char32_t c = *buf.char_at(p - 1);
    if (c == U'\n' || unicode::is_word_char(c)) break;
    --p;
  }
  while (p > 0 && is_word_at(buf, p - 1)) --p;
  caret = buf.offset_to_pos(p);
  preferred_col = caret.column;
}

// The mirror of move_word_left in the opposite order: it leaves the current word first, then skips
// non-word chars up to the next word or an LF.
void Cursor::move_word_right(const Buffer& buf, bool extend) {
  begin_move(extend);
  const std::uint64_t len = buf.len_chars();
  std::uint64_t p = buf.pos_to_offset(caret);
  while (p < len && is_word_at(buf, p)) ++p;
  while (p < len) {
    const char32_t c = *buf.char_at(p);
    if (c == U'\n' || unicode::is_word_char(c)) break;
    ++p;
  }
  caret = buf.offset_to_pos(p);
  preferred_col = caret.column;
}

// Both values are clamped into the text, and any selection is dropped.
void Cursor::set_caret(const Buffer& buf, std::uint64_t line, std::uint64_t column) {
  caret.line = std::min(line, last_line(buf));
  caret.column = std::min(column, buf.line_len_chars(caret.line));
  preferred_col = caret.column;
  anchor.reset();
}

// An anchor equal to the caret is not a selection.
bool Cursor::has_selection() const { return anchor && *anchor != caret; }

// Ordered (start, end) offsets whatever the selection's direction; with no anchor the range is
// empty at the caret.
std::pair<std::uint64_t, std::uint64_t> Cursor::selection_range(const Buffer& buf) const {
  const std::uint64_t c = buf.pos_to_offset(caret);
  if (!anchor) return {c, c};
  const std::uint64_t a = buf.pos_to_offset(*anchor);
  return {std::min(a, c), std::max(a, c)};
}

// A word char at the caret or just before it decides the class, so a click right after a word
// selects that word. Otherwise the class of the char at the caret is used, or of the char before
// it at the end of the text. The run of that class is then extended both ways: on "ab  cd" at
// column 3 the spaces from 2 to 4 are selected.
Cursor Cursor::select_word(const Buffer& buf, std::uint64_t line, std::uint64_t column) {
  const std::uint64_t len = buf.len_chars();
  const std::uint64_t p = buf.pos_to_offset(line, column);
  Cursor out;
  out.caret = buf.offset_to_pos(p);
  out.preferred_col = out.caret.column;
  if (len == 0) return out;
  CharClass c;
  if (p < len && is_word_at(buf, p)) {
    c = CharClass::Word;
  } else if (p > 0 && is_word_at(buf, p - 1)) {
    c = CharClass::Word;
  } else if (p < len) {
    c = class_of(*buf.char_at(p));
  } else {
    c = class_of(*buf.char_at(p - 1));
  }
  // A click on a line break selects nothing.
  if (c == CharClass::LineFeed) return out;
  std::uint64_t start = p, end = p;
  while (start > 0 && class_of(*buf.char_at(start - 1)) == c) --start;
  while (end < len && class_of(*buf.char_at(end)) == c) ++end;
  out.anchor = buf.offset_to_pos(start);
  out.caret = buf.offset_to_pos(end);
  out.preferred_col = out.caret.column;
  return out;
}

// Selects the run of non-blank lines around `line`. A blank line selects only itself.
Cursor Cursor::select_paragraph(const Buffer& buf, std::uint64_t line, std::uint64_t /*column*/) {
  const std::uint64_t last_idx = last_line(buf);
  const std::uint64_t l = std::min(line, last_idx);
  auto blank = [&](std::uint64_t i) {
    // Every char of the line counts, its break included; break chars are white space, so a line
    // holding only spaces and a break is blank.
    const std::uint64_t end = buf.nucleo.line_to_char(i + 1);
    for (std::uint64_t k = buf.nucleo.line_to_char(i); k < end; ++k)
      if (!unicode::is_white_space(*buf.char_at(k))) return false;
    return true;
  };
  std::uint64_t first = l, last = l;
  if (!blank(l)) {
    while (first > 0 && !blank(first - 1)) --first;
    while (last < last_idx && !blank(last + 1)) ++last;
  }
  Cursor out;
  // The anchor goes to the start of the first line and the caret to the end of the last line's
  // text, before its break.
  out.anchor = Position{first, 0};
  out.caret = Position{last, buf.line_len_chars(last)};
  out.preferred_col = out.caret.column;
  return out;
}

}  // namespace brisole_widget_text_editor_core::cursor
