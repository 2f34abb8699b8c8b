// The pixel side of the painting tools: symmetry mirrors, the clone and healing
// dabs and their strokes, the split of a layer into moved and left pixels, and
// the small rectangle helpers of the selection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "varnel_ops/seleccion.h"
#include "varnel_paint/tipos.h"

namespace varnel_ops {

using varnel_paint::Recorte;

// The mirror pairs (flip x, flip y) a brush repeats its dabs over: none,
// horizontal, vertical, both; any other byte is none.
std::vector<std::pair<bool, bool>> ejes_simetria(std::uint8_t simetria);
// The point mirrored about the canvas centre lines: x ↦ ancho − 1 − x, y ↦ alto − 1 − y.
std::pair<std::int32_t, std::int32_t> punto_espejado(std::int32_t x, std::int32_t y, std::pair<bool, bool> eje,
                                                     std::uint32_t ancho, std::uint32_t alto);

// One clone dab into `destino` sampling `fuente` (both ancho × alto RGBA8) at
// offset (dx, dy): destinations inside the canvas and the clip, sources inside
// the canvas. Buffers of another length are left alone.
void estampar_clon(std::span<std::uint8_t> destino, std::span<const std::uint8_t> fuente, std::uint32_t ancho,
                   std::uint32_t alto, std::int32_t cx, std::int32_t cy, std::int32_t dx, std::int32_t dy,
                   std::int32_t radio, float dureza, Recorte recorte);
// The clone dab with the source colours shifted by the difference of the mean
// destination and mean source colours of the dab's opaque pixels.
void estampar_sanar(std::span<std::uint8_t> destino, std::span<const std::uint8_t> fuente, std::uint32_t ancho,
                    std::uint32_t alto, std::int32_t cx, std::int32_t cy, std::int32_t dx, std::int32_t dy,
                    std::int32_t radio, float dureza, Recorte recorte);

// A clone or heal stroke segment: n + 1 dabs, n = max(|x1 − x0|, |y1 − y0|, 1),
// dab i at round(x0 + i (x1 − x0) / n) (f32, sums in 64 bits), all sampling
// `fuente`. Dabs that cannot reach the clip are skipped, so far-away points cost nothing.
void trazar_segmento_clon(std::span<std::uint8_t> destino, std::span<const std::uint8_t> fuente,
                          std::uint32_t ancho, std::uint32_t alto, std::int32_t x0, std::int32_t y0,
                          std::int32_t x1, std::int32_t y1, std::int32_t dx, std::int32_t dy, std::int32_t radio,
                          float dureza, Recorte recorte, bool sanar);
// The dab centres of that segment within `radio` of the rectangle [x0, x1) × [y0, y1), in order.
std::vector<std::pair<std::int64_t, std::int64_t>> centros_segmento_clon(std::int32_t x0, std::int32_t y0,
                                                                         std::int32_t x1, std::int32_t y1,
                                                                         std::int32_t radio, const Rectangulo& zona);

// A signed rectangle, x1 and y1 exclusive.
struct RectI32 {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const RectI32&) const = default;
};
// Grown by n on every side (shrunk for n < 0), clamped to the canvas; absent when empty.
std::optional<RectI32> expandir_rect(const RectI32& r, std::int32_t n, std::uint32_t ancho, std::uint32_t alto);

// The box of the non-zero bytes; absent when ancho or alto is 0 or there is none.
std::optional<Rectangulo> bbox_de_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                          std::uint32_t alto);

// The pixels with coverage ≥ 128 on a transparent buffer (first), and a copy of
// the layer with those pixels cleared to (0, 0, 0, 0) (second).
std::pair<Bytes, Bytes> separar_por_cobertura(std::span<const std::uint8_t> rgba,
                                              std::span<const std::uint8_t> cobertura);

}  // namespace varnel_ops
