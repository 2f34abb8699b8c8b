#include "brisole_widget_badge/badge.h"

#include <algorithm>
#include <cmath>

#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_badge {

namespace bc = brisole_compositor;

bc::Painter dot_gloss_painter() {
  return [](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const double w = r.width, h = r.height;
    const double radius = std::max(0.18 * w, 1.0);
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, scene::Color::rgba8(255, 255, 255, 90), std::nullopt,
           geometry::Ellipse{{r.x + 0.5 * w, r.y + 0.33 * h}, radius, radius, 0});
  };
}

bc::Painter count_gloss_painter(double radius) {
  return [radius](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const geometry::Rect rect = geometry::Rect::from_origin_size(r.x, r.y, r.width, r.height).ordered();
    const double half = std::min(rect.width(), rect.height()) / 2;
    const double corner = std::isnan(half) ? std::abs(radius) : std::min(std::abs(radius), half);
    auto gloss = scene::Gradient::linear({rect.x0, rect.y0}, {rect.x0, rect.y0 + rect.height() / 2},
                                         {{0.0f, scene::Color::rgba8(255, 255, 255, 35)},
                                          {1.0f, scene::Color::rgba8(255, 255, 255, 0)}});
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, gloss, std::nullopt, geometry::RoundedRect(rect, corner));
  };
}

}  // namespace brisole_widget_badge
