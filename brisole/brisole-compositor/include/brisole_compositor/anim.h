// The view engine's animations of keyed nodes: implicit transitions of the four paint properties
// (enter fades, retargeting from what is on screen), exit and cross-fade ghosts painted from
// snapshots, and size animations that rewrite declared pixel sizes before the mount. Every step
// takes the frame's instant as an argument, so the state is driven by whatever clock the caller
// reads; nothing here reads the time itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "geometry/affine.h"
#include "scene/scene.h"

namespace brisole_compositor::anim {

using Instant = std::chrono::steady_clock::time_point;

// The timing rules every animation of the engine shares. Elapsed time before `start` is 0; a
// duration (whole seconds plus nanoseconds) is read as f32 seconds; a zero (or negative)
// duration counts as finished with eased progress 1.
float seconds_f32(Duration d);
// elapsed / duration, capped at 1, as f32 seconds; 1 for a zero duration.
float raw_progress(Instant start, Duration duration, Instant now);
// easing(raw progress); 1 without calling the easing for a zero duration.
float eased_progress(Instant start, Duration duration, Easing easing, Instant now);
// elapsed ≥ duration, compared exactly.
bool finished(Instant start, Duration duration, Instant now);

// The four animatable paint properties of a mounted node.
struct PaintProps {
  std::optional<geometry::Affine> transform;
  std::optional<float> opacity;  // absent: fully opaque
  double radius = 0.0;
  OptColor background;

  // Exact and field by field; presence must match and a NaN never equals anything.
  friend bool operator==(const PaintProps&, const PaintProps&) = default;
};

PaintProps props_of(const MountedNode& node);
void write_props(MountedNode& node, const PaintProps& props);

struct AnimEntry {
  PaintProps from;
  PaintProps to;
  Instant start;
  Duration duration{};
  Easing easing = ease_out_cubic;

  PaintProps value(Instant now) const;
  bool done(Instant now) const;
};

// The latest snapshot of a node that leaves a picture behind when it goes.
struct LiveExit {
  std::optional<geometry::Affine> exit_transform;
  scene::Scene snapshot;  // the node's subtree in window coordinates, without its ancestors' transforms
  Duration duration{};
  Easing easing = ease_out_cubic;
  float origin_x = 0.0f, origin_y = 0.0f;  // centre of the node's rectangle
  bool underlay = false;
  bool hold = false;
};

// A picture of a node that left (or whose content was replaced), fading over its duration.
struct Ghost {
  std::optional<geometry::Affine> transform;  // where the ghost moves to
  scene::Scene scene;
  Instant start;
  Duration duration{};
  Easing easing = ease_out_cubic;
  float origin_x = 0.0f, origin_y = 0.0f;
  bool underlay = false;
  bool hold = false;

  // The exit transform grown from nothing to full with the eased progress, about the origin.
  std::optional<geometry::Affine> xf(Instant now) const;
  // Hold: 1 until done, then 0. Otherwise 1 − eased progress.
  float alpha(Instant now) const;
  bool done(Instant now) const;
};

template <class T>
using KeyMap = std::unordered_map<std::uint64_t, T, brisole_layout::SeededHash>;

// (node index, subtree end, key)
using LiveExitNode = std::tuple<std::size_t, std::size_t, std::uint64_t>;

// Per-key animation state kept between frames; UI thread only.
struct AnimRegistry {
  std::vector<std::uint64_t> underlay_keys;  // keys whose ghost is painted beneath its node this frame
  KeyMap<AnimEntry> entries;
  KeyMap<LiveExit> live_exits;
  KeyMap<Ghost> ghosts;
  KeyMap<std::uint64_t> content_ids;

  // Once per frame after layout: starts, restarts and retargets the transitions of every node
  // with an animation record, writes the values on screen into the nodes' paint properties, turns
  // vanished keys and replaced contents into ghosts and retires finished ghosts. True while
  // another frame is needed (an entry runs or a ghost remains).
  bool reconcile(std::span<MountedNode> nodes, Instant now);

  // Every node in pre-order whose animation record has a content id or the exit flag.
  static std::vector<LiveExitNode> live_exit_nodes(std::span<const MountedNode> nodes);
  // Replaces the key's live exit with this frame's snapshot.
  void store_live_exit(std::uint64_t key, scene::Scene snapshot, float origin_x, float origin_y, const AnimSpec& rec);
  // Puts the underlay ghosts of this frame into their nodes' underlay slots.
  void prepare_underlays(std::span<MountedNode> nodes, Instant now);
  // Paints the ghosts that are not underlays over `scene`, clipped to the surface. True while
  // any ghost exists, painted or not.
  bool replay_ghosts(scene::Scene& scene, Instant now, float width, float height) const;
};

// The frame's snapshot step: every node `live_exit_nodes` lists is painted once more, with its
// underlay taken out, no hover and no pressed node, into a scene of its own stored as the key's
// live exit with the centre of the node's rectangle ((0, 0) without one) as origin.
void store_live_exits(AnimRegistry& registry, std::span<MountedNode> nodes,
                      const brisole_layout::ComputedLayout& layout, brisole_text::Typesetter& typesetter);

// ---- size animations ------------------------------------------------------------------------

struct SizeAnimEntry {
  float from_width = 0.0f, from_height = 0.0f;
  float to_width = 0.0f, to_height = 0.0f;
  Easing easing = ease_out_cubic;
  Instant start;
  Duration duration{};

  // (width, height) on screen at `now`.
  std::pair<float, float> value(Instant now) const;
  bool done(Instant now) const;
};

struct SizeAnimRegistry {
  KeyMap<SizeAnimEntry> entries;

  // An entry exists for the key and its time has not yet passed.
  bool is_animating(std::uint64_t key, Instant now) const;
  void clear() { entries.clear(); }
};

// Before the mount: rewrites the declared pixel width and height of every view with a size animation
// to the animated values, so layout moves everything around it. True while any still runs.
bool reconcile_size_anim(View& view, SizeAnimRegistry& registry, Instant now);
// The recursive walk; appends the key of every animated view to `seen`.
bool reconcile_size_anim_inner(View& view, SizeAnimRegistry& registry, Instant now, std::vector<std::uint64_t>& seen);

}  // namespace brisole_compositor::anim
