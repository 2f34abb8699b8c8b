/*
 * Tests rag_sidebar_view, which picks one of three layouts from the state. Autohide with the
 * pointer outside and nothing open gives a thin hover strip; a closed rail otherwise gives a bar
 * topped by an options toggle; an open tooth gives the bar beside a drawer, plus a divider that
 * resizes the drawer by dragging. sidebar_record supplies the same two-tooth spec to every test,
 * and hover_messages counts the Hover messages the built tree would send.
 */
#include <gtest/gtest.h>

#include "brisole_text/typesetter.h"
#include "fixtures.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace {

using namespace rag_test;
namespace tk = bc::testkit;
namespace sm = state::msg;

// Tooth 1 shows its title in the drawer and tooth 2 hides it; the content is labelled `contenido`
// so tests can find it inside the drawer.
RagSidebarSpec sidebar_record() {
  std::vector<RagTooth> teeth;
  teeth.push_back(RagTooth::new_(1, "Capas", plain_icon()));
  RagTooth hidden = RagTooth::new_(2, "Lienzo", plain_icon());
  hidden.hide_title = true;
  teeth.push_back(std::move(hidden));
  return RagSidebarSpec{
      .content = View::new_().aria_label("contenido"),
      .header_extra = std::nullopt,
      .teeth = std::move(teeth),
      .extra_gum = std::nullopt,
      .on_msg = keep(),
      .halo_phase = 0.0,
      .on_rail_release = {},
      .on_tooth_release = {},
      .rail_width = 44.0f,
      .attention = false,
  };
}

// Every Hover message any node of the tree would send on entering or leaving.
std::size_t hover_messages(const View& root) {
  std::size_t n = 0;
  for (const View* v : tk::nodes(root)) {
    // msg_of gives nothing for a node without the handler or for a message that isn't a
    // RagSidebarMsg, so each node adds at most two.
    for (const auto& m : {tk::hover_enter(*v), tk::hover_leave(*v)}) {
      if (auto r = msg_of(m); r && std::holds_alternative<sm::Hover>(*r)) ++n;
    }
  }
  return n;
}

// With autohide on, the pointer outside and nothing open, the view is only a childless 5-px strip
// whose hover-enter sends Hover{true}; once hovering is set, the rail shows again.
TEST(RagSidebarView, HoverStripWhileHiddenAndClosed) {
  const RagSidebarStyle s = style();
  RagSidebarState st;
  st.autohide = true;
  const View strip = rag_sidebar_view(st, sidebar_record(), true, s);
  EXPECT_TRUE(strip.children().empty());
  EXPECT_EQ(strip.style().size.width, bc::Length(5.0f));
  EXPECT_EQ(strip.style().size.height, bc::Length(bc::percent(1.0f)));
  EXPECT_EQ(strip.style().flex_shrink, 0.0f);
  EXPECT_EQ(strip.background(), s.border);
  EXPECT_EQ(strip.hover_background(), s.highlight);
  EXPECT_EQ(msg_of(tk::hover_enter(strip)), RagSidebarMsg(sm::Hover{true}));

  // Once the pointer is in (or a tooth is open) the rail shows.
  st.hovering = true;
  const View shown = rag_sidebar_view(st, sidebar_record(), true, s);
  EXPECT_NE(tk::find_by_label(shown, "Capas"), nullptr);
}

// Closed and not autohiding, the root is the 44-px bar. It holds a column with the 11-px options
// toggle above the rail, and the toggle's pressed state follows options_open.
TEST(RagSidebarView, RailOnlyHasTheOptionsToggleOnTop) {
  const RagSidebarStyle s = style();
  brisole_text::Typesetter ts;
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    RagSidebarState st;
    st.options_open = open;
    const View root = rag_sidebar_view(st, sidebar_record(), true, s);
    EXPECT_EQ(root.background(), s.bar_bg);  // the strip
    EXPECT_EQ(root.style().size.width, bc::Length(44.0f));
    const View& column = root.children()[0];
    ASSERT_EQ(column.children().size(), 2u);
    const View& toggle = column.children()[0];
    EXPECT_EQ(tk::tooltip_of(toggle), "Opciones de disposición");
    EXPECT_EQ(toggle.style().size.height, bc::Length(11.0f));
    EXPECT_EQ(toggle.semantics()->pressed, open);
    EXPECT_EQ(msg_of(tk::click(toggle)), RagSidebarMsg(sm::ToggleOptions{}));
    EXPECT_NE(tk::find_by_label(column.children()[1], "Capas"), nullptr);
    // The first dot spans x 6–8 and rows 4.5–6.5 of the 11-px toggle.
    scene::Scene sc;
    toggle.painter()(sc, ts, {0, 0, 44, 11});
    auto px = scene::Rasterizer().render(sc, {0, 0, 0, 1}, 44, 11);
    ASSERT_TRUE(px.has_value());
    // The toggle's dots are drawn in s.highlight while the options are open and in s.muted while
    // closed; pixel 9,5 lies just past the first dot.
    const Color want = open ? s.highlight : s.muted;
    EXPECT_NEAR(px->pixel(7, 5)[0], want.r * 255, 3);
    EXPECT_EQ(px->pixel(9, 5)[0], 0);
  }
}

