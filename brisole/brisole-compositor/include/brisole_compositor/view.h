// The view tree: the plain value the application builds every frame with chained builders and the
// mount consumes. A node keeps what most nodes use inline; everything few nodes use lives in the
// cold part (`ViewRare`), allocated by the first builder that needs it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/style.h"
#include "brisole_layout/text_measure.h"
#include "brisole_text/types.h"
#include "geometry/affine.h"
#include "scene/scene.h"

namespace brisole_compositor {

// The toolkit's colour is the scene's: four f32, sRGB, straight alpha.
using Color = scene::Color;
using OptColor = std::optional<Color>;

// What a GPU painter draws with: device, queue, command encoder and target view. Defined by the
// GPU layer.
struct GpuPaintContext;

// A node's rectangle (x, y, width, height), in the coordinates the caller states.
struct NodeRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  friend bool operator==(const NodeRect&, const NodeRect&) = default;
};

enum class DragPhase : std::uint8_t { Moved = 0, Ended = 1 };
enum class GesturePhase : std::uint8_t { Started = 0, Changed = 1, Ended = 2 };

// What an `on_scroll_take` handler returns: its message and the part of the delta it left over.
struct ScrollTake {
  OptMsg msg;
  float rest_dx = 0.0f, rest_dy = 0.0f;
};

class View;

// (scene, typesetter, node rectangle); the typesetter is the one the text of the tree is laid out with.
using Painter = Handler<void(scene::Scene&, brisole_text::Typesetter&, NodeRect)>;
// (context, node rectangle, target width, target height)
using GpuPainter = Handler<void(GpuPaintContext&, NodeRect, std::uint32_t, std::uint32_t)>;
// (x, y, width, height): a local point and the node's size, or a window point and the node's size.
using PointHandler = Handler<OptMsg(float, float, float, float)>;
// The node's rectangle in window coordinates.
using RectHandler = Handler<OptMsg(NodeRect)>;
// (phase, dx, dy)
using DragHandler = Handler<OptMsg(DragPhase, float, float)>;
// (phase, dx, dy, press x, press y) or (phase, dx, dy, velocity x, velocity y)
using DragPointHandler = Handler<OptMsg(DragPhase, float, float, float, float)>;
using DropHandler = Handler<OptMsg(std::uint64_t)>;
using ScrollHandler = Handler<OptMsg(float, float)>;
using ScrollTakeHandler = Handler<ScrollTake(float, float)>;
// (phase, scale or angle in radians, local x, local y)
using GestureHandler = Handler<OptMsg(GesturePhase, float, float, float)>;
using LayoutBuilder = Handler<View(float, float)>;
using MemoBuilder = Handler<View()>;

using Easing = float (*)(float);
using Duration = std::chrono::nanoseconds;

namespace anim {
// 1 − (1 − t)³ with t clamped to [0, 1].
float ease_out_cubic(float t);
}  // namespace anim

namespace semantics {

enum class Role : std::uint8_t {
  Button = 0, TextInput, Heading, CheckBox, Label, Link, MenuItem, Tab, Image, Slider, Group,
  TabList, Toolbar, MenuBar, Menu, List, ListItem, Tree, TreeItem, Table, Row, Cell, ColumnHeader,
  ProgressIndicator, Alert, Status, Tooltip, Switch, Dialog, MultilineTextInput, Terminal, Splitter,
  Generic = 32,
};

struct SemanticsSpec {
  std::optional<SharedText> label, description, value;
  Role role = Role::Generic;
  std::optional<bool> checked, pressed, expanded, disabled, read_only, required;
};

}  // namespace semantics

enum class CursorKind : std::uint8_t {
  Default = 0, Pointer, Text, Crosshair, Move, Grab, Grabbing, NotAllowed, Wait, Progress, Help,
  ColResize, RowResize, EwResize, NsResize, NeswResize, NwseResize, ZoomIn, ZoomOut,
  None = 19,  // unset: the cursor hit test passes over the node
};

// The typesetter's records of coloured runs and rich spans.
using ColorRun = brisole_text::ColorRun;
using TextSpan = brisole_text::TextSpan;

