// Operations that build layers out of other layers or of the selection: the
// canvas crops and the internal pixel clipboard.
#pragma once

#include <cstdint>

#include "varnel/model.h"

namespace varnel::ops::capas {

using model::Model;

// Crops every layer, its mask and the selection to the rectangle (x0 < x1 ≤ width,
// y0 < y1 ≤ height); sets no status.
void recortar_lienzo_a(Model& m, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
bool recortar_lienzo_a_visible(Model& m);
bool recortar_lienzo_a_seleccion(Model& m);
// True when the clipboard was filled.
bool copiar_seleccion(Model& m);
bool cortar_seleccion(Model& m);
bool pegar_portapapeles(Model& m);
bool duplicar_seleccion_a_capa(Model& m);

}  // namespace varnel::ops::capas
