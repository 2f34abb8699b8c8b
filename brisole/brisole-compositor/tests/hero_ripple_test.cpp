/*
 * Checks hero flights and ripple splashes by driving their registries frame by frame. A hero key
 * whose rectangle changes between frames starts a flight, and the flight's transform draws the
 * node over its old rectangle before easing it to the new one. A ripple splash grows a disc from
 * the press point toward the node's farthest corner while its alpha falls linearly. `HeroFrames`
 * keeps one `HeroRegistry` across calls, so each `run` is the next frame and reconciles against
 * the rectangles from the frame before.
 */
#include <cmath>

#include "anim_fixture.h"
#include "brisole_compositor/hero.h"
#include "brisole_compositor/ripple.h"

using namespace anim_test;
namespace anim = bc::anim;
namespace hero = bc::hero;
namespace ripple = bc::ripple;
using geometry::Affine;

namespace {

// The registry lives across `run` calls because a flight only starts when a key was seen at a
// different rectangle in an earlier frame.
struct HeroFrames {
  hero::HeroRegistry reg;
  bool more = false;

  // A root holding one red hero (key 5) at `r`; returns the hero's mounted node.
  bc::MountedNode run(Rect r, anim::Instant now, std::chrono::nanoseconds d = 200ms, bool present = true) {
    View child = View::new_().background(kRed);
    if (present) child = std::move(child).hero(5, d);
    Mount m(View::new_().children(std::move(child)), {Rect{0, 0, 400, 200}, r});
    // `more` holds whether `reconcile` still has a flight running, so the caller must keep drawing
    // frames.
    more = reg.reconcile(m.nodes(), m.layout, now);
    // Node 0 is the root and node 1 is the red hero child, so its transform is the one under test.
    return std::move(m.node(1));
  }
};

// Where the node's transform, placed about its centre, puts the point.
geometry::Point shown(const bc::MountedNode& n, Rect r, geometry::Point p) {
  // Without a transform the point is returned unchanged, which is what an idle hero shows.
  auto m = bc::render::pintado::resolve_node_transform(n.transform, n.translate_fraction, n.transform_origin, r);
  return m ? m->apply(p) : p;
}

void expect_point(geometry::Point got, geometry::Point want) {
  EXPECT_NEAR(got.x, want.x, 1e-3);
  EXPECT_NEAR(got.y, want.y, 1e-3);
}

}  // namespace

TEST(Heroes, SlideToTheNewPlace) {
  HeroFrames f;
  const Rect a{0, 0, 100, 100}, b{200, 0, 100, 100};
  // The first frame has no earlier rectangle for key 5, so there is nothing to fly from.
  EXPECT_FALSE(f.run(a, kT0).transform.has_value());
  EXPECT_FALSE(f.more);
  const anim::Instant t1 = kT0 + 1s;
  auto n = f.run(b, t1);
  EXPECT_TRUE(f.more);
  // At the flight's start the back transform maps the new top-left (200, 0) onto the old one (0,
  // 0).
  expect_point(shown(n, b, {200, 0}), {0, 0});  // drawn over its old rectangle
  n = f.run(b, t1 + 100ms);
  // Halfway through, the test expects eased progress 0.875, so the point has come 200 × 0.875 =
  // 175 of the way.
  expect_point(shown(n, b, {200, 0}), {200 * 0.875, 0});
  n = f.run(b, t1 + 200ms);
  // At exactly the duration the flight ends, the transform is dropped and the key leaves
  // `flights`.
  EXPECT_FALSE(f.more);
  EXPECT_FALSE(n.transform.has_value());
  EXPECT_TRUE(f.reg.flights.empty());
}

TEST(Heroes, GrowAboutTheCentreAndFlyOnWithoutRestarting) {
  HeroFrames f;
  f.run({50, 50, 100, 100}, kT0);
  const Rect big{0, 0, 200, 200};
  const anim::Instant t1 = kT0 + 1s;
  auto n = f.run(big, t1);
  ASSERT_TRUE(n.transform);
  // Going from 100×100 to 200×200 with the same centre (100, 100) gives a scale of 0.5 and no
  // translation.
  EXPECT_EQ(*n.transform, (Affine{0.5, 0, 0, 0.5, 0, 0}));
  // About the centre: 100 + (0 − 100) × 0.5 = 50 on both axes.
  expect_point(shown(n, big, {0, 0}), {50, 50});
  n = f.run(big, t1 + 100ms);
  // The scale eases from 0.5 toward 1: 0.5 + 0.5 × 0.875 = 0.9375.
  EXPECT_NEAR(n.transform->a, 0.5 + 0.5 * 0.875, 1e-6);
  // Moved again mid-flight: the flight keeps its start and its first rectangle.
  const Rect moved{100, 0, 200, 200};
  n = f.run(moved, t1 + 100ms);
  EXPECT_EQ(f.reg.flights.at(5).from, (Rect{50, 50, 100, 100}));
  EXPECT_EQ(f.reg.flights.at(5).start, t1);
  // The new centre is (200, 100) and the old one (100, 100), and 1 − 0.875 of that −100 offset
  // remains: 200 − 12.5 = 187.5.
  expect_point(shown(n, moved, {200, 100}), {200 + (100 - 200) * (1 - 0.875), 100});
  f.run(moved, t1 + 200ms);
  EXPECT_FALSE(f.more);
}