// Where a node's own text sits in the node's box, as its style says: the padding and border it
// keeps clear, in pixels, and where the node puts its content on each axis. The mount fills it;
// a view builder never sets it.
struct TextPlace {
  enum class Eje : std::uint8_t { Start, Centre, End };
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
  Eje horizontal = Eje::Start, vertical = Eje::Start;
  friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

// A view's text: the measurable part the layout's text-measure map holds (copied into it at
// mount by slicing), plus what only painting uses.
struct TextSpec : brisole_layout::TextMeasure {
  std::optional<std::vector<ColorRun>> runs;
  Color color;
  TextPlace place;

  // A deep copy: content, texts, runs and spans.
  TextSpec clone() const { return *this; }
};

struct Shadow {
  Color color;
  double blur = 0.0;  // standard deviation
  double offset_x = 0.0, offset_y = 0.0, spread = 0.0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct Border {
  Color color;
  double width = 0.0;
  friend bool operator==(const Border&, const Border&) = default;
};

// Per-corner radii: top-left, top-right, bottom-right, bottom-left.
using CornerRadii = std::array<double, 4>;

struct TransformOrigin {
  double offset_x = 0.0, offset_y = 0.0;  // pixels
  double rel_x = 0.0, rel_y = 0.0;        // fractions of the node's width and height
  friend bool operator==(const TransformOrigin&, const TransformOrigin&) = default;
};

// Top, right, bottom, left.
struct Insets {
  float top = 0.0f, right = 0.0f, bottom = 0.0f, left = 0.0f;
  friend bool operator==(const Insets&, const Insets&) = default;
};

struct Effect {
  enum class Kind : std::uint8_t { Blur = 0, ColorFilter = 1, DropShadow = 2 };
  struct Blur {
    float radius = 0.0f;  // standard deviation of the GPU blur
  };
  struct ColorFilter {
    std::array<float, 20> matrix{};  // 4 × 5, row-major
  };
  using DropShadow = Shadow;

  std::variant<Blur, ColorFilter, DropShadow> payload;
  Kind kind() const { return static_cast<Kind>(payload.index()); }
};

struct ClipPoint {
  float x_offset = 0.0f, x_percent = 0.0f, y_offset = 0.0f, y_percent = 0.0f;
  friend bool operator==(const ClipPoint&, const ClipPoint&) = default;
};

struct ClipPolygon {
  std::uint8_t fill_rule = 0;
  std::vector<ClipPoint> points;
};

struct ClipSvgPath {
  std::uint8_t fill_rule = 0;
  std::string data;  // SVG path data
};

// One radius of a clip ellipse: kind 0 explicit (the sum of the four parts), 1 closest side,
// 2 farthest side, 3 closest side along its own axis, other farthest side along its own axis. The
// kind is stored as f32 and read as a saturating integer.
struct ClipRadius {
  float kind = 0.0f;
  float px = 0.0f, percent_width = 0.0f, percent_height = 0.0f, percent_diagonal = 0.0f;
};

struct ClipCircle {
  float cx_offset = 0.0f, cx_percent = 0.0f, cy_offset = 0.0f, cy_percent = 0.0f;
  ClipRadius rx, ry;
};

enum class MaskCompose : std::uint8_t { Add = 0, Subtract = 1, Intersect = 2, Exclude = 3 };

struct MaskPlacement {
  std::uint32_t clip_box_kind = 0;  // 0 the node's rectangle, 1 inset by `clip_box`
  Insets clip_box;
  std::uint32_t origin_box_kind = 0;  // 1 inset by `origin_box`, other the node's rectangle
  Insets origin_box;
  std::uint32_t x_kind = 0;  // 0 zero, 1 pixels, 2 percent
  float x_value = 0.0f;
  std::uint32_t y_kind = 0;
  float y_value = 0.0f;
  // 0 width auto, 1 width px, 2 width percent (each with the height below), 3 natural, 4 cover,
  // 5 contain.
  std::uint32_t size_mode = 0;
  float width_value = 0.0f;
  std::uint32_t height_kind = 0;  // 0 auto, 1 pixels, 2 percent
  float height_value = 0.0f;
  bool repeat_x = false, repeat_y = false;
  bool alpha = true;  // false: the mask's luminance masks
};

// A further mask image and how it combines with the masks before it.
struct MaskLayer {
  scene::Image image;
  MaskCompose compose = MaskCompose::Add;
};

struct Sticky {
  std::optional<float> top, right, bottom, left;
};

// Enter and exit animation of a keyed node.
struct AnimSpec {
  std::optional<geometry::Affine> from;  // where an entering node starts
  std::optional<std::uint64_t> content_id;  // a change is shown as a cross-fade
  std::optional<geometry::Affine> exit_transform;  // where an exit or cross-fade ghost moves to
  Duration duration{};
  Easing easing = anim::ease_out_cubic;
  std::uint64_t key = 0;
  bool enter = false;               // fade in from opacity 0 when the key is first seen
  bool exit = false;                // leave a fading ghost when the node disappears
  bool fade_in_on_content = false;  // fade in after a content-id change
  bool underlay = false;            // paint a cross-fade ghost beneath the node
  bool hold = false;                // a ghost stays opaque until its time is up
};

struct SizeAnimSpec {
  std::uint64_t key = 0;
  Duration duration{};
  Easing easing = anim::ease_out_cubic;
};

struct HeroSpec {
  std::uint64_t key = 0;
  Easing easing = anim::ease_out_cubic;
  Duration duration{};
};

struct RippleSpec {
  Color color;
  std::uint64_t key = 0;
  Duration duration{};
};

// A node whose content is built by `builder` and cached under `key` until `stamp` changes. The
// builder is taken out of the tree before the mount; key and stamp stay.
struct MemoNode {
  MemoBuilder builder;
  std::uint64_t key = 0;
  std::uint64_t stamp = 0;
};

struct ViewRare;

class View {
 public:
  View(View&&) noexcept;
  View& operator=(View&&) noexcept;
  ~View();

