/*
 * Tests for the walks over a finished View tree: the census count of nodes and cold parts, taking
 * memo builders out of a tree, and the two layout builder passes. collect_builder_constraints
 * turns a flat node list and a layout into one size per builder it reaches, and expand_rec then
 * pairs those sizes with builders in the same pre-order, advancing a shared index. A builder's
 * result takes the place of its children, and builders inside that result or inside the replaced
 * children are never visited. Both passes must therefore skip the same subtrees, or later builders
 * get the wrong sizes.
 */
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_compositor/census.h"
#include "brisole_compositor/layout_builder.h"
#include "brisole_compositor/memo.h"
#include "brisole_compositor/testkit.h"

namespace bc = brisole_compositor;
namespace lb = brisole_compositor::layout_builder;
using bc::View;

namespace {

// Plain text node used as a leaf and as a readable marker in the expected outputs.
View label(std::string text) { return View::new_().text(std::move(text), 12, {}); }

TEST(Census, CountsNodesAndColdParts) {
  // 10 nodes, 3 of them with a cold part (tooltip, cursor, focus id).
  View tree = View::column().children(
      View::row().children(label("a"), label("b").tooltip("B")),
      View::row().children(label("c"), View::new_().cursor(bc::CursorKind::Pointer)),
      View::new_().children(label("d"), label("e").focusable(4)));
  bc::CensusCounts counts;
  bc::censo_rec(tree, counts);
  // Ten nodes: the column, three rows with three children each, and three cold parts from the
  // tooltip, cursor and focus id.
  EXPECT_EQ(counts, (bc::CensusCounts{10, 3}));

  // The caller accumulates.
  bc::censo_rec(View::new_(), counts);
  EXPECT_EQ(counts, (bc::CensusCounts{11, 3}));
}

// Memo node whose width, 40 plus key, and builder output both identify the key, so each collected
// entry can be matched to its node.
View memo_node(std::uint64_t key, std::uint64_t stamp, std::vector<View> children) {
  return View::column()
      .width(40 + static_cast<float>(key))
      .memo(key, stamp, [key] { return label("content " + std::to_string(key)); })
      .children(std::move(children));
}

// The walk yields memo entries in pre-order, outer node before its descendants, and moves each
// builder out so it can be taken only once.
TEST(MemoBuilders, TakenInPreOrderOuterFirstAndOnlyOnce) {
  std::vector<View> inner;
  inner.push_back(memo_node(2, 20, {}));
  std::vector<View> outer;
  outer.push_back(std::move(inner[0]));
  View tree = View::column().children(label("x"), memo_node(1, 10, std::move(outer)), memo_node(3, 30, {}));

  std::vector<bc::render::memo::MemoBuilderEntry> entries;
  bc::render::memo::take_memo_builders(tree, entries);
  ASSERT_EQ(entries.size(), 3u);
  struct Want {
    std::uint64_t key, stamp;
  };
  // Node 1 holds node 2 among its children, so pre-order gives keys 1, 2, 3 even though node 3
  // sits beside node 1.
  const Want want[] = {{1, 10}, {2, 20}, {3, 30}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].key, want[i].key);
    EXPECT_EQ(entries[i].stamp, want[i].stamp);
    // Each entry also carries the node's style; key 1 gives a width of 41.
    EXPECT_EQ(entries[i].style.size.width, bc::Length(40.0f + static_cast<float>(want[i].key)));
    EXPECT_EQ(bc::testkit::text_of(entries[i].builder()), "content " + std::to_string(want[i].key));
  }

  // The tree keeps key and stamp but no builder, so a second walk finds nothing.
  const View& first = tree.children()[1];
  ASSERT_TRUE(first.rare()->memo);
  EXPECT_FALSE(first.rare()->memo->builder);
  EXPECT_EQ(first.rare()->memo->key, 1u);
  EXPECT_EQ(first.rare()->memo->stamp, 10u);
  std::vector<bc::render::memo::MemoBuilderEntry> again;
  bc::render::memo::take_memo_builders(tree, again);
  EXPECT_TRUE(again.empty());
}

