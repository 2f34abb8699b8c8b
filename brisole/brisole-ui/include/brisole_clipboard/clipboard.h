// The system clipboard as the text widgets' clipboard: copy and paste of text fields reach the
// desktop. Every instance and every copy talks to the one clipboard of the process (the event
// loop's), so copied text stays available however many handles come and go.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "brisole_widget_text_editor_core/clipboard.h"

namespace window {
class Clipboard;
}

namespace brisole_clipboard {

class SystemClipboard final : public brisole_widget_text_editor_core::clipboard::Clipboard {
 public:
  // The clipboard of the live event loop; without a loop the clipboard does nothing.
  SystemClipboard();
  // None when there is no clipboard, no text, or the text cannot be read.
  std::optional<std::string> get() override;
  // Errors are ignored; the empty text is passed on.
  void set(std::string_view text) override;
  bool has_handle() const { return handle_ != nullptr; }

 private:
  std::shared_ptr<window::Clipboard> handle_;
};

}  // namespace brisole_clipboard
