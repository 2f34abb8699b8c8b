// The toolkit's renderer of vector scenes: the CPU rasterizer of the scene
// library behind the toolkit's error type, with the bookkeeping of images
// whose pixels must be converted again.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "scene/raster.h"
#include "scene/scene.h"

namespace brisole_raster {

struct RasterError {
  enum class Kind { Init, Render };
  Kind kind = Kind::Render;
  std::string text;  // the rasterizer's own error text

  // "cairo init: <text>" or "cairo render: <text>".
  std::string display() const;
  // Init("<text>") or Render("<text>").
  std::string debug() const;
};

class Renderer {
 public:
  static std::expected<Renderer, RasterError> create();

  // Draws the scene over `base` into `out`, premultiplied RGBA8 of width × height.
  // A failure leaves the renderer usable for the next frame.
  std::expected<void, RasterError> render_to_buffer(const scene::Scene& scene, const scene::Color& base,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::span<std::uint8_t> out);

  // Image data ids already marked dirty since the last scene without resource patches.
  const std::vector<std::uint64_t>& imagenes_marcadas() const { return imagenes_marcadas_; }

 private:
  Renderer() = default;

  scene::Rasterizer raster_;
  std::vector<std::uint64_t> imagenes_marcadas_;
};

}  // namespace brisole_raster
