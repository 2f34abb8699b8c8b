/*
 * Unit tests for the compositor's message and view-building API. Msg is checked as a copyable,
 * type-checked value holder that keeps small values inside itself, and View as a builder whose
 * setters are called on rvalue nodes and hand the node back. Two builder tables split the setters
 * into inline ones, which must never create the cold ViewRare part, and cold ones, each of which
 * must create it while leaving every other cold field at its default. Other tests follow ownership
 * through use_count, weak_ptr expiry and the Bulky live counter to show that replaced or destroyed
 * values release what they hold. The rest pin defaults, text reset rules, semantics merging, style
 * equality and the ease_out_cubic curve.
 */
#include "brisole_compositor/view.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_text/typesetter.h"

namespace bc = brisole_compositor;
using bc::View;

namespace {

// Small payload used as the message value throughout, with defaulted equality so results can be
// compared directly.
struct Pick {
  int id;
  friend bool operator==(const Pick&, const Pick&) = default;
};

// Larger than a message's inline storage, and counting its live copies.
struct Bulky {
  // Shared by every test in the binary, so each test that creates Bulky values must let them all
  // die before it ends, or later live-count checks in this file drift.
  static inline int live = 0;
  std::string name;
  double payload[16] = {};
  explicit Bulky(std::string n) : name(std::move(n)) { ++live; }
  Bulky(const Bulky& o) : name(o.name) { ++live; }
  ~Bulky() { --live; }
};

// A Msg built from a value answers get<T> only for the exact stored type, and clone gives an
// independent copy.
TEST(Msg, HoldsAnyCopyableValueAndClones) {
  bc::Msg small = Pick{7};
  ASSERT_NE(small.get<Pick>(), nullptr);
  EXPECT_EQ(small.get<Pick>()->id, 7);
  // Asking for the wrong type yields nullptr rather than a reinterpretation of the stored bytes.
  EXPECT_EQ(small.get<int>(), nullptr);

  {
    bc::Msg big = Bulky("layer");
    bc::Msg copy = big.clone();
    // The original plus the clone make two live Bulky objects.
    EXPECT_EQ(Bulky::live, 2);
    ASSERT_NE(copy.get<Bulky>(), nullptr);
    EXPECT_EQ(copy.get<Bulky>()->name, "layer");
    EXPECT_NE(copy.get<Bulky>(), big.get<Bulky>());  // a real copy, not a shared one
    bc::Msg moved = std::move(big);
    // Moving the message creates no extra live Bulky; the count stays at two.
    EXPECT_EQ(Bulky::live, 2);
    EXPECT_EQ(moved.get<Bulky>()->name, "layer");
    moved = small;  // assignment releases the value it replaces
    // The clone still holds its Bulky, so exactly one remains.
    EXPECT_EQ(Bulky::live, 1);
    EXPECT_TRUE(moved.holds<Pick>());
  }
  // Leaving the scope destroys the clone, which brings the count back to zero for later tests.
  EXPECT_EQ(Bulky::live, 0);
}

TEST(Msg, SmallValuesLiveInsideTheMessage) {
  // True when p points somewhere within the bytes of the Msg object itself, which tells inline
  // storage from storage held elsewhere.
  auto inside = [](const bc::Msg& m, const void* p) {
    auto* b = reinterpret_cast<const char*>(&m);
    auto* q = static_cast<const char*>(p);
    return q >= b && q < b + sizeof(bc::Msg);
  };
  bc::Msg small = Pick{1};
  EXPECT_TRUE(inside(small, small.get<Pick>()));
  bc::Msg big = Bulky("x");
  // Bulky's string plus sixteen doubles do not fit inline, so its address lies outside the
  // message.
  EXPECT_FALSE(inside(big, big.get<Bulky>()));

  // A moved-from message may still be copied and dropped.
  bc::Msg taken = std::move(big);
  bc::Msg copy = big;
  // A moved-from message is left empty: its copy holds nothing.
  EXPECT_EQ(copy.get<Bulky>(), nullptr);
  EXPECT_EQ(taken.get<Bulky>()->name, "x");
}

// Pins every default of a fresh node, including the full Style defaults, so a change to any
// default fails here.
TEST(View, NewNodeHasEveryDefault) {
  View v = View::new_();
  EXPECT_FALSE(v.text());
  EXPECT_TRUE(v.children().empty());
  EXPECT_FALSE(v.on_click());
  EXPECT_FALSE(v.opacity());
  EXPECT_FALSE(v.semantics());
  EXPECT_EQ(v.radius(), 0.0);
  EXPECT_FALSE(v.painter());
  // No cold part exists until a cold builder asks for one.
  EXPECT_FALSE(v.rare());
  EXPECT_FALSE(v.background());
  EXPECT_FALSE(v.hover_background());
  EXPECT_FALSE(v.overlay());
  EXPECT_FALSE(v.clip());

  const bc::Style& s = v.style();
  EXPECT_EQ(s.display, bc::Display::Flex);
  EXPECT_EQ(s.flex_direction, bc::FlexDirection::Row);
  EXPECT_EQ(s.flex_wrap, bc::FlexWrap::NoWrap);
  EXPECT_EQ(s.position, bc::Position::Relative);
  EXPECT_TRUE(s.size.width.is_auto() && s.size.height.is_auto());
  EXPECT_TRUE(s.inset.left.is_auto() && s.min_size.width.is_auto() && s.max_size.height.is_auto());
  EXPECT_EQ(s.margin.top, bc::Length(0.0f));
  EXPECT_EQ(s.padding.left, bc::px(0));
  EXPECT_TRUE(s.flex_basis.is_auto());
  EXPECT_EQ(s.flex_grow, 0.0f);
  EXPECT_EQ(s.flex_shrink, 1.0f);
  EXPECT_FALSE(s.aspect_ratio || s.align_items || s.justify_content);
  EXPECT_EQ(s.overflow_x, bc::Overflow::Visible);
  // Reading through the const grid handle yields default values without creating the grid part.
  EXPECT_TRUE(s.grid->template_rows.empty() && s.grid->template_areas.empty() && s.grid->row_names.empty());
  EXPECT_EQ(s.grid->row_start.kind, bc::GridPlacement::Kind::Auto);
  // The reads above leave the grid part unallocated.
  EXPECT_FALSE(s.grid.allocated());

  EXPECT_EQ(View::column().style().flex_direction, bc::FlexDirection::Column);
  EXPECT_EQ(View::row().style().flex_direction, bc::FlexDirection::Row);
  // row() sets only the direction it already has by default, so its style equals a fresh node's.
  EXPECT_EQ(View::row().style(), View::new_().style());
}

using Builder = std::function<View(View)>;
// name feeds SCOPED_TRACE and, for cold builders, is matched against field names in
// expect_cold_defaults_except, so it must equal those strings exactly.
struct BuilderCase {
  const char* name;
  Builder apply;
};

// Setters that touch only fields kept inside the node itself: style, text, children, click, paint,
// background and semantics.
std::vector<BuilderCase> inline_builders() {
  return {
      {"padding", [](View v) { return std::move(v).padding(1, 2, 3, 4); }},
      {"margin", [](View v) { return std::move(v).margin(1, bc::auto_len, 3, 4); }},
      {"gap", [](View v) { return std::move(v).gap(4, bc::percent(0.5f)); }},
      {"width", [](View v) { return std::move(v).width(10); }},
      {"height", [](View v) { return std::move(v).height(bc::percent(1.0f)); }},
      {"min_size", [](View v) { return std::move(v).min_size(1, 2); }},
      {"max_size", [](View v) { return std::move(v).max_size(1, 2); }},
      {"inset", [](View v) { return std::move(v).inset(0, 0, 0, 0); }},
      {"flex_grow", [](View v) { return std::move(v).flex_grow(1); }},
      {"text", [](View v) { return std::move(v).text("a", 12, {}); }},
      {"text_aligned", [](View v) { return std::move(v).text_aligned("a", 12, {}, 0); }},
      {"ellipsis", [](View v) { return std::move(v).text("a", 12, {}).ellipsis(2); }},
      {"children", [](View v) { return std::move(v).children(View::new_(), View::new_()); }},
      {"on_click", [](View v) { return std::move(v).on_click(Pick{1}); }},
      {"background", [](View v) { return std::move(v).background({1, 0, 0, 1}); }},
      {"hover_background", [](View v) { return std::move(v).hover_background({}); }},
      {"radius", [](View v) { return std::move(v).radius(4); }},
      {"opacity", [](View v) { return std::move(v).opacity(0.5f); }},
      {"overlay", [](View v) { return std::move(v).overlay(true); }},
      {"clip", [](View v) { return std::move(v).clip(true); }},
      {"paint_with", [](View v) { return std::move(v).paint_with([](scene::Scene&, brisole_text::Typesetter&, bc::NodeRect) {}); }},
      {"role", [](View v) { return std::move(v).role(bc::semantics::Role::Button); }},
      {"aria_label", [](View v) { return std::move(v).aria_label("x"); }},
      {"aria_description", [](View v) { return std::move(v).aria_description("x"); }},
      {"aria_value", [](View v) { return std::move(v).aria_value("x"); }},
      {"aria_pressed", [](View v) { return std::move(v).aria_pressed(true); }},
      {"aria_disabled", [](View v) { return std::move(v).aria_disabled(true); }},
      {"aria_expanded", [](View v) { return std::move(v).aria_expanded(true); }},
      {"aria_checked", [](View v) { return std::move(v).aria_checked(true); }},
      {"aria_read_only", [](View v) { return std::move(v).aria_read_only(true); }},
      {"aria_required", [](View v) { return std::move(v).aria_required(true); }},
  };
}

// A one-by-one image whose data sits behind a shared_ptr, so tests can count how many holders
// share the pixels.
scene::Image tiny_image() {
  scene::Image img;
  img.data = std::make_shared<const scene::ImageData>(std::vector<std::uint8_t>(4, 255));
  img.width = img.height = 1;
  return img;
}

// Setters that store their value in the cold part; adding one here also needs a matching exemption
// in expect_cold_defaults_except if it sets a field checked there.
std::vector<BuilderCase> cold_builders() {
  using namespace std::chrono_literals;
  // One no-op point handler copied into every at/screen/move case by the [=] captures.
  auto point = [](float, float, float, float) -> bc::OptMsg { return std::nullopt; };
  return {
      {"corner_radii", [](View v) { return std::move(v).corner_radii(1, 2, 3, 4); }},
      {"shadow", [](View v) { return std::move(v).shadow({}); }},
      {"border", [](View v) { return std::move(v).border(1, {}); }},
      {"effects", [](View v) { return std::move(v).effects({bc::Effect{bc::Effect::Blur{2}}}); }},
      {"drag_payload", [](View v) { return std::move(v).drag_payload(9); }},
      {"focusable", [](View v) { return std::move(v).focusable(9); }},
      {"selectable", [](View v) { return std::move(v).selectable(9); }},
      {"transform", [](View v) { return std::move(v).transform(geometry::Affine::rotate(0.5)); }},
      {"animated_enter", [](View v) { return std::move(v).animated_enter(1, 160ms); }},
      {"animated_inout", [](View v) { return std::move(v).animated_inout(1, 160ms); }},
      {"translate_fraction", [](View v) { return std::move(v).translate_fraction(0.5, 0); }},
      {"transform_origin", [](View v) { return std::move(v).transform_origin({}); }},
      {"repaint_boundary", [](View v) { return std::move(v).repaint_boundary(3); }},
      {"memo", [](View v) { return std::move(v).memo(1, 2, [] { return View::new_(); }); }},
      {"layout_builder", [](View v) { return std::move(v).layout_builder([](float, float) { return View::new_(); }); }},
      {"animate_size", [](View v) { return std::move(v).animate_size(1, 200ms); }},
      {"hero", [](View v) { return std::move(v).hero(1, 200ms); }},
      {"ripple", [](View v) { return std::move(v).ripple({}, 1, 300ms); }},
      {"sticky", [](View v) { return std::move(v).sticky(bc::Sticky{0.0f, {}, {}, {}}); }},
      {"gradient", [](View v) { return std::move(v).gradient(scene::Gradient::linear({0, 0}, {1, 0}, {})); }},
      {"image", [](View v) { return std::move(v).image(tiny_image()); }},
      {"mask", [](View v) { return std::move(v).mask(tiny_image(), {{tiny_image(), bc::MaskCompose::Intersect}}); }},
      {"blend_mode", [](View v) { return std::move(v).blend_mode({scene::Mix::Multiply, scene::Compose::SrcOver}); }},
      {"image_fit", [](View v) { return std::move(v).image_fit(1); }},
      {"intrinsic_size", [](View v) { return std::move(v).intrinsic_size(200, 100); }},
      {"mask_placement", [](View v) { return std::move(v).mask_placement({}); }},
      {"backdrop_blur", [](View v) { return std::move(v).backdrop_blur(8); }},
      {"clip_inset", [](View v) { return std::move(v).clip_inset({1, 2, 3, 4}); }},
      {"clip_circle", [](View v) { return std::move(v).clip_circle({}); }},
      {"clip_polygon", [](View v) { return std::move(v).clip_polygon(0, {{}, {}, {}}); }},
      {"clip_svg_path", [](View v) { return std::move(v).clip_svg_path(1, "M0 0L1 1Z"); }},
      {"clip_box_inset", [](View v) { return std::move(v).clip_box_inset({}); }},
      {"pressed_background", [](View v) { return std::move(v).pressed_background({}); }},
      {"tooltip", [](View v) { return std::move(v).tooltip("Brush size"); }},
      {"cursor", [](View v) { return std::move(v).cursor(bc::CursorKind::Pointer); }},
      {"defer_single_click", [](View v) { return std::move(v).defer_single_click(true); }},
      {"on_right_click", [](View v) { return std::move(v).on_right_click(Pick{1}); }},
      {"on_middle_click", [](View v) { return std::move(v).on_middle_click(Pick{1}); }},
      {"on_hover_enter", [](View v) { return std::move(v).on_hover_enter(Pick{1}); }},
      {"on_hover_leave", [](View v) { return std::move(v).on_hover_leave(Pick{1}); }},
      {"on_double_click", [](View v) { return std::move(v).on_double_click(Pick{1}); }},
      {"on_long_press", [](View v) { return std::move(v).on_long_press(Pick{1}); }},
      {"on_click_at", [=](View v) { return std::move(v).on_click_at(point); }},
      {"on_click_screen", [](View v) { return std::move(v).on_click_screen([](bc::NodeRect) { return std::optional<Pick>(); }); }},
      {"on_right_click_at", [=](View v) { return std::move(v).on_right_click_at(point); }},
      {"on_right_click_screen", [=](View v) { return std::move(v).on_right_click_screen(point); }},
      {"on_double_click_at", [=](View v) { return std::move(v).on_double_click_at(point); }},
      {"on_long_press_at", [=](View v) { return std::move(v).on_long_press_at(point); }},
      {"on_pointer_move", [=](View v) { return std::move(v).on_pointer_move(point); }},
      {"on_scroll", [](View v) { return std::move(v).on_scroll([](float, float) { return std::nullopt; }); }},
      {"on_scroll_take", [](View v) { return std::move(v).on_scroll_take([](float dx, float dy) { return bc::ScrollTake{std::nullopt, dx, dy}; }); }},
      {"on_pinch", [](View v) { return std::move(v).on_pinch([](bc::GesturePhase, float, float, float) { return std::nullopt; }); }},
      {"on_rotate", [](View v) { return std::move(v).on_rotate([](bc::GesturePhase, float, float, float) { return std::nullopt; }); }},
      {"draggable", [](View v) { return std::move(v).draggable([](bc::DragPhase, float, float) { return std::nullopt; }); }},
      {"draggable_at", [](View v) { return std::move(v).draggable_at([](bc::DragPhase, float, float, float, float) { return std::nullopt; }); }},
      {"draggable_fling", [](View v) { return std::move(v).draggable_fling([](bc::DragPhase, float, float, float, float) { return std::nullopt; }); }},
      {"on_drop", [](View v) { return std::move(v).on_drop([](std::uint64_t p) { return Pick{int(p)}; }); }},
      {"paint_over", [](View v) { return std::move(v).paint_over([](scene::Scene&, brisole_text::Typesetter&, bc::NodeRect) {}); }},
      {"paint_gpu", [](View v) { return std::move(v).paint_gpu([](bc::GpuPaintContext&, bc::NodeRect, std::uint32_t, std::uint32_t) {}); }},
  };
}

// Each inline builder is checked alone and then all are chained on one node, to show they do not
// create the cold part even in combination.
TEST(View, InlineBuildersNeverCreateTheColdPart) {
  View all = View::new_();
  for (const BuilderCase& c : inline_builders()) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.apply(View::new_()).rare());
    all = c.apply(std::move(all));
  }
  EXPECT_FALSE(all.rare());
}

