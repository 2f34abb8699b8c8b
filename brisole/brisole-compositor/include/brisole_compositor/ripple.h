// Press ripples: an ink splash that grows from the press point until it covers its node, fading
// as it grows, clipped to the node's rounded rectangle. The input handling starts one; the frame
// draws them all over the main scene with the frame's instant.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brisole_compositor/anim.h"
#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "geometry/affine.h"
#include "scene/scene.h"

namespace brisole_compositor::ripple {

using anim::Instant;

struct Splash {
  Instant start;
  Duration duration{};
  Easing easing = anim::ease_out_cubic;
  std::uint64_t key = 0;  // the ripple key of the pressed node
  Color color;
  float x = 0.0f, y = 0.0f;  // the centre, relative to the node's top-left corner at the press

  // Linear progress: elapsed / duration capped at 1; 1 for a zero duration.
  float raw(Instant now) const;
  bool done(Instant now) const;
};

// What one splash draws over a node rectangle at an instant.
struct SplashDisc {
  geometry::Point centre;
  double radius = 0.0;  // eased progress times the distance to the farthest corner
  float alpha = 0.0f;   // (1 − linear progress) times the colour's alpha
};
// None when nothing is drawn: an empty rectangle, a zero radius or a zero alpha.
std::optional<SplashDisc> splash_disc(const Splash& splash, const brisole_layout::Rect& rect, Instant now);

struct RippleRegistry {
  std::vector<Splash> splashes;  // oldest first

  void trigger(std::uint64_t key, float x, float y, Color color, Duration duration, Instant start);
  // Drops finished splashes and draws the others over their nodes; true while any remains.
  bool paint(scene::Scene& scene, std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
             Instant now);
};

}  // namespace brisole_compositor::ripple
