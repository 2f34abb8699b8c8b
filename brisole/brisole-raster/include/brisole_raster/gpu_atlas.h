// A square one-channel texture atlas on the GPU, filled rectangle by
// rectangle from an atlas-sized image on the CPU, with the binding a painter
// samples it through. The runtime itself does not use it.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace brisole_raster::gpu_atlas {

// What a painter brings: the sampler the atlas is read with. (Our GPU layer
// binds resources per dispatch, so there is no bind-group layout to share.)
struct RecursosPintor {
  gpu::Sampler sampler;
};

inline constexpr std::string_view kAtlasLabel = "brisole-raster-gpu-atlas";

class AtlasTextura {
 public:
  // A size of 0 is taken as 1.
  static std::expected<AtlasTextura, std::string> create(const gpu::Device& device, const RecursosPintor& recursos,
                                                         std::uint32_t size);

  // Uploads the rectangle (x, y, w, h) of `source`, an atlas-sized image of
  // size bytes per row, clipped to the atlas. Nothing is uploaded for an
  // empty rectangle, one that starts outside the atlas, or a source shorter
  // than size × size bytes. Answers whether something was uploaded.
  bool subir(const gpu::Queue& queue, std::span<const std::uint8_t> source, std::uint32_t x, std::uint32_t y,
             std::uint32_t w, std::uint32_t h);

  const gpu::Texture& texture() const { return texture_; }
  std::uint32_t size() const { return size_; }
  // The texture with the painter's sampler, ready for a dispatch.
  const gpu::Binding& binding() const { return binding_; }

 private:
  gpu::Texture texture_;
  std::uint32_t size_ = 0;
  gpu::Binding binding_;
  std::vector<std::uint8_t> packed_;  // the gathered rectangle, kept between uploads
};

}  // namespace brisole_raster::gpu_atlas
