// Buffer geometry: crops, rectangles, quarter turns and paste placement, bpp bytes per pixel.
#include <algorithm>
#include <cstring>

#include "interno.h"
#include "varnel_paint/mascara.h"

namespace varnel_paint {

namespace {

// A rectangle must be ordered and, unless empty (it then touches nothing), lie inside the
// buffer: x1 <= ancho, and y1 no further than the whole rows of ancho pixels the slice holds.
Resultado<void> exigir_rectangulo(std::size_t largo, std::uint32_t ancho, std::uint32_t x0,
                                  std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                                  std::size_t bpp) {
  // Order is checked before emptiness, so an inverted rectangle fails even when it would be empty,
  // while an ordered empty one passes whatever its position, even beyond the buffer.
  if (x0 > x1 || y0 > y1) return std::unexpected(Error{Error::Tipo::RectanguloFuera});
  if (x0 == x1 || y0 == y1) return {};
  if (x1 > ancho) return std::unexpected(Error{Error::Tipo::RectanguloFuera});
  // One row is ancho * bpp bytes, and y1 may not pass the last whole row: ancho 10, bpp 4 and a
  // 95-byte slice give rows of 40 bytes and 95 / 40 = 2, so y1 <= 2.
  const auto fila = interno::bytes_imagen(ancho, 1, bpp);
  if (!fila) return std::unexpected(Error{Error::Tipo::TamanoExcesivo});
  // A zero-byte row (bpp 0) skips the row check.
  if (*fila != 0 && y1 > largo / *fila) return std::unexpected(Error{Error::Tipo::RectanguloFuera});
  return {};
}

// Reads the alpha byte of each whole 4-byte pixel; an empty buffer gives false.
bool alguna_alfa(const Bytes& rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 0) return true;
  return false;
}

}  // namespace

Resultado<Bytes> recortar_buffer_bpp(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                     std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                     std::uint32_t y1, std::size_t bpp) {
  if (auto ok = exigir_rectangulo(buffer.size(), ancho, x0, y0, x1, y1, bpp); !ok)
    return std::unexpected(ok.error());
  // Inside the slice, so these byte counts are within its length.
  const std::size_t tramo = bpp * (x1 - x0);
  Bytes r;
  r.reserve(tramo * (y1 - y0));
  for (std::size_t y = y0; y < y1; ++y) {
    // Row y of the source starts y * ancho pixels in, since its rows are tightly packed.
    const std::uint8_t* desde = buffer.data() + bpp * (y * ancho + x0);
    r.insert(r.end(), desde, desde + tramo);
  }
  return r;
}

Resultado<Bytes> recortar_buffer(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                  std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                  std::uint32_t y1) {
  return recortar_buffer_bpp(buffer, ancho, x0, y0, x1, y1, 4);
}

Resultado<std::pair<Bytes, bool>> recortar_subbuffer(std::span<const std::uint8_t> buffer,
                                                     std::uint32_t ancho, std::uint32_t x0,
                                                     std::uint32_t y0, std::uint32_t x1,
                                                     std::uint32_t y1) {
  // An empty or inverted rectangle yields an empty copy marked invisible, not an error, unlike the
  // direct crop.
  if (x0 >= x1 || y0 >= y1) return std::pair{Bytes{}, false};
  auto r = recortar_buffer_bpp(buffer, ancho, x0, y0, x1, y1, 4);
  if (!r) return std::unexpected(r.error());
  // Visible when any copied pixel has a nonzero alpha.
  const bool visible = alguna_alfa(*r);
  return std::pair{std::move(*r), visible};
}

Resultado<std::pair<Bytes, bool>> extraer_rect_a_buffer(std::span<const std::uint8_t> buffer,
                                                        std::uint32_t ancho, std::uint32_t alto,
                                                        std::uint32_t x0, std::uint32_t y0,
                                                        std::uint32_t x1, std::uint32_t y1) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok)
    return std::unexpected(ok.error());
  const bool vacio = x0 == x1 || y0 == y1;
  // The bounds are checked against alto as well as ancho, because exigir_largo has already vouched
  // for the ancho x alto slice.
  if (x0 > x1 || y0 > y1 || (!vacio && (x1 > ancho || y1 > alto)))
    return std::unexpected(Error{Error::Tipo::RectanguloFuera});
  // The result is the whole canvas, zero outside the rectangle, so each copied pixel keeps its
  // position.
  Bytes r(std::size_t{ancho} * alto * 4, 0);
  if (vacio) return std::pair{std::move(r), false};
  bool visible = false;
  const std::size_t tramo = std::size_t{x1 - x0} * 4;
  for (std::size_t y = y0; y < y1; ++y) {
    const std::size_t at = (y * ancho + x0) * 4;
    std::memcpy(r.data() + at, buffer.data() + at, tramo);
    // The alpha scan stops at the first nonzero alpha, but the rows are still all copied.
    for (std::size_t i = 3; i < tramo && !visible; i += 4) visible = r[at + i] != 0;
  }
  return std::pair{std::move(r), visible};
}

