/*
 * Parses and prints language identifiers such as "en-US". parse splits the text on "-" or "_",
 * checks each subtag by its length and character class, and normalizes case: the language
 * lowercase, the script in title case, the region uppercase and the variants lowercase. text()
 * joins the stored parts with "-".
 */
#include <algorithm>
#include <string>

#include "fluent/langid.h"

namespace fluent {
namespace {

bool all_of(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }
bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool alnum(char c) { return alpha(c) || digit(c); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Subtags are shown in errors only when printable ASCII; anything else is hostile input.
std::string shown(std::string_view s) {
  std::string out;
  for (char c : s) {
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return out;
}

}  // namespace

std::expected<LanguageIdentifier, LangIdError> LanguageIdentifier::parse(std::string_view text) {
  if (text.empty()) return std::unexpected(LangIdError{"empty language identifier"});
  std::vector<std::string_view> subtags;
  std::size_t start = 0;
  // Running i one past the end closes the last subtag, and each separator closes one. So "en-"
  // yields a final empty subtag and "en--US" an empty middle one, and both then fail as invalid
  // subtags.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '-' || text[i] == '_') {
      subtags.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }

  LanguageIdentifier id;
  // subtags is never empty here, since the text is not; four-letter languages are rejected.
  std::string_view language = subtags[0];
  bool language_ok = (language.size() >= 2 && language.size() <= 3) || (language.size() >= 5 && language.size() <= 8);
  if (!language_ok || !all_of(language, alpha)) {
    return std::unexpected(LangIdError{"invalid language subtag '" + shown(language) + "'"});
  }
  id.language = lower(language);

  // Subtags follow in this order, each optional: script, region, variants.
  std::size_t i = 1;
  if (i < subtags.size() && subtags[i].size() == 4 && all_of(subtags[i], alpha)) {
    std::string script = lower(subtags[i]);
    // After lower(), all four characters are ASCII lowercase letters, so this uppercases the
    // first: "LATN" becomes "Latn".
    script[0] = static_cast<char>(script[0] - 'a' + 'A');
    id.script = std::move(script);
    ++i;
  }
  // A region is two letters or three digits, e.g. "us" becomes "US" and "419" stays as it is.
  if (i < subtags.size() && ((subtags[i].size() == 2 && all_of(subtags[i], alpha)) ||
                             (subtags[i].size() == 3 && all_of(subtags[i], digit)))) {
    id.region = upper(subtags[i]);
    ++i;
  }
  for (; i < subtags.size(); ++i) {
    std::string_view v = subtags[i];
    // Variants are 5 to 8 letters or digits, or 4 characters starting with a digit, e.g. "1996".
    // Duplicates are compared after lowercasing, so "-Rozaj-rozaj" is rejected.
    bool variant = all_of(v, alnum) && ((v.size() >= 5 && v.size() <= 8) || (v.size() == 4 && digit(v[0])));
    if (!variant) return std::unexpected(LangIdError{"invalid subtag '" + shown(v) + "'"});
    std::string normal = lower(v);
    if (std::find(id.variants.begin(), id.variants.end(), normal) != id.variants.end()) {
      return std::unexpected(LangIdError{"repeated variant '" + normal + "'"});
    }
    id.variants.push_back(std::move(normal));
  }
  return id;
}

// "sr_latn_rs" parses and prints as "sr-Latn-RS".
std::string LanguageIdentifier::text() const {
  std::string out = language;
  if (script) out += "-" + *script;
  if (region) out += "-" + *region;
  for (const auto& v : variants) out += "-" + v;
  return out;
}

}  // namespace fluent
