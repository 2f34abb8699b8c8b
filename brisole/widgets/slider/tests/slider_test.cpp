/*
 * Tests the slider widget: its value text, the view tree `slider_view` builds, the drag messages,
 * clamping of the fill fraction, painting of the filled part, and the step and pointer-to-value
 * helpers. Views are inspected through the compositor testkit. Drag tests find the track by its
 * draggable flag, feed it synthetic moves and read back each `Change` that `kChange` wraps. Paint
 * tests draw into a scene, render it with the rasterizer and compare one colour channel at chosen
 * pixels.
 */
#include "brisole_widget_slider/slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_slider;

namespace {

struct Change {
  float amount = 0;
};

// Wraps each float the slider reports in a `Change`, so tests can cast the message back with
// `tk::as`.
const ChangeFn kChange = [](float a) -> bc::Msg { return Change{a}; };

// The track is the only node carrying a drag handler.
const bc::View* track_of(const bc::View& root) {
  // The `rare()` test comes first because nodes without rare data have no drag flag to read.
  return tk::find_if(root, [](const bc::View& v) { return v.rare() && v.rare()->draggable; });
}

}  // namespace

TEST(Slider, FormatValue) {
  struct Case {
    float value;
    const char* text;
  };
  // The cases cover three forms: below 10 in magnitude, a sign and two decimals; below 1000, one
  // decimal and no plus sign; beyond that, no decimals. 9.999 rounds up yet keeps the two-decimal
  // form, and NaN prints as "+nan".
  const std::vector<Case> cases = {
      {0.5f, "+0.50"},  {-0.25f, "-0.25"}, {0.0f, "+0.00"},  {9.999f, "+10.00"}, {12.34f, "12.3"},
      {45.0f, "45.0"},  {-999.9f, "-999.9"}, {1500.0f, "1500"}, {2500.0f, "2500"},
      {std::numeric_limits<float>::quiet_NaN(), "+nan"},
      {-3.14159f, "-3.14"}, {1234.4f, "1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_value(c.value), c.text);
  }
}

TEST(Slider, LayoutTextsAndFill) {
  // Value 0.5 in [0, 1] with the default palette gives a 26 px row holding an 80 px label, a 120
  // by 12 px track and the right-aligned value text.
  bc::View v = slider_view("Opacidad", 0.5f, 0.0f, 1.0f, SliderPalette{}, kChange);
  EXPECT_EQ(v.semantics()->role, bc::semantics::Role::Slider);
  EXPECT_EQ(tk::label_of(v), "Opacidad");
  EXPECT_EQ(v.semantics()->value->view(), "+0.50");
  EXPECT_EQ(v.style().size.height, bc::Length(26.0f));
  ASSERT_EQ(v.children().size(), 3u);
  EXPECT_EQ(v.children()[0].text()->content, "Opacidad");
  EXPECT_EQ(v.children()[0].style().size.width, bc::Length(80.0f));
  EXPECT_EQ(v.children()[0].text()->align, brisole_text::Alignment::Start);
  EXPECT_EQ(v.children()[2].text()->content, "+0.50");
  EXPECT_EQ(v.children()[2].text()->align, brisole_text::Alignment::End);
  const bc::View* track = track_of(v);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->style().size.width, bc::Length(120.0f));
  EXPECT_EQ(track->style().size.height, bc::Length(12.0f));
  ASSERT_EQ(track->children().size(), 1u);
  // 60 of the 120 pixels.
  EXPECT_EQ(track->children()[0].style().size.width, bc::Length(bc::percent(0.5f)));
  // No knob and no click: only the drag changes the value.
  EXPECT_EQ(tk::clickable_ancestor(v, *track), nullptr);
}

TEST(Slider, DragSendsTheChangeSinceThePreviousMove) {
  struct Case {
    const char* name;
    float min, max, track_width;
    std::vector<float> moves;
    std::vector<float> sent;
  };
  // Each move sends move / track_width * (max - min) for that move alone. For example, 6 px on 120
  // px over a range of 200 sends 6 / 120 * 200 = 10. A width of 0 counts as 1 px, so a 1 px move
  // sends the whole range of 1.
  const std::vector<Case> cases = {
      {"+12 px on 120 px, range 1", 0, 1, 120, {12}, {0.1f}},
      {"-12 px", 0, 1, 120, {-12}, {-0.1f}},
      {"three moves of 10", 0, 1, 120, {10, 10, 10}, {1 / 12.0f, 1 / 12.0f, 1 / 12.0f}},
      {"range 200", -100, 100, 120, {6}, {10.0f}},
      {"min = max sends 0", 3, 3, 120, {40}, {0.0f}},
      {"track below 1 px is 1 px", 0, 1, 0, {1}, {1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SliderPalette p;
    p.track_width = c.track_width;
    // The value starts at min; the amounts sent do not depend on it.
    bc::View v = slider_view("x", c.min, c.min, c.max, p, kChange);
    const bc::View* track = track_of(v);
    ASSERT_NE(track, nullptr);
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
      const bc::OptMsg m = tk::drag(*track, bc::DragPhase::Moved, c.moves[i], 3.0f);
      const Change* ch = tk::as<Change>(m);
      ASSERT_NE(ch, nullptr);
      EXPECT_NEAR(ch->amount, c.sent[i], 1e-6f);
    }
    // Ending the drag sends no message.
    EXPECT_FALSE(tk::drag(*track, bc::DragPhase::Ended, 0, 0).has_value());
  }
}

TEST(Slider, FillFractionAtTheEdges) {
  struct Case {
    const char* name;
    float value, min, max, fraction;
  };
  // The fraction is clamped to [0, 1]. When min equals max, a value at or below it gives 0 and one
  // above it gives 1. NaN gives 0.
  const std::vector<Case> cases = {
      {"inside", 0.25f, 0, 1, 0.25f},
      {"below", -3, 0, 1, 0},
      {"above", 7, 0, 1, 1},
      {"min = max at min", 2, 2, 2, 0},
      {"min = max below", 1, 2, 2, 0},
      {"min = max above", 2.5f, 2, 2, 1},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fill_fraction(c.value, c.min, c.max), c.fraction);
  }
}

