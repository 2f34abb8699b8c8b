// The retained mount: while the view tree keeps its shape from one frame to the next, the engine
// nodes of the last mount are kept, only changed styles are written and only texts whose measured
// content changed are marked for re-measurement, so the layout's caches stay valid elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brisole_compositor/mount.h"

namespace brisole_compositor::render::retenido {

// Carried by the caller from one call to the next. The spares are the next call's output storage,
// so a steady frame allocates nothing for the lists.
struct RetainedLayout {
  std::vector<LayoutNodeId> ids;  // one per mounted node, pre-order, from the last full mount
  std::vector<std::size_t> child_counts;
  std::vector<std::optional<std::uint64_t>> signatures;
  std::vector<std::size_t> spare_child_counts;
  std::vector<std::optional<std::uint64_t>> spare_signatures;
  std::vector<LayoutNodeId> stack;  // the mount's scratch stack
  LayoutNodeId root = 0;
};

struct IncrementalMount {
  Mounted mounted;
  RetainedLayout retained;
  bool reused = false;
};

// Mounts `view` into `tree`, reusing its engine nodes when `retained` describes a tree of the same
// shape (equal child-count lists); otherwise clears the tree and mounts afresh. The previous
// `Mounted`, when given, lends its storage.
IncrementalMount mount_incremental_reciclando(brisole_layout::LayoutTree& tree, View view,
                                              std::optional<RetainedLayout> retained,
                                              std::optional<Mounted> previous);

// Appends the number of children of every view of the tree, in pre-order.
void view_child_counts(const View& view, std::vector<std::size_t>& out);

// 0 for a node with nothing to measure (no text, or coloured runs); none for a rich-span text
// (always re-measured); otherwise a hash of every text property that affects its size.
std::optional<std::uint64_t> measure_sig_of(const MountedNode& node);

// The new lists become current; the old ones, emptied, become the spares. Storage is swapped,
// never copied.
void intercambiar_retenido(RetainedLayout& retained, std::vector<std::size_t>& child_counts,
                           std::vector<std::optional<std::uint64_t>>& signatures);

}  // namespace brisole_compositor::render::retenido
