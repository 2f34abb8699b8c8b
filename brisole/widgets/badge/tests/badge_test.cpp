/*
 * Tests the badge widgets in two ways. The gloss painters are checked by the bounds of the single
 * path they emit, and by rasterizing them over black and reading the red channel, where white at
 * alpha a shows as about a. The views are checked through the test kit for size, radius, colours,
 * text, accessible label and role. A separate case confirms that empty or negative rectangles draw
 * nothing.
 */
#include "brisole_widget_badge/badge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "brisole_widget_support/escena_prueba.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
using namespace brisole_widget_badge;

using brisole_widget_support::prueba::Box;
using brisole_widget_support::prueba::path_bounds;

TEST(Badge, DotGlossCircle) {
  struct Case {
    const char* name;
    bc::NodeRect rect;
    double cx, cy, r;
  };
  // Expected centre and radius. For 8 × 8 at (10, 20): cx = 10 + 4, cy = 20 + 0.33 × 8 = 22.64, r
  // = 0.18 × 8 = 1.44. For 4 × 4: r = 0.72 is raised to 1.
  const std::vector<Case> cases = {
      {"8 × 8", {10, 20, 8, 8}, 14, 22.64, 1.44},
      {"4 × 4 keeps radius 1", {10, 20, 4, 4}, 12, 21.32, 1.0},
  };
  brisole_text::Typesetter ts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene::Scene s;
    dot_gloss_painter()(s, ts, c.rect);
    // Exactly one draw means the gloss is a single fill; the bounds below are those of that
    // circle.
    ASSERT_EQ(s.encoding().draw_tags.size(), 1u);
    const Box b = path_bounds(s);
    EXPECT_NEAR(b.x0, c.cx - c.r, 1e-4);
    EXPECT_NEAR(b.x1, c.cx + c.r, 1e-4);
    EXPECT_NEAR(b.y0, c.cy - c.r, 1e-4);
    EXPECT_NEAR(b.y1, c.cy + c.r, 1e-4);
  }
  // White at 90/255 over black at the circle's centre.
  scene::Scene s;
  // On a 20 × 20 node the circle's centre is at (10, 6.6) with radius 3.6, so pixel (10, 6) lies
  // well inside it.
  dot_gloss_painter()(s, ts, {0, 0, 20, 20});
  auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 20, 20);
  ASSERT_TRUE(px.has_value());
  EXPECT_NEAR(px->pixel(10, 6)[0], 90, 1);
}

TEST(Badge, CountGlossFadesByHalfHeightWithClampedCorners) {
  brisole_text::Typesetter ts;
  scene::Scene s;
  count_gloss_painter(8.0)(s, ts, {0, 0, 30, 16});
  auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 30, 16);
  ASSERT_TRUE(px.has_value());
  // Pixel row 0 is sampled half a pixel down, and the 8 px gradient has faded by 0.5/8 there,
  // giving about 32.8.
  EXPECT_NEAR(px->pixel(15, 0)[0], 35 * (1 - 0.5 / 8), 1.5);
  EXPECT_EQ(px->pixel(15, 9)[0], 0);  // the gradient ends at y + 8
  EXPECT_EQ(px->pixel(1, 1)[0], 0);   // outside the corner of radius 8
  // A radius larger than half the height is capped: the shape spans exactly the node.
  scene::Scene big;
  // A negative radius is taken by its magnitude, 50, and capped to 8, so the shape still spans 0
  // to 30 horizontally.
  count_gloss_painter(-50.0)(big, ts, {0, 0, 30, 16});
  const Box b = path_bounds(big);
  EXPECT_NEAR(b.x0, 0, 1e-4);
  EXPECT_NEAR(b.x1, 30, 1e-4);
}

TEST(Badge, EmptyNodesPaintNothing) {
  brisole_text::Typesetter ts;
  // Zero width, zero height and negative width each count as an empty node.
  for (bc::NodeRect r : {bc::NodeRect{0, 0, 0, 8}, bc::NodeRect{0, 0, 8, 0}, bc::NodeRect{0, 0, -3, 8}}) {
    scene::Scene a, b;
    dot_gloss_painter()(a, ts, r);
    count_gloss_painter(8.0)(b, ts, r);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
  }
}

TEST(Badge, CountPillWidthTextAndAnnouncement) {
  struct Case {
    std::uint32_t n;
    const char* shown;
    float width;
    const char* label;
  };
  // Width is 6.5 per shown character plus 10; from 100 on, the text is "99+" while the label keeps
  // the full number, up to the largest 32-bit value.
  const std::vector<Case> cases = {
      {7, "7", 16.5f, "7"},
      {0, "0", 16.5f, "0"},
      {42, "42", 23.0f, "42"},
      {99, "99", 23.0f, "99"},
      {100, "99+", 29.5f, "100"},
      {4294967295u, "99+", 29.5f, "4294967295"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    // Kind 3 is the red fill checked below.
    const bc::View v = count_badge_view(c.n, 3);
    EXPECT_EQ(bc::testkit::text_of(v), c.shown);
    EXPECT_EQ(v.style().size.width, bc::Length(c.width));
    EXPECT_EQ(v.style().size.height, bc::Length(16.0f));
    EXPECT_EQ(bc::testkit::label_of(v), c.label);
    EXPECT_EQ(v.semantics()->role, bc::semantics::Role::Status);
    EXPECT_EQ(*v.background(), bc::Color::rgba8(0xdc, 0x50, 0x50));
    EXPECT_EQ(v.radius(), 8.0);
    EXPECT_EQ(v.text()->color, bc::Color::rgba8(0xf8, 0xf8, 0xfa));
    EXPECT_TRUE(v.painter());
    // A badge is display only, so it must carry no click message.
    EXPECT_FALSE(v.on_click());
  }
}

TEST(Badge, DotIsAnEightPixelCircleInTheKindColour) {
  // Kinds 0 to 5; kinds 4 and 5 both expect the grey used for every kind above 3.
  const std::vector<bc::Color> colours = {bc::Color::rgba8(0x3c, 0x82, 0xdc), bc::Color::rgba8(0x46, 0xb4, 0x6e),
                                          bc::Color::rgba8(0xdc, 0xa0, 0x28), bc::Color::rgba8(0xdc, 0x50, 0x50),
                                          bc::Color::rgba8(0x78, 0x82, 0x96), bc::Color::rgba8(0x78, 0x82, 0x96)};
  for (std::uint8_t kind = 0; kind < colours.size(); ++kind) {
    SCOPED_TRACE(int(kind));
    const bc::View v = dot_badge_view(kind);
    EXPECT_EQ(*v.background(), colours[kind]);
    EXPECT_EQ(v.style().size.width, bc::Length(8.0f));
    EXPECT_EQ(v.style().size.height, bc::Length(8.0f));
    EXPECT_EQ(v.radius(), 4.0);
    EXPECT_TRUE(v.painter());
  }
}
