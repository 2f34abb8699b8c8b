/*
 * Checks how a `View` tree is mounted into pre-order nodes and a matching layout-engine tree, and
 * how retained mounting reuses that tree. `mount` records each node's `subtree_end`, text and
 * intrinsic-size maps, memo and layout-builder flags, and styled fields with defaults.
 * `mount_incremental_reciclando` takes the last frame's retained ids and mounted nodes. When the
 * shape of the tree (child counts, memo nodes) is unchanged, it updates nodes in place and marks
 * dirty only what needs remeasuring or relayout. Otherwise it clears the tree and mounts afresh.
 * `Frames` threads that state from call to call.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_compositor/mount.h"
#include "brisole_compositor/retenido.h"
#include "brisole_text/typesetter.h"

namespace bc = brisole_compositor;
namespace montaje = brisole_compositor::render::montaje;
namespace retenido = brisole_compositor::render::retenido;
using bc::View;

namespace {

constexpr bc::Color kInk{0, 0, 0, 1};

View label(std::string text) { return View::new_().text(std::move(text), 12, kInk); }

// `subtree_end` is the index one past a node's last descendant.
std::vector<std::size_t> ends(const bc::Mounted& m) {
  std::vector<std::size_t> out;
  for (const auto& n : m.nodes) out.push_back(n.subtree_end);
  return out;
}

TEST(Mount, SingleRootIsOneEngineLeaf) {
  brisole_layout::LayoutTree tree;
  bc::Mounted m = montaje::mount(tree, View::new_().width(30));
  ASSERT_EQ(m.nodes.size(), 1u);
  // A lone root ends at index 1 and is a single engine node with no children.
  EXPECT_EQ(m.nodes[0].subtree_end, 1u);
  EXPECT_EQ(m.nodes[0].layout_node, m.root);
  EXPECT_EQ(tree.engine().size(), 1u);
  EXPECT_TRUE(tree.engine().children(m.root).empty());
  EXPECT_EQ(tree.engine().style(m.root).size.width, bc::Length(30.0f));
}

TEST(Mount, PreOrderWithSubtreeEndsAndEngineShape) {
  // A(B(C), D)
  brisole_layout::LayoutTree tree;
  bc::Mounted m = montaje::mount(
      tree, View::column().tooltip("A").children(View::new_().tooltip("B").children(View::new_().tooltip("C")),
                                                 View::new_().tooltip("D")));
  ASSERT_EQ(m.nodes.size(), 4u);
  std::string order;
  for (const auto& n : m.nodes) order += *n.tooltip;
  EXPECT_EQ(order, "ABCD");
  // For A(B(C), D): A spans all four nodes (4), B covers B and C (3), C is a leaf at 2 (3), and D
  // is a leaf at 3 (4).
  EXPECT_EQ(ends(m), (std::vector<std::size_t>{4, 3, 3, 4}));
  const auto& engine = tree.engine();
  auto kids = engine.children(m.nodes[0].layout_node);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0], m.nodes[1].layout_node);
  EXPECT_EQ(kids[1], m.nodes[3].layout_node);
  EXPECT_EQ(engine.children(m.nodes[1].layout_node).size(), 1u);
  EXPECT_EQ(engine.children(m.nodes[1].layout_node)[0], m.nodes[2].layout_node);
}

TEST(Mount, MemoViewIsOneLeafAndLayoutBuilderIsDropped) {
  brisole_layout::LayoutTree tree;
  bool built = false;
  // A memo node is mounted as one leaf: its children and builder are not mounted, so the builder
  // never runs.
  View memo = View::new_().memo(7, 1, [&built] { built = true; return View::new_(); })
                  .children(label("a"), label("b"), label("c"));
  View lb = View::new_().layout_builder([](float, float) { return View::new_(); });
  bc::Mounted m = montaje::mount(tree, View::column().children(std::move(memo), std::move(lb)));
  ASSERT_EQ(m.nodes.size(), 3u);
  EXPECT_EQ(m.nodes[1].memo_kind, bc::MemoKind::Memo);
  EXPECT_EQ(m.nodes[1].memo_key, 7u);
  EXPECT_EQ(m.nodes[1].subtree_end, 2u);
  EXPECT_TRUE(tree.engine().children(m.nodes[1].layout_node).empty());
  // The memo's three labels would each have added a text entry.
  EXPECT_TRUE(m.texts.empty());  // the memo's text children were never mounted
  EXPECT_FALSE(built);
  EXPECT_TRUE(m.nodes[2].has_layout_builder);
  EXPECT_EQ(m.nodes[0].memo_kind, bc::MemoKind::None);
  EXPECT_FALSE(m.nodes[0].has_layout_builder);
}

TEST(Mount, TextAndIntrinsicMaps) {
  brisole_layout::LayoutTree tree;
  View runs = label("runs");
  // An empty runs vector still marks the text as coloured runs.
  runs.text()->runs = std::vector<bc::ColorRun>{};
  bc::Mounted m = montaje::mount(
      tree, View::column().children(label("plain").ellipsis(2), std::move(runs), View::new_().intrinsic_size(64, 32),
                                    View::new_().intrinsic_size(10, 5)));
  ASSERT_EQ(m.nodes.size(), 5u);
  ASSERT_EQ(m.texts.size(), 1u);
  const auto& tm = m.texts.at(m.nodes[1].layout_node);
  EXPECT_EQ(tm.content, "plain");
  EXPECT_EQ(tm.max_lines, std::optional<std::size_t>(2));
  // The coloured text keeps its text on the node but has nothing to measure.
  EXPECT_TRUE(m.nodes[2].text.has_value());
  // Only the plain label enters `texts`, so only it is measured.
  EXPECT_FALSE(m.texts.contains(m.nodes[2].layout_node));
  ASSERT_EQ(m.intrinsic.size(), 2u);
  EXPECT_EQ(m.intrinsic.at(m.nodes[3].layout_node), (bc::IntrinsicSize{64, 32}));
  EXPECT_EQ(m.intrinsic.at(m.nodes[4].layout_node), (bc::IntrinsicSize{10, 5}));

  // Laid out, the coloured text measures (0, 0) and the intrinsic leaves take their sizes.
  brisole_text::MEASURE_TS::with([&](brisole_text::Typesetter& ts) {
    brisole_layout::MeasureContext ctx{ts, m.texts, &m.intrinsic};
    auto layout = tree.compute_with_measure_reciclando(m.root, 200, 400, ctx, std::nullopt);
    ASSERT_TRUE(layout.has_value());
    // The coloured text has no measure entry, so its height comes out 0, while the plain label
    // measures above 0.
    EXPECT_EQ(layout->get(m.nodes[2].layout_node)->height, 0.0f);
    EXPECT_GT(layout->get(m.nodes[1].layout_node)->height, 0.0f);
  });
}

TEST(Mount, ColdFieldsMoveAndDefaultsFillTheRest) {
  brisole_layout::LayoutTree tree;
  bc::Mounted m = montaje::mount(
      tree, View::new_().background({1, 0, 0, 1}).radius(4).image_fit(1).cursor(bc::CursorKind::Pointer)
                .border(2, kInk).children(View::new_()));
  EXPECT_EQ(m.nodes[0].background, (bc::Color{1, 0, 0, 1}));
  EXPECT_EQ(m.nodes[0].radius, 4.0);
  EXPECT_EQ(m.nodes[0].image_fit, 1);
  EXPECT_EQ(m.nodes[0].cursor, bc::CursorKind::Pointer);
  ASSERT_TRUE(m.nodes[0].border);
  EXPECT_EQ(m.nodes[0].border->width, 2.0);
  // No cold part: the cold defaults.
  EXPECT_EQ(m.nodes[1].image_fit, 4);
  EXPECT_EQ(m.nodes[1].cursor, bc::CursorKind::None);
  EXPECT_FALSE(m.nodes[1].underlay.has_value());
}

TEST(Mount, MeasuredHeightOfAView) {
  const float h = bc::render::medicion::measured_height(
      View::column().padding(0, 0, 5, 5).children(View::new_().height(20), View::new_().height(30)), 100);
  // The vertical padding 5 + 5 plus the 20 and 30 children gives 60.
  EXPECT_EQ(h, 60.0f);
  // A negative width still yields a positive height for text.
  EXPECT_GT(bc::render::medicion::measured_height(label("texto"), -5), 0.0f);
}

// ---- retained mount ----------------------------------------------------------------------------

View panel(std::string first, bc::Color ink = kInk, float pad = 4, bool underline = false) {
  View t = View::new_().text(std::move(first), 12, ink);
  t.text()->underline = underline;
  // Pre-order this gives five nodes: column, row, the first text, "second" and the spacer.
  return View::column().padding(pad, pad, pad, pad).children(
      View::row().children(std::move(t), label("second")), View::new_().height(10));
}

struct Frames {
  brisole_layout::LayoutTree tree;
  std::optional<retenido::RetainedLayout> retained;
  std::optional<bc::Mounted> previous;

  bool frame(View v) {
    // The retained ids and previous nodes are moved into the call and replaced by its results, so
    // each frame diffs against the one before.
    auto r = retenido::mount_incremental_reciclando(tree, std::move(v), std::move(retained), std::move(previous));
    retained = std::move(r.retained);
    previous = std::move(r.mounted);
    return r.reused;
  }
  void layout() {
    brisole_text::MEASURE_TS::with([&](brisole_text::Typesetter& ts) {
      brisole_layout::MeasureContext ctx{ts, previous->texts, &previous->intrinsic};
      // Laying out clears dirty marks, so later `dirty()` calls show only what the next frame
      // marked.
      ASSERT_TRUE(tree.compute_with_measure_reciclando(previous->root, 300, 300, ctx, std::nullopt));
    });
  }
  std::vector<bool> dirty() const {
    std::vector<bool> out;
    for (const auto& n : previous->nodes) out.push_back(tree.engine().dirty(n.layout_node));
    return out;
  }
};

TEST(Retained, FirstCallMountsAfreshThenSameTreeReuses) {
  Frames f;
  // With no earlier frame there is nothing to reuse.
  EXPECT_FALSE(f.frame(panel("uno")));
  ASSERT_TRUE(f.retained);
  EXPECT_EQ(f.retained->ids.size(), 5u);
  // Child counts per node in pre-order: column 2, row 2, and three leaves.
  EXPECT_EQ(f.retained->child_counts, (std::vector<std::size_t>{2, 2, 0, 0, 0}));
  f.layout();
  const auto ids = f.retained->ids;
  EXPECT_TRUE(f.frame(panel("uno")));
  EXPECT_EQ(f.retained->ids, ids);
  // Reusing an identical tree keeps every engine id and marks nothing dirty.
  EXPECT_EQ(f.dirty(), std::vector<bool>(5, false));
  EXPECT_EQ(f.previous->texts.size(), 2u);
}

TEST(Retained, WhatIsMarkedDirty) {
  struct Case {
    const char* name;
    View next;
    std::vector<bool> dirty;  // pre-order: column, row, text, "second", spacer
  };
  std::vector<Case> cases;
  // Changing text content dirties the text node and its ancestors (row, column). A colour or
  // underline change affects no size and marks nothing. A padding change dirties only the column
  // that owns it.
  cases.push_back({"text content", panel("dos"), {true, true, true, false, false}});
  cases.push_back({"colour only", panel("uno", {1, 0, 0, 1}), {false, false, false, false, false}});
  cases.push_back({"underline only", panel("uno", kInk, 4, true), {false, false, false, false, false}});
  cases.push_back({"one pixel of padding", panel("uno", kInk, 5), {true, false, false, false, false}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    f.frame(panel("uno"));
    f.layout();
    EXPECT_TRUE(f.frame(std::move(c.next)));
    EXPECT_EQ(f.dirty(), c.dirty);
  }
}

TEST(Retained, RestyleIsWrittenAndLaidOut) {
  Frames f;
  f.frame(panel("uno"));
  f.layout();
  EXPECT_TRUE(f.frame(panel("uno", kInk, 9)));
  EXPECT_EQ(f.tree.engine().style(f.previous->root).padding.left, bc::LengthPercent(9.0f));
  f.layout();
  // The new padding reaches the engine style, and after layout the row starts at x = 9.
  EXPECT_EQ(f.tree.engine().layout(f.previous->nodes[1].layout_node).x, 9.0f);
}

TEST(Retained, ShapeChangesMountAfresh) {
  struct Case {
    const char* name;
    View next;
  };
  std::vector<Case> cases;
  // Each case changes child counts or adds a memo, which is a change of shape.
  cases.push_back({"child added", View::column().children(View::row().children(label("a"), label("b"), label("c")),
                                                          View::new_())});
  cases.push_back({"child moved between parents",
                   View::column().children(View::row().children(label("a")), View::new_().children(label("b")))});
  cases.push_back({"memo gained", View::column().children(View::row().children(label("a"), label("b")),
                                                          View::new_().memo(1, 1, [] { return View::new_(); }))});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    f.frame(View::column().children(View::row().children(label("a"), label("b")), View::new_()));
    const auto old_root = f.previous->root;
    EXPECT_FALSE(f.frame(std::move(c.next)));
    // A shape change clears the engine tree, so the old root is gone and the engine holds exactly
    // the new nodes.
    EXPECT_FALSE(f.tree.engine().contains(old_root));  // the tree was cleared
    EXPECT_EQ(f.retained->ids.size(), f.previous->nodes.size());
    EXPECT_EQ(f.tree.engine().size(), f.previous->nodes.size());
  }
}

TEST(Retained, SameShapeDifferentKindUpdatesInPlace) {
  Frames f;
  f.frame(View::column().children(label("a"), View::new_().width(20)));
  f.layout();
  const auto ids = f.retained->ids;
  // The text becomes a box and the box a text: same child counts.
  EXPECT_TRUE(f.frame(View::column().children(View::new_().width(30), label("b"))));
  EXPECT_EQ(f.retained->ids, ids);
  EXPECT_FALSE(f.previous->texts.contains(ids[1]));
  EXPECT_TRUE(f.previous->texts.contains(ids[2]));
  // Both swapped nodes and their parent are dirty, and the new width 30 applies on the next
  // layout.
  EXPECT_EQ(f.dirty(), (std::vector<bool>{true, true, true}));
  f.layout();
  EXPECT_EQ(f.tree.engine().layout(ids[1]).width, 30.0f);
}

TEST(Retained, RichSpanTextIsAlwaysRemeasured) {
  auto rich = [] {
    View v = label("rich");
    v.text()->spans = std::vector<bc::TextSpan>{bc::TextSpan{}};
    return View::column().children(std::move(v));
  };
  Frames f;
  f.frame(rich());
  f.layout();
  EXPECT_TRUE(f.frame(rich()));
  EXPECT_EQ(f.dirty(), (std::vector<bool>{true, true}));
  // Text with spans has no measure signature, so it is always dirty, along with its parent. The
  // column has nothing to measure and gets signature 0.
  EXPECT_FALSE(retenido::measure_sig_of(f.previous->nodes[1]).has_value());
  EXPECT_EQ(retenido::measure_sig_of(f.previous->nodes[0]), std::optional<std::uint64_t>(0));
}

TEST(Retained, SwapKeepsStorage) {
  retenido::RetainedLayout r;
  r.child_counts = {1, 0};
  std::vector<std::size_t> fresh{3, 0, 0, 0};
  fresh.reserve(64);
  std::vector<std::optional<std::uint64_t>> sigs{0, 0, 5, 6};
  const auto* data = fresh.data();
  retenido::intercambiar_retenido(r, fresh, sigs);
  // The swap moves the fresh vector's buffer into the retained layout (same data pointer) and
  // leaves `fresh` and `sigs` empty.
  EXPECT_EQ(r.child_counts.data(), data);
  EXPECT_EQ(r.child_counts, (std::vector<std::size_t>{3, 0, 0, 0}));
  EXPECT_TRUE(fresh.empty() && sigs.empty());
}

}  // namespace