// With a tooth open, the root is 300 + 44 = 344 px wide and holds the bar, the drawer and the
// divider. The bar comes first when right_docked differs from rail_outside, and only a left-docked
// drawer with the rail outside gets 6 px of right padding.
TEST(RagSidebarView, OpenDrawerOrderPaddingAndDivider) {
  const RagSidebarStyle s = style();
  struct Case {
    const char* name;
    bool right_docked, rail_outside;
    bool rail_first;
    float pad_right;
    float drag_dx;  // a move that widens the drawer by 10
  };
  const std::vector<Case> cases = {
      {"right, inside", true, false, true, 0, -10},
      {"right, outside", true, true, false, 0, -10},
      {"left, outside", false, true, true, 6, 10},
      {"left, inside", false, false, false, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RagSidebarState st;
    st.open = 1;
    st.width = 300;
    st.rail_outside = c.rail_outside;
    const View root = rag_sidebar_view(st, sidebar_record(), c.right_docked, s);
    EXPECT_EQ(root.style().size.width, bc::Length(344.0f));
    EXPECT_EQ(root.style().flex_shrink, 0.0f);
    ASSERT_EQ(root.children().size(), 3u);
    const View& strip = root.children()[c.rail_first ? 0 : 1];
    const View& drawer = root.children()[c.rail_first ? 1 : 0];
    EXPECT_EQ(strip.background(), s.bar_bg);
    EXPECT_NE(tk::find_by_label(strip, "Capas"), nullptr);
    EXPECT_EQ(tk::find_by_tooltip(strip, "Opciones de disposición"), nullptr);  // no toggle when open
    EXPECT_EQ(drawer.style().size.width, bc::Length(300.0f));
    EXPECT_EQ(drawer.style().padding.right, bc::LengthPercent(c.pad_right));
    EXPECT_NE(tk::find_by_text(drawer, "Capas"), nullptr);
    EXPECT_NE(tk::find_by_label(drawer, "contenido"), nullptr);

    const View& divider = root.children()[2];
    EXPECT_EQ(divider.style().position, bc::Position::Absolute);
    EXPECT_EQ(divider.style().size.width, bc::Length(6.0f));
    EXPECT_EQ(c.right_docked ? divider.style().inset.left : divider.style().inset.right, bc::Length(0.0f));
    EXPECT_TRUE((c.right_docked ? divider.style().inset.right : divider.style().inset.left).is_auto());
    EXPECT_EQ(divider.hover_background(), s.highlight);
    // Dragging away from the dock side widens the drawer: −10 on a right-docked sidebar and +10 on
    // a left-docked one both send Resize{10}. A finished drag sends nothing.
    EXPECT_EQ(msg_of(tk::drag(divider, bc::DragPhase::Moved, c.drag_dx, 3)), RagSidebarMsg(sm::Resize{10}));
    EXPECT_FALSE(tk::drag(divider, bc::DragPhase::Ended, 0, 0).has_value());
  }
}

TEST(RagSidebarView, DrawerTitleAndItsMessages) {
  const RagSidebarStyle s = style();
  struct Case {
    std::size_t open;
    bool title_block;
    const char* title;
  };
  // Tooth 1 gets a title block reading Capas, and tooth 2, which has hide_title, gets none. Id 9
  // matches no tooth but still gets a block, with empty text.
  const std::vector<Case> cases = {{1, true, "Capas"}, {2, false, nullptr}, {9, true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    RagSidebarState st;
    st.open = c.open;
    const View root = rag_sidebar_view(st, sidebar_record(), true, s);
    const View& drawer = root.children()[1].children()[0];
    const View& panel = drawer.children()[1];
    EXPECT_EQ(panel.children().size(), c.title_block ? 2u : 1u);
    if (c.title_block) {
      EXPECT_EQ(tk::all_text(panel.children()[0]), c.title);
    }
    // Clicking the search text sends SetPinned{true}, and the clear button shown when there is a
    // query sends SetPinned{false}.
    EXPECT_EQ(msg_of(tk::click_text(drawer, "Buscar…")), RagSidebarMsg(sm::SetPinned{true}));
    EXPECT_EQ(msg_of(tk::click(*tk::find_by_label(drawer, "Opciones de disposición"))),
              RagSidebarMsg(sm::ToggleOptions{}));
  }
  RagSidebarState st;
  st.open = 1;
  st.query = "ab";
  const View root = rag_sidebar_view(st, sidebar_record(), true, s);
  EXPECT_EQ(msg_of(tk::click(*tk::find_by_label(root, "Limpiar la búsqueda"))), RagSidebarMsg(sm::SetPinned{false}));
}

// Only a fixed space without autohide drops the hover handlers. In every other case the root alone
// carries them, sending Hover{true} on enter and Hover{false} on leave, which makes the count 2.
TEST(RagSidebarView, HoverHandlersUnlessFixedAndNeverHidden) {
  const RagSidebarStyle s = style();
  struct Case {
    bool space_fixed, autohide;
    std::optional<std::size_t> open;
    std::size_t hovers;
  };
  const std::vector<Case> cases = {
      {true, false, std::nullopt, 0}, {true, false, 1, 0}, {false, false, std::nullopt, 2},
      {false, false, 1, 2},           {true, true, 1, 2},  {false, true, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.space_fixed << c.autohide << c.open.has_value());
    RagSidebarState st;
    st.space_fixed = c.space_fixed;
    st.autohide = c.autohide;
    st.hovering = true;
    st.open = c.open;
    const View root = rag_sidebar_view(st, sidebar_record(), true, s);
    EXPECT_EQ(hover_messages(root), c.hovers);
    if (c.hovers != 0) {
      EXPECT_EQ(msg_of(tk::hover_enter(root)), RagSidebarMsg(sm::Hover{true}));
      EXPECT_EQ(msg_of(tk::hover_leave(root)), RagSidebarMsg(sm::Hover{false}));
    }
  }
}

}  // namespace
