// Closed shapes of the toolkit: rectangles, rounded rectangles with per-corner
// radii, circles and ellipses, each with point containment.
#pragma once

#include <algorithm>

#include "geometry/affine.h"

namespace geometry {

// Corners (x0, y0) and (x1, y1); most operations expect x0 <= x1 and y0 <= y1.
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static constexpr Rect from_origin_size(double x, double y, double w, double h) {
    return {x, y, x + w, y + h};
  }
  constexpr double width() const { return x1 - x0; }
  constexpr double height() const { return y1 - y0; }
  // The same rectangle with its corners put in ascending order.
  Rect ordered() const {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  }
  bool is_empty() const { return !(x1 > x0 && y1 > y0); }
  // Half-open: the left and top edges are inside, the right and bottom are not.
  bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
  Rect inset(double by) const { return {x0 + by, y0 + by, x1 - by, y1 - by}; }
  Rect union_with(const Rect& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct RoundedRectRadii {
  double top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;

  static constexpr RoundedRectRadii uniform(double r) { return {r, r, r, r}; }
  friend bool operator==(const RoundedRectRadii&, const RoundedRectRadii&) = default;
};

// A rectangle with a circular arc at each corner. Construction orders the
// corners and caps every radius at half the smaller side, and negative or
// non-finite radii become 0, so a RoundedRect is always drawable.
class RoundedRect {
 public:
  RoundedRect() = default;
  RoundedRect(const Rect& rect, const RoundedRectRadii& radii);
  RoundedRect(const Rect& rect, double radius) : RoundedRect(rect, RoundedRectRadii::uniform(radius)) {}

  const Rect& rect() const { return rect_; }
  const RoundedRectRadii& radii() const { return radii_; }
  bool contains(Point p) const;
  friend bool operator==(const RoundedRect&, const RoundedRect&) = default;

 private:
  Rect rect_;
  RoundedRectRadii radii_;
};

// An axis-aligned ellipse before its rotation (radians, about the centre).
struct Ellipse {
  Point center;
  double rx = 0, ry = 0;
  double rotation = 0;

  bool contains(Point p) const;
  friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

struct Circle {
  Point center;
  double radius = 0;

  Ellipse ellipse() const { return {center, radius, radius, 0}; }
  bool contains(Point p) const { return (p - center).length() <= radius; }
};

}  // namespace geometry
