/*
 * Builds the sidebar's rail: one tab row per tooth, with any sub-tooth column, gum buttons and
 * separators slotted in around it, then an optional trailing gum below. Each row's colours come
 * from the shared state (which tooth is last or open) plus the tooth's own flags. Its clicks,
 * double-clicks, drags, hovers and releases are turned into messages or callbacks passed in by the
 * caller. Hover messages are looked up by tooth id through a hook built once per rail. Right
 * docking is handled by swapping child order and corner radii.
 */
#include <algorithm>
#include <utility>

#include "brisole_widget_badge/badge.h"
#include "brisole_widget_dock_rail/dock_rail.h"
#include "brisole_widget_rag_sidebar/unified.h"
#include "common.h"

namespace brisole_widget_rag_sidebar::unified {

namespace {

using namespace detail;

// Fraction of the way the idle colour moves towards the accent for a hot tooth; it also scales the
// indicator's alpha.
constexpr float kHotShare = 0.42f;

struct ToothLook {
  bool active = false;
  Color icon;
  std::optional<Color> indicator;
};

ToothLook look_of(const RagSidebarState& state, const RagTooth& tooth, const RagSidebarStyle& style) {
  ToothLook look;
  // An explicit active flag on the tooth wins. Otherwise the tooth is active when it is the last
  // or the open tooth.
  look.active = tooth.active.value_or(state.last == tooth.id || state.open == tooth.id);
  if (look.active) {
    look.icon = style.accent;
    look.indicator = style.accent;
  } else if (tooth.hot) {
    const Color& i = style.idle;
    const Color& a = style.accent;
    // Per-channel mix that keeps the idle alpha. For example, idle red 0.5 and accent red 1.0 give
    // 0.5 + 0.42 × 0.5 = 0.71.
    look.icon = {i.r + kHotShare * (a.r - i.r), i.g + kHotShare * (a.g - i.g), i.b + kHotShare * (a.b - i.b), i.a};
    look.indicator = with_alpha(a, a.a * kHotShare);
  } else {
    look.icon = style.idle;
  }
  return look;
}

View tooth_row(const RagSidebarState& state, const RagTooth& tooth, bool right_docked, const RagSidebarStyle& style,
               const MsgFn& on_msg, const ToothReleaseFn& on_tooth_release, const HoverHook& hover) {
  const ToothLook look = look_of(state, tooth, style);

  // A 3-wide, 40-high bar that shows the active or hot tint. An edge bar, when given, is painted
  // over it.
  View indicator = no_shrink(View::new_().width(3).height(40).radius(2.0));
  if (look.indicator) indicator = std::move(indicator).background(*look.indicator);
  if (tooth.edge_bar) {
    indicator = std::move(indicator).paint_with(
        brisole_widget_dock_rail::barra_del_borde(tooth.edge_bar->color, tooth.edge_bar->progress));
  }
  View spacer = no_shrink(View::new_().width(3).height(40));
  View cell = centred(View::new_().width(0).flex_grow(1).height(42));
  if (tooth.icon) cell = std::move(cell).children(tooth.icon(20.0f, look.icon));

  // The indicator goes on the outer edge: first when docked left, last when docked right. The
  // 3-wide spacer balances it on the other side so the icon cell stays centred.
  std::vector<View> kids;
  if (right_docked) {
    kids.push_back(std::move(spacer));
    kids.push_back(std::move(cell));
    kids.push_back(std::move(indicator));
  } else {
    kids.push_back(std::move(indicator));
    kids.push_back(std::move(cell));
    kids.push_back(std::move(spacer));
  }
  if (tooth.badge) {
    View badge = std::visit(
        [](const auto& b) -> View {
          using B = std::decay_t<decltype(b)>;
          if constexpr (std::is_same_v<B, RagBadge::Count>) {
            return brisole_widget_badge::count_badge_view(b.n, 0);
          } else {
            return brisole_widget_badge::dot_badge_view(b.tone);
          }
        },
        tooth.badge->kind);
    const brisole_compositor::Length two = 2.0f;
    // Absolute overlay 2 units in from the top and from one side, with the side swapping with
    // right_docked.
    kids.push_back(absolute(View::new_().inset(right_docked ? two : brisole_compositor::auto_len,
                                               right_docked ? brisole_compositor::auto_len : two, two,
                                               brisole_compositor::auto_len))
                       .children(std::move(badge)));
  }

  View row = centred_across(no_shrink(View::row().width(brisole_compositor::percent(1.0f)).height(42)))
                 .hover_background(style.tooth_hover)
                 .role(brisole_compositor::semantics::Role::Tab)
                 .aria_pressed(look.active)
                 .aria_label(tooth.label)
                 .children(std::move(kids))
                 .on_click(on_msg(state::msg::Select{tooth.id}));
  if (tooth.on_secondary) {
    row = std::move(row).on_right_click(*tooth.on_secondary).on_middle_click(*tooth.on_secondary);
  }
  if (tooth.on_context) {
    row = std::move(row).on_right_click_screen(
        [ctx = tooth.on_context](float x, float y, float, float) { return ctx(x, y); });
  }
  row = std::move(row)
            .draggable_at(brisole_widget_dock_rail::drag_sink())
            .drag_payload(tooth.group.value_or(static_cast<std::uint64_t>(tooth.id)))
            .on_double_click(on_msg(state::msg::ToggleSpace{}))
            .defer_single_click(true);
  // Teeth without on_hover get no enter or leave handlers, because the hook returns nothing for
  // them.
  if (auto enter = hover(tooth.id, true)) row = std::move(row).on_hover_enter(std::move(*enter));
  if (auto leave = hover(tooth.id, false)) row = std::move(row).on_hover_leave(std::move(*leave));
  if (on_tooth_release) {
    // The dock rail reports ids as 64-bit, so they are narrowed back to the tooth's size_t id
    // before the callback runs.
    brisole_widget_dock_rail::ReleaseFn caller = [f = on_tooth_release](float x, float y, std::uint64_t id) {
      return f(x, y, static_cast<std::size_t>(id));
    };
    row = std::move(row)
              .on_release_at(brisole_widget_dock_rail::release_forwarder(std::move(caller), tooth.id))
              .pressed_background(style.tooth_hover);
  }

  // Inner corners rounded, outer ones square: top-left, top-right, bottom-right, bottom-left.
  const double inner = 8.0;
  // With radii passed as tl, tr, tr, tl, a left-docked row gets 0, 8, 8, 0 and a right-docked row
  // gets 8, 0, 0, 8.
  const double tl = right_docked ? inner : 0.0, tr = right_docked ? 0.0 : inner;
  if (look.active) {
    row = std::move(row).corner_radii(tl, tr, tr, tl);
    if (style.glass_blur > 0.0f) {
      // With glass, the active background keeps 55% of its alpha so the blur behind shows through.
      // An alpha of 1.0 becomes 0.55.
      row = std::move(row)
                .background(with_alpha(style.tooth_active_bg, style.tooth_active_bg.a * 0.55f))
                .backdrop_blur(style.glass_blur);
    } else {
      row = std::move(row).background(style.tooth_active_bg);
    }
    if (style.gloss) row = std::move(row).paint_with(brisole_widget_dock_rail::brillo_painter(tl, tr, style.gloss_time));
  } else if (style.tooth_idle_bg) {
    row = std::move(row).corner_radii(tl, tr, tr, tl).background(*style.tooth_idle_bg);
  }
  return row;
}

View gum_wrapper(View gum, float rail_width) {
  return centred(no_shrink(View::new_().width(rail_width))).children(std::move(gum));
}

View sub_teeth_column(const std::vector<RagSubTooth>& subs, float rail_width, const RagSidebarStyle& style) {
  // The square's side is the rail width less 18, floored at 16. A 48 rail gives 30, and a 30 rail
  // gives 16.
  const float side = std::max(rail_width - 18.0f, 16.0f);
  std::vector<View> kids;
  kids.reserve(subs.size());
  for (const auto& sub : subs) {
    View sq = centred(View::new_().width(side).height(side))
                  .radius(5.0)
                  .hover_background(style.tooth_hover)
                  .role(brisole_compositor::semantics::Role::Tab)
                  .aria_label(sub.label)
                  .tooltip(sub.label)
                  .aria_pressed(sub.active)
                  .on_click(sub.on_click);
    if (sub.on_secondary) sq = std::move(sq).on_right_click(*sub.on_secondary).on_middle_click(*sub.on_secondary);
    if (sub.icon) sq = std::move(sq).children(sub.icon(side - 6.0f, sub.active ? style.accent : style.idle));
    // Active sub-teeth get the accent border and the active background. Their icon is drawn 6
    // smaller than the square.
    if (sub.active) sq = std::move(sq).background(style.tooth_active_bg).border(1.5, style.accent);
    kids.push_back(std::move(sq));
  }
  return centred(no_shrink(View::column().width(rail_width)))
      .padding(0.0f, 0.0f, 3.0f, 3.0f)
      .gap(0.0f, 3.0f)
      .children(std::move(kids));
}

View separator_block(float rail_width, const RagSidebarStyle& style) {
  // A 7-high block holding a 1-high line in the border colour, which fills the width left after
  // padding.
  return centred(View::new_().width(rail_width).height(7))
      .padding(7.0f, 7.0f, 0.0f, 0.0f)
      .children(no_shrink(View::new_().width(brisole_compositor::percent(1.0f)).height(1)).background(style.border));
}

// Shared shape for both gum sizes: a bordered, hover-coloured button whose tooltip doubles as its
// accessible label and whose click sends message.
View gum_button(std::string text, std::string tooltip, Msg message, float w, float h, double radius,
                const Color& edge, const Color& ink, const RagSidebarStyle& style) {
  return centred(View::new_().width(w).height(h))
      .radius(radius)
      .border(1.0, edge)
      .background(style.hover)
      .role(brisole_compositor::semantics::Role::Button)
      .aria_label(tooltip)
      .tooltip(tooltip)
      .on_click(std::move(message))
      .children(View::new_().text(std::move(text), 13.0f, ink));
}

}  // namespace

View rag_encia_view(std::string text, std::string tooltip, Msg message, const RagSidebarStyle& style) {
  // Smaller gum: 30 by 18 with radius 5, drawn in the border and muted colours.
  return gum_button(std::move(text), std::move(tooltip), std::move(message), 30, 18, 5.0, style.border, style.muted,
                    style);
}

View rag_encia_grupo_view(std::string text, std::string tooltip, Msg message, const RagSidebarStyle& style) {
  // Group gum: 40 by 20 with radius 6, with accent edge and accent text.
  return gum_button(std::move(text), std::move(tooltip), std::move(message), 40, 20, 6.0, style.accent, style.accent,
                    style);
}

View build_rail(const RagSidebarState& state, const std::vector<RagTooth>& teeth, float rail_width,
                bool right_docked, const RagSidebarStyle& style, const MsgFn& on_msg,
                const RailReleaseFn& on_rail_release, const ToothReleaseFn& on_tooth_release,
                const std::optional<Gum>& extra_gum) {
  const HoverHook hover = rail_hover_hook(teeth);
  std::vector<View> kids;
  kids.reserve(teeth.size());
  // First pass: kids[i] is exactly tooth i's row, which the second pass relies on.
  for (const auto& tooth : teeth) {
    kids.push_back(tooth_row(state, tooth, right_docked, style, on_msg, on_tooth_release, hover));
  }
  // Visiting from the last tooth keeps every earlier row at its own index while views go in.
  for (std::size_t i = teeth.size(); i-- > 0;) {
    const RagTooth& tooth = teeth[i];
    const auto after = kids.begin() + static_cast<std::ptrdiff_t>(i) + 1;
    std::vector<View> under;
    if (!tooth.sub_teeth.empty()) under.push_back(sub_teeth_column(tooth.sub_teeth, rail_width, style));
    if (tooth.gum) {
      under.push_back(gum_wrapper(rag_encia_view(tooth.gum->text, tooth.gum->tooltip, tooth.gum->message, style),
                                  rail_width));
    }
    if (tooth.group_gum) {
      const Gum& g = *tooth.group_gum;
      under.push_back(gum_wrapper(rag_encia_grupo_view(g.text, g.tooltip, g.message, style), rail_width));
    }
    // Under-views go right after the row in the order sub-teeth, gum, group gum, and the separator
    // is then put in front of the row. For teeth A and B, where A has sub-teeth and B has a
    // separator and a gum: [A,B] becomes [A,B,gum], then [A,sep,B,gum], then [A,subs,sep,B,gum].
    kids.insert(after, std::make_move_iterator(under.begin()), std::make_move_iterator(under.end()));
    if (tooth.separator_before) {
      kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(i), separator_block(rail_width, style));
    }
  }

