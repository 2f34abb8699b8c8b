// Plain-text find and replace over the whole buffer, optionally ignoring case, relative to a
// cursor's caret. Replacements return an `EditDelta` like the edit commands, so they undo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/cursor.h"
#include "brisole_widget_text_editor_core/ops.h"

namespace brisole_widget_text_editor_core::find {

struct FindQuery {
  std::string text;  // empty finds nothing
  bool case_sensitive = false;
};

// Char offsets (start, end), end exclusive.
using Match = std::pair<std::uint64_t, std::uint64_t>;

// Ascending, non-overlapping, each as early as possible. Without case, both texts are compared
// in their full lowercase forms; offsets are always those of the buffer's own text.
std::vector<Match> all_matches(const buffer::Buffer& buf, const FindQuery& query);
// The first match starting at or after the caret, else the first of the text.
std::optional<std::pair<buffer::Position, buffer::Position>> find_next(const buffer::Buffer& buf,
                                                                       const FindQuery& query,
                                                                       const cursor::Cursor& cursor);
// The last match ending strictly before the caret, else the last of the text.
std::optional<std::pair<buffer::Position, buffer::Position>> find_prev(const buffer::Buffer& buf,
                                                                       const FindQuery& query,
                                                                       const cursor::Cursor& cursor);
// Replaces the match `find_next` answers; the delta's cursor_before selects that match.
std::optional<ops::EditDelta> replace_next(buffer::Buffer& buf, const FindQuery& query, cursor::Cursor& cursor,
                                           std::string_view replacement);
// Replaces every match in one delta (one undo step); also answers the number replaced.
std::optional<std::pair<ops::EditDelta, std::uint64_t>> replace_all(buffer::Buffer& buf, const FindQuery& query,
                                                                     cursor::Cursor& cursor,
                                                                     std::string_view replacement);

}  // namespace brisole_widget_text_editor_core::find
