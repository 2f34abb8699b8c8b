// The seam between the text engine, which shapes text into positioned glyphs,
// and the scene, which draws them: a font that can give each glyph's outline
// or, for colour glyphs such as emoji, an image.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace glyph {

// Receives an outline in pixels, the pen position at the origin, y pointing down.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;
};

// A colour glyph rendered at a size: premultiplied RGBA8, row-major, its top-left
// corner at (left, top) from the pen position, y pointing down.
struct ColorImage {
  int width = 0;
  int height = 0;
  float left = 0;
  float top = 0;
  std::vector<std::uint8_t> rgba;
};

class Font {
 public:
  virtual ~Font() = default;
  // Stable for the life of the face; scenes and caches key glyphs by it.
  virtual std::uint64_t id() const = 0;
  // Sends the glyph's outline at `size` pixels per em; false when it has none.
  virtual bool outline(std::uint32_t glyph, float size, OutlineSink& sink) const = 0;
  // The glyph's colour image at `size`, for fonts with colour glyphs.
  virtual std::optional<ColorImage> color_image(std::uint32_t glyph, float size) const = 0;
};

// One glyph of a run, its pen position relative to the run's origin.
struct Glyph {
  std::uint32_t id = 0;
  float x = 0;
  float y = 0;
};

}  // namespace glyph
