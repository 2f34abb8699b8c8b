// The rasterizer's two kept things against plain rasters: glyph runs drawn from
// kept coverage masks against runs drawn from their outlines every time, and a
// kept frame redrawn in the rectangles where its scene changed against the
// whole frame drawn afresh. Both must give the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scene/raster.h"
#include "scene/scene.h"

namespace scene {
namespace {

using geometry::BezPath;
using geometry::Rect;
using geometry::RoundedRect;

// Opaque black: the base colour of the glyph renders and of most kept-frame renders, so any stray
// translucent pixel still yields definite bytes.
constexpr Color kBase{0, 0, 0, 1};

// A font of curvy glyphs: each id has one to three closed contours of lines,
// quadratics and cubics, some with a hole and some crossing the next glyph's
// box; id 99 is a colour glyph and id 0 has neither outline nor image.
class CurvyFont final : public glyph::Font {
 public:
  std::uint64_t id() const override { return 4242; }
  // Ids 0 and 99 get no outline. Any other id emits one to three closed contours drawn from a
  // generator seeded only by the id, so every call for the same id and size gives the same
  // outline.
  bool outline(std::uint32_t g, float size, glyph::OutlineSink& sink) const override {
    if (g == 0 || g == 99) return false;
    // The seed ignores size. A glyph at another size is the same shape scaled by k, not a new
    // random shape.
    std::mt19937 rng(g * 7919u);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Shapes are laid out for size 16. At size 32, k is 2 and every coordinate and jitter doubles.
    const float k = size / 16.0f;
    // Gives 1 to 3 contours by id: g = 5 gives 3, g = 6 gives 1.
    const int contours = 1 + static_cast<int>(g % 3);
    for (int c = 0; c < contours; ++c) {
      // cy is negative, so contours sit above the baseline at y = 0. The centre x of 2k to 9k plus
      // a radius of up to 6k can run past the next glyph's advance.
      const float cx = uni(2, 9) * k, cy = -uni(3, 9) * k, r = uni(2, 6) * k;
      // Only contours after the first, and only for even ids, are holes.
      const bool hole = c > 0 && g % 2 == 0;
      // Between 3 and 6 sides per contour.
      const int sides = 3 + static_cast<int>(rng() % 4);
      // i runs up to sides itself, so the last point comes back to angle 2π, near the starting
      // point.
      for (int i = 0; i <= sides; ++i) {
        // A hole walks its angles the other way, so it winds against the outer contour. It then
        // stays empty under NonZero as well as under EvenOdd.
        const float a = (hole ? -1.0f : 1.0f) * static_cast<float>(i) * 6.2831853f / static_cast<float>(sides);
        const float rr = r * (hole ? 0.45f : 1.0f);
        const float x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        // The segment kind cycles with i: i = 1 gives a quadratic, i = 2 a cubic, i = 3 a line,
        // and so on. Control points are jittered by up to 2k around an end point that stays on the
        // circle.
        if (i == 0) {
          sink.move_to(x, y);
        } else if (i % 3 == 0) {
          sink.line_to(x, y);
        } else if (i % 3 == 1) {
          sink.quad_to(x + uni(-2, 2) * k, y + uni(-2, 2) * k, x, y);
        } else {
          sink.cubic_to(x + uni(-2, 2) * k, y + uni(-2, 2) * k, x + uni(-2, 2) * k, y + uni(-2, 2) * k, x, y);
        }
      }
      // Each contour is closed before the next starts.
      sink.close();
    }
    return true;
  }
  // Only id 99 has an image: 5 by 5 RGBA pixels, four bytes each, all opaque. The blue channel
  // rises by 9 per pixel, from 0 to 216.
  std::optional<glyph::ColorImage> color_image(std::uint32_t g, float) const override {
    if (g != 99) return std::nullopt;
    glyph::ColorImage image;
    image.width = image.height = 5;
    image.top = -5;
    for (int i = 0; i < 25; ++i) image.rgba.insert(image.rgba.end(), {200, 40, static_cast<std::uint8_t>(i * 9), 255});
    return image;
  }
};

// A function-local static, so every call hands out the same font object. All scenes and both
// rasterizers in a test see one font.
std::shared_ptr<const glyph::Font> curvy() {
  static const auto font = std::make_shared<const CurvyFont>();
  return font;
}

// The first pixel where two rasters differ, for the failure message.
std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                             std::uint32_t width) {
  // Sizes are compared first. The loop then reports only the first differing byte, and an empty
  // string means the two rasters are equal.
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // Four bytes per pixel. Byte 970 at width 240 is pixel 242, which is (2, 1), channel 2.
    const std::size_t px = i / 4;
    return "pixel (" + std::to_string(px % width) + ", " + std::to_string(px / width) + ") channel " +
           std::to_string(i % 4) + ": " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
  }
  return "";
}

