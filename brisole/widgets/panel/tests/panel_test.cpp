/*
 * Tests the panel shades' clamping, when the painter adds its highlight line (by counting encoded
 * draws), and rasterised pixel values of the gradient and the line.
 */
#include "brisole_widget_panel/panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
using namespace brisole_widget_panel;

// 0.95 + 0.1 clamps to 1, and 0.05 − 0.1 clamps to 0; alpha 0.7 stays on both ends.
TEST(Panel, ShadesClampEachChannelAndKeepAlpha) {
  PanelStyle st;
  st.bg = {0.95f, 0.05f, 0.5f, 0.7f};
  st.shade = 0.1f;
  const bc::Color top = st.bg_top(), bot = st.bg_bot();
  EXPECT_FLOAT_EQ(top.r, 1.0f);
  EXPECT_FLOAT_EQ(top.g, 0.15f);
  EXPECT_FLOAT_EQ(top.b, 0.6f);
  EXPECT_FLOAT_EQ(top.a, 0.7f);
  EXPECT_FLOAT_EQ(bot.r, 0.85f);
  EXPECT_FLOAT_EQ(bot.g, 0.0f);
  EXPECT_FLOAT_EQ(bot.b, 0.4f);
  EXPECT_FLOAT_EQ(bot.a, 0.7f);
}

TEST(Panel, HighlightLineOnlyWhereTheTopEdgeIsStraight) {
  struct Case {
    const char* name;
    float width;
    float strength;
    std::size_t draws;
  };
  // The gradient fill is one draw and the line adds one. A zero width returns before either draw.
  const std::vector<Case> cases = {
      {"width 20 with radius 8: no line", 20, 1, 1},
      {"width 21 gets a line", 21, 1, 2},
      {"strength 0: gradient only", 100, 0, 1},
      {"zero width", 0, 1, 0},
  };
  brisole_text::Typesetter ts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fields go in the order bg, accent, radius, accent_strength, shade.
    PanelStyle st{{0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, 8.0, c.strength, 0.1f};
    scene::Scene s;
    panel_signature_painter(st)(s, ts, {0, 0, c.width, 40});
    EXPECT_EQ(s.encoding().draw_tags.size(), c.draws);
  }
}

TEST(Panel, PaintedPixels) {
  brisole_text::Typesetter ts;
  // At strength 0.5 the white line is drawn at half alpha; width 21 with radius 8 is just wide
  // enough for it.
  PanelStyle st{{0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, 8.0, 0.5f, 0.1f};
  scene::Scene s;
  panel_signature_painter(st)(s, ts, {0, 0, 21, 40});
  auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 21, 40);
  ASSERT_TRUE(px.has_value());
  // Gradient 0.6 → 0.4 from top to bottom: the middle row is half way.
  EXPECT_NEAR(px->pixel(10, 20)[0], 0.5 * 255 - 0.1 * 255 / 40, 2);
  EXPECT_NEAR(px->pixel(10, 39)[0], (0.6 - 0.2 * 39.5 / 40) * 255, 2);
  // The line spans x 8..13 on row 0: white at half alpha over the top shade.
  const double top = 0.6 - 0.2 * 0.5 / 40;
  // White at half alpha over the top row's shade gives 0.5·1 + 0.5·top.
  EXPECT_NEAR(px->pixel(10, 0)[0], (0.5 + 0.5 * top) * 255, 2);
  EXPECT_NEAR(px->pixel(12, 0)[0], (0.5 + 0.5 * top) * 255, 2);
  // Row 1 lies below the one-pixel line and shows the gradient alone.
  EXPECT_NEAR(px->pixel(10, 1)[0], (0.6 - 0.2 * 1.5 / 40) * 255, 2);
}
