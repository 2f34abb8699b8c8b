/*
 * Eases a mounted node's paint properties (transform, opacity, corner radius, background) from
 * what was on screen toward what the tree now asks for, one registry pass per frame. `reconcile`
 * keys each animated node by its spec's key, creates or retargets an `AnimEntry` for it, and
 * writes the eased value back into the node. Content-id changes and keys that disappear turn the
 * registry's live exits into ghosts, which are kept until their own time is up. Every step of a
 * pass reads the one `now` it was given, so entries and ghosts advance together.
 */
#include "brisole_compositor/anim.h"

#include <algorithm>

namespace brisole_compositor::anim {

using geometry::Affine;

namespace {

float identity_easing(float t) { return t; }

// A `now` at or before `start` yields zero, so progress never goes negative.
Duration elapsed_since(Instant start, Instant now) {
  return now > start ? std::chrono::duration_cast<Duration>(now - start) : Duration::zero();
}

bool contains(const std::vector<std::uint64_t>& keys, std::uint64_t key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Drops every key of `map` not in `seen` when the counts differ (a cheap test that something
// vanished) and the map is not empty.
template <class Map>
void purge_absent(Map& map, const std::vector<std::uint64_t>& seen) {
  if (map.empty() || map.size() == seen.size()) return;
  std::erase_if(map, [&](const auto& kv) { return !contains(seen, kv.first); });
}

// Blends the six coefficients one by one: e = 0 gives `from`, e = 1 gives `to`, and a coefficient
// going from 1 to 2 is 1.5 at e = 0.5.
Affine lerp(const Affine& from, const Affine& to, double e) {
  return {from.a + (to.a - from.a) * e, from.b + (to.b - from.b) * e, from.c + (to.c - from.c) * e,
          from.d + (to.d - from.d) * e, from.e + (to.e - from.e) * e, from.f + (to.f - from.f) * e};
}

}  // namespace

// Whole seconds and the leftover nanoseconds are converted apart so the fraction is not lost in a
// large count; 1.5 s becomes 1 + 500000000 / 1e9 = 1.5.
float seconds_f32(Duration d) {
  if (d <= Duration::zero()) return 0.0f;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanos = d - secs;
  return static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

// A non-positive duration counts as complete, which also keeps the division below off zero; 150 ms
// into 300 ms gives 0.5, and anything past the end clamps to 1.
float raw_progress(Instant start, Duration duration, Instant now) {
  if (duration <= Duration::zero()) return 1.0f;
  return std::min(seconds_f32(elapsed_since(start, now)) / seconds_f32(duration), 1.0f);
}

float eased_progress(Instant start, Duration duration, Easing easing, Instant now) {
  if (duration <= Duration::zero()) return 1.0f;
  return easing(raw_progress(start, duration, now));
}

// Compares the integer durations directly; a non-positive duration is finished at once.
bool finished(Instant start, Duration duration, Instant now) { return elapsed_since(start, now) >= duration; }

PaintProps props_of(const MountedNode& node) {
  return PaintProps{node.transform, node.opacity, node.radius, node.background};
}

void write_props(MountedNode& node, const PaintProps& props) {
  node.transform = props.transform;
  node.opacity = props.opacity;
  node.radius = props.radius;
  node.background = props.background;
}

// ---- entries --------------------------------------------------------------------------------

PaintProps AnimEntry::value(Instant now) const {
  const float e = eased_progress(start, duration, easing, now);
  PaintProps out;
  if (from.background && to.background) {
    const Color& a = *from.background;
    const Color& b = *to.background;
    out.background = Color{a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
  } else {
    out.background = to.background;  // a colour added or removed is not interpolated
  }
  // A missing opacity stands for 1, so an opacity that appears or vanishes still fades: from 0
  // toward unset at e = 0.25 gives 0.25.
  if (from.opacity) {
    const float target = to.opacity.value_or(1.0f);
    out.opacity = *from.opacity + (target - *from.opacity) * e;
  } else if (to.opacity) {
    out.opacity = 1.0f + (*to.opacity - 1.0f) * e;
  }
  // A missing transform stands for the identity on either end.
  if (from.transform) out.transform = lerp(*from.transform, to.transform.value_or(Affine::identity()), e);
  else if (to.transform) out.transform = lerp(Affine::identity(), *to.transform, e);
  out.radius = from.radius + (to.radius - from.radius) * e;
  return out;
}

bool AnimEntry::done(Instant now) const { return finished(start, duration, now); }

// ---- the per-frame pass ---------------------------------------------------------------------

bool AnimRegistry::reconcile(std::span<MountedNode> nodes, Instant now) {
  std::vector<std::uint64_t> all_keys, exit_or_content_keys, exit_keys;
  bool running = false;

  for (MountedNode& node : nodes) {
    if (!node.anim) continue;
    const AnimSpec& rec = *node.anim;
    const std::uint64_t key = rec.key;
    all_keys.push_back(key);

    bool content_changed = false;
    if (rec.exit) {
      exit_or_content_keys.push_back(key);
      exit_keys.push_back(key);
    } else if (rec.content_id) {
      exit_or_content_keys.push_back(key);
      // The first content id seen for a key is only recorded; only a later, different id counts as
      // a change.
      auto [it, inserted] = content_ids.try_emplace(key, *rec.content_id);
      if (!inserted && it->second != *rec.content_id) {
        it->second = *rec.content_id;
        content_changed = true;
        // The old content's picture becomes a cross-fade ghost.
        if (auto live = live_exits.extract(key)) {
          LiveExit& l = live.mapped();
          ghosts.insert_or_assign(key, Ghost{rec.exit_transform, std::move(l.snapshot), now, l.duration, l.easing,
                                             l.origin_x, l.origin_y, rec.underlay, rec.hold});
        }
      }
    }

    const PaintProps current = props_of(node);
    auto it = entries.find(key);
    // A new key with `enter` starts at opacity 0 (and at the spec's start transform); without it
    // the zero duration shows the node's own props at once.
    if (it == entries.end()) {
      AnimEntry entry;
      entry.from = current;
      if (rec.enter) {
        entry.from.opacity = 0.0f;
        if (rec.from) entry.from.transform = rec.from;
        entry.duration = rec.duration;
        entry.easing = rec.easing;
      } else {
        entry.duration = Duration::zero();
        entry.easing = identity_easing;
      }
      entry.to = current;
      entry.start = now;
      it = entries.emplace(key, std::move(entry)).first;
    } else if (content_changed) {
      AnimEntry& entry = it->second;
      entry.from = current;
      if (rec.from) entry.from.transform = rec.from;
      if (rec.fade_in_on_content) entry.from.opacity = 0.0f;
      entry.to = current;
      entry.start = now;
      entry.duration = rec.duration;
      entry.easing = rec.easing;
    } else if (!(it->second.to == current)) {
      AnimEntry& entry = it->second;
      entry.from = entry.value(now);  // what is on screen
      entry.to = current;
      entry.start = now;
      entry.duration = rec.duration;
      entry.easing = rec.easing;
    }

    const AnimEntry& entry = it->second;
    const bool done = entry.done(now);
    // Once done, the exact target is written instead of an eased value.
    write_props(node, done ? entry.to : entry.value(now));
    if (!done) running = true;
  }

  purge_absent(entries, all_keys);
  purge_absent(content_ids, all_keys);

  // Keys that had a live exit and are gone now leave their last picture behind.
  std::vector<std::uint64_t> vanished;
  // Keys are collected first and extracted afterwards, because extracting while iterating
  // `live_exits` would invalidate the loop's iterator.
  for (const auto& [key, live] : live_exits)
    if (!contains(exit_or_content_keys, key)) vanished.push_back(key);
  for (std::uint64_t key : vanished) {
    auto node = live_exits.extract(key);
    LiveExit& l = node.mapped();
    ghosts.insert_or_assign(key, Ghost{l.exit_transform, std::move(l.snapshot), now, l.duration, l.easing, l.origin_x,
                                       l.origin_y, l.underlay, l.hold});
  }
  // A node present with the exit flag must not leave its picture lingering over itself.
  for (std::uint64_t key : exit_keys) ghosts.erase(key);
  // Ghosts whose time has passed are dropped here, after any new ones were added this pass.
  std::erase_if(ghosts, [&](const auto& kv) { return kv.second.done(now); });

  // True while any entry is still easing or any ghost is still fading, that is, while the picture
  // still changes with time.
  return running || !ghosts.empty();
}

}  // namespace brisole_compositor::anim
