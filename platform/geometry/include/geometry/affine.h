// 2-D geometry shared by the toolkit's paint, hit testing and scene: points,
// affine transforms (six f64 a, b, c, d, e, f mapping (x, y) to
// (a·x + c·y + e, b·x + d·y + f)).
#pragma once

#include <cmath>
#include <optional>

namespace geometry {

struct Point {
  double x = 0;
  double y = 0;

  friend Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
  friend Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
  friend Point operator*(Point p, double s) { return {p.x * s, p.y * s}; }
  friend Point operator*(double s, Point p) { return {p.x * s, p.y * s}; }
  friend bool operator==(Point, Point) = default;
  double length() const { return std::hypot(x, y); }
};

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static constexpr Affine identity() { return {}; }
  static constexpr Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static constexpr Affine scale(double s) { return {s, 0, 0, s, 0, 0}; }
  static constexpr Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotate(double radians) {
    double s = std::sin(radians), k = std::cos(radians);
    return {k, s, -s, k, 0, 0};
  }

  // (A * B)(p) = A(B(p)): B is applied first. Post-multiplying a parent's
  // transform by a child's gives the child's transform in the parent's space.
  friend constexpr Affine operator*(const Affine& m, const Affine& n) {
    return {m.a * n.a + m.c * n.b,         m.b * n.a + m.d * n.b,
            m.a * n.c + m.c * n.d,         m.b * n.c + m.d * n.d,
            m.a * n.e + m.c * n.f + m.e,   m.b * n.e + m.d * n.f + m.f};
  }
  constexpr Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  constexpr double determinant() const { return a * d - b * c; }

  // None when the transform collapses the plane (|det| < 1e-12) or is not finite.
  std::optional<Affine> inverse() const {
    double det = determinant();
    if (!std::isfinite(det) || !std::isfinite(e) || !std::isfinite(f) || std::fabs(det) < 1e-12)
      return std::nullopt;
    double inv = 1.0 / det;
    return Affine{d * inv,  -b * inv, -c * inv, a * inv,
                  (c * f - d * e) * inv, (b * e - a * f) * inv};
  }

  friend bool operator==(const Affine&, const Affine&) = default;
};

}  // namespace geometry
