// One reversible edit of a buffer: the text removed and inserted at one char offset, with the
// cursor before and after. The edit operations build these; the undo stack replays them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/cursor.h"

namespace brisole_widget_text_editor_core::ops {

struct EditDelta {
  cursor::Cursor cursor_before;
  cursor::Cursor cursor_after;
  std::string removed;
  std::string inserted;
  std::uint64_t at = 0;

  friend bool operator==(const EditDelta&, const EditDelta&) = default;

  // Removes as many chars as `removed` holds at `at`, inserts `inserted` there and sets the
  // cursor to `cursor_after`. Offsets are clamped and the text at `at` is not compared with
  // `removed`, so a delta replays against whatever text now lies there.
  void apply(buffer::Buffer& buf, cursor::Cursor& cursor) const;
  // The reverse: removes as many chars as `inserted` holds, puts `removed` back, and sets the
  // cursor to `cursor_before`.
  void undo(buffer::Buffer& buf, cursor::Cursor& cursor) const;
};

// Char count of well-formed UTF-8 text.
std::uint64_t char_count(std::string_view text);

}  // namespace brisole_widget_text_editor_core::ops