  // A node with every field at its default; none of them allocates.
  static View new_();
  // `new_` with the flex direction set to row / column.
  static View row();
  static View column();

  // Field access. Builders (below) share the names and take arguments; these take none.
  std::optional<TextSpec>& text() & { return text_; }
  const std::optional<TextSpec>& text() const& { return text_; }
  Style& style() & { return style_; }
  const Style& style() const& { return style_; }
  std::vector<View>& children() & { return children_; }
  const std::vector<View>& children() const& { return children_; }
  OptMsg& on_click() & { return on_click_; }
  const OptMsg& on_click() const& { return on_click_; }
  std::optional<float>& opacity() & { return opacity_; }
  const std::optional<float>& opacity() const& { return opacity_; }
  std::optional<semantics::SemanticsSpec>& semantics() & { return semantics_; }
  const std::optional<semantics::SemanticsSpec>& semantics() const& { return semantics_; }
  double& radius() & { return radius_; }
  const double& radius() const& { return radius_; }
  Painter& painter() & { return painter_; }
  const Painter& painter() const& { return painter_; }
  std::unique_ptr<ViewRare>& rare() & { return rare_; }
  const std::unique_ptr<ViewRare>& rare() const& { return rare_; }
  OptColor& background() & { return background_; }
  const OptColor& background() const& { return background_; }
  OptColor& hover_background() & { return hover_background_; }
  const OptColor& hover_background() const& { return hover_background_; }
  bool& overlay() & { return overlay_; }
  const bool& overlay() const& { return overlay_; }
  bool& clip() & { return clip_; }
  const bool& clip() const& { return clip_; }

  // The cold part, created with its defaults when the node has none.
  ViewRare& rare_mut();

  // Box model. Lengths are pixels (a bare number), `percent(fraction)` or `auto_len`.
  View&& padding(LengthPercent left, LengthPercent right, LengthPercent top, LengthPercent bottom) &&;
  View&& margin(Length left, Length right, Length top, Length bottom) &&;
  View&& gap(LengthPercent column, LengthPercent row) &&;
  View&& width(Length w) &&;
  View&& height(Length h) &&;
  View&& min_size(Length w, Length h) &&;
  View&& max_size(Length w, Length h) &&;
  View&& inset(Length left, Length right, Length top, Length bottom) &&;
  View&& flex_grow(float grow) &&;

  // Text. An owned string is moved in; a borrowed one is copied.
  View&& text(std::string content, float size, Color color) &&;
  View&& text_aligned(std::string content, float size, Color color, std::uint8_t align) &&;
  // Limits the text to n lines (1 when n is 0) with "…"; a node without text is unchanged.
  View&& ellipsis(std::size_t n) &&;

