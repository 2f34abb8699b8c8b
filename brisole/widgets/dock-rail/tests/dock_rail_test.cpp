/*
 * Checks the dock rail pieces by recording them into scenes and then reading either the encoded
 * geometry (path bounds, draw tags, path data) or pixels rasterized over black. Table-driven cases
 * cover the reorder edge cases, the shine's timing and band position, radius capping, chevron
 * bounds, edge-bar fill heights for odd fractions, and what each item handler passes through.
 */
#include "brisole_widget_dock_rail/dock_rail.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "brisole_widget_support/escena_prueba.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
using namespace brisole_widget_dock_rail;

namespace {

using brisole_widget_support::prueba::Box;
using brisole_widget_support::prueba::path_bounds;

// The background is opaque black, so a white band of alpha 70 reads as about 70 in the red
// channel. A failed render records a test failure and returns an empty pixmap instead of aborting.
scene::Pixmap render(const scene::Scene& s, std::uint32_t w, std::uint32_t h) {
  auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, w, h);
  EXPECT_TRUE(px.has_value());
  return px ? *px : scene::Pixmap{};
}

// Plain payload used as the message the handlers are expected to return.
struct Clicked {
  std::string what;
  std::uint64_t id = 0;
  float x = 0, y = 0;
};

}  // namespace