// Ids are 1 to 40 at random. Index 2 becomes id 0 when there are more than four glyphs, and the
// middle one becomes 99 for colour runs. With count 5 both rules pick index 2 and the later one,
// 99, wins.
std::vector<glyph::Glyph> glyph_line(std::mt19937& rng, int count, float size, bool colour, float spread = 1) {
  std::vector<glyph::Glyph> glyphs;
  float x = 0;
  for (int i = 0; i < count; ++i) {
    std::uint32_t id = 1 + rng() % 40;
    if (i == 2 && count > 4) id = 0;  // a space
    if (colour && i == count / 2) id = 99;
    // Each glyph also gets a vertical offset of up to ±0.3 px, so glyphs in one run land at
    // different sub-pixel rows.
    glyphs.push_back({id, x, std::uniform_real_distribution<float>(-0.3f, 0.3f)(rng)});
    // Advances a little under the glyphs' width, so neighbours share pixels and overlap.
    x += spread * size * std::uniform_real_distribution<float>(0.45f, 0.7f)(rng);
  }
  return glyphs;
}

// One configuration of the glyph comparison. The scene drawn from it varies only by offset, seed
// and spread.
struct GlyphCase {
  std::string name;
  float size;
  Affine transform;          // before the run's own offset
  std::optional<Affine> glyph_transform;
  int layer;                 // 0 none, 1 rectangle clip, 2 rounded clip, 3 opacity layer
  int brush;                 // 0 opaque, 1 translucent, 2 gradient
  bool even_odd;
  bool colour;
};

// Text at the given sub-pixel offset: lines of runs, each a glyph stretch, under the case's settings.
Scene glyph_scene(const GlyphCase& c, double dx, double dy, unsigned seed, float spread = 1) {
  // A fixed seed gives the same lines, colours and glyph ids, so frames of one case differ only by
  // dx, dy and spread.
  std::mt19937 rng(seed);
  auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  Scene s;
  s.fill(FillRule::NonZero, Affine{}, Color{0.9f, 0.9f, 0.85f, 1}, std::nullopt, Rect{0, 0, 240, 200});
  // The layer codes are exclusive, so at most one layer is pushed, matching the single pop at the
  // end.
  if (c.layer == 1) s.push_layer({}, 1.0f, Affine{}, Rect{10.3, 8.6, 230.2, 190.5});
  if (c.layer == 2) s.push_layer({}, 1.0f, Affine{}, RoundedRect(Rect{12.5, 10, 228, 184.25}, 14));
  if (c.layer == 3) s.push_layer({}, 0.55f, Affine{}, Rect{0, 0, 240, 200});
  // Six lines spaced by min(size × 1.3, 28). Size 9 gives 11.7, and size 31 is held to 28.
  for (int line = 0; line < 6; ++line) {
    // Offsets on a 1/64 grid: moved by whole pixels they keep the same fraction in f32.
    const Affine at =
        Affine::translate(std::round(uni(0, 30) * 64) / 64 + dx,
                          std::round((20 + line * std::min(c.size * 1.3, 28.0)) * 64) / 64 + dy) *
        c.transform;
    // The colour draws happen even for the gradient brush. The random stream, and with it the
    // glyph ids, stays the same whatever the brush kind.
    Brush brush = Color{static_cast<float>(uni(0, 0.4)), static_cast<float>(uni(0, 0.5)), static_cast<float>(uni(0, 1)),
                        c.brush == 1 ? 0.6f : 1.0f};
    if (c.brush == 2)
      brush = Gradient::linear({0, 0}, {120, 0}, {{0, Color{1, 0, 0, 1}}, {1, Color{0, 0, 1, 0.7f}}});
    // Each line holds 4 to 12 glyphs. The case's glyph transform is passed through to every run.
    s.draw_glyphs(curvy(), c.size, at, brush, c.even_odd ? FillRule::EvenOdd : FillRule::NonZero,
                  glyph_line(rng, 4 + static_cast<int>(rng() % 9), c.size, c.colour, spread), c.glyph_transform);
  }
  if (c.layer != 0) s.pop_layer();
  return s;
}

