// The CPU rasterizer of the vector scene: draws a recorded scene over a base
// colour into a premultiplied RGBA8 buffer with anti-aliasing. Built on Cairo,
// with our own code where Cairo has no equivalent (luminance masks, blurred
// rounded rectangles, a colour mix combined with a compose operator). A frame
// kept between rasters is drawn again only where its scene changed.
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

// The pixels [x0, x1) × [y0, y1) of a frame.
struct PixelRect {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelRect&) const = default;
};

// A frame kept from one raster to the next: its pixels and what the scene drawn
// into them held, so that the next scene is drawn only where it differs.
class KeptFrame {
 public:
  KeptFrame();
  ~KeptFrame();
  KeptFrame(KeptFrame&&) noexcept;
  KeptFrame& operator=(KeptFrame&&) noexcept;

  std::uint32_t width() const;
  std::uint32_t height() const;
  // Premultiplied RGBA8, width × 4 bytes per row; empty before the first raster.
  std::span<const std::uint8_t> pixels() const;
  // The next raster draws the whole frame.
  void forget();

 private:
  friend class Rasterizer;
  struct State;
  std::unique_ptr<State> state_;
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
  // Draws `scene` over `base` into `frame`: whole when the frame holds nothing
  // yet, was drawn at another size or over another base, or when the scene
  // changed too much; otherwise only the rectangles where it differs from the
  // scene drawn last into the frame (the pixels come out as a whole raster's
  // would). Answers the rectangles drawn again, valid until the next raster
  // into the frame: none when nothing changed. A failure leaves the frame to
  // be drawn whole next time.
  std::expected<std::span<const PixelRect>, RenderError> render(const Scene& scene, const Color& base,
                                                                std::uint32_t width, std::uint32_t height,
                                                                KeptFrame& frame);

  // Whether glyph runs, once drawn from their outlines into a coverage mask,
  // are kept and drawn from that mask while nothing that decides its bytes
  // changes (on by default). Off, every run is drawn from its outlines each
  // time: the plain path the kept masks are held equal to.
  void keep_glyphs(bool keep);
  // How many drawn glyph runs are kept.
  std::size_t kept_glyph_runs() const;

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
