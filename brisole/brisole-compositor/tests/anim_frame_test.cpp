// A small application's frames run through the animation steps in the order a frame takes them:
// size animations before the mount; after layout the keyed transitions, the underlays and the
// heroes; then painting, the live-exit snapshots, the ghosts and the ripples.
#include "anim_fixture.h"
#include "brisole_compositor/hero.h"
#include "brisole_compositor/hit.h"
#include "brisole_compositor/ripple.h"

using namespace anim_test;
namespace anim = bc::anim;

namespace {

constexpr bc::Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Before: a green card (key 20, leaves a ghost) and a grey button with a ripple. After: the card
// is gone and a red badge (key 10) enters on the left.
struct App {
  bool after = false;

  View view() const {
    auto slot = [] { return View::new_().width(40).height(40); };
    View badge = after ? slot().background(kRed).animated_enter(10, 160ms) : slot();
    View card = after ? slot() : slot().background(kGreen).animated_inout(20, 160ms);
    View button = View::new_().width(80).height(40).background(kGrey).ripple(kBlue, 30, 300ms);
    return View::row().gap(10, 0).children(std::move(badge), std::move(card), std::move(button));
  }
};

struct Runtime {
  anim::SizeAnimRegistry sizes;
  anim::AnimRegistry anims;
  bc::hero::HeroRegistry heroes;
  bc::ripple::RippleRegistry ripples;
  std::optional<Mount> last;
  bool animating = false;

  scene::Pixmap frame(const App& app, anim::Instant now) {
    View v = app.view();
    animating = anim::reconcile_size_anim(v, sizes, now);
    last.emplace(std::move(v));
    Mount& m = *last;
    animating |= anims.reconcile(m.nodes(), now);
    anims.prepare_underlays(m.nodes(), now);
    animating |= heroes.reconcile(m.nodes(), m.layout, now);
    scene::Scene s;
    m.paint(s);
    m.store_live_exits(anims);
    anims.replay_ghosts(s, now, 200, 100);
    animating |= ripples.paint(s, m.nodes(), m.layout, now);
    return raster(s);
  }

  // A left press on the last frame: the topmost ripple node under the point splashes.
  void press(float x, float y, anim::Instant now) {
    Mount& m = *last;
    const auto hit = bc::render::hit::hit_test_pred(m.nodes(), m.layout, x, y, bc::render::hit::HitKind::Ripple);
    ASSERT_TRUE(hit);
    const bc::MountedNode& n = m.node(*hit);
    const Rect r = m.rect(*hit);
    ripples.trigger(n.ripple->key, x - r.x, y - r.y, n.ripple->color, n.ripple->duration, now);
  }
};

// `c` at coverage `a` over the opaque colour `below`.
Px over(bc::Color below, bc::Color c, float a) {
  auto ch = [&](float top, float bottom) { return std::uint8_t(std::lround((top * a + bottom * (1 - a)) * 255.0f)); };
  return {ch(c.r, below.r), ch(c.g, below.g), ch(c.b, below.b), 255};
}

}  // namespace

TEST(AnimatedFrame, EnteringViewRippleAndExitGhostAtThreeInstants) {
  App app;
  Runtime rt;
  rt.frame(app, kT0);
  auto px = rt.frame(app, kT0 + 1s);
  EXPECT_FALSE(rt.animating);
  EXPECT_TRUE(near_px(px, 70, 20, over_white(kGreen, 1)));

  // The card leaves, the badge arrives and the button is pressed at its centre, all at t1.
  const anim::Instant t1 = kT0 + 2s;
  app.after = true;
  rt.press(140, 20, t1);

  struct Instant {
    std::chrono::milliseconds at;
    Px badge, ghost, button_centre, button_edge;
  };
  // Ripple at 80 ms: p = 0.267, radius 27 of 44.7, alpha 0.733; at 200 ms: p = 0.667, radius 43,
  // alpha 0.333. The edge point (102, 22) lies 38 from the press.
  const float p80 = 80.0f / 300.0f, p200 = 200.0f / 300.0f;
  const std::vector<Instant> instants{
      {0ms, over_white(kRed, 0), over_white(kGreen, 1), over(kGrey, kBlue, 0), over(kGrey, kBlue, 0)},
      {80ms, over_white(kRed, 0.875f), over_white(kGreen, 0.125f), over(kGrey, kBlue, 1 - p80),
       over(kGrey, kBlue, 0)},
      {200ms, over_white(kRed, 1), over_white(kGreen, 0), over(kGrey, kBlue, 1 - p200),
       over(kGrey, kBlue, 1 - p200)},
  };
  for (const Instant& i : instants) {
    SCOPED_TRACE(i.at.count());
    px = rt.frame(app, t1 + i.at);
    EXPECT_TRUE(rt.animating);  // the ripple runs for 300 ms
    EXPECT_TRUE(near_px(px, 20, 20, i.badge));
    EXPECT_TRUE(near_px(px, 70, 20, i.ghost));
    EXPECT_TRUE(near_px(px, 140, 20, i.button_centre));
    EXPECT_TRUE(near_px(px, 102, 22, i.button_edge));
    EXPECT_TRUE(near_px(px, 100, 80, over_white(kWhite, 1)));
  }
  px = rt.frame(app, t1 + 300ms);
  EXPECT_FALSE(rt.animating);
  EXPECT_TRUE(near_px(px, 140, 20, over_white(kGrey, 1)));
}
