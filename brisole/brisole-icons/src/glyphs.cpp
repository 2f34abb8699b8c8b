// The glyph lookup: one emoji or symbol character, trimmed, onto the icon it stands for.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brisole_icons/icons.h"

namespace brisole_icons {
namespace {

// A code point and the byte of the icon it maps to; several code points can share one icon, as the
// four globe emoji all give 50.
struct GlyphEntry {
  char32_t code;
  std::uint8_t icon;
};

// Sorted by code point for the binary search.
constexpr auto kGlyphs = std::to_array<GlyphEntry>({
    {0x002B, 5},    {0x00D7, 7},    {0x2039, 13},   {0x203A, 14},   {0x2139, 17},   {0x21BB, 68},
    {0x2261, 47},   {0x2263, 47},   {0x229E, 46},   {0x231A, 55},   {0x2328, 58},   {0x2398, 70},
    {0x23E9, 27},   {0x23EA, 26},   {0x23ED, 27},   {0x23EE, 26},   {0x23F0, 55},   {0x23F5, 23},
    {0x23F8, 24},   {0x23F9, 25},   {0x23FA, 34},   {0x23FB, 56},   {0x23FC, 56},   {0x24D8, 17},
    {0x25A0, 25},   {0x25A4, 46},   {0x25A6, 46},   {0x25B2, 11},   {0x25B3, 11},   {0x25B6, 23},
    {0x25B7, 14},   {0x25BA, 23},   {0x25BC, 12},   {0x25BD, 12},   {0x25C0, 13},   {0x25C1, 13},
    {0x25C9, 34},   {0x25CF, 34},   {0x25D0, 67},   {0x25F4, 55},   {0x25F5, 55},   {0x25F6, 55},
    {0x25F7, 55},   {0x2601, 66},   {0x2605, 63},   {0x2606, 63},   {0x2630, 47},   {0x263E, 67},
    {0x266A, 39},   {0x266B, 39},   {0x2699, 21},   {0x26A0, 18},   {0x26AB, 34},   {0x2709, 57},
    {0x2713, 8},    {0x2714, 8},    {0x2715, 7},    {0x2716, 7},    {0x2717, 7},    {0x2726, 63},
    {0x2728, 63},   {0x2729, 63},   {0x2736, 63},   {0x2737, 63},   {0x2747, 63},   {0x274B, 63},
    {0x276D, 14},   {0x276F, 14},   {0x2795, 5},    {0x27E9, 14},   {0x27F3, 68},   {0x2941, 68},
    {0x29C9, 70},   {0x2B58, 56},   {0x10A55, 46},  {0x1D362, 47},  {0x1F30D, 50},  {0x1F30E, 50},
    {0x1F30F, 50},  {0x1F310, 50},  {0x1F319, 67},  {0x1F31A, 67},  {0x1F399, 64},  {0x1F39A, 35},
    {0x1F39B, 35},  {0x1F39E, 40},  {0x1F3A4, 64},  {0x1F3A8, 59},  {0x1F3AC, 40},  {0x1F3B5, 39},
    {0x1F3B6, 39},  {0x1F464, 53},  {0x1F4BB, 62},  {0x1F4BE, 3},   {0x1F4C1, 1},   {0x1F4C2, 1},
    {0x1F4C3, 43},  {0x1F4C4, 43},  {0x1F4CB, 70},  {0x1F4DD, 43},  {0x1F4E7, 57},  {0x1F4E8, 57},
    {0x1F4E9, 57},  {0x1F4F7, 36},  {0x1F4F8, 36},  {0x1F4FD, 40},  {0x1F500, 33},  {0x1F501, 32},
    {0x1F502, 32},  {0x1F503, 68},  {0x1F504, 68},  {0x1F507, 31},  {0x1F508, 30},  {0x1F509, 30},
    {0x1F50A, 30},  {0x1F50D, 16},  {0x1F50E, 16},  {0x1F50F, 60},  {0x1F510, 60},  {0x1F511, 61},
    {0x1F512, 60},  {0x1F514, 20},  {0x1F527, 21},  {0x1F550, 55},  {0x1F552, 55},  {0x1F5A5, 62},
    {0x1F5B1, 65},  {0x1F5B3, 62},  {0x1F5BC, 38},  {0x1F5D1, 10},  {0x1F5DD, 61},  {0x1F64D, 53},
    {0x1F6E0, 21},  {0x1F9D1, 53},  {0x1F9E9, 69},
});

// Checked at compile time, so an entry inserted out of order stops the build instead of making the
// binary search miss codes.
static_assert(std::ranges::is_sorted(kGlyphs, {}, &GlyphEntry::code));

// Characters with the Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code points of well-formed UTF-8; none when a byte sequence is malformed, overlong, a
// surrogate or past U+10FFFF.
std::optional<std::u32string> decode(std::string_view s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // The cast keeps bytes from 0x80 up at their values 128–255 in the range tests below, even
    // where char is signed.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
      len = 1, c = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2, c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3, c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4, c = b0 & 0x07;
    } else {
      // Lead bytes 0xC0 and 0xC1 (which could only start overlong forms), 0xF5 and above (past
      // U+10FFFF) and stray continuation bytes 0x80–0xBF all end up here.
      return std::nullopt;
    }
    // The lead byte promised more bytes than remain, as in a string cut off mid-character.
    if (s.size() - i < len) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: E2 9C 93 builds 0x2, then 0x9C, then 0x2713, which
      // the table maps to icon 8.
      c = (c << 6) | (b & 0x3F);
    }
    // Two-byte forms need no check here because leads from 0xC2 already give at least 0x80; three-
    // and four-byte forms are rejected below their minimum, at surrogates, or above U+10FFFF.
    if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return std::nullopt;
    out.push_back(c);
    i += len;
  }
  return out;
}

}  // namespace

Icon Icon::from_glyph(std::string_view text) {
  // One malformed byte makes the whole text no icon, with nothing decoded in part; an empty text
  // decodes to no characters and fails the size test below.
  const std::optional<std::u32string> decoded = decode(text);
  if (!decoded) return none();
  std::u32string_view chars = *decoded;
  while (!chars.empty() && is_white_space(chars.front())) chars.remove_prefix(1);
  while (!chars.empty() && is_white_space(chars.back())) chars.remove_suffix(1);
  // Only trailing selectors go: one before the character, or after a space, leaves two characters.
  while (!chars.empty() && chars.back() == 0xFE0F) chars.remove_suffix(1);
  // Exactly one character must remain after trimming, so "ab" or a letter followed by a combining
  // mark gives none.
  if (chars.size() != 1) return none();
  const auto it = std::ranges::lower_bound(kGlyphs, chars.front(), {}, &GlyphEntry::code);
  // When the code is absent, lower_bound lands on the next larger code or on the end, so equality
  // has to be checked.
  if (it == kGlyphs.end() || it->code != chars.front()) return none();
  return Icon(it->icon);
}

}  // namespace brisole_icons
