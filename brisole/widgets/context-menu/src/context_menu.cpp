/*
 * Builds the context menu's view tree from a spec on every call. main_panel_place sizes the main
 * panel from its rows and clamps it into the window. item_view turns each item into a row or a
 * separator, and panel_container wraps rows in the absolutely placed, clipped panel box.
 * context_menu_view_ex puts the panels on a full-window backdrop whose click closes the menu. An
 * optional submenu panel sits beside its parent row and routes its picks through on_pick_sub. The
 * opening progress drives the backdrop's opacity and an 8-pixel downward slide of each panel.
 */
#include "brisole_widget_context_menu/context_menu.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/fatal.h"
#include "brisole_icons/icons.h"
#include "brisole_text/types.h"
#include "brisole_widget_support/estilo.h"

namespace brisole_widget_context_menu {

namespace bc = brisole_compositor;

namespace {

using brisole_widget_support::centre_both;
using brisole_widget_support::centre_cross;
using brisole_widget_support::shrink;
constexpr auto& grow_none = brisole_widget_support::no_flex;

// These heights must match the node heights that item_view and separator_view give, because panel
// heights and submenu offsets are summed from them.
float row_height(const ContextMenuItem& item) { return item.separator ? kSeparatorHeight : kRowHeight; }

float rows_height(const std::vector<ContextMenuItem>& items) {
  float sum = 0.0f;
  for (const auto& it : items) sum += row_height(it);
  return sum;
}

// min(wanted, window_h − 8), keeping `wanted` when the minimum is not a number.
float capped_height(float wanted, float window_h) {
  // With a NaN window height std::min returns wanted, so the menu keeps its full sum; the titled
  // edit menu then stays 286 high.
  const float h = std::min(wanted, window_h - 8.0f);
  return std::isnan(h) ? wanted : h;
}

// Keeps a 4-pixel margin from the far edge; the near margin wins when both cannot hold.
float clamp_into(float at, float far_limit) { return std::max(std::min(at, std::max(far_limit, 4.0f)), 4.0f); }

std::string upper(std::string_view text) {
  // ICU root-locale upper-casing applies full case mapping, so one character can become several:
  // "straße" becomes "STRASSE". The byte length is cast to int32_t for ICU's StringPiece.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bc::View header_view(std::string_view title, const ContextMenuPalette& palette) {
  // The header is 26 high. Together with the panel's 1-pixel rim and 6-pixel inner padding, it
  // makes the first item start 33 pixels below the panel top, the offset the submenu placement
  // assumes.
  bc::View v = centre_cross(bc::View::row()
                                .width(bc::percent(1.0f))
                                .height(26)
                                .padding(41, 12, 2, 0)
                                .children(bc::View::new_().text_aligned(upper(title), 9.5f, palette.title,
                                                                        brisole_text::Alignment::Start)));
  return v;
}

bc::View separator_view(const ContextMenuPalette& palette) {
  // The 1-pixel line is centred in an 11-high box with no role or handlers, so a click on it
  // reaches the backdrop.
  return centre_both(bc::View::column()
                         .width(bc::percent(1.0f))
                         .height(kSeparatorHeight)
                         .padding(10, 12, 0, 0)
                         .children(bc::View::new_().width(bc::percent(1.0f)).height(1).background(palette.separator)));
}

}  // namespace

ContextMenuItem ContextMenuItem::with_shortcut(std::string_view text) && {
  shortcut = std::string(text);
  // The method is rvalue-qualified, so it chains on a temporary item and moves it out; any earlier
  // shortcut is replaced.
  return std::move(*this);
}

PickFn dummy_pick() {
  // base::fatal ends the process, so the lambda never returns a message.
  return [](std::size_t) -> bc::Msg { base::fatal("submenu item usa on_pick_sub, no on_pick"); };
}

bc::View panel_container(float x, float y, float height, std::vector<bc::View> rows, const ContextMenuPalette& palette) {
  // The inner radius is one less than the outer, so its corners sit inside the 1-pixel rim; radius
  // 10 gives 9.
  bc::View inner = bc::View::column()
                       .width(bc::percent(1.0f))
                       .height(bc::percent(1.0f))
                       .flex_grow(1.0f)
                       .padding(6, 6, 6, 6)
                       .radius(palette.radius - 1.0)
                       .paint_with(brisole_widget_panel::panel_signature_painter(palette.panel_style))
                       .children(std::move(rows));
  bc::View outer = bc::View::new_()
                       .inset(x, bc::auto_len, y, bc::auto_len)
                       .width(kPanelWidth)
                       .height(height)
                       .padding(1, 1, 1, 1)
                       .background(palette.panel)
                       .radius(palette.radius)
                       .shadow(bc::Shadow{Color::rgba8(0, 0, 0, 56), 18.0, 0.0, 7.0, -2.0})
                       .clip(true)
                       .children(std::move(inner));
  // The position is set directly on the style. Absolute position makes the x and y insets place
  // the panel relative to the backdrop rather than in the row's flow.
  outer.style().position = bc::Position::Absolute;
  return outer;
}

bc::View item_view(std::size_t index, const SubRow& sub, const ContextMenuItem& item, bool highlighted,
                   const PickFn& on_pick, const std::optional<HoverFn>& on_hover, const ContextMenuPalette& palette) {
  if (item.separator) return separator_view(palette);

  const bool on = item.enabled;
  // The label's colour goes by priority: disabled, then danger, then highlighted. The shortcut
  // differs only in that a danger row keeps the shortcut colour. The indicator turns accent when
  // the row is highlighted or checked.
  const Color label_c = !on ? palette.disabled : item.danger ? palette.danger : highlighted ? palette.text_highlight : palette.text;
  const Color short_c = !on ? palette.disabled : item.danger ? palette.shortcut : highlighted ? palette.text_highlight : palette.shortcut;
  const Color ind_c = !on ? palette.disabled : (highlighted || item.checked == true) ? palette.accent : palette.indicator;

  // A present checked value overrides the icon: true shows a check mark, and false shows nothing
  // even when an icon is set. With checked absent, the icon is shown, or nothing.
  std::string glyph = item.checked ? (*item.checked ? "\u2713" : "") : item.icon.value_or("");
  const brisole_icons::Icon icon = brisole_icons::Icon::from_glyph(glyph);
  // A glyph that names an icon becomes a 15 × 15 icon box; any other glyph, including the empty
  // string, stays as 13-point text.
  bc::View indicator = icon.is_none()
                           ? bc::View::new_().text(std::move(glyph), 13.0f, ind_c)
                           : bc::View::new_().width(15).height(15).children(brisole_icons::icon_view(icon, ind_c, 1.6f));

  // The children are always bar, indicator box and label, then at most one trailing cell, so the
  // tests index them 0 to 3. A submenu arrow takes the trailing cell in place of a shortcut.
  std::vector<bc::View> kids;
  bc::View bar = shrink(bc::View::new_().width(3).height(bc::percent(0.55f)).radius(2.0), 0.0f);
  // The bar keeps its place when off, so labels line up whether a row is highlighted or not.
  bar = std::move(bar).background(highlighted && on ? palette.accent : Color{0, 0, 0, 0});
  kids.push_back(std::move(bar));
  kids.push_back(centre_both(grow_none(bc::View::row().width(24).children(std::move(indicator)))));
  kids.push_back(bc::View::new_().flex_grow(1.0f).text_aligned(item.label, 12.5f, label_c, brisole_text::Alignment::Start));
  if (!item.submenu.empty()) {
    kids.push_back(shrink(bc::View::new_().width(64).text_aligned("\u203a", 11.0f, label_c, brisole_text::Alignment::End), 0.0f));
  } else if (item.shortcut) {
    kids.push_back(shrink(bc::View::new_().width(64).text_aligned(*item.shortcut, 11.0f, short_c, brisole_text::Alignment::End), 0.0f));
  }

  bc::View row = centre_cross(bc::View::row()
                                  .width(bc::percent(1.0f))
                                  .height(kRowHeight)
                                  .padding(10, 12, 0, 0)
                                  .gap(2, 0)
                                  .radius(6.0)
                                  .children(std::move(kids))
                                  .role(bc::semantics::Role::MenuItem)
                                  .aria_label(item.label)
                                  .aria_disabled(!on));
  // Disabled rows get no highlight, hover or handlers, so a click on them falls through to the
  // backdrop and closes the menu.
  if (!on) return row;

  if (highlighted) row = std::move(row).background(palette.row_highlight);
  row = std::move(row).hover_background(palette.row_hover);
  // Rows given on_pick_sub send (parent, index). Top-level rows send on_pick(index), plus a
  // hover-enter message, when on_hover is given, that tells whether the row opens a submenu. The
  // callbacks are copied into the closures.
  if (sub.on_pick_sub) {
    row = std::move(row).on_click_at([pick = *sub.on_pick_sub, parent = sub.parent, index](float, float, float, float) {
      return bc::OptMsg(pick(parent, index));
    });
  } else {
    row = std::move(row).on_click_at([pick = on_pick, index](float, float, float, float) { return bc::OptMsg(pick(index)); });
    if (on_hover) row = std::move(row).on_hover_enter((*on_hover)(!item.submenu.empty(), index));
  }
  return row;
}

PanelPlace main_panel_place(const ContextMenuSpec& pedido) {
  const float s = rows_height(pedido.items);
  // A titled panel adds the 26-high header to the 14 pixels of rim and padding. For the edit menu,
  // 7 × 32 + 2 × 11 = 246, so the panel is 286 titled and 260 untitled.
  const float h = capped_height(pedido.title ? s + 40.0f : s + 14.0f, pedido.window_h);
  // The far limits leave room for the 252-wide panel plus the 4-pixel margin. An anchor of (1100,
  // 700) in a 1180 × 720 window with height 286 gives x = min(1100, 924) = 924 and y = min(700,
  // 430) = 430.
  return {clamp_into(pedido.x, pedido.window_w - 256.0f), clamp_into(pedido.y, pedido.window_h - h - 4.0f), h};
}

bc::View context_menu_view_ex(ContextMenuSpec pedido, ContextMenuExtras extras) {
  const PanelPlace at = main_panel_place(pedido);
  // NaN progress counts as closed rather than poisoning the opacity.
  const float t = std::isnan(extras.progress) ? 0.0f : std::clamp(extras.progress, 0.0f, 1.0f);
  // At t = 0 the panels drop 8 pixels, at t = 0.5 by 4, and at t = 1 not at all.
  const float slide = 8.0f * (1.0f - t);
  const ContextMenuPalette& pal = pedido.palette;

  std::vector<bc::View> rows;
  // The extra slot is for the header row.
  rows.reserve(pedido.items.size() + 1);
  if (pedido.title) rows.push_back(header_view(*pedido.title, pal));
  const SubRow top{};
  for (std::size_t i = 0; i < pedido.items.size(); ++i) {
    // Negative values are checked before the cast, so they never wrap to a large index; indices
    // past the end match no row.
    const bool hl = pedido.highlighted >= 0 && static_cast<std::size_t>(pedido.highlighted) == i;
    rows.push_back(item_view(i, top, pedido.items[i], hl, pedido.on_pick, extras.on_hover, pal));
  }

  std::vector<bc::View> panels;
  panels.push_back(panel_container(at.x, at.y + slide, at.height, std::move(rows), pal));

  // All four conditions must hold; otherwise only the main panel is built.
  if (extras.on_pick_sub && extras.open_submenu && *extras.open_submenu < pedido.items.size() &&
      !pedido.items[*extras.open_submenu].submenu.empty()) {
    const std::size_t k = *extras.open_submenu;
    // This is the parent row's offset inside the panel: rim plus padding (7), plus the header (26)
    // when titled, plus the heights of the rows above. Row 2, below a 32-high row and an 11-high
    // separator, sits at 33 + 43 = 76.
    float offset = pedido.title ? 33.0f : 7.0f;
    for (std::size_t i = 0; i < k; ++i) offset += row_height(pedido.items[i]);
    const auto& subitems = pedido.items[k].submenu;
    const float hs = capped_height(rows_height(subitems) + 14.0f, pedido.window_h);
    // The submenu overlaps the main panel's right edge by 6 pixels. If it would pass the window's
    // right edge with its margin, it flips to the left side. With the panel at 700 in a 1180-wide
    // window, 700 + 246 + 252 + 4 = 1202 > 1180, so it goes to 454.
    float xs = at.x + 246.0f;
    if (pedido.window_w < at.x + 246.0f + kPanelWidth + 4.0f) xs = at.x - 246.0f;
    xs = clamp_into(xs, pedido.window_w - 256.0f);
    const float ys = clamp_into(at.y + offset, pedido.window_h - hs - 4.0f);
    const SubRow sub{k, extras.on_pick_sub};
    // Submenu rows never call on_pick, because sub carries on_pick_sub; the placeholder only fills
    // the parameter.
    const PickFn placeholder = dummy_pick();
    std::vector<bc::View> subrows;
    subrows.reserve(subitems.size());
    for (std::size_t j = 0; j < subitems.size(); ++j)
      subrows.push_back(item_view(j, sub, subitems[j], false, placeholder, std::nullopt, pal));
    panels.push_back(panel_container(xs, ys + slide, hs, std::move(subrows), pal));
  }

  // Opacity t is set on the backdrop node, which holds both panels. Clicks that no row handles,
  // including those on separators, disabled rows and the backdrop itself, send on_close.
  return bc::View::row()
      .width(bc::percent(1.0f))
      .height(bc::percent(1.0f))
      .background(pal.backdrop)
      .opacity(t)
      .role(bc::semantics::Role::Button)
      .aria_label("Cerrar el men\u00fa")
      .on_click(std::move(pedido.on_close))
      .children(std::move(panels));
}

}  // namespace brisole_widget_context_menu
