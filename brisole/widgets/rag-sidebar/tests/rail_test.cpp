/*
 * Checks the rail that build_rail produces: each test builds a View from a RagSidebarState, a list
 * of RagTooth entries and a RagSidebarStyle, then walks its children, styles and handlers with the
 * testkit. How a row looks depends on whether its tooth counts as active, on its hot flag, on the
 * docking side and on the style's glass blur. Rail handlers pass through the `keep` mapper, so
 * they come back as plain RagSidebarMsg values that msg_of unwraps, while a tooth's own messages
 * come back as the bc::Msg values it holds.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using namespace rag_test;
namespace tk = bc::testkit;
namespace sm = state::msg;

// Calls build_rail with the `keep` mapper, no rail release callback and no extra gum, so only the
// state, teeth, width, docking side, style and tooth release callback vary; the defaults give a
// 44-px rail in the fixture style.
View rail(const RagSidebarState& st, const std::vector<RagTooth>& teeth, bool right_docked,
          const RagSidebarStyle& s = style(), float width = 44.0f, ToothReleaseFn on_tooth = {}) {
  return build_rail(st, teeth, width, right_docked, s, keep(), {}, on_tooth, std::nullopt);
}

// The rail is one flat child list. For each tooth it holds an optional separator, then the tooth
// row, then a column of its sub-teeth when it has any, then one child per gum, in that order.
TEST(RagRail, ChildrenUnderEachToothKeepTheirOrder) {
  std::vector<RagTooth> teeth;
  teeth.push_back(RagTooth::new_(1, "Capas", plain_icon()));
  RagTooth second = RagTooth::new_(2, "Pinceles", plain_icon());
  second.separator_before = true;
  second.gum = Gum{"+", "Nuevo pincel", bc::Msg(7)};
  second.group_gum = Gum{"G", "Grupo", bc::Msg(8)};
  for (int i = 0; i < 2; ++i) {
    second.sub_teeth.push_back(RagSubTooth{"sub" + std::to_string(i), bc::Msg(10 + i), std::nullopt, plain_icon(), false});
  }
  teeth.push_back(std::move(second));
  RagTooth third = RagTooth::new_(3, "Texto", plain_icon());
  third.separator_before = true;
  teeth.push_back(std::move(third));

  const View r = rail({}, teeth, true);
  const auto& kids = r.children();
  // Eight children: Capas, separator, Pinceles, its sub-tooth column, its gum, its group gum,
  // separator, Texto. Capas gets no separator because its separator_before is unset.
  ASSERT_EQ(kids.size(), 8u);
  EXPECT_EQ(tk::label_of(kids[0]), "Capas");
  EXPECT_EQ(kids[1].style().size.height, bc::Length(7.0f));  // separator before tooth 2
  EXPECT_EQ(tk::label_of(kids[2]), "Pinceles");
  EXPECT_EQ(kids[3].children().size(), 2u);  // sub-teeth column
  EXPECT_EQ(tk::label_of(kids[3].children()[1]), "sub1");
  EXPECT_EQ(tk::label_of(kids[4].children()[0]), "Nuevo pincel");
  EXPECT_EQ(*tk::click(kids[4].children()[0])->get<int>(), 7);
  EXPECT_EQ(tk::label_of(kids[5].children()[0]), "Grupo");
  EXPECT_EQ(kids[6].style().size.height, bc::Length(7.0f));
  EXPECT_EQ(tk::label_of(kids[7]), "Texto");
  // The gums' sizes and inks.
  const RagSidebarStyle s = style();
  EXPECT_EQ(kids[4].children()[0].style().size.width, bc::Length(30.0f));
  EXPECT_EQ(kids[5].children()[0].style().size.width, bc::Length(40.0f));
  EXPECT_EQ(kids[5].children()[0].rare()->border->color, s.accent);
  EXPECT_EQ(kids[4].children()[0].rare()->border->color, s.border);
}

TEST(RagRail, ActiveHotAndIdleLooks) {
  const RagSidebarStyle s = style();
  // A hot tooth that isn't active tints its icon 42 % of the way from idle to accent and keeps
  // idle's alpha. With the fixture colours the red channel is 0.3 + 0.42 × (0.8 − 0.3) = 0.51, and
  // the bar is the accent with alpha 0.5 × 0.42 = 0.21.
  const Color hot_icon{s.idle.r + 0.42f * (s.accent.r - s.idle.r), s.idle.g + 0.42f * (s.accent.g - s.idle.g),
                       s.idle.b + 0.42f * (s.accent.b - s.idle.b), s.idle.a};
  Color hot_bar = s.accent;
  hot_bar.a *= 0.42f;
  struct Case {
    const char* name;
    std::optional<std::size_t> open, last;
    bool hot;
    std::optional<bool> forced;
    Color icon;
    std::optional<Color> bar;
    bool pressed;
  };
  // The tooth has id 3. It counts as active when `active` forces it on, when open is 3, or when
  // nothing is open and last is 3. A forced false wins even with open and last both 3. Active rows
  // are pressed and show the accent icon and bar; other rows have no bar unless hot.
  const std::vector<Case> cases = {
      {"remembered", std::nullopt, 3, false, std::nullopt, s.accent, s.accent, true},
      {"open", 3, 1, false, std::nullopt, s.accent, s.accent, true},
      {"idle", 1, 1, false, std::nullopt, s.idle, std::nullopt, false},
      {"hot", 1, 1, true, std::nullopt, hot_icon, hot_bar, false},
      {"forced off", 3, 3, false, false, s.idle, std::nullopt, false},
      {"forced on", std::nullopt, std::nullopt, false, true, s.accent, s.accent, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto calls = std::make_shared<std::vector<IconCall>>();
    RagTooth t = RagTooth::new_(3, "Capas", icon(calls, "ic"));
    t.hot = c.hot;
    t.active = c.forced;
    RagSidebarState st;
    st.open = c.open;
    st.last = c.last;
    std::vector<RagTooth> teeth;
    teeth.push_back(std::move(t));
    const View r = rail(st, teeth, true, s);
    const View& row = r.children()[0];
    ASSERT_EQ(calls->size(), 1u);
    EXPECT_EQ((*calls)[0].size, 20.0f);
    EXPECT_EQ((*calls)[0].color, c.icon);
    EXPECT_EQ(row.children()[2].background(), c.bar);  // right-docked: the indicator is last
    EXPECT_EQ(row.semantics()->pressed, c.pressed);
    EXPECT_EQ(row.semantics()->role, bc::semantics::Role::Tab);
    if (c.pressed) {
      // On a right-docked rail only the left corners are rounded, {8, 0, 0, 8}; the left-docked
      // test below sees the mirror image.
      EXPECT_EQ(row.background(), s.tooth_active_bg);
      EXPECT_EQ(*row.rare()->corner_radii, (bc::CornerRadii{8, 0, 0, 8}));
    } else {
      EXPECT_FALSE(row.background().has_value());
    }
  }
}

// Setting glass_blur on the style makes the rail's own background fully transparent, gives the
// active row a backdrop blur of that size, and scales its background alpha by 0.55, so 0.8 becomes
// 0.44.
TEST(RagRail, LeftDockedGlassAndBadges) {
  RagSidebarStyle s = style();
  s.glass_blur = 6.0f;
  s.tooth_idle_bg = shade(40);
  std::vector<RagTooth> teeth;
  RagTooth a = RagTooth::new_(1, "A", plain_icon());
  a.badge = RagBadge{RagBadge::Count{4}};
  teeth.push_back(std::move(a));
  RagTooth b = RagTooth::new_(2, "B", plain_icon());
  b.badge = RagBadge{RagBadge::Dot{2}};
  teeth.push_back(std::move(b));
  RagSidebarState st;
  st.open = 1;

  const View r = rail(st, teeth, false, s);
  EXPECT_EQ(r.background()->a, 0.0f);
  const View& active = r.children()[0];
  EXPECT_EQ(active.children()[0].style().size.width, bc::Length(3.0f));  // indicator on the left
  EXPECT_EQ(active.children()[0].background(), s.accent);
  EXPECT_EQ(*active.rare()->corner_radii, (bc::CornerRadii{0, 8, 8, 0}));
  EXPECT_NEAR(active.background()->a, 0.8f * 0.55f, 1e-6);
  EXPECT_EQ(active.rare()->backdrop_blur, 6.0f);
  // On a left-docked rail the badge sits absolutely, 2 px from the top and right, with its left
  // inset left auto. A Count badge shows its number as the label, and a Dot badge holds an 8-px
  // child.
  const View& badge = active.children()[3];
  EXPECT_EQ(badge.style().position, bc::Position::Absolute);
  EXPECT_EQ(badge.style().inset.right, bc::Length(2.0f));
  EXPECT_EQ(badge.style().inset.top, bc::Length(2.0f));
  EXPECT_TRUE(badge.style().inset.left.is_auto());
  EXPECT_EQ(tk::label_of(badge.children()[0]), "4");
  const View& idle = r.children()[1];
  EXPECT_EQ(idle.background(), s.tooth_idle_bg);
  EXPECT_EQ(*idle.rare()->corner_radii, (bc::CornerRadii{0, 8, 8, 0}));
  EXPECT_EQ(idle.children()[3].children()[0].style().size.width, bc::Length(8.0f));  // the dot

  // Without glass the rail keeps its colour and the active tooth its background and no blur.
  const View solid = rail(st, teeth, true);
  EXPECT_EQ(solid.background(), style().rail_bg);
  EXPECT_FALSE(solid.children()[0].rare()->backdrop_blur.has_value());
  EXPECT_EQ(solid.children()[0].children()[3].style().inset.left, bc::Length(2.0f));
}

// The sub-tooth square and its icon shrink with the rail: 26 and 20 at 44 px, but a 20-px or 0-px
// rail gets 16 and 10, the lower limits. Only the active sub-tooth gets the accent icon, a 1.5-px
// border and tooth_active_bg. Right and middle clicks both send the secondary message, and the
// label doubles as the tooltip.
TEST(RagRail, SubToothSquaresFollowTheRailWidth) {
  struct Case {
    float rail_width, side, icon;
  };
  const std::vector<Case> cases = {{44, 26, 20}, {20, 16, 10}, {0, 16, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rail_width);
    auto calls = std::make_shared<std::vector<IconCall>>();
    RagTooth t = RagTooth::new_(1, "A", plain_icon());
    t.sub_teeth.push_back(RagSubTooth{"on", bc::Msg(1), bc::Msg(2), icon(calls, "x"), true});
    t.sub_teeth.push_back(RagSubTooth{"off", bc::Msg(3), std::nullopt, icon(calls, "y"), false});
    std::vector<RagTooth> teeth;
    teeth.push_back(std::move(t));
    const RagSidebarStyle s = style();
    const View r = rail({}, teeth, true, s, c.rail_width);
    const View& on = r.children()[1].children()[0];
    const View& off = r.children()[1].children()[1];
    EXPECT_EQ(on.style().size.width, bc::Length(c.side));
    EXPECT_EQ(on.style().size.height, bc::Length(c.side));
    ASSERT_EQ(calls->size(), 2u);
    EXPECT_EQ((*calls)[0].size, c.icon);
    EXPECT_EQ((*calls)[0].color, s.accent);
    EXPECT_EQ((*calls)[1].color, s.idle);
    EXPECT_EQ(on.rare()->border->width, 1.5);
    EXPECT_EQ(on.background(), s.tooth_active_bg);
    EXPECT_FALSE(off.background().has_value());
    EXPECT_EQ(*tk::click(on)->get<int>(), 1);
    EXPECT_EQ(*tk::right_click(on)->get<int>(), 2);
    EXPECT_EQ(*tk::middle_click(on)->get<int>(), 2);
    EXPECT_FALSE(tk::right_click(off).has_value());
    EXPECT_EQ(tk::tooltip_of(off), "off");
  }
}

TEST(RagRail, ToothHandlersCarryTheirMessages) {
  std::vector<RagTooth> teeth;
  RagTooth a = RagTooth::new_(5, "A", plain_icon());
  a.group = 77;
  a.on_secondary = bc::Msg(50);
  a.on_hover = std::pair{bc::Msg(51), bc::Msg(52)};
  a.on_context = [](float x, float y) { return bc::Msg(x * 1000 + y); };
  teeth.push_back(std::move(a));
  teeth.push_back(RagTooth::new_(6, "B", plain_icon()));
  const View r = rail({}, teeth, true, style(), 44,
                      [](float x, float y, std::size_t id) { return bc::Msg(static_cast<int>(id * 1000 + x * 10 + y)); });

  const View& a_row = r.children()[0];
  const View& b_row = r.children()[1];
  EXPECT_EQ(msg_of(tk::click(a_row)), RagSidebarMsg(sm::Select{5}));
  EXPECT_EQ(msg_of(tk::click(b_row)), RagSidebarMsg(sm::Select{6}));
  for (const View* row : {&a_row, &b_row}) {
    EXPECT_EQ(msg_of(tk::double_click(*row)), RagSidebarMsg(sm::ToggleSpace{}));
    EXPECT_TRUE(row->rare()->defer_single_click);
    EXPECT_FALSE(tk::drag(*row, bc::DragPhase::Moved, 4, 0).has_value());
    EXPECT_EQ(row->rare()->pressed_background, style().tooth_hover);
    EXPECT_EQ(row->hover_background(), style().tooth_hover);
  }
  // The release handler hands the local point and the tooth's id (not its drag key) to the callback.
  EXPECT_EQ(*a_row.rare()->on_release_at(3, 4, 44, 42)->get<int>(), 5034);
  // b's 6012 is 6 × 1000 + 1 × 10 + 2, just as a's 5034 is 5 × 1000 + 3 × 10 + 4: the callback
  // receives the first two arguments and the id.
  EXPECT_EQ(*b_row.rare()->on_release_at(1, 2, 44, 42)->get<int>(), 6012);
  // The drag payload is the tooth's group when one is set (77), and otherwise its id (6).
  EXPECT_EQ(a_row.rare()->drag_payload, 77u);
  EXPECT_EQ(b_row.rare()->drag_payload, 6u);
  EXPECT_EQ(*tk::right_click(a_row)->get<int>(), 50);
  EXPECT_EQ(*tk::middle_click(a_row)->get<int>(), 50);
  EXPECT_EQ(*tk::hover_enter(a_row)->get<int>(), 51);
  EXPECT_EQ(*tk::hover_leave(a_row)->get<int>(), 52);
  EXPECT_FALSE(tk::right_click(b_row).has_value());
  EXPECT_FALSE(tk::hover_enter(b_row).has_value());
  // on_context receives the point, here 3 × 1000 + 4 = 3004; a tooth without on_context gets no
  // such handler at all.
  const auto ctx = a_row.rare()->on_right_click_screen(3, 4, 44, 42);
  EXPECT_EQ(*ctx->get<float>(), 3004.0f);
  EXPECT_FALSE(b_row.rare()->on_right_click_screen);
}

// rail_hover_hook maps a tooth id and an enter flag to the enter or leave message of that tooth's
// on_hover. An id whose tooth has no on_hover (4), or an id that matches no tooth (5), yields
// nothing.
TEST(RagRail, HoverHookAnswersByToothId) {
  std::vector<RagTooth> teeth;
  teeth.push_back(RagTooth::new_(4, "A", plain_icon()));
  RagTooth b = RagTooth::new_(9, "B", plain_icon());
  b.on_hover = std::pair{bc::Msg(1), bc::Msg(2)};
  teeth.push_back(std::move(b));
  RagTooth twin = RagTooth::new_(9, "B2", plain_icon());
  twin.on_hover = std::pair{bc::Msg(3), bc::Msg(4)};
  teeth.push_back(std::move(twin));
  const HoverHook hook = rail_hover_hook(teeth);
  EXPECT_EQ(*hook(9, true)->get<int>(), 1);  // the first tooth with the id wins
  EXPECT_EQ(*hook(9, false)->get<int>(), 2);
  EXPECT_FALSE(hook(4, true).has_value());
  EXPECT_FALSE(hook(5, false).has_value());
  teeth.clear();  // the hook keeps its own copies
  EXPECT_EQ(*hook(9, true)->get<int>(), 1);
}

// Passing an extra gum gives the rail two children, and the first of them carries rail_bg. The gum
// is found by its tooltip and sends its message when clicked.
TEST(RagRail, ExtraGumAndStrip) {
  const RagSidebarStyle s = style();
  std::vector<RagTooth> teeth;
  teeth.push_back(RagTooth::new_(1, "A", plain_icon()));
  const View r = build_rail({}, teeth, 44, true, s, keep(), {}, {}, Gum{"+", "Añadir", bc::Msg(9)});
  ASSERT_EQ(r.children().size(), 2u);
  EXPECT_EQ(r.children()[0].background(), s.rail_bg);
  EXPECT_EQ(*tk::click_tooltip(r, "Añadir")->get<int>(), 9);

  const View strip = rail_franja(View::new_(), 44, s);
  EXPECT_EQ(strip.style().size.width, bc::Length(44.0f));
  EXPECT_EQ(strip.style().size.height, bc::Length(bc::percent(1.0f)));
  EXPECT_EQ(strip.background(), s.bar_bg);
  EXPECT_EQ(strip.style().flex_shrink, 0.0f);

  // An empty tooth list gives an empty rail.
  const View none = rail({}, {}, true);
  EXPECT_TRUE(none.children().empty());
}

}  // namespace

namespace {

// A rail release callback becomes the rail's own release handler, fed x and y (7 × 100 + 9 = 709),
// and brings the tooth_hover pressed look; without the callback the rail gets no release handler.
TEST(RagRail, ReleaseCallbacksBecomeReleaseHandlersOnlyWhenGiven) {
  std::vector<RagTooth> teeth;
  teeth.push_back(RagTooth::new_(2, "A", plain_icon()));
  const RailReleaseFn on_rail = [](float x, float y) { return bc::Msg(static_cast<int>(x * 100 + y)); };
  const View with = build_rail({}, teeth, 44, false, style(), keep(), on_rail, {}, std::nullopt);
  ASSERT_TRUE(with.rare() && with.rare()->on_release_at);
  EXPECT_EQ(*with.rare()->on_release_at(7, 9, 44, 300)->get<int>(), 709);
  EXPECT_EQ(with.rare()->pressed_background, style().tooth_hover);
  // The tooth has no release callback: no handler, no pressed look.
  const View& row = with.children()[0];
  EXPECT_FALSE(row.rare()->on_release_at);
  EXPECT_FALSE(row.rare()->pressed_background.has_value());

  const View without = build_rail({}, teeth, 44, false, style(), keep(), {}, {}, std::nullopt);
  EXPECT_FALSE(without.rare() && without.rare()->on_release_at);
}

}  // namespace
