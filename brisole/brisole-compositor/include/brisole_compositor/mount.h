// Mounting: one view tree, consumed, becomes a flat pre-order list of nodes with one layout-engine
// node each, plus the text-measure and intrinsic-size maps the layout's leaf measure reads. Every
// later stage addresses nodes by index and walks a subtree as the half-open range
// [i, nodes[i].subtree_end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brisole_compositor/view.h"
#include "brisole_layout/layout_tree.h"
#include "scene/scene.h"

namespace brisole_compositor {

using TextMeasure = brisole_layout::TextMeasure;
using IntrinsicSize = brisole_layout::IntrinsicSize;
using LayoutNodeId = brisole_layout::NodeId;

enum class MemoKind : std::uint8_t { None = 0, Memo = 1 };

// One mounted view. The view's style went into its engine node and its children are the nodes
// that follow it; everything else the view carried is here, the cold fields at their defaults
// when the view had no cold part.
struct MountedNode : ColdFields {
  // From the view's inline part.
  std::optional<TextSpec> text;
  OptMsg on_click;
  std::optional<float> opacity;
  std::optional<semantics::SemanticsSpec> semantics;
  double radius = 0.0;
  Painter painter;
  OptColor background;
  OptColor hover_background;
  bool overlay = false;
  bool clip = false;

  // The mount's own. Memo builders and layout builders are not kept, only that they were there.
  MemoKind memo_kind = MemoKind::None;
  std::uint64_t memo_key = 0;
  bool has_layout_builder = false;
  LayoutNodeId layout_node = 0;
  std::size_t subtree_end = 0;  // one past the node's last descendant
  std::optional<scene::Scene> underlay;  // empty after the mount; the frame adds exit ghosts
};

struct Mounted {
  std::vector<MountedNode> nodes;  // pre-order
  brisole_layout::TextMeasureMap texts;
  brisole_layout::IntrinsicMap intrinsic;
  LayoutNodeId root = 0;
};

namespace render::montaje {

// A fresh mount into `tree`, which is not cleared here: callers clear it or pass a new one.
Mounted mount(brisole_layout::LayoutTree& tree, View view);

// The recursive step shared with the retained mount. With `previous` (the layout ids of the last
// mount, in pre-order), every node keeps the engine node at its index and only a changed style is
// written; the engine tree's shape is left as it was. An index outside `previous` or an id the
// tree no longer holds is fatal. `stack` is scratch shared by the whole recursion.
LayoutNodeId mount_recursive(brisole_layout::LayoutTree& tree, View view, std::vector<MountedNode>& nodes,
                             brisole_layout::TextMeasureMap& texts, brisole_layout::IntrinsicMap& intrinsic,
                             const std::vector<LayoutNodeId>* previous, std::vector<LayoutNodeId>& stack);

}  // namespace render::montaje

namespace render::medicion {

// The height of `view` laid out off-screen at `width` (see brisole_layout::medicion::measured_height).
float measured_height(View view, float width);

}  // namespace render::medicion

}  // namespace brisole_compositor
