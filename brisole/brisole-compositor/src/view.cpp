/*
 * Implements the View node builder: rvalue-qualified setters each write one field and return the
 * moved node, so calls chain on a temporary. Rarely used properties and event handlers live in a
 * ViewRare that is allocated on first write, and accessibility fields live in an optional
 * semantics record. SharedText is a reference-counted, immutable string whose count and bytes
 * share one allocation. The file also holds a cubic ease-out curve.
 */
#include "brisole_compositor/view.h"

#include <algorithm>
#include <cstring>

namespace brisole_compositor {

// ---- shared texts ----------------------------------------------------------------------------

struct SharedText::Block {
  // The reference count starts at 1 for the creating holder.
  std::atomic<long> count;
  std::size_t size;
  // The allocation extends past this member, so bytes holds the text plus a terminating NUL.
  char bytes[1];  // `size` bytes follow
};

SharedText::SharedText(std::string_view text) {
  // For example, "abc" takes offsetof(Block, bytes) + 4 bytes: three characters and the NUL.
  void* memory = ::operator new(offsetof(Block, bytes) + text.size() + 1);
  block_ = ::new (memory) Block{{1}, text.size(), {0}};
  // The copy is skipped for empty text, whose data pointer need not point at anything.
  if (!text.empty()) std::memcpy(block_->bytes, text.data(), text.size());
  // Written for empty text too, so the bytes are always NUL-terminated.
  block_->bytes[text.size()] = '\0';
}

std::string_view SharedText::view() const {
  // With no block, such as after release, the result is an empty view.
  return block_ ? std::string_view(block_->bytes, block_->size) : std::string_view();
}

long SharedText::use_count() const { return block_ ? block_->count.load() : 0; }

void SharedText::retain() noexcept {
  // Relaxed ordering is enough for the increment because the caller already holds a reference.
  if (block_) block_->count.fetch_add(1, std::memory_order_relaxed);
}

void SharedText::release() noexcept {
  // Only the holder that takes the count from 1 to 0 destroys and frees the block; acq_rel makes
  // the other holders' earlier accesses happen before the free.
  if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block_->~Block();
    ::operator delete(block_);
  }
  // The pointer is cleared in every case, so a second release does nothing.
  block_ = nullptr;
}

// ---- easing ----------------------------------------------------------------------------------

float anim::ease_out_cubic(float t) {
  // Input is clamped, so t outside [0, 1] maps to 0 or 1; for example, t = 0.5 gives u = 0.5 and a
  // result of 1 - 0.125 = 0.875.
  float c = std::clamp(t, 0.0f, 1.0f);
  float u = 1.0f - c;
  return 1.0f - u * u * u;
}

// ---- the node --------------------------------------------------------------------------------

View::View(View&&) noexcept = default;
// `v = std::move(v).builder(...)` assigns a view to itself, and `v = std::move(v.children()[0])`
// assigns a part of it: both must keep the value.
View& View::operator=(View&& other) noexcept {
  if (this != &other) {
    // other is moved into a local first: when other is a child of this node, destroying this node
    // would also destroy other.
    View taken(std::move(other));
    // The old value is destroyed, then the taken one is move-constructed into the same storage.
    this->~View();
    ::new (static_cast<void*>(this)) View(std::move(taken));
  }
  return *this;
}
View::~View() = default;

View View::new_() { return View(); }

View View::row() {
  View v;
  v.style_.flex_direction = FlexDirection::Row;
  return v;
}

View View::column() {
  View v;
  v.style_.flex_direction = FlexDirection::Column;
  return v;
}

ViewRare& View::rare_mut() {
  // Allocated on first write, so rare() stays null on views that never use a cold setter.
  if (!rare_) rare_ = std::make_unique<ViewRare>();
  return *rare_;
}

View&& View::padding(LengthPercent left, LengthPercent right, LengthPercent top, LengthPercent bottom) && {
  style_.padding = {left, right, top, bottom};
  return std::move(*this);
}

