// What an SVG import yields: the scene nodes of the drawing, every path in
// drawing order, what was approximated or dropped, and the drawing's size.
#pragma once

#include <cstdint>
#include <vector>

#include "foreign_svg/nodo.h"

namespace foreign_svg {

struct SvgImportado {
  std::vector<NodoSvg> nodos;  // the drawing's top level, in drawing order
  // Every path of nodos, depth first in drawing order; group opacity and effects not applied.
  std::vector<varnel_core::vector::ParamsVector> paths;
  std::uint64_t gradientes_aproximados = 0;  // gradient paints that became flat colours
  std::uint64_t filtros_descartados = 0;     // group filters that were dropped
  std::uint32_t ancho = 0;                   // the drawing's size rounded up, saturating
  std::uint32_t alto = 0;
};

// Appends a copy of every path of the nodes, depth first.
void aplanar(const std::vector<NodoSvg>& nodos, std::vector<varnel_core::vector::ParamsVector>& out);

}  // namespace foreign_svg