TEST(DockRail, MoverGrupo) {
  constexpr std::uint64_t a = 10, b = 11, c = 12, d = 13, x = 99;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> order;
    std::uint64_t moved, target;
    std::vector<std::uint64_t> want;
  };
  // Identifiers start at 10 rather than 0, so no case depends on a zero value; x is never in any
  // order.
  const std::vector<Case> cases = {
      {"dragged down lands after the target", {a, b, c, d}, a, c, {b, c, a, d}},
      {"dragged up lands before the target", {a, b, c, d}, d, b, {a, d, b, c}},
      {"to the last place", {a, b, c, d}, b, d, {a, c, d, b}},
      {"to the first place", {a, b, c, d}, c, a, {c, a, b, d}},
      {"absent target", {a, b}, a, x, {a, b}},
      {"absent moved", {a, b}, x, a, {a, b}},
      {"onto itself", {a, b, c}, b, b, {a, b, c}},
      {"empty", {}, a, b, {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(mover_grupo(t.order, t.moved, t.target), t.want);
  }
}

TEST(DockRail, BrilloPhases) {
  struct Case {
    const char* name;
    double t;
    bool drawn;
  };
  // Traces: 6.45 and −5.55 both wrap to 0.45 (p = 0.5). 0.89 gives p ≈ 0.989 and a strength of
  // about 2, still drawn. 1.0 gives p ≈ 1.11, past the sweep. −1.0 wraps to 5.0, outside it. NaN
  // fails the p < 1 test.
  const std::vector<Case> cases = {
      {"start of the cycle: sin 0 is strength 0", 0.0, false},
      {"middle of the sweep", 0.45, true},
      {"after the sweep", 1.0, false},
      {"just before the sweep ends", 0.89, true},
      {"next cycle", 6.45, true},
      {"a negative clock wraps forwards", -5.55, true},
      {"a negative clock outside the sweep", -1.0, false},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene::Scene s;
    paint_brillo(s, {0, 0, 40, 40}, c.t, {4, 4, 4, 4});
    EXPECT_EQ(!s.empty(), c.drawn);
  }
  // A zero width and a negative height are both empty, even in mid-sweep.
  for (bc::NodeRect r : {bc::NodeRect{0, 0, 0, 10}, bc::NodeRect{0, 0, 10, -1}}) {
    scene::Scene s;
    paint_brillo(s, r, 0.45, {});
    EXPECT_TRUE(s.empty());
  }
}

TEST(DockRail, BrilloBandAtItsBrightestCrossesTheCentre) {
  // At 0.45 s the band (strength 70) is centred on the item and runs across its diagonal.
  scene::Scene s;
  paint_brillo(s, {0, 0, 100, 100}, 0.45, {0, 0, 0, 0});
  const scene::Pixmap px = render(s, 100, 100);
  // With l = 110 the band is 110 px wide, centred on (50, 50) and fading to zero 55 px either side
  // along the diagonal.
  EXPECT_NEAR(px.pixel(50, 50)[0], 70, 1);
  // (90, 10) lies on the line x + y = 100 through the centre, across the sweep, so it gets the
  // full strength.
  EXPECT_NEAR(px.pixel(90, 10)[0], 70, 1);  // on the band's axis, across the sweep direction
  EXPECT_EQ(px.pixel(2, 2)[0], 0);          // 68 px back along the sweep: beyond the band
  // About 66 px forward along the diagonal from the centre, past the 55 px half width.
  EXPECT_EQ(px.pixel(97, 97)[0], 0);

  // Early in the sweep the band sits before the top-left corner.
  scene::Scene early;
  // 0.09 s gives p = 0.1 and a band centre at (−78, −78); its far edge is near (−39, −39), before
  // the item, so the middle stays black.
  paint_brillo(early, {0, 0, 100, 100}, 0.09, {0, 0, 0, 0});
  const scene::Pixmap e = render(early, 100, 100);
  EXPECT_EQ(e.pixel(50, 50)[0], 0);
}

TEST(DockRail, BrilloCornerRadiiAreAbsoluteAndCapped) {
  scene::Scene s;
  // −100 becomes 100 and is capped at 8, half of the 16 px height. Rounding never moves the
  // outline past the rect, so the bounds stay exactly the rect.
  paint_brillo(s, {10, 20, 30, 16}, 0.45, {-100, 3, 0, 0});
  const Box b = path_bounds(s);
  EXPECT_NEAR(b.x0, 10, 1e-4);
  EXPECT_NEAR(b.x1, 40, 1e-4);
  EXPECT_NEAR(b.y0, 20, 1e-4);
  EXPECT_NEAR(b.y1, 36, 1e-4);
  // −100 is taken as 100 and capped at 20; the other corners stay square and lit by the band.
  scene::Scene big;
  paint_brillo(big, {0, 0, 40, 40}, 0.45, {-100, 0, 0, 0});
  const scene::Pixmap px = render(big, 40, 40);
  // (39, 0) and (0, 39) are the square top-right and bottom-left corners; both lie near the band's
  // axis x + y = 40, so they are lit.
  EXPECT_GT(px.pixel(39, 0)[0], 0);
  EXPECT_GT(px.pixel(0, 39)[0], 0);
}

TEST(DockRail, ChevronTriangles) {
  scene::Scene down, right, none;
  paint_chevron(down, {0, 0, 20, 20}, true, {1, 1, 1, 1});
  paint_chevron(right, {0, 0, 20, 20}, false, {1, 1, 1, 1});
  paint_chevron(none, {0, 0, 0, 20}, true, {1, 1, 1, 1});
  EXPECT_TRUE(none.empty());
  const Box d = path_bounds(down);
  // Centre (10, 10): x spans 10 ± 3.4, and y spans from 10 − 1.87 to 10 + 2.89. The right-pointing
  // triangle has the same numbers with the axes swapped.
  EXPECT_NEAR(d.x0, 6.6, 1e-4);
  EXPECT_NEAR(d.x1, 13.4, 1e-4);
  EXPECT_NEAR(d.y0, 8.13, 1e-4);
  EXPECT_NEAR(d.y1, 12.89, 1e-4);
  const Box r = path_bounds(right);
  EXPECT_NEAR(r.x0, 8.13, 1e-4);
  EXPECT_NEAR(r.x1, 12.89, 1e-4);
  EXPECT_NEAR(r.y0, 6.6, 1e-4);
  EXPECT_NEAR(r.y1, 13.4, 1e-4);
}

TEST(DockRail, EdgeBarFillsFromTheBottom) {
  struct Case {
    const char* name;
    float fraction;
    double fill_top;
  };
  // A 6 × 100 node at (0, 0).
  const std::vector<Case> cases = {
      {"half", 0.5f, 50},
      {"over 1 fills the whole height", 1.7f, 0},
      {"below 0 still shows 2 px", -1.0f, 98},
      {"zero shows 2 px", 0.0f, 98},
      {"not a number shows 2 px", std::numeric_limits<float>::quiet_NaN(), 98},
  };
  brisole_text::Typesetter ts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene::Scene s;
    // Two draw tags show that both the track and the fill are drawn even at the 2 px minimum.
    barra_del_borde({1, 0, 0, 1}, c.fraction)(s, ts, {0, 0, 6, 100});
    ASSERT_EQ(s.encoding().draw_tags.size(), 2u);
    const scene::Pixmap px = render(s, 6, 100);
    const int row = static_cast<int>(c.fill_top);
    // Above the fill the track shows the colour at 16 % alpha; inside, the colour itself.
    if (row > 4) {
      EXPECT_NEAR(px.pixel(3, row - 3)[0], 0.16 * 255, 1.5);
    }
    // One row into the fill, clamped to the last row when the fill top is the bottom 2 px.
    EXPECT_EQ(px.pixel(3, std::min(row + 1, 99))[0], 255);
  }
  scene::Scene empty;
  barra_del_borde({1, 0, 0, 1}, 0.5f)(empty, ts, {0, 0, 6, 0});
  EXPECT_TRUE(empty.empty());
}