TEST(KeptGlyphs, MasksDrawWhatTheOutlinesDraw) {
  const std::vector<GlyphCase> cases = {
      {"small", 9, Affine{}, std::nullopt, 0, 0, false, false},
      {"body", 13.5f, Affine{}, std::nullopt, 0, 1, false, false},
      {"large_even_odd", 31, Affine{}, std::nullopt, 0, 0, true, false},
      {"scaled", 11, Affine::scale(1.75), std::nullopt, 0, 0, false, false},
      {"rotated", 14, Affine::rotate(0.3), std::nullopt, 0, 1, false, false},
      {"slanted", 15, Affine{}, Affine{1, 0, -0.25, 1, 0, 0}, 0, 0, false, false},
      {"rect_clip", 12, Affine{}, std::nullopt, 1, 0, false, false},
      {"rounded_clip", 17, Affine{}, std::nullopt, 2, 1, false, false},
      {"opacity_layer", 12, Affine{}, std::nullopt, 3, 0, false, false},
      {"gradient", 19, Affine{}, std::nullopt, 0, 2, false, false},
      {"colour_glyphs", 16, Affine{}, std::nullopt, 1, 0, false, true},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh rasterizers per case. Only kept keeps masks, and plain draws every run from its
    // outlines.
    Rasterizer kept, plain;
    plain.keep_glyphs(false);
    // Whole-pixel moves of the same text draw from the kept masks; a sub-pixel
    // move makes new ones, and so do the same glyphs spaced otherwise.
    struct Frame {
      double dx, dy;
      float spread;
    };
    // Frames 1 and 5 repeat the frame before. Frames 2 and 3 move frame 0 by whole pixels (3, −2)
    // and (−3, 2), keeping the fraction 0.375, 0.5. Frame 4 has a new fraction, and frame 6 keeps
    // frame 0's offset but spreads glyphs 6% wider.
    const std::vector<Frame> frames = {{0.375, 0.5, 1},   {0.375, 0.5, 1},  {3.375, -1.5, 1}, {-2.625, 2.5, 1},
                                       {0.75, 0.25, 1},   {0.75, 0.25, 1},  {0.375, 0.5, 1.06f}};
    std::size_t kept_after_first = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      // The seed stays 11 across frames, and spread does not change how many numbers glyph_line
      // draws. Every frame therefore has the same glyph ids.
      const Scene s = glyph_scene(c, frames[i].dx, frames[i].dy, 11, frames[i].spread);
      auto a = kept.render(s, kBase, 240, 200);
      auto b = plain.render(s, kBase, 240, 200);
      ASSERT_TRUE(a && b);
      // Byte-for-byte equality with no tolerance: a mask must reproduce the outline raster
      // exactly.
      ASSERT_TRUE(a->data == b->data) << first_difference(a->data, b->data, 240);
      if (i == 0) kept_after_first = kept.kept_glyph_runs();
      // After frames 1 to 3, which share frame 0's fraction, the count of kept runs must not have
      // grown.
      if (i == 3) {
        EXPECT_EQ(kept.kept_glyph_runs(), kept_after_first) << "whole-pixel moves reuse the masks";
      }
    }
    EXPECT_GT(kept_after_first, 0u);
    // Frames 4 and 6 bring new sub-pixel positions, so the count must rise past its first value.
    EXPECT_GT(kept.kept_glyph_runs(), kept_after_first) << "a sub-pixel move draws new masks";
    EXPECT_EQ(plain.kept_glyph_runs(), 0u);
  }
}

