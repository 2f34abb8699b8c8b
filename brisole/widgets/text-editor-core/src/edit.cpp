/*
 * Edit operations. Each changes the buffer and the cursor and returns an EditDelta with the char
 * offset, the removed and inserted text, and the cursor before and after, so the undo stack can
 * replay or reverse it. Operations that return an optional give none when nothing would change,
 * and the buffer is then left untouched. Indenting a multi-line selection, multi-line dedent,
 * comment toggling and line swaps record one delta for the whole span of lines, from the start of
 * its first line. Line swaps keep each line's own break kind: CR LF, LF, VT, FF, CR, NEL, LS or
 * PS.
 */
#include "brisole_widget_text_editor_core/edit.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_editor_core::ops {

namespace {

using buffer::Buffer;
using cursor::Cursor;

std::uint64_t caret_offset(const Buffer& buf, const Cursor& cursor) { return buf.pos_to_offset(cursor.caret); }

std::uint64_t last_line(const Buffer& buf) { return buf.len_lines() - 1; }

// pos_to_offset clamps, so a line past the end gives the start of the last line.
std::uint64_t line_start(const Buffer& buf, std::uint64_t line) { return buf.pos_to_offset(line, 0); }

// End of the block that ends with `last`: the start of the next line, or the end of the text.
std::uint64_t block_end(const Buffer& buf, std::uint64_t last) {
  return last + 1 < buf.len_lines() ? line_start(buf, last + 1) : buf.len_chars();
}

// Moves the caret to an offset, makes that column the preferred one, and collapses any selection.
void place_caret(const Buffer& buf, Cursor& cursor, std::uint64_t offset) {
  cursor.caret = buf.offset_to_pos(offset);
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
}

// `count` is in chars, like every buffer offset.
void replace_chars(Buffer& buf, std::uint64_t at, std::uint64_t count, std::string_view text) {
  buf.delete_range(at, at + count);
  if (!text.empty()) buf.insert(std::min(at, buf.len_chars()), text);
}

// Bytes of the leading run of Unicode white space.
std::size_t leading_white_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const base::Utf8Char u = base::decode_utf8(s, i);
    if (!unicode::is_white_space(u.c)) break;
    i += u.size;
  }
  return i;
}

// Spaces and tabs only, unlike leading_white_space; a line made only of them is returned whole.
std::string_view leading_blanks(std::string_view s) {
  return s.substr(0, std::min(s.size(), s.find_first_not_of(" \t")));
}

}  // namespace

// `width` applies only to spaces; the tab unit is a single "\t".
std::string indent_str(bool use_spaces, std::uint64_t width) {
  return use_spaces ? std::string(width, ' ') : std::string("\t");
}

// With no selection the range is empty at the caret, so this is a plain insertion. The caret ends
// just after the inserted text, at start plus its char count.
EditDelta replace_selection(Buffer& buf, Cursor& cursor, std::string_view text) {
  EditDelta d;
  d.cursor_before = cursor;
  const auto [start, end] = cursor.selection_range(buf);
  d.removed = buf.slice(start, end);
  if (start != end) buf.delete_range(start, end);
  if (!text.empty()) buf.insert(std::min(start, buf.len_chars()), text);
  place_caret(buf, cursor, start + char_count(text));
  d.cursor_after = cursor;
  d.inserted = std::string(text);
  d.at = start;
  return d;
}

std::optional<EditDelta> delete_backward(Buffer& buf, Cursor& cursor) {
  // With a selection, deleting removes only the selection.
  if (cursor.has_selection()) return replace_selection(buf, cursor, "");
  const std::uint64_t p = caret_offset(buf, cursor);
  if (p == 0) return std::nullopt;
  EditDelta d;
  d.cursor_before = cursor;
  // Exactly one char is removed, so a CR LF break takes two deletions.
  d.removed = buf.slice(p - 1, p);
  buf.delete_range(p - 1, p);
  place_caret(buf, cursor, p - 1);
  d.cursor_after = cursor;
  d.at = p - 1;
  return d;
}

