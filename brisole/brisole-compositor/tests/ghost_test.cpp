/*
 * Checks exit ghosts. When a keyed node with an exit animation disappears, the registry keeps the
 * snapshot of its last painting and replays it over the live scene, either fading it or holding it
 * and applying an exit transform. Frames::run calls reconcile, prepare_underlays, paint,
 * store_live_exits and replay_ghosts in that order against one AnimRegistry. A snapshot stored on
 * one frame is therefore what the next frame replays once the key is gone. Further tests cover the
 * cross-fade underlay drawn beneath new content, the alpha and transform arithmetic of a single
 * Ghost, and which mounted nodes count as live exits.
 */
#include "anim_fixture.h"

using namespace anim_test;
namespace anim = bc::anim;
using geometry::Affine;

namespace {

// The animation steps of a frame in the order the frame runs them, over a root of 200 × 100
// whose children get the given rectangles.
struct Frames {
  // Lives across run calls, so snapshots and ghosts carry from one frame to the next.
  anim::AnimRegistry reg;
  bool more = false;
  // What replay_ghosts returned: whether a ghost remains after this frame.
  bool ghosts_left = false;

  scene::Pixmap run(std::vector<View> children, const std::vector<std::optional<Rect>>& child_rects,
                    anim::Instant now) {
    // Node 0 is the root filling 200 × 100, and the child rectangles follow in mount order.
    std::vector<std::optional<Rect>> rects{Rect{0, 0, 200, 100}};
    rects.insert(rects.end(), child_rects.begin(), child_rects.end());
    Mount m(View::new_().children(std::move(children)), rects);
    more = reg.reconcile(m.nodes(), now);
    reg.prepare_underlays(m.nodes(), now);
    scene::Scene s;
    m.paint(s);
    // Stores this frame's snapshots after painting; the next frame replays them as ghosts if their
    // keys vanish.
    m.store_live_exits(reg);
    // Ghosts are replayed after the live tree has painted, so they lie on top of it.
    ghosts_left = reg.replay_ghosts(s, now, 200, 100);
    return raster(s);
  }
};

std::vector<View> one(View v) {
  std::vector<View> out;
  out.push_back(std::move(v));
  return out;
}

// A 50 × 50 box at the origin: (25, 25) lies inside it and (60, 25) outside.
const std::vector<std::optional<Rect>> kBox{Rect{0, 0, 50, 50}};

}  // namespace

TEST(ExitGhosts, AVanishedNodeFadesOverTheLiveScene) {
  Frames f;
  auto red = [] { return View::new_().background(kRed).animated_inout(1, 160ms); };
  f.run(one(red()), kBox, kT0);
  // By the second frame the enter fade has finished, so the box is fully red.
  EXPECT_TRUE(near_px(f.run(one(red()), kBox, kT0 + 1s), 25, 25, over_white(kRed, 1)));
  EXPECT_FALSE(f.more);

  // Gone: its picture stays, fading along the easing, over a blue node painted where it was.
  const anim::Instant t1 = kT0 + 2s;
  auto under = [] { return one(View::new_().background(kBlue)); };
  struct Probe {
    std::chrono::milliseconds at;
    float alpha;
  };
  // Alpha is 1 minus the eased progress: at 80 of 160 ms that is 1 − 0.875 = 0.125.
  for (const Probe& p : {Probe{0ms, 1.0f}, Probe{40ms, 1 - anim::ease_out_cubic(0.25f)}, Probe{80ms, 0.125f}}) {
    SCOPED_TRACE(p.at.count());
    auto px = f.run(under(), kBox, t1 + p.at);
    EXPECT_TRUE(f.more);
    // A red ghost at alpha over opaque blue gives r = alpha and b = 1 − alpha.
    const bc::Color mix{p.alpha, 0, 1 - p.alpha, 1};
    EXPECT_TRUE(near_px(px, 25, 25, over_white(mix, 1)));
    EXPECT_TRUE(near_px(px, 60, 25, over_white(kWhite, 1)));
  }
  // At 160 ms the ghost has finished: it is dropped, and neither flag stays set.
  auto px = f.run(under(), kBox, t1 + 160ms);
  EXPECT_FALSE(f.more);
  EXPECT_FALSE(f.ghosts_left);
  EXPECT_TRUE(near_px(px, 25, 25, over_white(kBlue, 1)));
}