// Every cold field except the one `name` sets is at its default.
void expect_cold_defaults_except(const bc::ViewRare& r, std::string_view name) {
  // True for every field except the one the current builder sets, so that field alone skips its
  // default check.
  auto unless = [&](const char* field) { return name != field; };
  if (unless("corner_radii")) {
    EXPECT_FALSE(r.corner_radii);
  }
  if (unless("shadow")) {
    EXPECT_FALSE(r.shadow);
  }
  if (unless("border")) {
    EXPECT_FALSE(r.border);
  }
  if (unless("effects")) {
    EXPECT_TRUE(r.effects.empty());
  }
  if (unless("drag_payload")) {
    EXPECT_FALSE(r.drag_payload);
  }
  if (unless("focusable")) {
    EXPECT_FALSE(r.focus_id);
  }
  if (unless("selectable")) {
    EXPECT_FALSE(r.selectable);
  }
  if (unless("transform")) {
    EXPECT_FALSE(r.transform);
  }
  // Both animated_enter and animated_inout set anim, so the check exempts by the eight-letter
  // prefix; substr(0, 8) on shorter names simply returns the whole name.
  if (name.substr(0, 8) != "animated") {
    EXPECT_FALSE(r.anim);
  }
  if (unless("gradient")) {
    EXPECT_FALSE(r.gradient);
  }
  if (unless("image")) {
    EXPECT_FALSE(r.image);
  }
  if (unless("mask")) {
    EXPECT_FALSE(r.mask_image);
    EXPECT_TRUE(r.mask_layers.empty());
  }
  if (unless("blend_mode")) {
    EXPECT_FALSE(r.blend_mode);
  }
  if (unless("tooltip")) {
    EXPECT_FALSE(r.tooltip);
  }
  if (unless("memo")) {
    EXPECT_FALSE(r.memo);
  }
  if (unless("layout_builder")) {
    EXPECT_FALSE(r.layout_builder);
  }
  if (unless("on_click_at")) {
    EXPECT_FALSE(r.on_click_at);
  }
  if (unless("on_right_click")) {
    EXPECT_FALSE(r.on_right_click);
  }
  if (unless("intrinsic_size")) {
    EXPECT_FALSE(r.intrinsic_size);
  }
  if (unless("clip_polygon")) {
    EXPECT_FALSE(r.clip_polygon);
  }
  if (unless("mask_placement")) {
    EXPECT_FALSE(r.mask_placement);
  }
  if (unless("defer_single_click")) {
    EXPECT_FALSE(r.defer_single_click);
  }
  if (unless("image_fit")) {
    // The default image_fit is pinned as the number 4.
    EXPECT_EQ(r.image_fit, 4);
  }
  if (unless("cursor")) {
    EXPECT_EQ(r.cursor, bc::CursorKind::None);
  }
}

