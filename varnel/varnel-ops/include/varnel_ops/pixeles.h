// The local pixel operations of derived layers over straight RGBA8 buffers
// (computed in f32), the pixel boolean of composite layers, the separable
// Gaussian blur they share and the drop-shadow generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "varnel_core/capa.h"
#include "varnel_ops/error.h"

namespace varnel_ops {

using Bytes = std::vector<std::uint8_t>;
using varnel_core::capa::OpBooleano;
using varnel_core::capa::OpLocal;
using varnel_core::capa::TransformacionPixel;

// The blur sigma of a Blur radius: radio / 2; zero, negative and non-finite radii give 0.8.
float sigma_de_radio(float radio);
// Taps of the Gaussian kernel for a sigma: the integer part of
// max(2((sigma - 0.8) / 0.3 + 1) + 1, 3) with its lowest bit set, at most kTapsMaximos.
std::size_t taps_gaussianos(float sigma);
inline constexpr std::size_t kTapsMaximos = 1025;

// Separable Gaussian blur of the four channels alike (straight alpha, so
// transparent pixels lend their colour); edges repeat the border pixel. A sigma
// of exactly 0 is taken as 0.8, a non-finite one as 0. `rgba` must be ancho × alto × 4 bytes.
Bytes desenfocar_gaussiano(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto,
                           float sigma);

// A new buffer of the same size, or TamanoBuffer when the length is not ancho × alto × 4.
std::expected<Bytes, Error> aplicar_op_local(const OpLocal& op, std::span<const std::uint8_t> rgba,
                                             std::uint32_t ancho, std::uint32_t alto);
// Local: as aplicar_op_local; AI transformations: IaNoLocal with their model.
std::expected<Bytes, Error> aplicar_transformacion(const TransformacionPixel& t, std::span<const std::uint8_t> rgba,
                                                   std::uint32_t ancho, std::uint32_t alto);

// Pixel i of a and of b, for the shorter length rounded down to whole pixels:
// union draws a over b; intersection and difference keep a's colour.
Bytes booleano(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, OpBooleano op);

// The hard shadow of the source moved by (dx, dy) in the colour, alpha scaled by
// the colour's; blurred with sigma blur / 2 when blur > 0. TamanoBuffer when the
// source is shorter than ancho × alto × 4.
std::expected<Bytes, Error> sombra(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto,
                                   std::int32_t dx, std::int32_t dy, float blur, std::array<std::uint8_t, 4> color);

std::array<std::uint8_t, 3> hsl_a_rgb(float h, float s, float l);

}  // namespace varnel_ops
