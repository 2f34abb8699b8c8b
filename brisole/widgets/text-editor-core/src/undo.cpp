/*
 * Keeps past edits for undo and undone edits for redo. undo reverses the newest delta and moves it
 * to redo, and redo reapplies it and moves it back. A new push clears redo, and past max_entries
 * the oldest deltas are dropped.
 */
#include "brisole_widget_text_editor_core/undo.h"

#include <algorithm>
#include <utility>

namespace brisole_widget_text_editor_core::undo {

namespace {
constexpr std::uint64_t kReserved = 64;
}

UndoStack::UndoStack() { undo_entries.reserve(kReserved); }

// The reservation is capped at 64, so a large limit allocates little up front; with n 0 every push
// is dropped at once.
UndoStack UndoStack::with_capacity(std::uint64_t n) {
  UndoStack stack;
  stack.undo_entries = {};
  stack.undo_entries.reserve(std::min(n, kReserved));
  stack.max_entries = n;
  return stack;
}

void UndoStack::push(ops::EditDelta delta) {
  undo_entries.push_back(std::move(delta));
  redo_entries.clear();
  if (undo_entries.size() > max_entries) {
    const auto excess = static_cast<std::ptrdiff_t>(undo_entries.size() - max_entries);
    undo_entries.erase(undo_entries.begin(), undo_entries.begin() + excess);
  }
}

// Merges typing into the last delta when both are pure insertions, the new one starts where the
// last ended, the last has no trailing break and the new text has no break. So "ab" at 5 followed
// by "c" at 7 becomes "abc". The merged entry keeps its first cursor_before.
void UndoStack::push_coalesce(ops::EditDelta delta, bool coalesce) {
  if (coalesce && !undo_entries.empty()) {
    ops::EditDelta& last = undo_entries.back();
    const bool mergeable = last.removed.empty() && !last.inserted.empty() && delta.removed.empty() &&
                           !delta.inserted.empty() && last.inserted.back() != '\n' &&
                           delta.inserted.find('\n') == std::string::npos &&
                           delta.at == last.at + ops::char_count(last.inserted);
    if (mergeable) {
      last.inserted += delta.inserted;
      last.cursor_after = delta.cursor_after;
      redo_entries.clear();
      return;
    }
  }
  push(std::move(delta));
}

bool UndoStack::undo(buffer::Buffer& buf, cursor::Cursor& cursor) {
  if (undo_entries.empty()) return false;
  ops::EditDelta delta = std::move(undo_entries.back());
  undo_entries.pop_back();
  delta.undo(buf, cursor);
  redo_entries.push_back(std::move(delta));
  return true;
}

bool UndoStack::redo(buffer::Buffer& buf, cursor::Cursor& cursor) {
  if (redo_entries.empty()) return false;
  ops::EditDelta delta = std::move(redo_entries.back());
  redo_entries.pop_back();
  delta.apply(buf, cursor);
  undo_entries.push_back(std::move(delta));
  return true;
}

void UndoStack::clear() {
  undo_entries.clear();
  redo_entries.clear();
}

}  // namespace brisole_widget_text_editor_core::undo
