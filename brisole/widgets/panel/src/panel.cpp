/*
 * Computes the panel's two gradient shades and builds its painter. bg_top and bg_bot shift the
 * base colour's red, green and blue by plus or minus shade through a clamping helper. The painter
 * lambda holds its own copy of the style. It fills the rounded rectangle with a vertical linear
 * ramp between the two shades. It then may add a one-pixel accent strip across the straight part
 * of the top edge.
 */
#include "brisole_widget_panel/panel.h"

#include <algorithm>
#include <cmath>

#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_panel {

namespace bc = brisole_compositor;

namespace {
Color shaded(const Color& c, float step) {
  auto ch = [step](float v) { return std::clamp(v + step, 0.0f, 1.0f); };
  return {ch(c.r), ch(c.g), ch(c.b), c.a};
}
}  // namespace

Color PanelStyle::bg_top() const { return shaded(bg, shade); }
Color PanelStyle::bg_bot() const { return shaded(bg, -shade); }

bc::Painter panel_signature_painter(PanelStyle style) {
  return [style](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
    // The negated tests also reject NaN sizes; a zero or negative size draws nothing at all.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const double half = std::min(w, h) / 2;
    // The radius is capped at half the shorter side. A 40×20 rect asking for 15 is rounded by 10.
    const double radius = std::isnan(half) ? std::abs(style.radius) : std::min(std::abs(style.radius), half);
    auto ramp = scene::Gradient::linear({x, y}, {x, y + h}, {{0.0f, style.bg_top()}, {1.0f, style.bg_bot()}});
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, ramp, std::nullopt,
           geometry::RoundedRect(geometry::Rect::from_origin_size(x, y, w, h), radius));
    // The line runs along the straight part of the top edge only.
    if (style.accent_strength > 0.0f && w > 2 * radius + 4) {
      Color line = style.accent;
      // The strength scales the accent's own alpha, so 0.5 halves it.
      line.a *= style.accent_strength;
      s.fill(geometry::FillRule::NonZero, geometry::Affine{}, line, std::nullopt,
             geometry::Rect{x + radius, y, x + w - radius, y + 1});
    }
  };
}

}  // namespace brisole_widget_panel
