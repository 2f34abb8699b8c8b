/*
 * Builds push buttons: `button_styled` applies a caller-given layout style and the palette
 * colours, and `button_view` wraps it with a full-width, 30 px high, centred style. The
 * background's luminance drives two things. It chooses whether the border moves toward white or
 * toward black, and it sets the strength of the sheen the painter draws over the background. The
 * painter captures the radius and luminance when the view is built, and it draws a vertical
 * gradient plus a thin highlight strip near the top edge.
 */
#include "brisole_widget_button/button.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "brisole_text/types.h"
#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_button {

namespace bc = brisole_compositor;

float luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

bc::Painter sheen_painter(double radius, float lum) {
  return [radius, lum](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
    // Negated comparisons also skip a NaN width or height.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    // The corner is capped at half the shorter side, so a large radius still gives a valid rounded
    // shape.
    const double rr = std::min(std::abs(radius), std::min(w, h) * 0.5);
    // The top alpha is 0.22 on black (luminance 0) and 0.1 on white (luminance 1), so darker
    // buttons get a stronger sheen.
    const float top = std::min(0.1f + 0.12f * (1.0f - lum), 0.22f);
    // From top to bottom the gradient fades from white to clear by the middle, then to a faint
    // black (26/255) at the bottom edge.
    auto sheen = scene::Gradient::linear({x, y}, {x, y + h},
                                         {{0.0f, {1, 1, 1, top}},
                                          {0.5f, {1, 1, 1, 0}},
                                          {1.0f, scene::Color::rgba8(0, 0, 0, 26)}});
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, sheen, std::nullopt,
           geometry::RoundedRect(geometry::Rect::from_origin_size(x, y, w, h), rr));

    // A thin highlight just under the top edge, drawn even on a button only 2 pixels high.
    const double i = std::max(std::min(radius, 1.0), 0.5);
    // The strip is inset at each side by the radius clamped to [0.5, 1], and it lies from 0.6 to
    // 1.8 below the top, so it is 1.2 high.
    const geometry::Rect strip{x + i, y + 0.6, x + w - i, y + 1.8};
    // The strip's corner is capped at half its smaller side as well as at half the button radius.
    // Example: radius 8 on a 100-wide button gives a 98 × 1.2 strip with corner min(4, 0.6) = 0.6.
    const double strip_half = std::min(std::abs(strip.width()), std::abs(strip.height())) * 0.5;
    // The highlight alpha runs from 0.42 on black down to 0.22 on white.
    const float strip_alpha = std::min(0.22f + 0.2f * (1.0f - lum), 0.5f);
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, scene::Color{1, 1, 1, strip_alpha}, std::nullopt,
           geometry::RoundedRect(strip, std::min(std::abs(radius) * 0.5, strip_half)));
  };
}

bc::View button_styled(std::string label, bc::Style style, std::uint8_t align, const ButtonPalette& palette,
                       bc::Msg on_click) {
  const float lum = luminance(palette.bg);
  const bool dark = lum < 0.5f;
  // A dark background pulls the border toward white, and a light one pulls it toward black.
  const float target = dark ? 1.0f : 0.0f;
  const float k = dark ? 0.16f : 0.14f;
  auto toward = [&](float c) { return c + (target - c) * k; };
  // Example: a background of (0.2, 0.2, 0.2) is dark, so each component becomes 0.2 + 0.8 × 0.16 =
  // 0.328. Alpha is left as it was.
  const Color border{toward(palette.bg.r), toward(palette.bg.g), toward(palette.bg.b), palette.bg.a};

  bc::View v = bc::View::new_();
  // The caller's style replaces the whole default style before the chained setters below add to
  // it.
  v.style() = std::move(style);
  // A copy is taken because the label itself is moved into the text on the next lines.
  std::string accessible = label;
  return std::move(v)
      .background(palette.bg)
      .hover_background(palette.hover)
      .radius(palette.radius)
      .shadow(bc::Shadow{scene::Color::rgba8(0, 0, 0, 38), 5.0, 0.0, 1.5, -1.0})
      .border(1.0, border)
      .paint_with(sheen_painter(palette.radius, lum))
      .text_aligned(std::move(label), 13.0f, palette.text, align)
      .role(bc::semantics::Role::Button)
      .aria_label(accessible)
      .on_click(std::move(on_click))
      .cursor(bc::CursorKind::Pointer);
}

bc::View button_view(std::string label, const ButtonPalette& palette, bc::Msg on_click) {
  bc::Style style;
  // The button spans the full width of its parent at 30 px high, with its label centred both ways,
  // and it may shrink.
  style.size = {bc::percent(1.0f), 30.0f};
  style.padding = {10.0f, 10.0f, 0.0f, 0.0f};
  style.align_items = bc::AlignItems::Center;
  style.justify_content = bc::AlignContent::Center;
  style.flex_shrink = 1.0f;
  return button_styled(std::move(label), std::move(style), brisole_text::Alignment::Centre, palette,
                       std::move(on_click));
}

}  // namespace brisole_widget_button
