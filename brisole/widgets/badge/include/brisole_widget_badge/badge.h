// Status badges: a coloured dot and a pill with a count, each with a soft white gloss over its
// coloured shape. Neither emits messages.
#pragma once

#include <cstdint>

#include "brisole_compositor/view.h"

namespace brisole_widget_badge {

// Dot badge: a white circle at alpha 90/255, centred at half the width and a third of the height,
// of radius max(0.18 × width, 1).
brisole_compositor::Painter dot_gloss_painter();

// Count badge: the badge's rounded rectangle filled with white 35/255 fading to nothing at half
// height. `radius` is the badge's corner radius (the count badge uses 8).
brisole_compositor::Painter count_gloss_painter(double radius);

// The badge colour of a kind: 0 blue, 1 green, 2 amber, 3 red, 4 grey; a larger kind is grey.
brisole_compositor::Color badge_color(std::uint8_t kind);

// An 8 × 8 px dot in the kind's colour.
brisole_compositor::View dot_badge_view(std::uint8_t kind);

// A 16 px high pill showing n ("99+" from 100 on), announced with the full number.
brisole_compositor::View count_badge_view(std::uint32_t n, std::uint8_t kind);

}  // namespace brisole_widget_badge