  View rail = no_shrink(View::column().width(rail_width))
                  .radius(5.0)
                  .background(style.glass_blur > 0.0f ? with_alpha(style.rail_bg, 0.0f) : style.rail_bg)
                  .children(std::move(kids));
  if (on_rail_release) {
    rail = std::move(rail)
               .on_release_at([f = on_rail_release](float x, float y, float, float) { return f(x, y); })
               .pressed_background(style.tooth_hover);
  }
  // An extra gum sits below the rail, 4 units apart, in a column of the same width.
  if (!extra_gum) return rail;
  return centred_across(View::column().width(rail_width))
      .gap(0.0f, 4.0f)
      .children(std::move(rail), rag_encia_view(extra_gum->text, extra_gum->tooltip, extra_gum->message, style));
}

HoverHook rail_hover_hook(const std::vector<RagTooth>& teeth) {
  // Only teeth with on_hover are kept, as (id, (enter, leave)) pairs copied into the hook.
  std::vector<std::pair<std::size_t, std::pair<Msg, Msg>>> hovers;
  for (const auto& tooth : teeth) {
    if (tooth.on_hover) hovers.emplace_back(tooth.id, *tooth.on_hover);
  }
  return [hovers = std::move(hovers)](std::size_t id, bool entering) -> OptMsg {
    // Linear search. With duplicate ids the first matching tooth wins, and an id without hover
    // messages yields nullopt.
    for (const auto& [tooth_id, msgs] : hovers) {
      if (tooth_id == id) return entering ? msgs.first : msgs.second;
    }
    return std::nullopt;
  };
}

View rail_franja(View child, float width, const RagSidebarStyle& style) {
  // A full-height, non-shrinking strip in the bar background that centres its child across the
  // column.
  return centred_across(no_shrink(View::column().width(width).height(brisole_compositor::percent(1.0f))))
      .background(style.bar_bg)
      .children(std::move(child));
}

}  // namespace brisole_widget_rag_sidebar::unified
