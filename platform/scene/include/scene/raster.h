// The CPU rasterizer of the vector scene: draws a recorded scene over a base
// colour into a premultiplied RGBA8 buffer with anti-aliasing. Built on Cairo,
// with our own code where Cairo has no equivalent (luminance masks, blurred
// rounded rectangles, a colour mix combined with a compose operator).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace scene {

// Premultiplied RGBA8, row-major, width × 4 bytes per row.
struct Pixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> data;

  std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = data.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

struct RenderError {
  std::string text;
};

class Rasterizer {
 public:
  // Targets larger than this on either side are refused.
  static constexpr std::uint32_t kMaxSide = 16384;

  Rasterizer();
  ~Rasterizer();
  Rasterizer(Rasterizer&&) noexcept;
  Rasterizer& operator=(Rasterizer&&) noexcept;

  // Draws `scene` over `base` into `out` (exactly width × height × 4 bytes).
  // A failure leaves `out` unspecified and the rasterizer usable.
  std::expected<void, RenderError> render(const Scene& scene, const Color& base, std::uint32_t width,
                                          std::uint32_t height, std::span<std::uint8_t> out);
  std::expected<Pixmap, RenderError> render(const Scene& scene, const Color& base, std::uint32_t width,
                                            std::uint32_t height);

  // Drops the converted copy of the image's pixels, so that the next scene
  // showing it converts them again (for pixel data changed in place).
  void mark_image_dirty(std::uint64_t image_id);
  // How many images have a converted copy kept between frames.
  std::size_t cached_images() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes the pixmap to `path` as a PNG, for looking at a frame drawn in a test.
std::expected<void, RenderError> write_png(const Pixmap& pixmap, const std::string& path);

}  // namespace scene
