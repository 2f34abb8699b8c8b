// The text clipboard that copy, cut and paste use, with two implementations that need no
// system: one that holds nothing and a private in-memory one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisole_widget_text_editor_core::clipboard {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> get() = 0;
  virtual void set(std::string_view text) = 0;
};

// Holds nothing: copy and paste through it move no text.
class NullClipboard final : public Clipboard {
 public:
  std::optional<std::string> get() override;
  void set(std::string_view text) override;
};

// A private clipboard: what was set last, absent until the first set.
class MemClipboard final : public Clipboard {
 public:
  std::optional<std::string> get() override;
  void set(std::string_view text) override;

  std::optional<std::string> contents;
};

}  // namespace brisole_widget_text_editor_core::clipboard
