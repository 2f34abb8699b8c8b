/*
 * Assembles the whole sidebar view from state, in one of three forms. When auto-hidden, it is a
 * thin hover strip. When nothing is open, it is the rail with a dotted options toggle above it.
 * When a tooth is open, it is the rail beside a drawer, plus a resize divider. Hover enter and
 * leave handlers on the result keep the state's hovering flag current, unless the space is fixed
 * without autohide.
 */
#include <utility>

#include "brisole_widget_rag_sidebar/unified.h"
#include "common.h"

namespace brisole_widget_rag_sidebar::unified {

namespace {

using namespace detail;
namespace bc = brisole_compositor;
namespace sm = state::msg;

View options_toggle(const RagSidebarState& state, float rail_width, const RagSidebarStyle& style, const MsgFn& on_msg) {
  // The dots take the highlight colour while the options card is open.
  const Color dots = state.options_open ? style.highlight : style.muted;
  return centred(View::new_().width(rail_width).height(11))
      .hover_background(style.hover)
      .radius(4.0)
      .role(bc::semantics::Role::Button)
      .aria_label("Opciones de disposición")
      .tooltip("Opciones de disposición")
      .aria_pressed(state.options_open)
      .on_click(on_msg(sm::ToggleOptions{}))
      .paint_with([dots](scene::Scene& s, auto&, NodeRect r) { paint_dotted_line(s, r, dots); });
}

View resize_divider(bool right_docked, const RagSidebarStyle& style, const MsgFn& on_msg) {
  // Dragging towards the window's interior widens the drawer.
  const float sign = right_docked ? -1.0f : 1.0f;
  const bc::Length zero = 0.0f;
  return absolute(View::new_().width(6).inset(right_docked ? zero : bc::auto_len, right_docked ? bc::auto_len : zero,
                                              zero, zero))
      .hover_background(style.highlight)
      .draggable([on_msg, sign](bc::DragPhase phase, float dx, float) -> bc::OptMsg {
        // Only movement emits a resize; every other phase produces no message.
        if (phase != bc::DragPhase::Moved) return std::nullopt;
        // dx is flipped when docked right, so dragging 10 to the left there sends Resize{10}.
        return on_msg(sm::Resize{dx * sign});
      });
}

}  // namespace

View rag_sidebar_view(const RagSidebarState& state, RagSidebarSpec sidebar, bool right_docked,
                      const RagSidebarStyle& style) {
  // sidebar is taken by value so that its content and header views can be moved into the panel.
  const MsgFn& on_msg = sidebar.on_msg;
  // Hidden mode: a 5-wide, full-height bar whose only job is to report the pointer entering.
  if (!state.open && state.autohide && !state.hovering) {
    return no_shrink(View::new_().width(5).height(bc::percent(1.0f)))
        .background(style.border)
        .hover_background(style.highlight)
        .on_hover_enter(on_msg(sm::Hover{true}));
  }

  View rail = build_rail(state, sidebar.teeth, sidebar.rail_width, right_docked, style, on_msg, sidebar.on_rail_release,
                         sidebar.on_tooth_release, sidebar.extra_gum);
  View result = [&] {
    if (!state.open) {
      View column = centred_across(View::column().width(sidebar.rail_width))
                        .gap(0.0f, 4.0f)
                        .children(options_toggle(state, sidebar.rail_width, style, on_msg), std::move(rail));
      return rail_franja(std::move(column), sidebar.rail_width, style);
    }
    std::string title;
    bool hide_title = false;
    // The title comes from the first tooth matching the open id. With no match, it stays empty and
    // is still shown.
    for (const auto& tooth : sidebar.teeth) {
      if (tooth.id == *state.open) {
        title = tooth.label;
        hide_title = tooth.hide_title;
        break;
      }
    }
    RagPanelSpec panel{
        .content = std::move(sidebar.content),
        .header_extra = std::move(sidebar.header_extra),
        .title = std::move(title),
        .query = state.query,
        .groups = {},
        .toggle_options = on_msg(sm::ToggleOptions{}),
        .on_pin = [on_msg](bool b) { return on_msg(sm::SetPinned{b}); },
        .halo_phase = sidebar.halo_phase,
        .hide_title = hide_title,
        .pinned = state.pinned,
        .attention = sidebar.attention,
        .options_open = state.options_open,
    };
    const float pad_right = (state.rail_outside && !right_docked) ? 6.0f : 0.0f;
    View drawer = no_shrink(View::new_().width(state.width).height(bc::percent(1.0f)))
                      .padding(0.0f, pad_right, 0.0f, 0.0f)
                      .children(drawer_inner(std::move(panel), std::nullopt, style));
    View strip = rail_franja(std::move(rail), sidebar.rail_width, style);
    std::vector<View> kids;
    // When docked left, a rail inside gives drawer then strip, and a rail outside gives strip then
    // drawer. Right docking reverses both.
    if (state.rail_outside == right_docked) {
      kids.push_back(std::move(drawer));
      kids.push_back(std::move(strip));
    } else {
      kids.push_back(std::move(strip));
      kids.push_back(std::move(drawer));
    }
    // The divider is absolutely placed, so it overlays the row rather than taking a slot in it.
    kids.push_back(resize_divider(right_docked, style, on_msg));
    // The row is as wide as the rail plus the stored drawer width.
    return no_shrink(View::row().width(sidebar.rail_width + state.width).height(bc::percent(1.0f)))
        .children(std::move(kids));
  }();

  // A fixed sidebar that never hides has no use for the pointer entering or leaving it.
  if (!(state.space_fixed && !state.autohide)) {
    result = std::move(result).on_hover_enter(on_msg(sm::Hover{true})).on_hover_leave(on_msg(sm::Hover{false}));
  }
  return result;
}

}  // namespace brisole_widget_rag_sidebar::unified
