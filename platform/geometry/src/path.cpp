/*
 * Builds element lists for rectangles, rounded rectangles and ellipses, maps their points through
 * an affine, flattens curves into polylines, tests points against those polylines, and turns an
 * SVG elliptical arc into cubics. Each element is a verb plus up to three points, and point_count
 * tells every loop how many of them are live. contains calls flatten with the default tolerance
 * and counts crossings of the result, so containment is only as exact as the flattening.
 */
#include <cmath>
#include <numbers>

#include "geometry/path.h"

namespace geometry {

namespace {

// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kQuarterArc = 0.5522847498307936;

// Subdivisions needed so that a quadratic or cubic stays within `tol` of its chords.
int subdivisions_quad(Point p0, Point p1, Point p2, double tol) {
  // dd is the length of the second difference, which bounds how far the curve strays from its
  // chord; n grows with its square root. Example: (0,0), (50,100), (100,0) at tol 0.1 gives dd 200
  // and sqrt(500) ≈ 22.4, so 23 segments. A straight curve (dd 0), NaN input or a huge curve is
  // clamped into 1..10000.
  double dd = (p0 - p1 * 2.0 + p2).length();
  double n = std::ceil(std::sqrt(dd / (4.0 * tol)));
  if (!std::isfinite(n) || n < 1) return 1;
  return static_cast<int>(std::min(n, 10000.0));
}
int subdivisions_cubic(Point p0, Point p1, Point p2, Point p3, double tol) {
  // The larger of the two second differences sets the count, with a factor of 0.75 where the
  // quadratic uses 1/4.
  double dd = std::max((p0 - p1 * 2.0 + p2).length(), (p1 - p2 * 2.0 + p3).length());
  double n = std::ceil(std::sqrt(0.75 * dd / tol));
  if (!std::isfinite(n) || n < 1) return 1;
  return static_cast<int>(std::min(n, 10000.0));
}

}  // namespace

BezPath BezPath::from_rect(const Rect& r) {
  BezPath p;
  // Top-left, top-right, bottom-right, bottom-left: clockwise in y-down space when the corners are
  // ordered.
  p.move_to({r.x0, r.y0});
  p.line_to({r.x1, r.y0});
  p.line_to({r.x1, r.y1});
  p.line_to({r.x0, r.y1});
  p.close_path();
  return p;
}

BezPath BezPath::from_rounded_rect(const RoundedRect& rr) {
  const Rect& r = rr.rect();
  const RoundedRectRadii& k = rr.radii();
  BezPath p;
  // Each corner: a line to where its arc begins, then a quarter arc.
  auto corner = [&](Point start, Point control1, Point control2, Point end) {
    // A zero radius makes start and end the same corner point, so only the line is added and that
    // corner stays square.
    p.line_to(start);
    if (!(start == end)) p.curve_to(control1, control2, end);
  };
  double tl = k.top_left, tr = k.top_right, br = k.bottom_right, bl = k.bottom_left;
  double q = kQuarterArc;
  // Begins just right of the top-left arc; the fourth arc ends back here, so close_path adds a
  // zero-length edge. Control points sit radius times kQuarterArc along the edges, so each one
  // lies on the rectangle's border.
  p.move_to({r.x0 + tl, r.y0});
  corner({r.x1 - tr, r.y0}, {r.x1 - tr + tr * q, r.y0}, {r.x1, r.y0 + tr - tr * q}, {r.x1, r.y0 + tr});
  corner({r.x1, r.y1 - br}, {r.x1, r.y1 - br + br * q}, {r.x1 - br + br * q, r.y1}, {r.x1 - br, r.y1});
  corner({r.x0 + bl, r.y1}, {r.x0 + bl - bl * q, r.y1}, {r.x0, r.y1 - bl + bl * q}, {r.x0, r.y1 - bl});
  corner({r.x0, r.y0 + tl}, {r.x0, r.y0 + tl - tl * q}, {r.x0 + tl - tl * q, r.y0}, {r.x0 + tl, r.y0});
  p.close_path();
  return p;
}

BezPath BezPath::from_ellipse(const Ellipse& el) {
  // Applied right to left: the unit circle is scaled to rx and ry, then rotated, then moved to the
  // centre.
  Affine m = Affine::translate(el.center.x, el.center.y) * Affine::rotate(el.rotation) *
             Affine::scale(el.rx, el.ry);
  double q = kQuarterArc;
  BezPath p;
  // Four quarter arcs of the unit circle, from (1, 0) through (0, 1), (-1, 0) and (0, -1) back to
  // the start.
  p.move_to({1, 0});
  p.curve_to({1, q}, {q, 1}, {0, 1});
  p.curve_to({-q, 1}, {-1, q}, {-1, 0});
  p.curve_to({-1, -q}, {-q, -1}, {0, -1});
  p.curve_to({q, -1}, {1, -q}, {1, 0});
  p.close_path();
  p.apply_affine(m);
  return p;
}

void BezPath::move_to(Point p) { elements_.push_back({Verb::Move, {p, {}, {}}}); }
void BezPath::line_to(Point p) { elements_.push_back({Verb::Line, {p, {}, {}}}); }
void BezPath::quad_to(Point c, Point p) { elements_.push_back({Verb::Quad, {c, p, {}}}); }
void BezPath::curve_to(Point c1, Point c2, Point p) {
  elements_.push_back({Verb::Cubic, {c1, c2, p}});
}
void BezPath::close_path() { elements_.push_back({Verb::Close, {}}); }

namespace {
int point_count(Verb v) {
  switch (v) {
    case Verb::Move:
    case Verb::Line: return 1;
    case Verb::Quad: return 2;
    case Verb::Cubic: return 3;
    case Verb::Close: return 0;
  }
  return 0;
}
}  // namespace

// Only the used points are mapped; the unused slots of each element keep their values.
void BezPath::apply_affine(const Affine& m) {
  for (PathEl& el : elements_)
    for (int i = 0; i < point_count(el.verb); ++i) el.p[i] = m.apply(el.p[i]);
}

BezPath BezPath::transformed(const Affine& m) const {
  BezPath copy = *this;
  copy.apply_affine(m);
  return copy;
}

// The first used point seeds the box so the origin is not pulled in; a path with no points, for
// example one of closes only, returns the default Rect.
Rect BezPath::control_box() const {
  bool any = false;
  Rect box;
  for (const PathEl& el : elements_) {
    for (int i = 0; i < point_count(el.verb); ++i) {
      Point p = el.p[i];
      if (!any) {
        box = {p.x, p.y, p.x, p.y};
        any = true;
      } else {
        box = box.union_with({p.x, p.y, p.x, p.y});
      }
    }
  }
  return box;
}

std::vector<Polyline> BezPath::flatten(double tolerance) const {
  // Zero, negative, NaN or infinite tolerance falls back to kFlattenTolerance, which keeps the
  // subdivision counts finite.
  if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = kFlattenTolerance;
  std::vector<Polyline> out;
  Polyline current;
  Point start, last;
  // Keeps the current polyline only if it has at least one segment, so the lone point of a bare
  // move is dropped; the polyline is reset either way.
  auto finish = [&](bool closed) {
    if (current.points.size() >= 2) {
      current.closed = closed;
      out.push_back(std::move(current));
    }
    current = Polyline{};
  };
  // A segment with no open polyline, such as one right after a close, starts from last, which the
  // close has set back to the sub-path's start.
  auto ensure_started = [&] {
    if (current.points.empty()) current.points.push_back(last);
  };
  for (const PathEl& el : elements_) {
    switch (el.verb) {
      case Verb::Move:
        finish(false);
        start = last = el.p[0];
        current.points.push_back(last);
        break;
      case Verb::Line:
        ensure_started();
        current.points.push_back(el.p[0]);
        last = el.p[0];
        break;
      case Verb::Quad: {
        ensure_started();
        int n = subdivisions_quad(last, el.p[0], el.p[1], tolerance);
        for (int i = 1; i <= n; ++i) {
          // Samples the curve at t = i/n for i from 1 to n; t = 0 is the current point, which is
          // already in the polyline.
          double t = static_cast<double>(i) / n, u = 1 - t;
          current.points.push_back(last * (u * u) + el.p[0] * (2 * u * t) + el.p[1] * (t * t));
        }
        // The sample at t = 1 is replaced by the exact end point, so rounding cannot open a gap to
        // the next element.
        current.points.back() = el.p[1];
        last = el.p[1];
        break;
      }
      case Verb::Cubic: {
        ensure_started();
        int n = subdivisions_cubic(last, el.p[0], el.p[1], el.p[2], tolerance);
        for (int i = 1; i <= n; ++i) {
          double t = static_cast<double>(i) / n, u = 1 - t;
          current.points.push_back(last * (u * u * u) + el.p[0] * (3 * u * u * t) +
                                   el.p[1] * (3 * u * t * t) + el.p[2] * (t * t * t));
        }
        current.points.back() = el.p[2];
        last = el.p[2];
        break;
      }
      case Verb::Close:
        // A closed polyline does not repeat its first point; the closing edge is implied.
        finish(true);
        last = start;
        break;
    }
  }
  // Keeps a trailing open sub-path.
  finish(false);
  return out;
}

bool BezPath::contains(Point p, FillRule rule) const {
  int winding = 0;
  // The wrapping index adds an edge from the last point back to the first, so open polylines are
  // treated as closed too.
  for (const Polyline& line : flatten()) {
    const auto& pts = line.points;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      Point a = pts[i], b = pts[(i + 1) % pts.size()];
      // Upward crossings count +1, downward -1, each edge half-open in y.
      if (a.y <= p.y) {
        // The cross product sign counts an edge only when it lies to the right of p, so these are
        // crossings of a ray toward +x. Example: edge (0,0)→(0,10) and p (-1,5) give 0·5 − (−1)·10
        // = 10 > 0, an upward crossing, +1.
        if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++winding;
      } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
        --winding;
      }
    }
  }
  // Even-odd uses the low bit, which also holds for negative totals: -1 & 1 is 1.
  return rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
}

