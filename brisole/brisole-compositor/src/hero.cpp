/*
 * Animates keyed hero nodes from their previous layout rectangle to their new one. reconcile runs
 * once per frame and compares each hero's rectangle with the one stored for its key. A change
 * starts a flight, and while it runs reconcile writes node.transform, easing it from
 * back_transform, which maps the new rectangle onto the old, to the identity. Keys no longer
 * present lose their stored rectangle and flight.
 */
#include "brisole_compositor/hero.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace brisole_compositor::hero {

using geometry::Affine;

// Scale is old size over new size, guarded against zero; translation moves the new centre onto the
// old. New 100×50 at (0, 0) and old 50×50 at (100, 0) give sx = 0.5, sy = 1, e = 75, f = 0.
Affine back_transform(const Rect& new_rect, const Rect& old_rect) {
  const double sx = double(old_rect.width) / std::max(double(new_rect.width), 1e-6);
  const double sy = double(old_rect.height) / std::max(double(new_rect.height), 1e-6);
  const float ncx = new_rect.x + new_rect.width * 0.5f, ncy = new_rect.y + new_rect.height * 0.5f;
  const float ocx = old_rect.x + old_rect.width * 0.5f, ocy = old_rect.y + old_rect.height * 0.5f;
  return Affine{sx, 0.0, 0.0, sy, double(ocx) - double(ncx), double(ocy) - double(ncy)};
}

bool HeroRegistry::reconcile(std::span<MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                             anim::Instant now) {
  std::vector<std::uint64_t> seen;
  bool running = false;
  for (MountedNode& node : nodes) {
    if (!node.hero) continue;
    const auto found = layout.get(node.layout_node);
    if (!found) continue;
    const Rect r = *found;
    const HeroSpec& rec = *node.hero;
    seen.push_back(rec.key);

    // A flight starts only if the rectangle changed and none is running; a change mid-flight keeps
    // the running flight and its original from rectangle.
    if (const auto last = last_rects.find(rec.key);
        last != last_rects.end() && last->second != r && !flights.contains(rec.key))
      flights.emplace(rec.key, HeroFlight{last->second, rec.easing, now, rec.duration});

    if (const auto it = flights.find(rec.key); it != flights.end()) {
      const HeroFlight& flight = it->second;
      // t = elapsed / max(duration, 1e-6 s), capped at 1; a zero duration ends the flight in the
      // frame it starts.
      const Duration elapsed = now > flight.start ? std::chrono::duration_cast<Duration>(now - flight.start)
                                                  : Duration::zero();
      const float t = flight.duration <= Duration::zero()
                          ? 1.0f
                          : std::min(anim::seconds_f32(elapsed) / std::max(anim::seconds_f32(flight.duration), 1e-6f),
                                     1.0f);
      if (t >= 1.0f) {
        flights.erase(it);
        node.transform.reset();
      } else {
        // e = 0 gives back_transform itself and e = 1 the identity.
        const double e = flight.easing(t);
        const Affine b = back_transform(r, flight.from);
        // B + (I − B)·e
        node.transform = Affine{b.a + (1.0 - b.a) * e, b.b - b.b * e, b.c - b.c * e,
                                b.d + (1.0 - b.d) * e, b.e - b.e * e, b.f - b.f * e};
        running = true;
      }
    }
    last_rects.insert_or_assign(rec.key, r);
  }
  // Pruning runs only when the counts differ; keys missing from seen are erased from both maps.
  if (seen.size() != last_rects.size()) {
    auto absent = [&](const auto& kv) { return std::find(seen.begin(), seen.end(), kv.first) == seen.end(); };
    std::erase_if(last_rects, absent);
    std::erase_if(flights, absent);
  }
  return running;
}

}  // namespace brisole_compositor::hero
