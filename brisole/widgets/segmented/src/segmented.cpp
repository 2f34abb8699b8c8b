/*
 * Builds the segmented control as a 28 px rounded row of segments that grow to share its width.
 * `segmented_view` calls `on_pick` once per option at build time and gives each segment its ready
 * message, so the pick function never runs on click. The selected segment differs by background,
 * text colour, pressed state and a painted sheen, while the others only gain a hover colour.
 */
#include "brisole_widget_segmented/segmented.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "brisole_text/types.h"
#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_segmented {

namespace bc = brisole_compositor;

bc::Painter selected_sheen() {
  return [](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
    // Empty or NaN rectangles draw nothing and leave the scene untouched.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    // The ramp runs from the top edge down to half height.
    auto sheen = scene::Gradient::linear({x, y}, {x, y + h / 2},
                                         {{0.0f, scene::Color::rgba8(255, 255, 255, 28)},
                                          {1.0f, scene::Color::rgba8(255, 255, 255, 0)}});
    // The corner radius of 2 matches the segment's own radius and shrinks to half the shorter side
    // on tiny rects.
    s.fill(geometry::FillRule::NonZero, geometry::Affine{}, sheen, std::nullopt,
           geometry::RoundedRect(geometry::Rect::from_origin_size(x, y, w, h), std::min(2.0, std::min(w, h) / 2)));
  };
}

bc::View segment_view(std::size_t, std::string_view label, bool selected, bc::Msg on_click,
                      const SegmentedPalette& palette) {
  bc::View v = bc::View::row()
                   .width(bc::percent(1.0f))
                   .height(bc::percent(1.0f))
                   .flex_grow(1.0f)
                   .padding(8, 8, 0, 0)
                   .radius(2.0);
  // Each segment asks for the full width, and equal shrink and grow factors let the row settle
  // them at equal widths.
  v.style().flex_shrink = 1.0f;
  v.style().align_items = bc::AlignItems::Center;
  v.style().justify_content = bc::AlignContent::Center;
  v = std::move(v)
          .text_aligned(std::string(label), 11.5f, selected ? palette.selected_text : palette.text,
                        brisole_text::Alignment::Centre)
          .role(bc::semantics::Role::Tab)
          .aria_label(label)
          .aria_pressed(selected)
          .on_click(std::move(on_click));
  // A selected segment gets the fill and sheen but no hover colour, so it looks the same under the
  // pointer.
  if (selected) return std::move(v).background(palette.selected).paint_with(selected_sheen());
  return std::move(v).hover_background(palette.hover);
}

bc::View segmented_view(std::span<const std::string_view> options, std::size_t selected, const PickFn& on_pick,
                        const SegmentedPalette& palette) {
  std::vector<bc::View> segments;
  segments.reserve(options.size());
  for (std::size_t i = 0; i < options.size(); ++i) {
    // The message is built here for every option, the selected one included. An out-of-range
    // `selected` matches no i, and empty options leave a bare track.
    bc::Msg m = on_pick(i);
    segments.push_back(segment_view(i, options[i], i == selected, std::move(m), palette));
  }
  return bc::View::row()
      .width(bc::percent(1.0f))
      .height(28)
      .padding(2, 2, 2, 2)
      .gap(2, 0)
      .background(palette.track)
      .radius(4.0)
      .children(std::move(segments));
}

}  // namespace brisole_widget_segmented