  View&& children(std::vector<View> list) &&;
  template <class... Vs>
    requires(std::same_as<Vs, View> && ...)
  View&& children(Vs&&... views) && {
    std::vector<View> list;
    list.reserve(sizeof...(Vs));
    (list.push_back(std::move(views)), ...);
    return std::move(*this).children(std::move(list));
  }

  View&& on_click(Msg msg) &&;
  View&& background(Color c) &&;
  View&& hover_background(Color c) &&;
  View&& radius(double r) &&;
  View&& opacity(float o) &&;
  View&& overlay(bool on) &&;
  View&& clip(bool on) &&;
  View&& paint_with(Painter p) &&;

  // Accessibility: each creates the semantics record on first use and keeps the other fields.
  View&& role(semantics::Role r) &&;
  View&& aria_label(std::string_view text) &&;
  View&& aria_description(std::string_view text) &&;
  View&& aria_value(std::string_view text) &&;
  View&& aria_pressed(bool on) &&;
  View&& aria_disabled(bool on) &&;
  View&& aria_expanded(bool on) &&;
  View&& aria_checked(bool on) &&;
  View&& aria_read_only(bool on) &&;
  View&& aria_required(bool on) &&;

  // Cold builders.
  View&& corner_radii(double top_left, double top_right, double bottom_right, double bottom_left) &&;
  View&& shadow(Shadow s) &&;
  View&& border(double width, Color color) &&;
  View&& effects(std::vector<Effect> list) &&;
  View&& drag_payload(std::uint64_t payload) &&;
  View&& focusable(std::uint64_t focus_id) &&;
  View&& selectable(std::uint64_t key) &&;
  View&& transform(geometry::Affine t) &&;
  View&& translate_fraction(double fx, double fy) &&;
  View&& transform_origin(TransformOrigin origin) &&;
  View&& repaint_boundary(std::uint64_t key) &&;
  View&& memo(std::uint64_t key, std::uint64_t stamp, MemoBuilder builder) &&;
  View&& layout_builder(LayoutBuilder builder) &&;
  // Fade in on first appearance (and after a content change).
  View&& animated_enter(std::uint64_t key, Duration duration) &&;
  // As `animated_enter`, and leave a fading ghost on exit.
  View&& animated_inout(std::uint64_t key, Duration duration) &&;
  View&& animate_size(std::uint64_t key, Duration duration, Easing easing = anim::ease_out_cubic) &&;
  View&& hero(std::uint64_t key, Duration duration, Easing easing = anim::ease_out_cubic) &&;
  View&& ripple(Color color, std::uint64_t key, Duration duration) &&;
  View&& sticky(Sticky offsets) &&;
  View&& gradient(scene::Gradient g) &&;  // geometry in unit coordinates mapped onto the box
  View&& image(scene::Image img) &&;
  View&& image_fit(std::uint8_t code) &&;
  // The first mask image and the further layers.
  View&& mask(scene::Image first, std::vector<MaskLayer> layers = {}) &&;
  View&& blend_mode(scene::BlendMode mode) &&;
  View&& intrinsic_size(float width, float height) &&;
  View&& mask_placement(MaskPlacement placement) &&;
  View&& backdrop_blur(float radius) &&;
  View&& clip_inset(Insets insets) &&;
  View&& clip_circle(ClipCircle circle) &&;
  View&& clip_polygon(std::uint8_t fill_rule, std::vector<ClipPoint> points) &&;
  View&& clip_svg_path(std::uint8_t fill_rule, std::string data) &&;
  View&& clip_box_inset(Insets insets) &&;
  View&& pressed_background(Color c) &&;
  View&& tooltip(std::string text) &&;
  View&& cursor(CursorKind kind) &&;
  View&& defer_single_click(bool on = true) &&;

  // Cold message slots.
  View&& on_right_click(Msg msg) &&;
  View&& on_middle_click(Msg msg) &&;
  View&& on_hover_enter(Msg msg) &&;
  View&& on_hover_leave(Msg msg) &&;
  View&& on_double_click(Msg msg) &&;
  View&& on_long_press(Msg msg) &&;

