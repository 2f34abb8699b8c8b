/*
 * Owns a square single-channel atlas texture and pushes sub-rectangles of a CPU-side copy of the
 * whole atlas into it. create makes the texture and its sampled binding; subir then repacks a
 * clipped rectangle row by row into a reused buffer and sends it with one queue write.
 */
#include "brisole_raster/gpu_atlas.h"

#include <algorithm>
#include <cstring>

namespace brisole_raster::gpu_atlas {

std::expected<AtlasTextura, std::string> AtlasTextura::create(const gpu::Device& device,
                                                              const RecursosPintor& recursos, std::uint32_t size) {
  // A size of zero becomes a 1×1 texture, so size_ is never zero.
  const std::uint32_t n = size == 0 ? 1 : size;
  // Copy-source as well, so that what was uploaded can be read back.
  auto texture = device.create_texture({std::string(kAtlasLabel), n, n, gpu::Format::R8Unorm,
                                        gpu::TextureUsage::CopyDst | gpu::TextureUsage::Sampled |
                                            gpu::TextureUsage::CopySrc});
  if (!texture) return std::unexpected(texture.error().text);
  AtlasTextura out;
  out.texture_ = std::move(*texture);
  out.size_ = n;
  out.binding_ = gpu::Binding::sampled(out.texture_, recursos.sampler);
  return out;
}

bool AtlasTextura::subir(const gpu::Queue& queue, std::span<const std::uint8_t> source, std::uint32_t x,
                         std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  const std::uint32_t n = size_;
  if (w == 0 || h == 0 || x >= n || y >= n) return false;
  // The rectangle is clipped to the atlas; the source must hold the whole atlas.
  if (source.size() < std::size_t{n} * n) return false;
  // Clipping example: with n=256, x=250 and w=20, columns = min(20, 6) = 6.
  const std::uint32_t columns = std::min(w, n - x), rows = std::min(h, n - y);
  packed_.resize(std::size_t{columns} * rows);
  for (std::uint32_t row = 0; row < rows; ++row) {
    // Source rows lie n bytes apart at one byte per texel; packed rows lie columns bytes apart,
    // which is the row pitch handed to write_texture.
    std::memcpy(packed_.data() + std::size_t{row} * columns, source.data() + x + std::size_t{n} * (y + row), columns);
  }
  return queue.write_texture(texture_, {x, y, columns, rows}, std::as_bytes(std::span(packed_)), columns).has_value();
}

}  // namespace brisole_raster::gpu_atlas
