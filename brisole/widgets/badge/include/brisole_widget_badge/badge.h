// The gloss painters of the badges: a soft white highlight over a badge's coloured shape.
#pragma once

#include "brisole_compositor/view.h"

namespace brisole_widget_badge {

// Dot badge: a white circle at alpha 90/255, centred at half the width and a third of the height,
// of radius max(0.18 × width, 1).
brisole_compositor::Painter dot_gloss_painter();

// Count badge: the badge's rounded rectangle filled with white 35/255 fading to nothing at half
// height. `radius` is the badge's corner radius (the count badge uses 8).
brisole_compositor::Painter count_gloss_painter(double radius);

}  // namespace brisole_widget_badge
