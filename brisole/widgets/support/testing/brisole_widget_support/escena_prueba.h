// What the widget tests read back from a painted scene.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

#include "scene/scene.h"

namespace brisole_widget_support::prueba {

struct Box {
  double x0, y0, x1, y1;
};

// The bounds of every point of the scene's paths, control points included (a circle's touch
// its box).
inline Box path_bounds(const scene::Scene& s) {
  Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  const auto& d = s.encoding().path_data;
  for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
    const double x = std::bit_cast<float>(d[i]), y = std::bit_cast<float>(d[i + 1]);
    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  }
  return b;
}

}  // namespace brisole_widget_support::prueba
