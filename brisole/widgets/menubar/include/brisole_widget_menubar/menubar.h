// The menu bar: a row of menu titles over the `app_bus` menu model and, while one menu is open, an
// overlay with that menu's dropdown. Stateless: the caller keeps the open menu, the keyboard
// highlight and the opening progress; the model-side functions below are shared with its keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_bus/menu.h"
#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_widget_context_menu/context_menu.h"

namespace brisole_widget_menubar {

using brisole_compositor::Color;

// The application theme's sixteen colours in slot order (slot 0 first).
using ThemeColors = std::array<Color, 16>;

// An optional menu index → the message that opens it (present) or closes the open one (absent).
using OpenFn = brisole_compositor::Handler<brisole_compositor::Msg(std::optional<std::size_t>)>;
// A command id → the message that runs it.
using CommandFn = brisole_compositor::Handler<brisole_compositor::Msg(std::string_view)>;

struct MenuBarSpec {
  std::optional<std::size_t> open;
  const app_bus::AppMenu& menu;
  const ThemeColors& palette;
  OpenFn on_open;
  CommandFn on_command;
  float window_w = 0.0f, window_h = 0.0f;
  float bar_height = 0.0f;
};

// The rows of one menu's dropdown and, per row, its command id (none for a separator row).
struct DropdownRows {
  std::vector<brisole_widget_context_menu::ContextMenuItem> items;
  std::vector<std::optional<std::string>> ids;
};

// A separator row before every entry that asks for one, except the first entry; then the entry.
DropdownRows dropdown_items(const app_bus::Menu& menu);

// The keyboard step of every dropdown: the next enabled, non-separator row from `current` (−1
// none) in steps of `step`, wrapping around; starting from none, a step up lands on the last row
// and a step down on the first. −1 when no row can be chosen.
std::ptrdiff_t next_selectable_row(std::span<const brisole_widget_context_menu::ContextMenuItem> rows,
                                   std::ptrdiff_t current, std::int32_t step);

// The next enabled, non-separator row from `current` (−1 none) in steps of `step`, wrapping
// around; −1 when the menu index is out of range or no row can be chosen.
std::ptrdiff_t menubar_nav(const app_bus::AppMenu& bar, std::size_t menu, std::ptrdiff_t current, std::int32_t step);

// The command id of a dropdown row, enabled or not; none for a separator or an index out of range.
std::optional<std::string> menubar_command_at(const app_bus::AppMenu& bar, std::size_t menu, std::size_t row);

// The title's text width at 13 px, plus its padding (20) and the gap after it (2).
float approx_title_width(std::string_view title);

// The dropdown's context-menu palette cut from the theme.
brisole_widget_context_menu::ContextMenuPalette dropdown_palette(const ThemeColors& theme);

// `overlay`: false for the bar in the main view, true for the copy drawn over the dropdown's
// backdrop, where moving onto a closed title opens it.
brisole_compositor::View titles_row(const MenuBarSpec& pedido, bool overlay);

// None when no menu is open or the open index names no menu. `highlighted` counts dropdown rows
// as `dropdown_items` builds them (−1 none); `progress` is the opening progress.
std::optional<brisole_compositor::View> menubar_overlay_core(const MenuBarSpec& pedido, std::ptrdiff_t highlighted,
                                                             float progress);

}  // namespace brisole_widget_menubar
