/*
 * Parses CSS-like font feature and variation settings into tagged values, and applies one
 * StyleProperty to a Style. Settings split on commas, and each entry splits into a four-character
 * tag and a value. An entry that fails any check is dropped without affecting the others.
 */
#include "text/style.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace text {
namespace {

// Joins several lambdas into one visitor. The deduction guide lets it be built straight from the
// lambdas.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Recognises ASCII whitespace only.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits one entry into its tag and the rest; the tag is quoted or four bare characters.
bool split_entry(std::string_view entry, std::uint32_t& tag, std::string_view& rest) {
  entry = trim(entry);
  std::string_view name;
  if (!entry.empty() && (entry[0] == '"' || entry[0] == '\'')) {
    // The same quote character must close the tag, or the entry is rejected.
    const std::size_t close = entry.find(entry[0], 1);
    if (close == std::string_view::npos) return false;
    name = entry.substr(1, close - 1);
    rest = trim(entry.substr(close + 1));
  } else {
    // A bare tag runs up to whitespace or '=', so calt=1 and calt 1 split the same way.
    std::size_t end = 0;
    while (end < entry.size() && !space(entry[end]) && entry[end] != '=') ++end;
    name = entry.substr(0, end);
    rest = trim(entry.substr(end));
  }
  if (!rest.empty() && rest[0] == '=') rest = trim(rest.substr(1));
  // Tags must be exactly four printable ASCII characters, packed first-character-high: "abcd"
  // becomes 0x61626364.
  if (name.size() != 4) return false;
  tag = 0;
  for (char c : name) {
    if (c < 0x20 || c > 0x7e) return false;
    tag = (tag << 8) | static_cast<std::uint8_t>(c);
  }
  return true;
}

// strtof needs a terminated string, so a copy is parsed. The whole copy must be consumed and the
// result finite, so "2x", "inf" and "nan" fail. Inputs over 32 characters are refused before
// copying.
bool parse_number(std::string_view s, float& out) {
  if (s.empty() || s.size() > 32) return false;
  const std::string copy(s);
  char* end = nullptr;
  out = std::strtof(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

template <typename F>
void for_each_entry(std::string_view settings, F f) {
  std::size_t at = 0;
  // Using <= lets the loop reach the entry after a trailing comma; blank entries are skipped.
  while (at <= settings.size()) {
    const std::size_t comma = settings.find(',', at);
    const std::string_view entry =
        settings.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    if (!trim(entry).empty()) f(entry);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
}

}  // namespace

std::vector<FontFeature> parse_font_features(std::string_view settings) {
  std::vector<FontFeature> out;
  for_each_entry(settings, [&](std::string_view entry) {
    FontFeature f;
    std::string_view rest;
    if (!split_entry(entry, f.tag, rest)) return;
    float v = 1;
    // No value or on gives 1 and off gives 0; otherwise the value must be a whole number from 0 to
    // 65535. "tnum" 2.5 is dropped, not truncated.
    if (rest.empty() || rest == "on") f.value = 1;
    else if (rest == "off") f.value = 0;
    else if (parse_number(rest, v) && v >= 0 && v == std::floor(v) && v < 65536) f.value = static_cast<std::uint32_t>(v);
    else return;
    out.push_back(f);
  });
  return out;
}

std::vector<FontVariation> parse_font_variations(std::string_view settings) {
  std::vector<FontVariation> out;
  for_each_entry(settings, [&](std::string_view entry) {
    FontVariation v;
    std::string_view rest;
    // A variation needs a finite number, so an entry with only a tag is dropped.
    if (!split_entry(entry, v.tag, rest) || !parse_number(rest, v.value)) return;
    out.push_back(v);
  });
  return out;
}

// Sets the one field the property names. std::visit does not compile if some alternative has no
// matching lambda.
void apply(Style& s, const StyleProperty& property) {
  std::visit(Overloaded{
                 [&](const property::Size& p) { s.font_size = p.value; },
                 [&](const property::LineHeight& p) { s.line_height = p.value; },
                 [&](const property::Weight& p) { s.font.weight = p.value; },
                 [&](const property::Slant& p) { s.font.style = p.value; },
                 [&](const property::Width& p) { s.font.width = p.value; },
                 [&](const property::Family& p) { s.family = p.value; },
                 [&](const property::Paint& p) { s.brush = p.value; },
                 [&](const property::Underline& p) { s.underline.enabled = p.value; },
                 [&](const property::UnderlineOffset& p) { s.underline.offset = p.value; },
                 [&](const property::UnderlineSize& p) { s.underline.size = p.value; },
                 [&](const property::Strikethrough& p) { s.strikethrough.enabled = p.value; },
                 [&](const property::StrikethroughOffset& p) { s.strikethrough.offset = p.value; },
                 [&](const property::StrikethroughSize& p) { s.strikethrough.size = p.value; },
                 [&](const property::LetterSpacing& p) { s.letter_spacing = p.value; },
                 [&](const property::WordSpacing& p) { s.word_spacing = p.value; },
                 [&](const property::Wrap& p) { s.overflow_wrap = p.value; },
                 [&](const property::Features& p) { s.features = p.value; },
                 [&](const property::Variations& p) { s.variations = p.value; },
             },
             property);
}

}  // namespace text
