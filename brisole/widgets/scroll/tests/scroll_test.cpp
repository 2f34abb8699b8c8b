/*
 * Tests the scroll module with table cases for thumb geometry and wheel consumption, direct calls
 * to the click and drag handlers, and the view from `scroll_y` probed through the compositor
 * testkit. The standalone maths and the shared size cells are checked too. Every handler maps its
 * delta to a `Scrolled` message through `kOnScroll`, so `delta_of` can read the exact amount back,
 * or nothing when no message came.
 */
#include "brisole_widget_scroll/scroll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_scroll;

namespace {

// The application's message in these tests.
struct Scrolled {
  float delta;
};

// Wrapping each delta in `Scrolled` lets tests compare the exact px amount a handler asked for.
const ScrollFn kOnScroll = [](float d) { return bc::Msg(Scrolled{d}); };

// The result is empty both when no message was sent and when `tk::as` finds no `Scrolled` in it.
std::optional<float> delta_of(const bc::OptMsg& m) {
  if (const Scrolled* s = tk::as<Scrolled>(m)) return s->delta;
  return std::nullopt;
}

// The track is found by its accessibility label, so a view built without scroll room yields null.
const bc::View* track_of(const bc::View& root) {
  return tk::find_by_label(root, "Barra de desplazamiento");
}

}  // namespace

