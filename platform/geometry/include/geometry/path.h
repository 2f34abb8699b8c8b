// Bézier paths: move, line, quadratic, cubic and close elements; built from
// the closed shapes or from SVG path data, transformed, flattened into
// polylines and tested for containment under a fill rule.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/affine.h"
#include "geometry/shapes.h"

namespace geometry {

enum class FillRule : unsigned char { NonZero, EvenOdd };

enum class Verb : unsigned char { Move, Line, Quad, Cubic, Close };

// One element; only the first 0-3 points are used (Move/Line 1, Quad 2, Cubic 3,
// Close 0). The last used point is the new current point.
struct PathEl {
  Verb verb = Verb::Move;
  Point p[3];

  friend bool operator==(const PathEl&, const PathEl&) = default;
};

// A flattened sub-path.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// The maximal distance between a curve and its flattened polyline that the
// toolkit accepts, in pixels.
inline constexpr double kFlattenTolerance = 0.1;

class BezPath {
 public:
  BezPath() = default;

  static BezPath from_rect(const Rect& rect);
  // Clockwise in a y-down space, starting after the top-left corner's arc.
  static BezPath from_rounded_rect(const RoundedRect& rrect);
  static BezPath from_ellipse(const Ellipse& ellipse);

  void move_to(Point p);
  void line_to(Point p);
  void quad_to(Point c, Point p);
  void curve_to(Point c1, Point c2, Point p);
  void close_path();
  void clear() { elements_.clear(); }

  const std::vector<PathEl>& elements() const { return elements_; }
  bool empty() const { return elements_.empty(); }

  void apply_affine(const Affine& m);
  BezPath transformed(const Affine& m) const;
  // The box of every point and control point; an empty Rect for an empty path.
  Rect control_box() const;

  // Lines and curves subdivided until no point of a curve lies farther than
  // `tolerance` from the polyline. Sub-paths with a single point are dropped.
  std::vector<Polyline> flatten(double tolerance = kFlattenTolerance) const;

  // Whether p is inside the path, every sub-path taken as closed.
  bool contains(Point p, FillRule rule = FillRule::NonZero) const;

  friend bool operator==(const BezPath&, const BezPath&) = default;

 private:
  std::vector<PathEl> elements_;
};

// Why SVG path data did not parse: what went wrong and at which byte.
struct SvgPathError {
  std::string reason;
  std::size_t offset = 0;

  std::string display() const;
};

// Parses SVG path data (M L H V C S Q T A Z in both cases, implicit repeats,
// numbers in the SVG number syntax, compact arc flags). Arcs become cubics.
// Any malformed input is an error; nothing is returned in part.
std::expected<BezPath, SvgPathError> parse_svg_path(std::string_view data);

// Appends the cubics of an SVG elliptical arc from `from` to `to` (radii, x-axis
// rotation in degrees, flags) to `path`; zero radii give a line, equal ends nothing.
void append_svg_arc(BezPath& path, Point from, double rx, double ry, double x_rotation_deg,
                    bool large_arc, bool sweep, Point to);

}  // namespace geometry
