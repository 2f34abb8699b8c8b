// Layout settings the view builders do not cover, shared by the widgets: how a box shrinks and
// grows, centring of its children, absolute placement. Each takes the view being built and gives
// it back, so they wrap a builder chain.
#pragma once

#include <utility>

#include "brisole_compositor/view.h"

namespace brisole_widget_support {

namespace bc = brisole_compositor;

inline bc::View&& shrink(bc::View&& v, float s) {
  v.style().flex_shrink = s;
  return std::move(v);
}
// Keeps its declared size in a crowded row or column.
inline bc::View&& no_shrink(bc::View&& v) { return shrink(std::move(v), 0.0f); }
// Neither grows nor shrinks.
inline bc::View&& no_flex(bc::View&& v) {
  v.style().flex_grow = 0.0f;
  return no_shrink(std::move(v));
}
// Children centred across the main axis (align-items).
inline bc::View&& centre_cross(bc::View&& v) {
  v.style().align_items = bc::AlignItems::Center;
  return std::move(v);
}
// Children centred along the main axis (justify-content).
inline bc::View&& centre_main(bc::View&& v) {
  v.style().justify_content = bc::AlignContent::Center;
  return std::move(v);
}
inline bc::View&& centre_both(bc::View&& v) { return centre_main(centre_cross(std::move(v))); }
inline bc::View&& absolute(bc::View&& v) {
  v.style().position = bc::Position::Absolute;
  return std::move(v);
}

}  // namespace brisole_widget_support
