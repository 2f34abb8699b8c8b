/*
 * Two clipboards: NullClipboard holds nothing and ignores writes, while MemClipboard keeps the
 * last text set and returns it.
 */
#include "brisole_widget_text_editor_core/clipboard.h"

namespace brisole_widget_text_editor_core::clipboard {

std::optional<std::string> NullClipboard::get() { return std::nullopt; }
void NullClipboard::set(std::string_view) {}

std::optional<std::string> MemClipboard::get() { return contents; }
void MemClipboard::set(std::string_view text) { contents = std::string(text); }

}  // namespace brisole_widget_text_editor_core::clipboard