TEST(Heroes, ZeroDurationZeroWidthAndForgottenKeys) {
  {
    HeroFrames f;
    // With a zero duration a move starts no flight, so the node is at once drawn at its new place.
    f.run({0, 0, 100, 100}, kT0, 0ns);
    auto n = f.run({200, 0, 100, 100}, kT0 + 1s, 0ns);
    EXPECT_FALSE(f.more);
    EXPECT_FALSE(n.transform.has_value());
  }
  // The zero width becomes 1e-6 before dividing, so `a` is 20 / 1e-6 and not infinite. `d` is 10 /
  // 10, and `e` is the 10 between the two centres' x.
  const Affine b = hero::back_transform({0, 0, 0, 10}, {0, 0, 20, 10});
  EXPECT_EQ(b.a, 20 / 1e-6);
  EXPECT_EQ(b.d, 1.0);
  EXPECT_EQ(b.e, 10.0);
  {
    HeroFrames f;
    f.run({0, 0, 100, 100}, kT0);
    // A frame without the hero drops the key's remembered rectangle, so its return at another
    // place does not fly.
    f.run({0, 0, 100, 100}, kT0 + 1s, 200ms, false);
    EXPECT_TRUE(f.reg.last_rects.empty());
    auto n = f.run({200, 0, 100, 100}, kT0 + 2s);
    EXPECT_FALSE(f.more);
    EXPECT_FALSE(n.transform.has_value());
  }
}

TEST(Heroes, FlightIsPaintedWhereItIsShown) {
  hero::HeroRegistry reg;
  auto frame = [&](Rect r, anim::Instant now) {
    Mount m(View::new_().children(View::new_().background(kRed).hero(1, 200ms, bc::anim::ease_out_cubic)),
            {Rect{0, 0, 200, 100}, r});
    reg.reconcile(m.nodes(), m.layout, now);
    scene::Scene s;
    m.paint(s);
    return raster(s);
  };
  frame({0, 0, 40, 40}, kT0);
  auto px = frame({150, 0, 40, 40}, kT0 + 1s);
  // On the flight's first frame the red fill still covers the old 0..40 square, and the new place
  // at 150..190 stays white.
  EXPECT_TRUE(near_px(px, 20, 20, over_white(kRed, 1)));
  EXPECT_TRUE(near_px(px, 170, 20, over_white(kWhite, 1)));
}

// ---- ripples --------------------------------------------------------------------------------

TEST(Ripples, RadiusGrowsToTheFarthestCornerWhileTheAlphaFallsLinearly) {
  const Rect node{10, 20, 100, 60};
  struct Case {
    const char* name;
    float x, y;  // press point relative to the node
    double final_radius;
  };
  const std::vector<Case> cases{
      {"centre", 50, 30, std::hypot(50.0, 30.0)},  // about 58.31
      {"corner", 0, 0, std::hypot(100.0, 60.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The press point is (c.x, c.y) inside the node and the colour's alpha is 0.8. The test checks
    // that alpha halves at the midpoint.
    ripple::Splash s{kT0, 300ms, anim::ease_out_cubic, 1, bc::Color{0, 0, 1, 0.8f}, c.x, c.y};
    // The disc's centre is the press point offset by the node's top-left.
    EXPECT_FALSE(ripple::splash_disc(s, node, kT0).has_value());  // radius 0
    auto half = ripple::splash_disc(s, node, kT0 + 150ms);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->centre, (geometry::Point{10 + c.x, 20 + c.y}));
    // With `ease_out_cubic` the progress at 150 of 300 ms is 1 − 0.5³ = 0.875.
    EXPECT_NEAR(half->radius, 0.875 * c.final_radius, 1e-4);
    // Alpha falls linearly with time and ignores the easing: 0.8 × (1 − 0.5) = 0.4.
    EXPECT_NEAR(half->alpha, 0.4f, 1e-6f);
    // One microsecond before the end the eased radius has all but reached the farthest corner.
    auto last = ripple::splash_disc(s, node, kT0 + 300ms - 1us);
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->radius, c.final_radius, 1e-3);
  }
  EXPECT_NEAR(std::hypot(50.0, 30.0), 58.31, 0.005);
}

