// What memoised subtrees leave between frames: per key, the content built, mounted and laid out
// once, grafted into each later frame while its change stamp and size stay the same.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"

namespace brisole_compositor::render::memo {

struct MemoEntry {
  brisole_layout::LayoutTree layout_tree;  // reused when the entry is rebuilt
  std::vector<MountedNode> nodes;          // node 0 is the container, 1.. the builder's content
  std::vector<brisole_layout::Rect> rects;  // relative to the container's position
  std::uint64_t stamp = 0;
  float width = 0.0f, height = 0.0f;
};

struct MemoRegistry {
  std::unordered_map<std::uint64_t, MemoEntry, brisole_layout::SeededHash> entries;
  std::unordered_set<std::uint64_t, brisole_layout::SeededHash> seen;
};

}  // namespace brisole_compositor::render::memo
