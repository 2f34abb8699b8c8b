// The outline builders: one function per shape, each returning a new outline in the 24-unit box.

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "brisole_icons/icons.h"

namespace brisole_icons {
namespace {

using geometry::BezPath;
using geometry::PathEl;
using geometry::Point;
using geometry::Verb;

constexpr double kPi = std::numbers::pi;

// A polyline: a move to the first point and lines to the others; `closed` adds a close element.
void poly(BezPath& p, std::initializer_list<Point> points, bool closed = false) {
  // Each call opens a new subpath with a move, so consecutive polylines in one outline never join
  // one another.
  bool first = true;
  for (Point q : points) {
    if (first) {
      p.move_to(q);
      first = false;
    } else {
      p.line_to(q);
    }
  }
  if (closed) p.close_path();
}

// The close element draws the last point back to the first, so closed shapes list each corner only
// once.
void closed(BezPath& p, std::initializer_list<Point> points) { poly(p, points, true); }

// The verbs are copied one at a time through the builder calls, so each subpath of `src` keeps its
// own move and stays separate from what `dst` already held.
void append(BezPath& dst, const BezPath& src) {
  for (const PathEl& el : src.elements()) {
    switch (el.verb) {
      case Verb::Move: dst.move_to(el.p[0]); break;
      case Verb::Line: dst.line_to(el.p[0]); break;
      case Verb::Quad: dst.quad_to(el.p[0], el.p[1]); break;
      case Verb::Cubic: dst.curve_to(el.p[0], el.p[1], el.p[2]); break;
      case Verb::Close: dst.close_path(); break;
    }
  }
}

// Points (cx + r·cos θk, cy + r·sin θk) for θk = from + k·(to − from)/n, k = 0 to n: a move to
// the first and lines to the rest, open. With y downwards increasing angles run clockwise.
void arc(BezPath& p, double cx, double cy, double r, double from, double to, unsigned n) {
  // There are n + 1 points and n must be at least 1, since each step divides by n; path_search's 0
  // to 2π with n = 24 steps 15° at a time and returns to its start at k = 24.
  for (unsigned k = 0; k <= n; ++k) {
    const double t = from + k * (to - from) / n;
    const Point q{cx + r * std::cos(t), cy + r * std::sin(t)};
    if (k == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
}

// A circle as an open polygon of n segments starting at (cx + r, cy); its last point falls on
// its first up to rounding.
BezPath path_circle(double cx, double cy, double r, unsigned n) {
  BezPath p;
  // Angle 0 comes first, so path_circle(12, 12, 9, 32) starts at (21, 12) and steps 11.25°. No
  // close element is added; the polygon ends at its start point, up to rounding.
  for (unsigned k = 0; k <= n; ++k) {
    const double t = k * 2.0 * kPi / n;
    const Point q{cx + r * std::cos(t), cy + r * std::sin(t)};
    if (k == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
  return p;
}

BezPath path_file() {
  BezPath p;
  // The top-right corner is cut from (14, 3) to (19, 8); the second polyline draws the fold on
  // that cut.
  closed(p, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}});
  poly(p, {{14, 3}, {14, 8}, {19, 8}});
  return p;
}

BezPath path_folder() {
  BezPath p;
  // The tab rises from (11, 8) to (9, 5) and runs left to (3, 5) before the close drops back down
  // the left edge.
  closed(p, {{3, 8}, {3, 19}, {21, 19}, {21, 8}, {11, 8}, {9, 5}, {3, 5}});
  return p;
}

BezPath path_folder_open() {
  BezPath p;
  // The front flap is a slanted quadrilateral that is left open at (5, 19); the second polyline
  // draws the back rim above it.
  poly(p, {{3, 8}, {3, 19}, {21, 19}, {23, 11}, {7, 11}, {5, 19}});
  poly(p, {{3, 8}, {9, 8}, {11, 11}, {21, 11}});
  return p;
}

BezPath path_save() {
  BezPath p;
  // The body's top-right corner is cut from (17, 4) to (20, 7); the next two shapes are the
  // shutter at the top and the label at the bottom.
  closed(p, {{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}});
  poly(p, {{8, 4}, {8, 9}, {15, 9}, {15, 4}});
  closed(p, {{7, 13}, {17, 13}, {17, 20}, {7, 20}});
  return p;
}

BezPath path_open() {
  BezPath p;
  closed(p, {{3, 19}, {3, 8}, {9, 8}, {11, 10}, {21, 10}, {21, 19}});
  // A downward arrow drawn over the folder: a shaft from y 2 to 14 with its head meeting the
  // shaft's end at (12, 14).
  poly(p, {{12, 2}, {12, 14}});
  poly(p, {{9, 11}, {12, 14}, {15, 11}});
  return p;
}

BezPath path_plus() {
  BezPath p;
  poly(p, {{12, 5}, {12, 19}});
  poly(p, {{5, 12}, {19, 12}});
  return p;
}

BezPath path_minus() {
  BezPath p;
  poly(p, {{5, 12}, {19, 12}});
  return p;
}

BezPath path_x() {
  BezPath p;
  poly(p, {{6, 6}, {18, 18}});
  poly(p, {{18, 6}, {6, 18}});
  return p;
}

BezPath path_check() {
  BezPath p;
  poly(p, {{5, 13}, {10, 18}, {20, 6}});
  return p;
}

BezPath path_edit() {
  BezPath p;
  // Pencil body from the tip at (4, 20) up to (17, 4); the extra stroke marks the collar across
  // it.
  closed(p, {{4, 20}, {8, 19}, {20, 7}, {17, 4}, {5, 16}});
  poly(p, {{14, 7}, {17, 10}});
  return p;
}

BezPath path_trash() {
  BezPath p;
  poly(p, {{4, 6}, {20, 6}});
  poly(p, {{9, 6}, {9, 4}, {15, 4}, {15, 6}});
  poly(p, {{6, 6}, {7, 21}, {17, 21}, {18, 6}});
  poly(p, {{10, 10}, {10, 17}});
  poly(p, {{14, 10}, {14, 17}});
  return p;
}

// The up-pointing chevron turned about the centre by `degrees` (clockwise on screen).
BezPath path_chevron(double degrees) {
  // The unrotated chevron points up, with its apex at (12, 8) and its arms ending at y 14.
  BezPath p;
  poly(p, {{6, 14}, {12, 8}, {18, 14}});
  const double t = degrees * kPi / 180.0;
  const double c = std::cos(t), s = std::sin(t);
  // (x, y) -> (12 + (x − 12)·cos θ − (y − 12)·sin θ, 12 + (x − 12)·sin θ + (y − 12)·cos θ)
  p.apply_affine({c, s, -s, c, 12 - 12 * c + 12 * s, 12 - 12 * s - 12 * c});
  return p;
}

BezPath path_home() {
  BezPath p;
  poly(p, {{3, 12}, {12, 4}, {21, 12}});
  poly(p, {{5, 11}, {5, 20}, {19, 20}, {19, 11}});
  poly(p, {{10, 20}, {10, 14}, {14, 14}, {14, 20}});
  return p;
}

BezPath path_search() {
  BezPath p;
  // Lens of radius 5.5 about (10.5, 10.5); the handle starts at (14.5, 14.5), about 5.66 from the
  // centre, just outside the rim.
  arc(p, 10.5, 10.5, 5.5, 0, 2 * kPi, 24);
  poly(p, {{14.5, 14.5}, {20, 20}});
  return p;
}

BezPath path_info() {
  BezPath p = path_circle(12, 12, 9, 32);
  // A 1.5-unit stroke that the caps turn into the dot above the stem.
  poly(p, {{12, 7}, {12, 8.5}});
  poly(p, {{12, 11}, {12, 17}});
  return p;
}

BezPath path_warning() {
  BezPath p;
  closed(p, {{12, 3}, {22, 21}, {2, 21}});
  poly(p, {{12, 10}, {12, 15}});
  // A one-unit stroke standing in for the dot under the exclamation bar.
  poly(p, {{12, 17.5}, {12, 18.5}});
  return p;
}

BezPath path_error() {
  BezPath p = path_circle(12, 12, 9, 32);
  poly(p, {{8.5, 8.5}, {15.5, 15.5}});
  poly(p, {{15.5, 8.5}, {8.5, 15.5}});
  return p;
}

BezPath path_bell() {
  BezPath p;
  p.move_to({5, 17});
  // The dome is two cubics from (5, 17) to (19, 17) through the top at (12, 5); the close then
  // draws the rim along y 17.
  p.curve_to({5, 8}, {8, 5}, {12, 5});
  p.curve_to({16, 5}, {19, 8}, {19, 17});
  p.close_path();
  poly(p, {{3.5, 17}, {20.5, 17}});
  poly(p, {{10.5, 20}, {13.5, 20}});
  return p;
}

BezPath path_settings() {
  BezPath p;
  // There are 16 points at 22.5° steps, with even k at radius 9.5 and odd k at 6.5, giving 8
  // teeth: k = 0 gives (21.5, 12) and k = 1 about (18.0, 14.5).
  for (int k = 0; k < 16; ++k) {
    const double t = k * 22.5 * kPi / 180.0;
    const double r = k % 2 == 0 ? 9.5 : 6.5;
    const Point q{12 + r * std::cos(t), 12 + r * std::sin(t)};
    if (k == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
  p.close_path();
  // The hub is a separate radius-3 ring, so the teeth outline and the ring are stroked
  // independently.
  append(p, path_circle(12, 12, 3, 16));
  return p;
}

BezPath path_more() {
  BezPath p;
  // Three dots of radius 1.5 at x 6, 12 and 18, each its own 12-segment ring.
  for (double x : {6.0, 12.0, 18.0}) append(p, path_circle(x, 12, 1.5, 12));
  return p;
}

BezPath path_play() {
  BezPath p;
  closed(p, {{8, 5}, {8, 19}, {18, 12}});
  return p;
}

BezPath path_pause() {
  BezPath p;
  poly(p, {{9, 6}, {9, 18}});
  poly(p, {{15, 6}, {15, 18}});
  return p;
}

BezPath path_stop() {
  BezPath p;
  closed(p, {{7, 7}, {17, 7}, {17, 17}, {7, 17}});
  return p;
}

// `back`: bar then the triangle pointing left; otherwise the triangle pointing right then the bar.
BezPath path_skip(bool back) {
  // With `back` set, the bar stands at x 7 and the triangle points left to (8, 12); case 26 passes
  // true for skip_back.
  BezPath p;
  if (back) {
    poly(p, {{7, 6}, {7, 18}});
    closed(p, {{17, 6}, {17, 18}, {8, 12}});
  } else {
    closed(p, {{7, 6}, {7, 18}, {16, 12}});
    poly(p, {{17, 6}, {17, 18}});
  }
  return p;
}

BezPath path_seek(bool back) {
  BezPath p;
  if (back) {
    closed(p, {{11, 6}, {11, 18}, {4, 12}});
    closed(p, {{20, 6}, {20, 18}, {13, 12}});
  } else {
    closed(p, {{4, 6}, {4, 18}, {11, 12}});
    closed(p, {{13, 6}, {13, 18}, {20, 12}});
  }
  return p;
}

BezPath path_volume(bool mute) {
  BezPath p;
  // The speaker is a closed box and cone; `mute` then adds a cross, and otherwise two waves.
  closed(p, {{3, 9}, {8, 9}, {12, 5}, {12, 19}, {8, 15}, {3, 15}});
  if (mute) {
    poly(p, {{15, 9}, {21, 15}});
    poly(p, {{21, 9}, {15, 15}});
  } else {
    p.move_to({15, 9});
    // A quadratic's middle lies halfway to its control: 0.25·15 + 0.5·17.5 + 0.25·15 gives 16.25,
    // so this wave bulges 1.25 to the right.
    p.quad_to({17.5, 12}, {15, 15});
    p.move_to({17.5, 7});
    p.quad_to({21.5, 12}, {17.5, 17});
  }
  return p;
}

BezPath path_repeat() {
  BezPath p;
  // Upper arrow pointing right and lower arrow pointing left, each a line with its own open head.
  poly(p, {{6, 9}, {16, 9}});
  poly(p, {{14, 7}, {17, 9}, {14, 11}});
  poly(p, {{18, 15}, {8, 15}});
  poly(p, {{10, 13}, {7, 15}, {10, 17}});
  return p;
}

BezPath path_shuffle() {
  BezPath p;
  poly(p, {{5, 8}, {19, 16}});
  poly(p, {{5, 16}, {19, 8}});
  // Arrowheads placed at the right ends of the two crossing diagonals.
  poly(p, {{16, 15.5}, {20, 16.5}, {17.5, 13}});
  poly(p, {{17.5, 11}, {20, 7.5}, {16, 8.5}});
  return p;
}

BezPath path_equalizer() {
  BezPath p;
  // Three slider tracks at x 7, 12 and 17, each with a 4-unit knob at a different height.
  for (double x : {7.0, 12.0, 17.0}) poly(p, {{x, 5}, {x, 19}});
  poly(p, {{5, 9}, {9, 9}});
  poly(p, {{10, 14}, {14, 14}});
  poly(p, {{15, 8}, {19, 8}});
  return p;
}

BezPath path_camera() {
  BezPath p;
  closed(p, {{4, 8}, {7, 8}, {9, 6}, {15, 6}, {17, 8}, {20, 8}, {20, 18}, {4, 18}});
  // The lens is a radius-3.5 ring centred at y 13, below the body's middle.
  append(p, path_circle(12, 13, 3.5, 16));
  return p;
}

BezPath path_gauge() {
  BezPath p = path_circle(12, 13, 6, 20);
  // The needle runs from the centre toward the upper right, about 5.66 long, ending inside the
  // radius-6 rim.
  poly(p, {{12, 13}, {16, 9}});
  return p;
}

BezPath path_image() {
  BezPath p;
  closed(p, {{4, 5}, {20, 5}, {20, 19}, {4, 19}});
  append(p, path_circle(8.5, 9.5, 1.6, 12));
  // The ridge line runs across the frame from the left edge at y 17 to the right edge at y 15; a
  // small ring above it stands for the sun.
  poly(p, {{4, 17}, {10, 12}, {14, 15}, {17, 12}, {20, 15}});
  return p;
}

BezPath path_music() {
  BezPath p;
  poly(p, {{9, 18}, {9, 6}, {19, 4}, {19, 16}});
  // Two note heads of radius 2 centred on the ends of the stems at (7, 18) and (17, 16).
  append(p, path_circle(7, 18, 2, 14));
  append(p, path_circle(17, 16, 2, 14));
  return p;
}

BezPath path_film() {
  BezPath p;
  closed(p, {{4, 5}, {20, 5}, {20, 19}, {4, 19}});
  poly(p, {{8, 5}, {8, 19}});
  poly(p, {{16, 5}, {16, 19}});
  // Perforation ticks at three heights on each side strip.
  for (double y : {7.5, 11.0, 14.5}) {
    poly(p, {{4, y}, {8, y}});
    poly(p, {{16, y}, {20, y}});
  }
  return p;
}

BezPath path_archive() {
  BezPath p;
  closed(p, {{3, 5}, {21, 5}, {21, 9}, {3, 9}});
  poly(p, {{4.5, 9}, {4.5, 20}, {19.5, 20}, {19.5, 9}});
  poly(p, {{10, 12}, {14, 12}});
  return p;
}

BezPath path_code() {
  BezPath p;
  poly(p, {{9, 7}, {4, 12}, {9, 17}});
  poly(p, {{15, 7}, {20, 12}, {15, 17}});
  poly(p, {{13, 6}, {11, 18}});
  return p;
}

BezPath path_file_text() {
  // This starts from path_file, so any change to the file outline carries over to this icon.
  BezPath p = path_file();
  poly(p, {{8.5, 12}, {16.5, 12}});
  poly(p, {{8.5, 15}, {16.5, 15}});
  poly(p, {{8.5, 18}, {13.5, 18}});
  return p;
}

BezPath path_link() {
  BezPath p;
  poly(p, {{10, 14}, {7, 11}});
  // The curve continues from (7, 11), where the preceding poly left the current point, so each
  // link half is one subpath of line, two cubics and line.
  p.curve_to({5, 9}, {5, 7}, {7, 5});
  p.curve_to({9, 3}, {11, 3}, {13, 5});
  p.line_to({15, 7});
  poly(p, {{14, 10}, {17, 13}});
  p.curve_to({19, 15}, {19, 17}, {17, 19});
  p.curve_to({15, 21}, {13, 21}, {11, 19});
  p.line_to({9, 17});
  return p;
}

BezPath path_font() {
  BezPath p;
  poly(p, {{6, 20}, {12, 4}, {18, 20}});
  poly(p, {{8.5, 14}, {15.5, 14}});
  poly(p, {{4.5, 20}, {7.5, 20}});
  poly(p, {{16.5, 20}, {19.5, 20}});
  return p;
}

BezPath path_grid() {
  BezPath p;
  // Four 7-by-7 squares whose corners start at 4 and 13, leaving a 2-unit gap between them.
  for (Point c : {Point{4, 4}, Point{13, 4}, Point{4, 13}, Point{13, 13}})
    closed(p, {c, {c.x + 7, c.y}, {c.x + 7, c.y + 7}, {c.x, c.y + 7}});
  return p;
}

BezPath path_rows() {
  BezPath p;
  for (double y : {6.0, 12.0, 18.0}) poly(p, {{4, y}, {20, y}});
  return p;
}

BezPath path_table() {
  BezPath p;
  closed(p, {{4, 5}, {20, 5}, {20, 19}, {4, 19}});
  poly(p, {{4, 9.5}, {20, 9.5}});
  poly(p, {{11, 9.5}, {11, 19}});
  return p;
}

BezPath path_columns() {
  BezPath p;
  closed(p, {{4, 4}, {11, 4}, {11, 20}, {4, 20}});
  closed(p, {{13, 4}, {20, 4}, {20, 20}, {13, 20}});
  return p;
}

BezPath path_globe() {
  BezPath p = path_circle(12, 12, 9, 32);
  p.move_to({12, 3});
  // The meridians are two cubics from pole to pole in separate subpaths; the parallels end at x
  // 3.6 and 20.4, a little inside the radius-9 circle, which crosses y 9.3 near x 3.4.
  p.curve_to({6.5, 7}, {6.5, 17}, {12, 21});
  p.move_to({12, 3});
  p.curve_to({17.5, 7}, {17.5, 17}, {12, 21});
  poly(p, {{3.6, 9.3}, {20.4, 9.3}});
  poly(p, {{3.6, 14.7}, {20.4, 14.7}});
  return p;
}

BezPath path_mountain() {
  BezPath p;
  closed(p, {{2, 20}, {8.5, 8}, {13, 15}, {16, 11}, {22, 20}});
  // The snow line on the left peak shares its apex (8.5, 8) with the closed outline.
  poly(p, {{6.6, 11.5}, {8.5, 8}, {10.3, 11}});
  return p;
}

BezPath path_leaf() {
  BezPath p;
  p.move_to({5, 19});
  // The leaf is two cubics between (5, 19) and (19, 5) followed by a close; the stroke across it
  // is the midrib.
  p.curve_to({5, 9}, {12, 4}, {19, 5});
  p.curve_to({20, 12}, {15, 19}, {5, 19});
  p.close_path();
  poly(p, {{7.5, 16.5}, {16.5, 7.5}});
  return p;
}

BezPath path_user() {
  // The head is a radius-4 ring; the shoulders are one open cubic under it.
  BezPath p = path_circle(12, 8, 4, 24);
  p.move_to({4.5, 20});
  p.curve_to({4.5, 14.5}, {19.5, 14.5}, {19.5, 20});
  return p;
}

BezPath path_droplet() {
  BezPath p;
  p.move_to({12, 3});
  // The first control point equals the start point, which keeps a sharp tip at (12, 3); the last
  // curve mirrors this on the way back.
  p.curve_to({12, 3}, {18.5, 11}, {18.5, 15.5});
  p.curve_to({18.5, 19.5}, {15.5, 21.5}, {12, 21.5});
  p.curve_to({8.5, 21.5}, {5.5, 19.5}, {5.5, 15.5});
  p.curve_to({5.5, 11}, {12, 3}, {12, 3});
  p.close_path();
  return p;
}

BezPath path_clock() {
  // The hands start at the centre: one 5.5 units straight up and one toward the right, a little
  // below the horizontal.
  BezPath p = path_circle(12, 12, 8.5, 28);
  poly(p, {{12, 12}, {12, 6.5}});
  poly(p, {{12, 12}, {16, 13.5}});
  return p;
}

BezPath path_power() {
  BezPath p;
  // From 0.55 rad clockwise of straight up, clockwise round to 0.55 rad short of it.
  const double from = -(kPi / 2 - 0.55);
  // Up is −π/2 with y increasing downward, so the arc starts near (15.7, 7.0), sweeps 2π − 1.1
  // clockwise and stops at the mirror point, leaving a 1.1-rad gap at the top that the stem from
  // (12, 4) to (12, 12) passes through.
  arc(p, 12, 13, 7, from, from + (2 * kPi - 1.1), 28);
  poly(p, {{12, 4}, {12, 12}});
  return p;
}

BezPath path_mail() {
  BezPath p;
  closed(p, {{3.5, 6}, {20.5, 6}, {20.5, 18}, {3.5, 18}});
  // The flap runs from just below the top corners down to (12, 13) at the middle.
  poly(p, {{3.5, 6.5}, {12, 13}, {20.5, 6.5}});
  return p;
}

BezPath path_keyboard() {
  BezPath p;
  closed(p, {{2.5, 7}, {21.5, 7}, {21.5, 17}, {2.5, 17}});
  // Keys are dashes 1.6 long, which the round caps widen into dots; the longer dash below is the
  // space bar.
  for (double x : {5.5, 9.0, 12.5, 16.0}) poly(p, {{x, 10}, {x + 1.6, 10}});
  poly(p, {{8, 13.8}, {16, 13.8}});
  return p;
}

BezPath path_palette() {
  BezPath p = path_circle(12, 12, 8.5, 28);
  // The thumb hole is the larger ring at the bottom, and three small rings stand for paint dots.
  append(p, path_circle(12, 16.5, 1.8, 12));
  append(p, path_circle(8.3, 9, 1, 10));
  append(p, path_circle(12, 7.4, 1, 10));
  append(p, path_circle(15.7, 9.4, 1, 10));
  return p;
}

BezPath path_lock() {
  BezPath p;
  closed(p, {{6, 11}, {18, 11}, {18, 20}, {6, 20}});
  // The shackle rises from the body at x 8.5, arcs over in one cubic and comes back down to (15.5,
  // 11).
  poly(p, {{8.5, 11}, {8.5, 8}});
  p.curve_to({8.5, 5}, {15.5, 5}, {15.5, 8});
  p.line_to({15.5, 11});
  return p;
}

BezPath path_key() {
  BezPath p = path_circle(8, 8, 3.5, 18);
  // The shaft leaves the radius-3.5 bow at (10.5, 10.5), about 3.5 from its centre; the short
  // stroke off the shaft is the bit.
  poly(p, {{10.5, 10.5}, {19, 19}});
  poly(p, {{16.5, 16.5}, {19, 14}});
  return p;
}

BezPath path_monitor() {
  BezPath p;
  closed(p, {{3, 5}, {21, 5}, {21, 16}, {3, 16}});
  poly(p, {{9.5, 19}, {14.5, 19}});
  poly(p, {{12, 16}, {12, 19}});
  return p;
}

BezPath path_sparkle() {
  BezPath p;
  // Eight points alternating between the four tips at distance 9 from the centre and the inner
  // corners pulled in near it.
  closed(p, {{12, 3}, {13.7, 10.3}, {21, 12}, {13.7, 13.7}, {12, 21}, {10.3, 13.7}, {3, 12}, {10.3, 10.3}});
  return p;
}

BezPath path_mic() {
  BezPath p;
  p.move_to({9, 6});
  // The capsule is two straight sides joined by cubics top and bottom; the open cubic below it is
  // the holder.
  p.curve_to({9, 3.5}, {15, 3.5}, {15, 6});
  p.line_to({15, 11});
  p.curve_to({15, 13.5}, {9, 13.5}, {9, 11});
  p.close_path();
  p.move_to({6.5, 11});
  p.curve_to({6.5, 16}, {17.5, 16}, {17.5, 11});
  poly(p, {{12, 16}, {12, 20}});
  poly(p, {{8.5, 20}, {15.5, 20}});
  return p;
}

BezPath path_mouse() {
  BezPath p;
  p.move_to({7, 8});
  // The body is two cubic ends joined by straight sides; the short centre line marks the button
  // split.
  p.curve_to({7, 4}, {17, 4}, {17, 8});
  p.line_to({17, 16});
  p.curve_to({17, 20}, {7, 20}, {7, 16});
  p.close_path();
  poly(p, {{12, 5}, {12, 9}});
  return p;
}

BezPath path_cloud() {
  BezPath p;
  p.move_to({7, 17});
  // The base at y 17 comes from the close element after the three bumps.
  p.curve_to({3.5, 17}, {3.5, 12}, {7, 12});
  p.curve_to({7, 7.5}, {13.5, 7}, {14.5, 11});
  p.curve_to({18.5, 10.5}, {20.5, 16}, {17, 17});
  p.close_path();
  return p;
}

BezPath path_moon() {
  BezPath p;
  p.move_to({15, 4.5});
  // The two cubics share both end points; the inner control points sit at x 10, against 9 for the
  // outer, which makes the crescent's width.
  p.curve_to({9, 6}, {9, 18}, {15, 19.5});
  p.curve_to({10, 17}, {10, 7}, {15, 4.5});
  p.close_path();
  return p;
}

BezPath path_refresh() {
  BezPath p;
  // This runs clockwise from −2.2 to 2.2 rad through the right side, leaving a gap of about 1.88
  // rad on the left.
  arc(p, 12, 12, 7, -2.2, 2.2, 24);
  // The arc's end is computed again here: cos 2.2 ≈ −0.589 and sin 2.2 ≈ 0.809 give about (7.88,
  // 17.66), where the arrowhead's tip goes; changing the arc's end angle requires changing this
  // too.
  const Point e{12 + 7 * std::cos(2.2), 12 + 7 * std::sin(2.2)};
  poly(p, {e - Point{1.6, 1.9}, e, e + Point{2.2, -0.7}});
  return p;
}

BezPath path_puzzle() {
  BezPath p;
  p.move_to({5, 9});
  p.line_to({9.5, 9});
  // The knob on the top edge bulges upward between x 9.5 and 14.5.
  p.curve_to({9.5, 6}, {14.5, 6}, {14.5, 9});
  p.line_to({19, 9});
  p.line_to({19, 19});
  p.line_to({5, 19});
  p.close_path();
  return p;
}

BezPath path_copy() {
  BezPath p;
  // The back sheet is left open where the front square covers it.
  poly(p, {{16, 8}, {16, 4}, {4, 4}, {4, 16}, {8, 16}});
  closed(p, {{8, 8}, {20, 8}, {20, 20}, {8, 20}});
  return p;
}

BezPath path_move() {
  BezPath p;
  // The cross arms run the full 2.5 to 21.5, and each arrowhead tip meets an arm end.
  poly(p, {{12, 2.5}, {12, 21.5}});
  poly(p, {{2.5, 12}, {21.5, 12}});
  poly(p, {{9, 5.5}, {12, 2.5}, {15, 5.5}});
  poly(p, {{9, 18.5}, {12, 21.5}, {15, 18.5}});
  poly(p, {{5.5, 9}, {2.5, 12}, {5.5, 15}});
  poly(p, {{18.5, 9}, {21.5, 12}, {18.5, 15}});
  return p;
}

BezPath path_eyedropper() {
  BezPath p;
  // The barrel runs down to the tip at (3.5, 20.5); the second quadrilateral is the bulb.
  closed(p, {{3.5, 20.5}, {5.5, 15.5}, {13, 8}, {16, 11}, {8.5, 18.5}});
  closed(p, {{14.5, 4}, {20, 9.5}, {17, 12.5}, {11.5, 7}});
  return p;
}

// The brackets at the four corners of the (4,4)–(20,20) square, arms 3.5 long.
void corner_brackets(BezPath& p, bool with_side_dashes) {
  // Corner arms are 3.5 long; with `with_side_dashes` a 3-unit dash is added at the middle of each
  // side, from 10.5 to 13.5.
  poly(p, {{4, 7.5}, {4, 4}, {7.5, 4}});
  if (with_side_dashes) poly(p, {{10.5, 4}, {13.5, 4}});
  poly(p, {{16.5, 4}, {20, 4}, {20, 7.5}});
  if (with_side_dashes) poly(p, {{20, 10.5}, {20, 13.5}});
  poly(p, {{20, 16.5}, {20, 20}, {16.5, 20}});
  if (with_side_dashes) poly(p, {{13.5, 20}, {10.5, 20}});
  poly(p, {{7.5, 20}, {4, 20}, {4, 16.5}});
  if (with_side_dashes) poly(p, {{4, 13.5}, {4, 10.5}});
}

BezPath path_marquee() {
  BezPath p;
  corner_brackets(p, true);
  return p;
}

BezPath path_bucket() {
  BezPath p;
  // The pail tapers from 12 units wide at the rim to 8 at the bottom; the handle is an open cubic,
  // and the closed teardrop at the right is a drip.
  closed(p, {{4, 7.5}, {16, 7.5}, {14, 20}, {6, 20}});
  p.move_to({6.5, 7.5});
  p.curve_to({6.5, 3}, {13.5, 3}, {13.5, 7.5});
  p.move_to({19.5, 11});
  p.curve_to({21.5, 14}, {21.5, 16.5}, {19.5, 16.5});
  p.curve_to({17.5, 16.5}, {17.5, 14}, {19.5, 11});
  p.close_path();
  return p;
}

BezPath path_brush() {
  BezPath p;
  // The handle, then the crossing ferrule, then the bristle tip closed by two cubics back to (5.5,
  // 13.5).
  poly(p, {{20.5, 3.5}, {13, 11}});
  poly(p, {{10.5, 8.5}, {15.5, 13.5}});
  poly(p, {{9, 10}, {14, 15}, {10.5, 18.5}});
  p.curve_to({8.5, 20.5}, {6, 20}, {3.5, 20.5});
  p.curve_to({4, 18}, {3.5, 15.5}, {5.5, 13.5});
  p.close_path();
  return p;
}

BezPath path_eraser() {
  BezPath p;
  closed(p, {{9.5, 3.5}, {20.5, 14.5}, {15, 20}, {4, 9}});
  // A band across the block, plus the floor line under it.
  poly(p, {{15, 9}, {9.5, 14.5}});
  poly(p, {{10, 20}, {21, 20}});
  return p;
}

BezPath path_gradient() {
  BezPath p;
  closed(p, {{4, 4}, {20, 4}, {20, 20}, {4, 20}});
  // Three diagonals of decreasing length near the lower-right corner of the square.
  poly(p, {{5, 19}, {19, 5}});
  poly(p, {{9, 19}, {19, 9}});
  poly(p, {{13.5, 19}, {19, 13.5}});
  return p;
}

BezPath path_wand() {
  BezPath p;
  // The shaft, then two plus-shaped sparkles of different sizes.
  poly(p, {{3.5, 20.5}, {13, 11}});
  poly(p, {{17.5, 3}, {17.5, 9}});
  poly(p, {{14.5, 6}, {20.5, 6}});
  poly(p, {{8, 3.5}, {8, 7.5}});
  poly(p, {{6, 5.5}, {10, 5.5}});
  return p;
}

BezPath path_lasso() {
  BezPath p;
  p.move_to({12, 4});
  // Four cubics make an oval 18 wide and 13 high about (12, 10.5); the open cubic below it is the
  // rope's tail.
  p.curve_to({17.5, 4}, {21, 7}, {21, 10.5});
  p.curve_to({21, 14}, {17.5, 17}, {12, 17});
  p.curve_to({6.5, 17}, {3, 14}, {3, 10.5});
  p.curve_to({3, 7}, {6.5, 4}, {12, 4});
  p.close_path();
  p.move_to({7, 15.8});
  p.curve_to({6, 18.5}, {7.5, 20}, {9.5, 20.5});
  return p;
}

BezPath path_polygon() {
  BezPath p;
  closed(p, {{4, 9}, {11, 3.5}, {20, 8}, {17, 19.5}, {7, 20.5}});
  return p;
}

BezPath path_type() {
  BezPath p;
  // The crossbar's ends turn down to y 6.5, as in a serif T.
  poly(p, {{5, 6.5}, {5, 4}, {19, 4}, {19, 6.5}});
  poly(p, {{12, 4}, {12, 20}});
  poly(p, {{8.5, 20}, {15.5, 20}});
  return p;
}

BezPath path_stamp() {
  BezPath p;
  // Ground line, base slab, then the handle, whose knob is a cubic over the top.
  poly(p, {{3.5, 20.5}, {20.5, 20.5}});
  closed(p, {{5.5, 18}, {18.5, 18}, {18.5, 15}, {5.5, 15}});
  poly(p, {{8, 15}, {9.5, 9.5}, {14.5, 9.5}, {16, 15}});
  poly(p, {{9.5, 9.5}, {9.5, 6}});
  p.curve_to({9.5, 3}, {14.5, 3}, {14.5, 6});
  p.line_to({14.5, 9.5});
  return p;
}

BezPath path_bandage() {
  BezPath p;
  // The strip runs diagonally, with cubic ends near the corners; the two inner strokes mark the
  // pad.
  poly(p, {{3.9, 15.9}, {15.9, 3.9}});
  p.curve_to({18, 1.8}, {22.2, 6}, {20.1, 8.1});
  p.line_to({8.1, 20.1});
  p.curve_to({6, 22.2}, {1.8, 18}, {3.9, 15.9});
  p.close_path();
  poly(p, {{11.3, 8.5}, {15.5, 12.7}});
  poly(p, {{8.5, 11.3}, {12.7, 15.5}});
  return p;
}

BezPath path_pen() {
  BezPath p;
  // The quadrilateral nib has its point at (4.5, 19.5); the slit runs from the point into the nib.
  closed(p, {{20.5, 3.5}, {10, 8}, {4.5, 19.5}, {16, 14}});
  poly(p, {{4.5, 19.5}, {13, 11}});
  return p;
}

BezPath path_layers() {
  BezPath p;
  // The top sheet is a closed diamond; the two lower sheets show only their open lower edges.
  closed(p, {{12, 3}, {21, 8}, {12, 13}, {3, 8}});
  poly(p, {{3, 12}, {12, 17}, {21, 12}});
  poly(p, {{3, 16}, {12, 21}, {21, 16}});
  return p;
}

BezPath path_select_all() {
  // This starts from path_marquee, so changing the dashed brackets changes this icon too.
  BezPath p = path_marquee();
  poly(p, {{8, 12}, {11, 15}, {16.5, 8.5}});
  return p;
}

BezPath path_expand() {
  BezPath p;
  // The centre square has four diagonal arrows pointing out, each tip at a corner of the 3.5–20.5
  // box.
  closed(p, {{9, 9}, {15, 9}, {15, 15}, {9, 15}});
  poly(p, {{7, 7}, {3.5, 3.5}});
  poly(p, {{3.5, 7}, {3.5, 3.5}, {7, 3.5}});
  poly(p, {{17, 7}, {20.5, 3.5}});
  poly(p, {{17, 3.5}, {20.5, 3.5}, {20.5, 7}});
  poly(p, {{7, 17}, {3.5, 20.5}});
  poly(p, {{3.5, 17}, {3.5, 20.5}, {7, 20.5}});
  poly(p, {{17, 17}, {20.5, 20.5}});
  poly(p, {{17, 20.5}, {20.5, 20.5}, {20.5, 17}});
  return p;
}

BezPath path_contract() {
  BezPath p;
  // A frame with four arrows pointing inward, each tip ending at a corner of the middle square
  // between 10.5 and 13.5.
  closed(p, {{3.5, 3.5}, {20.5, 3.5}, {20.5, 20.5}, {3.5, 20.5}});
  poly(p, {{6.5, 6.5}, {10.5, 10.5}});
  poly(p, {{10.5, 7}, {10.5, 10.5}, {7, 10.5}});
  poly(p, {{17.5, 6.5}, {13.5, 10.5}});
  poly(p, {{13.5, 7}, {13.5, 10.5}, {17, 10.5}});
  poly(p, {{6.5, 17.5}, {10.5, 13.5}});
  poly(p, {{7, 13.5}, {10.5, 13.5}, {10.5, 17}});
  poly(p, {{17.5, 17.5}, {13.5, 13.5}});
  poly(p, {{17, 13.5}, {13.5, 13.5}, {13.5, 17}});
  return p;
}

BezPath path_scissors() {
  // The finger rings come first; the blades cross above them and end near the rings.
  BezPath p = path_circle(7.5, 18, 2.6, 20);
  append(p, path_circle(16.5, 18, 2.6, 20));
  poly(p, {{5.5, 3.5}, {15.5, 15.8}});
  poly(p, {{18.5, 3.5}, {8.5, 15.8}});
  return p;
}

BezPath path_paste() {
  BezPath p;
  // The board is left open along its top between x 9 and 15, where the clip is drawn.
  poly(p, {{9, 5}, {5.5, 5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 5}, {15, 5}});
  closed(p, {{9, 7}, {9, 3.5}, {15, 3.5}, {15, 7}});
  return p;
}

BezPath path_duplicate() {
  BezPath p;
  // As in copy, but with a smaller front sheet and a plus sign at the lower right.
  poly(p, {{15, 7.5}, {15, 4}, {4, 4}, {4, 15}, {7.5, 15}});
  closed(p, {{7.5, 7.5}, {16.5, 7.5}, {16.5, 16.5}, {7.5, 16.5}});
  poly(p, {{19.5, 15.5}, {19.5, 21}});
  poly(p, {{16.8, 18.25}, {22.2, 18.25}});
  return p;
}

BezPath path_crop() {
  BezPath p;
  // Two L-shapes, each running past the other's corner.
  poly(p, {{7, 2.5}, {7, 17}, {21.5, 17}});
  poly(p, {{2.5, 7}, {17, 7}, {17, 21.5}});
  return p;
}

BezPath path_trim() {
  BezPath p;
  // The inner square is framed by corner_brackets without dashes.
  closed(p, {{9, 9}, {15, 9}, {15, 15}, {9, 15}});
  corner_brackets(p, false);
  return p;
}

BezPath path_mask() {
  BezPath p;
  closed(p, {{3.5, 4}, {14.5, 4}, {14.5, 15}, {3.5, 15}});
  // The radius-5 ring overlaps the square's lower-right corner.
  append(p, path_circle(15.5, 15.5, 5, 28));
  return p;
}

BezPath path_invert() {
  // The ring with a diameter down the middle; the three strokes on the right half stop at x 14 and
  // reach out toward the rim.
  BezPath p = path_circle(12, 12, 8.5, 32);
  poly(p, {{12, 3.5}, {12, 20.5}});
  poly(p, {{14, 8}, {19, 8}});
  poly(p, {{14, 12}, {20.3, 12}});
  poly(p, {{14, 16}, {19, 16}});
  return p;
}

// `vertical`: the mirror about a horizontal axis, x and y exchanged.
BezPath path_mirror(bool vertical) {
  BezPath p;
  // Swapping x and y reflects across the diagonal, so the dashed axis at x 12 becomes y 12 and the
  // left and right triangles point up and down; case 97 asks for this.
  const auto pt = [vertical](double x, double y) { return vertical ? Point{y, x} : Point{x, y}; };
  poly(p, {pt(12, 3), pt(12, 7)});
  poly(p, {pt(12, 10), pt(12, 14)});
  poly(p, {pt(12, 17), pt(12, 21)});
  closed(p, {pt(9.5, 7), pt(4, 12), pt(9.5, 17)});
  closed(p, {pt(14.5, 7), pt(20, 12), pt(14.5, 17)});
  return p;
}

BezPath path_square() {
  BezPath p;
  // A 17-by-12 rectangle, not a square.
  closed(p, {{3.5, 6}, {20.5, 6}, {20.5, 18}, {3.5, 18}});
  return p;
}

BezPath path_circulo() {
  BezPath p;
  p.move_to({3.5, 12});
  // An ellipse with half-axes 8.5 and 6.5, built from four cubics; control offsets of 4.69 and
  // 3.59 are about 0.552 times those half-axes. Case 99, named circle, draws this shape.
  p.curve_to({3.5, 8.41}, {7.31, 5.5}, {12, 5.5});
  p.curve_to({16.69, 5.5}, {20.5, 8.41}, {20.5, 12});
  p.curve_to({20.5, 15.59}, {16.69, 18.5}, {12, 18.5});
  p.curve_to({7.31, 18.5}, {3.5, 15.59}, {3.5, 12});
  p.close_path();
  return p;
}

BezPath path_rounded_square() {
  BezPath p;
  p.move_to({8, 4});
  p.line_to({16, 4});
  // A corner radius of 4 with control offsets of 2.2, about 0.55 of the radius.
  p.curve_to({18.2, 4}, {20, 5.8}, {20, 8});
  p.line_to({20, 16});
  p.curve_to({20, 18.2}, {18.2, 20}, {16, 20});
  p.line_to({8, 20});
  p.curve_to({5.8, 20}, {4, 18.2}, {4, 16});
  p.line_to({4, 8});
  p.curve_to({4, 5.8}, {5.8, 4}, {8, 4});
  p.close_path();
  return p;
}

BezPath path_star() {
  BezPath p;
  // Ten points alternating between the five outer tips and the inner corners, starting at the top
  // tip (12, 3).
  closed(p, {{12, 3}, {14.29, 8.85}, {20.56, 9.22}, {15.71, 13.21}, {17.29, 19.28}, {12, 15.9}, {6.71, 19.28},
             {8.29, 13.21}, {3.44, 9.22}, {9.71, 8.85}});
  return p;
}

BezPath path_hexagon() {
  BezPath p;
  // A regular hexagon of radius 8.5 about (12, 12): 8.5·cos 30° ≈ 7.36 gives x 19.36 and 4.64, and
  // half of 8.5 gives y 7.75 and 16.25.
  closed(p, {{12, 3.5}, {19.36, 7.75}, {19.36, 16.25}, {12, 20.5}, {4.64, 16.25}, {4.64, 7.75}});
  return p;
}

BezPath path_line() {
  BezPath p;
  poly(p, {{6.5, 17.5}, {17.5, 6.5}});
  // End handles, each a 3-unit square at one end of the segment.
  closed(p, {{3.5, 17}, {6.5, 17}, {6.5, 20}, {3.5, 20}});
  closed(p, {{17.5, 4}, {20.5, 4}, {20.5, 7}, {17.5, 7}});
  return p;
}

BezPath path_flatten() {
  BezPath p;
  poly(p, {{3.5, 12}, {20.5, 12}});
  // Arrows from above and below pointing at the line from either side.
  poly(p, {{12, 3.5}, {12, 9}});
  poly(p, {{9, 6}, {12, 9}, {15, 6}});
  poly(p, {{12, 20.5}, {12, 15}});
  poly(p, {{9, 18}, {12, 15}, {15, 18}});
  return p;
}

// Three quarters of the radius-7 circle ending at the top, with the arrowhead there; `clockwise`
// runs right, bottom, left, top on screen, otherwise its mirror image.
BezPath path_rotate(bool clockwise) {
  BezPath p;
  if (clockwise) {
    p.move_to({19, 12});
    // Each cubic is a quarter of the radius-7 circle with controls offset 3.87, about 0.553 of the
    // radius; the arc stops at the top (12, 5).
    p.curve_to({19, 15.87}, {15.87, 19}, {12, 19});
    p.curve_to({8.13, 19}, {5, 15.87}, {5, 12});
    p.curve_to({5, 8.13}, {8.13, 5}, {12, 5});
    // The arrowhead opens back from its point at (12.4, 5), just past the arc's end.
    poly(p, {{9.2, 2.3}, {12.4, 5}, {9.2, 7.7}});
  } else {
    p.move_to({5, 12});
    p.curve_to({5, 15.87}, {8.13, 19}, {12, 19});
    p.curve_to({15.87, 19}, {19, 15.87}, {19, 12});
    p.curve_to({19, 8.13}, {15.87, 5}, {12, 5});
    poly(p, {{14.8, 2.3}, {11.6, 5}, {14.8, 7.7}});
  }
  return p;
}

BezPath path_shadow() {
  BezPath p;
  closed(p, {{8.5, 8.5}, {20.5, 8.5}, {20.5, 20.5}, {8.5, 20.5}});
  // The front square is drawn after the one behind it, but both are only stroked, so the order
  // does not hide anything.
  closed(p, {{3.5, 3.5}, {15.5, 3.5}, {15.5, 15.5}, {3.5, 15.5}});
  return p;
}

BezPath path_brightness() {
  // The sun is a radius-4.5 ring with eight 3-unit rays: four straight and four diagonal.
  BezPath p = path_circle(12, 12, 4.5, 24);
  poly(p, {{12, 2.5}, {12, 5.5}});
  poly(p, {{12, 18.5}, {12, 21.5}});
  poly(p, {{2.5, 12}, {5.5, 12}});
  poly(p, {{18.5, 12}, {21.5, 12}});
  poly(p, {{5.3, 5.3}, {7.4, 7.4}});
  poly(p, {{16.6, 16.6}, {18.7, 18.7}});
  poly(p, {{18.7, 5.3}, {16.6, 7.4}});
  poly(p, {{7.4, 16.6}, {5.3, 18.7}});
  return p;
}

BezPath path_contrast() {
  BezPath p;
  closed(p, {{4, 4}, {20, 4}, {20, 20}, {4, 20}});
  // The main diagonal splits the square, and two more strokes hatch the upper-left half.
  poly(p, {{20, 4}, {4, 20}});
  poly(p, {{11, 4}, {4, 11}});
  poly(p, {{16, 4}, {4, 16}});
  return p;
}

BezPath path_color_wheel() {
  BezPath p = path_circle(12, 12, 8.5, 32);
  poly(p, {{12, 12}, {12, 3.5}});
  // The spokes are 120° apart: 8.5·cos 30° ≈ 7.36 and 8.5·sin 30° = 4.25 put the lower ones on the
  // rim at (19.36, 16.25) and (4.64, 16.25).
  poly(p, {{12, 12}, {19.36, 16.25}});
  poly(p, {{12, 12}, {4.64, 16.25}});
  return p;
}

BezPath path_blur() {
  BezPath p;
  // A half-frame open on the right, followed by three bars that get shorter toward the right.
  poly(p, {{12, 4}, {4, 4}, {4, 20}, {12, 20}});
  poly(p, {{14.5, 5.5}, {14.5, 18.5}});
  poly(p, {{17.5, 7.5}, {17.5, 16.5}});
  poly(p, {{20, 9.5}, {20, 14.5}});
  return p;
}

BezPath path_levels() {
  BezPath p;
  poly(p, {{3.5, 20}, {20.5, 20}});
  // Bar tops whose heights trace a histogram peak at x 12; each bar rises from the baseline at y
  // 20.
  constexpr std::array<Point, 5> tops{{{6, 15}, {9, 9}, {12, 4.5}, {15, 11}, {18, 16}}};
  for (Point t : tops) poly(p, {{t.x, 20}, t});
  return p;
}

BezPath path_curve() {
  BezPath p;
  closed(p, {{4, 4}, {20, 4}, {20, 20}, {4, 20}});
  p.move_to({4, 20});
  // The S-shaped tone curve goes from the lower-left corner to the upper-right corner of the
  // frame.
  p.curve_to({15, 20.5}, {9, 3.5}, {20, 4});
  return p;
}

BezPath path_segment() {
  BezPath p;
  p.move_to({8, 18.5});
  // The dome is two cubics closed along its base; the dashed uprights at x 3.5 and 20.5 stand on
  // either side.
  p.curve_to({5, 14}, {7, 6.5}, {12, 6.5});
  p.curve_to({17, 6.5}, {19, 14}, {16, 18.5});
  p.close_path();
  for (double x : {3.5, 20.5}) {
    poly(p, {{x, 8}, {x, 12}});
    poly(p, {{x, 15}, {x, 19}});
  }
  return p;
}

BezPath path_heart() {
  BezPath p;
  p.move_to({12, 20.5});
  // The heart has four cubics; the first and last meet at the bottom point (12, 20.5), and the
  // middle two meet in the notch at (12, 8).
  p.curve_to({3, 14.5}, {2, 10.5}, {3.5, 7.5});
  p.curve_to({5.5, 3.5}, {10.5, 4}, {12, 8});
  p.curve_to({13.5, 4}, {18.5, 3.5}, {20.5, 7.5});
  p.curve_to({22, 10.5}, {21, 14.5}, {12, 20.5});
  p.close_path();
  return p;
}

BezPath path_upscale() {
  BezPath p;
  closed(p, {{4, 13}, {11, 13}, {11, 20}, {4, 20}});
  // The small square is the source, and the arrow points to the upper right with its head at
  // (20.5, 3.5).
  poly(p, {{13, 11}, {20.5, 3.5}});
  poly(p, {{14.5, 3.5}, {20.5, 3.5}, {20.5, 9.5}});
  return p;
}

// Indexed by icon value in name(): entry k has to be the name of the icon whose constant is k. The
// array holds exactly kCount entries, so an extra name does not compile.
constexpr std::array<std::string_view, Icon::kCount> kNames = {
    "file",
    "folder",
    "folder_open",
    "save",
    "open",
    "plus",
    "minus",
    "x",
    "check",
    "edit",
    "trash",
    "chevron_up",
    "chevron_down",
    "chevron_left",
    "chevron_right",
    "home",
    "search",
    "info",
    "warning",
    "error",
    "bell",
    "settings",
    "more",
    "play",
    "pause",
    "stop",
    "skip_back",
    "skip_forward",
    "rewind",
    "fast_forward",
    "volume",
    "volume_mute",
    "repeat",
    "shuffle",
    "record",
    "equalizer",
    "camera",
    "gauge",
    "image",
    "music",
    "film",
    "archive",
    "code",
    "file_text",
    "link",
    "font",
    "grid",
    "rows",
    "table",
    "columns",
    "globe",
    "mountain",
    "leaf",
    "user",
    "droplet",
    "clock",
    "power",
    "mail",
    "keyboard",
    "palette",
    "lock",
    "key",
    "monitor",
    "sparkle",
    "mic",
    "mouse",
    "cloud",
    "moon",
    "refresh",
    "puzzle",
    "copy",
    "move",
    "eyedropper",
    "marquee",
    "bucket",
    "brush",
    "eraser",
    "gradient",
    "wand",
    "lasso",
    "polygon",
    "type",
    "stamp",
    "bandage",
    "pen",
    "layers",
    "select_all",
    "expand",
    "contract",
    "scissors",
    "paste",
    "duplicate",
    "crop",
    "trim",
    "mask",
    "invert",
    "mirror",
    "mirror_v",
    "square",
    "circle",
    "rounded_square",
    "star",
    "hexagon",
    "line",
    "flatten",
    "rotate_cw",
    "rotate_ccw",
    "shadow",
    "brightness",
    "contrast",
    "color_wheel",
    "blur",
    "levels",
    "curve",
    "segment",
    "heart",
    "upscale"
};

}  // namespace

// The constructor clamps every value above 116 to 117, so any value that is not none indexes
// within the table.
std::string_view Icon::name() const { return is_none() ? std::string_view{} : kNames[value_]; }

geometry::BezPath Icon::path() const {
  // Each value picks its builder, and several values share one parameterised builder. Since value_
  // never exceeds 117, only none reaches the default case, which returns an empty path.
  switch (value_) {
    case 0: return path_file();
    case 1: return path_folder();
    case 2: return path_folder_open();
    case 3: return path_save();
    case 4: return path_open();
    case 5: return path_plus();
    case 6: return path_minus();
    case 7: return path_x();
    case 8: return path_check();
    case 9: return path_edit();
    case 10: return path_trash();
    // The chevrons are one shape turned about (12, 12): 0 points up, 90 right, 180 down and 270
    // left.
    case 11: return path_chevron(0);
    case 12: return path_chevron(180);
    case 13: return path_chevron(270);
    case 14: return path_chevron(90);
    case 15: return path_home();
    case 16: return path_search();
    case 17: return path_info();
    case 18: return path_warning();
    case 19: return path_error();
    case 20: return path_bell();
    case 21: return path_settings();
    case 22: return path_more();
    case 23: return path_play();
    case 24: return path_pause();
    case 25: return path_stop();
    case 26: return path_skip(true);
    case 27: return path_skip(false);
    case 28: return path_seek(true);
    case 29: return path_seek(false);
    case 30: return path_volume(false);
    case 31: return path_volume(true);
    case 32: return path_repeat();
    case 33: return path_shuffle();
    // Record has no builder of its own; it is a radius-5 ring of 20 segments.
    case 34: return path_circle(12, 12, 5, 20);
    case 35: return path_equalizer();
    case 36: return path_camera();
    case 37: return path_gauge();
    case 38: return path_image();
    case 39: return path_music();
    case 40: return path_film();
    case 41: return path_archive();
    case 42: return path_code();
    case 43: return path_file_text();
    case 44: return path_link();
    case 45: return path_font();
    case 46: return path_grid();
    case 47: return path_rows();
    case 48: return path_table();
    case 49: return path_columns();
    case 50: return path_globe();
    case 51: return path_mountain();
    case 52: return path_leaf();
    case 53: return path_user();
    case 54: return path_droplet();
    case 55: return path_clock();
    case 56: return path_power();
    case 57: return path_mail();
    case 58: return path_keyboard();
    case 59: return path_palette();
    case 60: return path_lock();
    case 61: return path_key();
    case 62: return path_monitor();
    case 63: return path_sparkle();
    case 64: return path_mic();
    case 65: return path_mouse();
    case 66: return path_cloud();
    case 67: return path_moon();
    case 68: return path_refresh();
    case 69: return path_puzzle();
    case 70: return path_copy();
    case 71: return path_move();
    case 72: return path_eyedropper();
    case 73: return path_marquee();
    case 74: return path_bucket();
    case 75: return path_brush();
    case 76: return path_eraser();
    case 77: return path_gradient();
    case 78: return path_wand();
    case 79: return path_lasso();
    case 80: return path_polygon();
    case 81: return path_type();
    case 82: return path_stamp();
    case 83: return path_bandage();
    case 84: return path_pen();
    case 85: return path_layers();
    case 86: return path_select_all();
    case 87: return path_expand();
    case 88: return path_contract();
    case 89: return path_scissors();
    case 90: return path_paste();
    case 91: return path_duplicate();
    case 92: return path_crop();
    case 93: return path_trim();
    case 94: return path_mask();
    case 95: return path_invert();
    case 96: return path_mirror(false);
    case 97: return path_mirror(true);
    case 98: return path_square();
    case 99: return path_circulo();
    case 100: return path_rounded_square();
    case 101: return path_star();
    case 102: return path_hexagon();
    case 103: return path_line();
    case 104: return path_flatten();
    case 105: return path_rotate(true);
    case 106: return path_rotate(false);
    case 107: return path_shadow();
    case 108: return path_brightness();
    case 109: return path_contrast();
    case 110: return path_color_wheel();
    case 111: return path_blur();
    case 112: return path_levels();
    case 113: return path_curve();
    case 114: return path_segment();
    case 115: return path_heart();
    case 116: return path_upscale();
    default: return {};
  }
}

}  // namespace brisole_icons
