/*
 * Builds dropdown rows from the `app_bus` menus, steps the keyboard highlight over them, and draws
 * the title bar and the overlay for an open menu. `dropdown_items` is the one mapping from a menu
 * to rows, and `menubar_nav`, `menubar_command_at` and the overlay all rebuild rows through it, so
 * a highlighted or picked index counts separator rows the same way everywhere. `titles_row` serves
 * twice: plain in the main view, and inside the overlay's strip, where hovering a closed title
 * opens it.
 */
#include "brisole_widget_menubar/menubar.h"

#include <memory>
#include <utility>

#include "brisole_text/typesetter.h"
#include "brisole_text/types.h"
#include "brisole_widget_button/button.h"

namespace brisole_widget_menubar {

namespace bc = brisole_compositor;
namespace cm = brisole_widget_context_menu;

DropdownRows dropdown_items(const app_bus::Menu& menu) {
  DropdownRows rows;
  rows.items.reserve(menu.items.size());
  rows.ids.reserve(menu.items.size());
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const app_bus::MenuItem& it = menu.items[i];
    // No menu starts with a separator.
    if (i > 0 && it.separator_before) {
      cm::ContextMenuItem sep;
      sep.enabled = false;
      sep.separator = true;
      rows.items.push_back(std::move(sep));
      // An empty id keeps `ids` parallel to `items`, so row i's command is `ids[i]`.
      rows.ids.emplace_back();
    }
    cm::ContextMenuItem row;
    row.label = it.label;
    row.shortcut = it.shortcut;
    row.icon = it.icon;
    row.enabled = it.enabled;
    rows.items.push_back(std::move(row));
    rows.ids.emplace_back(it.id);
  }
  return rows;
}

std::ptrdiff_t next_selectable_row(std::span<const cm::ContextMenuItem> rows, std::ptrdiff_t current,
                                   std::int32_t step) {
  const std::int64_t n = static_cast<std::int64_t>(rows.size());
  if (n == 0) return -1;
  // From none, a step up starts past the end and a step down before the start, so a step of ±1
  // lands on the last or first row.
  std::int64_t p = current == -1 ? (step < 0 ? n : -1) : current;
  // At most n tries, so a menu with no enabled row gives −1. With rows [A, separator, B disabled,
  // C], current 0 and step 1, p goes to 1, 2, then 3 and answers C.
  for (std::int64_t tries = 0; tries < n; ++tries) {
    p += step;
    if (p < 0)
      p = n - 1;
    else if (p >= n)
      p = 0;
    const cm::ContextMenuItem& r = rows[static_cast<std::size_t>(p)];
    if (!r.separator && r.enabled) return static_cast<std::ptrdiff_t>(p);
  }
  return -1;
}

std::ptrdiff_t menubar_nav(const app_bus::AppMenu& bar, std::size_t menu, std::ptrdiff_t current, std::int32_t step) {
  if (menu >= bar.menus.size()) return -1;
  // Rows are rebuilt on every call, so the answer counts separator rows as the overlay does.
  return next_selectable_row(dropdown_items(bar.menus[menu]).items, current, step);
}

std::optional<std::string> menubar_command_at(const app_bus::AppMenu& bar, std::size_t menu, std::size_t row) {
  if (menu >= bar.menus.size()) return std::nullopt;
  DropdownRows rows = dropdown_items(bar.menus[menu]);
  if (row >= rows.ids.size()) return std::nullopt;
  // The id is answered whether the row is enabled or not; a separator row gives none.
  return std::move(rows.ids[row]);
}

// The padding of 20 and the gap of 2 are the title's 10 + 10 side padding and the bar's 2 px gap
// in `titles_row`.
float approx_title_width(std::string_view title) { return brisole_text::text_width(title, 13.0f) + 20.0f + 2.0f; }

cm::ContextMenuPalette dropdown_palette(const ThemeColors& c) {
  cm::ContextMenuPalette p;
  p.background = c[1];
  p.row_hover = c[8];
  p.row_highlight = c[7];
  p.text = c[9];
  p.text_highlight = c[9];
  p.shortcut = c[10];
  p.disabled = c[10];
  p.title = c[10];
  p.indicator = c[10];
  p.danger = c[12];
  p.accent = c[15];
  p.panel = c[13];
  p.separator = c[13];
  // The backdrop is a fixed black at 64 of 255 alpha, whatever the theme.
  p.backdrop = Color::rgba8(0, 0, 0, 64);
  p.panel_style = brisole_widget_panel::PanelStyle{c[1], c[15], 10.0, 0.0f, 0.03f};
  p.radius = 10.0;
  return p;
}

