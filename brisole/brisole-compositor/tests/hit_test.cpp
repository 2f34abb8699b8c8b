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
  brisole_layout::LayoutTree tree;
  bc::Mounted mounted;
  brisole_layout::ComputedLayout layout;

  Frame(View v, const std::vector<std::optional<Rect>>& rects) {
    mounted = bc::render::montaje::mount(tree, std::move(v));
    EXPECT_EQ(rects.size(), mounted.nodes.size());
    for (std::size_t i = 0; i < rects.size() && i < mounted.nodes.size(); ++i)
      if (rects[i]) layout.insert(mounted.nodes[i].layout_node, *rects[i]);
  }
  Idx click(float x, float y) const { return hit::hit_test_pred(mounted.nodes, layout, x, y, HitKind::Click); }
};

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

TEST(HitTest, EmptyListAndHalfOpenEdges) {
  brisole_layout::ComputedLayout empty;
  EXPECT_EQ(hit::hit_test_pred({}, empty, 0, 0, HitKind::Click), std::nullopt);
  EXPECT_EQ(hit::hit_test_cursor({}, empty, 0, 0), std::nullopt);
  EXPECT_EQ(hit::hit_test_focusable({}, empty, 0, 0), std::nullopt);

  Frame f(View::new_().children(clickable(1)), {Rect{0, 0, 100, 100}, Rect{10, 10, 20, 20}});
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
  check_points(f, {
                      {"a later normal node covers the earlier ones", 30, 10, 7},
                      {"over-layer child after a nested over-layer root", 105, 105, 6},
                      {"over-layer root beats a later normal node", 130, 130, 3},
                      {"nested over-layer child", 145, 145, 5},
                  });
  Frame g(View::new_().on_click(bc::Msg(0)).children(clickable(1), clickable(2)),
          {Rect{0, 0, 200, 200}, Rect{0, 0, 50, 50}, Rect{25, 0, 50, 50}});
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
      {"cursor only", [] { return View::new_().cursor(bc::CursorKind::Text); }, std::nullopt},
      {"nothing", [] { return View::new_(); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f(View::new_().children(c.make()), {Rect{0, 0, 100, 100}, Rect{0, 0, 10, 10}});
    for (int k = 0; k <= static_cast<int>(HitKind::Hover); ++k) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hit::hit_test_cursor(f.mounted.nodes, f.layout, c.x, c.y), c.cursor);
    EXPECT_EQ(hit::hit_test_focusable(f.mounted.nodes, f.layout, c.x, c.y), c.focus);
  }
}

}  // namespace
