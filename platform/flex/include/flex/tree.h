// A flexbox layout engine for the subset of CSS Flexible Box Layout the toolkit uses: a tree of
// styled nodes, laid out for an available size with a measure callback for leaves, with
// per-node caches that stay valid for nodes not marked dirty, and whole-pixel rounding.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "flex/style.h"

namespace flex {

// A 64-bit node id: the slot index in the low half, the tree's generation in the high half, so
// ids from before a `clear` are refused instead of naming a new node.
using NodeId = std::uint64_t;

struct Size {
  float width = 0.0f, height = 0.0f;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

// Sizes a parent has already fixed for a node (border box for nodes, content box when handed to
// a measure callback).
struct KnownDimensions {
  std::optional<float> width, height;
  friend constexpr bool operator==(const KnownDimensions&, const KnownDimensions&) = default;
};

// The room a node may take in one direction.
struct AvailableSpace {
  enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0.0f;  // pixels, for Definite only

  static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
  static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0.0f}; }
  static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0.0f}; }
  constexpr bool is_definite() const { return kind == Kind::Definite; }
  friend constexpr bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

struct AvailableSize {
  AvailableSpace width, height;
  friend constexpr bool operator==(const AvailableSize&, const AvailableSize&) = default;
};

// A node's box relative to its parent's border box.
struct Layout {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  friend constexpr bool operator==(const Layout&, const Layout&) = default;
};

struct Error {
  enum class Kind : std::uint8_t { UnknownNode, ChildHasParent, ChildIsItself };
  Kind kind;
  NodeId node;
  // The display text, e.g. "node 4 is not in the tree".
  std::string text() const;
  friend bool operator==(const Error&, const Error&) = default;
};

// A non-owning reference to a callable, cheap to pass down the recursion.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, A...>)
  FunctionRef(F& f)  // NOLINT: binds to any callable lvalue
      : obj_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, A... a) -> R { return (*static_cast<F*>(o))(std::forward<A>(a)...); }) {}
  R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

 private:
  void* obj_;
  R (*call_)(void*, A...);
};

// Called for every node without children: the content-box size of the node's content, given the
// content-box dimensions the parent has fixed and the content-box space available.
using MeasureFn = FunctionRef<Size(NodeId, KnownDimensions, AvailableSize)>;

class Tree {
 public:
  Tree() = default;
  explicit Tree(std::size_t capacity);

  std::expected<NodeId, Error> new_leaf(Style style);
  // Every child must be in the tree and have no parent yet.
  std::expected<NodeId, Error> new_node(Style style, std::span<const NodeId> children);
  // Removes every node; storage is kept and old ids become unknown.
  void clear();

  bool contains(NodeId id) const;
  std::size_t size() const { return nodes_.size(); }
  const Style& style(NodeId id) const;
  std::span<const NodeId> children(NodeId id) const;
  std::optional<NodeId> parent(NodeId id) const;
  // Replaces the style and marks the node and its ancestors dirty.
  std::expected<void, Error> set_style(NodeId id, Style style);
  // The node's cached results and those of its ancestors are dropped at the next computation.
  std::expected<void, Error> mark_dirty(NodeId id);
  bool dirty(NodeId id) const;

  // Lays out the tree under `root` for the available space. Nodes without children are sized by
  // `measure` when one is given, else from their style alone.
  std::expected<void, Error> compute_layout(NodeId root, AvailableSize available);
  std::expected<void, Error> compute_layout(NodeId root, AvailableSize available, MeasureFn measure);

  // Results are rounded to whole pixels after each computation when rounding is on (the default).
  bool rounding() const { return rounding_; }
  void set_rounding(bool on) {
    if (on != rounding_) round_all_ = true;
    rounding_ = on;
  }
  // The final layout: rounded when rounding is on, else the unrounded one.
  const Layout& layout(NodeId id) const;
  const Layout& unrounded_layout(NodeId id) const;

  // Cache statistics of the last computation, for tests and benchmarks.
  struct Stats {
    std::uint64_t computed = 0;  // node computations that ran the algorithm
    std::uint64_t cache_hits = 0;
    std::uint64_t measured = 0;  // measure callback calls
  };
  const Stats& stats() const { return stats_; }

  // One cached computation: its inputs and the border-box size it produced.
  struct CacheEntry {
    KnownDimensions known;
    KnownDimensions parent;  // the percent base
    AvailableSize available;
    Size result;
    bool valid = false;
    bool content_only = false;
    std::uint8_t axis = 0;  // 0: both dimensions; else the one dimension answered
  };
  static constexpr std::size_t size_cache_slots = 10;

  struct Node {
    Style style;
    std::uint32_t parent = none;
    std::uint32_t first_child = 0;  // into child_ids_
    std::uint32_t child_count = 0;
    bool dirty = true;
    bool uses_percent = false;  // whether the style reads the percent base at all
    std::uint8_t next_slot = 0;
    CacheEntry layout_cache;  // the last full layout of the node's subtree
    CacheEntry size_cache[size_cache_slots];
    Layout unrounded;
    Layout rounded;
    // Rounding state: whether the children's boxes were rewritten since the last rounding, and
    // the absolute position this node was last rounded at.
    bool relaid = true;
    float rounded_at_x = 0.0f, rounded_at_y = 0.0f;
  };
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

 private:
  friend class Engine;
  std::uint32_t index_of(NodeId id) const;  // fatal when unknown
  NodeId id_of(std::uint32_t index) const { return (std::uint64_t{generation_} << 32) | index; }
  std::expected<void, Error> compute(NodeId root, AvailableSize available, const MeasureFn* measure);

  std::vector<Node> nodes_;
  std::vector<NodeId> child_ids_;  // every node's children, contiguous per node
  std::uint32_t generation_ = 1;
  bool rounding_ = true;
  bool round_all_ = true;
  Stats stats_;
};

}  // namespace flex
