// Raster painting primitives over straight RGBA8 buffers: the brush and eraser dab and the
// stroke made of dabs, bucket fill, magic wands, the one-colour linear gradient, moved pixels
// composited over a layer, the free transform and a solid buffer. Pure functions: dabs and
// strokes edit the caller's buffer, everything else returns a new one.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "varnel_paint/tipos.h"

namespace varnel_paint {

using Bytes = std::vector<std::uint8_t>;
template <class T>
using Resultado = std::expected<T, Error>;

// One round dab, in place. `borrar` makes it an eraser; `dureza` 1 gives a hard edge.
// The span form: rows bounded by an integer square root, the hard core written in bulk.
Resultado<void> estampar_disco(std::span<std::uint8_t> buffer, std::uint32_t ancho,
                               std::uint32_t alto, std::int32_t cx, std::int32_t cy,
                               std::int32_t radio, Rgba color, bool borrar, float dureza,
                               Recorte recorte);

// The same dab written the plain way, pixel by pixel with exact division; byte-identical to
// `estampar_disco` for every radius up to 4096.
Resultado<void> estampar_disco_referencia(std::span<std::uint8_t> buffer, std::uint32_t ancho,
                                          std::uint32_t alto, std::int32_t cx, std::int32_t cy,
                                          std::int32_t radio, Rgba color, bool borrar,
                                          float dureza, Recorte recorte);

// A stroke segment: dabs one pixel apart from (x0, y0) to (x1, y1), both ends included.
Resultado<void> trazar_linea_pincel(std::span<std::uint8_t> buffer, std::uint32_t ancho,
                                    std::uint32_t alto, std::int32_t x0, std::int32_t y0,
                                    std::int32_t x1, std::int32_t y1, std::int32_t radio,
                                    Rgba color, bool borrar, float dureza, Recorte recorte);

// The 8-bit source-over rule for one pixel, with the colour's own alpha and exact division.
void mezclar_src_over_referencia(std::span<std::uint8_t, 4> pixel, Rgba color);

// Bucket fill on a copy; absent when the seed lies outside the clip or no byte changed.
// `tolerancia` bounds the sum of absolute channel differences from the seed (alpha included).
Resultado<std::optional<Bytes>> flood_fill(std::span<const std::uint8_t> buffer,
                                           std::uint32_t ancho, std::uint32_t alto,
                                           std::uint32_t x, std::uint32_t y, Rgba color,
                                           std::uint32_t tolerancia, Recorte recorte);

// Contiguous magic wand: a mask with 255 on the 4-connected region similar to the seed;
// absent when the seed lies outside the buffer.
Resultado<std::optional<Bytes>> flood_mascara(std::span<const std::uint8_t> buffer,
                                              std::uint32_t ancho, std::uint32_t alto,
                                              std::uint32_t x, std::uint32_t y,
                                              std::uint32_t tolerancia);

// Global magic wand: 255 on every pixel similar to the seed, connected or not.
Resultado<std::optional<Bytes>> mascara_por_color_global(std::span<const std::uint8_t> buffer,
                                                         std::uint32_t ancho, std::uint32_t alto,
                                                         std::uint32_t x, std::uint32_t y,
                                                         std::uint32_t tolerancia);

// Copy with a one-colour linear gradient composited over it: the colour's full alpha at
// (x0, y0), transparent at (x1, y1).
Resultado<Bytes> rellenar_gradiente(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                    std::uint32_t alto, float x0, float y0, float x1, float y1,
                                    Rgba color, Recorte recorte);

// Copy of `base` with the ow x oh image `origen` composited source-over at (dx, dy).
Resultado<Bytes> blit_alpha_sobre(std::span<const std::uint8_t> base, std::uint32_t ancho,
                                  std::uint32_t alto, std::span<const std::uint8_t> origen,
                                  std::uint32_t ow, std::uint32_t oh, std::int32_t dx,
                                  std::int32_t dy);

// Same-size buffer of the image scaled by (sx, sy) and rotated by `angulo` radians about
// (cx, cy), then moved by (tx, ty); bilinear sampling on straight values. A buffer whose
// length does not match its dimensions gives a zero buffer of the same length.
Bytes transformar_afin(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                       std::uint32_t alto, double cx, double cy, double sx, double sy,
                       double angulo, double tx, double ty);

// ancho x alto pixels of the colour.
Resultado<Bytes> buffer_relleno(std::uint32_t ancho, std::uint32_t alto, Rgba color);

}  // namespace varnel_paint
