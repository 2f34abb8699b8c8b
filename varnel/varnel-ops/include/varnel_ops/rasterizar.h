// Rasterization of a vector layer's shape into the layer's canvas-sized pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "varnel_core/vector.h"

namespace varnel_ops {

// The shape filled (gradient before flat fill) and stroked, anti-aliased, as a
// straight-alpha RGBA8 buffer of ancho × alto pixels; empty when either is 0,
// fully transparent when the size cannot be drawn.
std::vector<std::uint8_t> rasterizar_vector(const varnel_core::vector::ParamsVector& v, std::uint32_t ancho,
                                            std::uint32_t alto);

}  // namespace varnel_ops