// For each cold builder, checks that the cold part exists, that every other cold field keeps its
// default, and that later cold setters reuse the same part.
TEST(View, EachColdBuilderCreatesTheColdPartWithEveryOtherDefault) {
  for (const BuilderCase& c : cold_builders()) {
    SCOPED_TRACE(c.name);
    View v = c.apply(View::new_());
    ASSERT_TRUE(v.rare());
    expect_cold_defaults_except(*v.rare(), c.name);
    // A second cold builder reuses the part.
    const bc::ViewRare* first = v.rare().get();
    v = std::move(v).tooltip("again").cursor(bc::CursorKind::Text);
    // Same address, so the second and third cold setters wrote into the existing part instead of
    // replacing it.
    EXPECT_EQ(v.rare().get(), first);
    // Cold builders leave the inline fields alone.
    EXPECT_FALSE(v.text() || v.on_click() || v.semantics() || v.background());
  }
}

// Both animation builders fill the same spec from key and duration; only the exit flag differs.
TEST(View, AnimatedEnterAndInoutFillTheSpec) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    View view;
    bool exit;
  };
  Case cases[] = {{"enter", View::new_().animated_enter(7, 160ms), false},
                  {"inout", View::new_().animated_inout(7, 160ms), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bc::AnimSpec& a = *c.view.rare()->anim;
    EXPECT_FALSE(a.from || a.content_id || a.exit_transform);
    EXPECT_EQ(a.duration, 160ms);
    EXPECT_EQ(a.key, 7u);
    EXPECT_EQ(a.easing, &bc::anim::ease_out_cubic);
    EXPECT_TRUE(a.enter);
    EXPECT_EQ(a.exit, c.exit);
    EXPECT_TRUE(a.fade_in_on_content);
    EXPECT_FALSE(a.underlay || a.hold);
  }
}

