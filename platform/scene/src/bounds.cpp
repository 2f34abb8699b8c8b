#include "scene/bounds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace scene {
namespace {

using geometry::Point;

bool inside(Point p) { return std::fabs(p.x) <= kCairoSafe && std::fabs(p.y) <= kCairoSafe; }

Point clamp(Point p) {
  return {std::clamp(p.x, -kCairoSafe, kCairoSafe), std::clamp(p.y, -kCairoSafe, kCairoSafe)};
}

Point lerp(Point a, Point b, double t) { return {a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t}; }

// A point of a→b measured from the nearer end, which keeps it accurate when
// the other end is very far.
Point along(Point a, Point b, double t) { return t <= 0.5 ? a + (b - a) * t : b + (a - b) * (1 - t); }

// Deeper than any float coordinate needs: 2^200 halvings reach below a pixel
// from any double a float path can be mapped to without overflow.
constexpr int kMaxDepth = 200;

class Bounder {
 public:
  Bounder(const geometry::Rect& keep) : keep_(keep) {}

  void move(Point p) {
    out_.move_to(clamp(p));
    current_ = start_ = p;
    open_ = true;
  }
  void line(Point p) {
    ensure_open();
    clip_line(current_, p);
    current_ = p;
  }
  void cubic(Point c1, Point c2, Point p) {
    ensure_open();
    cubic_piece(current_, c1, c2, p, 0);
    current_ = p;
  }
  void close() {
    if (!open_) return;
    if (current_ != start_) clip_line(current_, start_);
    out_.close_path();
    current_ = start_;
  }
  geometry::BezPath take() { return std::move(out_); }

 private:
  void ensure_open() {
    if (!open_) move(current_);
  }

  // Cuts a→b where it crosses the square's four edge lines; each cut piece lies
  // in one region around the square, where clamping is affine, so the clamped
  // piece is the segment between the clamped ends.
  void clip_line(Point a, Point b) {
    if (inside(a) && inside(b)) {
      out_.line_to(b);
      return;
    }
    std::array<double, 6> ts{};
    std::size_t n = 0;
    auto cut = [&](double from, double to, double edge) {
      if ((from - edge) * (to - edge) < 0) {
        const double t = (edge - from) / (to - from);
        if (t > 0 && t < 1) ts[n++] = t;
      }
    };
    cut(a.x, b.x, -kCairoSafe);
    cut(a.x, b.x, kCairoSafe);
    cut(a.y, b.y, -kCairoSafe);
    cut(a.y, b.y, kCairoSafe);
    std::sort(ts.begin(), ts.begin() + static_cast<std::ptrdiff_t>(n));
    Point last = clamp(a);
    for (std::size_t i = 0; i < n; ++i) {
      const Point q = clamp(along(a, b, ts[i]));
      if (q != last) out_.line_to(q);
      last = q;
    }
    out_.line_to(clamp(b));
  }

  bool may_touch_keep(const Point (&p)[4]) const {
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return x1 >= keep_.x0 && x0 <= keep_.x1 && y1 >= keep_.y0 && y0 <= keep_.y1;
  }

  // A piece wholly inside the square is kept as a curve. A piece whose control
  // box misses `keep` becomes its chord: the two enclose only points of that
  // box, none of `keep`. Anything else is halved.
  void cubic_piece(Point p0, Point p1, Point p2, Point p3, int depth) {
    if (inside(p0) && inside(p1) && inside(p2) && inside(p3)) {
      out_.curve_to(p1, p2, p3);
      return;
    }
    const Point pts[4] = {p0, p1, p2, p3};
    if (depth >= kMaxDepth || !may_touch_keep(pts)) {
      clip_line(p0, p3);
      return;
    }
    const Point p01 = lerp(p0, p1, 0.5), p12 = lerp(p1, p2, 0.5), p23 = lerp(p2, p3, 0.5);
    const Point p012 = lerp(p01, p12, 0.5), p123 = lerp(p12, p23, 0.5);
    const Point mid = lerp(p012, p123, 0.5);
    cubic_piece(p0, p01, p012, mid, depth + 1);
    cubic_piece(mid, p123, p23, p3, depth + 1);
  }

  geometry::Rect keep_;
  geometry::BezPath out_;
  Point current_{}, start_{};
  bool open_ = false;
};

}  // namespace

bool within_cairo_range(const geometry::BezPath& device_path) {
  for (const geometry::PathEl& el : device_path.elements()) {
    const int n = el.verb == geometry::Verb::Close ? 0 : el.verb == geometry::Verb::Quad ? 2 : el.verb == geometry::Verb::Cubic ? 3 : 1;
    for (int i = 0; i < n; ++i)
      if (!inside(el.p[i])) return false;
  }
  return true;
}

geometry::BezPath bound_path(const geometry::BezPath& device_path, const geometry::Rect& keep) {
  constexpr double kKeepLimit = kCairoSafe / 2;
  geometry::Rect k = keep.ordered();
  k = {std::clamp(k.x0, -kKeepLimit, kKeepLimit), std::clamp(k.y0, -kKeepLimit, kKeepLimit),
       std::clamp(k.x1, -kKeepLimit, kKeepLimit), std::clamp(k.y1, -kKeepLimit, kKeepLimit)};
  if (std::isnan(k.x0 + k.y0 + k.x1 + k.y1)) k = {-kKeepLimit, -kKeepLimit, kKeepLimit, kKeepLimit};
  Bounder b(k);
  Point current{};
  for (const geometry::PathEl& el : device_path.elements()) {
    switch (el.verb) {
      case geometry::Verb::Move: b.move(el.p[0]); current = el.p[0]; break;
      case geometry::Verb::Line: b.line(el.p[0]); current = el.p[0]; break;
      case geometry::Verb::Quad:
        b.cubic(current + (el.p[0] - current) * (2.0 / 3.0), el.p[1] + (el.p[0] - el.p[1]) * (2.0 / 3.0), el.p[1]);
        current = el.p[1];
        break;
      case geometry::Verb::Cubic: b.cubic(el.p[0], el.p[1], el.p[2]); current = el.p[2]; break;
      case geometry::Verb::Close: b.close(); break;
    }
  }
  return b.take();
}

}  // namespace scene