TEST(DockRail, ShinePainterUsesTheRadiiFirstSecondSecondFirst) {
  brisole_text::Typesetter ts;
  scene::Scene viap, direct;
  // Equal path data shows that (8, 0) expands to {8, 0, 0, 8}; the differing {8, 8, 0, 0} shows
  // the order matters.
  brillo_painter(8, 0, 0.45)(viap, ts, {0, 0, 40, 40});
  paint_brillo(direct, {0, 0, 40, 40}, 0.45, {8, 0, 0, 8});
  EXPECT_EQ(viap.encoding().path_data, direct.encoding().path_data);
  scene::Scene swapped;
  paint_brillo(swapped, {0, 0, 40, 40}, 0.45, {8, 8, 0, 0});
  EXPECT_NE(viap.encoding().path_data, swapped.encoding().path_data);
}

TEST(DockRail, ItemHandlers) {
  // `Clicked` converts to a compositor message; the id is unused here.
  const bc::PointHandler click = item_click(Clicked{"item", 7});
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, std::pair{12.5f, -3.0f}, std::pair{1e6f, 4.0f}}) {
    // Origin, negative and far-out points all return the same message.
    const bc::OptMsg m = click(x, y, 44, 42);
    ASSERT_TRUE(bc::testkit::as<Clicked>(m));
    EXPECT_EQ(bc::testkit::as<Clicked>(m)->what, "item");
  }

  const ContextFn ctx = [](std::uint64_t id, float x, float y) -> bc::OptMsg {
    if (id == 0) return std::nullopt;
    return Clicked{"context", id, x, y};
  };
  // 300 and 120 must arrive as x and y; 44 and 42 are the ignored trailing arguments.
  const bc::OptMsg c = context_forwarder(ctx, 42)(300, 120, 44, 42);
  ASSERT_TRUE(bc::testkit::as<Clicked>(c));
  EXPECT_EQ(bc::testkit::as<Clicked>(c)->id, 42u);
  EXPECT_EQ(bc::testkit::as<Clicked>(c)->x, 300);
  EXPECT_EQ(bc::testkit::as<Clicked>(c)->y, 120);
  EXPECT_FALSE(context_forwarder(ctx, 0)(1, 1, 1, 1));  // the caller's absent message passes through

  const ReleaseFn rel = [](float x, float y, std::uint64_t id) -> bc::OptMsg {
    return Clicked{"release", id, x, y};
  };
  const bc::OptMsg r = release_forwarder(rel, 5)(3, 9, 44, 42);
  ASSERT_TRUE(bc::testkit::as<Clicked>(r));
  EXPECT_EQ(bc::testkit::as<Clicked>(r)->id, 5u);
  EXPECT_EQ(bc::testkit::as<Clicked>(r)->y, 9);

  // The sink is checked at two phases; both give no message.
  const bc::DragPointHandler sink = drag_sink();
  EXPECT_FALSE(sink(bc::DragPhase::Moved, 10, 10, 2, 2));
  EXPECT_FALSE(sink(bc::DragPhase::Ended, 0, 0, 2, 2));
}