View&& View::margin(Length left, Length right, Length top, Length bottom) && {
  style_.margin = {left, right, top, bottom};
  return std::move(*this);
}

View&& View::gap(LengthPercent column, LengthPercent row) && {
  style_.gap = {column, row};
  return std::move(*this);
}

View&& View::width(Length w) && {
  style_.size.width = w;
  return std::move(*this);
}

View&& View::height(Length h) && {
  style_.size.height = h;
  return std::move(*this);
}

View&& View::min_size(Length w, Length h) && {
  style_.min_size = {w, h};
  return std::move(*this);
}

View&& View::max_size(Length w, Length h) && {
  style_.max_size = {w, h};
  return std::move(*this);
}

View&& View::inset(Length left, Length right, Length top, Length bottom) && {
  style_.inset = {left, right, top, bottom};
  return std::move(*this);
}

View&& View::flex_grow(float grow) && {
  style_.flex_grow = grow;
  return std::move(*this);
}

View&& View::text(std::string content, float size, Color color) && {
  // text uses alignment 1.
  return std::move(*this).text_aligned(std::move(content), size, color, 1);
}

View&& View::text_aligned(std::string content, float size, Color color, std::uint8_t align) && {
  // A fresh text record: every property not given returns to its default.
  TextSpec fresh;
  fresh.content = std::move(content);
  fresh.size = size;
  fresh.color = color;
  fresh.align = align;
  text_ = std::move(fresh);
  return std::move(*this);
}

// Does nothing on a view without text, so it must follow text(); n = 0 is treated as one line.
View&& View::ellipsis(std::size_t n) && {
  if (text_) {
    text_->max_lines = n == 0 ? 1 : n;
    text_->ellipsis = true;
  }
  return std::move(*this);
}

// Replaces the whole child list rather than appending to it.
View&& View::children(std::vector<View> list) && {
  children_ = std::move(list);
  return std::move(*this);
}

// Each setter writes the member named after it with a trailing underscore; for example, on_click
// writes on_click_.
#define BRISOLE_INLINE_BUILDER(name, Arg, expr) \
  View&& View::name(Arg value) && {             \
    name##_ = expr;                             \
    return std::move(*this);                    \
  }

BRISOLE_INLINE_BUILDER(on_click, Msg, std::move(value))
BRISOLE_INLINE_BUILDER(background, Color, value)
BRISOLE_INLINE_BUILDER(hover_background, Color, value)
BRISOLE_INLINE_BUILDER(radius, double, value)
BRISOLE_INLINE_BUILDER(opacity, float, value)
BRISOLE_INLINE_BUILDER(overlay, bool, value)
BRISOLE_INLINE_BUILDER(clip, bool, value)
#undef BRISOLE_INLINE_BUILDER

View&& View::paint_with(Painter p) && {
  painter_ = std::move(p);
  return std::move(*this);
}

// ---- semantics -------------------------------------------------------------------------------

#define BRISOLE_SEMANTICS_BUILDER(name, field, Arg, expr) \
  View&& View::name(Arg value) && {                       \
    if (!semantics_) semantics_.emplace();                \
    semantics_->field = expr;                             \
    return std::move(*this);                              \
  }

// The first semantic setter creates the record; the string setters copy the text into a new
// SharedText.
BRISOLE_SEMANTICS_BUILDER(role, role, semantics::Role, value)
BRISOLE_SEMANTICS_BUILDER(aria_label, label, std::string_view, SharedText(value))
BRISOLE_SEMANTICS_BUILDER(aria_description, description, std::string_view, SharedText(value))
BRISOLE_SEMANTICS_BUILDER(aria_value, value, std::string_view, SharedText(value))
BRISOLE_SEMANTICS_BUILDER(aria_pressed, pressed, bool, value)
BRISOLE_SEMANTICS_BUILDER(aria_disabled, disabled, bool, value)
BRISOLE_SEMANTICS_BUILDER(aria_expanded, expanded, bool, value)
BRISOLE_SEMANTICS_BUILDER(aria_checked, checked, bool, value)
BRISOLE_SEMANTICS_BUILDER(aria_read_only, read_only, bool, value)
BRISOLE_SEMANTICS_BUILDER(aria_required, required, bool, value)
#undef BRISOLE_SEMANTICS_BUILDER

