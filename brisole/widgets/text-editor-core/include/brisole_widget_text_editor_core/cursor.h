// One caret with an optional selection anchor and the column vertical moves try to keep. A
// cursor holds no text: every operation takes the buffer, and clamps the cursor's possibly
// stale positions into it before use.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "brisole_widget_text_editor_core/buffer.h"

namespace brisole_widget_text_editor_core::cursor {

using buffer::Buffer;
using buffer::Position;

struct Cursor {
  Position caret;
  // The selection runs between anchor and caret in either order; equal to the caret selects
  // nothing.
  std::optional<Position> anchor;
  std::uint64_t preferred_col = 0;

  friend bool operator==(const Cursor&, const Cursor&) = default;

  // Moves. Without `extend` the anchor is dropped and the move starts from the caret; with it a
  // missing anchor is set to the caret before the move.
  void move_left(const Buffer& buf, bool extend);
  void move_right(const Buffer& buf, bool extend);
  void move_up(const Buffer& buf, bool extend);
  void move_down(const Buffer& buf, bool extend);
  void move_page_up(const Buffer& buf, std::uint64_t page, bool extend);
  void move_page_down(const Buffer& buf, std::uint64_t page, bool extend);
  // Alternates between the first non-blank column and column 0.
  void move_home(const Buffer& buf, bool extend);
  void move_end(const Buffer& buf, bool extend);
  void move_doc_end(const Buffer& buf, bool extend);
  void move_word_left(const Buffer& buf, bool extend);
  void move_word_right(const Buffer& buf, bool extend);

  void set_caret(const Buffer& buf, std::uint64_t line, std::uint64_t column);
  bool has_selection() const;
  // Ordered (start, end) char offsets; the caret offset twice without an anchor.
  std::pair<std::uint64_t, std::uint64_t> selection_range(const Buffer& buf) const;

  // The run of same-class chars around the position (word, spaces or other; never across LF).
  static Cursor select_word(const Buffer& buf, std::uint64_t line, std::uint64_t column);
  // The block of non-blank lines around the line; the column is not used.
  static Cursor select_paragraph(const Buffer& buf, std::uint64_t line, std::uint64_t column);

 private:
  void begin_move(bool extend);
};

}  // namespace brisole_widget_text_editor_core::cursor
