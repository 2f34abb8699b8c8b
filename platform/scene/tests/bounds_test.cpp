#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "scene/bounds.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace scene {
namespace {

using geometry::BezPath;
using geometry::Point;

bool all_within(const BezPath& p) {
  for (const auto& el : p.elements())
    for (const Point& q : el.p)
      if (!(std::fabs(q.x) <= kCairoSafe && std::fabs(q.y) <= kCairoSafe)) return false;
  return true;
}

TEST(BoundPath, FarLinesKeepEveryWindingInsideTheSafeSquare) {
  std::mt19937 rng(7);
  // Up to 1e12: farther, where a segment from far to far passes the kept region
  // is beyond what doubles can tell, for the reference as for Cairo.
  std::uniform_real_distribution<double> exponent(0, 12), unit(-1, 1), near(-20000, 20000);
  auto far = [&] { return unit(rng) * std::pow(10.0, exponent(rng)); };
  const geometry::Rect keep{-10, -10, 300, 300};
  for (int round = 0; round < 200; ++round) {
    BezPath path;
    path.move_to({near(rng), near(rng)});
    for (int k = 0; k < 6; ++k) path.line_to(round % 3 == 0 ? Point{near(rng), near(rng)} : Point{far(), far()});
    path.close_path();
    const BezPath bounded = bound_path(path, keep);
    ASSERT_TRUE(all_within(bounded));
    ASSERT_TRUE(within_cairo_range(bounded));
    for (int s = 0; s < 200; ++s) {
      // Points of the kept region and of the whole square.
      const Point q = s % 2 ? Point{unit(rng) * 150 + 145, unit(rng) * 150 + 145}
                            : Point{unit(rng) * (kCairoSafe - 1), unit(rng) * (kCairoSafe - 1)};
      for (auto rule : {geometry::FillRule::NonZero, geometry::FillRule::EvenOdd})
        ASSERT_EQ(bounded.contains(q, rule), path.contains(q, rule)) << round << " at " << q.x << "," << q.y;
    }
  }
}

TEST(BoundPath, CurvesReachingFarAreCutNearTheKeptRegion) {
  // A cubic from inside out to 1e30 and back: inside `keep` it must still be a curve.
  BezPath path;
  path.move_to({0, 0});
  path.curve_to({1e30, 0}, {0, 1e30}, {40, 40});
  path.close_path();
  const geometry::Rect keep{-1, -1, 17, 17};
  const BezPath bounded = bound_path(path, keep);
  ASSERT_TRUE(all_within(bounded));
  EXPECT_LT(bounded.elements().size(), 2000u);
  // A quadratic's exact shape: y = x² / 100 on 0..1e8, points near the curve inside keep.
  BezPath parabola;
  parabola.move_to({0, 0});
  parabola.quad_to({5e7, 0}, {1e8, 1e8});
  parabola.close_path();
  const BezPath p2 = bound_path(parabola, {-1, -1, 101, 101});
  ASSERT_TRUE(all_within(p2));
  for (double x : {1.0, 10.0, 50.0, 99.0}) {
    const double y = x * x / 1e8;
    EXPECT_TRUE(p2.contains({x, y + 0.01}, geometry::FillRule::NonZero)) << x;
    EXPECT_FALSE(p2.contains({x, y - 0.01}, geometry::FillRule::NonZero)) << x;
  }
  // Within range nothing needs bounding.
  BezPath small;
  small.move_to({0, 0});
  small.line_to({kCairoSafe, -kCairoSafe});
  EXPECT_TRUE(within_cairo_range(small));
  small.line_to({kCairoSafe * 2, 0});
  EXPECT_FALSE(within_cairo_range(small));
}

Pixmap draw(const std::function<void(Scene&)>& record) {
  Scene s;
  record(s);
  auto px = Rasterizer().render(s, Color{0, 0, 0, 0}, 16, 16);
  EXPECT_TRUE(px.has_value());
  return px ? *px : Pixmap{};
}

TEST(RasterBounds, HugeCoordinatesDrawWhatTheTargetShows) {
  // Paths that crashed Cairo, each used as a fill, a clip and a stroke under that
  // clip: one as a clip alone; one whose bounded clip and stroke spanned the whole
  // safe square, twice Cairo's 32-bit range for a difference of coordinates.
  for (const char* data : {"M0 8888880T4 4 0 0",
                           "M0 0M0 9888880T4-19v-1999991888ZT4 4 0  5 0  5zm1-1h-19v-1999991888ZT4 1"}) {
    SCOPED_TRACE(data);
    auto crash = geometry::parse_svg_path(data);
    ASSERT_TRUE(crash);
    const Pixmap drawn = draw([&](Scene& s) {
      s.fill(geometry::FillRule::NonZero, geometry::Affine{}, Color{1, 0, 0, 1}, std::nullopt, *crash);
      s.push_layer({}, 0.5f, geometry::Affine{}, *crash);
      s.stroke(geometry::Stroke{}, geometry::Affine::scale(2), Color{0, 0, 1, 1}, std::nullopt, *crash);
      s.pop_layer();
    });
    EXPECT_EQ(drawn.data.size(), 16u * 16 * 4);
  }

  // A far triangle and a near one along the same edges cover the same pixels.
  auto triangle = [](double reach) {
    BezPath p;
    p.move_to({2, 1});
    p.line_to({2 + reach, 1 + reach * 0.37});
    p.line_to({2, 1 + reach});
    p.close_path();
    return p;
  };
  for (double reach : {1e7, 3e9, 1e30}) {
    SCOPED_TRACE(reach);
    const Pixmap far = draw([&](Scene& s) {
      s.fill(geometry::FillRule::NonZero, geometry::Affine{}, Color{1, 1, 1, 1}, std::nullopt, triangle(reach));
    });
    const Pixmap near = draw([&](Scene& s) {
      s.fill(geometry::FillRule::NonZero, geometry::Affine{}, Color{1, 1, 1, 1}, std::nullopt, triangle(1000));
    });
    for (std::size_t i = 0; i < far.data.size(); ++i) ASSERT_NEAR(far.data[i], near.data[i], 1) << i;
    // The same through a clip layer and as a stroke under a scale.
    const Pixmap clipped_far = draw([&](Scene& s) {
      s.push_layer({}, 1.0f, geometry::Affine{}, triangle(reach));
      s.fill(geometry::FillRule::NonZero, geometry::Affine{}, Color{1, 1, 1, 1}, std::nullopt,
             BezPath::from_rect({0, 0, 16, 16}));
      s.pop_layer();
    });
    for (std::size_t i = 0; i < far.data.size(); ++i) ASSERT_NEAR(clipped_far.data[i], near.data[i], 1) << i;
    auto stroked = [&](double r) {
      return draw([&](Scene& s) {
        geometry::Stroke pen;
        pen.width = 1.5;
        s.stroke(pen, geometry::Affine::scale(2), Color{1, 1, 1, 1}, std::nullopt, triangle(r));
      });
    };
    const Pixmap stroke_far = stroked(reach / 2), stroke_near = stroked(500);
    for (std::size_t i = 0; i < far.data.size(); ++i) ASSERT_NEAR(stroke_far.data[i], stroke_near.data[i], 1) << i;
  }
}

}  // namespace
}  // namespace scene