// ---- cold part -------------------------------------------------------------------------------

// The old value of the field is released by the assignment; for handlers that drops one
// reference, which frees the captured state when this node was its last holder.
#define BRISOLE_COLD_BUILDER(name, field, Arg, expr) \
  View&& View::name(Arg value) && {                  \
    rare_mut().field = expr;                         \
    return std::move(*this);                         \
  }

BRISOLE_COLD_BUILDER(shadow, shadow, Shadow, value)
BRISOLE_COLD_BUILDER(effects, effects, std::vector<Effect>, std::move(value))
BRISOLE_COLD_BUILDER(drag_payload, drag_payload, std::uint64_t, value)
BRISOLE_COLD_BUILDER(focusable, focus_id, std::uint64_t, value)
BRISOLE_COLD_BUILDER(selectable, selectable, std::uint64_t, value)
BRISOLE_COLD_BUILDER(transform, transform, geometry::Affine, value)
BRISOLE_COLD_BUILDER(transform_origin, transform_origin, TransformOrigin, value)
BRISOLE_COLD_BUILDER(repaint_boundary, repaint_boundary, std::uint64_t, value)
BRISOLE_COLD_BUILDER(layout_builder, layout_builder, LayoutBuilder, std::move(value))
BRISOLE_COLD_BUILDER(sticky, sticky, Sticky, value)
BRISOLE_COLD_BUILDER(gradient, gradient, scene::Gradient, std::move(value))
BRISOLE_COLD_BUILDER(image, image, scene::Image, std::move(value))
BRISOLE_COLD_BUILDER(blend_mode, blend_mode, scene::BlendMode, value)
BRISOLE_COLD_BUILDER(image_fit, image_fit, std::uint8_t, value)
BRISOLE_COLD_BUILDER(mask_placement, mask_placement, MaskPlacement, value)
BRISOLE_COLD_BUILDER(backdrop_blur, backdrop_blur, float, value)
BRISOLE_COLD_BUILDER(clip_inset, clip_inset, Insets, value)
BRISOLE_COLD_BUILDER(clip_circle, clip_circle, ClipCircle, value)
BRISOLE_COLD_BUILDER(clip_box_inset, clip_box_inset, Insets, value)
BRISOLE_COLD_BUILDER(pressed_background, pressed_background, Color, value)
BRISOLE_COLD_BUILDER(tooltip, tooltip, std::string, std::move(value))
BRISOLE_COLD_BUILDER(cursor, cursor, CursorKind, value)
BRISOLE_COLD_BUILDER(defer_single_click, defer_single_click, bool, value)

BRISOLE_COLD_BUILDER(on_right_click, on_right_click, Msg, std::move(value))
BRISOLE_COLD_BUILDER(on_middle_click, on_middle_click, Msg, std::move(value))
BRISOLE_COLD_BUILDER(on_hover_enter, on_hover_enter, Msg, std::move(value))
BRISOLE_COLD_BUILDER(on_hover_leave, on_hover_leave, Msg, std::move(value))
BRISOLE_COLD_BUILDER(on_double_click, on_double_click, Msg, std::move(value))
BRISOLE_COLD_BUILDER(on_long_press, on_long_press, Msg, std::move(value))