TEST(Slider, FilledPartPaint) {
  brisole_text::Typesetter ts;
  scene::Rasterizer raster;
  // Plain: the fill colour comes from the background; the painter adds a sheen 40/255 → 0
  // over the upper half only.
  {
    bc::View part = parte_rellena(0.5f, SliderPalette{});
    EXPECT_EQ(part.background(), SliderPalette{}.fill);
    scene::Scene s;
    part.painter()(s, ts, {0, 0, 60, 12});
    auto px = raster.render(s, {0, 0, 0, 1}, 60, 12);
    ASSERT_TRUE(px.has_value());
    // Row 0 samples y = 0.5. The sheen fades over the upper 6 px, so red is 40 * (1 - 0.5 / 6),
    // about 36.7. Row 8 lies below the sheen and stays black.
    EXPECT_NEAR(px->pixel(30, 0)[0], 40 * (1 - 0.5 / 6), 1.5);
    EXPECT_EQ(px->pixel(30, 8)[0], 0);
    scene::Scene none;
    // A zero-width rect draws nothing.
    part.painter()(none, ts, {0, 0, 0, 12});
    EXPECT_TRUE(none.empty());
  }
  // Gradient: the ramp spans the whole track, so at half the value the right end of the part
  // shows the colour half way along the ramp.
  {
    SliderPalette p;
    // Radius 0 keeps corner rounding out of the bottom-right pixel sampled below.
    p.radius = 0;
    p.fill_gradient = std::array<bc::Color, 4>{bc::Color{0, 0, 0, 1}, bc::Color{1.0f / 3, 0, 0, 1},
                                               bc::Color{2.0f / 3, 0, 0, 1}, bc::Color{1, 0, 0, 1}};
    bc::View part = parte_rellena(0.5f, p);
    EXPECT_FALSE(part.background().has_value());
    scene::Scene s;
    part.painter()(s, ts, {0, 0, 60, 12});
    // The render is 120 px wide, so the area right of the 60 px part can be checked as well.
    auto px = raster.render(s, {0, 0, 0, 1}, 120, 12);
    ASSERT_TRUE(px.has_value());
    // Bottom row, below the sheen. The ramp runs diagonally from (0, 0) to (120, 12).
    const auto at = px->pixel(59, 11);
    // t is the pixel centre (59.5, 11.5) projected onto the ramp's direction (120, 12): 7278 /
    // 14544, about 0.50, which is red near 128.
    const double t = ((59.5 * 120) + (11.5 * 12)) / (120.0 * 120 + 12 * 12);
    EXPECT_NEAR(at[0], t * 255, 3);
    EXPECT_EQ(px->pixel(80, 11)[0], 0);  // past the part: nothing drawn
  }
}

TEST(Slider, SteppingAndPointerValues) {
  struct Case {
    const char* name;
    float got, want;
  };
  // `step_value` moves by count steps and clamps between the bounds, which may come in either
  // order: 0.5 - 3 * 0.1 = 0.2. `value_at_x` maps linearly and clamps. The gesture case adds a 60
  // px drag to a press at 30: 90 / 120 * 200 = 150.
  const std::vector<Case> cases = {
      {"step held at the top", step_value(0.95f, 0, 1, 0.1f, 1), 1.0f},
      {"bounds in either order", step_value(0.95f, 1, 0, 0.1f, 1), 1.0f},
      {"steps down", step_value(0.5f, 0, 1, 0.1f, -3), 0.2f},
      {"held at the bottom", step_value(0.1f, 0, 1, 0.1f, -5), 0.0f},
      {"x in the middle", value_at_x(60, 120, -1, 1), 0.0f},
      {"x left of the track", value_at_x(-10, 120, 0, 100), 0.0f},
      {"x right of the track", value_at_x(500, 120, 0, 100), 100.0f},
      {"zero width is the end, not a division by zero", value_at_x(3, 0, 0, 100), 100.0f},
      {"gesture: press point plus drag", valor_de_gesto(30, 60, 120, 0, 200), 150.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.got, c.want, 1e-5);
  }
}
