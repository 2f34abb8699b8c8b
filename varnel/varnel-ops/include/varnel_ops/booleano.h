// Polygon booleans between vector shapes, and the nesting of flat rings into
// polygons with holes.
#pragma once

#include <vector>

#include "varnel_core/trazado.h"
#include "varnel_core/vector.h"

namespace varnel_ops {

using varnel_core::vector::Anillo;

// One exterior ring and its holes; every ring is closed (last point equals first).
struct Poligono {
  Anillo exterior;
  std::vector<Anillo> interiores;
  bool operator==(const Poligono&) const = default;
};

using MultiPoligono = std::vector<Poligono>;

// a ∩ b when intersecar, else a − b, as closed rings with a's style.
varnel_core::vector::ParamsVector clip_vectorial(const varnel_core::vector::ParamsVector& a,
                                                 const varnel_core::vector::ParamsVector& b, bool intersecar);

// Rings of even nesting depth become exteriors, rings of odd depth the holes of
// their deepest container; rings of fewer than three points are ignored.
MultiPoligono anillos_a_multipolygon(const std::vector<Anillo>& anillos);

}  // namespace varnel_ops
