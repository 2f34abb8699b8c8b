// The rail-with-teeth sidebar: a rail of teeth (icon tabs) docked at a window edge with a drawer
// that opens beside it. Stateless: every function builds views from the application's records and
// its `state::RagSidebarState`; every handler's message goes through the caller's `on_msg`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_widget_rag_sidebar/state.h"
#include "brisole_widget_segmented/segmented.h"

namespace brisole_widget_rag_sidebar {

using brisole_compositor::Color;
using brisole_compositor::NodeRect;

// White at `top_alpha`/255 at the top edge, clear at half height, black at `bottom_alpha`/255 at
// the bottom, over the rectangle rounded by min(|radius|, half the smaller side).
void paint_sheen(scene::Scene& scene, NodeRect rect, double radius, std::uint8_t top_alpha,
                 std::uint8_t bottom_alpha);
// A circle centred in the rectangle whose size and alpha pulse with `phase` (period 2).
void paint_pulse_halo(scene::Scene& scene, NodeRect rect, double phase, const Color& color);

// (option index) → message.
using PickFn = brisole_compositor::Handler<brisole_compositor::Msg(std::size_t)>;

// One titled group of choices in the layout options card.
struct RagSwitchGroup {
  std::string title;
  std::vector<std::string> options;
  PickFn on_pick;
  std::size_t selected = 0;

  static RagSwitchGroup new_(std::string_view title, std::vector<std::string_view> options, std::size_t selected,
                             PickFn on_pick);
};

}  // namespace brisole_widget_rag_sidebar

namespace brisole_widget_rag_sidebar::unified {

using brisole_compositor::Color;
using brisole_compositor::Msg;
using brisole_compositor::NodeRect;
using brisole_compositor::OptMsg;
using brisole_compositor::View;
using state::RagSidebarMsg;
using state::RagSidebarState;

// Dots 2 × 2 every 5 px along the rectangle's middle, 6 px clear of either end.
void paint_dotted_line(scene::Scene& scene, NodeRect rect, const Color& color);

// (size, colour) → the icon's view.
using IconFn = brisole_compositor::Handler<View(float, Color)>;
// The application's mapper from sidebar messages to its own.
using MsgFn = brisole_compositor::Handler<Msg(const RagSidebarMsg&)>;
// (local x, local y) → message.
using RailReleaseFn = brisole_compositor::Handler<OptMsg(float, float)>;
// (local x, local y, tooth id) → message.
using ToothReleaseFn = brisole_compositor::Handler<OptMsg(float, float, std::size_t)>;
// (window x, window y) → message.
using ContextFn = brisole_compositor::Handler<OptMsg(float, float)>;
// (bool) → message.
using PinFn = brisole_compositor::Handler<Msg(bool)>;

// A small button under a tooth or under the rail.
struct Gum {
  std::string text;
  std::string tooltip;
  Msg message;
};

struct RagSubTooth {
  std::string label;
  Msg on_click;
  OptMsg on_secondary;
  IconFn icon;
  bool active = false;
};

struct RagBadge {
  struct Count { std::uint32_t n = 0; };
  struct Dot { std::uint8_t tone = 0; };
  std::variant<Count, Dot> kind;
};

struct EdgeBar {
  float progress = 0.0f;
  Color color;
};

struct RagTooth {
  std::optional<std::uint64_t> group;  // drag key instead of `id` when present
  std::string label;
  std::vector<RagSubTooth> sub_teeth;
  std::optional<Gum> gum;
  std::optional<Gum> group_gum;
  OptMsg on_secondary;
  std::optional<std::pair<Msg, Msg>> on_hover;  // enter, leave
  std::optional<EdgeBar> edge_bar;
  std::optional<RagBadge> badge;
  IconFn icon;
  std::size_t id = 0;
  ContextFn on_context;  // empty: no context message
  bool hide_title = false;
  bool separator_before = false;
  bool hot = false;
  std::optional<bool> active;  // absent: active when the state remembers the tooth or has it open

  static RagTooth new_(std::size_t id, std::string_view label, IconFn icon);
};

struct RagSidebarStyle {
  bool gloss = false;
  double gloss_time = 0.0;
  Color rail_bg;
  Color tooth_active_bg;
  Color tooth_hover;
  Color accent;
  Color idle;
  std::optional<Color> tooth_idle_bg;
  float glass_blur = 0.0f;
  Color panel_bg;
  Color bar_bg;
  Color field_bg;
  Color field_bg_active;
  Color button_bg;
  Color hover;
  Color button_bg_open;
  Color text;
  Color muted;
  Color border;
  Color highlight;
  brisole_widget_segmented::SegmentedPalette segmented;
};

struct RagSidebarSpec {
  View content;
  std::optional<View> header_extra;
  std::vector<RagTooth> teeth;
  std::optional<Gum> extra_gum;
  MsgFn on_msg;
  double halo_phase = 0.0;
  RailReleaseFn on_rail_release;    // empty: none
  ToothReleaseFn on_tooth_release;  // empty: none
  float rail_width = 44.0f;
  bool attention = false;
};

struct RagPanelSpec {
  View content;
  std::optional<View> header_extra;
  std::string title;
  std::string query;
  std::vector<RagSwitchGroup> groups;
  Msg toggle_options;
  PinFn on_pin;
  double halo_phase = 0.0;
  bool hide_title = false;
  bool pinned = false;
  bool attention = false;
  bool options_open = false;
};

// ---- Rail -------------------------------------------------------------------------------------

View build_rail(const RagSidebarState& state, const std::vector<RagTooth>& teeth, float rail_width,
                bool right_docked, const RagSidebarStyle& style, const MsgFn& on_msg,
                const RailReleaseFn& on_rail_release, const ToothReleaseFn& on_tooth_release,
                const std::optional<Gum>& extra_gum);
// The teeth's hover messages collected by tooth id: for an id, a copy of the tooth's enter message
// when `entering` is set and of its leave message otherwise; nothing for an id without them.
using HoverHook = brisole_compositor::Handler<OptMsg(std::size_t id, bool entering)>;
HoverHook rail_hover_hook(const std::vector<RagTooth>& teeth);
View rail_franja(View child, float width, const RagSidebarStyle& style);
View rag_encia_view(std::string text, std::string tooltip, Msg message, const RagSidebarStyle& style);
View rag_encia_grupo_view(std::string text, std::string tooltip, Msg message, const RagSidebarStyle& style);

// ---- Drawer -----------------------------------------------------------------------------------

View drawer_inner(RagPanelSpec drawer, std::optional<std::pair<float, float>> fixed_size, const RagSidebarStyle& style);
View multiswitch_card(std::vector<RagSwitchGroup> groups, const RagSidebarStyle& style);
// Mask entries in the order Rail, Espacio, Ocultar, Dientes, Fondo.
View rag_multiselect_view(const RagSidebarState& state, const std::array<bool, 5>& mask, const MsgFn& on_msg,
                          const RagSidebarStyle& style);

// ---- Whole sidebar ----------------------------------------------------------------------------

View rag_sidebar_view(const RagSidebarState& state, RagSidebarSpec sidebar, bool right_docked,
                      const RagSidebarStyle& style);

}  // namespace brisole_widget_rag_sidebar::unified
