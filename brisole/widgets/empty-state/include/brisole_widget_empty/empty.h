// The empty state: a centred block of icon, title and optional body that a panel shows when it has
// nothing to display.
#pragma once

#include <optional>
#include <string_view>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"

namespace brisole_widget_empty {

using brisole_compositor::Color;

struct EmptyPalette {
  Color icon;
  Color title;
  Color body;
};

// Makes the icon's view stroked in a colour at a stroke width; the view fills its box. The icon
// set is the caller's; without one the icon box stays empty.
using IconViewFn = brisole_compositor::Handler<brisole_compositor::View(Color, float)>;

brisole_compositor::View empty_view(const IconViewFn& icon, std::string_view title,
                                    std::optional<std::string_view> body, const EmptyPalette& palette);

}  // namespace brisole_widget_empty