std::optional<EditDelta> delete_forward(Buffer& buf, Cursor& cursor) {
  if (cursor.has_selection()) return replace_selection(buf, cursor, "");
  const std::uint64_t p = caret_offset(buf, cursor);
  if (p >= buf.len_chars()) return std::nullopt;
  EditDelta d;
  d.cursor_before = cursor;
  // The caret offset does not change, because the removed char lies after it.
  d.cursor_after = cursor;
  d.removed = buf.slice(p, p + 1);
  buf.delete_range(p, p + 1);
  d.at = p;
  return d;
}

std::optional<EditDelta> delete_word_backward(Buffer& buf, Cursor& cursor) {
  if (cursor.has_selection()) return replace_selection(buf, cursor, "");
  const std::uint64_t p = caret_offset(buf, cursor);
  if (p == 0) return std::nullopt;
  // The deletion start comes from running move_word_left on a copy, so it always matches that
  // motion.
  Cursor probe = cursor;
  probe.move_word_left(buf, false);
  const std::uint64_t q = caret_offset(buf, probe);
  // The motion did not move, for example at column 0, where the LF before the caret stops it.
  if (q >= p) return std::nullopt;
  EditDelta d;
  d.cursor_before = cursor;
  d.removed = buf.slice(q, p);
  buf.delete_range(q, p);
  place_caret(buf, cursor, q);
  d.cursor_after = cursor;
  d.at = q;
  return d;
}

std::optional<EditDelta> delete_word_forward(Buffer& buf, Cursor& cursor) {
  if (cursor.has_selection()) return replace_selection(buf, cursor, "");
  const std::uint64_t p = caret_offset(buf, cursor);
  if (p >= buf.len_chars()) return std::nullopt;
  Cursor probe = cursor;
  probe.move_word_right(buf, false);
  const std::uint64_t q = caret_offset(buf, probe);
  if (q <= p) return std::nullopt;
  EditDelta d;
  d.cursor_before = cursor;
  d.removed = buf.slice(p, q);
  buf.delete_range(p, q);
  // The caret keeps its position, because only text after it is removed.
  cursor.anchor.reset();
  d.cursor_after = cursor;
  d.at = p;
  return d;
}

// The new line copies the spaces and tabs at the start of the caret's line. For "    foo" the
// insertion is "\n    ", even if the caret sits inside that indentation.
EditDelta insert_newline_auto_indent(Buffer& buf, Cursor& cursor) {
  const std::string line = buf.line(cursor.caret.line);
  std::string text = "\n";
  text += leading_blanks(line);
  return replace_selection(buf, cursor, text);
}

EditDelta indent_or_insert_tab(Buffer& buf, Cursor& cursor, bool use_spaces, std::uint64_t width) {
  const std::string unit = indent_str(use_spaces, width);
  // With no selection, or one within a single line, the selection is replaced by one indent unit.
  if (!cursor.anchor || cursor.anchor->line == cursor.caret.line) return replace_selection(buf, cursor, unit);
  EditDelta d;
  d.cursor_before = cursor;
  // The last_line bound also clamps stale positions.
  const std::uint64_t first = std::min({cursor.anchor->line, cursor.caret.line, last_line(buf)});
  const std::uint64_t last = std::min(std::max(cursor.anchor->line, cursor.caret.line), last_line(buf));
  const std::uint64_t start = line_start(buf, first);
  // removed and inserted are the whole block before and after, so the delta replaces the block as
  // one piece.
  d.removed = buf.slice(start, block_end(buf, last));
  // Bottom up, so the start offsets of the lines still to indent do not move.
  for (std::uint64_t l = last + 1; l-- > first;) buf.insert(line_start(buf, l), unit);
  const std::uint64_t unit_chars = char_count(unit);
  d.inserted = buf.slice(start, block_end(buf, last));
  // Every line moved right by the same amount, so both ends shift: with 4 spaces as the unit,
  // column 2 becomes 6.
  cursor.anchor->column += unit_chars;
  cursor.caret.column += unit_chars;
  cursor.preferred_col = cursor.caret.column;
  d.cursor_after = cursor;
  d.at = start;
  return d;
}

