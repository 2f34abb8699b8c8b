// Exit and cross-fade ghosts: snapshots of keyed nodes, replayed after the node left the tree or
// beneath the node that replaced their content.
#include <algorithm>
#include <utility>

#include "brisole_compositor/anim.h"
#include "brisole_compositor/paint.h"

namespace brisole_compositor::anim {

using geometry::Affine;

namespace {

// Plain source-over blending for every ghost layer; the fade comes from the layer's alpha.
const scene::BlendMode kNormal{scene::Mix::Normal, scene::Compose::SrcOver};

}  // namespace

// At g = 0 the result is the identity and at g = 1 the full stored transform about (origin_x,
// origin_y); a pure scale 2 at g = 0.5 gives a = d = 1.5 and leaves the origin point fixed.
std::optional<Affine> Ghost::xf(Instant now) const {
  if (!transform) return std::nullopt;
  const double g = eased_progress(start, duration, easing, now);
  const Affine& m = *transform;
  // L' = I + (L − I)·g, t' = t·g, p ↦ L'(p − o) + o + t'
  const double a = 1.0 + (m.a - 1.0) * g, b = m.b * g, c = m.c * g, d = 1.0 + (m.d - 1.0) * g;
  const double ox = origin_x, oy = origin_y;
  return Affine{a, b, c, d, ox - (a * ox + c * oy) + m.e * g, oy - (b * ox + d * oy) + m.f * g};
}

// A held ghost stays fully opaque until done, then vanishes at once; otherwise it fades from 1 to
// 0 along the eased progress.
float Ghost::alpha(Instant now) const {
  if (hold) return done(now) ? 0.0f : 1.0f;
  return 1.0f - eased_progress(start, duration, easing, now);
}

bool Ghost::done(Instant now) const { return finished(start, duration, now); }

std::vector<LiveExitNode> AnimRegistry::live_exit_nodes(std::span<const MountedNode> nodes) {
  std::vector<LiveExitNode> out;
  out.reserve(4);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const MountedNode& n = nodes[i];
    if (n.anim && (n.anim->content_id || n.anim->exit)) out.emplace_back(i, n.subtree_end, n.anim->key);
  }
  return out;
}

// Replaces any earlier snapshot under the key, so only the latest one is kept.
void AnimRegistry::store_live_exit(std::uint64_t key, scene::Scene snapshot, float origin_x, float origin_y,
                                   const AnimSpec& rec) {
  live_exits.insert_or_assign(key, LiveExit{rec.exit_transform, std::move(snapshot), rec.duration, rec.easing,
                                            origin_x, origin_y, rec.underlay, rec.hold});
}

// Puts each underlay ghost's faded copy on the node that now carries its content_id. Keys are
// recorded so replay_ghosts skips them rather than drawing them twice. underlay_keys is rebuilt on
// every call, so this must run before replay_ghosts in the same frame.
void AnimRegistry::prepare_underlays(std::span<MountedNode> nodes, Instant now) {
  underlay_keys.clear();
  if (ghosts.empty()) return;
  for (MountedNode& node : nodes) {
    if (!node.anim || !node.anim->content_id) continue;
    const std::uint64_t key = node.anim->key;
    const auto it = ghosts.find(key);
    if (it == ghosts.end() || !it->second.underlay) continue;
    const Ghost& ghost = it->second;
    const float alpha = ghost.alpha(now);
    // The negated test also skips a NaN alpha.
    if (!(alpha > 0.0f)) continue;
    scene::Scene under;
    // Bounds span ±1e6 on each axis, unlike replay_ghosts, which uses the frame's width and
    // height.
    under.push_layer(kNormal, std::min(alpha, 1.0f), Affine::identity(), geometry::Rect{-1e6, -1e6, 1e6, 1e6});
    under.append(ghost.scene, ghost.xf(now).value_or(Affine::identity()));
    under.pop_layer();
    node.underlay = std::move(under);
    underlay_keys.push_back(key);
  }
}

// Returns whether any ghost is registered, even when none was drawn in this call.
bool AnimRegistry::replay_ghosts(scene::Scene& scene, Instant now, float width, float height) const {
  for (const auto& [key, ghost] : ghosts) {
    if (std::find(underlay_keys.begin(), underlay_keys.end(), key) != underlay_keys.end()) continue;
    float alpha = 1.0f;
    if (ghost.hold) {
      if (ghost.done(now)) continue;
    } else {
      alpha = ghost.alpha(now);
      if (!(alpha > 0.0f)) continue;
    }
    scene.push_layer(kNormal, std::clamp(alpha, 0.0f, 1.0f), Affine::identity(),
                     geometry::Rect{0.0, 0.0, double(width), double(height)});
    scene.append(ghost.scene, ghost.xf(now).value_or(Affine::identity()));
    scene.pop_layer();
  }
  return !ghosts.empty();
}

// Snapshots each live exit node's subtree without hover or press, with the origin at its
// rectangle's centre, or (0, 0) without layout.
void store_live_exits(AnimRegistry& registry, std::span<MountedNode> nodes,
                      const brisole_layout::ComputedLayout& layout, brisole_text::Typesetter& typesetter) {
  for (const auto& [index, end, key] : AnimRegistry::live_exit_nodes(nodes)) {
    MountedNode& node = nodes[index];
    float cx = 0.0f, cy = 0.0f;
    if (const auto r = layout.get(node.layout_node)) {
      cx = r->x + r->width * 0.5f;
      cy = r->y + r->height * 0.5f;
    }
    // The underlay is detached while painting and restored after, so the snapshot leaves it out.
    std::optional<scene::Scene> underlay = std::exchange(node.underlay, std::nullopt);
    scene::Scene snapshot;
    render::rango::paint_range(snapshot, nodes, layout, typesetter, std::nullopt, std::nullopt, index, end,
                               Affine::identity());
    node.underlay = std::move(underlay);
    registry.store_live_exit(key, std::move(snapshot), cx, cy, *node.anim);
  }
}

}  // namespace brisole_compositor::anim
