/*
 * Builds the sidebar's drawer: a bar with a search field and a button that switches between layout
 * options and clearing the search, a panel with an optional title block and the caller's content,
 * and, while options are open, a floating card of segmented switch groups. rag_multiselect_view
 * turns the state's five layout flags into such groups. Each pick in a group becomes a state
 * message passed through on_msg. The builders only read the spec, state and style; clicks carry
 * the messages the spec supplies. Sizing either follows a fixed (width, height) pair or fills the
 * parent.
 */
#include <algorithm>
#include <utility>

#include "brisole_icons/icons.h"
#include "brisole_widget_rag_sidebar/unified.h"
#include "common.h"

namespace brisole_widget_rag_sidebar::unified {

namespace {

using namespace detail;
namespace bc = brisole_compositor;

// Also taken off a fixed height, so the bar and panel together equal that height.
constexpr float kBarHeight = 28.0f;

// Wraps paint_sheen with a fixed radius and alphas; the typesetter is ignored.
bc::Painter sheen(double radius, std::uint8_t top, std::uint8_t bottom) {
  return [radius, top, bottom](scene::Scene& s, auto&, NodeRect r) { paint_sheen(s, r, radius, top, bottom); };
}

// The icon is centred in a side × side square.
View icon_box(brisole_icons::Icon icon, const Color& color, float side, float stroke) {
  return centred(View::new_().width(side).height(side)).children(brisole_icons::icon_view(icon, color, stroke));
}

// The caret follows `pinned` alone. The field takes no keys: the query it shows changes only
// through the state's SetQuery, which the application sends.
View search_field(const RagPanelSpec& drawer, const RagSidebarStyle& style) {
  // Shows the query, plus a caret when pinned. The placeholder appears only when the query is
  // empty and the field is unpinned, so an empty pinned field shows the bare caret; "ab" pinned
  // shows "ab▌".
  std::string shown = drawer.query;
  if (drawer.pinned) shown += "▌";
  if (drawer.query.empty() && !drawer.pinned) shown = "Buscar…";
  // Muted ink whenever the query is empty, which covers the placeholder and the bare caret.
  const Color& ink = drawer.query.empty() ? style.muted : style.text;
  // Width 0 with flex_grow 1 lets the text take the leftover row space instead of sizing the row
  // by its text.
  View text_box = centred_across(View::new_().width(0).flex_grow(1).height(20))
                      .children(View::new_()
                                    .width(bc::percent(1.0f))
                                    .text_aligned(std::move(shown), 12.5f, ink, brisole_text::Alignment::Start));
  // on_pin(true) is called here, while building, and its message is what each click sends.
  return centred_across(View::row().width(0).flex_grow(1).height(22))
      .padding(8.0f, 8.0f, 0.0f, 0.0f)
      .gap(6.0f, 0.0f)
      .background(drawer.pinned ? style.field_bg_active : style.field_bg)
      .hover_background(style.field_bg_active)
      .radius(7.0)
      .role(bc::semantics::Role::TextInput)
      .aria_label("Buscar")
      .aria_value(drawer.query)
      .on_click(drawer.on_pin(true))
      .children(icon_box(brisole_icons::Icon::search, style.muted, 16, 1.8f), std::move(text_box));
}

// The options button while the query is empty, the search button (which unpins) otherwise.
View mutable_control(const RagPanelSpec& drawer, const RagSidebarStyle& style) {
  // The shared 22-px square base of both forms of the button.
  View button = centred(View::new_().width(22).height(22))
                    .radius(8.0)
                    .hover_background(style.hover)
                    .role(bc::semantics::Role::Button);
  // With a query the button sends on_pin(false), the same unpin message whatever the options
  // state.
  if (!drawer.query.empty()) {
    return std::move(button)
        .background(style.button_bg)
        .aria_label("Limpiar la búsqueda")
        .aria_pressed(false)
        .on_click(drawer.on_pin(false))
        .children(icon_box(brisole_icons::Icon::search, style.highlight, 18, 1.9f));
  }
  // Highlighted when the options are open or attention is set. The halo drawn in this ink pulses
  // with halo_phase.
  const Color ink = (drawer.options_open || drawer.attention) ? style.highlight : style.muted;
  return std::move(button)
      .background(drawer.options_open ? style.button_bg_open : style.button_bg)
      .aria_label("Opciones de disposición")
      .aria_pressed(drawer.options_open)
      .on_click(drawer.toggle_options)
      .paint_with([ink, phase = drawer.halo_phase](scene::Scene& s, auto&, NodeRect r) {
        paint_pulse_halo(s, r, phase, ink);
      })
      .children(icon_box(brisole_icons::Icon::settings, ink, 18, 1.9f));
}

// A 39-px header over a 1-px border line makes a 40-px block; no_shrink keeps the content below
// from squeezing it.
View title_block(std::string title, std::optional<View> header_extra, const RagSidebarStyle& style) {
  std::vector<View> kids;
  kids.push_back(centred_across(View::new_().width(0).flex_grow(1).height(39))
                     .children(View::new_().text(std::move(title), 13.0f, style.text)));
  // The optional extra header view follows the title in the same row.
  if (header_extra) kids.push_back(std::move(*header_extra));
  View header = centred_across(View::row().width(bc::percent(1.0f)).height(39))
                    .padding(8.0f, 8.0f, 0.0f, 0.0f)
                    .gap(8.0f, 0.0f)
                    .background(style.bar_bg)
                    .paint_with(sheen(0.0, 12, 14))
                    .children(std::move(kids));
  // SpaceBetween pushes the extra view to the far end from the title.
  header.style().justify_content = bc::AlignContent::SpaceBetween;
  return no_shrink(View::column().width(bc::percent(1.0f)).height(40))
      .children(std::move(header), View::new_().width(bc::percent(1.0f)).height(1).background(style.border));
}

}  // namespace

// The spec is taken by value so its title, header, content and groups can be moved into the views.
View drawer_inner(RagPanelSpec drawer, std::optional<std::pair<float, float>> fixed_size, const RagSidebarStyle& style) {
  View bar = centred_across(View::row().width(bc::percent(1.0f)).height(kBarHeight))
                 .padding(8.0f, 8.0f, 0.0f, 0.0f)
                 .gap(6.0f, 0.0f)
                 .background(style.bar_bg)
                 .paint_with(sheen(0.0, 10, 12))
                 .children(search_field(drawer, style), mutable_control(drawer, style));

  std::vector<View> panel_kids;
  // With hide_title the panel holds only the content.
  if (!drawer.hide_title) panel_kids.push_back(title_block(std::move(drawer.title), std::move(drawer.header_extra), style));
  View panel = View::column().width(bc::percent(1.0f)).background(style.panel_bg);
  // Fixed mode: the panel is the fixed height less the bar, floored at 0, so (300, 500) gives 472.
  // Growth is off so it keeps exactly that height.
  if (fixed_size) {
    panel = std::move(panel).height(std::max(fixed_size->second - kBarHeight, 0.0f));
    panel.style().flex_grow = 0.0f;
    panel_kids.push_back(std::move(drawer.content));
  } else {
    // Fill mode: the panel grows into the root and may shrink down to zero. Its content sits in a
    // full-size growing box.
    panel = std::move(panel).min_size(0.0f, 0.0f).flex_grow(1);
    panel.style().flex_shrink = 1.0f;
    panel_kids.push_back(
        View::new_().width(bc::percent(1.0f)).height(bc::percent(1.0f)).flex_grow(1).children(std::move(drawer.content)));
  }
  panel = std::move(panel).children(std::move(panel_kids));

  View root = View::column().background(style.panel_bg);
  if (fixed_size) {
    root = std::move(root).width(fixed_size->first).height(fixed_size->second);
  } else {
    root = std::move(root).width(bc::percent(1.0f)).height(bc::percent(1.0f));
  }
  // The root may shrink inside its parent in both sizing modes.
  root.style().flex_shrink = 1.0f;
  std::vector<View> kids;
  kids.push_back(std::move(bar));
  kids.push_back(std::move(panel));
  // The card appears only while the options are open and at least one group exists. It is placed
  // absolutely over the bar and panel.
  if (drawer.options_open && !drawer.groups.empty()) {
    kids.push_back(absolute(View::new_().inset(bc::auto_len, 8.0f, 30.0f, bc::auto_len))
                       .children(multiswitch_card(std::move(drawer.groups), style)));
  }
  return std::move(root).children(std::move(kids));
}

// A heading, then one row per group: a 60-px title and a segmented control filling the rest of the
// 238-px card.
View multiswitch_card(std::vector<RagSwitchGroup> groups, const RagSidebarStyle& style) {
  std::vector<View> kids;
  kids.push_back(centred_across(View::new_().width(bc::percent(1.0f)).height(18))
                     .children(View::new_()
                                   .width(bc::percent(1.0f))
                                   .text_aligned("Disposición", 11.0f, style.muted, brisole_text::Alignment::Start)));
  for (auto& g : groups) {
    // The labels are views into g.options, not copies.
    std::vector<std::string_view> labels(g.options.begin(), g.options.end());
    View cell = View::new_().width(0).flex_grow(1).height(22).children(
        brisole_widget_segmented::segmented_view(labels, g.selected, g.on_pick, style.segmented));
    // The control's cell may shrink when the row is tight.
    cell.style().flex_shrink = 1.0f;
    View title = centred_across(View::new_().width(60).height(22))
                     .children(View::new_()
                                   .width(bc::percent(1.0f))
                                   .text_aligned(std::move(g.title), 11.5f, style.muted, brisole_text::Alignment::Start));
    kids.push_back(centred_across(View::row().width(bc::percent(1.0f)).height(22))
                       .gap(8.0f, 0.0f)
                       .children(std::move(title), std::move(cell)));
  }
  return View::column()
      .width(238)
      .padding(10.0f, 10.0f, 8.0f, 10.0f)
      .gap(0.0f, 7.0f)
      .background(style.bar_bg)
      .radius(10.0)
      .border(1.0, style.border)
      .paint_with(sheen(10.0, 14, 16))
      .children(std::move(kids));
}

// Each table row pairs a state flag with its off and on labels and a maker for its message. The
// mask keeps rows in table order, and a set flag selects option 1. With only Fondo unmasked and
// glass on, one group shows Sólido/Vidrio with Vidrio selected, and picking 0 sends
// on_msg(SetGlass{false}).
View rag_multiselect_view(const RagSidebarState& state, const std::array<bool, 5>& mask, const MsgFn& on_msg,
                          const RagSidebarStyle& style) {
  struct Row {
    std::string_view title, off, on;
    bool flag;
    // The lambdas below capture nothing, so they convert to this function pointer.
    RagSidebarMsg (*make)(bool);
  };
  const std::array<Row, 5> table = {{
      {"Rail", "Adentro", "Afuera", state.rail_outside, [](bool b) -> RagSidebarMsg { return state::msg::SetRailOutside{b}; }},
      {"Espacio", "Flota", "Fijo", state.space_fixed, [](bool b) -> RagSidebarMsg { return state::msg::SetSpaceFixed{b}; }},
      {"Ocultar", "Nunca", "Autoesconde", state.autohide, [](bool b) -> RagSidebarMsg { return state::msg::SetAutohide{b}; }},
      {"Dientes", "Un paso", "Dos pasos", state.two_step, [](bool b) -> RagSidebarMsg { return state::msg::SetTwoStep{b}; }},
      {"Fondo", "Sólido", "Vidrio", state.glass, [](bool b) -> RagSidebarMsg { return state::msg::SetGlass{b}; }},
  }};
  std::vector<RagSwitchGroup> groups;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!mask[i]) continue;
    const Row& row = table[i];
    groups.push_back(RagSwitchGroup::new_(row.title, {row.off, row.on}, row.flag ? 1 : 0,
                                          [on_msg, make = row.make](std::size_t pick) { return on_msg(make(pick == 1)); }));
  }
  return multiswitch_card(std::move(groups), style);
}

}  // namespace brisole_widget_rag_sidebar::unified