// Removes up to `width` leading spaces, or one leading tab, from each line in the caret and anchor
// range; lines without such a prefix stay as they are. Returns none when no line changed.
std::optional<EditDelta> dedent(Buffer& buf, Cursor& cursor, bool use_spaces, std::uint64_t width) {
  std::uint64_t first = cursor.caret.line;
  std::uint64_t last = cursor.caret.line;
  if (cursor.anchor) {
    first = std::min(first, cursor.anchor->line);
    last = std::max(last, cursor.anchor->line);
  }
  first = std::min(first, last_line(buf));
  last = std::min(last, last_line(buf));
  const std::uint64_t start = line_start(buf, first);
  const std::string old_block = buf.slice(start, block_end(buf, last));
  std::string removed_first;
  std::uint64_t total = 0;
  // Bottom up, so the start offsets of the lines above do not move.
  for (std::uint64_t l = last + 1; l-- > first;) {
    const std::string line = buf.line(l);
    std::uint64_t n = 0;
    if (use_spaces) {
      while (n < width && n < line.size() && line[n] == ' ') ++n;
    } else if (!line.empty() && line[0] == '\t') {
      n = 1;
    }
    if (n == 0) continue;
    if (l == first) removed_first = line.substr(0, n);
    const std::uint64_t ls = line_start(buf, l);
    buf.delete_range(ls, ls + n);
    total += n;
  }
  if (total == 0) return std::nullopt;
  EditDelta d;
  d.cursor_before = cursor;
  // Both ends move left by the total removed, averaged over the lines and rounded down: removing 4
  // and 0 from two lines shifts each end by 2.
  const std::uint64_t shift = total / (last - first + 1);
  const auto shifted = [&](buffer::Position& p) {
    // Clamped at 0 and at the line's new length.
    p.column = std::min(p.column - std::min(p.column, shift), buf.line_len_chars(p.line));
  };
  shifted(cursor.caret);
  cursor.preferred_col = cursor.caret.column;
  if (cursor.anchor) shifted(*cursor.anchor);
  d.cursor_after = cursor;
  d.at = start;
  // A single line gives a pure removal of the stripped prefix at the line start; several lines
  // replace the whole block.
  if (first == last) {
    d.removed = removed_first;
  } else {
    d.removed = old_block;
    d.inserted = buf.slice(start, block_end(buf, last));
  }
  return d;
}