void append_svg_arc(BezPath& path, Point from, double rx, double ry, double x_rotation_deg,
                    bool large_arc, bool sweep, Point to) {
  // Equal ends add nothing; zero or non-finite radii become a straight line to `to`.
  if (from == to) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) {
    path.line_to(to);
    return;
  }
  double phi = x_rotation_deg * std::numbers::pi / 180.0;
  double cs = std::cos(phi), sn = std::sin(phi);
  // Endpoint to centre parameterisation.
  double dx2 = (from.x - to.x) / 2, dy2 = (from.y - to.y) / 2;
  // (x1p, y1p) is half the chord from `to` to `from`, rotated by -phi into the ellipse's own axes.
  double x1p = cs * dx2 + sn * dy2, y1p = -sn * dx2 + cs * dy2;
  double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // lambda > 1 means the radii are too small to reach both ends; scaling them by sqrt(lambda)
  // makes the chord a diameter. Example: (0,0) to (10,0) with radius 1 gives x1p = -5, lambda 25,
  // radius 5 and centre (5,0).
  if (lambda > 1) {
    double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // coef moves the centre off the chord's midpoint; den is 0 only for a zero chord, and max(0, …)
  // absorbs a num made slightly negative by rounding after the scaling.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  // Of the two centres that fit, equal flags pick the one on the negative side.
  if (large_arc == sweep) coef = -coef;
  double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  double cx = cs * cxp - sn * cyp + (from.x + to.x) / 2;
  double cy = sn * cxp + cs * cyp + (from.y + to.y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
  double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
  double theta1 = angle(1, 0, ux, uy);
  double dtheta = angle(ux, uy, vx, vy);
  // dtheta gets the sign the sweep flag asks for: negative without sweep, positive with it.
  if (!sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
  if (sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
  // At most a quarter turn per cubic; the epsilon keeps an exact half turn at 2 segments when
  // rounding lands just above a multiple.
  int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
  double step = dtheta / n;
  // k is the tangent length of a unit-circle cubic spanning `step`; for a quarter turn it equals
  // kQuarterArc.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  // Takes a unit-circle point to the ellipse: scaled by rx and ry, rotated by phi, moved to the
  // centre.
  auto map = [&](double x, double y) {
    return Point{cs * rx * x - sn * ry * y + cx, sn * rx * x + cs * ry * y + cy};
  };
  for (int i = 0; i < n; ++i) {
    double t1 = theta1 + i * step, t2 = t1 + step;
    double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
    // The last segment ends at `to` itself rather than a computed point, so the arc meets the next
    // command exactly.
    Point end = (i == n - 1) ? to : map(c2, s2);
    // Control points step k along the tangent (−sin t, cos t): forward from t1, backward from t2.
    path.curve_to(map(c1 - k * s1, s1 + k * c1), map(c2 + k * s2, s2 - k * c2), end);
  }
}

}  // namespace geometry
