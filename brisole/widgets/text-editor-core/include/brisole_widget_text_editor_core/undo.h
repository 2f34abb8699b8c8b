// The undo and redo lists of an editor, with runs of typing on one line merged into one step.
#pragma once

#include <cstdint>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/cursor.h"
#include "brisole_widget_text_editor_core/ops.h"

namespace brisole_widget_text_editor_core::undo {

// Invariant: undo_entries never holds more than max_entries deltas.
struct UndoStack {
  std::vector<ops::EditDelta> undo_entries;  // oldest first
  std::vector<ops::EditDelta> redo_entries;  // most recently undone last
  std::uint64_t max_entries = 256;

  UndoStack();
  static UndoStack with_capacity(std::uint64_t n);

  // Appends, empties the redo list and drops the oldest entries beyond max_entries.
  void push(ops::EditDelta delta);
  // Merges a pure insertion that continues the newest pure insertion on the same line into it;
  // otherwise pushes.
  void push_coalesce(ops::EditDelta delta, bool coalesce);
  // False when there is nothing to undo or redo.
  bool undo(buffer::Buffer& buf, cursor::Cursor& cursor);
  bool redo(buffer::Buffer& buf, cursor::Cursor& cursor);
  void clear();
};

}  // namespace brisole_widget_text_editor_core::undo
