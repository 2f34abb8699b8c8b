/*
 * Tests the scene recorder and its Cairo-backed rasterizer. Each test records a scene, renders it
 * to a premultiplied RGBA pixmap and compares chosen pixels with values worked out by hand. Each
 * SceneCase pairs a recording function with probes, and one test renders all the cases with a
 * single Rasterizer, saving PNGs when an artifact folder is set. Further tests cover glyph runs
 * through a fake font, layer blending against blend::apply, error reporting, PNG output, hostile
 * input, the image cache and copy reuse, and how Scene::append composes transforms.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scene/blend.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace scene {
namespace {

using geometry::BezPath;
using geometry::Ellipse;
using geometry::Point;
using geometry::Rect;
using geometry::RoundedRect;
using geometry::RoundedRectRadii;

// Colours are straight (not premultiplied) RGBA floats in 0..1. Probes expect the premultiplied
// 8-bit form, so kClear reads back as all zeros.
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kClear{0, 0, 0, 0};
constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kRed{1, 0, 0, 1};

// Writes the pixmap as a PNG into $VARNEL_TEST_ARTIFACTS for a reviewer to look at.
void save_artifact(const Pixmap& pixmap, const std::string& name) {
  // An unset or empty variable turns saving off, so normal runs write no files.
  const char* dir = std::getenv("VARNEL_TEST_ARTIFACTS");
  if (dir == nullptr || *dir == 0) return;
  std::filesystem::create_directories(dir);
  // A failed write is reported as a non-fatal expectation, so the remaining probes of the case
  // still run.
  EXPECT_TRUE(write_png(pixmap, (std::filesystem::path(dir) / (name + ".png")).string()));
}

// One pixel to check: expected premultiplied bytes and a per-channel allowed difference. The
// default of 2 absorbs antialiasing and 8-bit rounding.
struct Probe {
  std::uint32_t x, y;
  std::array<int, 4> rgba;  // premultiplied
  int tolerance = 2;
};

// A named scene. `base` is the colour the rasterizer clears to before drawing, and `record` fills
// a fresh Scene before rendering at width × height.
struct SceneCase {
  std::string name;
  std::uint32_t width = 100, height = 100;
  Color base;
  std::function<void(Scene&)> record;
  std::vector<Probe> probes;
};

// Image pixels are shared as immutable data. The rasterizer's cache keys its copies on the data's
// id().
std::shared_ptr<const ImageData> make_data(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const ImageData>(std::move(bytes));
}

// Φ(x / σ) scaled to a byte: the edge profile of a Gaussian-blurred half-plane.
int edge_alpha(double distance_inside, double sigma) {
  // Signed distance in pixels from the edge, positive inside. For distance 0, erfc(0) = 1 gives
  // 127.5, which rounds to 128. For distance −1.5 with σ 4, Φ(−0.375) ≈ 0.354 gives 90.
  return static_cast<int>(std::lround(255 * 0.5 * std::erfc(-distance_inside / (sigma * std::sqrt(2.0)))));
}

std::vector<SceneCase> scene_cases() {
  std::vector<SceneCase> cases;
  // Corner radii are given one per corner. The 30 px and 10 px arcs leave pixels (11, 11) and (88,
  // 88) uncovered, while the zero-radius corners stay square up to (88, 11) and (11, 88).
  cases.push_back({"rounded_rect_per_corner", 100, 100, kClear,
                   [](Scene& s) {
                     s.fill(FillRule::NonZero, Affine{}, kRed, std::nullopt,
                            RoundedRect(Rect{10, 10, 90, 90}, RoundedRectRadii{30, 0, 10, 0}));
                   },
                   {{50, 50, {255, 0, 0, 255}},
                    {11, 11, {0, 0, 0, 0}},    // outside the 30 px arc
                    {88, 11, {255, 0, 0, 255}},  // square corner
                    {88, 88, {0, 0, 0, 0}},    // outside the 10 px arc
                    {11, 88, {255, 0, 0, 255}},
                    {5, 50, {0, 0, 0, 0}}}});
  // The 10 px stroke spans 5 px each side of the path, so (35, 50) on the left leg is covered.
  // (50, 50) lies inside the V, well away from both legs.
  cases.push_back({"stroke_round_join", 100, 100, kWhite,
                   [](Scene& s) {
                     BezPath p;
                     p.move_to({20, 80});
                     p.line_to({50, 20});
                     p.line_to({80, 80});
                     geometry::Stroke st;
                     st.width = 10;
                     st.join = geometry::Join::Round;
                     s.stroke(st, Affine{}, Color{0, 0, 1, 1}, std::nullopt, p);
                   },
                   // A miter join would reach 11.2 px above the apex (50, 20); the round one 5 px.
                   {{35, 50, {0, 0, 255, 255}}, {50, 17, {0, 0, 255, 255}}, {50, 12, {255, 255, 255, 255}},
                    {50, 50, {255, 255, 255, 255}}}});
  // A 6 px stroke along y = 10 covers y 7..13. The probe at (20, 6) samples y 6.5 and stays white.
  // (89, 10) and (91, 10) straddle the butt-capped end at x = 90.
  cases.push_back({"stroke_dashes_and_caps", 100, 20, kWhite,
                   [](Scene& s) {
                     BezPath p;
                     p.move_to({10, 10});
                     p.line_to({90, 10});
                     geometry::Stroke st;
                     st.width = 6;
                     st.start_cap = st.end_cap = geometry::Cap::Butt;
                     st.dash_pattern = {20, 10};
                     s.stroke(st, Affine{}, kBlack, std::nullopt, p);
                   },
                   // Dashes on [10, 30), [40, 60), [70, 90); butt caps end them flat.
                   {{20, 10, {0, 0, 0, 255}}, {35, 10, {255, 255, 255, 255}}, {50, 10, {0, 0, 0, 255}},
                    {65, 10, {255, 255, 255, 255}}, {89, 10, {0, 0, 0, 255}}, {91, 10, {255, 255, 255, 255}},
                    {20, 6, {255, 255, 255, 255}}}});
  cases.push_back({"stroke_with_gradient_under_scale", 100, 100, kWhite,
                   [](Scene& s) {
                     // The brush follows the shape's transform: local x 25 of 50 is mid-grey.
                     BezPath p;
                     // After the ×2 transform the line lies at device y 50 and the stroke is 10 px
                     // wide, covering y 45..55. The probe at (50, 40) is therefore outside. At
                     // (49, 50) the pixel centre 49.5 is local x 24.75, so t ≈ 0.495 and the grey
                     // is about 126.
                     p.move_to({0, 25});
                     p.line_to({50, 25});
                     geometry::Stroke st;
                     st.width = 5;
                     auto g = Gradient::linear({0, 0}, {50, 0}, {{0, kBlack}, {1, kWhite}});
                     s.stroke(st, Affine::scale(2), g, std::nullopt, p);
                   },
                   {{49, 50, {127, 127, 127, 255}, 3}, {50, 45, {129, 129, 129, 255}, 3},
                    {50, 40, {255, 255, 255, 255}}}});
  cases.push_back({"linear_gradient_brush_transform", 100, 100, kClear,
                   [](Scene& s) {
                     // Unit-square geometry stretched over the node, as the paint pass does.
                     auto g = Gradient::linear({0, 0}, {1, 0}, {{0, kBlack}, {1, kWhite}});
                     // The brush transform maps gradient x 0..1 to device x 0..100. Pixel 25
                     // samples x 25.5, giving t = 0.255 and 0.255 × 255 ≈ 65. Pixel 75 gives 75.5
                     // / 100 × 255 ≈ 193.
                     s.fill(FillRule::NonZero, Affine{}, g, Affine{100, 0, 0, 50, 0, 0}, Rect{0, 0, 100, 50});
                     // The same brush with its axes swapped runs top to bottom.
                     s.fill(FillRule::NonZero, Affine{}, g, Affine{0, 50, 100, 0, 0, 50}, Rect{0, 50, 100, 100});
                   },
                   {{25, 20, {65, 65, 65, 255}}, {75, 20, {193, 193, 193, 255}},
                    {10, 62, {65, 65, 65, 255}}, {90, 87, {191, 191, 191, 255}}}});
  cases.push_back({"radial_gradient_brush_transform", 100, 100, kClear,
                   [](Scene& s) {
                     // The unit radial gradient ends up centred at (50, 50) with semi-axes 50 and
                     // 25. (75, 50) and (50, 37) both sit about half way to the edge. (50, 10)
                     // lies past the ellipse and takes the last stop's blue.
                     auto g = Gradient::radial({0.5, 0.5}, 0.5f, {{0, kRed}, {1, Color{0, 0, 1, 1}}});
                     // Stretched into an ellipse 100 wide and 50 high centred in the target.
                     s.fill(FillRule::NonZero, Affine{}, g, Affine{100, 0, 0, 50, 0, 25}, Rect{0, 0, 100, 100});
                   },
                   {{50, 50, {249, 0, 6, 255}, 3},
                    {75, 50, {125, 0, 130, 255}, 3},  // half way along the long axis
                    {50, 37, {128, 0, 127, 255}, 3},  // half way along the short axis
                    {50, 10, {0, 0, 255, 255}}}});
  cases.push_back({"image_under_transform", 100, 100, kClear,
                   [](Scene& s) {
                     Image image;
                     image.data = make_data({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
                     image.width = 2;
                     image.height = 2;
                     image.quality = ImageQuality::Low;
                     // Scale is applied first, then translation, so each of the 2 × 2 source
                     // pixels covers a 40 × 40 block from (10, 10) to (90, 90). Probes at (5, 5)
                     // and (95, 50) fall outside the image and stay clear.
                     s.draw_image(image, Affine::translate(10, 10) * Affine::scale(40));
                   },
                   {{20, 20, {255, 0, 0, 255}}, {70, 20, {0, 255, 0, 255}}, {20, 70, {0, 0, 255, 255}},
                    {70, 70, {128, 128, 128, 128}}, {5, 5, {0, 0, 0, 0}}, {95, 50, {0, 0, 0, 0}}}});
  cases.push_back({"image_brush_repeats_under_its_transform", 100, 100, kClear,
                   [](Scene& s) {
                     Image image;
                     image.data = make_data({255, 0, 0, 255, 0, 0, 255, 255});
                     image.width = 2;
                     image.height = 1;
                     // Repeat in x makes the 2-pixel row a 20-device-pixel period. Pixel 95 maps
                     // to image x 9.5, whose whole part 9 is odd, so it takes the second pixel.
                     image.x_extend = Extend::Repeat;
                     image.quality = ImageQuality::Low;
                     // Each image pixel 10 device pixels wide: red and blue stripes.
                     s.fill(FillRule::NonZero, Affine{}, image, Affine::scale(10), Rect{0, 0, 100, 100});
                   },
                   {{5, 50, {255, 0, 0, 255}}, {15, 50, {0, 0, 255, 255}}, {25, 90, {255, 0, 0, 255}},
                    {95, 5, {0, 0, 255, 255}}}});
  cases.push_back({"clip_layer", 100, 100, kWhite,
                   [](Scene& s) {
                     // The clip is a circle of radius 30. (50, 25) lies 24.5 px from the centre
                     // and is inside; (50, 15) lies 34.5 px away and keeps the white base.
                     s.push_layer({}, 1.0f, Affine{}, Ellipse{{50, 50}, 30, 30});
                     s.fill(FillRule::NonZero, Affine{}, Color{0, 1, 0, 1}, std::nullopt, Rect{0, 0, 100, 100});
                     s.pop_layer();
                   },
                   {{50, 50, {0, 255, 0, 255}}, {50, 25, {0, 255, 0, 255}}, {50, 15, {255, 255, 255, 255}},
                    {12, 12, {255, 255, 255, 255}}}});
  cases.push_back({"opacity_layer", 100, 100, kWhite,
                   [](Scene& s) {
                     // Two overlapping shapes in one half-transparent group: the overlap
                     // is as light as the rest (group opacity, not per shape).
                     s.push_layer({}, 0.5f, Affine{}, Rect{0, 0, 100, 100});
                     // Inside the layer the second black rectangle overlaps the first, but both
                     // are opaque, so the group is uniformly black. Applying 0.5 once over white
                     // gives 127.5, read as 128, on both sides and in the overlap.
                     s.fill(FillRule::NonZero, Affine{}, kBlack, std::nullopt, Rect{0, 0, 60, 100});
                     s.fill(FillRule::NonZero, Affine{}, kBlack, std::nullopt, Rect{40, 0, 100, 100});
                     s.pop_layer();
                   },
                   {{20, 50, {128, 128, 128, 255}}, {50, 50, {128, 128, 128, 255}}, {80, 50, {128, 128, 128, 255}}}});
  cases.push_back({"blend_layer_multiply", 100, 100, kWhite,
                   [](Scene& s) {
                     s.fill(FillRule::NonZero, Affine{}, Color{1, 1, 0, 1}, std::nullopt, Rect{0, 0, 50, 100});
                     // Multiply of yellow (1, 1, 0) and cyan (0, 1, 1) is green (0, 1, 0) on the
                     // left. On the right the backdrop is white, which leaves cyan unchanged.
                     s.push_layer({Mix::Multiply, Compose::SrcOver}, 1.0f, Affine{}, Rect{0, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, Color{0, 1, 1, 1}, std::nullopt, Rect{0, 0, 100, 100});
                     s.pop_layer();
                   },
                   {{25, 50, {0, 255, 0, 255}}, {75, 50, {0, 255, 255, 255}}}});
  cases.push_back({"blend_layer_multiply_atop", 100, 100, kClear,
                   [](Scene& s) {
                     // A mix with a compose other than source-over: our own mixing, then Cairo's ATOP.
                     s.fill(FillRule::NonZero, Affine{}, kRed, std::nullopt, Rect{0, 0, 50, 100});
                     // Multiplying mid-grey over red gives (0.5, 0, 0). SrcAtop keeps the
                     // backdrop's alpha, so the left half reads 128, 0, 0, 255. Over the clear
                     // right half, atop leaves nothing.
                     s.push_layer({Mix::Multiply, Compose::SrcAtop}, 1.0f, Affine{}, Rect{0, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, Color{0.5f, 0.5f, 0.5f, 1}, std::nullopt,
                            Rect{0, 0, 100, 100});
                     s.pop_layer();
                   },
                   {{25, 50, {128, 0, 0, 255}}, {75, 50, {0, 0, 0, 0}}}});
  cases.push_back({"blend_layer_isolated_by_its_parent", 100, 100, Color{1, 1, 0, 1},
                   [](Scene& s) {
                     // Every layer is an isolated group: a multiply inside a clip layer
                     // mixes with what the clip layer holds (nothing), not with the base.
                     s.push_layer({}, 1.0f, Affine{}, Rect{0, 0, 50, 100});
                     // This multiply sees only the clip layer's empty content, so the cyan comes
                     // through unchanged at (25, 50).
                     s.push_layer({Mix::Multiply, Compose::SrcOver}, 1.0f, Affine{}, Rect{0, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, Color{0, 1, 1, 1}, std::nullopt, Rect{0, 0, 100, 100});
                     s.pop_layer();
                     s.pop_layer();
                     // This multiply sits directly on the yellow base, so it mixes with it and
                     // gives green at (75, 50).
                     s.push_layer({Mix::Multiply, Compose::SrcOver}, 1.0f, Affine{}, Rect{50, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, Color{0, 1, 1, 1}, std::nullopt, Rect{0, 0, 100, 100});
                     s.pop_layer();
                   },
                   {{25, 50, {0, 255, 255, 255}}, {75, 50, {0, 255, 0, 255}}}});
  cases.push_back({"alpha_mask", 100, 100, kWhite,
                   [](Scene& s) {
                     s.push_layer({}, 1.0f, Affine{}, Rect{0, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, kRed, std::nullopt, Rect{0, 0, 100, 100});
                     // A DestIn layer keeps the red group only where the mask has alpha. Full
                     // alpha over x < 40 keeps red. Half alpha over 40..70 gives half red over
                     // white, which reads 255, 128, 128. Beyond x = 70 the group vanishes and the
                     // white base shows.
                     s.push_layer({Mix::Normal, Compose::DestIn}, 1.0f, Affine{}, Rect{0, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, kBlack, std::nullopt, Rect{0, 0, 40, 100});
                     s.fill(FillRule::NonZero, Affine{}, Color{0, 0, 0, 0.5f}, std::nullopt, Rect{40, 0, 70, 100});
                     s.pop_layer();
                     s.pop_layer();
                   },
                   {{20, 50, {255, 0, 0, 255}}, {55, 50, {255, 128, 128, 255}}, {85, 50, {255, 255, 255, 255}}}});
  cases.push_back({"luminance_mask", 100, 100, kWhite,
                   [](Scene& s) {
                     s.push_layer({}, 1.0f, Affine{}, Rect{0, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, kRed, std::nullopt, Rect{0, 0, 100, 100});
                     // The mask's luminance takes the place of alpha. White keeps the red, grey
                     // 128 keeps about half (read as 255, 127, 127), and black removes the red,
                     // leaving white.
                     s.push_luminance_mask_layer(1.0f, Affine{}, Rect{0, 0, 100, 100});
                     s.fill(FillRule::NonZero, Affine{}, kWhite, std::nullopt, Rect{0, 0, 40, 100});
                     s.fill(FillRule::NonZero, Affine{}, Color::rgba8(128, 128, 128), std::nullopt,
                            Rect{40, 0, 60, 100});
                     s.fill(FillRule::NonZero, Affine{}, kBlack, std::nullopt, Rect{60, 0, 100, 100});
                     s.pop_layer();
                     s.pop_layer();
                   },
                   {{20, 50, {255, 0, 0, 255}}, {50, 50, {255, 127, 127, 255}}, {80, 50, {255, 255, 255, 255}}}});
  {
    SceneCase c{"blurred_rounded_rect", 300, 200, kClear,
                [](Scene& s) {
                  // The fourth argument is the corner radius and the fifth the blur's σ, matching
                  // the σ of 4 passed to edge_alpha below. The probe at the centre, 50 px from
                  // every edge, is fully opaque.
                  s.draw_blurred_rounded_rect(Affine{}, Rect{50, 50, 250, 150}, kBlack, 0, 4);
                  // A rounded, wider blur under a translation, away from the first.
                  s.draw_blurred_rounded_rect(Affine::translate(0, 0), Rect{260, 160, 300, 200}, kBlack, 20, 10);
                },
                {{150, 100, {0, 0, 0, 255}}}};
    // Along the middle of the left edge the profile is that of a blurred half-plane;
    // at the corner both edges halve it.
    for (std::uint32_t x : {40u, 44u, 48u, 50u, 52u, 56u}) {
      // Pixel x samples x + 0.5, so the distance to the left edge at 50 is x − 49.5. For example,
      // x = 50 gives 0.5, Φ(0.125) ≈ 0.55 and alpha ≈ 140.
      int a = edge_alpha(x + 0.5 - 50, 4);
      c.probes.push_back({x, 100, {0, 0, 0, a}, 4});
    }
    // At the corner pixel, half a pixel inside both edges: Φ(0.5 / σ)².
    const double phi = 0.5 * std::erfc(-0.5 / (4 * std::sqrt(2.0)));
    // Away from a rounded corner the blurred rectangle is a product of two edge profiles. With a
    // single-edge factor of 0.55, this gives 0.55² × 255 ≈ 77.
    c.probes.push_back({50, 50, {0, 0, 0, static_cast<int>(std::lround(255 * phi * phi))}, 4});
    cases.push_back(std::move(c));
  }
  {
    // A shadow at a fractional position and under a translation keeps its profile.
    SceneCase c{"blurred_rect_subpixel", 100, 40, kClear,
                [](Scene& s) {
                  // The rectangle's left edge 20.25 plus the 0.25 translation puts the device edge
                  // at 20.5. Its top and bottom lie far outside the 40-pixel-high target, and its
                  // right edge lies more than 18 σ from every probe, so only the left edge's
                  // profile is measured.
                  s.draw_blurred_rounded_rect(Affine::translate(0.25, 0), Rect{20.25, -60, 80, 100}, kBlack, 0, 3);
                },
                {}};
    // Pixel 20 samples x 20.5, which lies exactly on the edge, so it expects edge_alpha(0) = 128.
    for (std::uint32_t x : {15u, 18u, 20u, 22u, 25u}) c.probes.push_back({x, 20, {0, 0, 0, edge_alpha(x + 0.5 - 20.5, 3)}, 4});
    cases.push_back(std::move(c));
  }
  cases.push_back({"appended_subscene", 100, 100, kClear,
                   [](Scene& s) {
                     Scene sub;
                     // After translate(50, 50) · scale(2), the red square covers 50..90. The
                     // half-opaque blue, clipped to 10..20, lands on 70..90.
                     sub.fill(FillRule::NonZero, Affine{}, kRed, std::nullopt, Rect{0, 0, 20, 20});
                     sub.push_layer({}, 0.5f, Affine{}, Rect{10, 10, 20, 20});
                     sub.fill(FillRule::NonZero, Affine{}, Color{0, 0, 1, 1}, std::nullopt, Rect{0, 0, 20, 20});
                     sub.pop_layer();
                     // The probe at (85, 85) sees blue at 0.5 over red, about 128, 0, 127. Pixels
                     // (45, 45) and (95, 95) lie outside the 50..90 square.
                     s.append(sub, Affine::translate(50, 50) * Affine::scale(2));
                   },
                   {{55, 55, {255, 0, 0, 255}}, {45, 45, {0, 0, 0, 0}}, {95, 95, {0, 0, 0, 0}},
                    {85, 85, {128, 0, 127, 255}}}});
  // Cases are returned by value and rebuilt on each call, so no probe list is shared between runs.
  return cases;
}

TEST(Rasterizer, TestScenesMatchHandComputedProbes) {
  Rasterizer raster;
  // One Rasterizer serves every case in turn, so state it keeps between renders must not carry one
  // case's result into the next.
  for (const SceneCase& c : scene_cases()) {
    SCOPED_TRACE(c.name);
    Scene scene;
    c.record(scene);
    auto pixmap = raster.render(scene, c.base, c.width, c.height);
    // ASSERT inside the loop ends the whole test on the first render failure. Later cases are not
    // run.
    ASSERT_TRUE(pixmap) << pixmap.error().text;
    save_artifact(*pixmap, c.name);
    for (const Probe& p : c.probes) {
      auto got = pixmap->pixel(p.x, p.y);
      // Every channel is compared on its own, and the message prints all four channels read back
      // so that a mismatch shows the full pixel.
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], p.rgba[k], p.tolerance)
            << "at (" << p.x << ", " << p.y << ") channel " << k << ": got " << int(got[0]) << " " << int(got[1])
            << " " << int(got[2]) << " " << int(got[3]);
    }
  }
}

// A font whose glyph 1 is a 10 px square on the baseline, glyph 2 a triangle,
// and glyph 3 a colour glyph (a 4 × 4 green image); it counts outline requests.
class FakeFont final : public glyph::Font {
 public:
  // Reported as the font's identity, presumably the key the outline cache uses.
  std::uint64_t id() const override { return 77; }
  bool outline(std::uint32_t g, float size, glyph::OutlineSink& sink) const override {
    outline_calls.fetch_add(1);
    // The outlines are designed at size 16, so k scales them. Negative y is above the baseline:
    // the square spans y 0..−10k and the quad's control point −20k lifts the triangle's peak to
    // −10k.
    float k = size / 16.0f;
    if (g == 1) {
      sink.move_to(0, 0);
      sink.line_to(10 * k, 0);
      sink.line_to(10 * k, -10 * k);
      sink.line_to(0, -10 * k);
      sink.close();
      return true;
    }
    if (g == 2) {
      sink.move_to(0, 0);
      sink.quad_to(5 * k, -20 * k, 10 * k, 0);
      sink.close();
      return true;
    }
    // Glyph 3 has no outline. The rasterizer is expected to draw it through color_image instead.
    return false;
  }
  std::optional<glyph::ColorImage> color_image(std::uint32_t g, float) const override {
    if (g != 3) return std::nullopt;
    glyph::ColorImage image;
    image.width = image.height = 4;
    image.left = 0;
    // The 4 × 4 image hangs from the baseline: top −4 puts its rows on y −4..0, like the square.
    image.top = -4;
    for (int i = 0; i < 16; ++i) image.rgba.insert(image.rgba.end(), {0, 255, 0, 255});
    return image;
  }
  // Mutable and atomic, so the const outline() can count calls even if the rasterizer calls it
  // from several threads.
  mutable std::atomic<int> outline_calls{0};
};

TEST(Rasterizer, GlyphRunsDrawOutlinesAndColourGlyphs) {
  auto font = std::make_shared<FakeFont>();
  // Glyphs sit at pen x 0, 15 and 30. Under translate(10, 50) the square covers x 10..20 and y
  // 40..50, the triangle x 25..35, and the colour image x 40..44 and y 46..50.
  std::vector<glyph::Glyph> glyphs = {{1, 0, 0}, {2, 15, 0}, {3, 30, 0}};
  Scene scene;
  scene.draw_glyphs(font, 16, Affine::translate(10, 50), kBlack, FillRule::NonZero, glyphs);
  // A slanted copy below: the glyph transform applies about each pen position.
  scene.draw_glyphs(font, 16, Affine::translate(10, 90), Color{0, 0, 1, 1}, FillRule::NonZero, glyphs,
                    Affine{1, 0, -0.5, 1, 0, 0});
  Rasterizer raster;
  // The second run's baseline is at y 90. The shear moves each point right by half its height
  // above the baseline. At y 81.5 (local −8.5) the square spans x 14.25..24.25, which covers probe
  // x 22. At y 85.5 it starts at 12.25, which leaves probe x 11 white.
  auto pixmap = raster.render(scene, kWhite, 60, 100);
  ASSERT_TRUE(pixmap) << pixmap.error().text;
  save_artifact(*pixmap, "glyph_runs");
  struct Check {
    std::uint32_t x, y;
    std::array<int, 4> rgba;
  };
  const std::vector<Check> checks = {
      {15, 45, {0, 0, 0, 255}},         // the square, above the baseline
      {15, 52, {255, 255, 255, 255}},   // nothing below the baseline
      {29, 47, {0, 0, 0, 255}},         // the triangle
      {41, 47, {0, 255, 0, 255}},       // the colour glyph keeps its colours
      {11, 85, {255, 255, 255, 255}},   // the slant moved the square's top right...
      {22, 81, {0, 0, 255, 255}},       // ...to here
  };
  for (const Check& c : checks) {
    auto got = pixmap->pixel(c.x, c.y);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.rgba[k], 2) << c.x << "," << c.y << " channel " << k;
  }
  int calls = font->outline_calls.load();
  // A second render of the same scene must not ask the font for outlines again. Any extra call
  // means the cache was missed.
  ASSERT_TRUE(raster.render(scene, kWhite, 60, 100));
  EXPECT_EQ(font->outline_calls.load(), calls) << "outlines are cached between frames";
}

// Cairo's blend operators against the reference arithmetic, and our own
// mixing (a mix with a non-source-over compose) against the same reference.
TEST(Rasterizer, LayerBlendingAgreesWithTheReference) {
  // 15 mixes × 4 composes × 3 colour pairs give 180 renders of a 4 × 4 target.
  const std::vector<Mix> mixes = {Mix::Multiply, Mix::Screen, Mix::Overlay, Mix::Darken, Mix::Lighten,
                                  Mix::ColorDodge, Mix::ColorBurn, Mix::HardLight, Mix::SoftLight,
                                  Mix::Difference, Mix::Exclusion, Mix::Hue, Mix::Saturation, Mix::Color,
                                  Mix::Luminosity};
  const std::vector<Compose> composes = {Compose::SrcOver, Compose::SrcAtop, Compose::SrcIn, Compose::Xor};
  struct Pair {
    Color backdrop, source;
  };
  // The pairs include a backdrop alpha below 1 and source alphas below 1, so compose modes that
  // depend on either alpha are exercised.
  const std::vector<Pair> pairs = {
      {{0.2f, 0.6f, 0.9f, 1.0f}, {0.8f, 0.3f, 0.1f, 0.7f}},
      {{0.9f, 0.9f, 0.2f, 0.6f}, {0.1f, 0.5f, 0.7f, 1.0f}},
      {{0.5f, 0.1f, 0.4f, 1.0f}, {0.95f, 0.85f, 0.05f, 0.4f}},
  };
  Rasterizer raster;
  for (Mix mix : mixes) {
    for (Compose compose : composes) {
      for (const Pair& pair : pairs) {
        SCOPED_TRACE(::testing::Message() << "mix " << int(mix) << " compose " << int(compose) << " backdrop alpha "
                                          << pair.backdrop.a);
        Scene scene;
        // The layer and fill cover the whole target, so pixel (2, 2) holds the pure blend result
        // with no edge coverage.
        scene.push_layer({mix, compose}, 1.0f, Affine{}, Rect{0, 0, 4, 4});
        scene.fill(FillRule::NonZero, Affine{}, pair.source, std::nullopt, Rect{0, 0, 4, 4});
        scene.pop_layer();
        auto pixmap = raster.render(scene, pair.backdrop, 4, 4);
        ASSERT_TRUE(pixmap);
        // Inputs as the rasterizer holds them: premultiplied 8-bit values.
        auto premul = [](Color c) {
          // Alpha is rounded to 8 bits first, then each colour channel is premultiplied by that
          // rounded alpha and rounded again. This mirrors the bytes the rasterizer works on, so
          // the reference starts from the same inputs.
          float a = std::round(c.a * 255) / 255;
          return blend::Rgba{std::round(c.r * a * 255) / 255, std::round(c.g * a * 255) / 255,
                             std::round(c.b * a * 255) / 255, a};
        };
        // Argument order is source then backdrop. The backdrop is the render's base colour, which
        // lies under the layer.
        blend::Rgba want = blend::apply({mix, compose}, premul(pair.source), premul(pair.backdrop));
        auto got = pixmap->pixel(2, 2);
        const float expected[4] = {want.r, want.g, want.b, want.a};
        // Dodge and burn divide by (1 − Cs) and Cs: one level of 8-bit rounding
        // in their inputs moves the result by several.
        const double tolerance = (mix == Mix::ColorDodge || mix == Mix::ColorBurn) ? 8.0 : 3.0;
        // The reference channels are fractions, so they are scaled by 255 before being compared
        // with the read-back bytes.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[k] * 255, tolerance) << "channel " << k;
      }
    }
  }
}

TEST(Rasterizer, FailuresAreReportedAndLeaveItUsable) {
  Rasterizer raster;
  Scene scene;
  scene.fill(FillRule::NonZero, Affine{}, kRed, std::nullopt, Rect{0, 0, 10, 10});
  struct Case {
    std::uint32_t w, h;
  };
  // Zero width, zero height and one pixel over kMaxSide must each fail with a message.
  for (Case c : {Case{0, 10}, Case{10, 0}, Case{Rasterizer::kMaxSide + 1, 4}}) {
    auto result = raster.render(scene, kWhite, c.w, c.h);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().text.empty());
    // After each failure the same Rasterizer must still render correctly, as checked by the red
    // square at (5, 5).
    auto next = raster.render(scene, kWhite, 10, 10);
    ASSERT_TRUE(next) << next.error().text;
    EXPECT_EQ(next->pixel(5, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  }
  std::vector<std::uint8_t> short_buffer(10);
  // Ten bytes cannot hold 10 × 10 four-byte pixels, so a render into this caller-given buffer must
  // fail rather than write past it.
  EXPECT_FALSE(raster.render(scene, kWhite, 10, 10, short_buffer));
}

TEST(Pixmap, WritesPngThatReadsBackAndRefusesBadPixmaps) {
  // Premultiplied RGBA: opaque red, half-covered green, clear, then opaque white, black, blue.
  const Pixmap pixmap{3, 2, {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0,
                             255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 255}};
  const auto path = std::filesystem::path(::testing::TempDir()) / "scene_write_png.png";
  ASSERT_TRUE(write_png(pixmap, path.string()));
  // Cairo reads the file back into its own ARGB32 surface, whose rows may be padded, so rows are
  // addressed through the stride rather than width × 4.
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(read), 3);
  ASSERT_EQ(cairo_image_surface_get_height(read), 2);
  const std::uint8_t* d = cairo_image_surface_get_data(read);
  const int stride = cairo_image_surface_get_stride(read);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const std::uint8_t* q = d + y * stride + x * 4;  // B G R A, premultiplied
      const auto p = pixmap.pixel(x, y);
      // The comparison is exact. The half-covered green (128, alpha 128) must survive the round
      // trip through PNG's straight alpha without drifting.
      EXPECT_EQ((std::array<int, 4>{q[2], q[1], q[0], q[3]}), (std::array<int, 4>{p[0], p[1], p[2], p[3]}));
    }
  cairo_surface_destroy(read);
  std::filesystem::remove(path);

  struct Case {
    const char* name;
    Pixmap pixmap;
    std::string path;
  };
  // 12 bytes is short of the 16 a 2 × 2 pixmap needs. The empty pixmap has no pixels at all. The
  // missing folder is not created, so the file cannot be opened.
  const std::vector<Case> bad = {
      {"short data", Pixmap{2, 2, std::vector<std::uint8_t>(12)}, path.string()},
      {"empty", Pixmap{}, path.string()},
      {"missing folder", pixmap, (path.parent_path() / "no-such-folder" / "x.png").string()},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    auto result = write_png(c.pixmap, c.path);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().text.empty());
  }
}

TEST(Rasterizer, HostileValuesDrawNothingAndNeverFail) {
  Scene scene;
  const double nan = std::nan("");
  // The recordings below use NaN transforms and sizes, a zero dash pattern, a zero scale, a
  // gradient without stops, huge blur sizes, a NaN layer opacity, an unmatched pop and a 3-byte
  // image claiming 4 × 4. The render must still succeed.
  scene.fill(FillRule::NonZero, Affine{nan, 0, 0, 1, 0, 0}, kRed, std::nullopt, Rect{0, 0, 10, 10});
  scene.fill(FillRule::NonZero, Affine{}, kRed, std::nullopt, Rect{0, 0, nan, 10});
  geometry::Stroke bad_dash;
  bad_dash.dash_pattern = {0, 0};
  bad_dash.width = 2;
  // The width-2 stroke around x = 2 covers x 1..3, so pixel (2, 5) lies on its left side, between
  // y 2 and 8.
  scene.stroke(bad_dash, Affine{}, kRed, std::nullopt, Rect{2, 2, 8, 8});  // drawn solid
  scene.stroke(geometry::Stroke{}, Affine::scale(0), kRed, std::nullopt, Rect{0, 0, 10, 10});
  scene.fill(FillRule::NonZero, Affine{}, Gradient{}, std::nullopt, Rect{0, 0, 10, 10});  // no stops
  scene.draw_blurred_rounded_rect(Affine{}, Rect{0, 0, 1e30, 1e30}, kRed, 5, 1e20);
  scene.push_layer({}, nan, Affine::scale(0), Rect{0, 0, 10, 10});
  scene.pop_layer();
  scene.pop_layer();  // one pop too many is dropped at recording
  Image short_image;
  short_image.data = make_data({1, 2, 3});
  short_image.width = short_image.height = 4;
  scene.draw_image(short_image, Affine{});
  Rasterizer raster;
  auto pixmap = raster.render(scene, kClear, 10, 10);
  ASSERT_TRUE(pixmap) << pixmap.error().text;
  // Only the red channel is checked, since the solid stroke is the one draw expected to show at
  // this pixel.
  EXPECT_EQ(pixmap->pixel(2, 5)[0], 255) << "the stroke with an invalid dash pattern is solid";
}

TEST(Rasterizer, ImageCopiesAreKeptUntilMarkedDirty) {
  Image image;
  std::vector<std::uint8_t> red = {255, 0, 0, 255};
  image.data = make_data(red);
  image.width = image.height = 1;
  Scene scene;
  scene.draw_image(image, Affine::scale(10));
  Rasterizer raster;
  // Three frames of the same image must share one cached copy.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(raster.render(scene, kClear, 10, 10));
  EXPECT_EQ(raster.cached_images(), 1u);
  // Marking the data's id dirty drops its copy at once, without waiting for a render.
  raster.mark_image_dirty(image.data->id());
  EXPECT_EQ(raster.cached_images(), 0u);
  // Frames without the image let the copy go after a while.
  ASSERT_TRUE(raster.render(scene, kClear, 10, 10));
  // Renders of an empty scene age out the copy made by the render just before. Ten frames are
  // enough for it to be released here.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(raster.render(Scene{}, kClear, 10, 10));
  EXPECT_EQ(raster.cached_images(), 0u);
}

// An image that names the earlier image it was made from, and the rectangles
// changed since, is drawn exactly like the same pixels given afresh, whether the
// earlier copy is its parent, an older ancestor, or drawn in the same frame.
TEST(Rasterizer, ImageMadeFromAnEarlierOneDrawsLikeAFreshOne) {
  static constexpr std::uint32_t kSide = 8;
  auto image_of = [](std::shared_ptr<const ImageData> data) {
    Image image;
    image.data = std::move(data);
    image.width = image.height = kSide;
    return image;
  };
  // Writes value + 40 × channel into every channel of each pixel in the box, clipping the box's
  // far edges to kSide. A box reaching to 99 therefore stops at the image edge.
  auto paint = [](std::vector<std::uint8_t> px, ImageChange box, std::uint8_t value) {
    for (std::uint32_t y = box.y0; y < std::min(box.y1, kSide); ++y)
      for (std::uint32_t x = box.x0; x < std::min(box.x1, kSide); ++x)
        for (int c = 0; c < 4; ++c) px[(y * kSide + x) * 4 + c] = static_cast<std::uint8_t>(value + c * 40);
    return px;
  };
  std::vector<std::uint8_t> a_px(kSide * kSide * 4);
  // Multiplying the byte index by 7 modulo 251 makes most neighbouring bytes differ, so a wrong or
  // shifted copy shows up in the comparison.
  for (std::size_t i = 0; i < a_px.size(); ++i) a_px[i] = static_cast<std::uint8_t>(i * 7 % 251);
  const Image a = image_of(make_data(a_px));
  // b is a with one box repainted. Its ImageData records the change against a's id, so a cached
  // copy of a can be updated in place of a full upload.
  const ImageChange to_b{a.data->id(), 1, 2, 4, 5};
  const auto b_px = paint(a_px, to_b, 200);
  const Image b = image_of(std::make_shared<const ImageData>(b_px, std::vector{to_b}));
  const ImageChange to_c{b.data->id(), 5, 0, 99, 3};  // reaches past the image: clipped
  const auto c_px = paint(b_px, to_c, 30);
  // c lists both its own change from b and b's change from a, the newer first, so a copy still
  // holding a's pixels can be brought forward through both steps.
  const Image c = image_of(std::make_shared<const ImageData>(c_px, std::vector{to_c, to_b}));

  // Images are laid side by side, kSide apart, on a 2·kSide × kSide target. A failed render
  // returns an empty vector, so it cannot compare equal to a good one.
  auto draw = [](Rasterizer& raster, std::initializer_list<Image> images) {
    Scene scene;
    double x = 0;
    for (const Image& image : images) {
      scene.draw_image(image, Affine::translate(x, 0));
      x += kSide;
    }
    auto pixmap = raster.render(scene, kClear, 2 * kSide, kSide);
    EXPECT_TRUE(pixmap);
    return pixmap ? pixmap->data : std::vector<std::uint8_t>{};
  };
  // A new Rasterizer has no cached copies, so this gives the reference rendering of the pixels
  // uploaded afresh.
  auto fresh = [&](const std::vector<std::uint8_t>& px) {
    Rasterizer raster;
    return draw(raster, {image_of(make_data(px))});
  };

  {  // parent, then child: the parent's copy is brought up to date and re-keyed
    Rasterizer raster;
    draw(raster, {a});
    EXPECT_EQ(draw(raster, {b}), fresh(b_px));
    // The converted copy replaces a's, leaving one cached image, not two.
    EXPECT_EQ(raster.cached_images(), 1u);
  }
  {  // a grandchild drawn over the grandparent's copy: both steps converted
    Rasterizer raster;
    draw(raster, {a});
    EXPECT_EQ(draw(raster, {c}), fresh(c_px));
    EXPECT_EQ(raster.cached_images(), 1u);
  }
  {  // parent and child in one frame: the parent's copy is left alone
    Rasterizer raster;
    draw(raster, {a});
    Rasterizer both;
    // The expected output uses fresh data objects with no change history, on a separate
    // Rasterizer.
    const auto expected = draw(both, {image_of(make_data(a_px)), image_of(make_data(b_px))});
    EXPECT_EQ(draw(raster, {a, b}), expected);
    // Drawing a alone afterwards must still show a's pixels, proving its copy was not overwritten
    // while b was drawn.
    EXPECT_EQ(draw(raster, {a}), fresh(a_px));
  }
}

TEST(Scene, AppendPreMultipliesTransformsAndResetEmpties) {
  Scene sub;
  auto g = Gradient::linear({0, 0}, {1, 0}, {{0, kBlack}, {1, kWhite}});
  // The shape transform is translate(1, 2) and the brush transform is scale(3).
  sub.fill(FillRule::NonZero, Affine::translate(1, 2), g, Affine::scale(3), Rect{0, 0, 1, 1});
  Scene main;
  main.append(sub, Affine::scale(2));
  const Encoding& e = main.encoding();
  ASSERT_EQ(e.transforms.size(), 2u);
  // Appending prefixes scale(2): scale(2) · translate(1, 2) = {2, 0, 0, 2, 2, 4}.
  EXPECT_EQ(e.transforms[0].affine(), (Affine{2, 0, 0, 2, 2, 4}));
  // The brush entry is stored already composed with the shape transform: scale(2) · translate(1,
  // 2) · scale(3) = {6, 0, 0, 6, 2, 4}.
  EXPECT_EQ(e.transforms[1].affine(), (Affine{6, 0, 0, 6, 2, 4}));
  EXPECT_EQ(e.counters.paths, 1u);
  // The two gradient stops are copied into the main scene's resources with the path.
  EXPECT_EQ(e.resources.color_stops.size(), 2u);
  // reset() must clear transforms and counters as well as report the scene empty, so a reused
  // Scene carries nothing over.
  main.reset();
  EXPECT_TRUE(main.empty());
  EXPECT_EQ(main.encoding().transforms.size(), 0u);
  EXPECT_EQ(main.encoding().counters.paths, 0u);
}

}  // namespace
}  // namespace scene
