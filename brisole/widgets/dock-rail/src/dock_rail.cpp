/*
 * Implements the rail's pieces declared in the header: a reorder of identifiers, three painters
 * that record into a scene through one shared non-zero fill with an identity transform, and small
 * closures that adapt caller functions to the compositor's point and drag handler shapes. Every
 * painter first rejects empty rectangles, and every corner radius passes through `capped`. The
 * `Painter` factories only capture their arguments by value; nothing is drawn until the returned
 * closure is called with a scene and a node rectangle.
 */
#include "brisole_widget_dock_rail/dock_rail.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "geometry/path.h"
#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_dock_rail {

namespace bc = brisole_compositor;

namespace {

// Written as negated comparisons so that a NaN width or height also counts as empty, since any
// comparison with NaN is false.
bool empty(NodeRect r) { return !(r.width > 0.0f) || !(r.height > 0.0f); }

// A radius as its absolute value, capped at half the smaller side (NaN falls back to the value).
double capped(double radius, double w, double h) {
  // Example: radius −100 on a 40 × 40 rect gives half = 20 and a result of 20; on a 30 × 16 rect
  // it gives 8.
  const double half = std::min(w, h) / 2;
  return std::isnan(half) ? std::abs(radius) : std::min(std::abs(radius), half);
}

void fill(scene::Scene& s, const scene::Brush& brush, scene::ShapeRef shape) {
  s.fill(geometry::FillRule::NonZero, geometry::Affine{}, brush, std::nullopt, shape);
}

}  // namespace

// Only the first occurrence of `moved` and of `target` is used when an identifier appears more
// than once.
std::vector<std::uint64_t> mover_grupo(std::span<const std::uint64_t> order, std::uint64_t moved,
                                       std::uint64_t target) {
  std::vector<std::uint64_t> out(order.begin(), order.end());
  if (moved == target) return out;
  const auto from = std::find(out.begin(), out.end(), moved);
  const auto to = std::find(out.begin(), out.end(), target);
  if (from == out.end() || to == out.end()) return out;
  // The index is taken before the erase on purpose. Moving a down onto c in {a,b,c,d}: index 2,
  // erase gives {b,c,d}, insert at 2 gives {b,c,a,d}. Moving d up onto b: index 1, erase gives
  // {a,b,c}, insert at 1 gives {a,d,b,c}.
  const auto index = to - out.begin();
  out.erase(from);
  out.insert(out.begin() + index, moved);
  return out;
}

void paint_brillo(scene::Scene& s, NodeRect rect, double seconds, const CornerRadii& radii) {
  if (empty(rect)) return;
  // fmod keeps the sign of `seconds`, so −5.55 gives −5.55, and adding 6 wraps it to 0.45, the
  // same phase as 0.45 or 6.45.
  double cycle = std::fmod(seconds, 6.0);
  if (cycle < 0) cycle += 6.0;
  // p runs over [0, 1) during the first 0.9 s of the cycle; 0.45 s gives p = 0.5.
  const double p = cycle / 0.9;
  if (!(p < 1.0)) return;  // also a not-a-number clock
  // The band's peak alpha rises and falls as sin(πp): 0 at p = 0, which draws nothing, and 70 at p
  // = 0.5. The product is truncated toward zero.
  const auto strength = static_cast<std::uint8_t>(std::clamp(std::sin(std::numbers::pi * p), 0.0, 1.0) * 70.0);
  if (strength == 0) return;

  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  // l is both the band's width and how far the sweep starts and ends beyond the rect; a 100 × 100
  // item gives l = 110.
  const double l = (w + h) * 0.55;
  // The band's centre travels along m, from beyond the top-left corner to beyond the bottom-right.
  const geometry::Point m{w + 2 * l, h + 2 * l};
  // At p = 0.5 on a 100 × 100 item, m = (320, 320) and o = (−110, −110) + (160, 160) = (50, 50),
  // the item's centre.
  const geometry::Point o = geometry::Point{x - l, y - l} + p * m;
  // m scaled to length l/2 (about 55 for the 100 × 100 case). The gradient runs along the sweep
  // direction, so colour is constant across it and the band lies across the diagonal. The max
  // keeps a zero-length m from dividing by zero.
  const geometry::Point half = (0.5 * l / std::max(m.length(), 1.0)) * m;
  auto band = scene::Gradient::linear(o - half, o + half,
                                      {{0.0f, scene::Color::rgba8(255, 255, 255, 0)},
                                       {0.5f, scene::Color::rgba8(255, 255, 255, strength)},
                                       {1.0f, scene::Color::rgba8(255, 255, 255, 0)}});
  const geometry::RoundedRectRadii r{capped(radii[0], w, h), capped(radii[1], w, h), capped(radii[2], w, h),
                                     capped(radii[3], w, h)};
  fill(s, band, geometry::RoundedRect(geometry::Rect::from_origin_size(x, y, w, h), r));
}

