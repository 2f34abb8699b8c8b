// Layer thumbnails by area averaging: thumbnail pixel (tx, ty) of an
// ancho × alto picture is the rounded mean, channel by channel, of its source
// cell celda_miniatura(tx, ancho) × celda_miniatura(ty, alto). The plain way
// reads each cell pixel by pixel; the row-wise ways add each row of a cell
// once, front to back, and give the same bytes: over a whole buffer on several
// threads, or over rows handed in as they are made, while they are in cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "varnel_render/vista.h"
#include "varnel_tiles/mosaico.h"

namespace varnel_render {

// Source cell [t·tam/22, (t+1)·tam/22) of thumbnail pixel t, at least one
// pixel wide (a picture narrower than 22 pixels repeats its pixels).
std::pair<std::uint32_t, std::uint32_t> celda_miniatura(std::uint32_t t, std::uint32_t tam);

// The plain way: `pixel(x, y)` gives four channel values. Only the thumbnail
// pixels (of `salida`, 22·22·4 bytes) whose cell meets `caja` are made.
template <class Pixel>
void promediar_celdas(std::span<std::uint8_t> salida, std::uint32_t ancho, std::uint32_t alto, const Pixel& pixel,
                      const varnel_tiles::Rect& caja) {
  constexpr std::uint32_t n = kLadoMiniatura;
  for (std::uint32_t ty = 0; ty < n; ++ty) {
    const auto [cy0, cy1] = celda_miniatura(ty, alto);
    if (cy1 <= caja.y0 || cy0 >= caja.y1) continue;
    for (std::uint32_t tx = 0; tx < n; ++tx) {
      const auto [cx0, cx1] = celda_miniatura(tx, ancho);
      if (cx1 <= caja.x0 || cx0 >= caja.x1) continue;
      std::uint64_t suma[4] = {0, 0, 0, 0};
      for (std::uint32_t y = cy0; y < cy1; ++y) {
        for (std::uint32_t x = cx0; x < cx1; ++x) {
          const auto p = pixel(x, y);
          for (int c = 0; c < 4; ++c) suma[c] += p[c];
        }
      }
      const std::uint64_t cuenta = std::uint64_t{cy1 - cy0} * (cx1 - cx0);
      for (int c = 0; c < 4; ++c) {
        salida[(std::size_t{ty} * n + tx) * 4 + c] = static_cast<std::uint8_t>((suma[c] + cuenta / 2) / cuenta);
      }
    }
  }
}

// The same bytes from a whole buffer in memory, ancho × alto pixels of RGBA,
// or with `mascara` one grey value per pixel read as (v, v, v, 255). The rows
// of cells run on several threads for a large picture.
void promediar_filas(std::span<std::uint8_t> salida, std::span<const std::uint8_t> bytes, std::uint32_t ancho,
                     std::uint32_t alto, bool mascara, const varnel_tiles::Rect& caja);

// The whole thumbnail (22·22·4 bytes) of an RGBA picture whose rows come one
// at a time, top to bottom, as a decoder makes them.
class MiniaturaPorFilas {
 public:
  MiniaturaPorFilas(std::uint32_t ancho, std::uint32_t alto);
  // The next row, ancho·4 bytes; rows past the last are ignored.
  void anadir(std::span<const std::uint8_t> fila);
  // The thumbnail; meaningful once every row has been added.
  std::vector<std::uint8_t> terminar() &&;

 private:
  std::uint32_t ancho_, alto_;
  std::uint32_t y_ = 0;
  std::vector<std::uint8_t> salida_;
  // The sums of every cell of each row of cells, 22·4 per row of cells; a
  // row falls in one row of cells, or in several for a picture shorter than 22.
  std::vector<std::uint64_t> sumas_;
};

}  // namespace varnel_render
