// The empty state: a centred block of icon, title and optional body that a panel shows when it has
// nothing to display.
#pragma once

#include <optional>
#include <string_view>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_icons/icons.h"

namespace brisole_widget_empty {

using brisole_compositor::Color;

struct EmptyPalette {
  Color icon;
  Color title;
  Color body;
};

// The icon is stroked 1.4 px wide in a 72 × 72 box; `Icon::none()` leaves the box empty.
brisole_compositor::View empty_view(brisole_icons::Icon icon, std::string_view title,
                                    std::optional<std::string_view> body, const EmptyPalette& palette);

}  // namespace brisole_widget_empty
