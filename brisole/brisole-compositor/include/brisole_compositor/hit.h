// Hit testing, focus order and scroll chains over a mounted frame. Everything here reads the flat
// pre-order node list and its computed layout, holds no state between calls and runs on the UI
// thread. Points are absolute window coordinates, the same space as the layout's rectangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"

namespace brisole_compositor::render::hit {

// The kind of input a hit test answers for: the slot a node must fill to be a candidate.
enum class HitKind : std::uint8_t {
  Pinch = 0,     // on_pinch
  PointerMove,   // on_pointer_move
  Drop,          // on_drop
  Ripple,        // a ripple record
  RightClick,    // on_right_click, on_right_click_at, on_right_click_screen
  LongPress,     // on_long_press, on_long_press_at
  Click,         // on_click, on_click_at, on_click_screen, draggable, draggable_at, draggable_fling
  Rotate,        // on_rotate
  DoubleClick,   // on_double_click, on_double_click_at
  MiddleClick,   // on_middle_click
  Selectable,    // a selectable-text key
  Hover,         // hover_background
  Release,       // on_release_at
};

// Whether `node` fills the slot that `kind` tests.
bool satisfies(const MountedNode& node, HitKind kind);

// The winning node under (x, y) that satisfies `kind`: later in pre-order wins, and any candidate
// inside an over-layer subtree beats every candidate outside one. A transformed node is tested in
// its own untransformed layout space; a clipping node that misses the point hides its subtree; a
// node without a rectangle is no candidate but its descendants are.
std::optional<std::size_t> hit_test_pred(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                                         float x, float y, HitKind kind);

// The cursor of the winning node among those that set one.
std::optional<CursorKind> hit_test_cursor(std::span<const MountedNode> nodes,
                                          const brisole_layout::ComputedLayout& layout, float x, float y);

// The focus id of the winning node among the focusable ones.
std::optional<std::uint64_t> hit_test_focusable(std::span<const MountedNode> nodes,
                                                const brisole_layout::ComputedLayout& layout, float x, float y);

// The focus ids of the focusable nodes that have a rectangle, in pre-order.
std::vector<std::uint64_t> focus_order(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout);

// The id after `current` in `order` (before it when `backwards`), wrapping around; the first (last)
// id when there is no current id or it is not in the order; none for an empty order.
std::optional<std::uint64_t> next_focus(std::span<const std::uint64_t> order, std::optional<std::uint64_t> current,
                                        bool backwards);

// Every node under (x, y) with a scroll or scroll-take handler, innermost (last in pre-order)
// first. Over-layers get no priority here.
std::vector<std::size_t> hit_test_scroll_chain(std::span<const MountedNode> nodes,
                                               const brisole_layout::ComputedLayout& layout, float x, float y);

// `rest` clamped into the closed interval between 0 and `current`: a take handler can only shrink
// the remaining delta towards 0.
float clamp_rest(float rest, float current);

// Hands (dx, dy) along `chain`: take handlers pass on their clamped rest, a plain scroll handler
// that returns a message ends the chain. Stops once both rests are at most 1e-4 in magnitude or a
// rest is not a number. Indices outside `nodes` are passed over.
std::vector<Msg> consume_scroll_chain(std::span<const MountedNode> nodes, std::span<const std::size_t> chain, float dx,
                                      float dy);

}  // namespace brisole_compositor::render::hit
