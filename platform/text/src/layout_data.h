// What a built layout keeps of its text once shaped: never changed after the
// build, so copies of a layout share it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "face.h"
#include "text/layout.h"

namespace text::detail {

struct ShapedGlyph {
  std::uint32_t id = 0;
  float x_offset = 0;
  float y_offset = 0;  // positive down
  float advance = 0;
};

// A shaping cluster: the smallest piece of text that lines break around and
// cursors stop at. Glyphs are stored in logical order.
struct ShapedCluster {
  std::size_t start = 0, end = 0;
  std::uint32_t glyph_start = 0, glyph_count = 0;
  std::uint32_t item = 0;
  float advance = 0;  // glyph advances plus spacing
  float spacing = 0;  // letter and word spacing after the last glyph
  bool whitespace = false;
  bool newline = false;
};

// A run of text shaped with one font and one style.
struct Item {
  std::shared_ptr<const FontInstance> font;
  std::uint32_t style = 0;
  float size = 0;
  bool rtl = false;
  float ascent = 0, descent = 0;  // pixels, at this size
  DecorationMetrics decorations;
};

struct LayoutData {
  std::string text;
  std::vector<Style> styles;
  std::vector<Item> items;
  std::vector<ShapedCluster> clusters;
  std::vector<ShapedGlyph> glyphs;
  std::vector<std::uint8_t> breaks;  // per byte offset, see analysis.h
  Item empty_item;                   // metrics of an empty text or empty last line
  bool quantize = true;
};

}  // namespace text::detail
