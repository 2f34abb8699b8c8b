/*
 * Paints small hand-laid view trees through the range painter, rasterizes each scene over white
 * and checks pixels, dark-ink extents or encoding counters. Painted mounts a View, then fills a
 * ComputedLayout with hand-given rectangles instead of running layout, so every test fixes its
 * geometry exactly. paint() passes the mounted nodes to paint_range with optional hovered and
 * pressed indices and a node slice. raster() turns the scene into a Pixmap, and ink_rows and
 * ink_box find where dark text landed. The last tests call the rounded-rect, node-transform and
 * clip-shape helpers directly and read back path coordinates from the encoding.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_compositor/mount.h"
#include "brisole_compositor/paint.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
namespace render = brisole_compositor::render;
using bc::View;
using brisole_layout::Rect;
using geometry::Affine;

namespace {

constexpr bc::Color kRed{1, 0, 0, 1};
constexpr bc::Color kBlue{0, 0, 1, 1};
constexpr bc::Color kGreen{0, 1, 0, 1};
constexpr bc::Color kWhite{1, 1, 1, 1};
using Px = std::array<std::uint8_t, 4>;
// 8-bit RGBA bytes that the rasterizer yields for the opaque colours above, compared byte for byte
// with Pixmap::pixel.
constexpr Px kRedPx{255, 0, 0, 255}, kBluePx{0, 0, 255, 255}, kGreenPx{0, 255, 0, 255}, kWhitePx{255, 255, 255, 255};

// A mounted tree with rectangles given by hand, one per node in pre-order (none: no rectangle).
struct Painted {
  brisole_layout::LayoutTree tree;
  bc::Mounted mounted;
  brisole_layout::ComputedLayout layout;

  // Rectangles pair with nodes by pre-order index: rects[i] goes to mounted.nodes[i]. A size
  // mismatch fails the test, but the loop stops at the shorter list, so it never reads past
  // either. A nullopt entry leaves that node with no layout rectangle.
  Painted(View v, const std::vector<std::optional<Rect>>& rects) {
    mounted = render::montaje::mount(tree, std::move(v));
    EXPECT_EQ(rects.size(), mounted.nodes.size());
    for (std::size_t i = 0; i < rects.size() && i < mounted.nodes.size(); ++i)
      if (rects[i]) layout.insert(mounted.nodes[i].layout_node, *rects[i]);
  }

  // start and end pick the node slice [start, end). end defaults to the node count, so paint()
  // with no arguments paints the whole tree. Text is measured with the shared measuring
  // typesetter, under an identity transform.
  scene::Scene paint(std::optional<std::size_t> hovered = std::nullopt, std::optional<std::size_t> pressed = std::nullopt,
                     std::size_t start = 0, std::optional<std::size_t> end = std::nullopt) {
    scene::Scene s;
    brisole_text::MEASURE_TS::with([&](brisole_text::Typesetter& ts) {
      render::rango::paint_range(s, mounted.nodes, layout, ts, hovered, pressed, start,
                                 end.value_or(mounted.nodes.size()), Affine::identity());
    });
    return s;
  }
};

// Pixels nothing paints read as kWhitePx, because kWhite is the clear colour. A failed render
// records a failure and returns an empty Pixmap.
scene::Pixmap raster(const scene::Scene& s, std::uint32_t w = 200, std::uint32_t h = 200) {
  scene::Rasterizer r;
  auto p = r.render(s, kWhite, w, h);
  EXPECT_TRUE(p.has_value());
  return p ? std::move(*p) : scene::Pixmap{};
}

View box(bc::Color c) { return View::new_().background(c); }

TEST(Paint, FillHoverPressedAndGradient) {
  // Both stops are green, so a gradient-filled pixel reads exactly kGreenPx.
  auto gradient = scene::Gradient::linear({0, 0}, {1, 0}, {{0, kGreen}, {1, kGreen}});
  auto tree = [&] {
    return View::new_().background(kRed).hover_background(kBlue).pressed_background(kGreen).children(
        View::new_().hover_background(kBlue).gradient(gradient));
  };
  // Node 0 spans x 0..50 and node 1 spans x 100..150. The gap at x = 75 must stay white in every
  // case.
  const std::vector<std::optional<Rect>> rects{Rect{0, 0, 50, 50}, Rect{100, 0, 50, 50}};
  struct Case {
    const char* name;
    std::optional<std::size_t> hovered, pressed;
    Px first, second;
  };
  // The second node has no background, so when idle it shows its green gradient. With node 0 both
  // hovered and pressed, the pressed colour wins.
  const std::vector<Case> cases{
      {"idle", std::nullopt, std::nullopt, kRedPx, kGreenPx},
      {"first hovered", 0, std::nullopt, kBluePx, kGreenPx},
      {"first pressed", 0, 0, kGreenPx, kGreenPx},
      // A hovered node with a gradient and a hover colour shows the colour.
      {"second hovered", 1, std::nullopt, kRedPx, kBluePx},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a fresh tree through the lambda, because Painted takes the View by value
    // and moves it into the mount.
    Painted p(tree(), rects);
    auto px = raster(p.paint(c.hovered, c.pressed));
    EXPECT_EQ(px.pixel(25, 25), c.first);
    EXPECT_EQ(px.pixel(125, 25), c.second);
    EXPECT_EQ(px.pixel(75, 25), kWhitePx);
  }
}

TEST(Paint, OpacityIsClamped) {
  struct Case {
    float opacity;
    Px expected;
  };
  // Opacity 1.7 acts as 1, leaving the child fully red. Opacity -0.2 acts as 0, leaving (15, 15),
  // inside the child's 10..30 box, white.
  for (const Case& c : {Case{1.7f, kRedPx}, Case{-0.2f, kWhitePx}}) {
    SCOPED_TRACE(c.opacity);
    Painted p(View::new_().opacity(c.opacity).children(box(kRed)), {Rect{0, 0, 100, 100}, Rect{10, 10, 20, 20}});
    EXPECT_EQ(raster(p.paint()).pixel(15, 15), c.expected);
  }
}

// In pre-order, node 0 is the root, 1 is red, 2 is the blue over-layer and 3 is its green child. A
// whole-tree paint skips nodes 2 and 3. The range [2, 4) paints only that subtree and leaves the
// red box white.
TEST(Paint, OverLayerSubtreesAreSkippedUnlessTheRangeStartsThere) {
  auto tree = [] {
    return View::new_().children(box(kRed), box(kBlue).overlay(true).children(box(kGreen)));
  };
  const std::vector<std::optional<Rect>> rects{Rect{0, 0, 200, 200}, Rect{0, 0, 20, 20}, Rect{50, 0, 20, 20},
                                               Rect{100, 0, 20, 20}};
  Painted whole(tree(), rects);
  auto px = raster(whole.paint());
  EXPECT_EQ(px.pixel(10, 10), kRedPx);
  EXPECT_EQ(px.pixel(60, 10), kWhitePx);
  EXPECT_EQ(px.pixel(110, 10), kWhitePx);
  Painted over(tree(), rects);
  px = raster(over.paint(std::nullopt, std::nullopt, 2, 4));
  EXPECT_EQ(px.pixel(10, 10), kWhitePx);
  EXPECT_EQ(px.pixel(60, 10), kBluePx);
  EXPECT_EQ(px.pixel(110, 10), kGreenPx);
}

// The root is 0 pixels wide, so its background, border and shadow are not drawn. Its red child and
// its text child are still painted. The glyph flag in the encoding counters shows the text was
// encoded.
TEST(Paint, ZeroWidthNodeDrawsNoDecorationButItsChildren) {
  Painted p(View::new_()
                .background(kBlue)
                .border(4, kBlue)
                .shadow({kBlue, 2, 0, 0, 10})
                .children(box(kRed), View::new_().text("Hg", 20, {0, 0, 0, 1})),
            {Rect{50, 50, 0, 40}, Rect{60, 60, 10, 10}, Rect{100, 50, 60, 40}});
  auto s = p.paint();
  auto px = raster(s);
  EXPECT_EQ(px.pixel(65, 65), kRedPx);
  EXPECT_EQ(px.pixel(48, 70), kWhitePx);  // no shadow, no border
  EXPECT_TRUE(s.encoding().counters.flags & scene::kFlagGlyphs);
}

// Only three clip levels take effect. With four nested clips, the innermost 20-pixel clip is not
// applied, so the 100-wide child is cut only by the 120-pixel clip and still covers x = 90.
TEST(Paint, OnlyThreeNestedClipsAreOpen) {
  // Clips of 160, 140, 120 and 20 pixels; the child is 100 wide.
  auto clip = [](View child) { return View::new_().clip(true).children(std::move(child)); };
  Painted p(clip(clip(clip(clip(box(kRed))))),
            {Rect{0, 0, 160, 20}, Rect{0, 0, 140, 20}, Rect{0, 0, 120, 20}, Rect{0, 0, 20, 20}, Rect{0, 0, 100, 20}});
  auto px = raster(p.paint());
  EXPECT_EQ(px.pixel(10, 10), kRedPx);
  EXPECT_EQ(px.pixel(90, 10), kRedPx);  // the fourth clip does not cut it

  Painted three(clip(clip(clip(box(kRed)))), {Rect{0, 0, 160, 20}, Rect{0, 0, 140, 20}, Rect{0, 0, 20, 20},
                                              Rect{0, 0, 100, 20}});
  // With three nested clips, the third one (20 wide) does apply, so x = 90 is cut away.
  EXPECT_EQ(raster(three.paint()).pixel(90, 10), kWhitePx);
}

TEST(Paint, StickyTopInsideAClipContainer) {
  struct Case {
    float y;
    float probe_y;
    Px expected;
  };
  // The container starts at y 100 and the sticky top is 10, so the child pins at y 110..120. For y
  // = 95, row 112 is red and row 97 is white. For y = 120 the child already lies below the pin
  // line, so it stays there and row 125 is red.
  for (const Case& c : {Case{95, 112, kRedPx}, Case{95, 97, kWhitePx}, Case{120, 125, kRedPx}}) {
    SCOPED_TRACE(c.y);
    Painted p(View::new_().clip(true).children(box(kRed).sticky(bc::Sticky{10.0f, std::nullopt, std::nullopt, std::nullopt})),
              {Rect{0, 100, 200, 100}, Rect{0, c.y, 50, 10}});
    EXPECT_EQ(raster(p.paint()).pixel(10, static_cast<std::uint32_t>(c.probe_y)), c.expected);
  }
}

// The root opens opacity, blend and clip layers, and its first child opens a mask. Ending the
// range at 1, 2, 3 or 4 cuts the tree at different depths. open_clips must still come back to
// zero, so every layer pushed is popped even when the slice ends inside a subtree.
TEST(Paint, EveryOpenedLayerIsClosed) {
  auto tree = [] {
    return View::new_().opacity(0.5f).blend_mode({}).clip(true).children(
        View::new_().mask(scene::Image{}).children(box(kRed)), box(kBlue));
  };
  const std::vector<std::optional<Rect>> rects{Rect{0, 0, 100, 100}, Rect{0, 0, 50, 50}, Rect{0, 0, 10, 10},
                                               Rect{50, 50, 10, 10}};
  for (std::size_t end : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(end);
    Painted p(tree(), rects);
    auto s = p.paint(std::nullopt, std::nullopt, 0, end);
    EXPECT_EQ(s.encoding().counters.open_clips, 0u);
  }
}

// The rows holding dark ink in a column band.
std::pair<int, int> ink_rows(const scene::Pixmap& px) {
  // For each row the scan stops at the first pixel whose red byte is under 128, meaning dark on
  // white. first keeps the top inked row and last the bottom one; both stay -1 when there is no
  // ink.
  int first = -1, last = -1;
  for (std::uint32_t y = 0; y < px.height; ++y)
    for (std::uint32_t x = 0; x < px.width; ++x)
      if (px.pixel(x, y)[0] < 128) {
        if (first < 0) first = static_cast<int>(y);
        last = static_cast<int>(y);
        break;
      }
  return {first, last};
}

// Centre alignment places "Hola" in the middle of the 200-tall box, with ink between rows 80 and
// 120. Once colour runs are set, the same text stays near the top, ending above row 40.
TEST(Paint, CentredTextIsCentredVerticallyButColouredRunsStayOnTop) {
  View plain = View::new_().text_aligned("Hola", 16, {0, 0, 0, 1}, brisole_text::Alignment::Centre);
  Painted p(std::move(plain), {Rect{0, 0, 200, 200}});
  auto [top, bottom] = ink_rows(raster(p.paint()));
  ASSERT_GE(top, 0);
  EXPECT_GT(top, 80);
  EXPECT_LT(bottom, 120);

  View runs = View::new_().text_aligned("Hola", 16, {0, 0, 0, 1}, brisole_text::Alignment::Centre);
  // A single run covering characters 0..4, the whole of "Hola", in the same black.
  runs.text()->runs = std::vector<bc::ColorRun>{{0, 4, {0, 0, 0, 1}}};
  Painted q(std::move(runs), {Rect{0, 0, 200, 200}});
  auto [rtop, rbottom] = ink_rows(raster(q.paint()));
  ASSERT_GE(rtop, 0);
  EXPECT_LT(rbottom, 40);
}

// The box of dark ink: first and last column and row (-1 when there is none).
struct Tinta {
  // All four fields stay -1 until some dark pixel is found.
  int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
};
// Unlike ink_rows, this scans every pixel. x0 and x1 take the minimum and maximum inked column
// over all rows. y0 is the first inked row, and y1 ends on the last because rows are visited in
// ascending order.
Tinta ink_box(const scene::Pixmap& px) {
  Tinta t;
  for (std::uint32_t y = 0; y < px.height; ++y)
    for (std::uint32_t x = 0; x < px.width; ++x)
      if (px.pixel(x, y)[0] < 128) {
        const int xi = static_cast<int>(x), yi = static_cast<int>(y);
        if (t.x0 < 0 || xi < t.x0) t.x0 = xi;
        t.x1 = std::max(t.x1, xi);
        if (t.y0 < 0) t.y0 = yi;
        t.y1 = yi;
      }
  return t;
}

// A node's own text sits inside its padding and where the node puts its content: align-items
// across a row, justify-content along it (and the other way round in a column).
TEST(Paint, OwnTextSitsInsidePaddingWhereTheNodePlacesItsContent) {
  struct Caso {
    const char* nombre;
    bc::FlexDirection direccion;
    std::optional<bc::AlignItems> items;
    std::optional<bc::AlignContent> justify;
    std::uint8_t align;
    // Where the ink may lie, in the 200 × 100 node at (0, 0) padded 30 left, 10 right, 20 top, 10 bottom.
    int x_min, x_max, y_min, y_max;
  };
  // The padded box runs from y 20 to 90, so it is 70 tall and its middle is 20 + 35 = 55.
  // Horizontally it spans x 30..190, with a middle at 110.
  const int centro_y = 20 + 70 / 2;  // the middle of the padded box
  // "Justified to the centre" in a row moves the line to around x 110, hence the range 90..150.
  // "Items at the end" in a column pushes the line to the right edge at 190, hence 140..190.
  const std::vector<Caso> casos{
      {"start: the padded box's top left", bc::FlexDirection::Row, std::nullopt, std::nullopt, 0, 30, 80, 20, 45},
      {"row, items centred: centred across", bc::FlexDirection::Row, bc::AlignItems::Center, std::nullopt, 0, 30, 80,
       centro_y - 12, centro_y + 12},
      {"row, items at the end: at the bottom", bc::FlexDirection::Row, bc::AlignItems::FlexEnd, std::nullopt, 0, 30,
       80, 60, 90},
      {"row, justified to the centre: a start-aligned line moves to the middle", bc::FlexDirection::Row,
       std::nullopt, bc::AlignContent::Center, 0, 90, 150, 20, 45},
      {"column, justified to the centre: centred down", bc::FlexDirection::Column, std::nullopt,
       bc::AlignContent::Center, 0, 30, 80, centro_y - 12, centro_y + 12},
      {"column, items at the end: at the right", bc::FlexDirection::Column, bc::AlignItems::FlexEnd, std::nullopt, 0,
       140, 190, 20, 45},
      {"centred alignment also centres down", bc::FlexDirection::Row, std::nullopt, std::nullopt, 1, 90, 150,
       centro_y - 12, centro_y + 12},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    View v = View::new_().padding(30, 10, 20, 10).text_aligned("Hola", 16, {0, 0, 0, 1}, c.align);
    // The style is set after construction. A nullopt item or justify value leaves that property at
    // its default.
    v.style().flex_direction = c.direccion;
    v.style().align_items = c.items;
    v.style().justify_content = c.justify;
    Painted p(std::move(v), {Rect{0, 0, 200, 100}});
    // Rasterized at 200 × 100, the same size as the node, so ink coordinates are node coordinates.
    const Tinta t = ink_box(raster(p.paint(), 200, 100));
    ASSERT_GE(t.x0, 0);
    EXPECT_GE(t.x0, c.x_min);
    EXPECT_LE(t.x1, c.x_max);
    EXPECT_GE(t.y0, c.y_min);
    EXPECT_LE(t.y1, c.y_max);
  }
}

// The text wraps at the padded box's width, as it was measured: not at the node's.
TEST(Paint, OwnTextWrapsInsideThePaddedBox) {
  // A right padding of 150 leaves 50 pixels of width. Each three-letter word then takes its own
  // line, which keeps the ink left of x 60 and pushes the last line below y 40.
  View v = View::new_().padding(0, 150, 0, 0).text_aligned("aaa bbb ccc", 16, {0, 0, 0, 1}, 0);
  Painted p(std::move(v), {Rect{0, 0, 200, 200}});
  const Tinta t = ink_box(raster(p.paint()));
  ASSERT_GE(t.x0, 0);
  EXPECT_LT(t.x1, 60);
  EXPECT_GT(t.y1, 40);  // three lines
}

TEST(Paint, ImageFitContainAndClipToRoundedRect) {
  std::vector<std::uint8_t> bytes(4 * 4 * 4);
  // The 4 × 4 RGBA image has R = 255 and A = 255 on every pixel, and all other bytes 0, so it is
  // opaque red.
  for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = 255, bytes[i + 3] = 255;
  scene::Image img{std::make_shared<scene::ImageData>(bytes), 4, 4};
  // A 100 × 50 node: contain scales the square to 50 × 50, centred.
  Painted p(View::new_().image(img), {Rect{0, 0, 100, 50}});
  auto px = raster(p.paint());
  // The contained square spans x 25..75, so x = 10 stays white. Fit mode 2 makes the image reach x
  // = 10 as well.
  EXPECT_EQ(px.pixel(50, 25), kRedPx);
  EXPECT_EQ(px.pixel(10, 25), kWhitePx);
  Painted fill(View::new_().image(img).image_fit(2), {Rect{0, 0, 100, 50}});
  EXPECT_EQ(raster(fill.paint()).pixel(10, 25), kRedPx);
}

TEST(PaintGeometry, RoundedRectAndNodeTransform) {
  // Every side is inset by 2, turning 10..50 × 10..30 into 12..48 × 12..28.
  auto rr = render::geometria::node_rrect(10, 10, 50, 30, 30, std::nullopt, 2);
  EXPECT_EQ(rr.rect(), (geometry::Rect{12, 12, 48, 28}));
  EXPECT_EQ(rr.radii().top_left, 8.0);  // 28 capped at half of 16
  auto per = render::geometria::node_rrect(50, 30, 10, 10, 0, bc::CornerRadii{1, 4, 0, 6}, 2);
  // Inset before ordering: reversed corners move apart.
  EXPECT_EQ(per.rect(), (geometry::Rect{8, 8, 52, 32}));
  // Corner radii also shrink by the inset, but not below zero: 1 becomes 0, 4 becomes 2, 0 stays 0
  // and 6 becomes 4.
  EXPECT_EQ(per.radii(), (geometry::RoundedRectRadii{0, 2, 0, 4}));

  const Rect r{10, 20, 100, 50};
  // With no transform and no translate fraction, no matrix is returned.
  EXPECT_FALSE(render::pintado::resolve_node_transform(std::nullopt, std::nullopt, std::nullopt, r));
  // Scale 2 about the centre (60, 45) keeps the centre in place.
  auto m = render::pintado::resolve_node_transform(Affine::scale(2), std::nullopt, std::nullopt, r);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->apply({60, 45}), (geometry::Point{60, 45}));
  // The corner (10, 20) maps to 60 + 2·(10 − 60) = −40 and 45 + 2·(20 − 45) = −5.
  EXPECT_EQ(m->apply({10, 20}), (geometry::Point{-40, -5}));
  // A translate fraction of (0.5, -1) moves by half the width and minus the height.
  auto t = render::pintado::resolve_node_transform(std::nullopt, std::pair{0.5, -1.0}, bc::TransformOrigin{}, r);
  ASSERT_TRUE(t);
  // Half of the width 100 gives 50, and minus the height 50 gives −50.
  EXPECT_EQ(t->apply({0, 0}), (geometry::Point{50, -50}));
}

}  // namespace

namespace {

// Reads each 32-bit word of the encoded path data as the float with the same bits.
std::vector<float> path_coords(const scene::Scene& s) {
  std::vector<float> out;
  for (std::uint32_t w : s.encoding().path_data) out.push_back(std::bit_cast<float>(w));
  return out;
}

TEST(PaintClip, PolygonCircleAndUnparsablePath) {
  Painted poly(View::new_().clip(true).clip_polygon(0, {{10, 50, 0, 100}, {0, 0, 0, 0}, {0, 100, 0, 0}}),
               {Rect{100, 100, 200, 80}});
  scene::Scene s;
  // The first encoded point is (210, 180), which lies on the bottom edge of the node's 100..300 ×
  // 100..180 box.
  ASSERT_TRUE(render::pintado::push_clip_shape(s, poly.mounted.nodes[0], Rect{100, 100, 200, 80}, Affine::identity()));
  auto c = path_coords(s);
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0], 210.0f);
  EXPECT_EQ(c[1], 180.0f);

  bc::ClipCircle circle{0, 25, 0, 50, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}};
  Painted ell(View::new_().clip(true).clip_circle(circle), {Rect{0, 0, 200, 100}});
  scene::Scene e;
  ASSERT_TRUE(render::pintado::push_clip_shape(e, ell.mounted.nodes[0], Rect{0, 0, 200, 100}, Affine::identity()));
  float lo = 1e9f, hi = -1e9f;
  auto ec = path_coords(e);
  // Even indices are x coordinates, so lo and hi bound the circle path horizontally.
  for (std::size_t i = 0; i < ec.size(); i += 2) lo = std::min(lo, ec[i]), hi = std::max(hi, ec[i]);
  EXPECT_NEAR(lo, 0.0f, 1e-3);  // radius 50 about x = 50: the distance to the left side
  EXPECT_NEAR(hi, 100.0f, 1e-3);

  // A clip path that does not parse leaves the children unclipped.
  Painted bad(View::new_().clip(true).clip_svg_path(0, "M 0 0 L").children(box(kRed)),
              {Rect{0, 0, 20, 20}, Rect{0, 0, 100, 20}});
  // x = 90 lies outside the 20-pixel node, yet it is red, so no clip was applied to the child.
  EXPECT_EQ(raster(bad.paint()).pixel(90, 10), kRedPx);
}

}  // namespace