TEST(Scroll, ThumbGeometryTable) {
  struct Case {
    const char* name;
    float offset, content, viewport;
    ThumbGeometry want;
  };
  // A worked case: content 1000 in a 500 px viewport gives a 250 px thumb with 250 px of travel
  // over a 500 px range. That is scale 2, and offset 450 sits at 225.
  const std::vector<Case> cases = {
      {"short thumb raised to 28 px", 0, 1000, 100, {28, 0, 12.5f}},
      {"half way", 450, 1000, 500, {250, 225, 2}},
      {"offset past the end is held at the end", 5000, 1000, 500, {250, 250, 2}},
      {"negative offset is held at the top", -40, 1000, 500, {250, 0, 2}},
      {"content fits: full length, no travel", 30, 300, 570, {570, 0, 0}},
      {"no content", 0, 0, 200, {200, 0, 0}},
      {"viewport under 28 px: the thumb fills it and cannot travel", 10, 1000, 20, {20, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ThumbGeometry g = thumb_geometry(c.offset, c.content, c.viewport);
    EXPECT_FLOAT_EQ(g.length, c.want.length);
    EXPECT_FLOAT_EQ(g.position, c.want.position);
    EXPECT_FLOAT_EQ(g.scale, c.want.scale);
  }
}

// The max offset is 1000 − 570 = 430, and content 300 in 570 allows only 0.
TEST(Scroll, ClampOffset) {
  EXPECT_EQ(clamp_offset(-5, 1000, 570), 0);
  EXPECT_EQ(clamp_offset(900, 1000, 570), 430);
  EXPECT_EQ(clamp_offset(10, 300, 570), 0);
  EXPECT_EQ(clamp_offset(200, 1000, 570), 200);
}

TEST(Scroll, WheelConsumesTheRoomLeftAndPassesTheRestOn) {
  struct Case {
    const char* name;
    float offset, max_off, dx, dy;
    std::optional<float> msg;
    float rest_dy;
  };
  // Step 48 throughout. In the upward cut, a is −48 but only 30 px of room remains above, so −18 /
  // 48 of a unit is handed on.
  const std::vector<Case> cases = {
      {"at the top, upwards: nothing", 0, 100, 0.5f, -1, std::nullopt, -1},
      {"cut to the room left", 0, 100, 0.5f, 3, 100, 44.0f / 48.0f},
      {"at the end, downwards: nothing", 100, 100, 0, 2, std::nullopt, 2},
      {"inside the room: all consumed", 50, 300, 0, 1, 48, 0},
      {"upwards cut at the top", 30, 300, 0, -1, -30, -18.0f / 48.0f},
      {"horizontal only", 50, 300, 2, 0, std::nullopt, 0},
      {"content fits: everything passes", 0, 0, 0, 5, std::nullopt, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bc::ScrollTake t = wheel_handler(48, c.offset, c.max_off, kOnScroll)(c.dx, c.dy);
    EXPECT_EQ(delta_of(t.msg), c.msg);
    EXPECT_FLOAT_EQ(t.rest_dx, c.dx);
    EXPECT_NEAR(t.rest_dy, c.rest_dy, 1e-6);
  }
  // A zero wheel step consumes nothing and never divides by it.
  const bc::ScrollTake z = wheel_handler(0, 10, 100, kOnScroll)(1, 2);
  EXPECT_FALSE(z.msg);
  EXPECT_EQ(z.rest_dy, 2);
}

// Pages here are 0.9 × 570 = 513. The values 100 and 200 are the thumb's edges and count as on the
// thumb.
TEST(Scroll, TrackClickPagesAndThumbDragScales) {
  // Thumb from 100 to 200 in a 570 px viewport.
  const auto click = track_click_handler(100, 100, 570, kOnScroll);
  struct Case {
    float y;
    std::optional<float> msg;
  };
  const std::vector<Case> cases = {{50, -513}, {99.9f, -513}, {100, std::nullopt}, {150, std::nullopt},
                                   {200, std::nullopt}, {200.5f, 513}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    // Only the second argument, y, decides the result; the other coordinates are ignored.
    EXPECT_EQ(delta_of(click(3, c.y, 10, 570)), c.msg);
  }
  EXPECT_FALSE(track_click_handler(100, 100, 0, kOnScroll)(0, 10, 10, 0));  // a zero page is no message

  const auto drag = thumb_drag_handler(2.5f, kOnScroll);
  // Only dy is scaled: 4 × 2.5 = 10, while dx 7 is ignored.
  EXPECT_EQ(delta_of(drag(bc::DragPhase::Moved, 7, 4)), 10.0f);
  EXPECT_EQ(delta_of(drag(bc::DragPhase::Moved, 3, 0)), 0.0f);  // a zero product still sends
  EXPECT_FALSE(drag(bc::DragPhase::Ended, 0, 9));
}

// Content 1000 in a 100 px viewport gives a 28 px thumb, 72 px of travel and scale 900 / 72 =
// 12.5, which the checks below rely on.
TEST(Scroll, ScrollYWiresItsHandlersFromTheBuildValues) {
  const bc::View v = scroll_y(0, 1000, 100, bc::View::new_().text("contenido", 12, {}), ScrollPalette::default_(),
                              kOnScroll);
  EXPECT_TRUE(v.clip());
  EXPECT_EQ(v.style().size.height, bc::Length(100.0f));
  // The wheel goes through the testkit's scroll: 2 units × 48 px.
  EXPECT_EQ(delta_of(tk::scroll(v, 0, 2)), 96.0f);

  // The first child is the offset wrapper holding the caller's content.
  const bc::View& wrapper = v.children().at(0);
  EXPECT_EQ(wrapper.style().position, bc::Position::Absolute);
  EXPECT_EQ(tk::text_of(wrapper.children().at(0)), "contenido");

  const bc::View* track = track_of(v);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->semantics()->role, bc::semantics::Role::Slider);
  EXPECT_EQ(track->style().size.width, bc::Length(10.0f));
  // Thumb 0..28: a click below it pages down by 90 of 100.
  EXPECT_EQ(delta_of(tk::click_at(*track, 0, 60, 10, 100)), 90.0f);
  // y 10 falls on the thumb, which spans 0 to 28, so there is no message.
  EXPECT_FALSE(tk::click_at(*track, 0, 10, 10, 100));
  const bc::View& thumb = track->children().at(0);
  EXPECT_EQ(thumb.style().size.height, bc::Length(28.0f));
  // 0.55 here means the default thumb colour starts with an alpha of 1.
  EXPECT_FLOAT_EQ(thumb.background()->a, 0.55f);
  // The radius is half the default 10 px width.
  EXPECT_EQ(thumb.radius(), 5.0);
  EXPECT_EQ(delta_of(tk::drag(thumb, bc::DragPhase::Moved, 0, 2)), 25.0f);  // 900 / 72 per px

  // Scrolled half way: the wrapper moves up by the offset and the wheel may go back up.
  const bc::View mid = scroll_y(450, 1000, 500, bc::View::new_(), ScrollPalette::default_(), kOnScroll);
  // Content 1000 in a 500 px viewport at offset 450 puts the wrapper's top at −450.
  EXPECT_EQ(mid.children().at(0).style().inset.top, bc::Length(-450.0f));
  // −20 units is −960 px, cut to the 450 px of room above.
  EXPECT_EQ(delta_of(tk::scroll(mid, 0, -20)), -450.0f);
  // Offset 450 of a 500 max places the 250 px thumb at 225 of its 250 px travel.
  EXPECT_EQ(track_of(mid)->children().at(0).style().inset.top, bc::Length(225.0f));
}

// Without room the view holds only the wrapper, yet its wheel handler still exists and hands the
// whole delta on.
TEST(Scroll, NoScrollbarWhenTheContentFits) {
  const bc::View v = scroll_y(0, 300, 570, bc::View::new_(), ScrollPalette::default_(), kOnScroll);
  EXPECT_EQ(track_of(v), nullptr);
  EXPECT_EQ(v.children().size(), 1u);
  ASSERT_TRUE(v.rare() && v.rare()->on_scroll_take);
  const bc::ScrollTake t = v.rare()->on_scroll_take(0, 3);
  EXPECT_FALSE(t.msg);
  EXPECT_EQ(t.rest_dy, 3);
}

TEST(Scroll, ThumbAlphaIsLimited) {
  ScrollPalette p;
  p.thumb_alpha = 3;
  // thumb_alpha 3 is clamped to 1, so the thumb colour's alpha is left unchanged.
  const bc::View v = scroll_y(0, 1000, 100, bc::View::new_(), p, kOnScroll);
  EXPECT_FLOAT_EQ(track_of(v)->children().at(0).background()->a, 1.0f);
}

TEST(Scroll, Maths) {
  // A decay of 1 means no decay, so the distance is plain velocity × dt = 100 × 0.5.
  const FlingStep still = fling_step(100, 0.5f, 1);
  EXPECT_FLOAT_EQ(still.velocity, 100);
  EXPECT_FLOAT_EQ(still.distance, 50);
  const FlingStep decaying = fling_step(100, 1, 0.5f);
  EXPECT_FLOAT_EQ(decaying.velocity, 50);
  EXPECT_NEAR(decaying.distance, 100 * (0.5 - 1) / std::log(0.5), 1e-3);
  const FlingStep back = fling_step(100, -1, 0.5f);  // no time runs backwards
  EXPECT_FLOAT_EQ(back.velocity, 100);
  // A decay of 0 is raised to 1e-6, so one second keeps 1e-6 of the velocity.
  EXPECT_FLOAT_EQ(fling_step(10, 1, 0).velocity, 10 * 1e-6f);

  EXPECT_EQ(pull_progress(30, 0), 0);
  EXPECT_FLOAT_EQ(pull_progress(30, 60), 0.5f);
  EXPECT_EQ(pull_progress(90, 60), 1);
  EXPECT_EQ(pull_progress(-5, 60), 0);

  // For a header from 120 to 48, negative offsets count as 0, offset 50 leaves 70, and large
  // offsets stop at 48.
  EXPECT_EQ(collapsed_height(-10, 120, 48), 120);
  EXPECT_EQ(collapsed_height(50, 120, 48), 70);
  EXPECT_EQ(collapsed_height(500, 120, 48), 48);
  // 36 px of a 72 px range is half collapsed, and equal bounds count as fully collapsed.
  EXPECT_EQ(collapse_fraction(36, 120, 48), 0.5f);
  EXPECT_EQ(collapse_fraction(500, 120, 48), 1);
  EXPECT_EQ(collapse_fraction(0, 48, 48), 1);

  // The thumb is fully visible through 1.2 s, half visible at 1.4 s and gone by 2 s.
  EXPECT_EQ(thumb_autohide_alpha(1.2f), 1);
  EXPECT_NEAR(thumb_autohide_alpha(1.4f), 0.5f, 1e-6);
  EXPECT_EQ(thumb_autohide_alpha(2), 0);

  // A factor of 0.96 lands at 9.6, within half a pixel, so it snaps to 10. A negative factor is
  // clamped to 0, so the value stays at 3.
  EXPECT_EQ(approach(0, 10, 0.96f), 10);
  EXPECT_FLOAT_EQ(approach(0, 10, 0.5f), 5);
  EXPECT_EQ(approach(3, 10, -1), 3);
}

// An expanded height of 40 below the collapsed 48 must end the program with base::fatal's message.
TEST(ScrollDeathTest, CollapsedHeightWithMinAboveMaxStops) {
  EXPECT_DEATH(collapsed_height(0, 40, 48), "min > max");
}

// Copies share one cell, so a write through b shows in a; −3 and NaN are both stored as 0.
TEST(Scroll, SizeCellsAreSharedAndNeverNegative) {
  const AltoVisible a = AltoVisible::new_();
  EXPECT_EQ(a.px(), 0);
  const AltoVisible b = a;
  b.escribir(120);
  EXPECT_EQ(a.px(), 120);
  a.escribir(-3);
  EXPECT_EQ(b.px(), 0);
  a.escribir(std::nanf(""));
  EXPECT_EQ(b.px(), 0);

  const TamanoVisible t = TamanoVisible::new_();
  const TamanoVisible u = t;
  // Each axis is clamped alone: the width 300 is kept and the height −1 becomes 0.
  u.escribir(300, -1);
  EXPECT_EQ(t.px(), (std::pair<float, float>{300, 0}));
}
