// Text segmentation for the text engine: grapheme clusters with the emoji
// presentation each one asks for, and the byte ranges that must be drawn with
// the emoji family.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace text {

// How a cluster asks to be presented: no emoji at all, an emoji character with
// its default presentation, text forced by U+FE0E, colour forced by U+FE0F.
enum class EmojiClass { None, Default, Text, Color };

struct Cluster {
  std::size_t start = 0;  // byte offsets, end exclusive
  std::size_t end = 0;
  EmojiClass emoji = EmojiClass::None;
};

// Extended grapheme clusters of UTF-8 text, in order, covering every byte.
// Malformed UTF-8 is read as U+FFFD, one replacement per maximal bad sequence.
std::vector<Cluster> clusters(std::string_view utf8);

namespace emoji {
// Whether the code point has the Unicode property Emoji_Presentation.
bool presentacion_emoji(char32_t c);
}  // namespace emoji

// Byte ranges of the clusters that are emoji: forced to colour, or of default
// presentation with a character that is Emoji_Presentation. Ranges that touch
// are merged.
std::vector<std::pair<std::size_t, std::size_t>> rangos_emoji(std::string_view utf8);

// Reads one code point at `at` and moves past it; malformed bytes give U+FFFD.
char32_t next_code_point(std::string_view utf8, std::size_t& at);

// Whether the code point has the Unicode property White_Space.
bool is_white_space(char32_t c);

}  // namespace text