BRISOLE_COLD_BUILDER(on_click_at, on_click_at, PointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_click_screen, on_click_screen, RectHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_right_click_at, on_right_click_at, PointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_right_click_screen, on_right_click_screen, PointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_double_click_at, on_double_click_at, PointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_long_press_at, on_long_press_at, PointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_pointer_move, on_pointer_move, PointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_release_at, on_release_at, PointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_scroll, on_scroll, ScrollHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_scroll_take, on_scroll_take, ScrollTakeHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_pinch, on_pinch, GestureHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_rotate, on_rotate, GestureHandler, std::move(value))
BRISOLE_COLD_BUILDER(draggable, draggable, DragHandler, std::move(value))
BRISOLE_COLD_BUILDER(draggable_at, draggable_at, DragPointHandler, std::move(value))
BRISOLE_COLD_BUILDER(draggable_fling, draggable_fling, DragPointHandler, std::move(value))
BRISOLE_COLD_BUILDER(on_drop, on_drop, DropHandler, std::move(value))
BRISOLE_COLD_BUILDER(paint_over, paint_over, Painter, std::move(value))
BRISOLE_COLD_BUILDER(paint_gpu, paint_gpu, GpuPainter, std::move(value))
#undef BRISOLE_COLD_BUILDER

View&& View::corner_radii(double top_left, double top_right, double bottom_right,
                          double bottom_left) && {
  // Stored in the order top left, top right, bottom right, bottom left, the same order as the
  // parameters.
  rare_mut().corner_radii = CornerRadii{top_left, top_right, bottom_right, bottom_left};
  return std::move(*this);
}

View&& View::border(double width, Color color) && {
  // Border stores the colour before the width, the reverse of the parameter order.
  rare_mut().border = Border{color, width};
  return std::move(*this);
}

View&& View::translate_fraction(double fx, double fy) && {
  rare_mut().translate_fraction = std::pair{fx, fy};
  return std::move(*this);
}

View&& View::memo(std::uint64_t key, std::uint64_t stamp, MemoBuilder builder) && {
  // The builder is held here until take_memo_builders moves it out.
  rare_mut().memo = MemoNode{std::move(builder), key, stamp};
  return std::move(*this);
}

// Sets up an entering animation that fades in on its content; any earlier animation spec on the
// node is replaced.
View&& View::animated_enter(std::uint64_t key, Duration duration) && {
  AnimSpec anim;
  anim.duration = duration;
  anim.key = key;
  anim.enter = true;
  anim.fade_in_on_content = true;
  rare_mut().anim = anim;
  return std::move(*this);
}

View&& View::animated_inout(std::uint64_t key, Duration duration) && {
  // The result is discarded because animated_enter changes this node in place; it also creates
  // rare_ and anim, which the next line relies on.
  std::move(*this).animated_enter(key, duration);
  rare_->anim->exit = true;
  return std::move(*this);
}

View&& View::animate_size(std::uint64_t key, Duration duration, Easing easing) && {
  rare_mut().size_anim = SizeAnimSpec{key, duration, easing};
  return std::move(*this);
}

View&& View::hero(std::uint64_t key, Duration duration, Easing easing) && {
  // The aggregate order is key, easing, duration, which differs from the parameter order.
  rare_mut().hero = HeroSpec{key, easing, duration};
  return std::move(*this);
}

View&& View::ripple(Color color, std::uint64_t key, Duration duration) && {
  rare_mut().ripple = RippleSpec{color, key, duration};
  return std::move(*this);
}

View&& View::intrinsic_size(float width, float height) && {
  // Stored as a (width, height) pair.
  rare_mut().intrinsic_size = std::pair{width, height};
  return std::move(*this);
}

View&& View::mask(scene::Image first, std::vector<MaskLayer> layers) && {
  ViewRare& r = rare_mut();
  // The first image goes in its own field, separate from the remaining layers.
  r.mask_image = std::move(first);
  r.mask_layers = std::move(layers);
  return std::move(*this);
}

View&& View::clip_polygon(std::uint8_t fill_rule, std::vector<ClipPoint> points) && {
  // The fill rule is kept as a raw byte next to the points.
  rare_mut().clip_polygon = ClipPolygon{fill_rule, std::move(points)};
  return std::move(*this);
}

View&& View::clip_svg_path(std::uint8_t fill_rule, std::string data) && {
  // The path data is stored as the given string.
  rare_mut().clip_svg_path = ClipSvgPath{fill_rule, std::move(data)};
  return std::move(*this);
}

}  // namespace brisole_compositor