bc::View titles_row(const MenuBarSpec& pedido, bool overlay) {
  const ThemeColors& c = pedido.palette;
  std::vector<bc::View> titles;
  titles.reserve(pedido.menu.menus.size());
  for (std::size_t k = 0; k < pedido.menu.menus.size(); ++k) {
    // Comparing the optional with k is false when no menu is open.
    const bool open = pedido.open == k;
    bc::Style style;
    style.size = {bc::auto_len, 24.0f};
    style.padding = {10.0f, 10.0f, 0.0f, 0.0f};
    style.flex_shrink = 0.0f;
    style.align_items = bc::AlignItems::Center;
    style.justify_content = bc::AlignContent::Center;
    // The open title takes the palette built from slots 15 and 1; closed titles take slots 5, 6
    // and 9.
    const brisole_widget_button::ButtonPalette pal =
        open ? brisole_widget_button::ButtonPalette{c[15], c[15], c[1], 5.0}
             : brisole_widget_button::ButtonPalette{c[5], c[6], c[9], 5.0};
    // Clicking the open title closes it.
    bc::Msg click = open ? pedido.on_open(std::nullopt) : pedido.on_open(k);
    bc::View title = brisole_widget_button::button_styled(pedido.menu.menus[k].label, std::move(style),
                                                          brisole_text::Alignment::Centre, pal, std::move(click))
                         .role(bc::semantics::Role::MenuItem)
                         .aria_expanded(open);
    // While a menu is open, moving onto another title switches to it.
    if (overlay && !open) title = std::move(title).on_hover_enter(pedido.on_open(k));
    titles.push_back(std::move(title));
  }
  bc::View bar = bc::View::row()
                     .width(bc::percent(1.0f))
                     .height(pedido.bar_height)
                     .padding(6, 6, 0, 0)
                     .gap(2, 0)
                     .background(c[2])
                     .role(bc::semantics::Role::MenuBar)
                     .children(std::move(titles));
  // Titles are centred in the bar's height, and the bar itself never shrinks.
  bar.style().align_items = bc::AlignItems::Center;
  bar.style().flex_shrink = 0.0f;
  return bar;
}

std::optional<bc::View> menubar_overlay_core(const MenuBarSpec& pedido, std::ptrdiff_t highlighted, float progress) {
  // An index past the menus is treated as no open menu.
  if (!pedido.open || *pedido.open >= pedido.menu.menus.size()) return std::nullopt;
  const std::size_t k = *pedido.open;

  // Estimates the left edge of title k in the bar.
  float x = 6.0f;
  for (std::size_t i = 0; i < k; ++i) x += approx_title_width(pedido.menu.menus[i].label);

  DropdownRows rows = dropdown_items(pedido.menu.menus[k]);
  // Shared, so every copy of the pick handler reads one list of ids.
  auto ids = std::make_shared<const std::vector<std::optional<std::string>>>(std::move(rows.ids));
  // A row without a command id (a separator) or past the list closes the menu.
  cm::PickFn on_pick = [ids, on_command = pedido.on_command, on_open = pedido.on_open](std::size_t i) -> bc::Msg {
    if (i < ids->size() && (*ids)[i]) return on_command(*(*ids)[i]);
    return on_open(std::nullopt);
  };
  // The rows, title, closing message and pick handler go in with the estimated x, the bar height,
  // the window size and the highlighted row.
  cm::ContextMenuSpec menu{std::move(rows.items),
                           pedido.menu.menus[k].label,
                           pedido.on_open(std::nullopt),
                           std::move(on_pick),
                           x,
                           pedido.bar_height,
                           pedido.window_w,
                           pedido.window_h,
                           highlighted,
                           dropdown_palette(pedido.palette)};
  cm::ContextMenuExtras extras;
  extras.progress = progress;
  bc::View dropdown = cm::context_menu_view_ex(std::move(menu), std::move(extras));

  // The strip is laid absolutely over the bar's place, full width and bar height, holding the
  // overlay copy of the titles.
  bc::View strip = bc::View::new_()
                       .inset(0, bc::auto_len, 0, bc::auto_len)
                       .width(bc::percent(1.0f))
                       .height(pedido.bar_height)
                       .children(titles_row(pedido, true));
  strip.style().position = bc::Position::Absolute;

  // The strip comes last so the titles sit above the backdrop and stay clickable.
  return bc::View::new_()
      .width(bc::percent(1.0f))
      .height(bc::percent(1.0f))
      .children(std::move(dropdown), std::move(strip));
}

}  // namespace brisole_widget_menubar
