// rasterizar_texto with the font bytes given: the seam the tests use for a font that does not load.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "varnel_core/vector.h"

namespace varnel_ops::texto {

std::vector<std::uint8_t> rasterizar_texto_con(const varnel_core::vector::ParamsTexto& p, std::uint32_t ancho,
                                               std::uint32_t alto, std::span<const std::uint8_t> fuente);

}  // namespace varnel_ops::texto
