// Unicode character data the text editor's rules are written in: word chars, white space,
// uppercase and the full lowercase mapping.
#pragma once

#include <string>
#include <string_view>

namespace brisole_widget_text_editor_core::unicode {

// Alphabetic, a number (general category Nd, Nl or No), or '_'.
bool is_word_char(char32_t c);
// The White_Space property (LF included; callers that treat LF apart test it first).
bool is_white_space(char32_t c);
// The Uppercase property.
bool is_uppercase(char32_t c);
// Full lowercase mapping of well-formed UTF-8 text, independent of locale (one char may map to
// several, as U+0130 does).
std::string to_lowercase(std::string_view text);

}  // namespace brisole_widget_text_editor_core::unicode
