// Layout builders: nodes whose content is built from their own laid-out size. The runtime lays
// the tree out once, collects the sizes of the builder nodes, and expands the builders of a second
// build of the same tree with them before the real layout. Sizes are matched to builder nodes by
// pre-order position alone.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "brisole_compositor/view.h"

namespace brisole_compositor::layout_builder {

// (width, height) of one builder node.
using Constraint = std::pair<float, float>;

// Whether the view or any descendant has a layout builder.
bool has_layout_builder(const View& view);

// The laid-out size of every mounted node that carries a layout builder, in list order; (0, 0)
// for one without a rectangle. `Nodes` is the mounted pre-order list (`has_layout_builder`,
// `layout_node`, `subtree_end`); `layout.get(id)` gives an optional rectangle with `width` and
// `height`. Builder nodes inside another builder node's subtree are skipped: `expand_rec` discards
// that subtree unvisited, so counting them would hand every later builder the wrong size.
template <class Nodes, class Layout>
std::vector<Constraint> collect_builder_constraints(const Nodes& nodes, const Layout& layout) {
  std::vector<Constraint> out;
  std::size_t i = 0;
  while (i < nodes.size()) {
    const auto& node = nodes[i];
    if (!node.has_layout_builder) {
      ++i;
      continue;
    }
    if (auto rect = layout.get(node.layout_node))
      out.emplace_back(rect->width, rect->height);
    else
      out.emplace_back(0.0f, 0.0f);
    // A malformed end (not past i) still moves on by one.
    i = node.subtree_end > i ? static_cast<std::size_t>(node.subtree_end) : i + 1;
  }
  return out;
}

// Replaces each builder node's children with the one view its builder returns for the next
// constraint ((0, 0) once the list runs out), advancing `next`. The builder is dropped, the
// node's own children are discarded unvisited, and the returned child is not expanded further.
View expand_rec(View view, std::span<const Constraint> constraints, std::size_t& next);

}  // namespace brisole_compositor::layout_builder
