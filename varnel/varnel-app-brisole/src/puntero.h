// How the pointer arms turn a canvas-view point into an image pixel: the
// viewport's unfloored image point, floored and saturated to the integer type
// the operation takes. Private to the update.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/numeric.h"
#include "varnel/model.h"
#include "varnel/viewport.h"

namespace varnel::update::detalle {

// The image point under the view point, unrounded; none when the view or the canvas has no area.
inline std::optional<std::pair<double, double>> imagen_en(const model::Model& m, float x, float y, float w, float h) {
  return viewport::local_a_imagen(x, y, w, h, m.lienzo.ancho, m.lienzo.alto, m.zoom, m.pan.first, m.pan.second);
}

// Floored, then saturated; NaN becomes 0. For unsigned targets a negative
// value becomes 0, so a point left of or above the image acts on the first column or row.
template <class T>
inline T piso(double v) {
  return base::saturate_cast<T>(std::floor(v));
}

template <class T>
inline std::optional<std::pair<T, T>> pixel_en(const model::Model& m, float x, float y, float w, float h) {
  const auto p = imagen_en(m, x, y, w, h);
  if (!p) return std::nullopt;
  return std::pair{piso<T>(p->first), piso<T>(p->second)};
}

}  // namespace varnel::update::detalle
