// The view engine's layout tree: a thin layer over the flexbox engine that lays out styled nodes
// for an available size, measures leaves (texts, intrinsic sizes), and turns the engine's
// parent-relative boxes into one flat map from node id to absolute rectangle.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "brisole_layout/text_measure.h"
#include "flex/style.h"
#include "flex/tree.h"

namespace brisole_text {
class Typesetter;
}

namespace brisole_layout {

using NodeId = flex::NodeId;
using Style = flex::Style;

// x and y are absolute: the root's position is its own offset inside the available space.
struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A keyed hash with a random seed per map.
struct SeededHash {
  std::uint64_t seed;
  SeededHash();  // a fresh random seed
  std::size_t operator()(std::uint64_t key) const;
};

// Node id -> absolute rectangle, in open addressing so that a map recycled between frames of
// similar size allocates nothing.
class ComputedLayout {
 public:
  ComputedLayout();  // empty, with a new random seed
  std::optional<Rect> get(NodeId id) const;
  // Inserts or replaces.
  void insert(NodeId id, Rect rect);
  std::size_t size() const { return size_; }
  // Entries the storage holds without growing.
  std::size_t capacity() const;
  void reserve(std::size_t entries);
  // Empties the map. Storage over four times the entry count (at least one) is first cut down
  // to what twice the entry count needs, so a map emptied every frame shrinks after a frame much
  // smaller than the largest and otherwise keeps its storage.
  void limpiar();

 private:
  struct Slot {
    NodeId key = 0;
    Rect rect;
    bool used = false;
  };
  void rehash(std::size_t buckets);
  std::size_t find_slot(NodeId id) const;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  SeededHash hash_;
};

// The one error of a computation, carrying the engine's text.
struct LayoutError {
  std::string text;
  std::string display() const { return "flex: " + text; }  // the engine's short name, lower case
  std::string debug() const;                               // Flex("...")
};

// Natural size of a leaf (an image): width and height.
struct IntrinsicSize {
  float width = 0.0f, height = 0.0f;
  friend constexpr bool operator==(const IntrinsicSize&, const IntrinsicSize&) = default;
};

using TextMeasureMap = std::unordered_map<NodeId, TextMeasure, SeededHash>;
using IntrinsicMap = std::unordered_map<NodeId, IntrinsicSize, SeededHash>;

// What the leaf measure function reads. The intrinsic-size map is given only by the primary
// window's main and overlay trees; everywhere else an image-sized leaf measures 0 x 0.
struct MeasureContext {
  brisole_text::Typesetter& typesetter;
  const TextMeasureMap& texts;
  const IntrinsicMap* intrinsic = nullptr;
};

// The leaf measure function: a text's measure, else an intrinsic size, else 0 x 0.
flex::Size measure_leaf(MeasureContext& ctx, NodeId id, flex::KnownDimensions known, flex::AvailableSize available);
// The intrinsic-size rule alone: the width from what the engine gives, the height by the ratio.
flex::Size measure_intrinsic(IntrinsicSize size, flex::KnownDimensions known, flex::AvailableSize available);

class LayoutTree {
 public:
  LayoutTree();  // room for 16 nodes

  std::expected<NodeId, std::string> leaf(Style style);
  std::expected<NodeId, std::string> node(Style style, std::span<const NodeId> children);
  // Removes every node and keeps the storage; old ids must not be used afterwards.
  void clear();

  // Lays out from `root` in a definite (width, height), measuring leaves with `ctx`, rounds to
  // whole pixels and flattens into `recycled` (emptied first) or a new map.
  std::expected<ComputedLayout, LayoutError> compute_with_measure_reciclando(
      NodeId root, float width, float height, MeasureContext& ctx, std::optional<ComputedLayout> recycled);
  // The same with leaves sized by their style alone, into a new map.
  std::expected<ComputedLayout, LayoutError> compute(NodeId root, float width, float height);

  // The engine tree, for the retained mount: replacing a style marks the node and its ancestors
  // for recomputation.
  flex::Tree& engine() { return tree_; }
  const flex::Tree& engine() const { return tree_; }

 private:
  flex::Tree tree_;
};

// Inserts node -> (px + x, py + y, width, height) and recurses into the children with the node's
// absolute position. A node id not in the tree is fatal.
std::expected<void, std::string> flatten(const LayoutTree& tree, NodeId node, float px, float py,
                                         ComputedLayout& map);

// The rectangles of a list of layout nodes, each moved by (-ox, -oy); (0, 0, 0, 0) for a node the
// map does not hold.
std::vector<Rect> rects_of(const ComputedLayout& map, std::span<const NodeId> nodes, float ox, float oy);

}  // namespace brisole_layout
