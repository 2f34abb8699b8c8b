/*
 * Tests the icon set end to end: the names and numbering of Icon values, the outlines Icon::path
 * builds, how paint_icon places a stroked outline in a scene, the view icon_view returns, and how
 * Icon::from_glyph maps short text to an icon. Outline checks compare elements verb by verb,
 * within a tolerance, and never touch point slots a verb leaves unused. Outlines are also printed
 * as SVG data and parsed back. Painting checks read the scene encoding directly, or rasterize onto
 * a transparent pixmap and look at alpha alone. Most tests walk every value from 0 up to
 * Icon::kCount.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/blake3.h"
#include "base/utf8.h"
#include "brisole_icons/icons.h"
#include "brisole_text/typesetter.h"
#include "geometry/path.h"
#include "scene/raster.h"

namespace {

using brisole_icons::Icon;
using geometry::BezPath;
using geometry::PathEl;
using geometry::Point;
using geometry::Verb;

// Opaque, so every pixel the stroke covers gets a nonzero alpha, which is the only channel the
// rendering checks read.
constexpr scene::Color kInk{1, 1, 1, 1};

// How many entries of PathEl::p a verb uses. Move and Line have an end point, Quad a control and
// an end, Cubic two controls and an end, and Close none. The trailing return covers values outside
// the listed verbs.
std::size_t used_points(Verb v) {
  switch (v) {
    case Verb::Move:
    case Verb::Line: return 1;
    case Verb::Quad: return 2;
    case Verb::Cubic: return 3;
    case Verb::Close: return 0;
  }
  return 0;
}

// A verb mismatch ends this helper at once, since an ASSERT in a void function returns from it.
// Only the used points are compared, so leftover values in unused slots never cause a failure.
void expect_near(const PathEl& got, const PathEl& want, double tol) {
  ASSERT_EQ(got.verb, want.verb);
  for (std::size_t i = 0; i < used_points(got.verb); ++i) {
    EXPECT_NEAR(got.p[i].x, want.p[i].x, tol) << "point " << i;
    EXPECT_NEAR(got.p[i].y, want.p[i].y, tol) << "point " << i;
  }
}

// The sizes must match first, or the loop below would read past the shorter path. The scoped trace
// names the failing element index.
void expect_near(const BezPath& got, const BezPath& want, double tol = 1e-9) {
  ASSERT_EQ(got.elements().size(), want.elements().size());
  for (std::size_t i = 0; i < got.elements().size(); ++i) {
    SCOPED_TRACE("element " + std::to_string(i));
    expect_near(got.elements()[i], want.elements()[i], tol);
  }
}

// The outline written as SVG path data with every digit a double holds.
std::string svg_data(const BezPath& path) {
  // %.17g gives enough significant digits for a double to parse back to the same value. Two
  // numbers with their spaces fit well inside 64 bytes, even in exponent form.
  std::string out;
  char buf[64];
  const auto pt = [&](Point p) {
    std::snprintf(buf, sizeof buf, " %.17g %.17g", p.x, p.y);
    out += buf;
  };
  for (const PathEl& el : path.elements()) {
    switch (el.verb) {
      case Verb::Move: out += " M"; break;
      case Verb::Line: out += " L"; break;
      case Verb::Quad: out += " Q"; break;
      case Verb::Cubic: out += " C"; break;
      case Verb::Close: out += " Z"; break;
    }
    for (std::size_t i = 0; i < used_points(el.verb); ++i) pt(el.p[i]);
  }
  return out;
}

// Linear search by name over every icon value. On a miss it records a non-fatal failure and
// returns none, so the calling test keeps running.
Icon icon_named(std::string_view name) {
  for (std::uint8_t v = 0; v < Icon::kCount; ++v)
    if (Icon(v).name() == name) return Icon(v);
  ADD_FAILURE() << "no icon " << name;
  return Icon::none();
}

// ---- Names ---------------------------------------------------------------------------------------

TEST(IconNames, AreDistinctLowerCaseAndFollowTheNumbering) {
  std::set<std::string_view> seen;
  // Each name must be non-empty, use only 'a' to 'z' and '_', and be unique, because set::insert
  // reports false for a duplicate.
  for (std::uint8_t v = 0; v < Icon::kCount; ++v) {
    const std::string_view name = Icon(v).name();
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(std::ranges::all_of(name, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }));
    EXPECT_TRUE(seen.insert(name).second);
  }
  // These spot checks pin the numbering. 116 is upscale, the last value, and the whole Icon fits
  // in one byte.
  EXPECT_EQ(Icon(11).name(), "chevron_up");
  EXPECT_EQ(Icon(116).name(), "upscale");
  EXPECT_EQ(Icon::file.name(), "file");
  EXPECT_EQ(Icon::select_all.name(), "select_all");
  EXPECT_EQ(Icon::circle.name(), "circle");
  EXPECT_EQ(Icon::upscale.value(), 116);
  EXPECT_EQ(sizeof(Icon), 1u);
}

TEST(IconNames, NoneAndBytesPastTheTableAreNoIcon) {
  // Bytes from 117 up do not keep their value. They all become none, whose value is 117, with an
  // empty name and an empty outline.
  for (std::uint8_t v : {117, 118, 200, 255}) {
    SCOPED_TRACE(v);
    const Icon icon(v);
    EXPECT_TRUE(icon.is_none());
    EXPECT_EQ(icon.value(), 117);
    EXPECT_EQ(icon.name(), "");
    EXPECT_TRUE(icon.path().empty());
  }
}

// ---- Outlines ------------------------------------------------------------------------------------

TEST(IconOutlines, EveryOutlineIsWellFormedInsideTheDesignBoxAndParsesBack) {
  // 1000 starts above any element count, so the first icon replaces it. The strict comparisons
  // keep the first icon when counts tie.
  std::size_t fewest = 1000, most = 0;
  std::string fewest_name, most_name;
  for (std::uint8_t v = 0; v < Icon::kCount; ++v) {
    const Icon icon(v);
    SCOPED_TRACE(std::string(icon.name()));
    const BezPath path = icon.path();
    const auto& els = path.elements();
    ASSERT_FALSE(els.empty());
    EXPECT_EQ(els.front().verb, Verb::Move);
    for (const PathEl& el : els) {
      // Quadratic segments are allowed only in volume. The check after the loop makes sure volume
      // really has one, so this rule is not vacuous.
      if (el.verb == Verb::Quad) {
        EXPECT_EQ(icon.name(), "volume");
      }
      for (std::size_t i = 0; i < used_points(el.verb); ++i) {
        EXPECT_TRUE(std::isfinite(el.p[i].x) && std::isfinite(el.p[i].y));
        // Every point keeps a margin of at least one unit inside the 24-unit design box, which is
        // the box the 20/24 scale in the painting tests implies.
        EXPECT_GE(el.p[i].x, 1.0);
        EXPECT_LE(el.p[i].x, 23.0);
        EXPECT_GE(el.p[i].y, 1.0);
        EXPECT_LE(el.p[i].y, 23.0);
      }
    }
    if (els.size() < fewest) fewest = els.size(), fewest_name = icon.name();
    if (els.size() > most) most = els.size(), most_name = icon.name();

    // Each call builds a fresh, equal outline.
    EXPECT_EQ(icon.path(), path);

    // Printing at full precision and parsing back must reproduce the outline within 1e-9. This
    // checks that the verbs and point counts the writer emits match what the parser reads.
    const auto parsed = geometry::parse_svg_path(svg_data(path));
    ASSERT_TRUE(parsed.has_value()) << parsed.error().display();
    expect_near(*parsed, path);
  }
  // minus is a single move and line. palette has the most elements, at 75.
  EXPECT_EQ(fewest, 2u);
  EXPECT_EQ(fewest_name, "minus");
  EXPECT_EQ(most, 75u);
  EXPECT_EQ(most_name, "palette");
  bool volume_has_quad = false;
  const BezPath volume = Icon::volume.path();
  for (const PathEl& el : volume.elements()) volume_has_quad |= el.verb == Verb::Quad;
  EXPECT_TRUE(volume_has_quad);
}

TEST(IconOutlines, ExactOutlines) {
  BezPath trash;
  // Trash is five open strokes of 2, 4, 4, 2 and 2 elements, 14 in all, which the count check
  // below repeats.
  trash.move_to({4, 6}), trash.line_to({20, 6});
  trash.move_to({9, 6}), trash.line_to({9, 4}), trash.line_to({15, 4}), trash.line_to({15, 6});
  trash.move_to({6, 6}), trash.line_to({7, 21}), trash.line_to({17, 21}), trash.line_to({18, 6});
  trash.move_to({10, 10}), trash.line_to({10, 17});
  trash.move_to({14, 10}), trash.line_to({14, 17});

  BezPath heart;
  heart.move_to({12, 20.5});
  heart.curve_to({3, 14.5}, {2, 10.5}, {3.5, 7.5});
  heart.curve_to({5.5, 3.5}, {10.5, 4}, {12, 8});
  heart.curve_to({13.5, 4}, {18.5, 3.5}, {20.5, 7.5});
  heart.curve_to({22, 10.5}, {21, 14.5}, {12, 20.5});
  heart.close_path();

  BezPath marquee;
  // Inside the loop, ?: binds tighter than the comma, so `first = false` runs on every point. Only
  // the first point of each dash becomes a move_to.
  const auto seg = [&marquee](std::initializer_list<Point> pts) {
    bool first = true;
    for (Point p : pts) first ? marquee.move_to(p) : marquee.line_to(p), first = false;
  };
  // Eight dashes of 3, 2, 3, 2, 3, 2, 3 and 2 elements give the 20 elements of marquee. The tick
  // added to make select_all brings it to 23.
  seg({{4, 7.5}, {4, 4}, {7.5, 4}});
  seg({{10.5, 4}, {13.5, 4}});
  seg({{16.5, 4}, {20, 4}, {20, 7.5}});
  seg({{20, 10.5}, {20, 13.5}});
  seg({{20, 16.5}, {20, 20}, {16.5, 20}});
  seg({{13.5, 20}, {10.5, 20}});
  seg({{7.5, 20}, {4, 20}, {4, 16.5}});
  seg({{4, 13.5}, {4, 10.5}});
  BezPath select_all = marquee;
  select_all.move_to({8, 12}), select_all.line_to({11, 15}), select_all.line_to({16.5, 8.5});

  BezPath chevron_right, chevron_down, chevron_left;
  chevron_right.move_to({10, 6}), chevron_right.line_to({16, 12}), chevron_right.line_to({10, 18});
  chevron_down.move_to({18, 10}), chevron_down.line_to({12, 16}), chevron_down.line_to({6, 10});
  chevron_left.move_to({14, 18}), chevron_left.line_to({8, 12}), chevron_left.line_to({14, 6});

  struct Case {
    Icon icon;
    BezPath want;
  };
  const std::vector<Case> cases = {
      {Icon::trash, trash},
      {Icon::heart, heart},
      {Icon::marquee, marquee},
      {Icon::select_all, select_all},
      {Icon::chevron_right, chevron_right},
      {Icon::chevron_down, chevron_down},
      {Icon::chevron_left, chevron_left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.icon.name()));
    expect_near(c.icon.path(), c.want);
  }
  EXPECT_EQ(Icon::trash.path().elements().size(), 14u);
  EXPECT_EQ(Icon::select_all.path().elements().size(), 23u);
}

TEST(IconOutlines, CompositeAndTurnedOutlinesShareTheirParts) {
  // chevron_down is chevron_up turned half a turn about the centre.
  BezPath turned = Icon::chevron_up.path();
  // The affine maps (x, y) to (24 − x, 24 − y). For example, chevron_down's first point (18, 10)
  // must come from (6, 14) in chevron_up.
  turned.apply_affine({-1, 0, 0, -1, 24, 24});
  expect_near(Icon::chevron_down.path(), turned);

  const auto begins_with = [](const BezPath& whole, const BezPath& part) {
    // The ASSERT leaves only this lambda. The prefix is compared with exact equality, so a
    // composite must reuse the very same coordinates.
    ASSERT_GT(whole.elements().size(), part.elements().size());
    for (std::size_t i = 0; i < part.elements().size(); ++i) EXPECT_EQ(whole.elements()[i], part.elements()[i]);
  };
  EXPECT_EQ(Icon::file.path().elements().size(), 9u);
  begins_with(Icon::file_text.path(), Icon::file.path());
  EXPECT_EQ(Icon::marquee.path().elements().size(), 20u);
  begins_with(Icon::select_all.path(), Icon::marquee.path());

  // mirror_v is mirror with x and y exchanged.
  BezPath swapped = Icon::mirror.path();
  // Both off-diagonal terms are 1 and the translation is zero, which swaps x and y whatever the
  // coefficient order.
  swapped.apply_affine({0, 1, 1, 0, 0, 0});
  expect_near(Icon::mirror_v.path(), swapped);
}

TEST(IconOutlines, SampledCirclesAndArcs) {
  // record is the circle rule alone: 20 segments from (17, 12), clockwise on screen, left open.
  const BezPath rec_path = Icon::record.path();
  const auto& rec = rec_path.elements();
  // Twenty segments of 18° each, from angle 0 at radius 5. Element 5 is 90° on, at (12, 17); with
  // y growing downward that is clockwise. Element 20 lands back on the start with a Line, and
  // there is no Close.
  ASSERT_EQ(rec.size(), 21u);
  expect_near(rec[0], {Verb::Move, {{17, 12}}}, 1e-12);
  expect_near(rec[5], {Verb::Line, {{12, 17}}}, 1e-12);
  expect_near(rec[20], {Verb::Line, {{17, 12}}}, 1e-12);

  const BezPath power_path = Icon::power.path();
  const auto& power = power_path.elements();
  // A move and 28 lines make the arc. Its ends sit mirror-wise at 12 ± 3.659. The last two
  // elements are the upright stroke, checked with zero tolerance, so they are exact.
  ASSERT_EQ(power.size(), 31u);
  expect_near(power[0], {Verb::Move, {{15.659, 7.032}}}, 1e-3);
  expect_near(power[28], {Verb::Line, {{8.341, 7.032}}}, 1e-3);
  expect_near(power[29], {Verb::Move, {{12, 4}}}, 0);
  expect_near(power[30], {Verb::Line, {{12, 12}}}, 0);

  const BezPath refresh_path = Icon::refresh.path();
  const auto& refresh = refresh_path.elements();
  // 25 arc elements at radius 7 run from angle −2.2 rad to +2.2 rad (point e). Of the three
  // trailing elements, index 26 touches e again.
  ASSERT_EQ(refresh.size(), 25u + 3u);
  const Point e{12 + 7 * std::cos(2.2), 12 + 7 * std::sin(2.2)};
  expect_near(refresh[0], {Verb::Move, {{12 + 7 * std::cos(2.2), 12 - 7 * std::sin(2.2)}}}, 1e-12);
  expect_near(refresh[24], {Verb::Line, {e}}, 1e-12);
  expect_near(refresh[26], {Verb::Line, {e}}, 1e-12);

  // The gear starts at (21.5, 12) and alternates radii 9.5 and 6.5.
  const BezPath gear_path = Icon::settings.path();
  const auto& gear = gear_path.elements();
  // Points alternate between radius 9.5 and 6.5 every 22.5°. So element 4 is the outer point at
  // 90°, (12, 21.5), and element 16 closes the 16-point ring. Another 17 elements follow.
  ASSERT_EQ(gear.size(), 17u + 17u);
  expect_near(gear[0], {Verb::Move, {{21.5, 12}}}, 1e-12);
  expect_near(gear[4], {Verb::Line, {{12, 21.5}}}, 1e-12);
  EXPECT_NEAR((gear[1].p[0] - Point{12, 12}).length(), 6.5, 1e-12);
  EXPECT_EQ(gear[16].verb, Verb::Close);
}

// ---- Painting ------------------------------------------------------------------------------------

scene::Pixmap render(const scene::Scene& s, std::uint32_t w, std::uint32_t h) {
  // The transparent background leaves every untouched pixel at alpha 0. If rendering fails, a
  // failure is recorded and an empty pixmap comes back.
  scene::Rasterizer r;
  auto px = r.render(s, {0, 0, 0, 0}, w, h);
  EXPECT_TRUE(px.has_value());
  return px ? std::move(*px) : scene::Pixmap{};
}

// Stroke style fields are stored as raw 32-bit words. bit_cast reads them back as the float they
// hold.
float f32(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(PaintIcon, TheDesignBoxBecomesTheLargestCentredSquare) {
  struct Case {
    brisole_layout::Rect rect;
    float left, top, scale;
  };
  // Wide 40×20 gives side 20, scale 20/24, left 10 + (40 − 20)/2 = 20 and top 30. Tall 20×40 gives
  // left 10 and top 30 + 10 = 40.
  const std::vector<Case> cases = {
      {{10, 30, 40, 20}, 20, 30, 20.0f / 24},  // wide: square from (x + 10, y)
      {{10, 30, 20, 40}, 10, 40, 20.0f / 24},  // tall: square from (x, y + 10)
      {{0, 0, 24, 24}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rect.width) + "x" + std::to_string(c.rect.height));
    scene::Scene s;
    brisole_icons::paint_icon(s, c.rect, Icon::stop, kInk, 1.6f);
    const auto& enc = s.encoding();
    // A single Stroke draw tag with a single transform shows that one stroke is emitted and
    // nothing is filled.
    ASSERT_EQ(enc.draw_tags.size(), 1u);
    EXPECT_EQ(enc.draw_tags[0], static_cast<std::uint32_t>(scene::DrawTag::Stroke));
    ASSERT_EQ(enc.transforms.size(), 1u);
    const scene::Transform& t = enc.transforms[0];
    EXPECT_FLOAT_EQ(t.m[0], c.scale);
    EXPECT_FLOAT_EQ(t.m[1], 0);
    EXPECT_FLOAT_EQ(t.m[2], 0);
    EXPECT_FLOAT_EQ(t.m[3], c.scale);
    EXPECT_FLOAT_EQ(t.m[4], c.left);
    EXPECT_FLOAT_EQ(t.m[5], c.top);
    ASSERT_EQ(enc.styles.size(), 1u);
    EXPECT_FLOAT_EQ(f32(enc.styles[0].line_width), 1.6f);  // design units, under the transform
    EXPECT_FLOAT_EQ(f32(enc.styles[0].miter_limit), 4.0f);
  }

  // Ink of a wide rectangle stays inside its centred square.
  scene::Scene s;
  brisole_icons::paint_icon(s, {10, 30, 40, 20}, Icon::stop, kInk, 1.6f);
  const scene::Pixmap px = render(s, 64, 64);
  // Every inked pixel must fall in x 20 to 39 and y 30 to 49, the 20-pixel square centred in the
  // 40×20 box. The count shows that something was drawn at all.
  int inside = 0;
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      if (px.pixel(x, y)[3] == 0) continue;
      EXPECT_TRUE(x >= 20 && x < 40 && y >= 30 && y < 50) << x << "," << y;
      ++inside;
    }
  EXPECT_GT(inside, 0);
}

TEST(PaintIcon, EmptyOrUnusableRectanglesAndNoIconDrawNothing) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  // A zero or negative size makes side ≤ 0. With NaN as the first argument, std::min returns NaN
  // because comparisons with it are false, so `side > 0` fails. Infinite sizes pass that test but
  // fail isfinite.
  const std::vector<brisole_layout::Rect> rects = {
      {5, 5, 0, 20}, {5, 5, 20, 0}, {5, 5, -4, 20}, {5, 5, 20, -1}, {5, 5, nan, 20}, {5, 5, inf, inf},
  };
  for (const auto& r : rects) {
    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
    scene::Scene s;
    brisole_icons::paint_icon(s, r, Icon::plus, kInk, 1.6f);
    EXPECT_TRUE(s.empty());
  }
  scene::Scene s;
  brisole_icons::paint_icon(s, {0, 0, 24, 24}, Icon::none(), kInk, 1.6f);
  EXPECT_TRUE(s.empty());
}

// The coverage summed down the column through the middle of `minus`, in pixels.
double line_thickness(float side) {
  // At 1.6 units, an antialiased horizontal stroke spread over a column adds up to its thickness
  // in pixels.
  scene::Scene s;
  brisole_icons::paint_icon(s, {0, 0, side, side}, Icon::minus, kInk, 1.6f);
  const auto w = static_cast<std::uint32_t>(side);
  const scene::Pixmap px = render(s, w, w);
  double sum = 0;
  for (std::uint32_t y = 0; y < w; ++y) sum += px.pixel(w / 2, y)[3] / 255.0;
  return sum;
}

TEST(PaintIcon, TheStrokeWidthScalesWithTheIcon) {
  // Side 24 is scale 1, so 1.6 px. Sides 12 and 48 halve and double it, because the width is given
  // in design units under the transform.
  EXPECT_NEAR(line_thickness(24), 1.6, 0.05);
  EXPECT_NEAR(line_thickness(12), 0.8, 0.05);
  EXPECT_NEAR(line_thickness(48), 3.2, 0.05);
}

TEST(PaintIcon, ShapesAreOutlinesNeverFilled) {
  for (Icon icon : {Icon::record, Icon::play, Icon::stop}) {
    SCOPED_TRACE(std::string(icon.name()));
    scene::Scene s;
    brisole_icons::paint_icon(s, {0, 0, 96, 96}, icon, kInk, 1.6f);
    const scene::Pixmap px = render(s, 96, 96);
    // The centre of each shape is well inside it and far from its outline.
    const std::uint32_t cx = icon == Icon::play ? 48 - 4 : 48;
    // Zero alpha at a point deep inside the shape shows the outline is stroked, not filled.
    EXPECT_EQ(px.pixel(cx, 48)[3], 0);
  }
}

TEST(PaintIcon, EveryIconDrawsInkInsideItsRectangleOnly) {
  // Each icon alone in a 24-pixel square at (4, 4) of a 32-pixel canvas.
  for (std::uint8_t v = 0; v < Icon::kCount; ++v) {
    const Icon icon(v);
    SCOPED_TRACE(std::string(icon.name()));
    scene::Scene s;
    brisole_icons::paint_icon(s, {4, 4, 24, 24}, icon, kInk, 1.6f);
    const scene::Pixmap px = render(s, 32, 32);
    int ink = 0, outside = 0;
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 32; ++x) {
        if (px.pixel(x, y)[3] == 0) continue;
        ++ink;
        if (x < 4 || x >= 28 || y < 4 || y >= 28) ++outside;
      }
    // More than 20 inked pixels catches an outline that draws almost nothing. Ink outside x and y
    // 4 to 27 means a stroke crossed the rectangle.
    EXPECT_GT(ink, 20);
    EXPECT_EQ(outside, 0);
  }
}

TEST(PaintIcon, ContactSheetOfAllIcons) {
  // 13 × 9 cells of 56 pixels, each icon in a 40-pixel square, white on a dark ground.
  constexpr std::uint32_t kCols = 13, kRows = 9, kCell = 56;
  scene::Scene s;
  for (std::uint8_t v = 0; v < Icon::kCount; ++v) {
    // 13 × 9 = 117 cells hold every icon. The 8-pixel inset centres a 40-pixel square in a
    // 56-pixel cell. For example, value 14 is column 1, row 1, at (64, 64).
    const float x = static_cast<float>(v % kCols * kCell + 8), y = static_cast<float>(v / kCols * kCell + 8);
    brisole_icons::paint_icon(s, {x, y, 40, 40}, Icon(v), {0.92f, 0.94f, 0.97f, 1}, 1.6f);
  }
  scene::Rasterizer r;
  auto px = r.render(s, {0.10f, 0.12f, 0.16f, 1}, kCols * kCell, kRows * kCell);
  ASSERT_TRUE(px.has_value());
  const char* dir = std::getenv("VARNEL_TEST_ARTIFACTS");
  // Rendering has already run, so a raster failure still fails the test. Only writing the PNG is
  // skipped when no directory is given.
  if (dir == nullptr || *dir == 0) GTEST_SKIP() << "VARNEL_TEST_ARTIFACTS is unset: no contact sheet written";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(scene::write_png(*px, (std::filesystem::path(dir) / "icons.png").string()));
}

// ---- The view ------------------------------------------------------------------------------------

TEST(IconView, FillsItsParentAndPaintsTheIconIntoItsRectangle) {
  const scene::Color colour{0.2f, 0.4f, 0.6f, 1};
  // The view fills 100% of its parent both ways and carries only a painter. The painter's output
  // must match a direct paint_icon call, which shows that the captured icon, colour and width and
  // the rectangle reach paint_icon field for field.
  const brisole_compositor::View v = brisole_icons::icon_view(Icon::bell, colour, 1.8f);
  EXPECT_EQ(v.style().size.width, brisole_compositor::Length(brisole_compositor::percent(1.0f)));
  EXPECT_EQ(v.style().size.height, brisole_compositor::Length(brisole_compositor::percent(1.0f)));
  EXPECT_FALSE(v.text().has_value());
  EXPECT_TRUE(v.children().empty());
  EXPECT_FALSE(v.on_click().has_value());
  EXPECT_FALSE(v.background().has_value());
  EXPECT_FALSE(v.semantics().has_value());
  ASSERT_TRUE(static_cast<bool>(v.painter()));

  brisole_text::Typesetter ts;
  scene::Scene painted, direct;
  // Rectangle 30×50 gives side 30, scale 30/24 = 1.25 and origin (3, 7 + 10) = (3, 17), the same
  // in both scenes.
  v.painter()(painted, ts, {3, 7, 30, 50});
  brisole_icons::paint_icon(direct, {3, 7, 30, 50}, Icon::bell, colour, 1.8f);
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.encoding().path_data, direct.encoding().path_data);
  EXPECT_EQ(painted.encoding().draw_data, direct.encoding().draw_data);
  ASSERT_EQ(painted.encoding().transforms.size(), 1u);
  EXPECT_EQ(painted.encoding().transforms[0].affine(), direct.encoding().transforms[0].affine());
}

// ---- Glyphs --------------------------------------------------------------------------------------

std::string utf8(std::u32string_view cps) {
  // Encodes each code point in turn as UTF-8.
  std::string out;
  for (char32_t c : cps) base::append_utf8(out, c);
  return out;
}

TEST(FromGlyph, TrimsWhiteSpaceAndTrailingSelectors) {
  struct Case {
    std::string text;
    Icon want;
  };
  // White space, ASCII or not, is trimmed at both ends, and then any number of trailing U+FE0F are
  // removed. Nothing is trimmed again after that. So a selector before the glyph, or a space left
  // between glyph and selector, makes the lookup fail. Exactly one code point must remain, and
  // malformed UTF-8 or a NUL gives none.
  const std::vector<Case> cases = {
      {"+", Icon::plus},
      {utf8(U"\u2795"), Icon::plus},
      {utf8(U" \t\u2795\t "), Icon::plus},
      {utf8(U"\u2795\uFE0F\uFE0F"), Icon::plus},
      {utf8(U"\u2795\uFE0F "), Icon::plus},
      {utf8(U"\u3000\u2795\u00A0"), Icon::plus},  // white space beyond ASCII
      {utf8(U"\u23EA"), Icon::skip_back},
      {utf8(U"\u23E9"), Icon::skip_forward},
      {utf8(U"\u2398"), Icon::copy},
      {utf8(U"\u29C9"), Icon::copy},
      {utf8(U"\u2605"), Icon::sparkle},
      {utf8(U"\u2606"), Icon::sparkle},
      {utf8(U"\u25CF"), Icon::record},
      {utf8(U"\u25A0"), Icon::stop},
      {utf8(U"\u00D7"), Icon::x},
      {utf8(U"\U0001F4C1"), Icon::folder},
      {utf8(U"\U00010A55"), Icon::grid},
      {utf8(U"\U0001D362"), Icon::rows},
      {utf8(U"\u2699\uFE0F"), Icon::settings},
      {"", Icon::none()},
      {utf8(U"\uFE0F"), Icon::none()},
      {"  \t ", Icon::none()},
      {"++", Icon::none()},
      {"x", Icon::none()},
      {utf8(U"\uFE0F\u2795"), Icon::none()},
      {utf8(U"\u2795 \uFE0F"), Icon::none()},
      {utf8(U"\U0001F4C1\U0001F4C1"), Icon::none()},
      {utf8(U"\u2702"), Icon::none()},
      {utf8(U"\u21A9"), Icon::none()},
      {utf8(U"\u2764"), Icon::none()},
      {utf8(U"\U0001F464\u200D"), Icon::none()},    // a joiner is not removed
      {utf8(U"\U0001F9D1\U0001F3FD"), Icon::none()},  // nor a skin tone
      {"\xE2\x9E", Icon::none()},                     // a cut sequence
      {"\xE2\x9E\x95\xFF", Icon::none()},             // a stray byte after the plus
      {"\xF0\x82\x82\xAC", Icon::none()},             // overlong
      {std::string("+\0", 2), Icon::none()},          // NUL is a character
  };
  for (const Case& c : cases) {
    // Many inputs are invisible or malformed, so the trace shows their bytes in hex.
    SCOPED_TRACE(base::hex(std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size())));
    // On a mismatch it prints the numeric value of the icon actually returned.
    EXPECT_EQ(Icon::from_glyph(c.text), c.want) << int(Icon::from_glyph(c.text).value());
  }
}

TEST(FromGlyph, MapsExactly135CodePointsOnto51Icons) {
  // Every scalar value, alone: the table's size, and which icons no glyph gives.
  std::size_t mapped = 0;
  std::set<std::uint8_t> icons;
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values, so they are skipped rather than encoded.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text.clear();
    base::append_utf8(text, c);
    const Icon icon = Icon::from_glyph(text);
    if (icon.is_none()) continue;
    ++mapped;
    icons.insert(icon.value());
  }
  // 135 single code points map onto 51 distinct icons. The names listed below are never the result
  // of any glyph.
  EXPECT_EQ(mapped, 135u);
  EXPECT_EQ(icons.size(), 51u);
  for (std::string_view name : {"file", "folder_open", "open", "minus", "edit", "home", "error", "more",
                                "rewind", "fast_forward", "gauge", "archive", "code", "link", "font", "table",
                                "columns", "mountain", "leaf", "droplet"})
    EXPECT_EQ(icons.count(icon_named(name).value()), 0u) << name;
  // std::set keeps values in order, so rbegin is the largest. Every icon reached from a glyph
  // sorts below move.
  EXPECT_LT(*icons.rbegin(), Icon::move.value());
}

}  // namespace
