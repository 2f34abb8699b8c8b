// Hero transitions: a node marked with a hero key that shows up at a new rectangle is drawn over
// its previous one and flies to the new one, by a transform written into the mounted node after
// the keyed transitions and before painting. Driven by the frame's instant only.
#pragma once

#include <cstdint>
#include <span>

#include "brisole_compositor/anim.h"
#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "geometry/affine.h"

namespace brisole_compositor::hero {

using anim::Instant;
using Rect = brisole_layout::Rect;

struct HeroFlight {
  Rect from;  // the rectangle the flight started from
  Easing easing = anim::ease_out_cubic;
  Instant start;
  Duration duration{};
};

struct HeroRegistry {
  anim::KeyMap<Rect> last_rects;
  anim::KeyMap<HeroFlight> flights;

  // Starts a flight for every hero whose rectangle changed, writes the flying transform into the
  // node (replacing its own) and clears it when the flight ends. True while any flight runs.
  bool reconcile(std::span<MountedNode> nodes, const brisole_layout::ComputedLayout& layout, anim::Instant now);
};

// The affine that, applied about the centre of `new_rect`, maps it onto `old_rect`: a scale of
// old size over new size (the divisor at least 1e-6) and the move between the centres.
geometry::Affine back_transform(const Rect& new_rect, const Rect& old_rect);

}  // namespace brisole_compositor::hero