// Calling text() again must reset every other text property, including the align set by
// text_aligned and the limit set by ellipsis, not merely replace the content.
TEST(View, TextResetsEveryTextPropertyAndEllipsisClamps) {
  View v = View::new_().text_aligned("Capas", 14, {1, 1, 1, 1}, 3).ellipsis(2);
  v.text()->weight = 700;
  v.text()->family = "Inter";
  v.text()->spans = std::vector<bc::TextSpan>{{}};
  v = std::move(v).text("Historial", 12, {0, 0, 0, 1});
  const bc::TextSpec& t = *v.text();
  EXPECT_EQ(t.content, "Historial");
  EXPECT_EQ(t.size, 12.0f);
  EXPECT_EQ(t.color, (bc::Color{0, 0, 0, 1}));
  // The align goes back to 1, not the 3 that text_aligned set.
  EXPECT_EQ(t.align, 1);
  EXPECT_FALSE(t.max_lines);
  EXPECT_FALSE(t.ellipsis || t.italic || t.underline || t.strikethrough || t.no_wrap || t.break_anywhere);
  EXPECT_FALSE(t.family || t.runs || t.spans);
  EXPECT_TRUE(t.font_features.empty() && t.font_variations.empty());
  EXPECT_EQ(t.weight, 400.0f);
  EXPECT_EQ(t.line_height, 1.2f);
  EXPECT_EQ(t.letter_spacing, 0.0f);
  EXPECT_EQ(t.word_spacing, 0.0f);
  EXPECT_EQ(t.stretch, 100.0f);

  struct Case {
    std::size_t n;
    std::size_t lines;
  };
  // ellipsis keeps at least one line: 0 becomes 1, 1 stays 1 and 3 stays 3.
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.n);
    View e = View::new_().text("a b c", 12, {}).ellipsis(c.n);
    EXPECT_EQ(e.text()->max_lines, c.lines);
    EXPECT_TRUE(e.text()->ellipsis);
  }
  // On a node without text, ellipsis neither creates text nor a cold part.
  View plain = View::new_().ellipsis(0);
  EXPECT_FALSE(plain.text());
  EXPECT_FALSE(plain.rare());
}