TEST(KeptGlyphs, TheCacheStaysBoundedAndStillDrawsTheSame) {
  Rasterizer kept, plain;
  plain.keep_glyphs(false);
  std::mt19937 rng(5);
  // Ten thousand runs at distinct sub-pixel offsets, more than the cache keeps.
  Scene s;
  // x = (i % 100) × 3 + (i / 100) × 0.01 gives 100 distinct fractions. For example, i = 250 gives
  // x = 150.02 and y = 10 + 2 × 3 = 16.
  for (int i = 0; i < 10000; ++i) {
    const double x = (i % 100) * 3 + (i / 100) * 0.01, y = 10 + (i / 100) % 40 * 3;
    // Alpha 0.1 lets overlapping runs accumulate, so a mask off by any coverage changes the summed
    // bytes.
    s.draw_glyphs(curvy(), 7, Affine::translate(x, y), Color{1, 1, 1, 0.1f}, FillRule::NonZero,
                  glyph_line(rng, 2, 7, false));
  }
  auto a = kept.render(s, kBase, 320, 140);
  auto b = plain.render(s, kBase, 320, 140);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->data == b->data) << first_difference(a->data, b->data, 320);
  // The kept count must stay within these asserted bounds, at most 8192 yet above 1000, while the
  // bytes still match.
  EXPECT_LE(kept.kept_glyph_runs(), 8192u);
  EXPECT_GT(kept.kept_glyph_runs(), 1000u);
}

// A small retained "interface": layers of leaves, each leaf one paint command.
// A frame changes one thing of it and records it again.
struct Leaf {
  // 0 to 13, chosen by random_leaf. Each value selects one case of record_leaf.
  int kind = 0;
  double x = 0, y = 0, w = 10, h = 10;
  Color color;
  // Seeds the text of glyph leaves and picks the extra shadows of kind 6.
  unsigned seed = 0;
};
struct Group {
  int layer = 0;  // 0 none, 1 rectangle clip, 2 rounded clip, 3 opacity, 4 multiply, 5 luminance mask
  Rect clip{0, 0, 0, 0};
  std::vector<Leaf> leaves;
  int nested = 0;  // a layer of the same kinds around the second half of the leaves
  Rect nested_clip{0, 0, 0, 0};
};

constexpr std::uint32_t kW = 320, kH = 240;

// Built once on first call, so every Image made here shares one ImageData. It is 12 × 12 RGBA: red
// alternates 30 and 230 like a checker board, and alpha grows from 128 to 238 by row.
std::shared_ptr<const ImageData> checker() {
  static const auto data = [] {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>((x + y) % 2 ? 230 : 30), 120,
                                   static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(128 + y * 10)});
    return std::make_shared<const ImageData>(std::move(bytes));
  }();
  return data;
}

// Positions start as far as 20 px off the top-left and sizes can run past the frame, so leaves
// often cross its edges.
Leaf random_leaf(std::mt19937& rng) {
  auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  Leaf l;
  l.kind = static_cast<int>(rng() % 14);
  l.x = uni(-20, kW);
  l.y = uni(-20, kH);
  l.w = uni(3, 140);
  l.h = uni(3, 70);
  l.color = Color{static_cast<float>(uni(0, 1)), static_cast<float>(uni(0, 1)), static_cast<float>(uni(0, 1)),
                  static_cast<float>(uni(0.35, 1))};
  l.seed = static_cast<unsigned>(rng());
  return l;
}

