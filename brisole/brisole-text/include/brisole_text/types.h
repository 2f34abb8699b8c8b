// The plain records of styled text that views carry and the typesetter lays
// out: alignment codes, run colours, coloured runs, rich spans and text blocks.
// Light on purpose: the view tree includes it without the text engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "scene/scene.h"

namespace brisole_text {

class Typesetter;

// Codes of text alignment: what the layout engine makes of them.
namespace Alignment {
inline constexpr std::uint8_t Start = 0;
inline constexpr std::uint8_t Centre = 1;
inline constexpr std::uint8_t End = 2;
inline constexpr std::uint8_t Justify = 3;
}  // namespace Alignment

// The colour of a coloured run: the scene's solid colour (sRGB, straight alpha).
using RunBrush = scene::Color;

// One styled span of rich text, bytes [start, end); absent fields inherit the base style.
struct TextSpan {
  std::optional<std::string> family;
  std::optional<float> size;
  std::optional<float> weight;
  std::optional<RunBrush> brush;
  std::optional<bool> italic;  // false forces upright
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// One coloured run of a text: bytes [start, end).
struct ColorRun {
  std::size_t start = 0;
  std::size_t end = 0;
  RunBrush color{0, 0, 0, 1};
  friend bool operator==(const ColorRun&, const ColorRun&) = default;
};

struct TextBlock {
  std::string text;
  std::optional<std::string> family;
  std::optional<float> max_width;
  RunBrush color{0, 0, 0, 1};
  std::pair<double, double> origin;
  float size = 14;
  float line_height = 1.2f;
  bool italic = false;
  std::uint8_t align = Alignment::Start;
};

}  // namespace brisole_text
