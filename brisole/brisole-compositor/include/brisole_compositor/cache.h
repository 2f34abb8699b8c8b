// The repaint cache: a subtree marked as a repaint boundary is recorded once into a scene of its
// own, relative to its origin, and replayed while its content hash is unchanged; so a boundary
// that only moves stays a hit. `paint_cached` is the frame's entry to painting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "scene/scene.h"

namespace brisole_compositor::render::cache {

class RepaintCache {
 public:
  struct Entry {
    scene::Scene scene;
    std::uint64_t hash = 0;
  };

  RepaintCache() = default;

  // Empties the set of keys used this frame (keeping its storage).
  void begin_frame() { seen_.clear(); }
  // Drops every entry not replayed or recorded since `begin_frame`.
  void gc();
  // Drops every entry; the counters stay.
  void clear();

  std::uint64_t hits() const { return hits_; }
  std::uint64_t misses() const { return misses_; }
  const std::unordered_map<std::uint64_t, Entry>& entries() const { return entries_; }

 private:
  friend void paint_cached(scene::Scene&, std::span<const MountedNode>, const brisole_layout::ComputedLayout&,
                           brisole_text::Typesetter&, std::optional<std::size_t>, std::optional<std::size_t>,
                           RepaintCache&);

  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_set<std::uint64_t> seen_;
  std::uint64_t hits_ = 0, misses_ = 0;  // cumulative for the cache's life
};

// Paints the whole list, replaying unchanged boundaries and painting everything else directly.
void paint_cached(scene::Scene& scene, std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                  brisole_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                  std::optional<std::size_t> pressed, RepaintCache& cache);

// The content hash of [start, end) with rectangles taken relative to (ox, oy): fixed seed, so equal
// content gives equal values in every frame.
std::uint64_t boundary_hash(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                            std::size_t start, std::size_t end, float ox, float oy);

}  // namespace brisole_compositor::render::cache

namespace brisole_compositor {
using render::cache::RepaintCache;
}
