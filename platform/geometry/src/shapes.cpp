/*
 * Implements the rounded rectangle's normalising constructor and the point tests of rounded
 * rectangles and rotated ellipses.
 */
#include "geometry/shapes.h"

#include <cmath>

namespace geometry {

namespace {
// A NaN has to be caught before std::min, which would pass it through.
double clean_radius(double r, double cap) {
  if (!std::isfinite(r) || r < 0) return 0;
  return std::min(r, cap);
}
}  // namespace

RoundedRect::RoundedRect(const Rect& rect, const RoundedRectRadii& radii) : rect_(rect.ordered()) {
  // Example: Rect {100, 50, 0, 0} orders to {0, 0, 100, 50}, so cap is 25 and a radius of 80
  // becomes 25.
  double cap = std::max(0.0, std::min(rect_.width(), rect_.height()) * 0.5);
  if (!std::isfinite(cap)) cap = 0;
  radii_ = {clean_radius(radii.top_left, cap), clean_radius(radii.top_right, cap),
            clean_radius(radii.bottom_right, cap), clean_radius(radii.bottom_left, cap)};
}

bool RoundedRect::contains(Point p) const {
  if (!rect_.contains(p)) return false;
  // Which corner's quarter, if any, the point lies in; outside them the rectangle decides.
  auto in_corner = [&](double cx, double cy, double r, bool left, bool top) {
    // Only a point beyond the arc's centre on both axes is tested against the circle; a zero
    // radius leaves the corner square.
    if (r <= 0) return true;
    bool beyond_x = left ? p.x < cx : p.x > cx;
    bool beyond_y = top ? p.y < cy : p.y > cy;
    if (!beyond_x || !beyond_y) return true;
    return std::hypot(p.x - cx, p.y - cy) <= r;
  };
  const Rect& r = rect_;
  return in_corner(r.x0 + radii_.top_left, r.y0 + radii_.top_left, radii_.top_left, true, true) &&
         in_corner(r.x1 - radii_.top_right, r.y0 + radii_.top_right, radii_.top_right, false, true) &&
         in_corner(r.x1 - radii_.bottom_right, r.y1 - radii_.bottom_right, radii_.bottom_right, false,
                   false) &&
         in_corner(r.x0 + radii_.bottom_left, r.y1 - radii_.bottom_left, radii_.bottom_left, true,
                   false);
}

bool Ellipse::contains(Point p) const {
  // Zero, negative or NaN radii contain no point.
  if (!(rx > 0) || !(ry > 0)) return false;
  Point q = p - center;
  // Rotating by -rotation brings p into the ellipse's unrotated frame; points on the outline count
  // as inside.
  double s = std::sin(-rotation), c = std::cos(-rotation);
  double x = c * q.x - s * q.y, y = s * q.x + c * q.y;
  return (x * x) / (rx * rx) + (y * y) / (ry * ry) <= 1.0;
}

}  // namespace geometry
