/*
 * Splits a canvas into full-width row bands, either of a given number of rows or sized so that one
 * band's 16-byte accumulator pixels fit seven eighths of a storage-binding limit.
 */
#include "varnel_render_gpu/bandas.h"

#include <algorithm>

namespace varnel_render_gpu {

std::vector<Band> bandas_de_filas(std::uint32_t ancho, std::uint32_t alto, std::uint64_t filas) {
  std::vector<Band> bandas;
  const std::uint64_t paso = std::max<std::uint64_t>(filas, 1);
  for (std::uint64_t fila = 0; fila < alto;) {
    const std::uint64_t r = std::min<std::uint64_t>(paso, alto - fila);
    bandas.push_back({std::uint64_t{ancho} * fila, std::uint64_t{ancho} * r});
    fila += r;
  }
  return bandas;
}

std::vector<Band> bandas_para_limite(std::uint32_t ancho, std::uint32_t alto, std::uint64_t limite_storage) {
  // Example: a limit of 134217728 bytes is 8388608 accumulator pixels, seven eighths of which is
  // 7340032; at width 4096 that gives 1792 rows per band, and a width wider than the budget still
  // gets one row.
  const std::uint64_t presupuesto = ((limite_storage / 16) * 7) / 8;
  const std::uint64_t w = std::max<std::uint64_t>(ancho, 1);
  return bandas_de_filas(ancho, alto, std::max(presupuesto, w) / w);
}

}  // namespace varnel_render_gpu