void record_leaf(Scene& s, const Leaf& l) {
  const Rect r{l.x, l.y, l.x + l.w, l.y + l.h};
  switch (l.kind) {
    case 0:
      s.fill(FillRule::NonZero, Affine{}, l.color, std::nullopt, r);
      break;
    case 1:
      s.fill(FillRule::NonZero, Affine{}, l.color, std::nullopt, RoundedRect(r, 5));
      break;
    case 2:
      // The brush transform maps the unit square onto r, so the gradient's 0 to 1 runs across the
      // leaf's width: x to x + w.
      s.fill(FillRule::NonZero, Affine{},
             Gradient::linear({0, 0}, {1, 0}, {{0, l.color}, {1, Color{1, 1, 1, 0.8f}}}), Affine{l.w, 0, 0, l.h, l.x, l.y},
             r);
      break;
    case 3: {
      geometry::Stroke st;
      st.width = 1.5;
      s.stroke(st, Affine{}, l.color, std::nullopt, RoundedRect(r, 4));
      break;
    }
    case 4: {
      // The text depends only on the seed. Recording the same leaf again gives the same glyphs,
      // while a changed seed gives another line.
      std::mt19937 rng(l.seed);
      const float size = 9 + static_cast<float>(l.seed % 9);
      s.draw_glyphs(curvy(), size, Affine::translate(l.x, l.y + size), l.color, FillRule::NonZero,
                    glyph_line(rng, 3 + static_cast<int>(l.seed % 10), size, false));
      break;
    }
    case 5: {
      // Scales the 12-pixel image to the leaf's width and height.
      Image image{checker(), 12, 12};
      s.draw_image(image, Affine{l.w / 12, 0, 0, l.h / 12, l.x, l.y});
      break;
    }
    case 6:  // a shadow on the pixel grid; some leaves add a turned one or one too wide for the grid
      s.draw_blurred_rounded_rect(Affine{}, r, Color{0, 0, 0, 0.5f}, 6, 3);
      // Seed % 3 picks one of three variants: no extra shadow, a rotated and scaled one, or a
      // second one with a blur of 11.
      if (l.seed % 3 == 1)
        s.draw_blurred_rounded_rect(Affine::translate(l.x, l.y) * Affine::rotate(0.3) * Affine::scale(1.3),
                                    Rect{0, 0, l.w / 2, l.h / 2}, l.color, 4, 2.5);
      if (l.seed % 3 == 2) s.draw_blurred_rounded_rect(Affine{}, r, l.color, 3, 11);
      break;
    // The rectangle is turned by 0.4 around the leaf's corner (x, y).
    case 7:
      s.fill(FillRule::NonZero, Affine::translate(l.x, l.y) * Affine::rotate(0.4), l.color, std::nullopt,
             Rect{0, 0, l.w, l.h});
      break;
    case 8: {
      BezPath p;
      p.move_to({l.x, l.y});
      p.line_to({l.x + l.w, l.y + l.h / 3});
      p.line_to({l.x + l.w / 3, l.y + l.h});
      p.close_path();
      s.fill(FillRule::NonZero, Affine{}, l.color, std::nullopt, p);
      break;
    }
    case 9:
      s.fill(FillRule::NonZero, Affine{}, l.color, std::nullopt, geometry::Ellipse{{l.x, l.y}, l.w / 2, l.h / 2});
      break;
    case 10: {  // a translucent image on the pixel grid, and a turned one
      Image image{checker(), 12, 12};
      image.alpha = 0.5f;
      // Rounded offsets put the first copy on whole pixels. The second copy is rotated and scaled
      // by 3.
      s.draw_image(image, Affine::translate(std::round(l.x), std::round(l.y)));
      s.draw_image(image, Affine::translate(l.x, l.y) * Affine::rotate(0.5) * Affine::scale(3));
      break;
    }
    case 11: {  // text in a gradient
      std::mt19937 rng(l.seed);
      s.draw_glyphs(curvy(), 14, Affine::translate(l.x, l.y + 14),
                    Gradient::radial({l.x + 20, l.y}, 40, {{0, l.color}, {1, Color{0, 1, 1, 1}}}), FillRule::NonZero,
                    glyph_line(rng, 6, 14, false));
      break;
    }
    // An open dashed cubic, so there is no closing edge.
    case 12: {
      geometry::Stroke st;
      st.width = 3;
      st.dash_pattern = {6, 3};
      BezPath p;
      p.move_to({l.x, l.y});
      p.curve_to({l.x + l.w, l.y - l.h}, {l.x + l.w, l.y + 2 * l.h}, {l.x + l.w / 2, l.y + l.h});
      s.stroke(st, Affine{}, l.color, std::nullopt, p);
      break;
    }
    // Only kind 13 reaches here. The repeating image brush starts at (x, y) at 1.5 × scale.
    default:  // a rectangle between pixels, filled with an image brush
      s.fill(FillRule::NonZero, Affine{}, Image{checker(), 12, 12, ImageFormat::Rgba8, Extend::Repeat, Extend::Repeat},
             Affine::translate(l.x, l.y) * Affine::scale(1.5), r);
      break;
  }
}

// Code 0 pushes nothing. Callers must pop only when the code is non-zero.
void push_kind(Scene& s, int layer, const Rect& clip) {
  switch (layer) {
    case 1: s.push_layer({}, 1.0f, Affine{}, clip); break;
    case 2: s.push_layer({}, 1.0f, Affine{}, RoundedRect(clip, 9)); break;
    case 3: s.push_layer({}, 0.6f, Affine{}, clip); break;
    case 4: s.push_layer({Mix::Multiply, Compose::SrcOver}, 1.0f, Affine{}, clip); break;
    case 5: s.push_luminance_mask_layer(0.8f, Affine{}, clip); break;
    default: break;
  }
}

