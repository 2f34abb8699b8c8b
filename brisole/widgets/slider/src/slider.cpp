/*
 * Builds the labelled slider row and the maths behind it. `slider_view` formats the value,
 * computes the fill fraction, and lays out the label, a fixed-width track holding its filled part,
 * and the value text. The track's drag turns each horizontal move into a value increment scaled by
 * range over track width. `parte_rellena` paints either a flat fill or a gradient spread across
 * the full track, each finished with a white top sheen.
 */
#include "brisole_widget_slider/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "brisole_text/types.h"
#include "geometry/shapes.h"
#include "scene/scene.h"
#include "brisole_widget_support/estilo.h"

namespace brisole_widget_slider {

namespace bc = brisole_compositor;

namespace {

using brisole_widget_support::centre_cross;
using brisole_widget_support::centre_main;
constexpr auto& fixed = brisole_widget_support::no_shrink;

// Paints white at `alpha` along the top, fading to nothing at half height, over the given shape.
void fill_sheen(scene::Scene& s, const geometry::RoundedRect& shape, double x, double y, double h,
                std::uint8_t alpha) {
  auto sheen = scene::Gradient::linear({x, y}, {x, y + h / 2},
                                       {{0.0f, scene::Color::rgba8(255, 255, 255, alpha)},
                                        {1.0f, scene::Color::rgba8(255, 255, 255, 0)}});
  s.fill(geometry::FillRule::NonZero, geometry::Affine{}, sheen, std::nullopt, shape);
}

}  // namespace

std::string format_value(float value) {
  char buf[64];
  const float a = std::abs(value);
  // NaN needs the explicit test because `a < 10` is false for it and it would otherwise reach the
  // `%.0f` branch. For example, −0.5 shows as −0.50 and 250 as 250.0.
  if (std::isnan(value) || a < 10.0f)
    std::snprintf(buf, sizeof buf, "%+.2f", static_cast<double>(value));
  else if (a < 1000.0f)
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
  else
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
  // 64 bytes hold `%.0f` of the largest float, which is 39 digits plus a sign.
  return buf;
}

float step_value(float value, float a, float b, float step, std::int32_t n) {
  // Sorting the bounds lets a reversed range (a > b) still clamp. For example, 0.9 + 0.25 on 0..1
  // gives 1.
  return std::clamp(value + step * static_cast<float>(n), std::min(a, b), std::max(a, b));
}

float value_at_x(float x, float width, float min, float max) {
  // Flooring the width at float epsilon avoids dividing by zero. x 30 on a 120 px track over 0..10
  // gives 2.5.
  return min + std::clamp(x / std::max(width, 1.1920929e-7f), 0.0f, 1.0f) * (max - min);
}

float valor_de_gesto(float x0, float dx, float width, float min, float max) {
  // The result is absolute, measured from where the press began plus the whole drag so far, not
  // from the previous move.
  return value_at_x(x0 + dx, width, min, max);
}

float fill_fraction(float value, float min, float max) {
  // Flooring the range at epsilon avoids dividing by zero when min equals max. For example, 7.5 on
  // 5..10 gives 0.5.
  const float f = (value - min) / std::max(max - min, 1.1920929e-7f);
  // NaN has to be caught before std::clamp, which would pass it through unchanged.
  if (std::isnan(f)) return 0.0f;
  return std::clamp(f, 0.0f, 1.0f);
}

bc::View parte_rellena(float fraction, const SliderPalette& palette) {
  bc::View v = bc::View::new_()
                   .width(bc::percent(fraction))
                   .height(bc::percent(1.0f))
                   .radius(palette.radius);
  const double radius = palette.radius;
  if (!palette.fill_gradient) {
    return std::move(v).background(palette.fill).paint_with(
        [radius](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
          // Empty or NaN rects draw nothing.
          if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
          const double x = r.x, y = r.y, w = r.width, h = r.height;
          const geometry::RoundedRect shape(geometry::Rect::from_origin_size(x, y, w, h),
                                            std::min(std::abs(radius), std::min(w, h) / 2));
          fill_sheen(s, shape, x, y, h, 40);
        });
  }
  // The colours and fraction are captured by value, so the painter does not refer back to the
  // palette.
  const std::array<Color, 4> colours = *palette.fill_gradient;
  return std::move(v).paint_with([radius, colours, fraction](scene::Scene& s, brisole_text::Typesetter&,
                                                             bc::NodeRect r) {
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const geometry::RoundedRect shape(geometry::Rect::from_origin_size(x, y, w, h),
                                      std::min(std::abs(radius), std::min(w, h) / 2));
    // The gradient spans the whole track, so a growing value uncovers more of it.
    const double span = w / std::max(static_cast<double>(fraction), 0.001);
    // The ramp runs diagonally from the top-left corner to span px across at full height, with
    // stops at thirds.
    auto ramp = scene::Gradient::linear({x, y}, {x + span, y + h},
                                        {{0.0f, colours[0]},
                                         {1.0f / 3.0f, colours[1]},
                                         {2.0f / 3.0f, colours[2]},
                                         {1.0f, colours[3]}});
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, ramp, std::nullopt, shape);
    // The sheen is drawn after the ramp so it lies on top, at alpha 34 against the flat fill's 40.
    fill_sheen(s, shape, x, y, h, 34);
  });
}

bc::View slider_view(std::string_view label, float value, float min, float max, const SliderPalette& palette,
                     const ChangeFn& on_change) {
  // Flooring the track at 1 px keeps the drag's range / w scale finite.
  const float w = std::max(palette.track_width, 1.0f);
  // The range is signed, so a max below min makes dragging right lower the value.
  const float range = max - min;
  const float f = fill_fraction(value, min, max);
  const std::string shown = format_value(value);

  // The runtime hands every move's dx since the previous move, so each message is an increment.
  bc::DragHandler drag = [on_change, range, w](bc::DragPhase phase, float dx, float) -> bc::OptMsg {
    if (phase == bc::DragPhase::Ended) return std::nullopt;
    // A range of 10 over a 120 px track turns a 6 px move into 0.5 value units.
    return on_change(dx * range / w);
  };

  // The track's only child is the filled part, whose width is the fraction of the track's width.
  bc::View track = fixed(bc::View::new_()
                             .width(w)
                             .height(palette.track_height)
                             .background(palette.track)
                             .hover_background(palette.track_hover)
                             .radius(palette.radius)
                             .draggable(std::move(drag))
                             .children(parte_rellena(f, palette)));

  // The row carries the slider semantics, with the formatted value as its aria value. Its three
  // fixed-width parts are the label, the centred track holder and the value text.
  return centre_cross(bc::View::row()
                          .width(bc::percent(1.0f))
                          .height(palette.row_height)
                          .gap(8, 0)
                          .role(bc::semantics::Role::Slider)
                          .aria_label(label)
                          .aria_value(shown))
      .children(centre_cross(fixed(bc::View::new_()
                                       .width(palette.label_width)
                                       .height(bc::percent(1.0f))
                                       .text_aligned(std::string(label), 12.0f, palette.label_color,
                                                     brisole_text::Alignment::Start))),
                centre_main(centre_cross(fixed(
                    bc::View::new_().width(w).height(bc::percent(1.0f)).children(std::move(track))))),
                centre_cross(fixed(bc::View::new_()
                                       .width(palette.value_width)
                                       .height(bc::percent(1.0f))
                                       .text_aligned(shown, 12.0f, palette.value_color,
                                                     brisole_text::Alignment::End))));
}

}  // namespace brisole_widget_slider
