/*
 * Splits a region into horizontal bands for compositing and builds byte buffers for float
 * quantization, masks and solid colours. Every band keeps the region's x range and the full image
 * size.
 */
#include "varnel_render/compositor.h"

#include <algorithm>

namespace varnel_render {

namespace detalle {

std::vector<Ventana> bandas(std::uint32_t ancho, std::uint32_t alto) {
  return bandas(Ventana::completa(ancho, alto));
}

std::vector<Ventana> bandas(const Ventana& region) {
  constexpr std::uint32_t kPixelesPorBanda = 1u << 14;
  // Rows per band are 16384 divided by the region width, at least 1. Width 1000 gives 16 rows, so
  // rows 0–40 become [0,16), [16,32) and [32,40); widths above 16384 give one row per band.
  const std::uint32_t filas = std::max(1u, kPixelesPorBanda / std::max(1u, region.ancho_region()));
  std::vector<Ventana> lista;
  for (std::uint32_t y = region.y0; y < region.y1; y += std::min(filas, region.y1 - y)) {
    lista.push_back({region.x0, y, region.x1, y + std::min(filas, region.y1 - y), region.ancho, region.alto});
  }
  return lista;
}

}  // namespace detalle

std::vector<std::uint8_t> cuantizar(std::span<const float> acc) {
  std::vector<std::uint8_t> bytes(acc.size());
  detalle::cuantizar_en(acc, bytes.data());
  return bytes;
}

std::vector<std::uint8_t> buffer_mascara(std::uint32_t ancho, std::uint32_t alto, std::uint8_t valor) {
  return std::vector<std::uint8_t>(std::size_t{ancho} * alto, valor);
}

std::vector<std::uint8_t> buffer_solido(std::uint32_t ancho, std::uint32_t alto,
                                        const std::array<std::uint8_t, 4>& color) {
  std::vector<std::uint8_t> bytes(varnel_tiles::largo_buffer(ancho, alto, 4));
  // Each 4-byte pixel receives the same colour bytes in order.
  for (std::size_t i = 0; i < bytes.size(); i += 4) std::copy(color.begin(), color.end(), bytes.begin() + i);
  return bytes;
}

}  // namespace varnel_render