// Builder node that records each size it is called with and returns a label naming that size, such
// as "root 800x600".
View builder_node(std::vector<bc::layout_builder::Constraint>* calls, std::string name) {
  return View::new_().layout_builder([calls, name](float w, float h) {
    calls->emplace_back(w, h);
    return label(name + " " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
  });
}

TEST(LayoutBuilders, HasLayoutBuilderLooksThroughTheWholeTree) {
  std::vector<lb::Constraint> calls;
  EXPECT_FALSE(lb::has_layout_builder(View::column().children(label("a"), View::row().children(label("b")))));
  EXPECT_TRUE(lb::has_layout_builder(builder_node(&calls, "root")));
  EXPECT_TRUE(lb::has_layout_builder(
      View::column().children(label("a"), View::row().children(label("b"), builder_node(&calls, "deep")))));
  // has_layout_builder only looks; it never calls any builder.
  EXPECT_TRUE(calls.empty());
}

TEST(LayoutBuilders, RootBuilderGetsTheFirstSize) {
  std::vector<lb::Constraint> calls;
  const std::vector<lb::Constraint> sizes = {{800, 600}};
  std::size_t next = 0;
  // The old children "old" and "older" are replaced by the builder's single result.
  View out = lb::expand_rec(std::move(builder_node(&calls, "root").children(label("old"), label("older"))),
                            sizes, next);
  // One builder consumed one size, so the index moves to 1.
  EXPECT_EQ(next, 1u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (lb::Constraint{800, 600}));
  ASSERT_EQ(out.children().size(), 1u);
  EXPECT_EQ(bc::testkit::text_of(out.children()[0]), "root 800x600");
  // The builder is released once it has been expanded.
  EXPECT_FALSE(out.rare()->layout_builder);  // the handler is released
}

// Builders take sizes in visit order; those beyond the end of the list get 0 by 0, while the index
// still counts every builder visited.
TEST(LayoutBuilders, PairingByOrderWithMissingSizesGivingZero) {
  std::vector<lb::Constraint> calls;
  // The second builder's own children hold a third builder that is discarded unvisited; the
  // builder returned by the first builder is not expanded either.
  auto returns_builder = [&calls](float w, float h) {
    calls.emplace_back(w, h);
    return View::new_().layout_builder([&calls](float, float) {
      calls.emplace_back(-1, -1);
      return View::new_();
    });
  };
  View tree = View::column().children(
      View::new_().layout_builder(returns_builder),
      std::move(builder_node(&calls, "second").children(builder_node(&calls, "hidden"))),
      View::row().children(label("x"), builder_node(&calls, "third"), builder_node(&calls, "fourth")));

  const std::vector<lb::Constraint> sizes = {{10, 20}, {30, 40}};
  std::size_t next = 0;
  View out = lb::expand_rec(std::move(tree), sizes, next);
  // Four builders were visited with only two sizes given.
  EXPECT_EQ(next, 4u);
  const std::vector<lb::Constraint> want = {{10, 20}, {30, 40}, {0, 0}, {0, 0}};
  EXPECT_EQ(calls, want);
  // The first builder's result has no text, and hidden never appears because the second builder's
  // output replaced it unvisited.
  EXPECT_EQ(bc::testkit::all_text(out, "|"), "second 30x40|x|third 0x0|fourth 0x0");
  // The first builder's result still carries its own, unexpanded builder.
  ASSERT_EQ(out.children()[0].children().size(), 1u);
  EXPECT_TRUE(out.children()[0].children()[0].rare()->layout_builder);
}

// With no builders, expand_rec moves the children vectors through unchanged, so their storage
// addresses stay the same.
TEST(LayoutBuilders, TreeWithoutBuildersIsRebuiltInPlace) {
  View tree = View::column().children(label("a"), View::row().children(label("b"), label("c")));
  const View* child_storage = tree.children().data();
  const View* grandchild_storage = tree.children()[1].children().data();
  std::size_t next = 0;
  View out = lb::expand_rec(std::move(tree), {}, next);
  EXPECT_EQ(next, 0u);
  EXPECT_EQ(out.children().data(), child_storage);
  EXPECT_EQ(out.children()[1].children().data(), grandchild_storage);
  EXPECT_EQ(bc::testkit::all_text(out, ""), "abc");
}

// In this data, subtree_end is one past the index of a node's last descendant: the root at index 0
// ends at the list size.
struct FakeNode {
  bool has_layout_builder;
  std::uint64_t layout_node;
  std::size_t subtree_end;
};
struct FakeRect {
  float x, y, width, height;
};
// Layout lookup by node id that returns nullopt for an id with no rectangle.
struct FakeLayout {
  std::unordered_map<std::uint64_t, FakeRect> rects;
  std::optional<FakeRect> get(std::uint64_t id) const {
    auto it = rects.find(id);
    if (it == rects.end()) return std::nullopt;
    return it->second;
  }
};

TEST(LayoutBuilders, ConstraintsComeFromBuilderNodesInOrder) {
  // root(1) > [builder(2), x(3), builder(4) without a rectangle, builder(5)]
  const std::vector<FakeNode> nodes = {{false, 1, 5}, {true, 2, 2}, {false, 3, 3}, {true, 4, 4}, {true, 5, 5}};
  FakeLayout layout{{{1, {0, 0, 1000, 800}}, {2, {5, 5, 300, 200}}, {5, {0, 0, 12.5f, 7}}}};
  // Builder 4 has no rectangle and gets 0 by 0; non-builder nodes 1 and 3 add nothing.
  const std::vector<lb::Constraint> want = {{300, 200}, {0, 0}, {12.5f, 7}};
  EXPECT_EQ(lb::collect_builder_constraints(nodes, layout), want);
}

TEST(LayoutBuilders, BuildersInsideABuilderSubtreeTakeNoSize) {
  // root(1) > [builder(2) > [builder(3)], builder(4)]: the second pass never visits node 3, so
  // builder 4 must get the second size, not the third.
  const std::vector<FakeNode> nodes = {{false, 1, 4}, {true, 2, 3}, {true, 3, 3}, {true, 4, 4}};
  FakeLayout layout{{{2, {0, 0, 100, 50}}, {3, {0, 0, 7, 7}}, {4, {0, 0, 60, 30}}}};
  // Node 3 lies inside builder 2's subtree, so it is skipped and builder 4 gets the second size.
  const std::vector<lb::Constraint> sizes = lb::collect_builder_constraints(nodes, layout);
  const std::vector<lb::Constraint> want = {{100, 50}, {60, 30}};
  EXPECT_EQ(sizes, want);

  std::vector<lb::Constraint> calls;
  View second = View::column().children(
      std::move(builder_node(&calls, "outer").children(builder_node(&calls, "inner"))),
      builder_node(&calls, "after"));
  std::size_t next = 0;
  View out = lb::expand_rec(std::move(second), sizes, next);
  // expand_rec skips the inner builder in the same way, so both passes agree on the pairing.
  EXPECT_EQ(calls, want);
  EXPECT_EQ(bc::testkit::all_text(out, "|"), "outer 100x50|after 60x30");
}

}  // namespace