  // Cold handler slots.
  View&& on_click_at(PointHandler h) &&;
  View&& on_click_screen(RectHandler h) &&;
  View&& on_right_click_at(PointHandler h) &&;
  View&& on_right_click_screen(PointHandler h) &&;
  View&& on_double_click_at(PointHandler h) &&;
  View&& on_long_press_at(PointHandler h) &&;
  View&& on_pointer_move(PointHandler h) &&;
  // Left-button release over the node: local x, local y, width, height.
  View&& on_release_at(PointHandler h) &&;
  View&& on_scroll(ScrollHandler h) &&;
  View&& on_scroll_take(ScrollTakeHandler h) &&;
  View&& on_pinch(GestureHandler h) &&;
  View&& on_rotate(GestureHandler h) &&;
  View&& draggable(DragHandler h) &&;
  View&& draggable_at(DragPointHandler h) &&;
  View&& draggable_fling(DragPointHandler h) &&;
  View&& on_drop(DropHandler h) &&;
  View&& paint_over(Painter h) &&;
  View&& paint_gpu(GpuPainter h) &&;

 private:
  View() = default;

  std::optional<TextSpec> text_;
  Style style_;
  std::vector<View> children_;
  OptMsg on_click_;
  std::optional<float> opacity_;
  std::optional<semantics::SemanticsSpec> semantics_;
  double radius_ = 0.0;
  Painter painter_;
  std::unique_ptr<ViewRare> rare_;
  OptColor background_;
  OptColor hover_background_;
  bool overlay_ = false;
  bool clip_ = false;
};

// The cold part's fields that a mounted node keeps as they are: the one list both share.
struct ColdFields {
  std::optional<CornerRadii> corner_radii;
  std::optional<Shadow> shadow;
  std::optional<Border> border;
  std::optional<std::uint64_t> drag_payload;
  std::optional<std::uint64_t> focus_id;
  std::optional<std::uint64_t> selectable;
  std::optional<geometry::Affine> transform;
  std::optional<std::pair<double, double>> translate_fraction;
  std::optional<TransformOrigin> transform_origin;
  std::optional<std::uint64_t> repaint_boundary;
  std::optional<AnimSpec> anim;
  std::optional<scene::Gradient> gradient;
  std::vector<MaskLayer> mask_layers;
  std::vector<Effect> effects;
  std::optional<std::string> tooltip;
  std::optional<ClipPolygon> clip_polygon;
  std::optional<ClipSvgPath> clip_svg_path;
  OptMsg on_right_click, on_middle_click, on_hover_enter, on_hover_leave, on_double_click,
      on_long_press;
  std::optional<float> backdrop_blur;
  std::optional<Sticky> sticky;
  std::optional<SizeAnimSpec> size_anim;
  std::optional<HeroSpec> hero;
  std::optional<RippleSpec> ripple;
  std::optional<scene::Image> image;
  std::optional<scene::Image> mask_image;

  GpuPainter paint_gpu;
  Painter paint_over;
  PointHandler on_click_at;
  RectHandler on_click_screen;
  PointHandler on_right_click_at;
  PointHandler on_right_click_screen;
  DragHandler draggable;
  DragPointHandler draggable_at;
  DragPointHandler draggable_fling;
  DropHandler on_drop;
  PointHandler on_pointer_move;
  ScrollHandler on_scroll;
  ScrollTakeHandler on_scroll_take;
  GestureHandler on_pinch;
  GestureHandler on_rotate;
  PointHandler on_double_click_at;
  PointHandler on_long_press_at;
  PointHandler on_release_at;

  OptColor pressed_background;
  std::optional<Insets> clip_inset;
  std::optional<ClipCircle> clip_circle;
  std::optional<Insets> clip_box_inset;
  std::optional<MaskPlacement> mask_placement;
  std::optional<scene::BlendMode> blend_mode;  // none: no blend layer is pushed
  bool defer_single_click = false;
  std::uint8_t image_fit = 4;  // 1 cover, 2 fill, 3 none (natural size, centred), other contain
  CursorKind cursor = CursorKind::None;
};

// The cold part of a view: the shared fields, and what the mount turns into something else (a
// memo's key, whether a layout builder was there, an entry of the intrinsic-size map).
struct ViewRare : ColdFields {
  std::optional<MemoNode> memo;
  LayoutBuilder layout_builder;
  std::optional<std::pair<float, float>> intrinsic_size;
};

}  // namespace brisole_compositor
