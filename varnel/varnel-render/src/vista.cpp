/*
 * Reads pixels of a tiled buffer through VistaMosaico and shrinks such a view to a square
 * thumbnail. get_pixel fetches each pixel from the tiles, widening a one-byte mask value to opaque
 * grey. miniatura calls it on a grid of at most 8 × 8 points per output cell and averages them.
 */
#include "varnel_render/vista.h"

#include <algorithm>

#include "base/fatal.h"

namespace varnel_render {

std::array<std::uint8_t, 4> VistaMosaico::get_pixel(std::uint32_t x, std::uint32_t y) const {
  const auto p = baldosas_->pixel(*mosaico_, x, y);
  // A coordinate outside the image stops the program instead of returning a value.
  if (!p) base::fatal("el rasgo garantiza (x, y) adentro de la imagen");
  if (mascara_) return {(*p)[0], (*p)[0], (*p)[0], 255};
  return {(*p)[0], (*p)[1], (*p)[2], (*p)[3]};
}

std::vector<std::uint8_t> miniatura(const VistaMosaico& vista, std::uint32_t lado) {
  std::vector<std::uint8_t> salida(std::size_t{lado} * lado * 4, 0);
  const auto [ancho, alto] = vista.dimensiones();
  if (ancho == 0 || alto == 0) return salida;
  constexpr std::uint64_t kMuestras = 8;
  for (std::uint32_t oy = 0; oy < lado; ++oy) {
    // The source cell [sy0, sy1) of this output row; never empty.
    const std::uint64_t sy0 = std::uint64_t{oy} * alto / lado;
    const std::uint64_t sy1 = std::max(sy0 + 1, std::uint64_t{oy + 1} * alto / lado);
    const std::uint64_t ny = std::min(kMuestras, sy1 - sy0);
    for (std::uint32_t ox = 0; ox < lado; ++ox) {
      const std::uint64_t sx0 = std::uint64_t{ox} * ancho / lado;
      const std::uint64_t sx1 = std::max(sx0 + 1, std::uint64_t{ox + 1} * ancho / lado);
      const std::uint64_t nx = std::min(kMuestras, sx1 - sx0);
      std::uint64_t suma[4] = {0, 0, 0, 0};
      for (std::uint64_t j = 0; j < ny; ++j) {
        // Samples sit at the centres of ny equal slices of the cell; rows 0 to 20 with ny 8 put
        // the first at 0 + 20 × 1 / 16 = 1.
        const auto y = static_cast<std::uint32_t>(std::min<std::uint64_t>(sy0 + (sy1 - sy0) * (2 * j + 1) / (2 * ny), alto - 1));
        for (std::uint64_t i = 0; i < nx; ++i) {
          const auto x = static_cast<std::uint32_t>(std::min<std::uint64_t>(sx0 + (sx1 - sx0) * (2 * i + 1) / (2 * nx), ancho - 1));
          const auto p = vista.get_pixel(x, y);
          // Colour is weighted by alpha so transparent pixels do not tint the mean; a cell with no
          // alpha keeps colour 0, while alpha is the plain mean over the n samples.
          for (int c = 0; c < 3; ++c) suma[c] += std::uint64_t{p[c]} * p[3];
          suma[3] += p[3];
        }
      }
      std::uint8_t* o = &salida[(std::size_t{oy} * lado + ox) * 4];
      const std::uint64_t n = nx * ny;
      if (suma[3] != 0) {
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((suma[c] + suma[3] / 2) / suma[3]);
      }
      o[3] = static_cast<std::uint8_t>((suma[3] + n / 2) / n);
    }
  }
  return salida;
}

}  // namespace varnel_render
