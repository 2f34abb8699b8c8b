#include "brisole_compositor/mount.h"

#include "base/fatal.h"
#include "brisole_layout/medicion.h"

namespace brisole_compositor {
namespace {

void take_cold(MountedNode& n, ViewRare& r) {
  n.corner_radii = std::move(r.corner_radii);
  n.shadow = std::move(r.shadow);
  n.border = std::move(r.border);
  n.drag_payload = r.drag_payload;
  n.focus_id = r.focus_id;
  n.selectable = r.selectable;
  n.transform = r.transform;
  n.translate_fraction = r.translate_fraction;
  n.transform_origin = r.transform_origin;
  n.repaint_boundary = r.repaint_boundary;
  n.anim = std::move(r.anim);
  n.gradient = std::move(r.gradient);
  n.mask_layers = std::move(r.mask_layers);
  n.effects = std::move(r.effects);
  n.tooltip = std::move(r.tooltip);
  n.clip_polygon = std::move(r.clip_polygon);
  n.clip_svg_path = std::move(r.clip_svg_path);
  n.on_right_click = std::move(r.on_right_click);
  n.on_middle_click = std::move(r.on_middle_click);
  n.on_hover_enter = std::move(r.on_hover_enter);
  n.on_hover_leave = std::move(r.on_hover_leave);
  n.on_double_click = std::move(r.on_double_click);
  n.on_long_press = std::move(r.on_long_press);
  n.backdrop_blur = r.backdrop_blur;
  n.sticky = r.sticky;
  n.size_anim = r.size_anim;
  n.hero = r.hero;
  n.ripple = r.ripple;
  n.image = std::move(r.image);
  n.mask_image = std::move(r.mask_image);
  n.paint_gpu = std::move(r.paint_gpu);
  n.paint_over = std::move(r.paint_over);
  n.on_click_at = std::move(r.on_click_at);
  n.on_click_screen = std::move(r.on_click_screen);
  n.on_right_click_at = std::move(r.on_right_click_at);
  n.on_right_click_screen = std::move(r.on_right_click_screen);
  n.draggable = std::move(r.draggable);
  n.draggable_at = std::move(r.draggable_at);
  n.draggable_fling = std::move(r.draggable_fling);
  n.on_drop = std::move(r.on_drop);
  n.on_pointer_move = std::move(r.on_pointer_move);
  n.on_scroll = std::move(r.on_scroll);
  n.on_scroll_take = std::move(r.on_scroll_take);
  n.on_pinch = std::move(r.on_pinch);
  n.on_rotate = std::move(r.on_rotate);
  n.on_double_click_at = std::move(r.on_double_click_at);
  n.on_long_press_at = std::move(r.on_long_press_at);
  n.on_release_at = std::move(r.on_release_at);
  n.pressed_background = r.pressed_background;
  n.clip_inset = r.clip_inset;
  n.clip_circle = r.clip_circle;
  n.clip_box_inset = r.clip_box_inset;
  n.mask_placement = r.mask_placement;
  n.blend_mode = r.blend_mode;
  n.defer_single_click = r.defer_single_click;
  n.image_fit = r.image_fit;
  n.cursor = r.cursor;
  n.has_layout_builder = static_cast<bool>(r.layout_builder);
  if (r.memo) {
    n.memo_kind = MemoKind::Memo;
    n.memo_key = r.memo->key;
  }
}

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
  auto px = [](LengthPercent l) { return l.kind == LengthPercent::Kind::Px ? l.value : 0.0f; };
  TextPlace p;
  p.left = px(s.padding.left) + px(s.border.left);
  p.right = px(s.padding.right) + px(s.border.right);
  p.top = px(s.padding.top) + px(s.border.top);
  p.bottom = px(s.padding.bottom) + px(s.border.bottom);
  const bool row = s.display != Display::Block &&
                   (s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse);
  const bool reverse = s.display != Display::Block && (s.flex_direction == FlexDirection::RowReverse ||
                                                       s.flex_direction == FlexDirection::ColumnReverse);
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

  const std::size_t s = stack.size();
  for (View& child : children) {
    const LayoutNodeId id = mount_recursive(tree, std::move(child), nodes, texts, intrinsic, previous, stack);
    stack.push_back(id);
  }
  children.clear();

  LayoutNodeId id = 0;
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
  node.subtree_end = nodes.size();
  if (intrinsic_size) intrinsic.insert_or_assign(id, IntrinsicSize{intrinsic_size->first, intrinsic_size->second});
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

float measured_height(View view, float width) {
  brisole_layout::LayoutTree tree;
  Mounted m = montaje::mount(tree, std::move(view));
  return brisole_layout::medicion::measured_height(tree, m.root, m.texts, width);
}

}  // namespace render::medicion

}  // namespace brisole_compositor
