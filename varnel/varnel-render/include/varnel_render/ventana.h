// A pixel rectangle over a canvas-sized buffer: the region the compositors
// work on and the crop they ask a buffer source for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "varnel_tiles/mosaico.h"

namespace varnel_render {

struct Ventana {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  // Exclusive ends.
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  // The whole canvas, which every stored buffer has.
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;

  bool operator==(const Ventana&) const = default;

  static Ventana completa(std::uint32_t ancho, std::uint32_t alto) { return {0, 0, ancho, alto, ancho, alto}; }
  // The window of tile (tx, ty) of the mosaic.
  static Ventana baldosa(const varnel_tiles::Mosaico& mosaico, std::uint32_t tx, std::uint32_t ty) {
    const auto r = mosaico.rect(tx, ty);
    return {r.x0, r.y0, r.x1, r.y1, mosaico.ancho, mosaico.alto};
  }

  std::uint32_t ancho_region() const { return x1 - x0; }
  std::uint32_t alto_region() const { return y1 - y0; }
  std::size_t pixeles() const { return std::size_t{x1 - x0} * (y1 - y0); }
  bool es_completa() const { return x0 == 0 && y0 == 0 && x1 == ancho && y1 == alto; }
};

}  // namespace varnel_render
