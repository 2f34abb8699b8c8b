/*
 * Checks the keyed-transition registry and the size-animation registry across sequences of frames.
 * Each keyed test mounts a fresh one-box tree per frame, reconciles it against an AnimRegistry
 * that lives across calls, and reads back the node the registry rewrote. The expected values rely
 * on ease_out_cubic(0.5) = 0.875, so a probe at half the duration shows 87.5 % of a change. The
 * size tests run reconcile_size_anim on a View before mounting, then read the rewritten style
 * width and the sibling's laid-out position.
 */
#include <cmath>
#include <limits>

#include "anim_fixture.h"

using namespace anim_test;
namespace anim = bc::anim;
using geometry::Affine;

namespace {

// One keyed box reconciled at `now`; returns the registry's answer and the node it rewrote.
struct Step {
  // The value reconcile returned; in these tests it is true while a transition still runs and
  // false once it has finished.
  bool more;
  bc::MountedNode node;
};
// Node 0 is the 200 × 100 root and node 1 the 50 × 50 box. The box is moved out of the Mount,
// which is destroyed on return.
Step frame(anim::AnimRegistry& reg, View v, anim::Instant now) {
  Mount m(View::new_().children(std::move(v)), {Rect{0, 0, 200, 100}, Rect{0, 0, 50, 50}});
  const bool more = reg.reconcile(m.nodes(), now);
  return {more, std::move(m.node(1))};
}

// Keeps the enter fade; `implicit` below clears the enter flag.
View keyed(std::uint64_t key, std::chrono::nanoseconds d) {
  return View::new_().animated_enter(key, d);
}
// Keyed with implicit transitions only (no enter fade).
View implicit(std::uint64_t key, std::chrono::nanoseconds d) {
  View v = View::new_().animated_enter(key, d);
  v.rare_mut().anim->enter = false;
  return v;
}

}  // namespace

