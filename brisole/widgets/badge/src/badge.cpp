/*
 * Builds status badges in the compositor: `badge_color` maps a kind to a fill colour, and
 * `dot_badge_view` and `count_badge_view` set the size, fill and corner radius, then attach a
 * gloss painter. Each painter is a closure the compositor calls with the node's laid-out
 * rectangle, and it draws a white overlay into the scene. The painters do nothing for rectangles
 * with a width or height that is not positive, including NaN. The count pill shows at most "99+",
 * while its accessible label keeps the exact number.
 */
#include "brisole_widget_badge/badge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_badge {

namespace bc = brisole_compositor;

bc::Painter dot_gloss_painter() {
  return [](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
    // The comparisons are negated so that a NaN width or height fails too.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const double w = r.width, h = r.height;
    // Example: an 8-wide node gives radius 1.44; a 4-wide node would give 0.72 and is raised to 1.
    const double radius = std::max(0.18 * w, 1.0);
    // The circle is centred horizontally and at a third of the height. For an 8 × 8 node at (10,
    // 20) that is (14, 22.64).
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, scene::Color::rgba8(255, 255, 255, 90), std::nullopt,
           geometry::Ellipse{{r.x + 0.5 * w, r.y + 0.33 * h}, radius, radius, 0});
  };
}

bc::Painter count_gloss_painter(double radius) {
  return [radius](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    // The rectangle is normalised so that its corner coordinates are in order.
    const geometry::Rect rect = geometry::Rect::from_origin_size(r.x, r.y, r.width, r.height).ordered();
    const double half = std::min(rect.width(), rect.height()) / 2;
    // The corner uses the radius's magnitude, capped at half the shorter side. Example: radius −50
    // on a 30 × 16 node gives a corner of 8. If `half` is NaN, the magnitude is used uncapped.
    const double corner = std::isnan(half) ? std::abs(radius) : std::min(std::abs(radius), half);
    // The gradient runs from the top edge down to half height, so the lower half of the pill gets
    // no gloss.
    auto gloss = scene::Gradient::linear({rect.x0, rect.y0}, {rect.x0, rect.y0 + rect.height() / 2},
                                         {{0.0f, scene::Color::rgba8(255, 255, 255, 35)},
                                          {1.0f, scene::Color::rgba8(255, 255, 255, 0)}});
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, gloss, std::nullopt, geometry::RoundedRect(rect, corner));
  };
}

bc::Color badge_color(std::uint8_t kind) {
  switch (kind) {
    case 0: return bc::Color::rgba8(0x3c, 0x82, 0xdc);
    case 1: return bc::Color::rgba8(0x46, 0xb4, 0x6e);
    case 2: return bc::Color::rgba8(0xdc, 0xa0, 0x28);
    case 3: return bc::Color::rgba8(0xdc, 0x50, 0x50);
    // Every kind from 4 up lands here as grey.
    default: return bc::Color::rgba8(0x78, 0x82, 0x96);
  }
}

bc::View dot_badge_view(std::uint8_t kind) {
  // A radius of half the 8 px side makes the square a circle.
  return bc::View::new_().width(8).height(8).background(badge_color(kind)).radius(4).paint_with(dot_gloss_painter());
}

bc::View count_badge_view(std::uint32_t n, std::uint8_t kind) {
  constexpr double kRadius = 8;
  // The full number is kept for the accessible label, even when the visible text is capped.
  const std::string number = std::to_string(n);
  std::string label = n < 100 ? number : "99+";
  // The width is 6.5 per character plus 10: "7" gives 16.5, "42" gives 23 and "99+" gives 29.5.
  const float width = std::max(6.5f * static_cast<float>(label.size()) + 10.0f, 16.0f);
  return bc::View::new_()
      .width(width)
      .height(16)
      .padding(5, 5, 0, 0)
      .background(badge_color(kind))
      .radius(kRadius)
      .paint_with(count_gloss_painter(kRadius))
      .text(std::move(label), 10.0f, bc::Color::rgba8(0xf8, 0xf8, 0xfa))
      .role(bc::semantics::Role::Status)
      .aria_label(number);
}

}  // namespace brisole_widget_badge