// If every non-blank line in the range starts with `token` after its leading white space, the
// token and one space after it are removed from each. Otherwise "token " is put after the
// indentation of every non-blank line, including lines already commented. Lines holding only white
// space are copied unchanged.
std::optional<EditDelta> toggle_line_comment(Buffer& buf, Cursor& cursor, std::string_view token) {
  if (token.empty()) return std::nullopt;
  const auto [s, e] = cursor.selection_range(buf);
  const std::uint64_t len = buf.len_chars();
  const std::uint64_t first = buf.char_to_line(std::min(s, len));
  // A selection that ends at column 0 of a line leaves that line out.
  const std::uint64_t last = s == e ? first : std::max(first, buf.char_to_line(std::min(e - 1, len)));
  const std::uint64_t start = line_start(buf, first);
  const std::string old_block = buf.slice(start, block_end(buf, last));

  std::vector<std::string_view> pieces;
  const std::string_view rest_of_block(old_block);
  // Split after each LF, so every piece keeps its break; the last piece may have none.
  for (std::size_t i = 0; i < rest_of_block.size();) {
    const std::size_t nl = rest_of_block.find('\n', i);
    const std::size_t end = nl == std::string_view::npos ? rest_of_block.size() : nl + 1;
    pieces.push_back(rest_of_block.substr(i, end - i));
    i = end;
  }
  const auto split = [](std::string_view piece) {
    // Break chars count as white space, so "   \n" has an empty rest and counts as blank.
    const std::size_t ws = leading_white_space(piece);
    return std::pair{piece.substr(0, ws), piece.substr(ws)};
  };
  // Stays true when every line is blank; that case produces no change and is caught below.
  bool commented = true;
  for (const auto piece : pieces) {
    const auto [indent, rest] = split(piece);
    if (!rest.empty() && !rest.starts_with(token)) commented = false;
  }
  std::string new_block;
  new_block.reserve(old_block.size() + pieces.size() * (token.size() + 1));
  for (const auto piece : pieces) {
    auto [indent, rest] = split(piece);
    if (rest.empty()) {
      new_block += piece;
      continue;
    }
    new_block += indent;
    if (commented) {
      rest.remove_prefix(token.size());
      // Removes the one space that commenting adds after the token.
      if (rest.starts_with(' ')) rest.remove_prefix(1);
    } else {
      new_block += token;
      new_block += ' ';
    }
    new_block += rest;
  }
  // For example, a range of only blank lines: the buffer is left untouched.
  if (new_block == old_block) return std::nullopt;

  EditDelta d;
  d.cursor_before = cursor;
  // replace_chars counts in chars, hence char_count rather than the byte size.
  replace_chars(buf, start, char_count(old_block), new_block);
  // The caret keeps its column and does not follow the shifted text: after "x" becomes "// x",
  // column 1 lies between the two slashes.
  cursor.caret.line = std::min(cursor.caret.line, last_line(buf));
  cursor.caret.column = std::min(cursor.caret.column, buf.line_len_chars(cursor.caret.line));
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  d.cursor_after = cursor;
  d.removed = old_block;
  d.inserted = std::move(new_block);
  d.at = start;
  return d;
}

EditDelta duplicate_line(Buffer& buf, Cursor& cursor) {
  // A stale caret line is clamped like every other position, so the last line is copied.
  const std::uint64_t n = std::min(cursor.caret.line, last_line(buf));
  const std::string text = buf.line(n);
  // A last line without a break gets a break before its copy. For "a\nb" the insertion is "\nb" at
  // offset 3, giving "a\nb\nb". A line ending in LF is inserted whole, right after itself.
  const std::string inserted = !text.empty() && text.back() == '\n' ? text : "\n" + text;
  // The offset just past line n, its break included.
  const std::uint64_t at = line_start(buf, n) + char_count(text);
  EditDelta d;
  d.cursor_before = cursor;
  buf.insert(at, inserted);
  // The caret moves onto the copy at the same column, clamped to that line.
  cursor.caret.line = n + 1;
  cursor.caret.column = std::min(cursor.caret.column, buf.line_len_chars(n + 1));
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  d.cursor_after = cursor;
  d.inserted = inserted;
  d.at = at;
  return d;
}

namespace {

// The break that ends a line's text: CR LF, or one of LF, VT, FF, CR, NEL, LS, PS; empty for the
// last line.
std::size_t line_break_bytes(std::string_view line) {
  // CR LF is tested first, so it counts as 2 bytes rather than 1 for the LF.
  if (line.ends_with("\r\n")) return 2;
  if (line.empty()) return 0;
  const char last = line.back();
  if (last == '\n' || last == '\v' || last == '\f' || last == '\r') return 1;
  if (line.ends_with("\xC2\x85")) return 2;
  if (line.ends_with("\xE2\x80\xA8") || line.ends_with("\xE2\x80\xA9")) return 3;
  return 0;
}

}  // namespace

