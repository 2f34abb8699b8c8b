/*
 * Wraps the platform clipboard handle taken at construction: without a handle, reads give nullopt
 * and writes do nothing, and a failed write is ignored.
 */
#include "brisole_clipboard/clipboard.h"

#include "window/window.h"

namespace brisole_clipboard {

SystemClipboard::SystemClipboard() : handle_(window::system_clipboard()) {}

std::optional<std::string> SystemClipboard::get() {
  if (!handle_) return std::nullopt;
  return handle_->text();
}

void SystemClipboard::set(std::string_view text) {
  if (handle_) (void)handle_->set_text(text);
}

}  // namespace brisole_clipboard
