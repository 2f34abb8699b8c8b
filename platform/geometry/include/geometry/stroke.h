// Stroke parameters: width, joins, caps, miter limit and dashes.
#pragma once

#include <vector>

namespace geometry {

enum class Join : unsigned char { Bevel, Miter, Round };
enum class Cap : unsigned char { Butt, Square, Round };

struct Stroke {
  double width = 1.0;
  Join join = Join::Round;
  // Ratio of miter length to stroke width past which a miter join is bevelled.
  double miter_limit = 4.0;
  Cap start_cap = Cap::Round;
  Cap end_cap = Cap::Round;
  // Alternating on and off lengths; empty means a solid line.
  std::vector<double> dash_pattern;
  double dash_offset = 0.0;

  friend bool operator==(const Stroke&, const Stroke&) = default;
};

}  // namespace geometry