// The nested layer opens before leaf size / 2 and closes after the last leaf: with 6 leaves,
// before leaf 3, and with 1 leaf, before leaf 0. With no leaves it is never pushed, hence the
// emptiness check before its pop.
Scene record(const std::vector<Group>& groups) {
  Scene s;
  for (const Group& g : groups) {
    push_kind(s, g.layer, g.clip);
    for (std::size_t i = 0; i < g.leaves.size(); ++i) {
      if (i == g.leaves.size() / 2) push_kind(s, g.nested, g.nested_clip);
      record_leaf(s, g.leaves[i]);
    }
    if (g.nested != 0 && !g.leaves.empty()) s.pop_layer();
    if (g.layer != 0) s.pop_layer();
  }
  return s;
}

// Widths of 30 to 200 and heights of 30 to 150 from a corner that may start 10 px off-frame.
Rect random_clip(std::mt19937& rng) {
  auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const double x = uni(-10, kW - 40), y = uni(-10, kH - 40);
  return {x, y, x + uni(30, 200), y + uni(30, 150)};
}

// One change of the kind an interface makes between two frames.
void change_one(std::vector<Group>& groups, std::mt19937& rng) {
  auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // An empty group can only gain a leaf, since every other change needs one to act on.
  Group& g = groups[rng() % groups.size()];
  if (g.leaves.empty()) {
    g.leaves.push_back(random_leaf(rng));
    return;
  }
  Leaf& l = g.leaves[rng() % g.leaves.size()];
  switch (rng() % 9) {
    case 0: l.color.r = static_cast<float>(uni(0, 1)); break;
    // x moves by whole pixels while y moves by a fraction, so both kinds of shift are covered.
    case 1: l.x += std::round(uni(-6, 6)); break;
    case 2: l.y += uni(-3, 3); break;
    // Width never drops below 2.
    case 3: l.w = std::max(2.0, l.w + uni(-20, 20)); break;
    case 4: l.seed += 1; break;  // another text
    case 5: g.leaves.erase(g.leaves.begin() + static_cast<long>(rng() % g.leaves.size())); break;
    case 6: g.leaves.insert(g.leaves.begin() + static_cast<long>(rng() % (g.leaves.size() + 1)), random_leaf(rng)); break;
    // Sets either the outer or the nested layer kind to 0 to 5. Zero removes the layer.
    case 7: (rng() % 2 ? g.layer : g.nested) = static_cast<int>(rng() % 6); break;
    default: {
      Rect& clip = rng() % 2 ? g.clip : g.nested_clip;
      // Inset by ±3: a negative inset grows the clip.
      clip = clip.inset(uni(-3, 3));
      break;
    }
  }
}

TEST(KeptFrame, ARedrawOfTheChangedRectanglesIsTheWholeFrame) {
  std::size_t partial_frames = 0, frames = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Six groups of six leaves with random layer kinds and clips.
    std::vector<Group> groups(6);
    for (Group& g : groups) {
      g.layer = static_cast<int>(rng() % 6);
      g.clip = random_clip(rng);
      g.nested = static_cast<int>(rng() % 6);
      g.nested_clip = random_clip(rng);
      for (int i = 0; i < 6; ++i) g.leaves.push_back(random_leaf(rng));
    }
    // kept_raster redraws into frame only where the scene changed. whole_raster draws each scene
    // from nothing, as the reference.
    Rasterizer kept_raster, whole_raster;
    KeptFrame frame;
    std::vector<std::uint8_t> previous;
    for (int step = 0; step < 50; ++step) {
      SCOPED_TRACE("frame " + std::to_string(step));
      // One change, sometimes two, as between two frames of an interface.
      const int changes = step == 0 ? 0 : 1 + static_cast<int>(rng() % 4 == 0);
      for (int c = 0; c < changes; ++c) change_one(groups, rng);
      const Scene s = record(groups);
      auto rects = kept_raster.render(s, kBase, kW, kH, frame);
      ASSERT_TRUE(rects) << rects.error().text;
      auto whole = whole_raster.render(s, kBase, kW, kH);
      ASSERT_TRUE(whole);
      // Copies the kept frame's pixels so they compare as a vector against the whole raster.
      const std::vector<std::uint8_t> got(frame.pixels().begin(), frame.pixels().end());
      ASSERT_TRUE(got == whole->data) << first_difference(got, whole->data, kW);
      // Outside the rectangles answered nothing changed: uploading only them is enough.
      if (!previous.empty()) {
        // Starts from the previous whole frame and copies in only the returned rectangles. x runs
        // over bytes, so a rectangle from x0 = 10 starts at byte 40 of the row. A match proves
        // nothing outside the rectangles changed.
        std::vector<std::uint8_t> outside = previous;
        for (const PixelRect& r : *rects)
          for (std::uint32_t y = r.y0; y < r.y1; ++y)
            for (std::uint32_t x = r.x0 * 4; x < r.x1 * 4; ++x) outside[y * kW * 4 + x] = whole->data[y * kW * 4 + x];
        ASSERT_EQ(outside, whole->data) << first_difference(outside, whole->data, kW);
      }
      previous = whole->data;
      std::uint64_t area = 0;
      for (const PixelRect& r : *rects) area += std::uint64_t{r.x1 - r.x0} * (r.y1 - r.y0);
      frames += 1;
      // Step 0 counts as a frame but never as partial. Of 300 frames, more than 150 must redraw
      // under 38 400 pixels, half of 320 × 240.
      if (step > 0 && area < std::uint64_t{kW} * kH / 2) partial_frames += 1;
    }
  }
  // Most single changes redraw less than half the frame.
  EXPECT_GT(partial_frames, frames / 2);
}

