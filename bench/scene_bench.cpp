// A 1180 × 720 frame of 500 mixed shapes (fills, rounded rectangles with
// borders, gradients, ellipses, clip layers, shadows) and 200 short
// glyph-like paths, rasterized on one core. The goal is under 8 ms. Baselines
// in the same run: copying the frame's bytes, and fingerprinting the scene.
// The same frame kept and drawn again after one shape changed colour, beside
// the whole frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "brisole_raster/huella.h"
#include "kept_frame.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace {

using geometry::Affine;
using geometry::BezPath;
using geometry::Rect;
using geometry::RoundedRect;
using geometry::RoundedRectRadii;
using scene::Color;
using scene::FillRule;

constexpr std::uint32_t kWidth = 1180, kHeight = 720;

// `changed` recolours one of the shapes.
scene::Scene build_frame(int changed = 0) {
  std::mt19937 rng(1234);
  auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto color = [&](float alpha) {
    return Color{static_cast<float>(uni(0, 1)), static_cast<float>(uni(0, 1)), static_cast<float>(uni(0, 1)), alpha};
  };
  scene::Scene s;
  for (int i = 0; i < 500; ++i) {
    double x = uni(0, kWidth - 40), y = uni(0, kHeight - 30), w = uni(8, 160), h = uni(8, 60);
    Rect r{x, y, x + w, y + h};
    switch (i % 10) {
      case 0:  // a card with a shadow
        s.draw_blurred_rounded_rect(Affine{}, Rect{x, y + 2, x + w, y + h + 2}, Color{0, 0, 0, 0.3f}, 6, 4);
        s.fill(FillRule::NonZero, Affine{}, color(1), std::nullopt, RoundedRect(r, 6));
        break;
      case 1:
      case 2:
      {
        const Color c = color(1);  // drawn from the generator either way, so that the rest stays the same
        s.fill(FillRule::NonZero, Affine{}, i == 201 && changed % 2 ? Color{1, 0, 0, 1} : c, std::nullopt, r);
        break;
      }
      case 3: {
        geometry::Stroke st;
        st.width = 1;
        s.fill(FillRule::NonZero, Affine{}, color(1), std::nullopt, RoundedRect(r, RoundedRectRadii{8, 8, 0, 0}));
        s.stroke(st, Affine{}, color(1), std::nullopt, RoundedRect(r.inset(0.5), RoundedRectRadii{8, 8, 0, 0}));
        break;
      }
      case 4:
        s.fill(FillRule::NonZero, Affine{},
               scene::Gradient::linear({0, 0}, {1, 0}, {{0, color(1)}, {1, color(1)}}),
               Affine{w, 0, 0, h, x, y}, r);
        break;
      case 5:
        s.fill(FillRule::NonZero, Affine{}, color(0.8f), std::nullopt,
               geometry::Ellipse{{x + w / 2, y + h / 2}, w / 2, h / 2});
        break;
      case 6: {  // a clipped group with two children
        s.push_layer({}, 1.0f, Affine{}, RoundedRect(r, 4));
        s.fill(FillRule::NonZero, Affine{}, color(1), std::nullopt, r);
        s.fill(FillRule::NonZero, Affine{}, color(0.5f), std::nullopt, Rect{x, y, x + w / 2, y + h});
        s.pop_layer();
        break;
      }
      case 7:
        s.fill(FillRule::NonZero, Affine::translate(x, y) * Affine::rotate(0.3), color(1), std::nullopt,
               Rect{0, 0, w, h});
        break;
      case 8: {
        geometry::Stroke st;
        st.width = 2;
        BezPath p;
        p.move_to({x, y});
        p.curve_to({x + w / 3, y + h}, {x + 2 * w / 3, y - h}, {x + w, y + h / 2});
        s.stroke(st, Affine{}, color(1), std::nullopt, p);
        break;
      }
      default:
        s.fill(FillRule::NonZero, Affine{}, color(0.6f), std::nullopt, RoundedRect(r, 3));
        break;
    }
  }
  for (int i = 0; i < 200; ++i) {
    double x = uni(0, kWidth - 12), y = uni(12, kHeight);
    BezPath g;  // an "o"-like and an "n"-like contour, about 9 px tall
    g.move_to({0, 0});
    g.quad_to({0, -9}, {4, -9});
    g.quad_to({8, -9}, {8, 0});
    g.line_to({6.5, 0});
    g.quad_to({6.5, -7.5}, {4, -7.5});
    g.quad_to({1.5, -7.5}, {1.5, 0});
    g.close_path();
    s.fill(FillRule::NonZero, Affine::translate(x, y), Color{0.1f, 0.1f, 0.1f, 1}, std::nullopt, g);
  }
  return s;
}

void BM_RasterizeFrame(benchmark::State& state) {
  scene::Scene s = build_frame();
  scene::Rasterizer raster;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    auto result = raster.render(s, Color{0.95f, 0.95f, 0.95f, 1}, kWidth, kHeight, out);
    if (!result) state.SkipWithError(result.error().text.c_str());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RasterizeFrame)->Unit(benchmark::kMillisecond);

// The first frame of a rasterizer: no shadow masks, images or outlines kept yet.
void BM_RasterizeFrameCold(benchmark::State& state) {
  scene::Scene s = build_frame();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    scene::Rasterizer raster;
    auto result = raster.render(s, Color{0.95f, 0.95f, 0.95f, 1}, kWidth, kHeight, out);
    if (!result) state.SkipWithError(result.error().text.c_str());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RasterizeFrameCold)->Unit(benchmark::kMillisecond);

// A kept frame after one shape changed colour: only where the two scenes differ is drawn again.
// Baseline: BM_RasterizeFrame.
void BM_RasterizeKeptFrameOneShapeChanged(benchmark::State& state) {
  raster_kept_flipping(state, build_frame(0), build_frame(1), Color{0.95f, 0.95f, 0.95f, 1}, kWidth, kHeight);
}
BENCHMARK(BM_RasterizeKeptFrameOneShapeChanged)->Unit(benchmark::kMillisecond);

void BM_RecordFrame(benchmark::State& state) {
  for (auto _ : state) {
    scene::Scene s = build_frame();
    benchmark::DoNotOptimize(s.encoding().draw_tags.data());
  }
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond);

void BM_FingerprintFrame(benchmark::State& state) {
  scene::Scene s = build_frame();
  for (auto _ : state) benchmark::DoNotOptimize(brisole_raster::huella::huella_escena(s));
}
BENCHMARK(BM_FingerprintFrame)->Unit(benchmark::kMicrosecond);

// Baseline: the fixed cost of a frame (clearing to the base colour and
// converting to RGBA), with nothing drawn.
void BM_RasterizeEmptyFrame(benchmark::State& state) {
  scene::Scene s;
  scene::Rasterizer raster;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    auto result = raster.render(s, Color{0.95f, 0.95f, 0.95f, 1}, kWidth, kHeight, out);
    if (!result) state.SkipWithError(result.error().text.c_str());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RasterizeEmptyFrame)->Unit(benchmark::kMillisecond);

// Baseline: copying the frame's bytes once.
void BM_CopyFrameBytes(benchmark::State& state) {
  std::vector<std::uint8_t> a(static_cast<std::size_t>(kWidth) * kHeight * 4, 7), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_CopyFrameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
