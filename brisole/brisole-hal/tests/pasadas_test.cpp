/*
 * Compares the GPU compositing passes (blur, colour-matrix filter and overlay composite) with the
 * CPU reference in referencia, allowing a difference of one per channel. It also checks the pure
 * helpers that turn rectangles into clipped pixel regions, blur radii and normalized device
 * coordinates, and back again. Each GPU case uploads a pattern into a target texture, records one
 * or more passes into a single encoder, submits it and reads the target back. The same operations
 * run on a CPU copy for comparison. changed_outside then confirms that no pixel outside the area
 * the passes may touch has moved.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brisole_hal/pasadas.h"
#include "gpu_support.h"

namespace brisole_hal {
namespace {

using test_support::max_diff;
using test_support::pattern;
using test_support::read_back;
using test_support::shared_hal;
using test_support::texture_with;

// Used to check that a NaN rectangle coordinate yields no region.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Pixels outside `region` of a W-wide image that differ between a and b.
int changed_outside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::uint32_t w,
                    std::optional<gpu::Region> region) {
  int n = 0;
  // Pixels are 4 bytes each in row-major order, so the loop steps one pixel at a time.
  for (std::size_t i = 0; i < a.size(); i += 4) {
    // Pixel index i/4 splits into column and row: with w = 96, i = 400 is pixel 100, so x = 4 and
    // y = 1.
    const auto x = static_cast<std::uint32_t>((i / 4) % w), y = static_cast<std::uint32_t>((i / 4) / w);
    // With no region every pixel counts as outside, so any change at all is counted.
    const bool inside = region && x >= region->x && x < region->x + region->width && y >= region->y &&
                        y < region->y + region->height;
    // A pixel counts once however many of its four channels differ.
    if (!inside && (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3])) ++n;
  }
  return n;
}

TEST(Pasadas, ClipRadiusAndNdcTables) {
  struct Clip {
    RectF rect;
    std::optional<gpu::Region> expected;
  };
  // Clipping to a 100 × 50 target truncates both ends before clamping. For the second case, 10.7 +
  // 30.9 = 41.6 ends at 41, so width is 41 − 10 = 31, and 5.2 + 40.1 = 45.3 gives height 45 − 5 =
  // 40. {90, 40, 50, 50} ends at 140 and 90, cut to 100 and 50, which leaves 10 × 10. An empty
  // result is nullopt.
  const std::vector<Clip> clips = {
      {{10, 5, 30, 40}, gpu::Region{10, 5, 30, 40}},
      {{10.7f, 5.2f, 30.9f, 40.1f}, gpu::Region{10, 5, 31, 40}},  // ends truncated, not rounded
      {{-10, -5, 30, 20}, gpu::Region{0, 0, 20, 15}},               // hangs over the left and top edges
      {{90, 40, 50, 50}, gpu::Region{90, 40, 10, 10}},              // cut at W and H
      {{-50, 10, 20, 20}, std::nullopt},                            // entirely left of the target
      {{120, 10, 20, 20}, std::nullopt},
      {{10, 10, 0, 20}, std::nullopt},
      {{kNaN, 0, 10, 10}, std::nullopt},  // NaN gives 0 on both ends
      {{0, 0, std::numeric_limits<float>::infinity(), 1e30f}, gpu::Region{0, 0, 100, 50}},
  };
  for (const Clip& c : clips) {
    SCOPED_TRACE(std::to_string(c.rect.x) + "," + std::to_string(c.rect.y));
    auto got = recorte_en_target(100, 50, c.rect);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->x, c.expected->x);
      EXPECT_EQ(got->y, c.expected->y);
      EXPECT_EQ(got->width, c.expected->width);
      EXPECT_EQ(got->height, c.expected->height);
    }
  }
  // A target of zero width yields no region, even for a rectangle at the origin.
  EXPECT_FALSE(recorte_en_target(0, 50, {0, 0, 10, 10}));

  // These expectations fit three times sigma rounded up and capped at 32: 0.5 gives 1.5 then 2, 10
  // gives 30, and 11 gives 33, cut to 32.
  EXPECT_EQ(radio_blur(0.5f), 2);
  EXPECT_EQ(radio_blur(10.0f), 30);
  EXPECT_EQ(radio_blur(11.0f), 32);
  EXPECT_EQ(radio_blur(1000.0f), 32);

  // Ndc holds left, top, right and bottom with y pointing up, so the full target maps to −1, 1, 1,
  // −1.
  const Ndc whole = ndc_de_rect({0, 0, 640, 480}, 640, 480);
  EXPECT_EQ(whole, (Ndc{-1, 1, 1, -1}));
  // For {10, 20, 100, 50} in 200 × 100: left is 10/200·2 − 1 = −0.9, top is 1 − 20/100·2 = 0.6,
  // right is 110/200·2 − 1 = 0.1 and bottom is 1 − 70/100·2 = −0.4.
  const Ndc box = ndc_de_rect({10, 20, 100, 50}, 200, 100);
  const Ndc expected{-0.9f, 0.6f, 0.1f, -0.4f};
  // Compared with a tolerance because the divisions are not exact in float.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(box[i], expected[i], 1e-6f) << i;
  // A zero-sized target counts as 1 × 1.
  EXPECT_EQ(ndc_de_rect({0, 0, 1, 1}, 0, 0), (Ndc{-1, 1, 1, -1}));
  // cobertura_ndc maps the box back to pixels and recovers the original 10, 20, 100, 50.
  auto covered = cobertura_ndc(box, 200, 100);
  ASSERT_TRUE(covered);
  EXPECT_EQ(covered->x, 10u);
  EXPECT_EQ(covered->y, 20u);
  EXPECT_EQ(covered->width, 100u);
  EXPECT_EQ(covered->height, 50u);
  // Left edge −3 and right edge −2 both lie left of −1, so no pixel is covered.
  EXPECT_FALSE(cobertura_ndc({-3, 1, -2, -1}, 200, 100));  // left of the target

  struct Blend {
    std::optional<std::string_view> value;
    OverlayBlend expected;
  };
  // The blend name is trimmed of ASCII and Unicode spaces and matched without regard to case.
  // Anything else gives Premultiplied, including no value, an empty one or extra words.
  const std::vector<Blend> blends = {
      {std::nullopt, OverlayBlend::Premultiplied},     {"straight", OverlayBlend::Straight},
      {"  STRAIGHT \t", OverlayBlend::Straight},       {"\u00a0StRaIgHt\u2003", OverlayBlend::Straight},
      {"straight!", OverlayBlend::Premultiplied},      {"straight alpha", OverlayBlend::Premultiplied},
      {"premultiplied", OverlayBlend::Premultiplied},  {"", OverlayBlend::Premultiplied},
  };
  for (const Blend& b : blends) EXPECT_EQ(parse_overlay_blend(b.value), b.expected) << (b.value ? *b.value : "unset");
}

TEST(Pasadas, BlurMatchesTheCpuReference) {
  NEED_VULKAN();
  const Hal& hal = *shared_hal();
  // One compositor serves every case, so its kept scratch carries over between cases and between
  // blurs in one encoder.
  auto blur = BlurCompositor::create(hal.device);
  ASSERT_TRUE(blur.has_value()) << blur.error();
  const std::uint32_t w = 96, h = 64;
  struct Case {
    std::string name;
    std::vector<std::pair<RectF, float>> blurs;  // recorded into one encoder, in order
  };
  const std::vector<Case> cases = {
      {"inside, sigma 0.5", {{{20, 10, 40, 30}, 0.5f}}},
      {"inside, sigma 3", {{{20, 10, 40, 30}, 3.0f}}},
      {"wide kernel, sigma 11", {{{8, 8, 80, 48}, 11.0f}}},
      {"over the left and top edges", {{{-10, -6, 40, 30}, 4.0f}}},
      {"past the right and bottom edges", {{{70, 40, 100, 100}, 4.0f}}},
      {"the whole target", {{{0, 0, 96, 64}, 6.0f}}},
      // The second blur's vertical pass reads rows the first one left in the
      // scratch: it must read the target's own rows, not them.
      {"two blurs in one encoder", {{{0, 0, 48, 20}, 5.0f}, {{10, 24, 60, 30}, 2.0f}}},
      {"entirely outside", {{{-60, 10, 40, 30}, 4.0f}}},
      {"sigma 0 and negative do nothing", {{{10, 10, 40, 30}, 0.0f}, {{10, 10, 40, 30}, -2.0f}}},
  };
  // Scratch buffer for the CPU reference, reused across all its calls.
  std::vector<std::uint8_t> scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> original = pattern(w, h, 7);
    gpu::Texture target = texture_with(hal, w, h, original);
    auto encoder = hal.device.create_encoder("test-blur");
    std::vector<std::uint8_t> expected = original;
    std::optional<gpu::Region> touched;
    // GPU and CPU get the same rectangles in the same order, because later blurs read pixels that
    // earlier ones changed.
    for (const auto& [rect, sigma] : c.blurs) {
      blur->blur(hal.device, hal.queue, encoder, target, w, h, rect, sigma);
      referencia::blur(expected, w, h, rect, sigma, scratch);
      // A sigma of 0 or below is expected to leave pixels alone, so it adds nothing to the touched
      // box.
      if (sigma > 0) {
        if (auto r = recorte_en_target(w, h, rect)) {
          // One box over every blurred rectangle, for the outside check.
          if (!touched) {
            touched = r;
          } else {
            // The union of two boxes takes the far corners: for {0,0,48,20} and {10,24,60,30}
            // these are max(48,70) = 70 and max(20,54) = 54, giving x 0, y 0, width 70, height 54.
            const auto x1 = std::max(touched->x + touched->width, r->x + r->width);
            const auto y1 = std::max(touched->y + touched->height, r->y + r->height);
            touched->x = std::min(touched->x, r->x);
            touched->y = std::min(touched->y, r->y);
            touched->width = x1 - touched->x;
            touched->height = y1 - touched->y;
          }
        }
      }
    }
    // Recording errors surface on the encoder; checking them before submit makes a failing case
    // name its error.
    ASSERT_FALSE(encoder.error()) << encoder.error()->text;
    ASSERT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
    const std::vector<std::uint8_t> got = read_back(hal, target);
    const auto d = max_diff(got, expected);
    // A rounding difference of one per channel is allowed, and the message turns the byte index
    // into pixel and channel.
    EXPECT_LE(d.max, 1) << "pixel " << d.at / 4 << " channel " << d.at % 4;
    // Pixels outside the union of clipped rectangles must match the original exactly.
    EXPECT_EQ(changed_outside(got, original, w, touched), 0);
    // With nothing blurred (every rectangle outside, or sigma ≤ 0) the whole image must be
    // unchanged.
    if (!touched) {
      EXPECT_EQ(got, original);
    }
  }
  // A flat colour stays flat under a blur, up to its rectangle's edges: the
  // vertical pass must not read rows the horizontal pass never wrote (zero in
  // a new scratch, another rectangle's leftovers in a kept one).
  {
    std::vector<std::uint8_t> flat(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4) {
      flat[i] = 200, flat[i + 1] = 100, flat[i + 2] = 50, flat[i + 3] = 255;
    }
    // A new compositor, so its scratch starts fresh rather than holding rows from a previous
    // rectangle.
    auto fresh = BlurCompositor::create(hal.device);
    ASSERT_TRUE(fresh.has_value());
    gpu::Texture target = texture_with(hal, w, h, flat);
    auto encoder = hal.device.create_encoder("test-blur-flat");
    fresh->blur(hal.device, hal.queue, encoder, target, w, h, {20, 20, 40, 20}, 5.0f);
    ASSERT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
    // Edge darkening or stray colour from unwritten scratch rows would exceed the tolerance of
    // one.
    EXPECT_LE(max_diff(read_back(hal, target), flat).max, 1);
  }

  // One scratch for the target size; another size replaces it.
  EXPECT_EQ(blur->scratch_size(), (std::array<std::uint32_t, 2>{w, h}));
  gpu::Texture small = texture_with(hal, 32, 16, pattern(32, 16, 3));
  auto encoder = hal.device.create_encoder("test-blur-resize");
  // A blur on a 32 × 16 target makes the compositor replace its scratch with one of that size.
  blur->blur(hal.device, hal.queue, encoder, small, 32, 16, {0, 0, 32, 16}, 2.0f);
  ASSERT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
  EXPECT_EQ(blur->scratch_size(), (std::array<std::uint32_t, 2>{32, 16}));
}

TEST(Pasadas, ColorFilterMatchesTheCpuReference) {
  NEED_VULKAN();
  const Hal& hal = *shared_hal();
  auto filter = ColorFilterCompositor::create(hal.device);
  ASSERT_TRUE(filter.has_value()) << filter.error();
  const std::uint32_t w = 64, h = 40;
  using M = std::array<float, 20>;
  // The 20 floats are four rows of five, one per output channel: coefficients for the four input
  // channels, then a bias. Identity has 1 on the diagonal and zero bias.
  const M identity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  // Each colour row is −c + 1, so 0 maps to 1 and 1 to 0, while the alpha row keeps alpha.
  const M invert{-1, 0, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0, -1, 0, 1, 0, 0, 0, 1, 0};
  // Biases of +0.8 on red and −0.8 on green push values past 1 and below 0, which tests clamping.
  const M saturate{1, 0, 0, 0, 0.8f, 0, 1, 0, 0, -0.8f, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  // Each colour row mixes the three colour channels into the same grey value, and alpha becomes
  // 0.5·a + 0.1.
  const M mixing{0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0, 0, 0, 0.5f, 0.1f};
  struct Case {
    std::string name;
    M matrix;
    RectF rect;
  };
  // The grey case's rectangle hangs off the left and bottom and is clipped to x 0–22, y 20–40. The
  // last case starts at x = 64 on a 64-wide target, so clipping leaves nothing.
  const std::vector<Case> cases = {
      {"identity", identity, {5, 5, 40, 20}},
      {"invert keeps alpha", invert, {5, 5, 40, 20}},
      {"bias past 1 and below 0", saturate, {0, 0, 64, 40}},
      {"grey mix, alpha scaled and offset", mixing, {-8, 20, 30, 40}},
      {"outside", invert, {64, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> original = pattern(w, h, 11, false);
    gpu::Texture target = texture_with(hal, w, h, original);
    auto encoder = hal.device.create_encoder("test-color-filter");
    filter->apply(hal.device, hal.queue, encoder, target, w, h, c.rect, c.matrix);
    ASSERT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
    const std::vector<std::uint8_t> got = read_back(hal, target);
    std::vector<std::uint8_t> expected = original;
    referencia::color_filter(expected, w, h, c.rect, c.matrix);
    const auto d = max_diff(got, expected);
    EXPECT_LE(d.max, 1) << "pixel " << d.at / 4 << " channel " << d.at % 4;
    // Nothing may change outside the clipped rectangle; in the outside case the region is empty,
    // so every pixel must stay as it was.
    EXPECT_EQ(changed_outside(got, original, w, recorte_en_target(w, h, c.rect)), 0);
  }
  // The CPU reference itself: identity changes nothing; inversion is 255 − c with alpha kept;
  // the bias row clamps at 1 and 0.
  std::vector<std::uint8_t> px = {10, 200, 128, 77};
  referencia::color_filter(px, 1, 1, {0, 0, 1, 1}, identity);
  EXPECT_EQ(px, (std::vector<std::uint8_t>{10, 200, 128, 77}));
  referencia::color_filter(px, 1, 1, {0, 0, 1, 1}, invert);
  // Inversion in 8 bits gives 255 − 10 = 245, 255 − 200 = 55 and 255 − 128 = 127, with alpha 77
  // kept.
  EXPECT_EQ(px, (std::vector<std::uint8_t>{245, 55, 127, 77}));
  referencia::color_filter(px, 1, 1, {0, 0, 1, 1}, saturate);
  // Starting from the inverted pixel, red 245/255 + 0.8 exceeds 1 and clamps to 255. Green 55/255
  // − 0.8 is negative and clamps to 0. Blue and alpha pass through.
  EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 0, 127, 77}));
}

TEST(Pasadas, OverlayCompositeMatchesTheCpuReference) {
  NEED_VULKAN();
  const Hal& hal = *shared_hal();
  const std::uint32_t w = 200, h = 100;
  struct Case {
    std::string name;
    OverlayBlend blend;
    std::uint32_t sw, sh;
    std::vector<RectF> rects;  // composites recorded into one encoder
    bool whole = false;
  };
  // The stretched case draws a 25 × 10 source over 100 × 40 pixels, four times larger in each
  // direction. The fractional case puts edges partway through pixels.
  const std::vector<Case> cases = {
      {"premultiplied, same size", OverlayBlend::Premultiplied, 100, 50, {{10, 20, 100, 50}}},
      {"straight, same size", OverlayBlend::Straight, 100, 50, {{10, 20, 100, 50}}},
      {"stretched 4x", OverlayBlend::Premultiplied, 25, 10, {{30, 10, 100, 40}}},
      {"fractional edges", OverlayBlend::Premultiplied, 33, 17, {{10.25f, 20.75f, 90.5f, 40.5f}}},
      {"partly off the target", OverlayBlend::Straight, 50, 50, {{-20, 70, 50, 50}}},
      {"two rectangles in one encoder", OverlayBlend::Premultiplied, 32, 32, {{0, 0, 32, 32}, {150, 60, 40, 30}}},
      {"whole target", OverlayBlend::Premultiplied, 200, 100, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A compositor is made per case because its blend mode is fixed when it is created.
    auto compositor = OverlayCompositor::create(hal.device, c.blend);
    ASSERT_TRUE(compositor.has_value()) << compositor.error();
    const std::vector<std::uint8_t> original = pattern(w, h, 5);
    // The fourth pattern argument follows the blend, so premultiplied cases get a source built for
    // that mode.
    const std::vector<std::uint8_t> source = pattern(c.sw, c.sh, 9, c.blend == OverlayBlend::Premultiplied);
    gpu::Texture target = texture_with(hal, w, h, original);
    gpu::Texture src = texture_with(hal, c.sw, c.sh, source, "test-source");
    auto encoder = hal.device.create_encoder("test-overlay");
    std::vector<std::uint8_t> expected = original;
    if (c.whole) {
      // composite covers the whole target, matching the reference fed NDC −1, 1, 1, −1.
      compositor->composite(hal.device, hal.queue, encoder, target, src);
      referencia::overlay(expected, w, h, source, c.sw, c.sh, {-1, 1, 1, -1}, c.blend);
    }
    for (const RectF& r : c.rects) {
      compositor->composite_rect(hal.device, hal.queue, encoder, target, src, r, w, h);
      // The reference gets the NDC box of the same rectangle, so both place the stretched source
      // identically.
      referencia::overlay(expected, w, h, source, c.sw, c.sh, ndc_de_rect(r, w, h), c.blend);
    }
    ASSERT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
    const std::vector<std::uint8_t> got = read_back(hal, target);
    const auto d = max_diff(got, expected);
    EXPECT_LE(d.max, 1) << "pixel " << d.at / 4 << " channel " << d.at % 4;
    // The outside check runs only with a single rectangle. Its covered pixel region comes from
    // converting that rectangle to NDC and back.
    if (c.rects.size() == 1) {
      EXPECT_EQ(changed_outside(got, original, w, cobertura_ndc(ndc_de_rect(c.rects[0], w, h), w, h)), 0);
    }
  }
}

TEST(Pasadas, TransparentSourcePixelsLeaveTheTarget) {
  // Premultiplied: a pixel of all zeros changes nothing. Straight: alpha 0
  // changes nothing whatever its colour, where premultiplied blending adds it.
  const std::vector<std::uint8_t> target = {40, 80, 120, 200};
  struct Case {
    OverlayBlend blend;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> expected;
  };
  // Premultiplied gives src + dst·(1 − a): the source {100, 10, 50, 0} on {40, 80, 120, 200}
  // yields 140, 90, 170, 200. Straight gives src·a + dst·(1 − a): red at 128/255 ≈ 0.502 yields
  // 255·0.502 + 40·0.498 ≈ 148, 80·0.498 ≈ 40, 120·0.498 ≈ 60, and alpha 128 + 200·0.498 ≈ 228.
  const std::vector<Case> cases = {
      {OverlayBlend::Premultiplied, {0, 0, 0, 0}, target},
      {OverlayBlend::Straight, {255, 10, 200, 0}, target},
      {OverlayBlend::Premultiplied, {100, 10, 50, 0}, {140, 90, 170, 200}},
      {OverlayBlend::Straight, {255, 0, 0, 255}, {255, 0, 0, 255}},
      // Half-covering red: straight scales the colour by alpha, premultiplied takes it as is.
      {OverlayBlend::Straight, {255, 0, 0, 128}, {148, 40, 60, 228}},
      {OverlayBlend::Premultiplied, {128, 0, 0, 128}, {148, 40, 60, 228}},
  };
  // The CPU expectations are checked on every run; the GPU comparison follows only when shared_hal
  // yields a device.
  const Hal* hal = shared_hal() ? &*shared_hal() : nullptr;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> cpu = target;
    // A one-pixel source over a one-pixel target, drawn across the full NDC range.
    referencia::overlay(cpu, 1, 1, c.source, 1, 1, {-1, 1, 1, -1}, c.blend);
    EXPECT_EQ(cpu, c.expected);
    if (!hal) continue;
    auto compositor = OverlayCompositor::create(hal->device, c.blend);
    ASSERT_TRUE(compositor.has_value());
    gpu::Texture t = texture_with(*hal, 1, 1, target);
    gpu::Texture s = texture_with(*hal, 1, 1, c.source, "test-source");
    auto encoder = hal->device.create_encoder("test-overlay-alpha");
    compositor->composite(hal->device, hal->queue, encoder, t, s);
    ASSERT_TRUE(hal->queue.submit(std::move(encoder)).has_value());
    const auto d = max_diff(read_back(*hal, t), c.expected);
    EXPECT_LE(d.max, 1);
  }
}

}  // namespace
}  // namespace brisole_hal
