/*
 * Tests the viewport maths that maps between view pixels and image pixels: the fit transform,
 * point mapping, the pan that keeps the cursor's image point fixed during a zoom, marquee
 * rectangles built from a drag, eyedropper sampling, and the stored canvas rectangle.
 */
#include <gtest/gtest.h>

#include "varnel/viewport.h"

namespace {

using namespace varnel::viewport;

TEST(Viewport, FitCentresAndMapsPoints) {
  const auto t = transform_lienzo(512, 320, 1024, 640, 1, 0, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (Transform{2.0, 0.0, 0.0}));
  // At scale 2 with no offset, view point (10, 10) maps to image point (5, 5).
  EXPECT_EQ(local_a_imagen(10, 10, 1024, 640, 512, 320, 1, 0, 0), (std::pair{5.0, 5.0}));
  // In a 1000 × 320 view the scale is 1, and the 488 spare pixels of width are split evenly,
  // giving an x offset of 244.
  EXPECT_EQ(transform_lienzo(512, 320, 1000, 320, 1, 0, 0), (Transform{1.0, 244.0, 0.0}));
  // Degenerate sizes give nothing, never a division by zero.
  EXPECT_FALSE(transform_lienzo(0, 320, 1000, 320, 1, 0, 0));
  EXPECT_FALSE(transform_lienzo(512, 320, 0, 320, 1, 0, 0));
  EXPECT_TRUE(transform_lienzo(512, 320, 100, 100, -1, 0, 0));  // a bad zoom is not refused here...
  EXPECT_FALSE(local_a_imagen(1, 1, 100, 100, 512, 320, -1, 0, 0));  // ...but maps no point
  EXPECT_FALSE(local_a_imagen(1, 1, 100, -5, 512, 320, 1, 0, 0));
}

TEST(Viewport, ZoomAboutTheCursorKeepsItsImagePoint) {
  const Rect rect{0, 0, 1024, 640};
  EXPECT_EQ(pan_para_zoom_a_cursor(512, 320, rect, 512, 320, 1, 2, {0, 0}), (std::pair{0.0f, 0.0f}));
  // Zooming from 1 to 2 about the view corner needs a pan of (512, 320), half the view size.
  EXPECT_EQ(pan_para_zoom_a_cursor(512, 320, rect, 0, 0, 1, 2, {0, 0}), (std::pair{512.0f, 320.0f}));
  // A zero-width rectangle, or the zero starting zoom on the next line, leaves the old pan
  // unchanged.
  EXPECT_EQ(pan_para_zoom_a_cursor(512, 320, Rect{0, 0, 0, 640}, 0, 0, 1, 2, {3, 4}), (std::pair{3.0f, 4.0f}));
  EXPECT_EQ(pan_para_zoom_a_cursor(512, 320, rect, 0, 0, 0, 2, {3, 4}), (std::pair{3.0f, 4.0f}));
  // Any anchor: the image point under the cursor is the same before and after.
  const Rect r2{30, 40, 800, 500};
  const auto pan = pan_para_zoom_a_cursor(512, 320, r2, 300, 250, 1.5f, 3.1f, {7, -9});
  const auto antes = local_a_imagen(300 - 30, 250 - 40, 800, 500, 512, 320, 1.5f, 7, -9);
  const auto despues = local_a_imagen(300 - 30, 250 - 40, 800, 500, 512, 320, 3.1f, pan.first, pan.second);
  ASSERT_TRUE(antes && despues);
  EXPECT_NEAR(antes->first, despues->first, 1e-3);
  EXPECT_NEAR(antes->second, despues->second, 1e-3);
}

TEST(Viewport, MarqueeRectangles) {
  // 512 × 320 in a 512 × 320 view: one view pixel per image pixel.
  auto drag = [](std::int32_t sx, std::int32_t sy, float u, float v) {
    return varnel::model::MarcoArrastre{true, sx, sy, u, v, 512, 320};
  };
  using R = varnel::model::RectSeleccion;
  // The far edge is rounded up, so 14.2 and 12.5 become 15 and 13 and every pixel the drag touches
  // is covered.
  EXPECT_EQ(rect_imagen_desde_drag(drag(10, 10, 14.2f, 12.5f), 512, 320, 1, 0, 0), (R{10, 10, 15, 13}));
  // A backward drag is put in order, with the start floored to (5, 6).
  EXPECT_EQ(rect_imagen_desde_drag(drag(10, 10, 5.3f, 6.9f), 512, 320, 1, 0, 0), (R{5, 6, 10, 10}));
  EXPECT_EQ(rect_imagen_desde_drag(drag(-5, 10, -20, 30), 512, 320, 1, 0, 0), std::nullopt);
  // The rectangle is clamped to the image bounds.
  EXPECT_EQ(rect_imagen_desde_drag(drag(500, 300, 900, 900), 512, 320, 1, 0, 0), (R{500, 300, 512, 320}));
  EXPECT_EQ(rect_imagen_desde_drag(drag(10, 10, 10, 10), 512, 320, 1, 0, 0), std::nullopt);
  EXPECT_EQ(rect_imagen_desde_drag(drag(10, 10, 14, 14), 0, 320, 1, 0, 0), std::nullopt);
}

TEST(Viewport, EyedropperInsideOnly) {
  std::vector<std::uint8_t> px(4 * 2 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i);
  // A 4 × 2 image in a 4 × 2 view.
  EXPECT_EQ(recoger_color_en(px, 4, 2, 3.5f, 1.5f, 4, 2, 1, 0, 0), (std::array<std::uint8_t, 4>{28, 29, 30, 31}));
  EXPECT_EQ(recoger_color_en(px, 4, 2, 0, 0, 4, 2, 1, 0, 0), (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
  for (auto [x, y] : {std::pair{-0.5f, 1.0f}, {1.0f, -0.1f}, {4.0f, 1.0f}, {1.0f, 2.0f}}) {
    EXPECT_FALSE(recoger_color_en(px, 4, 2, x, y, 4, 2, 1, 0, 0)) << x << "," << y;
  }
  // 20 bytes are fewer than the 4·2·4 = 32 that the image needs, so nothing is sampled.
  EXPECT_FALSE(recoger_color_en(std::span(px).first(20), 4, 2, 3.5f, 1.5f, 4, 2, 1, 0, 0));
}

TEST(Viewport, CanvasRectangleRecord) {
  EXPECT_FALSE(lienzo_rect_get());  // nothing painted yet: the wheel does nothing
  lienzo_rect_set({1, 2, 3, 4});
  EXPECT_EQ(lienzo_rect_get(), (Rect{1, 2, 3, 4}));
}

}  // namespace
