// Matching of ( ), [ ] and { } next to the caret. Strings and comments are not skipped, and
// only brackets of the same kind count towards the nesting depth.
#pragma once

#include <optional>
#include <utility>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/cursor.h"

namespace brisole_widget_text_editor_core::bracket {

// (position of the bracket next to the caret, position of its partner): the char after the
// caret is tried first, then the one before it.
std::optional<std::pair<buffer::Position, buffer::Position>> find_bracket_pair(const buffer::Buffer& buf,
                                                                               const cursor::Cursor& cursor);

}  // namespace brisole_widget_text_editor_core::bracket
