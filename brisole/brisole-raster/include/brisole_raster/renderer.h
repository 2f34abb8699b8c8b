// The toolkit's renderer of vector scenes: the CPU rasterizer of the scene
// library behind the toolkit's error type, with the bookkeeping of images
// whose pixels must be converted again, and the upload of the raster into a
// frame's GPU target.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "brisole_hal/hal.h"
#include "brisole_hal/surface.h"
#include "gpu/gpu.h"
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

  // Draws the scene over `base` into the kept frame, again only where it differs
  // from the scene drawn into it last; answers the rectangles drawn (none when
  // nothing changed, the whole frame when it was drawn whole).
  std::expected<std::span<const scene::PixelRect>, RasterError> render_kept(const scene::Scene& scene,
                                                                            const scene::Color& base,
                                                                            std::uint32_t width, std::uint32_t height,
                                                                            scene::KeptFrame& frame);

  // Rasterizes the scene over `base` and uploads it into the frame's
  // intermediate target, at the frame's configured size.
  std::expected<void, RasterError> render(const brisole_hal::Hal& hal, const scene::Scene& scene,
                                          const brisole_hal::Frame& frame, const scene::Color& base);
  // The same into any RGBA8 texture that accepts copies, at width × height from its corner.
  std::expected<void, RasterError> render_to_view(const brisole_hal::Hal& hal, const scene::Scene& scene,
                                                  const gpu::Texture& view, std::uint32_t width,
                                                  std::uint32_t height, const scene::Color& base);

  // Image data ids already marked dirty since the last scene without resource patches.
  const std::vector<std::uint64_t>& imagenes_marcadas() const { return imagenes_marcadas_; }

 private:
  Renderer() = default;
  // Tells the rasterizer once about each image id of the scene (again after a scene without any).
  void marcar_imagenes(const scene::Scene& scene);

  scene::Rasterizer raster_;
  std::vector<std::uint64_t> imagenes_marcadas_;
  std::vector<std::uint8_t> pixels_;  // the last raster, kept to spare an allocation per frame
};

}  // namespace brisole_raster
