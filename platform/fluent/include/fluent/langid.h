// BCP 47 language identifiers (language, script, region, variants; no
// extensions), as bundles take them. "-" and "_" both separate subtags.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fluent {

struct LangIdError {
  std::string message;  // why the text is not an identifier, e.g. "invalid language subtag 'x'"
};

struct LanguageIdentifier {
  std::string language;               // lower case; "und" when unknown
  std::optional<std::string> script;  // title case, e.g. "Latn"
  std::optional<std::string> region;  // upper case or three digits
  std::vector<std::string> variants;  // lower case

  // Case is normalised; the text is joined with "-".
  static std::expected<LanguageIdentifier, LangIdError> parse(std::string_view text);
  std::string text() const;

  friend bool operator==(const LanguageIdentifier&, const LanguageIdentifier&) = default;
};

}  // namespace fluent
