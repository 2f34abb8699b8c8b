// The text store under every editor and text field: a rope answered in chars, lines and
// columns. `Buffer` clamps every index into the text, so stale positions are always safe;
// `nucleo::Nucleo` is the rope itself with the same vocabulary and no clamping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rope/rope.h"

namespace brisole_widget_text_editor_core::buffer {

// A (line, column) pair; the column counts chars from the start of the line.
struct Position {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  friend constexpr bool operator==(const Position&, const Position&) = default;
};

namespace nucleo {

// Indices must be in range (char offsets <= len, < len for char_at; lines <= len_lines for the
// start conversions, < len_lines for a line's text and length); anything else stops the program.
struct Nucleo {
  rope::Rope rope;

  Nucleo() = default;
  static Nucleo from_str(std::string_view text);

  std::string text() const;
  std::string slice(std::uint64_t start, std::uint64_t end) const;
  void insert(std::uint64_t char_idx, std::string_view text);
  void remove(std::uint64_t start, std::uint64_t end);
  char32_t char_at(std::uint64_t char_idx) const;
  std::uint64_t char_to_byte(std::uint64_t char_idx) const;
  std::uint64_t char_to_line(std::uint64_t char_idx) const;
  std::uint64_t line_to_byte(std::uint64_t line) const;
  std::uint64_t line_to_char(std::uint64_t line) const;
  // Chars of the line, less one when its last char is LF (and only then).
  std::uint64_t line_len_chars(std::uint64_t line) const;
  std::string line_string(std::uint64_t line) const;
  std::uint64_t len_chars() const { return rope.len_chars(); }
  std::uint64_t len_lines() const { return rope.len_lines(); }
  std::vector<std::uint64_t> line_lens() const;
};

}  // namespace nucleo

class Buffer {
 public:
  Buffer() = default;
  static Buffer from_str(std::string_view text);

  void set_text(std::string_view text);
  void replace_all(std::string_view text) { set_text(text); }
  std::string text() const { return nucleo.text(); }
  std::uint64_t len_chars() const { return nucleo.len_chars(); }
  std::uint64_t len_lines() const { return nucleo.len_lines(); }
  bool is_empty() const { return len_chars() == 0; }
  std::vector<std::uint64_t> line_lens() const { return nucleo.line_lens(); }

  std::optional<char32_t> char_at(std::uint64_t char_idx) const;
  std::uint64_t char_to_byte(std::uint64_t char_idx) const;
  std::uint64_t char_to_line(std::uint64_t char_idx) const;
  std::uint64_t line_to_byte(std::uint64_t line) const;
  // The line with its break; empty past the last line.
  std::string line(std::uint64_t line) const;
  std::uint64_t line_len_chars(std::uint64_t line) const;
  Position offset_to_pos(std::uint64_t char_idx) const;
  std::uint64_t pos_to_offset(std::uint64_t line, std::uint64_t column) const;
  std::uint64_t pos_to_offset(Position pos) const { return pos_to_offset(pos.line, pos.column); }
  // Reversed or out-of-range ends give the text between the clamped ends (empty when reversed).
  std::string slice(std::uint64_t start, std::uint64_t end) const;
  void insert(std::uint64_t char_idx, std::string_view text);
  // Removes chars [start, end) with end clamped; nothing when start >= end.
  void delete_range(std::uint64_t start, std::uint64_t end);
  // Rows as the incremental parser and the highlighter divide the text: at LF alone, addressed in
  // bytes. Offsets past the end are clamped.
  std::uint64_t len_bytes() const { return nucleo.rope.len_bytes(); }
  std::uint64_t len_rows() const { return nucleo.rope.summary().line_feeds + 1; }
  std::uint64_t byte_to_row(std::uint64_t byte) const { return nucleo.rope.line_feeds_before(byte); }
  // Where a row starts; the text's length past the last row.
  std::uint64_t row_to_byte(std::uint64_t row) const { return nucleo.rope.byte_after_line_feed(row); }
  // The stored bytes from `byte` on, as far as they lie together (at least one byte before the end,
  // none from the end on); valid until the text next changes.
  std::string_view bytes_at(std::uint64_t byte) const {
    const rope::Rope::Piece p = nucleo.rope.chunk_at_byte(byte);
    return p.bytes.substr(p.bytes.empty() ? 0 : byte - p.start);
  }
  // The run of word chars that ends at the column: (start column, its text).
  std::pair<std::uint64_t, std::string> current_word_prefix(std::uint64_t line, std::uint64_t column) const;

  nucleo::Nucleo nucleo;
};

}  // namespace brisole_widget_text_editor_core::buffer
