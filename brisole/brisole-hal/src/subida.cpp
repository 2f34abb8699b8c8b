/*
 * Uploads a CPU RGBA raster into a GPU texture, writing either the whole frame or only its changed
 * regions. escrito_ remembers the texture that last received a complete, successful write. A
 * partial write is used only when regions are given and that same texture is the target. Every
 * failure leaves escrito_ empty, so the next call writes whole.
 */
#include "brisole_hal/subida.h"

#include <algorithm>
#include <cstring>

namespace brisole_hal {

std::expected<void, std::string> Subida::escribir(const Hal& hal, const gpu::Texture& target,
                                                  std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                  std::uint32_t height,
                                                  std::optional<std::span<const gpu::Region>> changed) {
  // Until this write is done the target holds neither frame: a failure makes the next write whole.
  const bool entera = !changed || !escrito_ || !(*escrito_ == target);
  escrito_.reset();
  // The raster must be exactly width*height*4 bytes; for example, 3x2 needs 24.
  if (rgba.size() != std::size_t{width} * height * 4) return std::unexpected(std::string("raster size mismatch"));
  if (target.width() != width || target.height() != height)
    return std::unexpected("a raster of " + std::to_string(width) + "x" + std::to_string(height) + " for a target of " +
                           std::to_string(target.width()) + "x" + std::to_string(target.height()));
  // Recorded only once both size checks pass.
  ultima_entera_ = entera;
  const std::uint32_t stride = width * 4;
  if (entera) {
    if (auto written = hal.queue.write_texture(target, {0, 0, width, height}, std::as_bytes(rgba), stride); !written)
      return std::unexpected(written.error().text);
    escrito_ = target;
    return {};
  }
  for (const gpu::Region& r : *changed) {
    // Each region is clipped to the frame. x0 is capped at width first, so width - x0 cannot wrap.
    // For example, with width 100, r.x 90 and r.width 20, w becomes 10.
    const std::uint32_t x0 = std::min(r.x, width), y0 = std::min(r.y, height);
    const std::uint32_t w = std::min(r.width, width - x0), h = std::min(r.height, height - y0);
    if (w == 0 || h == 0) continue;
    // A narrow rectangle's rows are packed first: staging the frame's whole rows would copy more.
    std::span<const std::uint8_t> bytes = rgba.subspan((std::size_t{y0} * width + x0) * 4);
    std::uint32_t bytes_per_row = stride;
    // A full-width region's rows are already contiguous in rgba and go out with the frame stride.
    // filas_ is reused across calls to avoid reallocating.
    if (w < width) {
      filas_.resize(std::size_t{w} * h * 4);
      for (std::uint32_t row = 0; row < h; ++row)
        std::memcpy(filas_.data() + std::size_t{row} * w * 4, bytes.data() + std::size_t{row} * stride, std::size_t{w} * 4);
      bytes = filas_;
      bytes_per_row = w * 4;
    }
    if (auto written = hal.queue.write_texture(target, {x0, y0, w, h}, std::as_bytes(bytes), bytes_per_row); !written)
      return std::unexpected(written.error().text);
  }
  // Set only after every region has been written, so a failure partway through leaves escrito_
  // empty.
  escrito_ = target;
  return {};
}

}  // namespace brisole_hal
