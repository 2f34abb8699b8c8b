// Small box helpers shared by the sidebar's builders.
#pragma once

#include "brisole_compositor/view.h"

namespace brisole_widget_rag_sidebar::detail {

namespace bc = brisole_compositor;

// Stops flex layout from squeezing the view below its set size.
inline bc::View no_shrink(bc::View v) {
  v.style().flex_shrink = 0.0f;
  return v;
}

// Centres children on both axes.
inline bc::View centred(bc::View v) {
  v.style().align_items = bc::AlignItems::Center;
  v.style().justify_content = bc::AlignContent::Center;
  return v;
}

// Centres children across the main axis only; placement along it is unchanged.
inline bc::View centred_across(bc::View v) {
  v.style().align_items = bc::AlignItems::Center;
  return v;
}

// Takes the view out of flow so its inset places it.
inline bc::View absolute(bc::View v) {
  v.style().position = bc::Position::Absolute;
  return v;
}

// Replaces the alpha rather than scaling it.
inline bc::Color with_alpha(bc::Color c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace brisole_widget_rag_sidebar::detail