Resultado<Bytes> limpiar_rect_en_buffer(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                        std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                        std::uint32_t y1) {
  // Clearing is filling with all four channels 0.
  return rellenar_rect_en_buffer(buffer, ancho, x0, y0, x1, y1, Rgba{0, 0, 0, 0});
}

Resultado<Bytes> rellenar_rect_en_buffer(std::span<const std::uint8_t> buffer,
                                         std::uint32_t ancho, std::uint32_t x0, std::uint32_t y0,
                                         std::uint32_t x1, std::uint32_t y1, Rgba color) {
  if (auto ok = exigir_rectangulo(buffer.size(), ancho, x0, y0, x1, y1, 4); !ok)
    return std::unexpected(ok.error());
  // The whole input is copied, bytes past the last full row included, and only the rectangle's
  // pixels are overwritten.
  Bytes r(buffer.begin(), buffer.end());
  for (std::size_t y = y0; y < y1; ++y) {
    std::uint8_t* fila = r.data() + (y * ancho) * 4;
    for (std::size_t x = x0; x < x1; ++x) std::memcpy(fila + x * 4, color.data(), 4);
  }
  return r;
}

namespace {

// Moves every pixel (x, y) of an ancho x alto buffer to destino(x, y), an index in pixels.
template <class Destino>
Resultado<Bytes> girar(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                       std::uint32_t alto, std::size_t bpp, Destino destino) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, bpp); !ok)
    return std::unexpected(ok.error());
  // The output has the input's length, so any bytes beyond ancho * alto * bpp stay 0.
  Bytes r(buffer.size(), 0);
  if (ancho == 0 || bpp == 0) return r;
  for (std::size_t y = 0; y < alto; ++y)
    for (std::size_t x = 0; x < ancho; ++x)
      std::memcpy(r.data() + destino(x, y) * bpp, buffer.data() + (y * ancho + x) * bpp, bpp);
  return r;
}

}  // namespace

Resultado<Bytes> rotar_buffer_90_cw_bpp(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                        std::uint32_t alto, std::size_t bpp) {
  // (x, y) goes to (alto - 1 - y, x) in a buffer alto pixels wide.
  return girar(buffer, ancho, alto, bpp,
               [&](std::size_t x, std::size_t y) { return x * alto + (alto - 1 - y); });
}

Resultado<Bytes> rotar_buffer_90_ccw_bpp(std::span<const std::uint8_t> buffer,
                                         std::uint32_t ancho, std::uint32_t alto,
                                         std::size_t bpp) {
  // (x, y) goes to (y, ancho - 1 - x) in a buffer alto pixels wide.
  return girar(buffer, ancho, alto, bpp,
               [&](std::size_t x, std::size_t y) { return (ancho - 1 - x) * alto + y; });
}

Resultado<Bytes> rotar_buffer_90_cw(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                    std::uint32_t alto) {
  return rotar_buffer_90_cw_bpp(buffer, ancho, alto, 4);
}

Resultado<Bytes> rotar_buffer_90_ccw(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                     std::uint32_t alto) {
  return rotar_buffer_90_ccw_bpp(buffer, ancho, alto, 4);
}

Resultado<Bytes> componer_clip_en_canvas(std::span<const std::uint8_t> clip, std::uint32_t cw,
                                         std::uint32_t ch, std::uint32_t ancho,
                                         std::uint32_t alto, std::uint32_t x, std::uint32_t y) {
  if (auto ok = interno::exigir_largo(clip.size(), cw, ch, 4); !ok)
    return std::unexpected(ok.error());
  // The new canvas starts all zero; an overflowing or too-large size fails as TamanoExcesivo.
  auto r = interno::bytes_nuevos(interno::bytes_imagen(ancho, alto, 4));
  if (!r) return r;
  // Columns x + j < ancho, rows y + i < alto.
  const std::uint64_t columnas = x < ancho ? std::min<std::uint64_t>(cw, std::uint64_t{ancho} - x) : 0;
  const std::uint64_t filas = y < alto ? std::min<std::uint64_t>(ch, std::uint64_t{alto} - y) : 0;
  // When no column fits the loop does no work and the canvas stays blank.
  for (std::uint64_t i = 0; i < filas && columnas > 0; ++i)
    std::memcpy(r->data() + ((y + i) * ancho + x) * 4, clip.data() + i * cw * 4, columnas * 4);
  return r;
}

}  // namespace varnel_paint
