// Push buttons: a labelled, clickable box with a soft shadow, a border a little toward the
// contrast colour and a sheen whose strength follows how dark the background is.
#pragma once

#include <cstdint>
#include <string>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/style.h"
#include "brisole_compositor/view.h"

namespace brisole_widget_button {

using brisole_compositor::Color;

struct ButtonPalette {
  Color bg;     // also the base of the border colour and of the darkness test
  Color hover;
  Color text;
  double radius = 0.0;
};

// `align`: 0 start, 1 centre, 2 end, 3 justify.
brisole_compositor::View button_styled(std::string label, brisole_compositor::Style style, std::uint8_t align,
                                       const ButtonPalette& palette, brisole_compositor::Msg on_click);

// Full width, 30 high, label centred.
brisole_compositor::View button_view(std::string label, const ButtonPalette& palette,
                                     brisole_compositor::Msg on_click);

// The sheen drawn over the button's background; exposed for tests of its geometry.
brisole_compositor::Painter sheen_painter(double radius, float luminance);

// 0.2126 R + 0.7152 G + 0.0722 B of the stored components.
float luminance(const Color& c);

}  // namespace brisole_widget_button
