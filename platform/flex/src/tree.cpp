/*
 * Stores a flex layout tree as a flat array of nodes, each holding its style, a percent flag, a
 * dirty flag, cached rounded and unrounded layouts and its parent's index. Each node's children
 * sit as one contiguous run in a shared child id array. A node id packs the tree's generation in
 * its upper 32 bits and the node's index in the lower 32, so clear() invalidates every id handed
 * out before it. Nodes are built bottom-up: new_node takes already built, parentless children.
 * set_style and mark_dirty flag the path up to the root, and both compute_layout overloads forward
 * to compute, with or without a measure function.
 */
#include "flex/tree.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fatal.h"

namespace flex {
namespace {

// Whether any length of the node's own box resolves against its containing block. The node's
// children resolve against the node's own size, so a style without percentages gives the same
// result whatever the parent's size, and its caches need not key on it.
bool uses_percent(const Style& s) {
  // p tests one length for the Percent kind of that length's own type, so one generic lambda
  // serves every length type in the style; edges applies it to all four sides of a box edge set.
  auto p = [](const auto& l) { return l.kind == std::remove_cvref_t<decltype(l)>::Kind::Percent; };
  auto edges = [&](const auto& e) { return p(e.left) || p(e.right) || p(e.top) || p(e.bottom); };
  return edges(s.inset) || edges(s.margin) || edges(s.padding) || edges(s.border) || p(s.size.width) ||
         p(s.size.height) || p(s.min_size.width) || p(s.min_size.height) || p(s.max_size.width) ||
         p(s.max_size.height);
}

}  // namespace

std::string Error::text() const {
  // Only the low 32 bits, the node's index, are printed, so the first node created reads as node 0
  // whatever the generation.
  const std::string id = std::to_string(node & 0xffffffffu);
  switch (kind) {
    case Kind::UnknownNode: return "node " + id + " is not in the tree";
    case Kind::ChildHasParent: return "node " + id + " already has a parent";
    case Kind::ChildIsItself: return "node " + id + " cannot be its own child";
  }
  // Reached only if kind holds a value outside the three cases above.
  return "unknown error";
}

// Reserving both arrays lets the first capacity nodes, and that many child ids, be added without
// reallocation.
Tree::Tree(std::size_t capacity) {
  nodes_.reserve(capacity);
  child_ids_.reserve(capacity);
}

bool Tree::contains(NodeId id) const {
  // An id is valid only if its upper half matches the current generation and its lower half
  // indexes an existing node; ids from before a clear() fail the first test even when their slot
  // is reused.
  return (id >> 32) == generation_ && (id & 0xffffffffu) < nodes_.size();
}

std::uint32_t Tree::index_of(NodeId id) const {
  // Error-returning methods check contains() first, while the plain accessors come straight here
  // and end the program on an unknown id.
  if (!contains(id)) base::fatal("flex: node id not in the tree");
  return static_cast<std::uint32_t>(id & 0xffffffffu);
}

std::expected<NodeId, Error> Tree::new_leaf(Style style) { return new_node(std::move(style), {}); }

std::expected<NodeId, Error> Tree::new_node(Style style, std::span<const NodeId> children) {
  // Every child is checked before anything is changed, so a rejected call leaves the tree as it
  // was.
  for (std::size_t i = 0; i < children.size(); ++i) {
    const NodeId c = children[i];
    if (!contains(c)) return std::unexpected(Error{Error::Kind::UnknownNode, c});
    if (nodes_[index_of(c)].parent != none) return std::unexpected(Error{Error::Kind::ChildHasParent, c});
    // A duplicate within the list is found by comparing against each earlier entry and is reported
    // with the same ChildHasParent kind.
    for (std::size_t j = 0; j < i; ++j)
      if (children[j] == c) return std::unexpected(Error{Error::Kind::ChildHasParent, c});
  }
  // none is also the no-parent index and the end of the dirty walk, so the node count must stay
  // below it for every real index to differ from it.
  if (nodes_.size() >= none) base::fatal("flex: too many nodes");
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  Node& node = nodes_.emplace_back();
  node.style = std::move(style);
  node.uses_percent = uses_percent(node.style);
  // The new children are appended as one run starting at first_child; children() later rebuilds
  // the span from that offset and count.
  node.first_child = static_cast<std::uint32_t>(child_ids_.size());
  node.child_count = static_cast<std::uint32_t>(children.size());
  child_ids_.insert(child_ids_.end(), children.begin(), children.end());
  // Parent links store bare indices; parent() adds the generation back through id_of.
  for (NodeId c : children) nodes_[index_of(c)].parent = index;
  return id_of(index);
}

void Tree::clear() {
  nodes_.clear();
  child_ids_.clear();
  // Bumping the generation makes every earlier id fail contains(), so stale ids get UnknownNode
  // errors instead of reaching the new nodes placed in the same slots.
  ++generation_;
}

const Style& Tree::style(NodeId id) const { return nodes_[index_of(id)].style; }

std::span<const NodeId> Tree::children(NodeId id) const {
  const Node& n = nodes_[index_of(id)];
  return {child_ids_.data() + n.first_child, n.child_count};
}

std::optional<NodeId> Tree::parent(NodeId id) const {
  const Node& n = nodes_[index_of(id)];
  if (n.parent == none) return std::nullopt;
  return id_of(n.parent);
}

std::expected<void, Error> Tree::set_style(NodeId id, Style style) {
  if (!contains(id)) return std::unexpected(Error{Error::Kind::UnknownNode, id});
  Node& node = nodes_[index_of(id)];
  node.style = std::move(style);
  node.uses_percent = uses_percent(node.style);
  // The percent flag is recomputed together with the style, and marking the node and all its
  // ancestors dirty makes the next computation redo them.
  return mark_dirty(id);
}

std::expected<void, Error> Tree::mark_dirty(NodeId id) {
  if (!contains(id)) return std::unexpected(Error{Error::Kind::UnknownNode, id});
  // The whole chain up is marked even where a node is already dirty: a node skipped by the last
  // computation (inside a hidden subtree) can be dirty under clean ancestors.
  for (std::uint32_t i = index_of(id); i != none; i = nodes_[i].parent) nodes_[i].dirty = true;
  return {};
}

bool Tree::dirty(NodeId id) const { return nodes_[index_of(id)].dirty; }

// Returns the rounded layout unless rounding has been turned off, in which case the unrounded one;
// switching needs no recomputation.
const Layout& Tree::layout(NodeId id) const {
  const Node& n = nodes_[index_of(id)];
  return rounding_ ? n.rounded : n.unrounded;
}

const Layout& Tree::unrounded_layout(NodeId id) const { return nodes_[index_of(id)].unrounded; }

// Both overloads share compute; this one passes no measure function.
std::expected<void, Error> Tree::compute_layout(NodeId root, AvailableSize available) {
  return compute(root, available, nullptr);
}

// measure is a by-value parameter, so its address stays valid for the whole compute call.
std::expected<void, Error> Tree::compute_layout(NodeId root, AvailableSize available, MeasureFn measure) {
  return compute(root, available, &measure);
}

}  // namespace flex