TEST(KeptFrame, GlobalChangesDrawTheWholeFrameAndUnchangedScenesNothing) {
  std::mt19937 rng(9);
  std::vector<Group> groups(3);
  for (Group& g : groups)
    for (int i = 0; i < 5; ++i) g.leaves.push_back(random_leaf(rng));
  const Scene s = record(groups);
  Rasterizer raster;
  KeptFrame frame;
  // A single rectangle of the whole frame, expected whenever nothing can be reused.
  const std::vector<PixelRect> whole = {{0, 0, kW, kH}};
  struct Step {
    std::string name;
    std::uint32_t width, height;
    Color base;
    bool forget;
    std::vector<PixelRect> expected;
  };
  // The steps run in order on one KeptFrame. Each expectation depends on the state the previous
  // step left.
  const std::vector<Step> steps = {
      {"first raster", kW, kH, kBase, false, whole},
      {"same scene", kW, kH, kBase, false, {}},
      {"another base colour", kW, kH, Color{1, 1, 1, 1}, false, whole},
      {"another size", kW + 10, kH, Color{1, 1, 1, 1}, false, {{0, 0, kW + 10, kH}}},
      {"forgotten", kW + 10, kH, Color{1, 1, 1, 1}, true, {{0, 0, kW + 10, kH}}},
      {"same again", kW + 10, kH, Color{1, 1, 1, 1}, false, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.forget) frame.forget();
    auto rects = raster.render(s, step.base, step.width, step.height, frame);
    ASSERT_TRUE(rects);
    EXPECT_EQ(std::vector<PixelRect>(rects->begin(), rects->end()), step.expected);
    EXPECT_EQ(frame.width(), step.width);
    // Four bytes per pixel at the step's size, so a resize also resizes the kept pixels.
    EXPECT_EQ(frame.pixels().size(), std::size_t{step.width} * step.height * 4);
  }
}

