/*
 * Paints three decorations straight into a scene (a rounded vertical sheen, a pulsing circular
 * halo and a row of small dots) and builds two plain value types for the sidebar. Each painter
 * returns without drawing when its rectangle has no positive width or height. Each fills with the
 * non-zero rule and an identity transform.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "brisole_widget_rag_sidebar/unified.h"
#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_rag_sidebar {

namespace {

// Written as a negated greater-than so that a NaN width or height also counts as empty.
bool empty(NodeRect r) { return !(r.width > 0.0f) || !(r.height > 0.0f); }

void fill(scene::Scene& s, const scene::Brush& brush, scene::ShapeRef shape) {
  s.fill(geometry::FillRule::NonZero, geometry::Affine{}, brush, std::nullopt, shape);
}

}  // namespace

void paint_sheen(scene::Scene& s, NodeRect rect, double radius, std::uint8_t top_alpha, std::uint8_t bottom_alpha) {
  if (empty(rect)) return;
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  // The corner radius is capped at half the shorter side, so a 40 by 10 rect asked for radius 8
  // gets 5.
  const double r = std::min(std::abs(radius), std::min(w, h) / 2);
  // White at top_alpha fades to clear at mid-height, then to black at bottom_alpha at the bottom
  // edge.
  auto sheen = scene::Gradient::linear({x, y}, {x, y + h},
                                       {{0.0f, scene::Color::rgba8(255, 255, 255, top_alpha)},
                                        {0.5f, scene::Color::rgba8(255, 255, 255, 0)},
                                        {1.0f, scene::Color::rgba8(0, 0, 0, bottom_alpha)}});
  fill(s, sheen, geometry::RoundedRect(geometry::Rect::from_origin_size(x, y, w, h), geometry::RoundedRectRadii{r, r, r, r}));
}

void paint_pulse_halo(scene::Scene& s, NodeRect rect, double phase, const Color& color) {
  if (empty(rect)) return;
  // c swings between 0.35 and 0.75 as phase moves. At phase 0.5, sin gives 1 and c is 0.75.
  const double c = 0.55 + 0.2 * std::sin(phase * std::numbers::pi);
  // Alpha is 90 × c truncated to a whole byte step, so c of 0.75 gives 67.5, which is kept as
  // 67/255.
  const double alpha = std::trunc(std::clamp(90.0 * c, 0.0, 255.0)) / 255.0;
  const double radius = std::abs(std::min(rect.width, rect.height) * 0.5 * c);
  if (!std::isfinite(radius)) return;  // a non-finite phase gives no circle
  const geometry::Circle circle{{rect.x + rect.width / 2.0, rect.y + rect.height / 2.0}, radius};
  // The colour's own alpha is dropped in favour of the pulse alpha.
  const scene::Color tint{color.r, color.g, color.b, static_cast<float>(alpha)};
  fill(s, scene::Brush(tint), circle.ellipse());
}

RagSwitchGroup RagSwitchGroup::new_(std::string_view title, std::vector<std::string_view> options, std::size_t selected,
                                    PickFn on_pick) {
  RagSwitchGroup g;
  g.title = std::string(title);
  // Each option is copied into an owned string, so the caller's buffers need not outlive the
  // group.
  for (auto o : options) g.options.emplace_back(o);
  g.on_pick = std::move(on_pick);
  g.selected = selected;
  return g;
}

}  // namespace brisole_widget_rag_sidebar

namespace brisole_widget_rag_sidebar::unified {

void paint_dotted_line(scene::Scene& s, NodeRect rect, const Color& color) {
  if (!(rect.width > 0.0f) || !(rect.height > 0.0f)) return;
  // A NaN or infinite edge would never pass the end test below: draw nothing.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height)) return;
  const double x = rect.x, w = rect.width;
  const double cy = rect.y + rect.height / 2.0;
  const scene::Brush brush(color);
  for (int k = 0;; ++k) {
    const double start = x + 6 + 5.0 * k;
    // A dot goes in only while its right edge stays 6 inside the far side. A width of 30 gives
    // dots starting at 6, 11, 16 and 21, and the next one at 26 would end at 28, past 24.
    if (start + 2 > x + w - 6) break;
    const geometry::RoundedRect dot(geometry::Rect::from_origin_size(start, cy - 1, 2, 2),
                                    geometry::RoundedRectRadii{1, 1, 1, 1});
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, brush, std::nullopt, dot);
  }
}

RagTooth RagTooth::new_(std::size_t id, std::string_view label, IconFn icon) {
  RagTooth t;
  t.id = id;
  t.label = std::string(label);
  t.icon = std::move(icon);
  return t;
}

}  // namespace brisole_widget_rag_sidebar::unified
