/*
 * Tests the layout tree end to end with the flexbox engine: rectangles of lone and nested nodes,
 * the intrinsic-size rule case by case, image and text leaves measured through MeasureContext,
 * ComputedLayout growth and shrinking, reuse of a map across trees, and error texts. The helpers
 * build fixed-size and absolutely positioned styles, and all tests share one typesetter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brisole_layout/layout_tree.h"
#include "brisole_text/typesetter.h"

namespace {

using brisole_layout::ComputedLayout;
using brisole_layout::IntrinsicMap;
using brisole_layout::IntrinsicSize;
using brisole_layout::LayoutTree;
using brisole_layout::MeasureContext;
using brisole_layout::NodeId;
using brisole_layout::Rect;
using brisole_layout::TextMeasureMap;
using flex::AvailableSpace;
using flex::Style;

Style sized(flex::Length w, flex::Length h) {
  Style s;
  s.size = {w, h};
  return s;
}

// An absolute position with left and top insets makes the node's offset inside its parent exactly
// (left, top).
Style absolute(float left, float top, float w, float h) {
  Style s = sized(w, h);
  s.position = flex::Position::Absolute;
  s.inset.left = left;
  s.inset.top = top;
  return s;
}

// One shared instance for every test in the process.
brisole_text::Typesetter& typesetter() {
  static brisole_text::Typesetter ts;
  return ts;
}

TEST(LayoutTree, RootWithoutChildrenIsOneRectangleOfItsOwnSize) {
  struct Case {
    Style style;
    Rect expected;
  };
  // An unsized leaf with no text or intrinsic entry is expected to come out 0 x 0 even in 800 x
  // 600.
  const std::vector<Case> cases = {{sized(120, 80), {0, 0, 120, 80}}, {Style{}, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    LayoutTree tree;
    const NodeId root = *tree.leaf(c.style);
    TextMeasureMap texts;
    MeasureContext ctx{typesetter(), texts, nullptr};
    auto map = tree.compute_with_measure_reciclando(root, 800, 600, ctx, std::nullopt);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->size(), 1u);
    EXPECT_EQ(map->get(root), c.expected);
  }
}

TEST(LayoutTree, ChildRectanglesAreAbsolute) {
  LayoutTree tree;
  const NodeId child = *tree.leaf(absolute(10, 5, 20, 20));
  const NodeId parent = *tree.node(absolute(100, 50, 200, 100), std::vector<NodeId>{child});
  const NodeId root = *tree.node(sized(400, 300), std::vector<NodeId>{parent});
  auto map = tree.compute(root, 400, 300);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->get(parent), (Rect{100, 50, 200, 100}));
  // Offsets accumulate: 100 + 10 and 50 + 5.
  EXPECT_EQ(map->get(child), (Rect{110, 55, 20, 20}));

  const std::vector<NodeId> list = {root, child, NodeId{999}};
  // Seen from the parent's origin (100, 50), the child is back at its offset (10, 5), the root
  // moves to (-100, -50), and the unknown id 999 gives an all-zero rectangle.
  const auto rects = brisole_layout::rects_of(*map, list, 100, 50);
  EXPECT_EQ(rects[0], (Rect{-100, -50, 400, 300}));
  EXPECT_EQ(rects[1], (Rect{10, 5, 20, 20}));
  EXPECT_EQ(rects[2], (Rect{}));
}

TEST(LayoutTree, IntrinsicSizeRule) {
  using flex::AvailableSize;
  using flex::KnownDimensions;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    IntrinsicSize size;
    KnownDimensions known;
    flex::AvailableSpace width;
    flex::Size expected;
  };
  const std::vector<Case> cases = {
      {"definite width keeps the ratio", {200, 100}, {}, AvailableSpace::definite(50), {50, 25}},
      {"wider room than the image", {200, 100}, {}, AvailableSpace::definite(500), {200, 100}},
      {"max-content", {200, 100}, {}, AvailableSpace::max_content(), {200, 100}},
      {"min-content", {200, 100}, {}, AvailableSpace::min_content(), {0, 0}},
      {"known width", {200, 100}, {80.0f, std::nullopt}, AvailableSpace::definite(50), {80, 40}},
      {"known height wins", {200, 100}, {std::nullopt, 7.0f}, AvailableSpace::definite(50), {50, 7}},
      {"zero width keeps its height", {0, 30}, {}, AvailableSpace::definite(50), {0, 30}},
      {"zero width under max-content", {0, 30}, {}, AvailableSpace::max_content(), {0, 30}},
      {"NaN room is unconstrained", {200, 100}, {}, AvailableSpace::definite(nan), {200, 100}},
      {"negative sizes count as 0", {-5, -5}, {}, AvailableSpace::max_content(), {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets only the width kind; the height is max-content, which measure_intrinsic does
    // not read. Example: "known height wins" keeps width 50 but gives height 7 instead of 25.
    const flex::Size s =
        brisole_layout::measure_intrinsic(c.size, c.known, AvailableSize{c.width, AvailableSpace::max_content()});
    EXPECT_EQ(s, c.expected);
  }
}

TEST(LayoutTree, ImageLeafMeasuresOnlyWithTheIntrinsicMap) {
  LayoutTree tree;
  const NodeId image = *tree.leaf(Style{});
  Style column = sized(50, flex::auto_len);
  column.flex_direction = flex::FlexDirection::Column;
  const NodeId root = *tree.node(column, std::vector<NodeId>{image});
  TextMeasureMap texts;
  IntrinsicMap intrinsic;
  intrinsic[image] = {200, 100};

  MeasureContext with{typesetter(), texts, &intrinsic};
  auto map = tree.compute_with_measure_reciclando(root, 800, 600, with, std::nullopt);
  ASSERT_TRUE(map.has_value());
  // The 50 px column makes the image 50 wide; the ratio gives 100 / 200 x 50 = 25, and the
  // auto-height column takes that height.
  EXPECT_EQ(map->get(image), (Rect{0, 0, 50, 25}));
  EXPECT_EQ(map->get(root), (Rect{0, 0, 50, 25}));

  MeasureContext without{typesetter(), texts, nullptr};
  (void)tree.engine().mark_dirty(image);
  map = tree.compute_with_measure_reciclando(root, 800, 600, without, std::move(*map));
  ASSERT_TRUE(map.has_value());
  // Without the map the leaf measures 0 x 0; the column still makes it 50 wide.
  EXPECT_EQ(map->get(image), (Rect{0, 0, 50, 0}));
}

TEST(LayoutTree, TextLeafIsMeasured) {
  LayoutTree tree;
  const NodeId text = *tree.leaf(Style{});
  Style column = sized(120, flex::auto_len);
  column.flex_direction = flex::FlexDirection::Column;
  const NodeId root = *tree.node(column, std::vector<NodeId>{text});
  TextMeasureMap texts;
  brisole_layout::TextMeasure m;
  m.content = "Capas y canales de la imagen abierta";
  m.size = 14;
  texts[text] = m;
  MeasureContext ctx{typesetter(), texts, nullptr};
  auto map = tree.compute_with_measure_reciclando(root, 800, 600, ctx, std::nullopt);
  ASSERT_TRUE(map.has_value());
  const Rect r = *map->get(text);
  // The column fixes the text at 120 px, narrow enough for this sentence at size 14 to wrap, so
  // the height must exceed one line of 14 x 1.2 = 16.8 px.
  EXPECT_EQ(r.width, 120);
  EXPECT_GT(r.height, 14 * 1.2f);  // wrapped onto more than one line
  EXPECT_EQ(map->get(root)->height, r.height);
}

TEST(ComputedLayout, LimpiarShrinksOnlyAfterAMuchSmallerFrame) {
  ComputedLayout small;
  // reserve(10000) gives 16384 buckets, capacity 14336; 10 entries then shrink it to
  // buckets_for(20) = 32, capacity 28.
  small.reserve(10000);
  const std::size_t big = small.capacity();
  ASSERT_GE(big, 10000u);
  for (NodeId i = 0; i < 10; ++i) small.insert(i, {});
  small.limpiar();
  EXPECT_EQ(small.size(), 0u);
  EXPECT_GE(small.capacity(), 20u);
  EXPECT_LT(small.capacity(), 40u);
  EXPECT_EQ(small.get(3), std::nullopt);

  ComputedLayout full;
  full.reserve(10000);
  for (NodeId i = 0; i < 4000; ++i) full.insert(i, {});
  // 4000 entries set the limit at 16000, above 14336, so the large storage is kept.
  full.limpiar();
  EXPECT_EQ(full.size(), 0u);
  EXPECT_EQ(full.capacity(), big);
  EXPECT_EQ(full.get(3), std::nullopt);

  // Insert replaces; lookups survive growth.
  ComputedLayout m;
  // Keys spaced by 7919 force several growths; re-inserting 7919 (i = 1) replaces its entry, so
  // the size stays 1000.
  for (NodeId i = 0; i < 1000; ++i) m.insert(i * 7919, Rect{static_cast<float>(i), 0, 0, 0});
  m.insert(7919, Rect{-1, 0, 0, 0});
  EXPECT_EQ(m.size(), 1000u);
  EXPECT_EQ(m.get(7919)->x, -1);
  EXPECT_EQ(m.get(999 * 7919)->x, 999);
  EXPECT_EQ(m.get(1), std::nullopt);
}

TEST(LayoutTree, RecycledMapHoldsOnlyTheNewTree) {
  LayoutTree tree;
  std::vector<NodeId> kids;
  for (int i = 0; i < 50; ++i) kids.push_back(*tree.leaf(sized(10, 10)));
  NodeId root = *tree.node(Style{}, kids);
  auto map = tree.compute(root, 800, 600);
  ASSERT_TRUE(map.has_value());
  // 50 leaves plus the root.
  EXPECT_EQ(map->size(), 51u);

  tree.clear();
  const NodeId leaf = *tree.leaf(sized(5, 5));
  root = *tree.node(Style{}, std::vector<NodeId>{leaf});
  TextMeasureMap texts;
  MeasureContext ctx{typesetter(), texts, nullptr};
  map = tree.compute_with_measure_reciclando(root, 800, 600, ctx, std::move(*map));
  ASSERT_TRUE(map.has_value());
  // The recycled map held 51 entries, but only the new root and leaf remain.
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->get(leaf), (Rect{0, 0, 5, 5}));
}

TEST(LayoutTree, Errors) {
  LayoutTree tree;
  const NodeId a = *tree.leaf(Style{});
  ASSERT_TRUE(tree.node(Style{}, std::vector<NodeId>{a}).has_value());
  // a already has a parent, so using it as a child again fails.
  auto twice = tree.node(Style{}, std::vector<NodeId>{a});
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), "node 0 already has a parent");

  tree.clear();
  // After clear, a's old id is no longer in the tree, so the computation fails with the engine's
  // text in both formats.
  auto r = tree.compute(a, 100, 100);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "flex: node 0 is not in the tree");
  EXPECT_EQ(r.error().debug(), "Flex(\"node 0 is not in the tree\")");
}

}  // namespace