// clone copies the runs vector as well, so editing the original's content or runs leaves the copy
// as it was.
TEST(View, TextCloneIsDeep) {
  View v = View::new_().text("Relleno", 12, {});
  v.text()->runs = std::vector<bc::ColorRun>{{0, 3, {1, 0, 0, 1}}};
  bc::TextSpec copy = v.text()->clone();
  v.text()->content += "!";
  (*v.text()->runs)[0].end = 7;
  EXPECT_EQ(copy.content, "Relleno");
  EXPECT_EQ((*copy.runs)[0].end, 3u);
}

TEST(View, PaintersDrawTheNodeTextWithTheTypesetter) {
  // The runs and spans a node carries are the typesetter's own records: a painter hands them over as they are.
  View v = View::new_().text("Relleno", 20, {0, 0, 0, 1});
  v.text()->runs = std::vector<bc::ColorRun>{{0, 3, {1, 0, 0, 1}}};
  bc::TextSpan blue;
  blue.brush = bc::Color{0, 0, 1, 1};
  blue.start = 3;
  blue.end = 7;
  v.text()->spans = std::vector<bc::TextSpan>{blue};
  // The painter captures its own deep copy of the text spec, so what it draws does not depend on
  // the node it is stored in.
  v = std::move(v).paint_with([t = v.text()->clone()](scene::Scene& s, brisole_text::Typesetter& ts, bc::NodeRect r) {
    // The base colour is black and the single red run covers bytes 0 to 3, giving red then black.
    const text::Layout runs = ts.layout_runs(t.content, t.size, t.color, *t.runs, t.align, t.line_height,
                                             t.weight, false, false, std::nullopt);
    brisole_text::draw_layout_runs(s, runs, r.x, r.y);
    // Here the blue span covers bytes 3 to 7, giving black then blue, drawn 30 units below the
    // first layout.
    const text::Layout spans = ts.layout_spans(t.content, t.size, t.color, t.weight, t.line_height, false,
                                               std::nullopt, false, false, *t.spans, std::nullopt, t.align);
    brisole_text::draw_layout_runs(s, spans, r.x, r.y + 30);
  });
  brisole_text::Typesetter ts;
  scene::Scene s;
  // The rectangle's x of 5 and y of 6 set where both layouts are placed.
  v.painter()(s, ts, {5, 6, 100, 60});
  // Each layout splits in two glyph runs: red then black, black then blue.
  const auto& data = s.encoding().draw_data;
  // Two glyph runs for each of the two layouts give four draw tags.
  ASSERT_EQ(s.encoding().draw_tags.size(), 4u);
  // Each draw takes six words of draw data.
  ASSERT_EQ(data.size(), 4u * 6);
  const std::vector<bc::Color> expected = {{1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // Words 1 to 4 of each six-word record are bit-cast to floats and read as the run's colour.
    const bc::Color drawn{std::bit_cast<float>(data[i * 6 + 1]), std::bit_cast<float>(data[i * 6 + 2]),
                          std::bit_cast<float>(data[i * 6 + 3]), std::bit_cast<float>(data[i * 6 + 4])};
    EXPECT_EQ(drawn, expected[i]);
  }
  // The first layout's transform is the rectangle origin.
  EXPECT_EQ(s.encoding().transforms[0].affine(), geometry::Affine::translate(5, 6));
}

// Each aria or role setter changes only its own field, whichever order they come in, creating the
// semantics record on first use.
TEST(View, SemanticsBuildersKeepTheOtherFields) {
  using bc::semantics::Role;
  View fresh = View::new_().aria_pressed(true);
  const auto& s = *fresh.semantics();
  EXPECT_EQ(s.role, Role::Generic);
  // The enumerator's numeric value is pinned as well, so reordering Role fails here.
  EXPECT_EQ(static_cast<int>(s.role), 32);
  EXPECT_FALSE(s.label || s.description || s.value);
  EXPECT_FALSE(s.checked || s.expanded || s.disabled || s.read_only || s.required);
  EXPECT_EQ(s.pressed, true);

  // role applied after aria_label keeps the label.
  View labelled = View::new_().aria_label("Opacidad").role(Role::Slider);
  EXPECT_EQ(labelled.semantics()->label, std::optional<bc::SharedText>(bc::SharedText("Opacidad")));
  EXPECT_EQ(labelled.semantics()->role, Role::Slider);

  // The opposite order: the role is set first and survives three later setters.
  View roled = View::new_().role(Role::Button).aria_label("Aceptar").aria_value("3").aria_disabled(false);
  EXPECT_EQ(roled.semantics()->role, Role::Button);
  EXPECT_EQ(*roled.semantics()->label, "Aceptar");
  EXPECT_EQ(*roled.semantics()->value, "3");
  EXPECT_EQ(roled.semantics()->disabled, false);
}

TEST(View, SharedTextsAreSharedNotCopied) {
  std::string owned(100, 'x');
  View v = View::new_().aria_label(owned);
  bc::SharedText label = *v.semantics()->label;
  // Two owners, the node's label and this local copy, so the text was shared rather than
  // duplicated.
  EXPECT_EQ(label.use_count(), 2);
  EXPECT_EQ(label.view(), owned);
  // The same character buffer, confirming one shared allocation.
  EXPECT_EQ(label.view().data(), v.semantics()->label->view().data());
  EXPECT_EQ(bc::SharedText("").view(), "");
  EXPECT_EQ(bc::SharedText().view(), "");
}

// Uses weak_ptr watches on captured state to show when a handler, and everything it captured, is
// destroyed.
TEST(View, ReplacedHandlerReleasesItsCapturedState) {
  auto first_state = std::make_shared<int>(1);
  std::weak_ptr<int> first_watch = first_state;
  auto second_state = std::make_shared<int>(2);
  std::weak_ptr<int> second_watch = second_state;

  View v = View::new_()
               .on_click_at([s = std::move(first_state)](float, float, float, float) { return Pick{*s}; })
               .on_click_at([s = std::move(second_state)](float, float, float, float) { return Pick{*s}; });
  // Installing the second handler destroyed the first and its captured state at once.
  EXPECT_TRUE(first_watch.expired());
  ASSERT_FALSE(second_watch.expired());
  bc::OptMsg got = v.rare()->on_click_at(1, 2, 3, 4);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->get<Pick>()->id, 2);

  // A handler held elsewhere survives its replacement in the node.
  bc::PointHandler kept = v.rare()->on_click_at;
  // PointHandler is a shared handle: the node's copy and this one make two owners.
  EXPECT_EQ(kept.use_count(), 2);
  v = std::move(v).on_click_at([](float, float, float, float) { return std::nullopt; });
  EXPECT_FALSE(second_watch.expired());
  // Replacing the node's handler drops only the node's reference; the captured state lives on in
  // the kept handle.
  EXPECT_EQ(kept.use_count(), 1);
  kept = {};
  // Dropping the last handle finally releases the second state.
  EXPECT_TRUE(second_watch.expired());
}

