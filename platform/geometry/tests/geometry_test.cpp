/*
 * Google Test cases for the geometry library: the hasher's fixed values and streaming, affine
 * composition and inversion, rounded rectangle normalisation, ellipse and path containment,
 * flattening accuracy, and SVG path parsing and its errors. Parsed paths are compared as text
 * through describe, which prints each element as a verb letter and its used points rounded to
 * three decimals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/affine.h"
#include "geometry/hasher.h"
#include "geometry/path.h"
#include "geometry/shapes.h"

namespace geometry {
namespace {

// A view of the string's own bytes with no copy; it must not outlive the string.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One-shot hashes of four fixed strings at seed 0 against fixed expected values; the empty and
// short inputs take only the short-input branch of finish.
TEST(Hasher, MatchesXxHash64ReferenceValues) {
  struct Case {
    std::string_view input;
    std::uint64_t expected;
  };
  const std::vector<Case> cases = {
      {"", 0xEF46DB3751D8E999ULL},
      {"a", 0xD24EC4F1A98C6E5BULL},
      {"abc", 0x44BC2CF5AD770999ULL},
      {"Nobody inspects the spammish repetition", 0xFBCEA83C8A378BF1ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(hash64(bytes(c.input), 0), c.expected);
  }
}

TEST(Hasher, StreamingEqualsOneShotAtEverySplit) {
  std::string text;
  // 100 letters: three full 32-byte blocks plus a 4-byte tail.
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('A' + (i * 7) % 26));
  const std::uint64_t whole = hash64(bytes(text));
  // Split points step by 3 and 11, so the three pieces cross the 32-byte boundary at many offsets,
  // empty pieces at either end included.
  for (std::size_t a = 0; a <= text.size(); a += 3) {
    for (std::size_t b = a; b <= text.size(); b += 11) {
      Hasher64 h;
      h.write(bytes(text).subspan(0, a));
      h.write(bytes(text).subspan(a, b - a));
      h.write(bytes(text).subspan(b));
      ASSERT_EQ(h.finish(), whole) << a << " " << b;
    }
  }
  // The seed is fixed but it is a seed: another one gives another value.
  EXPECT_NE(hash64(bytes(text), 1), whole);
}

TEST(Affine, ComposesRightToLeftAndInverts) {
  // Applied right to left: (1, 1) scales to (2, 3), then moves to (12, 23).
  Affine m = Affine::translate(10, 20) * Affine::scale(2, 3);
  Point p = m.apply({1, 1});
  EXPECT_DOUBLE_EQ(p.x, 12);
  EXPECT_DOUBLE_EQ(p.y, 23);
  auto inv = m.inverse();
  ASSERT_TRUE(inv);
  Point back = inv->apply(p);
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);
  Point r = Affine::rotate(std::numbers::pi / 2).apply({1, 0});
  EXPECT_NEAR(r.x, 0, 1e-12);
  EXPECT_NEAR(r.y, 1, 1e-12);
  // A zero scale and a NaN coefficient both leave no inverse.
  EXPECT_FALSE(Affine::scale(0, 1).inverse());
  EXPECT_FALSE((Affine{1, 0, 0, 1, NAN, 0}.inverse()));
}

TEST(RoundedRect, OrdersCornersAndCapsRadii) {
  // Reversed corners and radii 80, -5, NaN and 10: the cap is 25 for a 100×50 rect, so they become
  // 25, 0, 0 and 10.
  RoundedRect rr(Rect{100, 50, 0, 0}, RoundedRectRadii{80, -5, NAN, 10});
  EXPECT_EQ(rr.rect(), (Rect{0, 0, 100, 50}));
  EXPECT_EQ(rr.radii(), (RoundedRectRadii{25, 0, 0, 10}));
  // A point in the top-left corner square but outside its arc is out; the
  // same point at the square top-right corner is in.
  EXPECT_FALSE(rr.contains({2, 2}));
  EXPECT_TRUE(rr.contains({98, 1}));
  // (25, 25) is the top-left arc's centre; (100, 25) lies on the half-open right edge, so it is
  // out.
  EXPECT_TRUE(rr.contains({25, 25}));
  EXPECT_FALSE(rr.contains({100, 25}));
}

TEST(Ellipse, ContainsRespectsRotation) {
  // A quarter turn puts the axis of 10 along y: (0, 9) maps to x = 9 in the ellipse frame, inside;
  // (9, 0) maps to y = -9 against ry 2, outside.
  Ellipse e{{0, 0}, 10, 2, std::numbers::pi / 2};
  EXPECT_TRUE(e.contains({0, 9}));
  EXPECT_FALSE(e.contains({9, 0}));
}

TEST(BezPath, FlattenStaysWithinTolerance) {
  BezPath p;
  p.move_to({0, 0});
  // A cubic with an S bend, then a quadratic from its end, all in one sub-path.
  p.curve_to({0, 300}, {400, -200}, {400, 100});
  p.quad_to({500, 300}, {200, 250});
  auto lines = p.flatten(0.1);
  ASSERT_EQ(lines.size(), 1u);
  const auto& pts = lines[0].points;
  // Every exact curve point must be within the tolerance of the polyline.
  auto dist_to_polyline = [&](Point q) {
    // Distance to the nearest segment: q is projected on each one, clamped to it, and the smallest
    // distance kept.
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      Point a = pts[i], b = pts[i + 1], ab = b - a;
      double t = std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
      best = std::min(best, (a + ab * t - q).length());
    }
    return best;
  };
  for (int i = 0; i <= 1000; ++i) {
    double t = i / 1000.0, u = 1 - t;
    Point c = Point{0, 0} * (u * u * u) + Point{0, 300} * (3 * u * u * t) +
              Point{400, -200} * (3 * u * t * t) + Point{400, 100} * (t * t * t);
    ASSERT_LE(dist_to_polyline(c), 0.1) << t;
    Point q = Point{400, 100} * (u * u) + Point{500, 300} * (2 * u * t) + Point{200, 250} * (t * t);
    ASSERT_LE(dist_to_polyline(q), 0.1) << t;
  }
  // Exact because flatten replaces the last sample with the end point.
  EXPECT_EQ(pts.back(), (Point{200, 250}));
}

TEST(BezPath, ContainsUnderBothFillRules) {
  // Two nested squares drawn in the same direction: a hole only under even-odd.
  BezPath p = BezPath::from_rect({0, 0, 100, 100});
  BezPath inner = BezPath::from_rect({25, 25, 75, 75});
  // Copies the inner square's elements into p, so the path holds two sub-paths turning the same
  // way and the centre's winding count has magnitude 2.
  for (const PathEl& el : inner.elements()) {
    if (el.verb == Verb::Move) p.move_to(el.p[0]);
    else if (el.verb == Verb::Line) p.line_to(el.p[0]);
    else p.close_path();
  }
  EXPECT_TRUE(p.contains({50, 50}, FillRule::NonZero));
  EXPECT_FALSE(p.contains({50, 50}, FillRule::EvenOdd));
  EXPECT_TRUE(p.contains({10, 50}, FillRule::EvenOdd));
  EXPECT_FALSE(p.contains({150, 50}, FillRule::NonZero));
  // (79, 79) lies about 41 from the centre, just outside the radius of 40.
  BezPath circle = BezPath::from_ellipse({{50, 50}, 40, 40});
  EXPECT_TRUE(circle.contains({50, 89}));
  EXPECT_FALSE(circle.contains({50, 91}));
  EXPECT_FALSE(circle.contains({79, 79}));
}

TEST(BezPath, RoundedRectPathFollowsItsCorners) {
  RoundedRect rr(Rect{0, 0, 100, 60}, RoundedRectRadii{20, 0, 10, 0});
  BezPath p = BezPath::from_rounded_rect(rr);
  // Every control point that from_rounded_rect makes lies on an edge, so the box is the rectangle
  // itself.
  EXPECT_EQ(p.control_box(), (Rect{0, 0, 100, 60}));
  // Point at 45° on the top-left arc: (20 - 20/√2, 20 - 20/√2) ≈ (5.86, 5.86).
  EXPECT_TRUE(p.contains({6.5, 6.5}));
  EXPECT_FALSE(p.contains({5.2, 5.2}));
  // The top-right radius is 0, so that corner is square; (99.5, 59.5) lies about 13.4 from the
  // bottom-right arc's centre (90, 50), beyond its radius of 10.
  EXPECT_TRUE(p.contains({99.5, 0.5}));
  EXPECT_FALSE(p.contains({99.5, 59.5}));
}

std::string describe(const BezPath& p) {
  std::string out;
  auto num = [](double v) {
    // Rounds to three decimals; assigning 0 turns a negative zero positive, so it prints as 0.
    double r = std::round(v * 1000) / 1000;
    if (r == 0) r = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", r);
    return std::string(buf);
  };
  for (const PathEl& el : p.elements()) {
    // Letters indexed by the Verb value, in the enum's order Move, Line, Quad, Cubic, Close.
    const char* names = "MLQCZ";
    out += names[static_cast<int>(el.verb)];
    int n = el.verb == Verb::Cubic ? 3 : el.verb == Verb::Quad ? 2 : el.verb == Verb::Close ? 0 : 1;
    for (int i = 0; i < n; ++i) out += num(el.p[i].x) + "," + num(el.p[i].y) + (i + 1 < n ? " " : "");
    out += ";";
  }
  return out;
}

TEST(SvgPath, ParsesCommandsRepeatsAndReflections) {
  struct Case {
    std::string_view data;
    std::string_view expected;
  };
  // Cases cover implicit lines after a relative move, H and V, S and T reflection, S with no curve
  // before it (first control at the current point), numbers without separators, and a sub-path
  // reopened after Z.
  const std::vector<Case> cases = {
      {"", ""},
      {"M10 20L30 40", "M10,20;L30,40;"},
      {"m10,20 5,5 5-5z", "M10,20;L15,25;L20,20;Z;"},
      {"M0 0H10V10h-5v-5Z", "M0,0;L10,0;L10,10;L5,10;L5,5;Z;"},
      {"M0 0 C1 2 3 4 5 6 S9 10 11 12", "M0,0;C1,2 3,4 5,6;C7,8 9,10 11,12;"},
      {"M0 0 S1 1 2 2", "M0,0;C0,0 1,1 2,2;"},
      {"M0 0Q1 1 2 0T4 0", "M0,0;Q1,1 2,0;Q3,-1 4,0;"},
      {"M-.5.5e1+1E-1-2", "M-0.5,5;L0.1,-2;"},
      // After a close the next segment starts at the sub-path's start.
      {"M1 1L2 1ZL3 3", "M1,1;L2,1;Z;M1,1;L3,3;"},
      {"  M 1 1  ", "M1,1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data));
    auto p = parse_svg_path(c.data);
    ASSERT_TRUE(p) << p.error().display();
    EXPECT_EQ(describe(*p), c.expected);
  }
}

TEST(SvgPath, RefusesMalformedData) {
  struct Case {
    std::string_view data;
    std::size_t offset;
  };
  // Each offset is where the parser stood at failure: the start of the bad token, the unknown
  // letter, the 'e', the flag, or the end of the text.
  const std::vector<Case> cases = {
      {"L10 10", 0},        // must start with a move
      {"M10", 3},           // missing y
      {"M1 2 X3 4", 5},     // unknown command
      {"M1 2L", 5},         // command without arguments
      {"M1e 2", 2},         // exponent without digits
      {"M1 2A1 1 0 2 0 3 3", 11},  // flag other than 0 or 1
      {"M1e999 0", 1},      // overflows a double
      {"M1 2 Z 3 4", 7},    // numbers after a close need a command
      {"M..1 2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data));
    auto p = parse_svg_path(c.data);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().offset, c.offset) << p.error().display();
  }
}

TEST(SvgPath, ArcsBecomeCubicsOnTheEllipse) {
  // Half circle of radius 50 from (0, 50) to (100, 50) through (50, 0) (sweep
  // 1 turns clockwise in y-down space), then a compact-flag arc back.
  auto p = parse_svg_path("M0 50 A50 50 0 0 1 100 50 a50 50 0 1150 50");
  ASSERT_TRUE(p) << p.error().display();
  std::vector<PathEl> cubics;
  for (const PathEl& el : p->elements())
    if (el.verb == Verb::Cubic) cubics.push_back(el);
  ASSERT_GE(cubics.size(), 3u);
  // A half turn needs two cubics, so the second one ends the first arc, exactly at its given end
  // point.
  EXPECT_EQ(cubics[1].p[2], (Point{100, 50}));
  for (const Polyline& line : BezPath(*p).flatten()) {
    for (Point q : line.points) {
      // Only points with x up to 100 are checked: they must lie 50 from (50, 50) and have y at
      // most 50.
      if (q.x <= 100) {
        EXPECT_NEAR((q - Point{50, 50}).length(), 50, 0.1);
        EXPECT_LE(q.y, 50.0 + 1e-9);
      }
    }
  }
  // Radii too small for the endpoints are scaled up: still a half circle.
  auto small = parse_svg_path("M0 0A1 1 0 0 1 10 0");
  ASSERT_TRUE(small);
  auto small_lines = small->flatten();
  // Radius 1 cannot span a chord of 10, so it grows to 5 about (5, 0) and the arc is a half
  // circle.
  for (Point q : small_lines[0].points) EXPECT_NEAR((q - Point{5, 0}).length(), 5, 0.1);
  // A zero radius is a straight line.
  auto flat = parse_svg_path("M0 0A0 5 0 0 1 10 0");
  ASSERT_TRUE(flat);
  EXPECT_EQ(describe(*flat), "M0,0;L10,0;");
}

}  // namespace
}  // namespace geometry