TEST(Ripples, PaintClipsToTheRoundedNodeAndEnds) {
  ripple::RippleRegistry reg;
  Mount m(View::new_().children(View::new_().radius(20).ripple(kBlue, 3, 300ms)),
          {Rect{0, 0, 200, 100}, Rect{0, 0, 100, 60}});
  reg.trigger(3, 50, 30, kBlue, 300ms, kT0);
  scene::Scene s;
  EXPECT_TRUE(reg.paint(s, m.nodes(), m.layout, kT0 + 240ms));  // p = 0.8: r ≈ 57.8, alpha 0.2
  auto px = raster(s);
  // At p = 0.8 the press point itself carries blue at 0.2.
  EXPECT_TRUE(near_px(px, 50, 30, over_white(kBlue, 0.2f)));
  // (50, 2) is 28 from the press point and well inside the 57.8 radius.
  EXPECT_TRUE(near_px(px, 50, 2, over_white(kBlue, 0.2f)));
  EXPECT_TRUE(near_px(px, 1, 1, over_white(kWhite, 1)));  // inside the circle, outside the corner
  EXPECT_TRUE(near_px(px, 150, 30, over_white(kWhite, 1)));
  // The splash follows its node.
  Mount moved(View::new_().children(View::new_().ripple(kBlue, 3, 300ms)),
              {Rect{0, 0, 200, 100}, Rect{100, 40, 100, 60}});
  scene::Scene t;
  // The registry finds the splash by its key (3), so painting against a layout where node 3 moved
  // draws it at the new place.
  reg.paint(t, moved.nodes(), moved.layout, kT0 + 30ms);
  px = raster(t);
  // At 30 ms p is 0.1, so alpha is 0.9, and the centre is (100 + 50, 40 + 30).
  EXPECT_TRUE(near_px(px, 150, 70, over_white(kBlue, 0.9f)));
  EXPECT_TRUE(near_px(px, 50, 30, over_white(kWhite, 1)));
  scene::Scene u;
  // At the full duration the splash is removed, nothing is drawn and `paint` reports nothing left
  // to animate.
  EXPECT_FALSE(reg.paint(u, m.nodes(), m.layout, kT0 + 300ms));
  EXPECT_TRUE(reg.splashes.empty());
  EXPECT_TRUE(u.empty());
}

TEST(Ripples, NothingIsDrawnWithoutANodeASizeOrATime) {
  struct Case {
    const char* name;
    std::optional<Rect> rect;  // none: the ripple node is absent
    std::chrono::nanoseconds duration;
    bool remains;  // after the first paint
  };
  // `remains` separates splashes that are kept but not drawn (missing or empty node) from one with
  // zero duration, which is dropped on its first paint.
  const std::vector<Case> cases{
      {"node gone", std::nullopt, 300ms, true},
      {"zero width", Rect{0, 0, 0, 60}, 300ms, true},
      {"zero height", Rect{0, 0, 60, 0}, 300ms, true},
      {"zero duration", Rect{0, 0, 100, 60}, 0ns, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ripple::RippleRegistry reg;
    View child = View::new_();
    if (c.rect) child = std::move(child).ripple(kBlue, 3, c.duration);
    Mount m(View::new_().children(std::move(child)), {Rect{0, 0, 200, 100}, c.rect.value_or(Rect{0, 0, 10, 10})});
    reg.trigger(3, 5, 5, kBlue, c.duration, kT0);
    scene::Scene s;
    // At 10 ms no case draws anything, whatever `paint` returns.
    EXPECT_EQ(reg.paint(s, m.nodes(), m.layout, kT0 + 10ms), c.remains);
    EXPECT_TRUE(s.empty());
    // By one second every splash has ended, so the second paint reports nothing left.
    EXPECT_FALSE(reg.paint(s, m.nodes(), m.layout, kT0 + 1s));
  }
  // Two quick presses run side by side; an empty node list draws nothing but keeps them.
  ripple::RippleRegistry reg;
  reg.trigger(1, 0, 0, kBlue, 300ms, kT0);
  reg.trigger(1, 0, 0, kBlue, 300ms, kT0 + 100ms);
  scene::Scene s;
  // At 350 ms the first splash (ending at 300 ms) is gone and the second (ending at 400 ms)
  // remains. With no nodes nothing is drawn, but `paint` still returns true.
  EXPECT_TRUE(reg.paint(s, {}, brisole_layout::ComputedLayout{}, kT0 + 350ms));
  EXPECT_EQ(reg.splashes.size(), 1u);
  // `raw` is linear progress from the splash's own start: (250 − 100) / 300 = 0.5.
  EXPECT_EQ(reg.splashes[0].raw(kT0 + 250ms), 0.5f);
}