// Returns the old text of lines i and i + 1, their start offset and the swapped text, without
// changing the buffer. Returns none when line i has no line below it.
std::optional<std::tuple<std::string, std::uint64_t, std::string>> swap_lines_text(const Buffer& buf,
                                                                                   std::uint64_t i) {
  // Line i needs a line below it.
  if (i >= buf.len_lines() - 1) return std::nullopt;
  const std::string a = buf.line(i);
  const std::string b = buf.line(i + 1);
  const std::uint64_t at = line_start(buf, i);
  // Each line is split into its text and its break.
  const std::string_view a_break = std::string_view(a).substr(a.size() - line_break_bytes(a));
  const std::string_view a_text = std::string_view(a).substr(0, a.size() - a_break.size());
  const std::string_view b_break = std::string_view(b).substr(b.size() - line_break_bytes(b));
  const std::string_view b_text = std::string_view(b).substr(0, b.size() - b_break.size());
  // Each line keeps its own break. When the lower line is the last one, the upper line's break
  // now separates the two, so the line count, the break kinds and whether the text ends with a
  // break stay as they were.
  const std::vector<std::string_view> pieces =
      b_break.empty() ? std::vector{b_text, a_break, a_text} : std::vector{b_text, b_break, a_text, a_break};
  // A lone CR that the new order puts right before an LF would make one break of two and lose a
  // line: that CR becomes CR LF. A CR ends a break wherever it stands, as no line's text holds one.
  std::string new_text;
  new_text.reserve(a.size() + b.size() + 3);
  // Starts from the char before the span, so a CR ending the line above counts when the first
  // piece starts with an LF.
  bool after_cr = at > 0 && buf.char_at(at - 1) == U'\r';
  for (const std::string_view piece : pieces) {
    // Empty pieces are skipped, so after_cr carries across them.
    if (piece.empty()) continue;
    // The extra LF turns the CR into CR LF, which ends its own line, and the LF that follows stays
    // a separate break.
    if (after_cr && piece.front() == '\n') new_text += '\n';
    new_text += piece;
    after_cr = piece.back() == '\r';
  }
  // The same check at the char just after the span, which the new text now touches.
  if (after_cr && buf.char_at(at + char_count(a) + char_count(b)) == U'\n') new_text += '\n';
  // The old text is a followed by b, exactly what the span held.
  return std::tuple{a + b, at, std::move(new_text)};
}

namespace {

// Swaps line `upper` with the line below it and moves the caret to line `target` at the same
// column, clamped, with the selection dropped.
std::optional<EditDelta> swap_and_follow(Buffer& buf, Cursor& cursor, std::uint64_t upper, std::uint64_t target) {
  auto swap = swap_lines_text(buf, upper);
  if (!swap) return std::nullopt;
  auto& [old_text, at, new_text] = *swap;
  EditDelta d;
  d.cursor_before = cursor;
  // The old text is replaced by its char count, since replace_chars counts chars.
  replace_chars(buf, at, char_count(old_text), new_text);
  cursor.caret.line = target;
  cursor.caret.column = std::min(cursor.caret.column, buf.line_len_chars(target));
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  d.cursor_after = cursor;
  d.removed = std::move(old_text);
  d.inserted = std::move(new_text);
  d.at = at;
  return d;
}

}  // namespace

std::optional<EditDelta> move_line_up(Buffer& buf, Cursor& cursor) {
  const std::uint64_t l = std::min(cursor.caret.line, last_line(buf));
  if (l == 0) return std::nullopt;
  return swap_and_follow(buf, cursor, l - 1, l - 1);
}

std::optional<EditDelta> move_line_down(Buffer& buf, Cursor& cursor) {
  const std::uint64_t l = std::min(cursor.caret.line, last_line(buf));
  // On the last line swap_lines_text returns none, so nothing changes.
  return swap_and_follow(buf, cursor, l, l + 1);
}

}  // namespace brisole_widget_text_editor_core::ops
