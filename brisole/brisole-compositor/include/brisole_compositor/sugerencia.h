// Repaint-boundary hints, a developer aid: the detector watches the mounted node list frame after
// frame and points at large subtrees that repaint identically for a long time without being
// repaint boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"

namespace brisole_compositor::sugerencia {

struct SugerenciaBoundary {
  std::optional<std::string> label;  // the first text in the subtree, root included
  std::size_t start = 0;
  std::size_t count = 0;
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  std::uint32_t frames = 0;
};

class DetectorBoundaries {
 public:
  DetectorBoundaries() = default;  // 16 nodes, 30 frames
  static DetectorBoundaries con(std::size_t min_nodes, std::uint32_t min_frames);

  void clear();
  // This frame's suggestions, in pre-order.
  std::vector<SugerenciaBoundary> observar(std::span<const MountedNode> nodes,
                                           const brisole_layout::ComputedLayout& layout,
                                           std::optional<std::size_t> hovered, std::optional<std::size_t> pressed);

 private:
  struct Visto {
    std::uint64_t hash = 0;
    std::uint32_t frames = 0;
  };
  struct RangoHash {
    std::size_t operator()(const std::pair<std::size_t, std::size_t>& k) const {
      return std::hash<std::size_t>()(k.first) * 0x9e3779b97f4a7c15ull ^ std::hash<std::size_t>()(k.second);
    }
  };
  using Mapa = std::unordered_map<std::pair<std::size_t, std::size_t>, Visto, RangoHash>;

  Mapa previous_, next_;
  std::size_t min_nodes_ = 16;
  std::uint32_t min_frames_ = 30;
  std::vector<std::size_t> effect_ends_, covered_ends_;
};

// "  nodo 12 · 20 nodos · (10,21 300×40) · 30 cuadros quieto «label»"
std::string describir(const SugerenciaBoundary& s);

}  // namespace brisole_compositor::sugerencia
