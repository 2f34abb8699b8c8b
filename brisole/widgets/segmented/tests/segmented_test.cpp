/*
 * Tests the segmented control's selection styling and per-segment messages, out-of-range and empty
 * input, and the sheen painted into a rasterised scene. Clicks go through the testkit by visible
 * label, and `Pick` carries the clicked index back.
 */
#include "brisole_widget_segmented/segmented.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "brisole_compositor/testkit.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_segmented;

namespace {

struct Pick {
  std::size_t index = 0;
};

const SegmentedPalette kPalette{scene::Color::rgba8(0x12, 0x16, 0x1e), scene::Color::rgba8(0x36, 0x40, 0x56),
                                scene::Color::rgba8(255, 255, 255), scene::Color::rgba8(0x8c, 0x98, 0xaa),
                                scene::Color::rgba8(0x24, 0x2c, 0x3c)};
const std::array<std::string_view, 3> kOptions = {"Dentro", "Fuera", "Auto"};

}  // namespace

TEST(Segmented, SelectedSegmentAndMessages) {
  // Counting calls shows that `segmented_view` builds every message once per option, before any
  // click.
  int calls = 0;
  PickFn pick = [&calls](std::size_t i) -> bc::Msg {
    ++calls;
    return Pick{i};
  };
  bc::View v = segmented_view(kOptions, 1, pick, kPalette);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(v.style().size.height, bc::Length(28.0f));
  EXPECT_EQ(v.background(), kPalette.track);
  ASSERT_EQ(v.children().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const bc::View& seg = v.children()[i];
    const bool sel = i == 1;
    EXPECT_EQ(seg.semantics()->role, bc::semantics::Role::Tab);
    EXPECT_EQ(seg.semantics()->pressed, sel);
    EXPECT_EQ(seg.text()->color, sel ? kPalette.selected_text : kPalette.text);
    EXPECT_EQ(seg.background().has_value(), sel);
    EXPECT_EQ(seg.hover_background().has_value(), !sel);
    EXPECT_EQ(static_cast<bool>(seg.painter()), sel);
    EXPECT_EQ(seg.style().flex_grow, 1.0f);
    // Clicking by label checks that each segment sends the message built for its own index.
    const bc::OptMsg m = tk::click_text(v, kOptions[i]);
    auto* p = tk::as<Pick>(m);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->index, i);
  }
}

TEST(Segmented, OutOfRangeSelectionAndEmptyOptions) {
  PickFn pick = [](std::size_t i) -> bc::Msg { return Pick{i}; };
  // Index 5 is past the three options, so no segment gets the selected background.
  bc::View v = segmented_view(kOptions, 5, pick, kPalette);
  for (const auto& seg : v.children()) EXPECT_FALSE(seg.background().has_value());
  bc::View empty = segmented_view({}, 0, pick, kPalette);
  EXPECT_TRUE(empty.children().empty());
  EXPECT_EQ(empty.style().size.height, bc::Length(28.0f));
}

TEST(Segmented, SheenCoversOnlyTheUpperHalf) {
  scene::Scene s;
  brisole_text::Typesetter ts;
  selected_sheen()(s, ts, {0, 0, 20, 20});
  auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 20, 20);
  ASSERT_TRUE(px.has_value());
  // The top row's pixel centre is 0.5 px into the 10 px ramp, so red is about 28 × 0.95; the
  // tolerance of 1.5 allows for rounding.
  EXPECT_NEAR(px->pixel(10, 0)[0], 28 * (1 - 0.5 / 10), 1.5);
  // Row 12 lies below the ramp's end at half height, so nothing shows there.
  EXPECT_EQ(px->pixel(10, 12)[0], 0);
  scene::Scene none;
  // A zero-height rect adds nothing to the scene.
  selected_sheen()(none, ts, {0, 0, 20, 0});
  EXPECT_TRUE(none.empty());
}
