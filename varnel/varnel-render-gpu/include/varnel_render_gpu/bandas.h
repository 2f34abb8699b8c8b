// Full-width row bands of a canvas: the GPU compositor composes one band at a
// time so that no per-band buffer exceeds the device's storage-binding limit.
#pragma once

#include <cstdint>
#include <vector>

namespace varnel_render_gpu {

// Pixels [offset, offset + count) of the canvas in row-major order; both are
// multiples of the canvas width.
struct Band {
  std::uint64_t offset = 0;
  std::uint64_t count = 0;
  bool operator==(const Band&) const = default;
};

// Bands of `filas` rows (at least one) from row 0 down; the last may be
// shorter. A height of 0 gives no band.
std::vector<Band> bandas_de_filas(std::uint32_t ancho, std::uint32_t alto, std::uint64_t filas);

// The rows that fit seven eighths of one storage binding of 16-byte
// accumulator pixels (at least one row), as bands.
std::vector<Band> bandas_para_limite(std::uint32_t ancho, std::uint32_t alto, std::uint64_t limite_storage);

}  // namespace varnel_render_gpu
