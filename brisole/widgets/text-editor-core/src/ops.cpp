/*
 * Replays an EditDelta on a buffer. apply deletes as many chars as removed holds at at and inserts
 * inserted, undo does the reverse, and each then restores its cursor snapshot.
 */
#include "brisole_widget_text_editor_core/ops.h"

#include <algorithm>

#include "base/utf8.h"

namespace brisole_widget_text_editor_core::ops {

std::uint64_t char_count(std::string_view text) { return base::utf8_char_count(text); }

namespace {

// The min keeps at + remove_chars from wrapping; the insert point is clamped to the length left
// after the delete.
void replace_at(buffer::Buffer& buf, std::uint64_t at, std::uint64_t remove_chars, const std::string& insert) {
  buf.delete_range(at, at + std::min(remove_chars, UINT64_MAX - at));
  if (!insert.empty()) buf.insert(std::min(at, buf.len_chars()), insert);
}

}  // namespace

void EditDelta::apply(buffer::Buffer& buf, cursor::Cursor& cursor) const {
  replace_at(buf, at, char_count(removed), inserted);
  cursor = cursor_after;
}

void EditDelta::undo(buffer::Buffer& buf, cursor::Cursor& cursor) const {
  replace_at(buf, at, char_count(inserted), removed);
  cursor = cursor_before;
}

}  // namespace brisole_widget_text_editor_core::ops
