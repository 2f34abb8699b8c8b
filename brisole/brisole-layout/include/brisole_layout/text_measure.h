// What a text leaf needs for measuring: the measurable part of a view's text (no colours, no
// coloured runs), copied into the layout's text-measure map when a view is mounted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brisole_text/types.h"

namespace brisole_layout {

struct TextMeasure {
  std::optional<std::size_t> max_lines;
  std::string content;
  std::string font_features;
  std::string font_variations;
  std::optional<std::string> family;
  std::optional<std::vector<brisole_text::TextSpan>> spans;
  float size = 0.0f;
  float line_height = 1.2f;
  float weight = 400.0f;
  float letter_spacing = 0.0f;
  float word_spacing = 0.0f;
  float stretch = 100.0f;
  bool italic = false, ellipsis = false, underline = false, strikethrough = false, no_wrap = false,
       break_anywhere = false;
  std::uint8_t align = brisole_text::Alignment::Centre;  // centre also centres vertically
};

}  // namespace brisole_layout