TEST(View, HandlersTakeLargeCapturesAndEveryResultForm) {
  // 512 doubles of eight bytes each, 4096 bytes, all captured by value into the handler.
  std::array<double, 512> big{};  // four kilobytes of captured values
  big[511] = 5;
  View v = View::new_().on_click_at([big](float x, float, float, float) -> std::optional<Pick> {
    // A handler returning std::optional<Pick> maps nullopt to an empty OptMsg and a value to a
    // message holding it.
    if (x < 0) return std::nullopt;
    return Pick{static_cast<int>(big[511])};
  });
  EXPECT_EQ(v.rare()->on_click_at(1, 0, 0, 0)->get<Pick>()->id, 5);
  EXPECT_FALSE(v.rare()->on_click_at(-1, 0, 0, 0));

  // A handler returning a plain value always produces a message.
  View direct = View::new_().on_drop([](std::uint64_t p) { return Pick{static_cast<int>(p)}; });
  EXPECT_EQ(direct.rare()->on_drop(9)->get<Pick>()->id, 9);

  View take = View::new_().on_scroll_take([](float dx, float dy) {
    return bc::ScrollTake{bc::Msg(Pick{1}), dx / 2, dy};
  });
  // The handler returns half the horizontal delta as left over: 10 becomes 5, while dy of 4 passes
  // through whole.
  bc::ScrollTake t = take.rare()->on_scroll_take(10, 4);
  EXPECT_EQ(t.rest_dx, 5.0f);
  EXPECT_EQ(t.rest_dy, 4.0f);
  EXPECT_TRUE(t.msg);
}

