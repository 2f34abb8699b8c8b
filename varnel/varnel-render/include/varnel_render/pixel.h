// The 8-bit colour kernels of the local pixel operations. They change R, G and
// B of whole pixels only (alpha never), and every result channel comes from one
// rounding: round(clamp(x, 0, 1) * 255), halves away from zero.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "varnel_core/capa.h"

namespace varnel_render::pixel {

// Applies a colour operation to every whole pixel and returns true; a
// non-colour operation (blur, opacity, mirrors) changes nothing and returns false.
bool ajustar_rgb_inplace(std::span<std::uint8_t> rgba, const varnel_core::capa::OpLocal& op);

// HSL (h in turns, 0..1) to 8-bit RGB.
std::array<std::uint8_t, 3> hsl_a_rgb(float h, float s, float l);

struct Hsl {
  float h = 0, s = 0, l = 0;
};
Hsl rgb_a_hsl(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The tone curve through the points as a 256-byte table (monotone cubic
// Hermite); fewer than two distinct points give the identity.
std::array<std::uint8_t, 256> lut_curva(const std::vector<std::pair<float, float>>& puntos);

}  // namespace varnel_render::pixel
