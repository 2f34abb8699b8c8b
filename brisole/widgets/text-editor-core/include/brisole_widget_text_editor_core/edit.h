// The editing commands of the text editor: free functions over one buffer and one cursor that
// return the exact change as an `EditDelta`, so undo can revert and replay it. No delta means
// nothing changed. Options (comment token, indent unit) come in as arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/cursor.h"
#include "brisole_widget_text_editor_core/ops.h"

namespace brisole_widget_text_editor_core::ops {

// Width spaces, or one tab whatever the width.
std::string indent_str(bool use_spaces, std::uint64_t width);

EditDelta replace_selection(buffer::Buffer& buf, cursor::Cursor& cursor, std::string_view text);
std::optional<EditDelta> delete_backward(buffer::Buffer& buf, cursor::Cursor& cursor);
std::optional<EditDelta> delete_forward(buffer::Buffer& buf, cursor::Cursor& cursor);
std::optional<EditDelta> delete_word_backward(buffer::Buffer& buf, cursor::Cursor& cursor);
std::optional<EditDelta> delete_word_forward(buffer::Buffer& buf, cursor::Cursor& cursor);
// The new line repeats the whole leading run of spaces and tabs of the caret's line.
EditDelta insert_newline_auto_indent(buffer::Buffer& buf, cursor::Cursor& cursor);
// Indents every line of a selection that spans lines; otherwise replaces the selection (or
// inserts at the caret) with one indent unit.
EditDelta indent_or_insert_tab(buffer::Buffer& buf, cursor::Cursor& cursor, bool use_spaces,
                               std::uint64_t width);
std::optional<EditDelta> dedent(buffer::Buffer& buf, cursor::Cursor& cursor, bool use_spaces,
                                std::uint64_t width);
std::optional<EditDelta> toggle_line_comment(buffer::Buffer& buf, cursor::Cursor& cursor,
                                             std::string_view token);
EditDelta duplicate_line(buffer::Buffer& buf, cursor::Cursor& cursor);
std::optional<EditDelta> move_line_up(buffer::Buffer& buf, cursor::Cursor& cursor);
std::optional<EditDelta> move_line_down(buffer::Buffer& buf, cursor::Cursor& cursor);
// Swapping lines i and i + 1: (old text, start offset of line i, new text); whether the text
// ends with a line feed is kept. None when line i + 1 does not exist.
std::optional<std::tuple<std::string, std::uint64_t, std::string>> swap_lines_text(
    const buffer::Buffer& buf, std::uint64_t i);

}  // namespace brisole_widget_text_editor_core::ops
