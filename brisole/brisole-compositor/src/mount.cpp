/*
 * Turns a View tree into the flat, pre-order MountedNode list plus its layout tree.
 * mount_recursive stores a node before mounting its children, so its subtree fills [k,
 * subtree_end). It then builds or reuses the layout node, with child ids pushed on a shared stack
 * that each call trims back to where it began. It also places text inside its node from the style
 * and registers text and intrinsic sizes for measuring.
 */
#include "brisole_compositor/mount.h"

#include "base/fatal.h"
#include "brisole_layout/medicion.h"

namespace brisole_compositor {
namespace {

// Assigns the shared cold fields in one step, then records whether a layout builder and a memo are
// present.
void take_cold(MountedNode& n, ViewRare& r) {
  static_cast<ColdFields&>(n) = std::move(static_cast<ColdFields&>(r));
  n.has_layout_builder = static_cast<bool>(r.layout_builder);
  if (r.memo) {
    n.memo_kind = MemoKind::Memo;
    n.memo_key = r.memo->key;
  }
}

// Flex-relative values flip when the direction is reversed, while Start, End and the centring
// values don't: FlexEnd in a reversed direction gives Start.
TextPlace::Eje eje(AlignContent a, bool mirrored) {
  switch (a) {
    case AlignContent::Center:
    case AlignContent::SpaceAround:
    case AlignContent::SpaceEvenly: return TextPlace::Eje::Centre;
    case AlignContent::End: return TextPlace::Eje::End;
    case AlignContent::FlexEnd: return mirrored ? TextPlace::Eje::Start : TextPlace::Eje::End;
    case AlignContent::FlexStart:
    case AlignContent::SpaceBetween:
    case AlignContent::Stretch: return mirrored ? TextPlace::Eje::End : TextPlace::Eje::Start;
    case AlignContent::Start: return TextPlace::Eje::Start;
  }
  return TextPlace::Eje::Start;
}

// Anything but centre or end, including Stretch, puts the text at the start.
TextPlace::Eje eje(AlignItems a) {
  switch (a) {
    case AlignItems::Center: return TextPlace::Eje::Centre;
    case AlignItems::End:
    case AlignItems::FlexEnd: return TextPlace::Eje::End;
    default: return TextPlace::Eje::Start;
  }
}

// The text is the node's content as a single anonymous item: justify-content places it along the
// main axis, align-items across it. Percent paddings and borders resolve against the container's
// width, which the paint does not know; they leave the text's inset at 0 (no view pads its own
// text by a percentage).
TextPlace text_place(const Style& s) {
  // Only pixel lengths count; percentages give 0.
  auto px = [](LengthPercent l) { return l.kind == LengthPercent::Kind::Px ? l.value : 0.0f; };
  TextPlace p;
  p.left = px(s.padding.left) + px(s.border.left);
  p.right = px(s.padding.right) + px(s.border.right);
  p.top = px(s.padding.top) + px(s.border.top);
  p.bottom = px(s.padding.bottom) + px(s.border.bottom);
  // Block display behaves as a column that is never reversed.
  const bool row = s.display != Display::Block &&
                   (s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse);
  const bool reverse = s.display != Display::Block && (s.flex_direction == FlexDirection::RowReverse ||
                                                       s.flex_direction == FlexDirection::ColumnReverse);
  // Unset values fall back to FlexStart and Stretch, which both place the text at the start unless
  // the direction is reversed.
  const TextPlace::Eje main = eje(s.justify_content.value_or(AlignContent::FlexStart), reverse);
  const TextPlace::Eje cross = eje(s.align_items.value_or(AlignItems::Stretch));
  p.horizontal = row ? main : cross;
  p.vertical = row ? cross : main;
  return p;
}

}  // namespace

namespace render::montaje {

LayoutNodeId mount_recursive(brisole_layout::LayoutTree& tree, View view, std::vector<MountedNode>& nodes,
                             brisole_layout::TextMeasureMap& texts, brisole_layout::IntrinsicMap& intrinsic,
                             const std::vector<LayoutNodeId>* previous, std::vector<LayoutNodeId>& stack) {
  Style style = std::move(view.style());
  std::unique_ptr<ViewRare> rare = std::move(view.rare());
  std::vector<View> children = std::move(view.children());
  std::optional<std::pair<float, float>> intrinsic_size;
  // A memo node's content is built by its builder; the children it carries now are dropped unmounted.
  std::vector<View> set_aside;
  if (rare) {
    intrinsic_size = rare->intrinsic_size;
    if (rare->memo) set_aside = std::move(children), children.clear();
  }

  // k is this node's index; it is pushed before its children so it precedes its whole subtree.
  const std::size_t k = nodes.size();
  {
    MountedNode n;
    n.text = std::move(view.text());
    if (n.text) n.text->place = text_place(style);
    n.on_click = std::move(view.on_click());
    n.opacity = view.opacity();
    n.semantics = std::move(view.semantics());
    n.radius = view.radius();
    n.painter = std::move(view.painter());
    n.background = view.background();
    n.hover_background = view.hover_background();
    n.overlay = view.overlay();
    n.clip = view.clip();
    if (rare) take_cold(n, *rare);
    nodes.push_back(std::move(n));
  }
  rare.reset();

  // s marks where this node's child ids begin on the shared stack; each child call trims the stack
  // back before its own id is pushed here.
  const std::size_t s = stack.size();
  for (View& child : children) {
    const LayoutNodeId id = mount_recursive(tree, std::move(child), nodes, texts, intrinsic, previous, stack);
    stack.push_back(id);
  }
  children.clear();

  LayoutNodeId id = 0;
  // A previous id list makes the node at index k reuse that id and only update its style, so the
  // node order must match that mount; an index past the list or an id missing from the engine ends
  // in base::fatal.
  if (previous) {
    if (k >= previous->size()) base::fatal("layout");
    id = (*previous)[k];
    flex::Tree& engine = tree.engine();
    if (!engine.contains(id)) base::fatal("layout");
    // An unchanged style leaves the engine node, and the caches above it, untouched.
    if (!(engine.style(id) == style)) {
      if (!engine.set_style(id, std::move(style))) base::fatal("layout");
    }
  } else if (stack.size() == s) {
    auto r = tree.leaf(std::move(style));
    if (!r) base::fatal("layout leaf");
    id = *r;
  } else {
    auto r = tree.node(std::move(style), std::span<const LayoutNodeId>(stack.data() + s, stack.size() - s));
    if (!r) base::fatal("layout node");
    id = *r;
  }
  stack.resize(s);

  MountedNode& node = nodes[k];
  node.layout_node = id;
  // subtree_end is known only now, after every descendant was pushed.
  node.subtree_end = nodes.size();
  if (intrinsic_size) intrinsic.insert_or_assign(id, IntrinsicSize{intrinsic_size->first, intrinsic_size->second});
  // Text that carries its own runs is not registered for measurement.
  if (node.text && !node.text->runs) {
    // Slicing copies exactly the measurable part.
    texts.insert_or_assign(id, static_cast<const TextMeasure&>(*node.text));
  }
  return id;
}

Mounted mount(brisole_layout::LayoutTree& tree, View view) {
  Mounted out;
  std::vector<LayoutNodeId> stack;
  out.root = mount_recursive(tree, std::move(view), out.nodes, out.texts, out.intrinsic, nullptr, stack);
  return out;
}

}  // namespace render::montaje

namespace render::medicion {

// Each call mounts into a fresh LayoutTree, so nothing is reused between calls.
float measured_height(View view, float width) {
  brisole_layout::LayoutTree tree;
  Mounted m = montaje::mount(tree, std::move(view));
  return brisole_layout::medicion::measured_height(tree, m.root, m.texts, width);
}

}  // namespace render::medicion

}  // namespace brisole_compositor
