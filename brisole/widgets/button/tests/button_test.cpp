/*
 * Checks the button widget through its public builders. button_view must derive a border and a
 * white sheen from the background's luminance, and set a fixed layout, label, cursor, shadow and
 * click message. button_styled must keep the caller's style, and sheen_painter must draw nothing
 * for empty rects. The painting checks rasterise a view's painter over opaque black, so channel
 * values can be compared with the expected blend.
 */
#include "brisole_widget_button/button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_button;

namespace {

struct Clicked {
  int id = 0;
};

// Only the background varies between cases; the other palette fields stay fixed, so any border or
// sheen difference comes from the background alone.
ButtonPalette palette_with(scene::Color bg) {
  return {bg, scene::Color::rgba8(0x36, 0x40, 0x56), scene::Color::rgba8(0xd6, 0xde, 0xe8), 5.0};
}

// Runs the view's painter into a fresh scene for rect r and rasterises it onto a w × h pixmap
// cleared to opaque black, so a white overlay of alpha a reads back as about a × 255 in each
// colour channel.
scene::Pixmap paint(const bc::View& v, bc::NodeRect r, std::uint32_t w, std::uint32_t h) {
  scene::Scene s;
  brisole_text::Typesetter ts;
  v.painter()(s, ts, r);
  scene::Rasterizer raster;
  auto px = raster.render(s, {0, 0, 0, 1}, w, h);
  EXPECT_TRUE(px.has_value());
  return std::move(*px);
}

}  // namespace

TEST(Button, BorderAndSheenFollowTheBackgroundsDarkness) {
  struct Case {
    const char* name;
    scene::Color bg;
    float lum;
    std::array<int, 3> border;  // 8-bit
    float sheen_top, strip;
  };
  // Border values: the dark case moves 16 % toward white, 0x24 + 0.16 × (255 − 0x24) = 71.04 → 71.
  // The light case keeps 86 %, 0x6e × 0.86 = 94.6 → 95. The 0.6 tolerance covers that rounding.
  const std::vector<Case> cases = {
      // 16 % toward white
      {"dark #242a38", scene::Color::rgba8(0x24, 0x2a, 0x38), 0.164f, {71, 76, 88}, 0.200f, 0.387f},
      // 14 % toward black
      {"light #6e8cdc", scene::Color::rgba8(0x6e, 0x8c, 0xdc), 0.547f, {95, 120, 189}, 0.154f, 0.311f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(luminance(c.bg), c.lum, 0.001f);
    bc::View v = button_view("Aplicar", palette_with(c.bg), Clicked{7});
    const auto& border = v.rare()->border;
    ASSERT_TRUE(border.has_value());
    EXPECT_EQ(border->width, 1.0);
    EXPECT_NEAR(border->color.r * 255, c.border[0], 0.6);
    EXPECT_NEAR(border->color.g * 255, c.border[1], 0.6);
    EXPECT_NEAR(border->color.b * 255, c.border[2], 0.6);
    EXPECT_EQ(border->color.a, c.bg.a);

    // Probe the sheen on a 40 × 40 button over black: row 10 is half way down the first
    // half, where the white fades from the top alpha to nothing.
    auto px = paint(v, {0, 0, 40, 40}, 40, 40);
    // For the dark case: 0.200 × 0.5 × 255 × 0.975 ≈ 24.9, and the read value must be within 2 of
    // it.
    EXPECT_NEAR(px.pixel(20, 10)[0], c.sheen_top * 0.5f * 255 * (1 - 0.5f / 20), 2);
    EXPECT_LE(px.pixel(20, 20)[0], 1);  // the middle stop is transparent
    // The strip covers y 0.6 to 1.8: 0.8 of row 1 on top of the sheen there.
    const float row1 = c.sheen_top * (1 - 1.5f / 20);
    // White over white composes as 1 − (1 − a)(1 − b). For the dark case row1 = 0.185 and the
    // strip adds 0.387 × 0.8, giving about 0.437, or 111 in 8 bits.
    const float expect1 = 1 - (1 - row1) * (1 - c.strip * 0.8f);
    EXPECT_NEAR(px.pixel(20, 1)[0], expect1 * 255, 3);
    // Lower half darkens toward black 26/255, which over black changes nothing but alpha.
    EXPECT_EQ(px.pixel(20, 38)[3], 255);
  }
}

TEST(Button, ButtonViewFillsTheWidthIsThirtyHighAndCentred) {
  bc::View v = button_view("Guardar", palette_with(scene::Color::rgba8(0x24, 0x2a, 0x38)), Clicked{3});
  EXPECT_EQ(v.style().size.width, bc::Length(bc::percent(1.0f)));
  EXPECT_EQ(v.style().size.height, bc::Length(30.0f));
  EXPECT_EQ(v.style().padding.left, bc::LengthPercent(10.0f));
  EXPECT_EQ(v.style().padding.top, bc::LengthPercent(0.0f));
  EXPECT_EQ(v.style().align_items, bc::AlignItems::Center);
  EXPECT_EQ(v.style().justify_content, bc::AlignContent::Center);
  ASSERT_TRUE(v.text().has_value());
  EXPECT_EQ(v.text()->content, "Guardar");
  EXPECT_EQ(v.text()->size, 13.0f);
  EXPECT_EQ(v.text()->align, brisole_text::Alignment::Centre);
  EXPECT_EQ(v.semantics()->role, bc::semantics::Role::Button);
  EXPECT_EQ(tk::label_of(v), "Guardar");
  EXPECT_EQ(v.rare()->cursor, bc::CursorKind::Pointer);
  const auto& sh = v.rare()->shadow;
  ASSERT_TRUE(sh.has_value());
  EXPECT_EQ(*sh, (bc::Shadow{scene::Color::rgba8(0, 0, 0, 38), 5.0, 0.0, 1.5, -1.0}));
  const bc::OptMsg m = tk::click_text(v, "Guardar");
  auto* clicked = tk::as<Clicked>(m);
  ASSERT_NE(clicked, nullptr);
  EXPECT_EQ(clicked->id, 3);
}

TEST(Button, StyledKeepsTheCallersStyleAndAlignment) {
  bc::Style style;
  style.size = {64.0f, 22.0f};
  style.flex_grow = 2.0f;
  bc::View v = button_styled("Archivo", style, brisole_text::Alignment::Start,
                             palette_with(scene::Color::rgba8(0x6e, 0x8c, 0xdc)), Clicked{1});
  EXPECT_EQ(v.style(), style);
  EXPECT_EQ(v.text()->align, brisole_text::Alignment::Start);
}

TEST(Button, SheenSizes) {
  struct Case {
    const char* name;
    bc::NodeRect rect;
    std::size_t draws;
  };
  // Empty or negative rects draw nothing; any positive rect, even one only two pixels high, draws
  // the sheen and the strip as two draw tags.
  const std::vector<Case> cases = {
      {"zero width", {0, 0, 0, 30}, 0},
      {"zero height", {0, 0, 80, 0}, 0},
      {"negative", {0, 0, -4, 30}, 0},
      {"two high keeps the strip", {0, 0, 80, 2}, 2},
      {"normal", {5, 5, 80, 30}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene::Scene s;
    brisole_text::Typesetter ts;
    sheen_painter(5.0, 0.2f)(s, ts, c.rect);
    EXPECT_EQ(s.encoding().draw_tags.size(), c.draws);
  }
}