TEST(ExitGhosts, ANodeThatComesBackDropsItsGhostAndEntersAgain) {
  Frames f;
  auto red = [] { return View::new_().background(kRed).animated_inout(1, 160ms); };
  f.run(one(red()), kBox, kT0);
  f.run(one(red()), kBox, kT0 + 1s);
  // Key 1 vanishes in this empty frame, and its stored snapshot becomes the only ghost.
  f.run({}, {}, kT0 + 2s);
  EXPECT_EQ(f.reg.ghosts.size(), 1u);
  // The key returns: its ghost is dropped and it enters again from opacity 0. At +120 ms, 80 ms
  // into the fade, it shows at 0.875.
  auto px = f.run(one(red()), kBox, kT0 + 2s + 40ms);
  EXPECT_TRUE(f.reg.ghosts.empty());
  EXPECT_TRUE(near_px(px, 25, 25, over_white(kWhite, 1)));  // entering from opacity 0
  px = f.run(one(red()), kBox, kT0 + 2s + 120ms);
  EXPECT_TRUE(near_px(px, 25, 25, over_white(kRed, 0.875f)));
}

TEST(ExitGhosts, CrossFadeUnderlayIsPaintedBeneathTheNewContent) {
  Frames f;
  auto view = [](std::uint64_t content, bc::Color c) {
    View v = View::new_().background(c).animated_enter(2, 160ms);
    v.rare_mut().anim->content_id = content;
    // With underlay set, a content change draws the old snapshot beneath the new content.
    v.rare_mut().anim->underlay = true;
    return one(std::move(v));
  };
  f.run(view(1, kRed), kBox, kT0);
  f.run(view(1, kRed), kBox, kT0 + 1s);
  // The settled frame stored a live-exit snapshot for key 2.
  ASSERT_TRUE(f.reg.live_exits.contains(2));

  const anim::Instant t1 = kT0 + 2s;
  // The old picture at 1 − e beneath the new content fading in at e; `replay_ghosts` does not
  // paint it a second time.
  for (auto [at, e] : {std::pair{0ms, 0.0f}, std::pair{80ms, 0.875f}}) {
    SCOPED_TRACE(at.count());
    auto px = f.run(view(2, kBlue), kBox, t1 + at);
    // Key 2's old picture is drawn as an underlay, and it still counts as a remaining ghost.
    EXPECT_EQ(f.reg.underlay_keys, std::vector<std::uint64_t>{2});
    EXPECT_TRUE(f.ghosts_left);
    const float a = 1 - e;
    // Red at a over white, then blue at e over that.
    const bc::Color want{1 - e, (1 - a) * (1 - e), e + (1 - a) * (1 - e), 1};
    EXPECT_TRUE(near_px(px, 25, 25, over_white(want, 1)));
  }
  f.run(view(2, kBlue), kBox, t1 + 160ms);
  EXPECT_FALSE(f.more);
  // Once the fade is over, no underlay keys remain.
  EXPECT_TRUE(f.reg.underlay_keys.empty());
}

TEST(ExitGhosts, GhostAlphaAndMotion) {
  scene::Scene none;
  anim::Ghost fading{std::nullopt, none, kT0, 160ms, anim::ease_out_cubic, 50, 50, false, false};
  anim::Ghost held = fading;
  // With hold set, alpha stays 1 until the duration and drops to 0 exactly at it.
  held.hold = true;
  struct Probe {
    std::chrono::nanoseconds at;
    float fading, held;
  };
  // The fading ghost is at 0.125 at 80 ms and close to 0 one nanosecond before the end.
  for (const Probe& p : {Probe{0ms, 1, 1}, Probe{80ms, 0.125f, 1}, Probe{160ms - 1ns, 0, 1}, Probe{160ms, 0, 0}}) {
    SCOPED_TRACE(p.at.count());
    EXPECT_NEAR(fading.alpha(kT0 + p.at), p.fading, 1e-5f);
    EXPECT_EQ(held.alpha(kT0 + p.at), p.held);
  }
  anim::Ghost zero = fading;
  zero.duration = 0ns;
  // A zero duration gives alpha 0 from the start.
  EXPECT_EQ(zero.alpha(kT0), 0.0f);
  // With no transform, xf returns nullopt.
  EXPECT_FALSE(fading.xf(kT0).has_value());

  // A scale of 0.5 about the node's centre, grown with the eased progress.
  anim::Ghost shrinking = fading;
  shrinking.transform = Affine::scale(0.5);
  shrinking.origin_x = 25;
  shrinking.origin_y = 75;
  // At the start the transform is the identity. At the end it is the full 0.5 scale about (25,
  // 75), so (0, 50) maps to (25 − 12.5, 75 − 12.5) = (12.5, 62.5).
  EXPECT_EQ(shrinking.xf(kT0), Affine::identity());
  auto end = shrinking.xf(kT0 + 1s);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->apply({25, 75}), (geometry::Point{25, 75}));
  EXPECT_EQ(end->apply({0, 50}), (geometry::Point{12.5, 62.5}));
  auto half = shrinking.xf(kT0 + 80ms);
  ASSERT_TRUE(half);
  // At half time the scale is 1 − 0.5 × 0.875 = 0.5625, so x = 25 − 25 × 0.5625 ≈ 10.94.
  EXPECT_NEAR(half->a, 1 - 0.5 * 0.875, 1e-6);
  EXPECT_NEAR(half->apply({0, 50}).x, 25 - 25 * (1 - 0.5 * 0.875), 1e-4);
  // A translation grows the same way.
  shrinking.transform = Affine::translate(40, -8);
  // The translation grows the same way: 40 × 0.875 = 35.
  EXPECT_NEAR(shrinking.xf(kT0 + 80ms)->e, 35, 1e-4);
}

