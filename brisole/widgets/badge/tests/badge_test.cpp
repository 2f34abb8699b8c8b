#include "brisole_widget_badge/badge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
using namespace brisole_widget_badge;

namespace {

struct Box {
  double x0, y0, x1, y1;
};

// The bounds of every point of the scene's paths; a circle's control points touch its box.
Box path_bounds(const scene::Scene& s) {
  Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  const auto& d = s.encoding().path_data;
  for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
    const double x = std::bit_cast<float>(d[i]), y = std::bit_cast<float>(d[i + 1]);
    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  }
  return b;
}

}  // namespace

TEST(Badge, DotGlossCircle) {
  struct Case {
    const char* name;
    bc::NodeRect rect;
    double cx, cy, r;
  };
  const std::vector<Case> cases = {
      {"8 × 8", {10, 20, 8, 8}, 14, 22.64, 1.44},
      {"4 × 4 keeps radius 1", {10, 20, 4, 4}, 12, 21.32, 1.0},
  };
  brisole_text::Typesetter ts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene::Scene s;
    dot_gloss_painter()(s, ts, c.rect);
    ASSERT_EQ(s.encoding().draw_tags.size(), 1u);
    const Box b = path_bounds(s);
    EXPECT_NEAR(b.x0, c.cx - c.r, 1e-4);
    EXPECT_NEAR(b.x1, c.cx + c.r, 1e-4);
    EXPECT_NEAR(b.y0, c.cy - c.r, 1e-4);
    EXPECT_NEAR(b.y1, c.cy + c.r, 1e-4);
  }
  // White at 90/255 over black at the circle's centre.
  scene::Scene s;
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
  EXPECT_NEAR(px->pixel(15, 0)[0], 35 * (1 - 0.5 / 8), 1.5);
  EXPECT_EQ(px->pixel(15, 9)[0], 0);  // the gradient ends at y + 8
  EXPECT_EQ(px->pixel(1, 1)[0], 0);   // outside the corner of radius 8
  // A radius larger than half the height is capped: the shape spans exactly the node.
  scene::Scene big;
  count_gloss_painter(-50.0)(big, ts, {0, 0, 30, 16});
  const Box b = path_bounds(big);
  EXPECT_NEAR(b.x0, 0, 1e-4);
  EXPECT_NEAR(b.x1, 30, 1e-4);
}

TEST(Badge, EmptyNodesPaintNothing) {
  brisole_text::Typesetter ts;
  for (bc::NodeRect r : {bc::NodeRect{0, 0, 0, 8}, bc::NodeRect{0, 0, 8, 0}, bc::NodeRect{0, 0, -3, 8}}) {
    scene::Scene a, b;
    dot_gloss_painter()(a, ts, r);
    count_gloss_painter(8.0)(b, ts, r);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
  }
}
