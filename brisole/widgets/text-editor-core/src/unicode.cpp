/*
 * Supplies the editor's Unicode character classes and lowercasing through ICU. The three
 * predicates each test one code point. to_lowercase converts UTF-8 to UTF-16, lowercases it with
 * the root locale and converts back, measuring each buffer with a first call before filling it.
 */
#include "brisole_widget_text_editor_core/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace brisole_widget_text_editor_core::unicode {

// The underscore counts as a word character, and so does any alphabetic code point or any decimal,
// letter or other number; punctuation and symbols do not.
bool is_word_char(char32_t c) {
  if (c == U'_') return true;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_uppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }

std::string to_lowercase(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8WithSub(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  // The measuring call leaves status at a buffer-overflow error, so it must be reset or the
  // filling call would do nothing.
  status = U_ZERO_ERROR;
  std::vector<UChar> utf16(static_cast<std::size_t>(units) + 1);
  u_strFromUTF8WithSub(utf16.data(), units + 1, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                       nullptr, &status);
  if (U_FAILURE(status)) return std::string(text);
  status = U_ZERO_ERROR;
  const int32_t lower_len = u_strToLower(nullptr, 0, utf16.data(), units, "", &status);
  std::vector<UChar> lower(static_cast<std::size_t>(lower_len) + 1);
  status = U_ZERO_ERROR;
  u_strToLower(lower.data(), lower_len + 1, utf16.data(), units, "", &status);
  if (U_FAILURE(status)) return std::string(text);
  int32_t bytes = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &bytes, lower.data(), lower_len, &status);
  // The string is sized to the exact byte count, leaving no room for a terminator, so ICU may
  // report a not-terminated warning; std::string keeps its own terminator.
  std::string out(static_cast<std::size_t>(bytes), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), bytes, nullptr, lower.data(), lower_len, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::string(text);
  return out;
}

}  // namespace brisole_widget_text_editor_core::unicode
