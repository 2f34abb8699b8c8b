// What the animation tests share: a mounted tree with real or hand-given rectangles, painting,
// rasterizing and pixel comparison with a tolerance.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_compositor/anim.h"
#include "brisole_compositor/mount.h"
#include "brisole_compositor/paint.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace anim_test {

namespace bc = brisole_compositor;
using bc::View;
using brisole_layout::Rect;
using namespace std::chrono_literals;
using Px = std::array<std::uint8_t, 4>;

// Colours are RGBA floats in 0..1, and kWhite is also the background `raster` renders over.
inline constexpr bc::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};
// A fixed instant 1000 s after the clock's epoch, which leaves room for earlier instants such as
// kT0 - 1s in the timing tests.
inline constexpr bc::anim::Instant kT0 = bc::anim::Instant{} + 1000s;

// One mounted frame. Without rectangles the tree is laid out in (width, height); with them, node
// i gets rects[i] (none: no rectangle).
struct Mount {
  brisole_layout::LayoutTree tree;
  bc::Mounted mounted;
  brisole_layout::ComputedLayout layout;

  // Lays the tree out from mounted.root in width × height. A failed compute records a test failure
  // and leaves layout empty, so `rect` then returns zero rectangles.
  explicit Mount(View v, float width = 200, float height = 100) {
    mounted = bc::render::montaje::mount(tree, std::move(v));
    auto l = tree.compute(mounted.root, width, height);
    EXPECT_TRUE(l.has_value());
    if (l) layout = std::move(*l);
  }
  // rects must hold one entry per mounted node in mount order. A size mismatch fails the test, but
  // the loop still fills the common prefix, and a nullopt entry leaves that node with no layout
  // entry.
  Mount(View v, const std::vector<std::optional<Rect>>& rects) {
    mounted = bc::render::montaje::mount(tree, std::move(v));
    EXPECT_EQ(rects.size(), mounted.nodes.size());
    for (std::size_t i = 0; i < rects.size() && i < mounted.nodes.size(); ++i)
      if (rects[i]) layout.insert(mounted.nodes[i].layout_node, *rects[i]);
  }

  std::vector<bc::MountedNode>& nodes() { return mounted.nodes; }
  bc::MountedNode& node(std::size_t i) { return mounted.nodes.at(i); }
  // A node without a layout entry yields a default Rect rather than failing; an index past the
  // node list throws from at().
  Rect rect(std::size_t i) { return layout.get(mounted.nodes.at(i).layout_node).value_or(Rect{}); }

  void paint(scene::Scene& s) {
    brisole_text::MEASURE_TS::with([&](brisole_text::Typesetter& ts) {
      bc::render::rango::paint_range(s, mounted.nodes, layout, ts, std::nullopt, std::nullopt, 0, mounted.nodes.size(),
                                     geometry::Affine::identity());
    });
  }
  // Uses the same typesetter source as `paint`; the frame tests call it after painting, so the
  // snapshots match the picture just painted.
  void store_live_exits(bc::anim::AnimRegistry& registry) {
    brisole_text::MEASURE_TS::with(
        [&](brisole_text::Typesetter& ts) { bc::anim::store_live_exits(registry, mounted.nodes, layout, ts); });
  }
};

// The default 200 × 100 matches the default Mount size. A failed render records a failure and
// returns an empty Pixmap.
inline scene::Pixmap raster(const scene::Scene& s, std::uint32_t w = 200, std::uint32_t h = 100) {
  scene::Rasterizer r;
  auto p = r.render(s, kWhite, w, h);
  EXPECT_TRUE(p.has_value());
  return p ? std::move(*p) : scene::Pixmap{};
}

// A colour over white at coverage `alpha`, as opaque 8-bit pixels.
inline Px over_white(bc::Color c, float alpha) {
  // Each channel is v·alpha + (1 − alpha), scaled to 255 and rounded; for red at 0.875 the green
  // channel is 0.125 × 255 = 31.875, which becomes 32.
  auto ch = [&](float v) { return std::uint8_t(std::lround((v * alpha + (1.0f - alpha)) * 255.0f)); };
  return {ch(c.r), ch(c.g), ch(c.b), 255};
}

// Checks all four channels against an absolute tolerance (2 of 255 by default) and reports both
// pixels on failure.
inline ::testing::AssertionResult near_px(const scene::Pixmap& pm, std::uint32_t x, std::uint32_t y, Px want,
                                          int tolerance = 2) {
  const Px got = pm.pixel(x, y);
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(got[i]) - int(want[i])) > tolerance)
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(got[0]) << ","
                                           << int(got[1]) << "," << int(got[2]) << "," << int(got[3]) << ", want "
                                           << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                                           << int(want[3]);
  return ::testing::AssertionSuccess();
}

}  // namespace anim_test
