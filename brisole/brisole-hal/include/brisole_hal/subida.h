// The CPU raster's way into a frame's GPU target. A target keeps what was
// written into it until a pass draws on it or the surface replaces it, so a
// frame that changed in a few rectangles needs only those written.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brisole_hal/hal.h"
#include "gpu/gpu.h"

namespace brisole_hal {

class Subida {
 public:
  // Writes `rgba` (premultiplied RGBA8, width × height, rows packed) into `target`
  // of the same size. With `changed`, only those rectangles (cut to the frame),
  // provided the target holds the frame written last through this object and
  // nothing drew on it since; everything otherwise, and without `changed`.
  std::expected<void, std::string> escribir(const Hal& hal, const gpu::Texture& target,
                                            std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height,
                                            std::optional<std::span<const gpu::Region>> changed = std::nullopt);
  // A pass drew on the target: the next write is whole.
  void target_pintado() { escrito_.reset(); }
  // Whether the last write was whole.
  bool ultima_entera() const { return ultima_entera_; }

 private:
  std::optional<gpu::Texture> escrito_;  // the target holding the last write, while nothing else drew on it
  std::vector<std::uint8_t> filas_;      // a rectangle's rows, packed
  bool ultima_entera_ = false;
};

}  // namespace brisole_hal
