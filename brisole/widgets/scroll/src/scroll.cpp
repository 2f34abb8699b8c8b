/*
 * Implements the vertical scroll container and the scroll maths declared in the header. `scroll_y`
 * works out the largest offset and the thumb geometry, then builds a clipped view whose wheel,
 * track-click and thumb-drag handlers each capture those build-time values. No handler keeps
 * state: each only reports a delta through the caller's `ScrollFn`, so the caller must apply it
 * and rebuild for the captured offset to stay current. The other free functions are standalone
 * maths for fling, pull, collapsing headers, autohide and smoothing, and the two cell classes
 * share one heap value among copies.
 */
#include "brisole_widget_scroll/scroll.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/fatal.h"
#include "brisole_widget_support/estilo.h"

namespace brisole_widget_scroll {

namespace bc = brisole_compositor;

namespace {

// The absolute consumed amount is compared, so the threshold applies equally to upward and
// downward movement.
constexpr float kEpsilon = 1.1920929e-7f;  // 2⁻²³: a smaller consumed amount is no movement

// Content no taller than the viewport gives 0; for example, content 300 in a 570 viewport leaves
// no scroll room instead of a negative one.
float max_offset(float content, float viewport) { return std::max(content - viewport, 0.0f); }

using brisole_widget_support::absolute;

}  // namespace

// With content 1000 and viewport 570 the range is [0, 430], so 900 becomes 430 and −5 becomes 0.
// Because `max_offset` is never negative, std::clamp's lo ≤ hi precondition always holds.
float clamp_offset(float offset, float content, float viewport) {
  return std::clamp(offset, 0.0f, max_offset(content, viewport));
}

// The thumb length is the viewport's share of the content, raised to 28 px and capped at the
// viewport. Position maps offset / max onto the leftover travel, and scale is the inverse ratio
// that drags use.
ThumbGeometry thumb_geometry(float offset, float content, float viewport) {
  const float max_off = max_offset(content, viewport);
  // With no content or no scroll room the thumb fills the track and cannot move. The negated
  // comparison also routes a NaN range here.
  if (content <= 0.0f || !(max_off > 0.0f)) return {viewport, 0.0f, 0.0f};
  const float min_len = std::min(viewport, 28.0f);
  const float f = std::clamp(viewport / content, 0.0f, 1.0f);
  // For content 1000 and viewport 100, f is 0.1, which gives 10 px. That is raised to 28, leaving
  // 72 px of travel, so the scale is 900 / 72 = 12.5.
  const float length = std::min(viewport, std::max(min_len, f * viewport));
  const float travel = std::max(viewport - length, 0.0f);
  // The offset is limited through the fraction, so out-of-range offsets pin the thumb to an end:
  // 5000 with a max of 500 and a travel of 250 gives position 250.
  const float position = std::clamp(offset / max_off, 0.0f, 1.0f) * travel;
  // A viewport under 28 px makes the thumb fill it with zero travel, and the scale is 0 rather
  // than a division by zero.
  return {length, position, travel > 0.0f ? max_off / travel : 0.0f};
}

// Pages by 90% of the viewport towards the click. The band from thumb_top to thumb_top + length,
// edges included, sends nothing, and only y is read.
bc::PointHandler track_click_handler(float thumb_top, float thumb_length, float viewport, ScrollFn on_scroll) {
  return [thumb_top, thumb_length, viewport, on_scroll = std::move(on_scroll)](float, float y, float,
                                                                               float) -> bc::OptMsg {
    float delta = 0.0f;
    if (y < thumb_top)
      delta = -0.9f * viewport;
    else if (y > thumb_top + thumb_length)
      delta = 0.9f * viewport;
    // A zero viewport makes both pages zero, so such a click also sends no message.
    if (delta == 0.0f) return std::nullopt;
    return on_scroll(delta);
  };
}

// `ratio` is content px per thumb px: with scale 12.5, a dy of 2 asks for 25 px. A Moved event
// with a zero product still sends a zero delta.
bc::DragHandler thumb_drag_handler(float ratio, ScrollFn on_scroll) {
  return [ratio, on_scroll = std::move(on_scroll)](bc::DragPhase phase, float, float dy) -> bc::OptMsg {
    if (phase == bc::DragPhase::Ended) return std::nullopt;
    return on_scroll(dy * ratio);
  };
}

// Wheel units are converted to px, the amount is cut to the room left on the side it moves
// towards, and the leftover is handed back in wheel units for ancestors.
bc::ScrollTakeHandler wheel_handler(float step, float offset, float max_offset, ScrollFn on_scroll) {
  return [step, offset, max_offset, on_scroll = std::move(on_scroll)](float dx, float dy) -> bc::ScrollTake {
    // A zero step turns no wheel movement into pixels; the whole of it belongs to the ancestors.
    if (step == 0.0f) return {std::nullopt, dx, dy};
    // For example, with step 48, offset 0, max 100 and dy 3, a is 144 and consumed is 100. The
    // rest is (144 − 100) / 48 ≈ 0.917 units.
    const float a = dy * step;
    float consumed = 0.0f;
    // Downward movement is capped by the room below and upward movement by the room above. An
    // offset already past an end leaves zero room on that side.
    if (a > 0.0f)
      consumed = std::min(a, std::max(max_offset - offset, 0.0f));
    else if (a < 0.0f)
      consumed = std::max(a, -std::max(offset, 0.0f));
    // dx always passes on unchanged, and msg stays empty unless something beyond kEpsilon was
    // consumed.
    bc::ScrollTake out{std::nullopt, dx, (a - consumed) / step};
    if (std::abs(consumed) > kEpsilon) out.msg = on_scroll(consumed);
    return out;
  };
}

bc::View scroll_y(float offset, float content, float viewport, bc::View child, const ScrollPalette& palette,
                  const ScrollFn& on_scroll) {
  const float max_off = max_offset(content, viewport);
  std::vector<bc::View> kids;
  // The child sits in an absolute wrapper whose top inset is −offset, which lifts the content. The
  // outer view's clip hides whatever falls outside the viewport.
  kids.push_back(absolute(bc::View::new_().inset(0.0f, 0.0f, -offset, bc::auto_len)).children(std::move(child)));

  // The track is only built when there is room to scroll. Otherwise the view holds just the
  // wrapper, and the wheel handler passes all movement on.
  if (max_off > 0.0f) {
    const ThumbGeometry g = thumb_geometry(offset, content, viewport);
    Color thumb = palette.thumb;
    // `thumb_alpha` is clamped to [0, 1] before multiplying, so it can only lower the thumb's
    // existing alpha; a value of 3 leaves it unchanged.
    thumb.a *= std::clamp(palette.thumb_alpha, 0.0f, 1.0f);
    // The thumb's top inset is `g.position` inside the track. Its drag uses `g.scale`, so with
    // zero travel every drag sends zero deltas.
    bc::View bar = absolute(bc::View::new_()
                                .inset(bc::auto_len, 0.0f, g.position, bc::auto_len)
                                .width(palette.width)
                                .height(g.length)
                                .radius(palette.width / 2.0)
                                .background(thumb)
                                .hover_background(palette.thumb_hover)
                                .draggable(thumb_drag_handler(g.scale, on_scroll)));
    // The track's click handler captures the thumb's position and length, so clicks beside the
    // thumb page while clicks on it do nothing.
    kids.push_back(absolute(bc::View::new_()
                                .inset(bc::auto_len, 0.0f, 0.0f, 0.0f)
                                .width(palette.width)
                                .background(palette.track)
                                .role(bc::semantics::Role::Slider)
                                .aria_label("Barra de desplazamiento")
                                .on_click_at(track_click_handler(g.position, g.length, viewport, on_scroll))
                                .children(std::move(bar))));
  }

  // The wheel handler captures this build's offset and max_off, so the room it measures is only
  // right until the caller applies a delta and rebuilds.
  return bc::View::new_()
      .width(bc::percent(1.0f))
      .height(viewport)
      .clip(true)
      .on_scroll_take(wheel_handler(palette.wheel_step, offset, max_off, on_scroll))
      .children(std::move(kids));
}

// Velocity decays by k^dt. Distance is the integral v(c − 1) / ln k, or v·dt when k is 1 and ln k
// would be zero. With v 100, dt 1 and k 0.5 this gives velocity 50 and distance about 72.1. A
// decay of 0 is raised to 1e-6.
FlingStep fling_step(float velocity, float dt, float decay) {
  const float k = std::clamp(decay, 1e-6f, 1.0f);
  const float c = std::pow(k, std::max(dt, 0.0f));
  const float distance = std::abs(k - 1.0f) < 1e-6f ? velocity * dt : velocity * (c - 1.0f) / std::log(k);
  return {velocity * c, distance};
}

float pull_progress(float pull, float threshold) {
  // A non-positive threshold returns 0 instead of dividing by it; a negative pull also clamps to
  // 0.
  if (threshold <= 0.0f) return 0.0f;
  return std::clamp(pull / threshold, 0.0f, 1.0f);
}

float collapsed_height(float offset, float expanded, float collapsed) {
  // Reversed bounds stop here, which also keeps std::clamp's lo ≤ hi precondition. For example,
  // offset 50 with 120 and 48 gives 70.
  if (expanded < collapsed) base::fatal("min > max");
  return std::clamp(expanded - std::max(offset, 0.0f), collapsed, expanded);
}

float collapse_fraction(float offset, float expanded, float collapsed) {
  const float range = std::max(expanded - collapsed, 0.0f);
  // Equal bounds such as 48 and 48 count as fully collapsed. Otherwise, 36 over a 72 px range
  // gives 0.5.
  if (range <= 0.0f) return 1.0f;
  return std::min(std::max(offset, 0.0f) / range, 1.0f);
}

float thumb_autohide_alpha(float t) {
  if (t <= 1.2f) return 1.0f;
  // At 1.4 s this gives 1 − 0.2 / 0.4 = 0.5; from 1.6 s on it gives 0.
  return std::clamp(1.0f - (t - 1.2f) / 0.4f, 0.0f, 1.0f);
}

float approach(float current, float target, float factor) {
  const float f = std::clamp(factor, 0.0f, 1.0f);
  // The factor is clamped, so a negative factor stays put and 1 jumps straight to the target. From
  // 0 towards 10 at 0.96, next is 9.6, which is within half a pixel, so 10 is returned.
  const float next = current + (target - current) * f;
  return std::abs(target - next) < 0.5f ? target : next;
}

// NaN fails the value > 0 test just as negatives do, so it is stored as 0.
void AltoVisible::escribir(float value) const { *cell_ = value > 0.0f ? value : 0.0f; }

// Each axis goes through the same clamp on its own, so one negative axis does not affect the
// other.
void TamanoVisible::escribir(float width, float height) const {
  w_.escribir(width);
  h_.escribir(height);
}

}  // namespace brisole_widget_scroll