// Geometry Cairo cannot take as it is (not finite, far past its range) draws the same kept and whole.
TEST(KeptFrame, HostileGeometryDrawsTheSameKeptAsWhole) {
  const double nan = std::nan("");
  auto crash = geometry::parse_svg_path("M0 0M0 9888880T4-19v-1999991888ZT4 4 0  5 0  5zm1-1h-19v-1999991888ZT4 1");
  ASSERT_TRUE(crash);
  auto record_hostile = [&](double shift) {
    Scene s;
    s.fill(FillRule::NonZero, Affine{}, Color{0.2f, 0.4f, 0.6f, 1}, std::nullopt, Rect{10 + shift, 10, 60, 40});
    // The NaN is in the transform, not the rectangle.
    s.fill(FillRule::NonZero, Affine{nan, 0, 0, 1, 0, 0}, Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 10, 10});
    s.fill(FillRule::NonZero, Affine{}, Color{1, 0, 0, 1}, std::nullopt, *crash);
    s.push_layer({}, 0.5f, Affine{}, *crash);
    s.stroke(geometry::Stroke{}, Affine::scale(2), Color{0, 0, 1, 1}, std::nullopt, *crash);
    // With the translate of 1e9, glyph 1 lands far off the frame while glyph 2 comes back to x =
    // 0.
    const std::vector<glyph::Glyph> far = {{1, 0, 0}, {2, -1e9f, 0}};
    const std::vector<glyph::Glyph> back = {{3, 3e10f, 0}};  // drawn at 3e10 - 3e10: on the frame
    // Only the middle glyph's x is NaN. The glyphs before and after it are finite.
    const std::vector<glyph::Glyph> not_finite = {{1, 0, 0}, {2, static_cast<float>(nan), 0}, {3, 9, 0}};
    s.draw_glyphs(curvy(), 12, Affine::translate(1e9, 20), Color{1, 1, 1, 1}, FillRule::NonZero, far);
    s.draw_glyphs(curvy(), 12, Affine::translate(-3e10, 30), Color{1, 1, 1, 1}, FillRule::NonZero, back);
    s.draw_glyphs(curvy(), 12, Affine::translate(20 + shift, 60), Color{1, 1, 1, 1}, FillRule::NonZero, not_finite);
    s.pop_layer();
    // A rectangle and blur far past any frame, drawn after the layer closes.
    s.draw_blurred_rounded_rect(Affine{}, Rect{0, 0, 1e30, 1e30}, Color{1, 0, 0, 1}, 5, 1e20);
    return s;
  };
  Rasterizer kept_raster, whole_raster;
  KeptFrame frame;
  // The shifts move only the first fill and the NaN-position run. The last step returns to the
  // first scene on a frame that has seen others.
  for (double shift : {0.0, 3.0, 3.5, 0.0}) {
    SCOPED_TRACE(shift);
    const Scene s = record_hostile(shift);
    auto rects = kept_raster.render(s, kBase, 100, 80, frame);
    auto whole = whole_raster.render(s, kBase, 100, 80);
    ASSERT_TRUE(rects && whole);
    const std::vector<std::uint8_t> got(frame.pixels().begin(), frame.pixels().end());
    EXPECT_TRUE(got == whole->data) << first_difference(got, whole->data, 100);
  }
}

// A redraw that skips the image keeps its converted copy all the same: the frame still shows it.
TEST(KeptFrame, AnImageARedrawSkipsStaysConverted) {
  Rasterizer raster;
  KeptFrame frame;
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    Scene s;
    s.draw_image(Image{checker(), 12, 12}, Affine::translate(4, 4) * Affine::scale(3));
    // Only this fill's colour alternates between steps, so after step 0 each redraw covers it
    // alone and never the image.
    s.fill(FillRule::NonZero, Affine{}, Color{step % 2 ? 1.0f : 0.0f, 0, 1, 1}, std::nullopt, Rect{70, 40, 90, 55});
    auto rects = raster.render(s, kBase, 100, 60, frame);
    ASSERT_TRUE(rects);
    if (step > 0) {
      // The redraw rectangle is the fill's rectangle, 70 to 90 by 40 to 55, widened by one pixel
      // on each side.
      EXPECT_EQ(std::vector<PixelRect>(rects->begin(), rects->end()), (std::vector<PixelRect>{{69, 39, 91, 56}}));
    }
    // Stays 1 on every step, including those whose redraw left the image out.
    EXPECT_EQ(raster.cached_images(), 1u);
  }
}

TEST(KeptFrame, AFailedRasterDrawsTheNextOneWhole) {
  Scene s;
  s.fill(FillRule::NonZero, Affine{}, Color{1, 0, 0, 1}, std::nullopt, Rect{10, 10, 50, 50});
  Rasterizer raster;
  KeptFrame frame;
  ASSERT_TRUE(raster.render(s, kBase, 100, 100, frame));
  // A width of 0 and one past kMaxSide must each fail with a message. The next valid render must
  // then return the whole frame even though the scene is unchanged.
  for (std::uint32_t width : {0u, Rasterizer::kMaxSide + 1}) {
    auto failed = raster.render(s, kBase, width, 100, frame);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().text.empty());
    auto rects = raster.render(s, kBase, 100, 100, frame);
    ASSERT_TRUE(rects);
    EXPECT_EQ(std::vector<PixelRect>(rects->begin(), rects->end()), (std::vector<PixelRect>{{0, 0, 100, 100}}));
  }
}

}  // namespace
}  // namespace scene
