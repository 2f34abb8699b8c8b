// Styles of the text engine: the properties a ranged builder takes, and the
// resolved style of a piece of text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "text/font.h"

namespace text {

// Straight-alpha sRGB colour.
struct Brush {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Brush&) const = default;
};

struct FontFeature {
  std::uint32_t tag = 0;
  std::uint32_t value = 1;
  bool operator==(const FontFeature&) const = default;
};

struct FontVariation {
  std::uint32_t tag = 0;
  float value = 0;
  bool operator==(const FontVariation&) const = default;
};

// CSS font-feature-settings: `"liga" 0, "smcp", 'ss01' on`. Entries that are
// not a four-character tag with an optional value (a number, on, off) are skipped.
std::vector<FontFeature> parse_font_features(std::string_view settings);
// CSS font-variation-settings: `"wght" 650, "wdth" 80`. Bad entries are skipped.
std::vector<FontVariation> parse_font_variations(std::string_view settings);

enum class OverflowWrap : std::uint8_t { Normal, Anywhere };

// Underline or strikethrough; offset (positive up from the baseline) and size
// override the font's own metrics when set.
struct Decoration {
  bool enabled = false;
  std::optional<float> offset;
  std::optional<float> size;
  bool operator==(const Decoration&) const = default;
};

struct Style {
  float font_size = 16;
  float line_height = 1.2f;  // a multiple of the font size
  FontAttributes font;
  FontStack family = {GenericFamily::SansSerif};
  Brush brush;
  Decoration underline;
  Decoration strikethrough;
  float letter_spacing = 0;
  float word_spacing = 0;
  OverflowWrap overflow_wrap = OverflowWrap::Normal;
  std::vector<FontFeature> features;
  std::vector<FontVariation> variations;
  bool operator==(const Style&) const = default;
};

namespace property {
struct Size { float value; };
struct LineHeight { float value; };
struct Weight { float value; };
struct Slant { FontStyle value; };
struct Width { float value; };  // a fraction of normal, 1.0 = 100 %
struct Family { FontStack value; };
struct Paint { Brush value; };
struct Underline { bool value; };
struct UnderlineOffset { float value; };
struct UnderlineSize { float value; };
struct Strikethrough { bool value; };
struct StrikethroughOffset { float value; };
struct StrikethroughSize { float value; };
struct LetterSpacing { float value; };
struct WordSpacing { float value; };
struct Wrap { OverflowWrap value; };
struct Features { std::vector<FontFeature> value; };
struct Variations { std::vector<FontVariation> value; };
}  // namespace property

using StyleProperty =
    std::variant<property::Size, property::LineHeight, property::Weight, property::Slant, property::Width,
                 property::Family, property::Paint, property::Underline, property::UnderlineOffset,
                 property::UnderlineSize, property::Strikethrough, property::StrikethroughOffset,
                 property::StrikethroughSize, property::LetterSpacing, property::WordSpacing, property::Wrap,
                 property::Features, property::Variations>;

void apply(Style& style, const StyleProperty& property);

}  // namespace text
