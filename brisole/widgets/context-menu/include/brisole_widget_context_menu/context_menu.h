// A context menu for the overlay layer: a translucent backdrop over the whole window that closes
// the menu, a panel of rows placed at a point and kept inside the window, and optionally a second
// panel with one row's submenu. Stateless: the caller keeps the open state, the highlighted row
// and the opening progress, and rebuilds the view every frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_widget_panel/panel.h"

namespace brisole_widget_context_menu {

using brisole_compositor::Color;

struct ContextMenuItem {
  std::string label;  // also the row's accessible label
  std::vector<ContextMenuItem> submenu;  // not empty: the row shows "›" and opens it
  std::optional<std::string> shortcut;
  std::optional<std::string> icon;  // a glyph, shown when `checked` is absent
  bool enabled = true;
  bool separator = false;  // every other field is then ignored
  bool danger = false;
  std::optional<bool> checked;

  ContextMenuItem with_shortcut(std::string_view text) &&;
};

struct ContextMenuPalette {
  Color background;  // not read here
  Color row_hover;
  Color row_highlight;
  Color text;
  Color text_highlight;
  Color shortcut;
  Color disabled;
  Color danger;
  Color title;
  Color indicator;
  Color accent;
  Color panel;  // outer box, visible as its 1-pixel rim
  Color separator;
  Color backdrop;
  brisole_widget_panel::PanelStyle panel_style;
  double radius = 0.0;
};

// Row index → the message picking that top-level row sends.
using PickFn = brisole_compositor::Handler<brisole_compositor::Msg(std::size_t)>;
// (parent row, submenu row) → the message picking that submenu row sends.
using PickSubFn = brisole_compositor::Handler<brisole_compositor::Msg(std::size_t, std::size_t)>;
// (row has a submenu, row index) → the message sent when the pointer enters an enabled row.
using HoverFn = brisole_compositor::Handler<brisole_compositor::Msg(bool, std::size_t)>;

struct ContextMenuSpec {
  std::vector<ContextMenuItem> items;
  std::optional<std::string> title;
  brisole_compositor::Msg on_close;
  PickFn on_pick;
  float x = 0.0f, y = 0.0f;
  float window_w = 0.0f, window_h = 0.0f;
  std::ptrdiff_t highlighted = -1;  // any value naming no row highlights nothing
  ContextMenuPalette palette;
};

struct ContextMenuExtras {
  std::optional<std::size_t> open_submenu;
  std::optional<PickSubFn> on_pick_sub;  // the submenu is shown only with this
  std::optional<HoverFn> on_hover;
  float progress = 1.0f;  // clamped to 0..1
};

// Where a submenu row's pick goes: its parent index and the submenu's pick callback.
struct SubRow {
  std::size_t parent = 0;
  std::optional<PickSubFn> on_pick_sub;
};

inline constexpr float kPanelWidth = 252.0f;
inline constexpr float kRowHeight = 32.0f;
inline constexpr float kSeparatorHeight = 11.0f;

brisole_compositor::View context_menu_view_ex(ContextMenuSpec pedido, ContextMenuExtras extras);

brisole_compositor::View panel_container(float x, float y, float height, std::vector<brisole_compositor::View> rows,
                                         const ContextMenuPalette& palette);

brisole_compositor::View item_view(std::size_t index, const SubRow& sub, const ContextMenuItem& item,
                                   bool highlighted, const PickFn& on_pick, const std::optional<HoverFn>& on_hover,
                                   const ContextMenuPalette& palette);

// The pick callback of submenu rows, whose picks go through `on_pick_sub`; calling it is a
// broken invariant.
PickFn dummy_pick();

// Where the main panel lands: its top-left corner (before the opening slide) and its height.
struct PanelPlace {
  float x = 0.0f, y = 0.0f, height = 0.0f;
};
PanelPlace main_panel_place(const ContextMenuSpec& pedido);

}  // namespace brisole_widget_context_menu
