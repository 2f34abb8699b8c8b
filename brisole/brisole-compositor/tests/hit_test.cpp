/*
 * Checks hit testing over mounted nodes whose rectangles are set by hand through `Frame`, not
 * computed by the layout engine. The tests cover half-open edges, nodes without rectangles,
 * clipping, transforms mapped back to the point, and the priority of later pre-order nodes and
 * over-layers. They also cover which handler slots each `HitKind` looks at, and cursor and focus
 * lookup. Focus order and wrap-around are checked, and so is the scroll chain: which nodes it
 * holds, innermost first, and how `consume_scroll_chain` passes each handler's leftover delta
 * outward, clamped by `clamp_rest`.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_compositor/hit.h"
#include "brisole_compositor/mount.h"

namespace bc = brisole_compositor;
namespace hit = brisole_compositor::render::hit;
using bc::View;
using brisole_layout::Rect;
using geometry::Affine;
using hit::HitKind;

namespace {

using Idx = std::optional<std::size_t>;
constexpr bc::Color kBlue{0, 0, 1, 1};

// A mounted tree with rectangles given by hand, one per node in pre-order (none: no rectangle).
struct Frame {
  // The tree, the mounted nodes and the layout map stay together because node `layout_node` ids
  // refer into this tree.
  brisole_layout::LayoutTree tree;
  bc::Mounted mounted;
  brisole_layout::ComputedLayout layout;

  Frame(View v, const std::vector<std::optional<Rect>>& rects) {
    mounted = bc::render::montaje::mount(tree, std::move(v));
    // One rectangle is expected per mounted node. The loop stops at the shorter list, so a
    // mismatch fails this check without reading past either vector.
    EXPECT_EQ(rects.size(), mounted.nodes.size());
    for (std::size_t i = 0; i < rects.size() && i < mounted.nodes.size(); ++i)
      if (rects[i]) layout.insert(mounted.nodes[i].layout_node, *rects[i]);
  }
  // Clicks go through `hit_test_pred` with `HitKind::Click`, so only nodes with a click-type
  // handler can be returned.
  Idx click(float x, float y) const { return hit::hit_test_pred(mounted.nodes, layout, x, y, HitKind::Click); }
};

// The message carries `id`, but the tests check node indices, which are the pre-order positions.
View clickable(int id) { return View::new_().on_click(bc::Msg(id)); }

struct PointCase {
  const char* name;
  float x, y;
  Idx expected;
};

void check_points(const Frame& f, const std::vector<PointCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.click(c.x, c.y), c.expected);
  }
}

// Every query on an empty node list yields no node.
TEST(HitTest, EmptyListAndHalfOpenEdges) {
  brisole_layout::ComputedLayout empty;
  EXPECT_EQ(hit::hit_test_pred({}, empty, 0, 0, HitKind::Click), std::nullopt);
  EXPECT_EQ(hit::hit_test_cursor({}, empty, 0, 0), std::nullopt);
  EXPECT_EQ(hit::hit_test_focusable({}, empty, 0, 0), std::nullopt);

  Frame f(View::new_().children(clickable(1)), {Rect{0, 0, 100, 100}, Rect{10, 10, 20, 20}});
  // Rectangles are half-open: x = 30 lies on the 10 + 20 right edge and misses, and a NaN
  // coordinate matches nothing.
  check_points(f, {
                      {"top-left corner", 10, 10, 1},
                      {"just inside the right edge", 29.99f, 10, 1},
                      {"on the right edge", 30, 10, std::nullopt},
                      {"on the bottom edge", 10, 30, std::nullopt},
                      {"left of the left edge", 9.99f, 15, std::nullopt},
                      {"inside the parent only", 50, 50, std::nullopt},
                      {"outside everything", 500, 500, std::nullopt},
                      {"not a number", std::numeric_limits<float>::quiet_NaN(), 15, std::nullopt},
                  });
}

TEST(HitTest, MissingRectanglesOverflowAndClipping) {
  // 0 root; 1 no rectangle, its child 2 has one; 3 unclipped with child 4 laid out outside it;
  // 5 clipping with child 6 outside it and child 7 inside it; 8 clickable without rectangle.
  Frame f(View::new_().children(View::new_().on_click(bc::Msg(1)).children(clickable(2)),
                                View::new_().children(clickable(4)),
                                View::new_().clip(true).children(clickable(6), clickable(7)), clickable(8)),
          {Rect{0, 0, 200, 200}, std::nullopt, Rect{10, 10, 10, 10}, Rect{100, 0, 20, 20}, Rect{150, 150, 10, 10},
           Rect{0, 100, 20, 20}, Rect{50, 100, 10, 10}, Rect{0, 100, 10, 10}, std::nullopt});
  // A node without a rectangle does not hide its laid-out child. An unclipped parent lets a child
  // outside it be hit, and a clipping parent does not.
  check_points(f, {
                      {"child of a node without rectangle", 15, 15, 2},
                      {"overflowing child of an unclipped parent", 155, 155, 4},
                      {"overflowing child of a clipping parent", 55, 105, std::nullopt},
                      {"child inside its clipping parent", 5, 105, 7},
                  });
  for (std::size_t i = 0; i < f.mounted.nodes.size(); ++i) {
    SCOPED_TRACE(i);
    for (float x = 0; x < 200; x += 5)
      for (float y = 0; y < 200; y += 5) {
        auto got = f.click(x, y);
        // Nodes 1 and 8 have click handlers but no rectangle, so no point on the 5-pixel grid may
        // return them.
        EXPECT_NE(got, Idx{1});
        EXPECT_NE(got, Idx{8});
      }
  }
}

TEST(HitTest, TransformsMapThePointBack) {
  // 0 root; 1 scaled by 2 about its centre (40..60 becomes 30..70 on screen) with child 2, which the
  // scale carries along; 3 scaled to nothing with child 4; 5 moved right by half its width;
  // 6 untransformed after the transformed subtrees.
  Frame f(View::new_().children(
              View::new_().on_click(bc::Msg(1)).transform(Affine::scale(2)).children(clickable(2)),
              View::new_().on_click(bc::Msg(3)).transform(Affine::scale(0)).children(clickable(4)),
              View::new_().on_click(bc::Msg(5)).translate_fraction(0.5, 0), clickable(6)),
          {Rect{0, 0, 300, 300}, Rect{40, 40, 20, 20}, Rect{40, 40, 5, 5}, Rect{100, 100, 20, 20},
           Rect{100, 100, 20, 20}, Rect{200, 0, 20, 20}, Rect{150, 150, 10, 10}});
  // Node 1 is 40..60 scaled 2 about (50, 50), so a screen point p maps back to 50 + (p − 50) / 2.
  // For example, (31, 31) maps to (40.5, 40.5) inside child 2, and (40.5, 35) maps to (45.25,
  // 42.5), just past child 2's right edge at 45. A zero scale cannot be mapped back, so that
  // subtree is never hit, even at its centre. Translating by half of node 5's width moves it from
  // 200..220 to 210..230.
  check_points(f, {
                      {"scaled node near its screen top-left", 31, 31, 2},
                      {"past the scaled child's right edge on screen", 40.5f, 35, 1},
                      {"scaled node outside its layout rectangle", 65, 65, 1},
                      {"scaled node near its screen bottom-right", 69.9f, 69.9f, 1},
                      {"left of the scaled area", 29.9f, 50, std::nullopt},
                      {"on the scaled area's right edge", 70, 50, std::nullopt},
                      {"collapsed subtree at its centre", 110, 110, std::nullopt},
                      {"collapsed subtree off centre", 101, 101, std::nullopt},
                      {"translated node at its new place", 225, 5, 5},
                      {"translated node's old place", 205, 5, std::nullopt},
                      {"untransformed sibling after them", 155, 155, 6},
                  });
  // A custom origin: scaled about the rectangle's top-left corner.
  Frame g(View::new_().children(View::new_()
                                    .on_click(bc::Msg(1))
                                    .transform(Affine::scale(2))
                                    .transform_origin(bc::TransformOrigin{0, 0, 0, 0})),
          {Rect{0, 0, 100, 100}, Rect{10, 10, 10, 10}});
  // Scaled about the top-left (10, 10), the area 10..20 becomes 10..30, so (29, 29) maps back to
  // (19.5, 19.5).
  check_points(g, {{"inside the scaled area", 29, 29, 1}, {"before the origin", 9, 15, std::nullopt}});
}

TEST(HitTest, LaterInPreOrderAndOverLayersWin) {
  // 0 root with click; 1 child; 2 later sibling overlapping 1; 3 over-layer root holding a nested
  // over-layer root 4 (with 5) and then 6; 7 a normal node after the over-layer, covering everything.
  Frame f(View::new_().on_click(bc::Msg(0)).children(
              clickable(1), clickable(2),
              View::new_().overlay(true).on_click(bc::Msg(3)).children(
                  View::new_().overlay(true).children(clickable(5)), clickable(6)),
              clickable(7)),
          {Rect{0, 0, 200, 200}, Rect{0, 0, 50, 50}, Rect{25, 0, 50, 50}, Rect{100, 100, 50, 50},
           Rect{0, 0, 0, 0}, Rect{140, 140, 10, 10}, Rect{100, 100, 10, 10}, Rect{0, 0, 200, 200}});
  // Over-layer nodes beat normal nodes regardless of order, and otherwise the later node in
  // pre-order wins. Node 7 covers the whole root, so it takes (30, 10) from 1 and 2. At (130, 130)
  // it loses to over-layer 3, and at (145, 145) the nested over-layer's child 5 wins.
  check_points(f, {
                      {"a later normal node covers the earlier ones", 30, 10, 7},
                      {"over-layer child after a nested over-layer root", 105, 105, 6},
                      {"over-layer root beats a later normal node", 130, 130, 3},
                      {"nested over-layer child", 145, 145, 5},
                  });
  Frame g(View::new_().on_click(bc::Msg(0)).children(clickable(1), clickable(2)),
          {Rect{0, 0, 200, 200}, Rect{0, 0, 50, 50}, Rect{25, 0, 50, 50}});
  // Without over-layers the later sibling wins where siblings overlap, and the parent only gets
  // points no child covers.
  check_points(g, {{"later sibling on top", 30, 10, 2}, {"earlier sibling alone", 10, 10, 1}, {"parent", 100, 100, 0}});
}

TEST(HitTest, EachKindTestsItsOwnSlots) {
  using Make = std::function<View()>;
  auto point = [](float, float, float, float) -> bc::OptMsg { return std::nullopt; };
  auto drag = [](bc::DragPhase, float, float) -> bc::OptMsg { return std::nullopt; };
  auto drag_at = [](bc::DragPhase, float, float, float, float) -> bc::OptMsg { return std::nullopt; };
  auto gesture = [](bc::GesturePhase, float, float, float) -> bc::OptMsg { return std::nullopt; };
  struct Case {
    const char* name;
    Make make;
    std::optional<HitKind> kind;  // none: no instance returns it
  };
  const std::vector<Case> cases{
      {"pinch", [&] { return View::new_().on_pinch(gesture); }, HitKind::Pinch},
      {"pointer move", [&] { return View::new_().on_pointer_move(point); }, HitKind::PointerMove},
      {"drop", [] { return View::new_().on_drop([](std::uint64_t) -> bc::OptMsg { return std::nullopt; }); },
       HitKind::Drop},
      {"ripple", [] { return View::new_().ripple(kBlue, 1, std::chrono::milliseconds(200)); }, HitKind::Ripple},
      {"right click message", [] { return View::new_().on_right_click(bc::Msg(1)); }, HitKind::RightClick},
      {"right click at", [&] { return View::new_().on_right_click_at(point); }, HitKind::RightClick},
      {"right click screen", [&] { return View::new_().on_right_click_screen(point); }, HitKind::RightClick},
      {"long press message", [] { return View::new_().on_long_press(bc::Msg(1)); }, HitKind::LongPress},
      {"long press at", [&] { return View::new_().on_long_press_at(point); }, HitKind::LongPress},
      {"click message", [] { return View::new_().on_click(bc::Msg(1)); }, HitKind::Click},
      {"click at", [&] { return View::new_().on_click_at(point); }, HitKind::Click},
      {"click screen",
       [] { return View::new_().on_click_screen([](bc::NodeRect) -> bc::OptMsg { return std::nullopt; }); },
       HitKind::Click},
      {"draggable", [&] { return View::new_().draggable(drag); }, HitKind::Click},
      {"draggable at", [&] { return View::new_().draggable_at(drag_at); }, HitKind::Click},
      {"draggable fling", [&] { return View::new_().draggable_fling(drag_at); }, HitKind::Click},
      {"rotate", [&] { return View::new_().on_rotate(gesture); }, HitKind::Rotate},
      {"double click message", [] { return View::new_().on_double_click(bc::Msg(1)); }, HitKind::DoubleClick},
      {"double click at", [&] { return View::new_().on_double_click_at(point); }, HitKind::DoubleClick},
      {"middle click", [] { return View::new_().on_middle_click(bc::Msg(1)); }, HitKind::MiddleClick},
      {"selectable", [] { return View::new_().selectable(9); }, HitKind::Selectable},
      {"hover colour without click", [] { return View::new_().hover_background(kBlue); }, HitKind::Hover},
      {"release at", [&] { return View::new_().on_release_at(point); }, HitKind::Release},
      {"cursor only", [] { return View::new_().cursor(bc::CursorKind::Text); }, std::nullopt},
      {"nothing", [] { return View::new_(); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f(View::new_().children(c.make()), {Rect{0, 0, 100, 100}, Rect{0, 0, 10, 10}});
    // Every kind from 0 through `Release` is queried, and exactly the expected one must find the
    // child. The three draggable forms count as `Click`, a hover colour alone counts as `Hover`,
    // and a cursor alone matches no kind.
    for (int k = 0; k <= static_cast<int>(HitKind::Release); ++k) {
      const auto kind = static_cast<HitKind>(k);
      SCOPED_TRACE(k);
      EXPECT_EQ(hit::hit_test_pred(f.mounted.nodes, f.layout, 5, 5, kind),
                c.kind == kind ? Idx{1} : std::nullopt);
    }
  }
}

TEST(HitTest, CursorAndFocusIdOfTheWinner) {
  // 0 root with a cursor and focus id; 1 a child with both; 2 an over-layer child with a cursor only.
  Frame f(View::new_().cursor(bc::CursorKind::Default).focusable(10).children(
              View::new_().cursor(bc::CursorKind::Text).focusable(11),
              View::new_().overlay(true).cursor(bc::CursorKind::Grab)),
          {Rect{0, 0, 100, 100}, Rect{0, 0, 50, 50}, Rect{40, 40, 20, 20}});
  struct Case {
    const char* name;
    float x, y;
    std::optional<bc::CursorKind> cursor;
    std::optional<std::uint64_t> focus;
  };
  const std::vector<Case> cases{
      {"child", 10, 10, bc::CursorKind::Text, 11},
      {"root", 80, 80, bc::CursorKind::Default, 10},
      {"over-layer wins the cursor, focus stays with the child", 45, 45, bc::CursorKind::Grab, 11},
      {"outside", 150, 150, std::nullopt, std::nullopt},
  };
  // Cursor and focus are looked up separately. At (45, 45) the over-layer node 2 supplies the
  // cursor, but it has no focus id, so focus comes from child 1, which also covers the point.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hit::hit_test_cursor(f.mounted.nodes, f.layout, c.x, c.y), c.cursor);
    EXPECT_EQ(hit::hit_test_focusable(f.mounted.nodes, f.layout, c.x, c.y), c.focus);
  }
}

TEST(FocusOrder, PreOrderOfLaidOutFocusableNodes) {
  // 2 is focusable but not laid out; 4 sits inside a node without rectangle and still counts.
  Frame f(View::new_().focusable(1).children(View::new_().focusable(5), View::new_().focusable(9),
                                             View::new_().children(View::new_().focusable(3))),
          {Rect{0, 0, 100, 100}, Rect{0, 0, 10, 10}, std::nullopt, std::nullopt, Rect{0, 0, 10, 10}});
  // Ids follow pre-order: 9 is skipped because node 2 has no rectangle, and 3 is kept because only
  // its own node needs one.
  EXPECT_EQ(hit::focus_order(f.mounted.nodes, f.layout), (std::vector<std::uint64_t>{1, 5, 3}));
}

TEST(FocusOrder, NextWrapsAround) {
  const std::vector<std::uint64_t> order{1, 2, 3};
  struct Case {
    const char* name;
    std::vector<std::uint64_t> order;
    std::optional<std::uint64_t> current;
    bool backwards;
    std::optional<std::uint64_t> expected;
  };
  // From the last id forward or the first backward the step wraps around. An unknown or absent
  // current id starts at the first id going forward or the last going backward, and an empty order
  // gives none. A repeated id steps on from its first position.
  const std::vector<Case> cases{
      {"last forwards wraps to first", order, 3, false, 1},
      {"first backwards wraps to last", order, 1, true, 3},
      {"middle forwards", order, 2, false, 3},
      {"middle backwards", order, 2, true, 1},
      {"unknown forwards", order, 7, false, 1},
      {"unknown backwards", order, 7, true, 3},
      {"none forwards", order, std::nullopt, false, 1},
      {"none backwards", order, std::nullopt, true, 3},
      {"empty order", {}, 1, false, std::nullopt},
      {"single id wraps to itself", {4}, 4, true, 4},
      {"a repeated id steps from its first place", {5, 6, 5, 8}, 5, false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hit::next_focus(c.order, c.current, c.backwards), c.expected);
  }
}

// A scroll or take handler that logs its calls; a take handler gives back `rest` whatever it gets.
struct Calls {
  std::vector<std::string> log;
};

bc::ScrollTakeHandler taker(Calls& calls, std::string name, std::optional<int> msg, float rest_dx, float rest_dy) {
  // The handler logs its delta and always hands back the fixed `rest_dx`/`rest_dy`, whatever it
  // received.
  return [&calls, name, msg, rest_dx, rest_dy](float dx, float dy) {
    calls.log.push_back(name + " " + std::to_string(dx) + " " + std::to_string(dy));
    bc::ScrollTake t;
    if (msg) t.msg = bc::Msg(*msg);
    t.rest_dx = rest_dx;
    t.rest_dy = rest_dy;
    return t;
  };
}

bc::ScrollHandler plain(Calls& calls, std::string name, std::optional<int> msg) {
  // Returning a message claims the scroll, and returning none lets the delta pass on.
  return [&calls, name, msg](float dx, float dy) -> bc::OptMsg {
    calls.log.push_back(name + " " + std::to_string(dx) + " " + std::to_string(dy));
    if (msg) return bc::Msg(*msg);
    return std::nullopt;
  };
}

std::vector<int> ints(const std::vector<bc::Msg>& msgs) {
  std::vector<int> out;
  // Messages that hold no `int` are recorded as −1.
  for (const auto& m : msgs) out.push_back(m.get<int>() ? *m.get<int>() : -1);
  return out;
}

TEST(ScrollChain, InnermostFirstWithoutOverLayerPriority) {
  Calls calls;
  // 0 outer scroll area; 1 clipping child holding scroll area 2 and area 3, laid out outside the
  // clip; 4 (an over-layer) and 5 overlapping sibling scroll areas; 6 scaled to nothing.
  Frame f(View::new_().on_scroll(plain(calls, "outer", 0)).children(
              View::new_().clip(true).children(View::new_().on_scroll_take(taker(calls, "inner", 2, 0, 0)),
                                               View::new_().on_scroll(plain(calls, "hidden", 5))),
              View::new_().overlay(true).on_scroll(plain(calls, "over", 3)),
              View::new_().on_scroll(plain(calls, "later", 4)),
              View::new_().transform(Affine::scale(0)).on_scroll(plain(calls, "flat", 6))),
          {Rect{0, 0, 200, 200}, Rect{0, 0, 50, 50}, Rect{0, 0, 50, 50}, Rect{60, 0, 10, 10},
           Rect{100, 0, 50, 50}, Rect{120, 0, 50, 50}, Rect{0, 0, 200, 200}});
  struct Case {
    const char* name;
    float x, y;
    std::vector<std::size_t> chain;
  };
  // The chain lists every scroll node under the point, with the later (inner) node in pre-order
  // first. An over-layer gains no priority here, so 5 precedes 4. Node 3 lies outside its clipping
  // parent and node 6 is scaled to nothing, so neither joins.
  const std::vector<Case> cases{
      {"nested areas, innermost first", 10, 10, {2, 0}},
      {"overlapping siblings, later first, over-layer no priority", 125, 10, {5, 4, 0}},
      {"outer only", 10, 150, {0}},
      {"clipped area outside its clip", 65, 5, {0}},
      {"outside everything", 300, 300, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hit::hit_test_scroll_chain(f.mounted.nodes, f.layout, c.x, c.y), c.chain);
  }
  // Building the chain never calls a handler.
  EXPECT_TRUE(calls.log.empty());
}

TEST(ScrollChain, ClampRest) {
  struct Case {
    float rest, current, expected;
  };
  // The rest is clamped between 0 and `current`, on `current`'s side. For example, 7 within 5
  // gives 5, −1 within 5 gives 0, and any rest within 0 gives 0.
  const std::vector<Case> cases{
      {3, 5, 3}, {7, 5, 5}, {-1, 5, 0}, {-3, -5, -3}, {-7, -5, -5}, {2, -5, 0}, {4, 0, 0}, {-4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rest) + " within " + std::to_string(c.current));
    EXPECT_EQ(hit::clamp_rest(c.rest, c.current), c.expected);
  }
}

TEST(ScrollChain, ConsumeHandsTheRestOutward) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    // Inner node then outer node; each builds its handler from the shared log.
    std::function<View(Calls&)> inner, outer;
    float dx, dy;
    std::vector<std::string> log;
    std::vector<int> msgs;
  };
  auto none = [](Calls&) { return View::new_(); };
  // Deltas of 1e-4 count as no scroll, and no handler is called. A take handler's rest goes to the
  // next node after clamping: a rest of (9, 4) against (5, −3) becomes (5, 0). A take handler
  // whose rest is zero, or NaN, ends the chain, and so does a plain handler that returns a
  // message. A node without handlers is skipped.
  const std::vector<Case> cases{
      {"a tiny delta calls nothing", [](Calls& c) { return View::new_().on_scroll(plain(c, "in", 1)); },
       [](Calls& c) { return View::new_().on_scroll(plain(c, "out", 2)); }, 1e-4f, -1e-4f, {}, {}},
      {"inner take passes its rest",
       [](Calls& c) { return View::new_().on_scroll_take(taker(c, "in", 1, 2, 0)); },
       [](Calls& c) { return View::new_().on_scroll_take(taker(c, "out", 2, 0, 0)); }, 5, 3,
       {"in 5.000000 3.000000", "out 2.000000 0.000000"}, {1, 2}},
      {"inner take uses everything: outer not called",
       [](Calls& c) { return View::new_().on_scroll_take(taker(c, "in", 1, 0, 0)); },
       [](Calls& c) { return View::new_().on_scroll_take(taker(c, "out", 2, 0, 0)); }, 5, 3,
       {"in 5.000000 3.000000"}, {1}},
      {"a larger or reversed rest is clamped",
       [](Calls& c) { return View::new_().on_scroll_take(taker(c, "in", std::nullopt, 9, 4)); },
       [](Calls& c) { return View::new_().on_scroll_take(taker(c, "out", 2, 0, 0)); }, 5, -3,
       {"in 5.000000 -3.000000", "out 5.000000 0.000000"}, {2}},
      {"plain handler without message passes the delta on",
       [](Calls& c) { return View::new_().on_scroll(plain(c, "in", std::nullopt)); },
       [](Calls& c) { return View::new_().on_scroll(plain(c, "out", 2)); }, 0, -4,
       {"in 0.000000 -4.000000", "out 0.000000 -4.000000"}, {2}},
      {"plain handler with a message ends the chain",
       [](Calls& c) { return View::new_().on_scroll(plain(c, "in", 1)); },
       [](Calls& c) { return View::new_().on_scroll(plain(c, "out", 2)); }, 0, -4, {"in 0.000000 -4.000000"}, {1}},
      {"a node without handlers is passed over", none,
       [](Calls& c) { return View::new_().on_scroll(plain(c, "out", 2)); }, 1, 0, {"out 1.000000 0.000000"}, {2}},
      {"a rest that is not a number ends the chain",
       [nan](Calls& c) { return View::new_().on_scroll_take(taker(c, "in", 1, nan, 0)); },
       [](Calls& c) { return View::new_().on_scroll(plain(c, "out", 2)); }, 5, 0, {"in 5.000000 0.000000"}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    Frame f(c.outer(calls).children(c.inner(calls)), {Rect{0, 0, 100, 100}, Rect{0, 0, 50, 50}});
    // The chain is given by hand: inner node 1, then outer node 0.
    const std::vector<std::size_t> chain{1, 0};
    EXPECT_EQ(ints(hit::consume_scroll_chain(f.mounted.nodes, chain, c.dx, c.dy)), c.msgs);
    EXPECT_EQ(calls.log, c.log);
  }
  Calls calls;
  Frame f(View::new_().on_scroll(plain(calls, "only", 1)), {Rect{0, 0, 10, 10}});
  const std::vector<std::size_t> stale{7, 0};
  // Index 7 is not a mounted node, so it is passed over and only node 0's handler runs.
  EXPECT_EQ(ints(hit::consume_scroll_chain(f.mounted.nodes, stale, 1, 1)), std::vector<int>{1});
}

}  // namespace