void paint_chevron(scene::Scene& s, NodeRect rect, bool down, const Color& color) {
  if (empty(rect)) return;
  // Both triangles are drawn about this centre: 6.8 px across and 4.76 px deep, rotated a quarter
  // turn for the right-pointing case.
  const double cx = rect.x + rect.width / 2.0, cy = rect.y + rect.height / 2.0;
  geometry::BezPath path;
  if (down) {
    path.move_to({cx - 3.4, cy - 1.87});
    path.line_to({cx + 3.4, cy - 1.87});
    path.line_to({cx, cy + 2.89});
  } else {
    path.move_to({cx - 1.87, cy - 3.4});
    path.line_to({cx + 2.89, cy});
    path.line_to({cx - 1.87, cy + 3.4});
  }
  path.close_path();
  fill(s, color, path);
}

bc::Painter barra_del_borde(Color color, float fraction) {
  return [color, fraction](scene::Scene& s, brisole_text::Typesetter&, NodeRect r) {
    if (empty(r)) return;
    const geometry::Rect track = geometry::Rect::from_origin_size(r.x, r.y, r.width, r.height).ordered();
    const double w = track.width(), h = track.height();
    Color faint = color;
    // Only alpha is scaled, so the track keeps the colour's hue.
    faint.a *= 0.16f;
    // Radius w/2, capped at half the smaller side, gives the track round ends.
    fill(s, faint, geometry::RoundedRect(track, capped(w * 0.5, w, h)));
    // A not-a-number fraction shows as empty: the 2 px that mark the bar as present.
    const double f = fraction > 0.0f ? std::min(static_cast<double>(fraction), 1.0) : 0.0;
    // Example with h = 100: fraction 0.5 gives 50 px; 0, a negative value or NaN gives the 2 px
    // minimum; 1.7 is clamped to 1 and gives 100 px. The outer min keeps a node shorter than 2 px
    // from overflowing.
    const double fill_h = std::min(h, std::max(f * h, 2.0));
    // Anchored at the track's bottom edge, so the fill grows upward.
    const geometry::Rect part{track.x0, track.y1 - fill_h, track.x1, track.y1};
    // The radius is capped again against the fill itself, so a 2 px fill gets a 1 px radius rather
    // than w/2.
    fill(s, color, geometry::RoundedRect(part, capped(w * 0.5, part.width(), part.height())));
  };
}

bc::Painter brillo_painter(double first, double second, double seconds) {
  // In the painter's radius order this puts `first` on both left corners and `second` on both
  // right corners.
  const CornerRadii radii{first, second, second, first};
  return [radii, seconds](scene::Scene& s, brisole_text::Typesetter&, NodeRect r) {
    paint_brillo(s, r, seconds, radii);
  };
}

bc::PointHandler context_forwarder(ContextFn caller, std::uint64_t id) {
  // Only the first two coordinates are forwarded; the last two are ignored. The caller's OptMsg is
  // returned unchanged, including an empty one.
  return [caller = std::move(caller), id](float x, float y, float, float) { return caller(id, x, y); };
}

bc::PointHandler release_forwarder(ReleaseFn caller, std::uint64_t id) {
  // Same as the context forwarder but with the caller's argument order: the point first, then the
  // identifier.
  return [caller = std::move(caller), id](float x, float y, float, float) { return caller(x, y, id); };
}

bc::DragPointHandler drag_sink() {
  // Returns no message for every phase and position.
  return [](bc::DragPhase, float, float, float, float) -> bc::OptMsg { return std::nullopt; };
}

bc::PointHandler item_click(bc::Msg msg) {
  // The message is moved into the closure once, and each call returns a copy of it.
  return [msg = std::move(msg)](float, float, float, float) -> bc::OptMsg { return msg; };
}

}  // namespace brisole_widget_dock_rail
