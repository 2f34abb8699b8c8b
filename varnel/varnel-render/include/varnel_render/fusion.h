// The blend modes as plain per-pixel formulas: the reference arithmetic that
// the optimised compositor and the GPU shaders are held to, bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "varnel_core/capa.h"
#include "varnel_render/ventana.h"

namespace varnel_render {

using varnel_core::capa::ModoFusion;

// The 32-bit float epsilon: the threshold of the divide-like modes and of a visible alpha.
inline constexpr float kEps = 1.1920929e-7f;

using Rgb = std::array<float, 3>;

// A separable mode (0 to 19) on one channel; s the source, d the accumulator.
float mezclar_canal(ModoFusion modo, float s, float d);

float lum(const Rgb& c);
float sat(const Rgb& c);
Rgb clip_color(const Rgb& c);
Rgb set_lum(const Rgb& c, float l);
Rgb set_sat(const Rgb& c, float s);
// A mode working on the colour triple (20 to 25).
Rgb mezclar_color(ModoFusion modo, const Rgb& s, const Rgb& d);

// The dissolve threshold of canvas pixel g for a layer seeded by the first 8
// bytes of its id: a float in [0, 1) with 24 significant bits.
float umbral_dissolve(std::uint64_t semilla, std::uint64_t g);
// The first 8 bytes of the id as a little-endian number.
std::uint64_t semilla_dissolve(const varnel_core::capa::Capa& capa);

// One layer blended onto the accumulator, pixel by pixel, with no shortcuts.
// The optimised `fundir_buffer` must give the same bits.
std::vector<float> fundir_buffer_referencia(std::span<float> acc, std::span<const float> fuente,
                                            const varnel_core::capa::Capa& capa,
                                            std::optional<std::span<const std::uint8_t>> mascara,
                                            std::optional<std::span<const float>> clip, const Ventana& region);

}  // namespace varnel_render
