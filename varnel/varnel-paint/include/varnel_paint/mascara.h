// Mask primitives (one byte per pixel: 0 unselected or hidden, 255 fully selected or shown)
// and buffer geometry (crops, rectangles, quarter turns, paste placement) over buffers of
// 1 or 4 bytes per pixel. Pure functions: mask dabs and strokes edit the caller's mask,
// everything else returns a new buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "varnel_paint/pintura.h"

namespace varnel_paint {

// Combines the old selection a with the new one b: 0 replace (a copy of b), 1 add (max),
// 3 intersect (min), 2 and every other mode subtract (a scaled by the complement of b).
Bytes combinar_mascaras(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                        std::uint8_t modo);

// The mask moved by (dx, dy); uncovered pixels 0.
Resultado<Bytes> trasladar_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                   std::uint32_t alto, std::int32_t dx, std::int32_t dy);

// Feathering: a (2 radio + 1)-square box blur as two truncating 1-D passes with edge bytes
// repeated. A negative radius gives an all-zero mask.
Resultado<Bytes> desenfocar_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                    std::uint32_t alto, std::int32_t radio);

// Grow (radio > 0) or shrink (radio < 0) by |radio| pixels with a square structuring element.
Resultado<Bytes> morfologia_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                    std::uint32_t alto, std::int32_t radio);

// A closed polygon filled with 255 by the even-odd rule, rows sampled at their centres.
Resultado<Bytes> poligono_a_mascara(std::span<const std::pair<std::int32_t, std::int32_t>> puntos,
                                    std::uint32_t ancho, std::uint32_t alto);

// Bucket fill of a mask on a copy; absent when the seed lies outside the clip or no byte changed.
Resultado<std::optional<Bytes>> flood_fill_mascara(std::span<const std::uint8_t> mascara,
                                                   std::uint32_t ancho, std::uint32_t alto,
                                                   std::uint32_t x, std::uint32_t y,
                                                   std::uint8_t valor, std::uint32_t tolerancia,
                                                   Recorte recorte);

// One dab into the mask, moving covered bytes towards `valor` by their coverage.
Resultado<void> estampar_disco_mascara(std::span<std::uint8_t> mascara, std::uint32_t ancho,
                                       std::uint32_t alto, std::int32_t cx, std::int32_t cy,
                                       std::int32_t radio, std::uint8_t valor, float dureza,
                                       Recorte recorte);

// A stroke segment of mask dabs, spaced as the brush stroke.
Resultado<void> trazar_linea_mascara(std::span<std::uint8_t> mascara, std::uint32_t ancho,
                                     std::uint32_t alto, std::int32_t x0, std::int32_t y0,
                                     std::int32_t x1, std::int32_t y1, std::int32_t radio,
                                     std::uint8_t valor, float dureza, Recorte recorte);

// Copy with a linear gradient towards `valor`: full at (x0, y0), none at (x1, y1).
Resultado<Bytes> rellenar_gradiente_mascara(std::span<const std::uint8_t> mascara,
                                            std::uint32_t ancho, std::uint32_t alto, float x0,
                                            float y0, float x1, float y1, std::uint8_t valor,
                                            Recorte recorte);

// The rectangle's pixels of bpp bytes, tightly packed. Here and in the rectangle functions
// below, an inverted rectangle, or a non-empty one not inside the buffer (whole rows of `ancho`
// pixels), is an error; an empty one touches nothing.
Resultado<Bytes> recortar_buffer_bpp(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                     std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                     std::uint32_t y1, std::size_t bpp);
Resultado<Bytes> recortar_buffer(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                  std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                  std::uint32_t y1);

// The RGBA rectangle and whether any copied pixel has alpha != 0. An empty rectangle
// (x0 >= x1 or y0 >= y1) gives an empty buffer and false.
Resultado<std::pair<Bytes, bool>> recortar_subbuffer(std::span<const std::uint8_t> buffer,
                                                     std::uint32_t ancho, std::uint32_t x0,
                                                     std::uint32_t y0, std::uint32_t x1,
                                                     std::uint32_t y1);

// A transparent canvas-sized buffer holding only the rectangle's pixels at their places, and
// whether any of them has alpha != 0.
Resultado<std::pair<Bytes, bool>> extraer_rect_a_buffer(std::span<const std::uint8_t> buffer,
                                                        std::uint32_t ancho, std::uint32_t alto,
                                                        std::uint32_t x0, std::uint32_t y0,
                                                        std::uint32_t x1, std::uint32_t y1);

// Copy with the rectangle's pixels set to (0, 0, 0, 0).
Resultado<Bytes> limpiar_rect_en_buffer(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                        std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                        std::uint32_t y1);

// Copy with the rectangle's pixels set to the colour (written, not blended).
Resultado<Bytes> rellenar_rect_en_buffer(std::span<const std::uint8_t> buffer,
                                         std::uint32_t ancho, std::uint32_t x0, std::uint32_t y0,
                                         std::uint32_t x1, std::uint32_t y1, Rgba color);

// Quarter turns; the result is alto pixels wide and ancho high, of the input's length.
Resultado<Bytes> rotar_buffer_90_cw_bpp(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                        std::uint32_t alto, std::size_t bpp);
Resultado<Bytes> rotar_buffer_90_ccw_bpp(std::span<const std::uint8_t> buffer,
                                         std::uint32_t ancho, std::uint32_t alto, std::size_t bpp);
Resultado<Bytes> rotar_buffer_90_cw(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                    std::uint32_t alto);
Resultado<Bytes> rotar_buffer_90_ccw(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                     std::uint32_t alto);

// A transparent ancho x alto buffer with the cw x ch image copied to (x, y), cut at the
// right and bottom edges.
Resultado<Bytes> componer_clip_en_canvas(std::span<const std::uint8_t> clip, std::uint32_t cw,
                                         std::uint32_t ch, std::uint32_t ancho,
                                         std::uint32_t alto, std::uint32_t x, std::uint32_t y);

}  // namespace varnel_paint