TEST(KeyedTransitions, EnterFadesAlongTheEasingToTheDeclaredOpacity) {
  struct Case {
    const char* name;
    std::optional<float> declared;
  };
  // Two cases: a declared opacity of 0.5, and no opacity, where the fade aims at 1.0.
  for (const Case& c : {Case{"declared 0.5", 0.5f}, Case{"no opacity", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    anim::AnimRegistry reg;
    auto view = [&] {
      View v = keyed(7, 160ms).background(kRed);
      if (c.declared) v = std::move(v).opacity(*c.declared);
      return v;
    };
    const float target = c.declared.value_or(1.0f);
    struct Probe {
      std::chrono::milliseconds at;
      float opacity;
    };
    // 40 ms is progress 0.25; 80 ms is half of 160 ms, so 0.875 × target (0.4375 for the 0.5
    // case); 159 ms lies just before the end.
    for (const Probe& p : {Probe{0ms, 0.0f}, Probe{40ms, target * anim::ease_out_cubic(0.25f)},
                           Probe{80ms, target * 0.875f}, Probe{159ms, target * anim::ease_out_cubic(159.0f / 160.0f)}}) {
      SCOPED_TRACE(p.at.count());
      Step s = frame(reg, view(), kT0 + p.at);
      EXPECT_TRUE(s.more);
      ASSERT_TRUE(s.node.opacity.has_value());
      EXPECT_NEAR(*s.node.opacity, p.opacity, 1e-5f);
      EXPECT_EQ(s.node.background, kRed);
    }
    // Once its time has passed the node is painted exactly as declared.
    for (auto at : {160ms, 1000ms}) {
      Step s = frame(reg, view(), kT0 + at);
      EXPECT_FALSE(s.more);
      EXPECT_EQ(s.node.opacity, c.declared);
    }
  }
}

TEST(KeyedTransitions, EnterStartsFromTheSpecTransform) {
  anim::AnimRegistry reg;
  auto view = [] {
    View v = keyed(1, 100ms);
    v.rare_mut().anim->from = Affine::translate(0, 40);
    return v;
  };
  Step s = frame(reg, view(), kT0);
  EXPECT_EQ(s.node.transform, Affine::translate(0, 40));
  s = frame(reg, view(), kT0 + 50ms);
  ASSERT_TRUE(s.node.transform);
  // At 50 of 100 ms the eased progress is 0.875, so the y translation is 40 × 0.125 = 5.
  EXPECT_NEAR(s.node.transform->f, 40 * (1 - 0.875), 1e-4);
  s = frame(reg, view(), kT0 + 100ms);
  EXPECT_FALSE(s.node.transform.has_value());  // the declared (absent) transform
}

TEST(KeyedTransitions, RetargetingStartsFromWhatIsOnScreen) {
  anim::AnimRegistry reg;
  // The enter flag is cleared, so this first sighting records red without animating.
  frame(reg, implicit(3, 160ms).background(kRed), kT0);
  // Red to blue, then green halfway through.
  Step s = frame(reg, implicit(3, 160ms).background(kBlue), kT0 + 10ms);
  EXPECT_TRUE(s.more);
  // The red-to-blue transition starts at the frame that first sees blue, so at that frame progress
  // is 0 and the colour is still red.
  EXPECT_EQ(s.node.background, kRed);
  // At 90 ms that transition is 80 ms in, half of 160 ms, so the colour on screen is r = 0.125, b
  // = 0.875.
  const float e = 0.875f;  // eased at half time
  const bc::Color on_screen{1 - e, 0, e, 1};
  s = frame(reg, implicit(3, 160ms).background(kGreen), kT0 + 90ms);
  ASSERT_TRUE(s.node.background);
  EXPECT_NEAR(s.node.background->r, on_screen.r, 1e-5f);
  EXPECT_NEAR(s.node.background->b, on_screen.b, 1e-5f);
  EXPECT_NEAR(s.node.background->g, 0.0f, 1e-5f);
  // The green transition started at 90 ms from the on-screen colour. At 170 ms it is again half
  // done: r = 0.125 × 0.125 and g = 0.875.
  s = frame(reg, implicit(3, 160ms).background(kGreen), kT0 + 170ms);
  ASSERT_TRUE(s.node.background);
  EXPECT_NEAR(s.node.background->r, on_screen.r * (1 - e), 1e-5f);
  EXPECT_NEAR(s.node.background->g, e, 1e-5f);
  // 250 ms is 160 ms after the green transition started, so it has finished.
  s = frame(reg, implicit(3, 160ms).background(kGreen), kT0 + 250ms);
  EXPECT_FALSE(s.more);
  EXPECT_EQ(s.node.background, kGreen);
}

TEST(KeyedTransitions, WhatAppearsFromNothing) {
  anim::AnimRegistry reg;
  // A node first seen without the enter flag shows its declared values at once.
  Step s = frame(reg, implicit(4, 160ms).radius(6), kT0);
  EXPECT_FALSE(s.more);
  EXPECT_EQ(s.node.radius, 6.0);
  // A colour added where there was none jumps; a transform grows from the identity; the radius
  // and an absent opacity (1.0) are interpolated.
  s = frame(reg, implicit(4, 160ms).radius(2).opacity(0.2f).background(kBlue).transform(Affine::translate(100, 0)),
            kT0 + 1s);
  EXPECT_TRUE(s.more);
  EXPECT_EQ(s.node.background, kBlue);
  EXPECT_EQ(s.node.transform, Affine::identity());
  EXPECT_EQ(s.node.opacity, 1.0f);
  EXPECT_EQ(s.node.radius, 6.0);
  s = frame(reg, implicit(4, 160ms).radius(2).opacity(0.2f).background(kBlue).transform(Affine::translate(100, 0)),
            kT0 + 1s + 80ms);
  ASSERT_TRUE(s.node.transform && s.node.opacity);
  // Half time, eased 0.875: e = 100 × 0.875 = 87.5, opacity = 1 − 0.8 × 0.875 = 0.3, radius = 6 −
  // 4 × 0.875 = 2.5.
  EXPECT_NEAR(s.node.transform->e, 87.5, 1e-4);
  EXPECT_NEAR(*s.node.opacity, 1.0f - 0.8f * 0.875f, 1e-5f);
  EXPECT_NEAR(s.node.radius, 6.0 - 4.0 * 0.875, 1e-5);
}

TEST(KeyedTransitions, ZeroDurationShowsEveryChangeAtOnce) {
  anim::AnimRegistry reg;
  // With zero duration the enter fade is skipped and the declared 0.5 appears at once.
  Step s = frame(reg, keyed(5, 0ns).background(kRed).opacity(0.5f), kT0);
  EXPECT_FALSE(s.more);
  EXPECT_EQ(s.node.opacity, 0.5f);
  s = frame(reg, keyed(5, 0ns).background(kBlue), kT0 + 1ms);
  EXPECT_FALSE(s.more);
  EXPECT_EQ(s.node.background, kBlue);
  // Removing the opacity drops it at once instead of animating toward 1.0.
  EXPECT_FALSE(s.node.opacity.has_value());
}

TEST(KeyedTransitions, NaNPropertiesCountAsChangedEveryFrame) {
  anim::AnimRegistry reg;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN never compares equal to itself, so each frame sees a changed opacity and restarts the
  // transition.
  frame(reg, implicit(6, 100ms).opacity(nan), kT0);
  Step s = frame(reg, implicit(6, 100ms).opacity(nan), kT0 + 1s);
  EXPECT_TRUE(s.more);  // retargeted although nothing was redeclared
}

TEST(KeyedTransitions, AKeyThatVanishesForOneFrameEntersAgain) {
  anim::AnimRegistry reg;
  frame(reg, keyed(8, 160ms), kT0);
  Step s = frame(reg, keyed(8, 160ms), kT0 + 1s);
  EXPECT_FALSE(s.node.opacity.has_value());
  {
    // The child here has no key, so reconcile drops key 8's entry.
    Mount empty(View::new_().children(View::new_()), {Rect{0, 0, 200, 100}, Rect{0, 0, 50, 50}});
    EXPECT_FALSE(reg.reconcile(empty.nodes(), kT0 + 2s));
    EXPECT_TRUE(reg.entries.empty());
  }
  // The returning key counts as new and fades in from 0 again.
  s = frame(reg, keyed(8, 160ms), kT0 + 3s);
  EXPECT_EQ(s.node.opacity, 0.0f);
  EXPECT_TRUE(s.more);
}

TEST(KeyedTransitions, ContentChangeRestartsTheFadeIn) {
  anim::AnimRegistry reg;
  auto view = [](std::uint64_t content) {
    View v = keyed(9, 100ms).background(kRed);
    // A new content_id restarts the enter fade, and the registry records the latest id in
    // content_ids.
    v.rare_mut().anim->content_id = content;
    return v;
  };
  frame(reg, view(1), kT0);
  Step s = frame(reg, view(1), kT0 + 1s);
  EXPECT_FALSE(s.more);
  EXPECT_FALSE(s.node.opacity.has_value());
  s = frame(reg, view(2), kT0 + 2s);
  EXPECT_EQ(s.node.opacity, 0.0f);
  EXPECT_EQ(reg.content_ids.at(9), 2u);
  s = frame(reg, view(2), kT0 + 2s + 50ms);
  ASSERT_TRUE(s.node.opacity);
  EXPECT_NEAR(*s.node.opacity, 0.875f, 1e-5f);
}

TEST(KeyedTransitions, EntryTimingRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The argument order is start, duration, now. Zero duration gives 1; a time before the start
  // clamps to 0, and a time after the end clamps to 1.
  EXPECT_EQ(anim::raw_progress(kT0, 0ns, kT0), 1.0f);
  EXPECT_EQ(anim::raw_progress(kT0, 100ms, kT0 - 1s), 0.0f);
  EXPECT_EQ(anim::raw_progress(kT0, 100ms, kT0 + 1s), 1.0f);
  EXPECT_FLOAT_EQ(anim::seconds_f32(2s + 250ms), 2.25f);
  // The end is inclusive: exactly start + duration is finished, and 1 ns earlier is not.
  EXPECT_TRUE(anim::finished(kT0, 100ms, kT0 + 100ms));
  EXPECT_FALSE(anim::finished(kT0, 100ms, kT0 + 100ms - 1ns));
  // Inputs are clamped to [0, 1] and NaN passes through; 1 − (1 − 0.5)³ = 0.875.
  EXPECT_EQ(anim::ease_out_cubic(-1), 0.0f);
  EXPECT_EQ(anim::ease_out_cubic(0.5f), 0.875f);
  EXPECT_EQ(anim::ease_out_cubic(2), 1.0f);
  EXPECT_TRUE(std::isnan(anim::ease_out_cubic(nan)));
}

// ---- size animations ------------------------------------------------------------------------

namespace {

// A row: the animated box (key 1), then a 50 × 40 sibling.
View sized_row(bc::Length width, float height = 40) {
  // The sibling follows the animated box in the row, so its x equals the box's current width.
  return View::row().children(View::new_().width(width).height(height).animate_size(1, 200ms),
                              View::new_().width(50).height(40));
}

}  // namespace

TEST(SizeAnimations, GrowShrinkAndSiblings) {
  anim::SizeAnimRegistry reg;
  View v = sized_row(100);
  // The first sighting of key 1 only records the size, so reconcile returns false.
  EXPECT_FALSE(anim::reconcile_size_anim(v, reg, kT0));
  {
    Mount m(std::move(v));
    EXPECT_EQ(m.rect(1), (Rect{0, 0, 100, 40}));
    EXPECT_EQ(m.rect(2).x, 100);
  }
  // Declared 200 wide: the width follows the easing, the height stays, the sibling moves along.
  const anim::Instant t1 = kT0 + 1s;
  struct Probe {
    std::chrono::milliseconds at;
    float width;
  };
  // At 100 ms, half of 200 ms, the width is 100 + 100 × 0.875 = 187.5.
  for (const Probe& p : {Probe{0ms, 100}, Probe{100ms, 187.5f}, Probe{200ms, 200}}) {
    SCOPED_TRACE(p.at.count());
    View w = sized_row(200);
    EXPECT_EQ(anim::reconcile_size_anim(w, reg, t1 + p.at), p.at < 200ms);
    EXPECT_FLOAT_EQ(w.children()[0].style().size.width.value, p.width);
    EXPECT_FLOAT_EQ(w.children()[0].style().size.height.value, 40);
    // A 400-wide layout leaves room for the 200-wide box and its 50-wide sibling.
    Mount m(std::move(w), 400);
    EXPECT_NEAR(m.rect(2).x, p.width, 0.5f);
  }
  EXPECT_FALSE(reg.is_animating(1, t1 + 200ms));
  // Halfway through a new grow, it is declared 100 again: the shrink starts from the width on screen.
  const anim::Instant t2 = kT0 + 2s;
  // A grow from 200 to 300 starts at t2; at t2 + 100 ms it reaches 200 + 100 × 0.875 = 287.5.
  View grow = sized_row(300);
  anim::reconcile_size_anim(grow, reg, t2);
  EXPECT_TRUE(reg.is_animating(1, t2 + 100ms));
  View shrink = sized_row(100);
  // The shrink restarts from 287.5 at t2 + 100 ms; 100 ms later it is half done, at 287.5 − 187.5
  // × 0.875 ≈ 123.4.
  EXPECT_TRUE(anim::reconcile_size_anim(shrink, reg, t2 + 100ms));
  EXPECT_FLOAT_EQ(shrink.children()[0].style().size.width.value, 287.5f);
  View later = sized_row(100);
  anim::reconcile_size_anim(later, reg, t2 + 200ms);
  EXPECT_FLOAT_EQ(later.children()[0].style().size.width.value, 287.5f - 187.5f * 0.875f);
}

TEST(SizeAnimations, OnlyPixelSizesTakePart) {
  anim::SizeAnimRegistry reg;
  View v = sized_row(100);
  anim::reconcile_size_anim(v, reg, kT0);
  EXPECT_EQ(reg.entries.size(), 1u);
  // Percent and auto widths are left as declared, and key 1's entry is removed, so nothing
  // animates.
  for (bc::Length width : {bc::Length(bc::percent(0.5f)), bc::auto_len}) {
    View w = sized_row(width);
    EXPECT_FALSE(anim::reconcile_size_anim(w, reg, kT0 + 1s));
    EXPECT_EQ(w.children()[0].style().size.width, width);
    EXPECT_TRUE(reg.entries.empty());  // purged
  }
  EXPECT_FALSE(reg.is_animating(42, kT0));
}

TEST(SizeAnimations, NestedViewsAndTheirKeys) {
  anim::SizeAnimRegistry reg;
  auto tree = [](float inner) {
    return View::column().width(300).height(100).animate_size(1, 100ms).children(
        View::new_().width(inner).height(20).animate_size(2, 100ms));
  };
  View v = tree(10);
  anim::reconcile_size_anim(v, reg, kT0);
  View w = tree(20);
  // The outer view keeps its 300 × 100, so only the inner width change from 10 to 20 animates.
  EXPECT_TRUE(anim::reconcile_size_anim(w, reg, kT0 + 1s));  // only the inner one runs
  EXPECT_FALSE(reg.is_animating(1, kT0 + 1s));
  EXPECT_TRUE(reg.is_animating(2, kT0 + 1s));
  reg.clear();
  EXPECT_TRUE(reg.entries.empty());
}
