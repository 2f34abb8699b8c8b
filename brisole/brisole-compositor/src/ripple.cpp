/*
 * Paints ripple splashes. Each splash is tied to a node by key and grows as an eased disc from the
 * touch point towards the node's farthest corner while fading linearly. Each disc is clipped to
 * the node's rounded shape. paint drops finished splashes first and returns whether any remain.
 */
#include "brisole_compositor/ripple.h"

#include <algorithm>
#include <cmath>

#include "brisole_compositor/paint.h"

namespace brisole_compositor::ripple {

using geometry::Affine;

float Splash::raw(Instant now) const { return anim::raw_progress(start, duration, now); }

bool Splash::done(Instant now) const { return anim::finished(start, duration, now); }

// The full radius is the distance from the touch point to the farthest corner, so at full progress
// the disc covers the node. For a touch at (0,0) in a 30x40 rect, far = 50, and an eased value of
// 0.5 gives radius 25.
std::optional<SplashDisc> splash_disc(const Splash& splash, const brisole_layout::Rect& rect, Instant now) {
  if (!(rect.width > 0.0f) || !(rect.height > 0.0f)) return std::nullopt;
  const geometry::Point c{double(rect.x) + splash.x, double(rect.y) + splash.y};
  const double x0 = rect.x, y0 = rect.y, x1 = double(rect.x) + rect.width, y1 = double(rect.y) + rect.height;
  double far = 0.0;
  for (const geometry::Point corner : {geometry::Point{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
    far = std::max(far, (corner - c).length());
  const float p = splash.raw(now);
  const double r = double(splash.easing(p)) * far;
  if (!(r > 0.0)) return std::nullopt;
  // The growth is eased, the fade linear.
  const float alpha = (1.0f - p) * splash.color.a;
  if (!(alpha > 0.0f)) return std::nullopt;
  return SplashDisc{c, r, alpha};
}

void RippleRegistry::trigger(std::uint64_t key, float x, float y, Color color, Duration duration, Instant start) {
  splashes.push_back(Splash{start, duration, anim::ease_out_cubic, key, color, x, y});
}

bool RippleRegistry::paint(scene::Scene& scene, std::span<const MountedNode> nodes,
                           const brisole_layout::ComputedLayout& layout, Instant now) {
  // Expired splashes are removed even when their node is gone.
  std::erase_if(splashes, [&](const Splash& s) { return s.done(now); });
  if (splashes.empty()) return false;
  // With splashes pending but no nodes, nothing is drawn, yet true is returned because splashes
  // remain.
  if (nodes.empty()) return true;
  const scene::BlendMode normal{scene::Mix::Normal, scene::Compose::SrcOver};
  for (const Splash& splash : splashes) {
    const auto node = std::find_if(nodes.begin(), nodes.end(),
                                   [&](const MountedNode& n) { return n.ripple && n.ripple->key == splash.key; });
    if (node == nodes.end()) continue;  // its node is gone; the splash waits for its time to pass
    const auto rect = layout.get(node->layout_node);
    if (!rect) continue;
    const auto disc = splash_disc(splash, *rect, now);
    if (!disc) continue;
    const double x = rect->x, y = rect->y;
    // Drawn with the identity transform in layout coordinates, so node transforms are not applied.
    scene.push_layer(normal, 1.0f, Affine::identity(),
                     render::geometria::node_rrect(x, y, x + rect->width, y + rect->height, node->radius,
                                                   node->corner_radii, 0.0));
    Color color = splash.color;
    color.a = disc->alpha;
    scene.fill(geometry::FillRule::NonZero, Affine::identity(), color, std::nullopt,
               geometry::Ellipse{disc->centre, disc->radius, disc->radius, 0.0});
    scene.pop_layer();
  }
  return true;
}

}  // namespace brisole_compositor::ripple
