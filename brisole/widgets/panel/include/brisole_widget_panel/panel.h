// The panel signature painter: a panel's rounded rectangle filled with a vertical gradient from a
// lighter to a darker shade of its base colour, with a thin highlight line along the top edge.
#pragma once

#include "brisole_compositor/view.h"

namespace brisole_widget_panel {

using brisole_compositor::Color;

struct PanelStyle {
  Color bg;
  Color accent;  // the highlight line's colour
  double radius = 0.0;
  float accent_strength = 0.0f;  // multiplies the line's alpha; 0 or less draws no line
  float shade = 0.0f;            // the shade step added and subtracted for the gradient's ends

  // The base colour with the step added to (bg_top) or subtracted from (bg_bot) red, green and
  // blue, each clamped to 0..1; alpha unchanged.
  Color bg_top() const;
  Color bg_bot() const;
};

brisole_compositor::Painter panel_signature_painter(PanelStyle style);

}  // namespace brisole_widget_panel
