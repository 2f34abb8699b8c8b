#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "brisole_widget_rag_sidebar/unified.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace {

using namespace brisole_widget_rag_sidebar;

constexpr scene::Color kWhite{1, 1, 1, 1};

TEST(RagPainters, DottedLineDotsStopSixPixelsShortOfTheEnd) {
  scene::Scene s;
  unified::paint_dotted_line(s, {0, 0, 20, 4}, kWhite);
  EXPECT_EQ(s.encoding().draw_tags.size(), 2u);  // 6–8 and 11–13; the next would end at 18 > 14
  auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 20, 4);
  ASSERT_TRUE(px.has_value());
  struct Probe {
    int x, y;
    bool lit;
  };
  const std::vector<Probe> probes = {
      {6, 1, true}, {7, 2, true}, {11, 1, true}, {12, 2, true},  // the two dots, on rows cy − 1 .. cy + 1
      {5, 1, false}, {8, 1, false}, {10, 2, false}, {16, 1, false}, {7, 0, false}, {7, 3, false},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    if (p.lit) {
      EXPECT_GT(px->pixel(p.x, p.y)[0], 150);
    } else {
      EXPECT_EQ(px->pixel(p.x, p.y)[0], 0);
    }
  }

  struct Count {
    float width, height;
    std::size_t dots;
  };
  const std::vector<Count> counts = {{14, 4, 1}, {13.9f, 4, 0}, {0, 4, 0}, {40, 0, 0}, {-5, 4, 0}, {100, 4, 18}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.width);
    scene::Scene t;
    unified::paint_dotted_line(t, {3, 3, c.width, c.height}, kWhite);
    EXPECT_EQ(t.encoding().draw_tags.size(), c.dots);
  }

  // A non-finite edge draws nothing (a NaN x used to loop for ever).
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (NodeRect r : {NodeRect{nan, 0, 40, 4}, NodeRect{0, nan, 40, 4}, NodeRect{-inf, 0, 40, 4}, NodeRect{0, 0, inf, 4},
                     NodeRect{0, 0, 40, inf}}) {
    scene::Scene t;
    unified::paint_dotted_line(t, r, kWhite);
    EXPECT_EQ(t.encoding().draw_tags.size(), 0u);
  }
}

TEST(RagPainters, SheenRunsFromWhiteThroughClearToBlack) {
  scene::Scene s;
  paint_sheen(s, {0, 0, 10, 100}, -100.0, 255, 255);  // radius taken as |r|, capped at 5
  auto px = scene::Rasterizer().render(s, {0.5f, 0.5f, 0.5f, 1}, 10, 100);
  ASSERT_TRUE(px.has_value());
  // Away from the round ends: white at alpha 0.91 at row 4; at row 95 the stops mix unpremultiplied,
  // 9 % white at alpha 0.91 over the grey.
  EXPECT_NEAR(px->pixel(5, 4)[0], 128 + 0.91 * 127, 4);
  EXPECT_NEAR(px->pixel(5, 50)[0], 128, 4);
  EXPECT_NEAR(px->pixel(5, 95)[0], 0.91 * 0.09 * 255 + 0.09 * 128, 3);
  // The rounded corner leaves the background mostly showing.
  EXPECT_LT(px->pixel(0, 0)[0], 200);

  scene::Scene none;
  paint_sheen(none, {0, 0, 0, 28}, 0.0, 10, 12);
  paint_sheen(none, {0, 0, 28, -1}, 0.0, 10, 12);
  EXPECT_TRUE(none.encoding().draw_tags.empty());
}

TEST(RagPainters, PulseHaloSizeAndAlphaFollowThePhase) {
  struct Case {
    double phase;
    int inside_x, outside_x;  // pixel columns on the centre row
    int alpha;                // trunc(90 × c)
  };
  // phase 0.5: c = 0.75, radius 7.5, alpha 67; phase 1.5: c = 0.35, radius 3.5, alpha 31.
  const std::vector<Case> cases = {{0.5, 26, 28, 67}, {1.5, 22, 24, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    scene::Scene s;
    paint_pulse_halo(s, {0, 0, 40, 20}, c.phase, {1, 1, 1, 1});
    auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 40, 20);
    ASSERT_TRUE(px.has_value());
    EXPECT_NEAR(px->pixel(20, 10)[0], c.alpha, 2);
    EXPECT_NEAR(px->pixel(c.inside_x, 10)[0], c.alpha, 2);
    EXPECT_EQ(px->pixel(c.outside_x, 10)[0], 0);
  }
  scene::Scene none;
  paint_pulse_halo(none, {0, 0, 0, 20}, 0.5, kWhite);
  EXPECT_TRUE(none.encoding().draw_tags.empty());
}

}  // namespace