TEST(View, LastBuilderWinsAndReleasesTheOldValue) {
  {
    View v = View::new_().on_click(Bulky("first")).on_click(Pick{2});
    // The second on_click replaced the Bulky message and destroyed it immediately.
    EXPECT_EQ(Bulky::live, 0);
    EXPECT_EQ(v.on_click()->get<Pick>()->id, 2);

    View w = View::new_().on_right_click(Bulky("a")).background({1, 0, 0, 1}).background({0, 1, 0, 1});
    // The Bulky right-click message is still held by w, and the second background simply overwrote
    // the first.
    EXPECT_EQ(Bulky::live, 1);
    EXPECT_EQ(*w.background(), (bc::Color{0, 1, 0, 1}));
  }
  // Both nodes are gone, so every Bulky they held is released.
  EXPECT_EQ(Bulky::live, 0);
}

// Replacing children with an empty vector must destroy the old children and whatever their
// handlers captured.
TEST(View, ChildrenReplaceReleasesTheOldChildren) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  View v = View::column().children(
      View::new_().paint_with([t = std::move(token)](scene::Scene&, brisole_text::Typesetter&, bc::NodeRect) {}),
      View::new_().text("b", 12, {}));
  ASSERT_EQ(v.children().size(), 2u);
  EXPECT_FALSE(watch.expired());
  v = std::move(v).children(std::vector<View>{});
  EXPECT_TRUE(v.children().empty());
  EXPECT_TRUE(watch.expired());
}

// Destroying a tree must release every message and captured value in all its nodes, both inline
// and cold.
TEST(View, DestructionReleasesEveryMessageAndHandler) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  {
    View tree = View::column().children(
        View::row()
            .on_click(Bulky("click"))
            .on_long_press(Bulky("long"))
            .draggable([t = token](bc::DragPhase, float, float) { return std::nullopt; })
            .memo(1, 1, [t = token] { return View::new_(); })
            .layout_builder([t = token](float, float) { return View::new_(); }),
        View::new_().paint_with([t = token](scene::Scene&, brisole_text::Typesetter&, bc::NodeRect) {}));
    // After this reset the lambdas' captured copies are the only owners of the token.
    token.reset();
    // One Bulky for the click message and one for the long press.
    EXPECT_EQ(Bulky::live, 2);
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_EQ(Bulky::live, 0);
  EXPECT_TRUE(watch.expired());
}

