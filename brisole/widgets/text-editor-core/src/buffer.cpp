/*
 * Two layers over a rope. Nucleo stops the program through base::fatal on any offset, line or
 * range outside the text. Buffer calls it only after clamping its arguments into the text, so
 * stale positions are tolerated. Positions are (line, column) pairs counted in chars, converted to
 * and from char offsets through line_to_char and char_to_line. line_lens works on raw bytes
 * instead of the rope's line lookups.
 */
#include "brisole_widget_text_editor_core/buffer.h"

#include <algorithm>

#include "base/fatal.h"
#include "base/utf8.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_editor_core::buffer {

namespace {

}  // namespace

namespace nucleo {

Nucleo Nucleo::from_str(std::string_view text) {
  Nucleo n;
  n.rope = rope::Rope(text);
  return n;
}

std::string Nucleo::text() const { return rope.text(); }

std::string Nucleo::slice(std::uint64_t start, std::uint64_t end) const {
  // Ranges are half-open, so end may equal len_chars().
  if (start > end || end > len_chars()) base::fatal("nucleo: slice outside the text");
  return rope.slice(start, end);
}

void Nucleo::insert(std::uint64_t char_idx, std::string_view text) {
  // An index equal to len_chars() appends.
  if (char_idx > len_chars()) base::fatal("nucleo: insert past the end of the text");
  rope.insert(char_idx, text);
}

void Nucleo::remove(std::uint64_t start, std::uint64_t end) {
  if (start > end || end > len_chars()) base::fatal("nucleo: remove outside the text");
  rope.remove(start, end);
}

char32_t Nucleo::char_at(std::uint64_t char_idx) const {
  if (char_idx >= len_chars()) base::fatal("nucleo: char_at past the end of the text");
  return rope.char_at(char_idx);
}

std::uint64_t Nucleo::char_to_byte(std::uint64_t char_idx) const {
  if (char_idx > len_chars()) base::fatal("nucleo: char offset past the end of the text");
  return rope.char_to_byte(char_idx);
}

std::uint64_t Nucleo::char_to_line(std::uint64_t char_idx) const {
  if (char_idx > len_chars()) base::fatal("nucleo: char offset past the end of the text");
  return rope.char_to_line(char_idx);
}

std::uint64_t Nucleo::line_to_byte(std::uint64_t line) const {
  // len_lines() itself is accepted, because line_string and line_len_chars ask for the start of
  // the line after the one they read.
  if (line > len_lines()) base::fatal("nucleo: line past the end of the text");
  return rope.line_to_byte(line);
}

std::uint64_t Nucleo::line_to_char(std::uint64_t line) const {
  if (line > len_lines()) base::fatal("nucleo: line past the end of the text");
  return rope.line_to_char(line);
}

std::uint64_t Nucleo::line_len_chars(std::uint64_t line) const {
  if (line >= len_lines()) base::fatal("nucleo: line past the end of the text");
  const std::uint64_t start = rope.line_to_char(line);
  const std::uint64_t end = rope.line_to_char(line + 1);
  // Only a closing LF is left out, so a CR before it and any other break char count: "ab\r\n" has
  // length 3.
  if (end > start && rope.char_at(end - 1) == U'\n') return end - start - 1;
  return end - start;
}

std::string Nucleo::line_string(std::uint64_t line) const {
  if (line >= len_lines()) base::fatal("nucleo: line past the end of the text");
  return rope.slice(rope.line_to_char(line), rope.line_to_char(line + 1));
}

// The char length of every line, from one pass over the bytes. Each entry follows the rule of
// line_len_chars: a closing LF is left out and any other break char is counted.
std::vector<std::uint64_t> Nucleo::line_lens() const {
  std::vector<std::uint64_t> out;
  out.reserve(len_lines());
  const std::string text = rope.text();
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) do not start a char.
    if ((b & 0xC0) == 0x80) continue;
    ++count;
    // A CR directly followed by LF is ended by that LF.
    if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    // A byte past the end reads as 0, so a sequence cut off at the end of the text never counts as
    // a break.
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    // The breaks are LF, VT, FF, CR, NEL (C2 85), LS and PS (E2 80 A8/A9). `count` was raised on
    // the lead byte only, so a multi-byte break counts as one char.
    const bool brk = b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || (b == 0xC2 && at(1) == 0x85) ||
                     (b == 0xE2 && at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9));
    if (brk) {
      out.push_back(b == 0x0A ? count - 1 : count);
      count = 0;
    }
  }
  // The line after the last break, possibly empty, always gets an entry, so there is one entry
  // more than there are breaks.
  out.push_back(count);
  return out;
}

}  // namespace nucleo

