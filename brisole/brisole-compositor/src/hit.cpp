/*
 * Finds which mounted node a pointer position hits for each kind of interaction, and also handles
 * focus order and scroll chaining. Every query uses walk, a pre-order pass that stacks accumulated
 * transforms, maps the point into each node's local space through the inverse, and skips clipped
 * subtrees the point misses. winner keeps the last matching node, preferring one inside an overlay
 * subtree. hit_test_scroll_chain keeps every scroll handler on the path, and consume_scroll_chain
 * passes the delta along it.
 */
#include "brisole_compositor/hit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "brisole_compositor/paint.h"

namespace brisole_compositor::render::hit {

using geometry::Affine;

namespace {

// The shared traversal. `visit(i, in_overlay)` is called for every node whose rectangle holds the
// point (in the node's own layout space) and whose clipping ancestors all hold it too.
template <class Visit>
void walk(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout, float x, float y,
          Visit&& visit) {
  const std::size_t n = nodes.size();
  // Product of the transforms of all ancestors whose subtrees are still open.
  Affine acc = Affine::identity();
  // (subtree end of the node that pushed, the accumulated transform before it)
  std::vector<std::pair<std::size_t, Affine>> stack;
  std::size_t overlay_end = 0;
  const double px = x, py = y;
  std::size_t i = 0;
  while (i < n) {
    // Restores the transform in effect before each ancestor whose subtree ended at or before i.
    while (!stack.empty() && stack.back().first <= i) {
      acc = stack.back().second;
      stack.pop_back();
    }
    const MountedNode& node = nodes[i];
    // A nested over-layer root inside a running over-layer subtree keeps the outer range.
    if (node.overlay && i >= overlay_end) overlay_end = node.subtree_end;
    const auto rect = layout.get(node.layout_node);
    // Only this node is skipped; its descendants are still tested.
    if (!rect) {
      ++i;
      continue;
    }
    if (auto m = pintado::resolve_node_transform(node.transform, node.translate_fraction, node.transform_origin,
                                                 *rect)) {
      // The entry holds this node's subtree end, so the transform applies to it and its
      // descendants only.
      stack.emplace_back(node.subtree_end, acc);
      acc = acc * *m;
    }
    double lx = px, ly = py;
    if (!stack.empty()) {
      const double det = acc.a * acc.d - acc.b * acc.c;
      // With |det| below 1e-9, e.g. a zero scale on one axis, no point maps back, so the whole
      // subtree is skipped.
      if (std::fabs(det) < 1e-9) {
        i = std::max(node.subtree_end, i + 1);
        continue;
      }
      // Inverse of the affine map: subtract the translation (e, f), then apply the inverse of the
      // 2×2 part.
      lx = (acc.d * (px - acc.e) - acc.c * (py - acc.f)) / det;
      ly = (acc.a * (py - acc.f) - acc.b * (px - acc.e)) / det;
    }
    // The far edges are summed in f32, as the layout would, before widening.
    const float right = rect->x + rect->width;
    const float bottom = rect->y + rect->height;
    // Half-open: left and top edges hit, right and bottom don't, so two nodes sharing an edge
    // never both hold a point on it.
    const bool inside = lx >= rect->x && lx < right && ly >= rect->y && ly < bottom;
    if (!inside) {
      // A miss on a clipping node skips its subtree; without clipping, descendants that overflow
      // the node are still tested.
      if (node.clip) {
        i = std::max(node.subtree_end, i + 1);
        continue;
      }
      ++i;
      continue;
    }
    visit(i, i < overlay_end);
    ++i;
  }
}

// Later matches overwrite earlier ones, so the result is the last match in list order, and any
// match inside an overlay subtree beats every match outside.
template <class Pred>
std::optional<std::size_t> winner(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                                  float x, float y, Pred&& pred) {
  std::optional<std::size_t> over, normal;
  walk(nodes, layout, x, y, [&](std::size_t i, bool in_overlay) {
    if (!pred(nodes[i])) return;
    (in_overlay ? over : normal) = i;
  });
  return over ? over : normal;
}

}  // namespace

// A node qualifies when it has any handler the kind dispatches to; for Click, draggable nodes
// count too, and Hover needs a hover_background.
bool satisfies(const MountedNode& n, HitKind kind) {
  switch (kind) {
    case HitKind::Pinch: return static_cast<bool>(n.on_pinch);
    case HitKind::PointerMove: return static_cast<bool>(n.on_pointer_move);
    case HitKind::Drop: return static_cast<bool>(n.on_drop);
    case HitKind::Ripple: return n.ripple.has_value();
    case HitKind::RightClick:
      return n.on_right_click.has_value() || n.on_right_click_at || n.on_right_click_screen;
    case HitKind::LongPress: return n.on_long_press.has_value() || n.on_long_press_at;
    case HitKind::Click:
      return n.on_click.has_value() || n.on_click_at || n.on_click_screen || n.draggable || n.draggable_at ||
             n.draggable_fling;
    case HitKind::Rotate: return static_cast<bool>(n.on_rotate);
    case HitKind::DoubleClick: return n.on_double_click.has_value() || n.on_double_click_at;
    case HitKind::MiddleClick: return n.on_middle_click.has_value();
    case HitKind::Selectable: return n.selectable.has_value();
    case HitKind::Hover: return n.hover_background.has_value();
    case HitKind::Release: return static_cast<bool>(n.on_release_at);
  }
  return false;
}

std::optional<std::size_t> hit_test_pred(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                                         float x, float y, HitKind kind) {
  return winner(nodes, layout, x, y, [kind](const MountedNode& n) { return satisfies(n, kind); });
}

std::optional<CursorKind> hit_test_cursor(std::span<const MountedNode> nodes,
                                          const brisole_layout::ComputedLayout& layout, float x, float y) {
  auto i = winner(nodes, layout, x, y, [](const MountedNode& n) { return n.cursor != CursorKind::None; });
  if (!i) return std::nullopt;
  return nodes[*i].cursor;
}

std::optional<std::uint64_t> hit_test_focusable(std::span<const MountedNode> nodes,
                                                const brisole_layout::ComputedLayout& layout, float x, float y) {
  auto i = winner(nodes, layout, x, y, [](const MountedNode& n) { return n.focus_id.has_value(); });
  if (!i) return std::nullopt;
  return nodes[*i].focus_id;
}

// Focusable nodes in list order, leaving out those without a rectangle.
std::vector<std::uint64_t> focus_order(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout) {
  std::vector<std::uint64_t> order;
  order.reserve(4);
  for (const MountedNode& n : nodes)
    if (n.focus_id && layout.get(n.layout_node)) order.push_back(*n.focus_id);
  return order;
}

// Steps with wrap-around; an absent or unknown current starts at the first id, or the last when
// going backwards. Order {7, 9, 4}, current 7, backwards gives (0 + 3 − 1) % 3 = 2, so 4.
std::optional<std::uint64_t> next_focus(std::span<const std::uint64_t> order, std::optional<std::uint64_t> current,
                                        bool backwards) {
  const std::size_t n = order.size();
  if (n == 0) return std::nullopt;
  if (current) {
    auto it = std::find(order.begin(), order.end(), *current);
    if (it != order.end()) {
      const std::size_t k = static_cast<std::size_t>(it - order.begin());
      return backwards ? order[(k + n - 1) % n] : order[(k + 1) % n];
    }
  }
  return backwards ? order.back() : order.front();
}

std::vector<std::size_t> hit_test_scroll_chain(std::span<const MountedNode> nodes,
                                               const brisole_layout::ComputedLayout& layout, float x, float y) {
  std::vector<std::size_t> chain;
  walk(nodes, layout, x, y, [&](std::size_t i, bool) {
    if (nodes[i].on_scroll || nodes[i].on_scroll_take) chain.push_back(i);
  });
  // walk visits ancestors before descendants, so reversing puts the handler visited last first.
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Keeps the rest between 0 and the delta it came from, so a handler can neither reverse nor
// enlarge the scroll: current −10 with rest −14 gives −10, with rest 3 gives 0.
float clamp_rest(float rest, float current) {
  const float lo = std::min(0.0f, current), hi = std::max(0.0f, current);
  if (rest < lo) return lo;
  if (rest > hi) return hi;
  return rest;  // also a rest that is not a number, which ends the chain
}

// An on_scroll_take handler reports what it leaves over, and the chain goes on with that clamped
// rest; an on_scroll handler that returns a message takes the whole delta and ends the chain.
// Indices past the list are skipped.
std::vector<Msg> consume_scroll_chain(std::span<const MountedNode> nodes, std::span<const std::size_t> chain, float dx,
                                      float dy) {
  std::vector<Msg> out;
  float rx = dx, ry = dy;
  for (std::size_t idx : chain) {
    // The interval clamp has no result for a bound that is not a number, so such a rest ends here.
    if (std::isnan(rx) || std::isnan(ry)) break;
    // Stops once both components are within 1e-4 of zero.
    if (std::fabs(rx) <= 1e-4f && std::fabs(ry) <= 1e-4f) break;
    if (idx >= nodes.size()) continue;
    const MountedNode& node = nodes[idx];
    if (node.on_scroll_take) {
      ScrollTake took = node.on_scroll_take(rx, ry);
      if (took.msg) out.push_back(std::move(*took.msg));
      rx = clamp_rest(took.rest_dx, rx);
      ry = clamp_rest(took.rest_dy, ry);
    } else if (node.on_scroll) {
      if (OptMsg m = node.on_scroll(rx, ry)) {
        out.push_back(std::move(*m));
        break;
      }
    }
  }
  return out;
}

}  // namespace brisole_compositor::render::hit
