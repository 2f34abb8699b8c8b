// Vertical scrolling: a container whose offset lives with the caller (it only reports how far the
// offset should move), and the pure maths that every scrolling surface of the toolkit shares.
#pragma once

#include <memory>
#include <utility>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"

namespace brisole_widget_scroll {

using brisole_compositor::Color;

struct ScrollPalette {
  Color track = Color::rgba8(0x12, 0x16, 0x1e);
  Color thumb = Color::rgba8(0x2e, 0x36, 0x46);
  Color thumb_hover = Color::rgba8(0x6e, 0x8c, 0xdc);
  float width = 10.0f;        // the thumb's corner radius is half of it
  float wheel_step = 48.0f;   // px per unit of wheel delta
  float thumb_alpha = 0.55f;  // multiplies the thumb colour's alpha, limited to [0, 1]

  static ScrollPalette default_() { return {}; }
};

struct ThumbGeometry {
  float length = 0.0f;
  float position = 0.0f;  // px from the top of the track
  float scale = 0.0f;     // content px per px of thumb travel; 0 when the thumb cannot travel
};

// A delta to add to the offset (negative scrolls up) → the caller's message.
using ScrollFn = brisole_compositor::Handler<brisole_compositor::Msg(float)>;

// A `viewport`-high container showing `child` shifted up by `offset`, with a scrollbar when the
// content is taller than the viewport.
brisole_compositor::View scroll_y(float offset, float content, float viewport, brisole_compositor::View child,
                                  const ScrollPalette& palette, const ScrollFn& on_scroll);

// The handlers `scroll_y` installs, each capturing what the view was built with.
// Track click at a local point: ∓0.9 × viewport above / below the thumb, nothing on it.
brisole_compositor::PointHandler track_click_handler(float thumb_top, float thumb_length, float viewport,
                                                     ScrollFn on_scroll);
// Thumb drag: dy × ratio per movement, nothing at the end.
brisole_compositor::DragHandler thumb_drag_handler(float ratio, ScrollFn on_scroll);
// Scroll chain: consumes what room is left between `offset` and [0, max_offset] and hands the
// rest on (dx unchanged, dy in wheel units).
brisole_compositor::ScrollTakeHandler wheel_handler(float step, float offset, float max_offset,
                                                    ScrollFn on_scroll);

// `offset` limited to [0, max(content − viewport, 0)].
float clamp_offset(float offset, float content, float viewport);
ThumbGeometry thumb_geometry(float offset, float content, float viewport);

struct FlingStep {
  float velocity = 0.0f;
  float distance = 0.0f;
};
// Exponential decay: `decay` is the velocity factor kept per second, limited to [1e-6, 1].
FlingStep fling_step(float velocity, float dt, float decay);

// pull / threshold in [0, 1]; 0 when the threshold is not positive.
float pull_progress(float pull, float threshold);
// expanded − max(offset, 0), limited to [collapsed, expanded]; expanded < collapsed stops the program.
float collapsed_height(float offset, float expanded, float collapsed);
// How far the header has collapsed, in [0, 1]; 1 when there is no range to collapse over.
float collapse_fraction(float offset, float expanded, float collapsed);
// 1 up to 1.2 s after the last scroll, fading linearly to 0 at 1.6 s.
float thumb_autohide_alpha(float seconds_since_scroll);
// One smoothing step towards `target`; snaps to it within half a pixel.
float approach(float current, float target, float factor);

// A shared visible height; copies of the handle share the value, which is never negative.
class AltoVisible {
 public:
  static AltoVisible new_() { return AltoVisible(); }
  void escribir(float value) const;
  float px() const { return *cell_; }

 private:
  AltoVisible() : cell_(std::make_shared<float>(0.0f)) {}
  std::shared_ptr<float> cell_;
};

// A shared visible size (width, height), with the same rules as `AltoVisible`.
class TamanoVisible {
 public:
  static TamanoVisible new_() { return TamanoVisible(); }
  void escribir(float width, float height) const;
  std::pair<float, float> px() const { return {w_.px(), h_.px()}; }

 private:
  TamanoVisible() : w_(AltoVisible::new_()), h_(AltoVisible::new_()) {}
  AltoVisible w_, h_;
};

}  // namespace brisole_widget_scroll