// Images share their pixel data rather than copying it, and mask layers keep the order they were
// given in.
TEST(View, ImagesShareTheirPixelsAndMaskLayersKeepTheirOrder) {
  scene::Image first = tiny_image();
  scene::Image second = tiny_image();
  View v = View::new_().image(first).mask(first, {{second, bc::MaskCompose::Subtract},
                                                  {first, bc::MaskCompose::Exclude}});
  EXPECT_EQ(first.data.use_count(), 4);  // the node's image, mask image and second layer
  EXPECT_EQ(v.rare()->mask_image->data, first.data);
  ASSERT_EQ(v.rare()->mask_layers.size(), 2u);
  EXPECT_EQ(v.rare()->mask_layers[0].image.data, second.data);
  EXPECT_EQ(v.rare()->mask_layers[0].compose, bc::MaskCompose::Subtract);
  EXPECT_EQ(v.rare()->mask_layers[1].compose, bc::MaskCompose::Exclude);
  // mask with a single image also clears the earlier layer list.
  v = std::move(v).mask(second);  // a new mask replaces the layers too
  EXPECT_TRUE(v.rare()->mask_layers.empty());
  // Two owners remain: the local first and the node's image; the mask image and the layer entry
  // that shared it were released.
  EXPECT_EQ(first.data.use_count(), 2);
}

// Builders store out-of-range values as given: a negative width, NaN opacity, a cursor value
// outside the enumerators and an image_fit of 200.
TEST(View, ValuesAreStoredUnchecked) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  View v = View::new_().width(-5).opacity(nan).cursor(static_cast<bc::CursorKind>(40)).image_fit(200);
  EXPECT_EQ(v.style().size.width, bc::Length(-5.0f));
  EXPECT_TRUE(std::isnan(*v.opacity()));
  EXPECT_EQ(static_cast<int>(v.rare()->cursor), 40);
  EXPECT_EQ(v.rare()->image_fit, 200);
}

// Assigning a node from an rvalue of itself, or from one of its own children, must keep the
// assigned value intact.
TEST(View, AssigningAViewFromItselfOrItsOwnChildKeepsTheValue) {
  View v = View::new_().text("Capas", 12, {}).tooltip("t");
  v = std::move(v).text("Historial", 14, {});
  EXPECT_EQ(v.text()->content, "Historial");
  // Replacing the text leaves the cold tooltip untouched.
  EXPECT_EQ(*v.rare()->tooltip, "t");

  View parent = View::column().children(View::row().children(View::new_().text("hoja", 12, {})));
  // The source lives inside parent's own children, so the assignment must take the value out
  // before the old children are destroyed.
  parent = std::move(parent.children()[0]);
  ASSERT_EQ(parent.children().size(), 1u);
  EXPECT_EQ(parent.children()[0].text()->content, "hoja");
}

// Style builders take arguments in the order left, right, top, bottom: the first margin argument
// lands in left and the third in top, and inset's third goes to top.
TEST(View, StyleBuildersWriteTheirFields) {
  View v = View::new_()
               .padding(1, 2, 3, 4)
               .margin(bc::auto_len, 0, bc::percent(0.25f), 8)
               .gap(6, bc::percent(0.1f))
               .min_size(10, bc::auto_len)
               .max_size(bc::percent(1), 300)
               .inset(0, bc::auto_len, 5, bc::auto_len)
               .flex_grow(2);
  const bc::Style& s = v.style();
  EXPECT_EQ(s.padding, (bc::Edges<bc::LengthPercent>{1, 2, 3, 4}));
  EXPECT_TRUE(s.margin.left.is_auto());
  EXPECT_EQ(s.margin.top, bc::Length(bc::percent(0.25f)));
  // gap's first argument sets width and its second sets height.
  EXPECT_EQ(s.gap.width, bc::px(6));
  EXPECT_EQ(s.gap.height, bc::percent(0.1f));
  EXPECT_EQ(s.min_size.width, bc::Length(10.0f));
  EXPECT_EQ(s.max_size.width.kind, bc::Length::Kind::Percent);
  EXPECT_EQ(s.inset.top, bc::Length(5.0f));
  EXPECT_EQ(s.flex_grow, 2.0f);
  // Styles compare field by field; the retained mount relies on it.
  EXPECT_NE(s, View::new_().style());
  bc::Style other = s;
  other.padding.left = 1.5f;
  EXPECT_NE(s, other);
  // An allocated grid part equal to the defaults compares equal to none; copies are deep.
  bc::Style grid = s;
  // edit() creates a grid part holding only defaults, which still compares equal to a style that
  // has no grid part.
  grid.grid.edit();
  EXPECT_EQ(grid, s);
  // Copies made after this are deep: editing the copy's track afterwards does not change the grid
  // it came from.
  grid.grid.edit().template_columns.push_back({});
  bc::Style grid_copy = grid;
  EXPECT_NE(grid, s);
  EXPECT_EQ(grid_copy, grid);
  grid_copy.grid.edit().template_columns[0].max_kind = bc::TrackSize::Kind::Fr;
  EXPECT_NE(grid_copy, grid);
}

// ease_out_cubic matches 1 - (1 - t)^3 within [0, 1], with t = 0.5 giving 1 - 0.125 = 0.875, and
// gives 0 below that range and 1 above it.
TEST(Easing, EaseOutCubic) {
  struct Case {
    float t, want;
  };
  for (Case c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 0.875f}, Case{1, 1}, Case{2, 1}}) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(bc::anim::ease_out_cubic(c.t), c.want);
  }
}

}  // namespace
