// A kept frame drawn again and again as its scene flips between two versions:
// each raster redraws only where they differ. Shared by the scene and frame benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "scene/raster.h"
#include "scene/scene.h"

inline void raster_kept_flipping(benchmark::State& state, const scene::Scene& a, const scene::Scene& b,
                                 const scene::Color& base, std::uint32_t width, std::uint32_t height) {
  scene::Rasterizer raster;
  scene::KeptFrame frame;
  bool flip = false;
  double drawn = 0;
  for (auto _ : state) {
    flip = !flip;
    auto rects = raster.render(flip ? b : a, base, width, height, frame);
    if (!rects) state.SkipWithError(rects.error().text.c_str());
    drawn = 0;
    for (const scene::PixelRect& r : *rects) drawn += double(r.x1 - r.x0) * (r.y1 - r.y0);
  }
  // The share of the frame each raster draws again.
  state.counters["share_drawn"] = drawn / (double(width) * height);
}