Buffer Buffer::from_str(std::string_view text) {
  Buffer b;
  b.nucleo = nucleo::Nucleo::from_str(text);
  return b;
}

void Buffer::set_text(std::string_view text) { nucleo = nucleo::Nucleo::from_str(text); }

// Past the end this gives an empty result instead of stopping.
std::optional<char32_t> Buffer::char_at(std::uint64_t char_idx) const {
  if (char_idx >= len_chars()) return std::nullopt;
  return nucleo.char_at(char_idx);
}

std::uint64_t Buffer::char_to_byte(std::uint64_t char_idx) const {
  return nucleo.char_to_byte(std::min(char_idx, len_chars()));
}

std::uint64_t Buffer::char_to_line(std::uint64_t char_idx) const {
  return nucleo.char_to_line(std::min(char_idx, len_chars()));
}

std::uint64_t Buffer::line_to_byte(std::uint64_t line) const {
  return nucleo.line_to_byte(std::min(line, len_lines()));
}

std::string Buffer::line(std::uint64_t line) const {
  // A line past the end reads as empty text.
  if (line >= len_lines()) return {};
  return nucleo.line_string(line);
}

std::uint64_t Buffer::line_len_chars(std::uint64_t line) const {
  if (line >= len_lines()) return 0;
  return nucleo.line_len_chars(line);
}

Position Buffer::offset_to_pos(std::uint64_t char_idx) const {
  const std::uint64_t offset = std::min(char_idx, len_chars());
  const std::uint64_t line = nucleo.char_to_line(offset);
  return {line, offset - nucleo.line_to_char(line)};
}

std::uint64_t Buffer::pos_to_offset(std::uint64_t line, std::uint64_t column) const {
  // An out-of-range line falls back to the last line, and a column past a line's text stops at its
  // end: column 99 on "ab\n" gives the offset just before the LF.
  const std::uint64_t l = std::min(line, len_lines() - 1);
  return nucleo.line_to_char(l) + std::min(column, nucleo.line_len_chars(l));
}

std::string Buffer::slice(std::uint64_t start, std::uint64_t end) const {
  const std::uint64_t len = len_chars();
  const std::uint64_t s = std::min(start, len);
  // An end below the start gives an empty slice at the clamped start.
  const std::uint64_t e = std::max(std::min(end, len), s);
  return nucleo.slice(s, e);
}

void Buffer::insert(std::uint64_t char_idx, std::string_view text) {
  nucleo.insert(std::min(char_idx, len_chars()), text);
}

void Buffer::delete_range(std::uint64_t start, std::uint64_t end) {
  const std::uint64_t e = std::min(end, len_chars());
  // This also covers a start past the end of the text.
  if (start >= e) return;
  nucleo.remove(start, e);
}

// Returns the column where the run of word chars ending at `column` starts, together with those
// chars. For "foo bar" and column 6 the result is (4, "ba").
std::pair<std::uint64_t, std::string> Buffer::current_word_prefix(std::uint64_t line_idx,
                                                                  std::uint64_t column) const {
  std::u32string chars = base::decode_utf8_all(line(line_idx));
  // The line's LF is dropped, so it never counts toward the column bound.
  std::erase(chars, U'\n');
  const std::uint64_t end = std::min<std::uint64_t>(column, chars.size());
  std::uint64_t start = end;
  while (start > 0 && unicode::is_word_char(chars[start - 1])) --start;
  std::string prefix;
  for (std::uint64_t i = start; i < end; ++i) base::append_utf8(prefix, chars[i]);
  return {start, std::move(prefix)};
}

}  // namespace brisole_widget_text_editor_core::buffer