TEST(ExitGhosts, HoldAndExitTransformOnScreen) {
  Frames f;
  auto view = [] {
    View v = View::new_().background(kRed).animated_inout(3, 100ms);
    v.rare_mut().anim->hold = true;
    v.rare_mut().anim->exit_transform = Affine::scale(0.5);
    return one(std::move(v));
  };
  // The exit scale is applied about this rectangle's centre.
  const std::vector<std::optional<Rect>> rect{Rect{20, 20, 60, 60}};  // centre (50, 50)
  f.run(view(), rect, kT0);
  f.run(view(), rect, kT0 + 1s);
  const anim::Instant t1 = kT0 + 2s;
  auto px = f.run({}, {}, t1);
  EXPECT_TRUE(near_px(px, 22, 22, over_white(kRed, 1)));
  // Near the end: fully opaque, shrunk to about half about the centre.
  px = f.run({}, {}, t1 + 99ms);
  EXPECT_TRUE(near_px(px, 50, 50, over_white(kRed, 1)));
  EXPECT_TRUE(near_px(px, 36, 36, over_white(kRed, 1)));
  EXPECT_TRUE(near_px(px, 30, 30, over_white(kWhite, 1)));
  EXPECT_TRUE(f.more);
  // At the full 100 ms the ghost is gone and nothing still animates.
  px = f.run({}, {}, t1 + 100ms);
  EXPECT_TRUE(near_px(px, 50, 50, over_white(kWhite, 1)));
  EXPECT_FALSE(f.more);
}

TEST(ExitGhosts, ZeroDurationGhostIsNeverPainted) {
  Frames f;
  auto red = [] { return one(View::new_().background(kRed).animated_inout(4, 0ns)); };
  f.run(red(), kBox, kT0);
  // With a zero-duration exit no ghost is stored, so the vanished box leaves white.
  auto px = f.run({}, {}, kT0 + 1s);
  EXPECT_TRUE(f.reg.ghosts.empty());
  EXPECT_FALSE(f.more);
  EXPECT_TRUE(near_px(px, 25, 25, over_white(kWhite, 1)));
}

TEST(ExitGhosts, LiveExitNodesAndSnapshotOrigins) {
  auto child = [](std::uint64_t key, bool exit, std::optional<std::uint64_t> content) {
    View v = View::new_().background(kRed).animated_enter(key, 100ms);
    v.rare_mut().anim->exit = exit;
    v.rare_mut().anim->content_id = content;
    return v;
  };
  // Root, exit node (with a child), plain keyed node, content node without a rectangle.
  Mount m(View::new_().children(child(1, true, std::nullopt).children(View::new_()), child(2, false, std::nullopt),
                                child(3, false, 9)),
          {Rect{0, 0, 200, 100}, Rect{10, 20, 30, 40}, Rect{12, 22, 5, 5}, Rect{100, 0, 10, 10}, std::nullopt});
  const auto list = anim::AnimRegistry::live_exit_nodes(m.nodes());
  // The entries read as node index, end of its subtree and key: node 1 spans up to 3 to include
  // its child. Key 2's node has neither the exit flag nor a content id and is absent.
  EXPECT_EQ(list, (std::vector<anim::LiveExitNode>{{1, 3, 1}, {4, 5, 3}}));
  anim::AnimRegistry reg;
  m.store_live_exits(reg);
  ASSERT_EQ(reg.live_exits.size(), 2u);
  // The origin is the rectangle's centre, (10 + 15, 20 + 20) = (25, 40); the node without a
  // rectangle gets (0, 0).
  EXPECT_EQ(reg.live_exits.at(1).origin_x, 25.0f);
  EXPECT_EQ(reg.live_exits.at(1).origin_y, 40.0f);
  EXPECT_FALSE(reg.live_exits.at(1).snapshot.empty());
  EXPECT_EQ(reg.live_exits.at(3).origin_x, 0.0f);
  EXPECT_EQ(reg.live_exits.at(3).origin_y, 0.0f);
}
