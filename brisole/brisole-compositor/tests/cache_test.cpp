/*
 * Checks the repaint cache over sequences of frames. Each Window::frame mounts a view, places its
 * nodes by hand and paints through paint_cached against a cache that lives across frames, so the
 * hit and miss counters add up over a test. A boundary's recording is replayed when its painted
 * content matches, even at a new position, and the tests compare rasterized pixels and scene
 * fingerprints from huella_escena between replays and fresh recordings. Hover inside a boundary,
 * an opacity ancestor, nesting and custom painters decide when painting bypasses the cache.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "brisole_compositor/cache.h"
#include "brisole_compositor/mount.h"
#include "brisole_raster/huella.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
namespace render = brisole_compositor::render;
using bc::View;
using brisole_layout::Rect;

namespace {

constexpr bc::Color kRed{1, 0, 0, 1};
constexpr bc::Color kBlue{0, 0, 1, 1};
constexpr bc::Color kWhite{1, 1, 1, 1};
using Px = std::array<std::uint8_t, 4>;
// The expected 8-bit pixels for opaque red and white.
constexpr Px kRedPx{255, 0, 0, 255}, kWhitePx{255, 255, 255, 255};

// Mounts a view, places its nodes by hand and paints it through the cache: one frame.
struct Window {
  bc::RepaintCache cache;

  // rects are in mount order, one per node. hovered is a node index; the tests pass 2, the label
  // inside the card.
  scene::Scene frame(View v, const std::vector<Rect>& rects, std::optional<std::size_t> hovered = std::nullopt) {
    brisole_layout::LayoutTree tree;
    bc::Mounted m = render::montaje::mount(tree, std::move(v));
    EXPECT_EQ(rects.size(), m.nodes.size());
    brisole_layout::ComputedLayout layout;
    for (std::size_t i = 0; i < rects.size() && i < m.nodes.size(); ++i) layout.insert(m.nodes[i].layout_node, rects[i]);
    scene::Scene s;
    brisole_text::MEASURE_TS::with([&](brisole_text::Typesetter& ts) {
      render::cache::paint_cached(s, m.nodes, layout, ts, hovered, std::nullopt, cache);
    });
    return s;
  }
};

// A boundary (key 7) holding a label, inside a root.
View card(bc::Color bg, bc::Color hover = kBlue) {
  // Node 0 is the root, node 1 the boundary with key 7, and node 2 the label.
  return View::new_().children(View::new_().repaint_boundary(7).background(bg).hover_background(hover).children(
      View::new_().text("Capa", 12, {0, 0, 0, 1})));
}
// The boundary is 60 × 30 at (x, 10), and the label is inset 5 px inside it.
std::vector<Rect> card_at(float x) { return {{0, 0, 200, 100}, {x, 10, 60, 30}, {x + 5, 15, 50, 20}}; }

scene::Pixmap raster(const scene::Scene& s) {
  scene::Rasterizer r;
  auto p = r.render(s, kWhite, 200, 100);
  EXPECT_TRUE(p.has_value());
  return p ? std::move(*p) : scene::Pixmap{};
}

TEST(RepaintCache, MovedBoundaryIsAHitAtItsNewPlace) {
  Window w;
  w.frame(card(kRed), card_at(10));
  // The first frame records the boundary, which counts as one miss.
  EXPECT_EQ(w.cache.misses(), 1u);
  scene::Scene moved = w.frame(card(kRed), card_at(20));
  EXPECT_EQ(w.cache.hits(), 1u);
  EXPECT_EQ(w.cache.misses(), 1u);
  auto px = raster(moved);
  // At x = 20 the boundary spans 20..80, so (15, 12) is white and (78, 12) is red.
  EXPECT_EQ(px.pixel(15, 12), kWhitePx);
  EXPECT_EQ(px.pixel(78, 12), kRedPx);

  // The replayed frame shows what a fresh recording at the new place shows, and replaying it
  // again gives the same scene.
  Window other;
  scene::Scene recorded = other.frame(card(kRed), card_at(20));
  EXPECT_EQ(other.cache.misses(), 1u);
  EXPECT_EQ(raster(moved).data, raster(recorded).data);
  // Replaying a second time gives the same fingerprint and counts a second hit.
  EXPECT_EQ(brisole_raster::huella::huella_escena(moved),
            brisole_raster::huella::huella_escena(w.frame(card(kRed), card_at(20))));
  EXPECT_EQ(w.cache.hits(), 2u);
}

TEST(RepaintCache, WhatMisses) {
  struct Case {
    const char* name;
    View next;
    bool hit;
  };
  std::vector<Case> cases;
  cases.push_back({"same", card(kRed), true});
  // A changed hover colour still hits, because the hash ignores hover fields, while a changed
  // background misses.
  cases.push_back({"hover colour changed", card(kRed, kWhite), true});
  cases.push_back({"background changed", card(kBlue), false});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    scene::Scene first = w.frame(card(kRed), card_at(10));
    scene::Scene second = w.frame(std::move(c.next), card_at(10));
    EXPECT_EQ(w.cache.hits(), c.hit ? 1u : 0u);
    EXPECT_EQ(w.cache.misses(), c.hit ? 1u : 2u);
    if (c.hit) {
      EXPECT_EQ(brisole_raster::huella::huella_escena(first), brisole_raster::huella::huella_escena(second));
    }
  }
}

TEST(RepaintCache, HoverInsideBoundaryPaintsDirectlyAndDropsTheEntry) {
  Window w;
  w.frame(card(kRed), card_at(10));
  // Hovering the label inside the boundary paints it directly and drops the entry, counting
  // neither a hit nor a miss, so the total stays 1.
  w.frame(card(kRed), card_at(10), 2);
  EXPECT_TRUE(w.cache.entries().empty());
  EXPECT_EQ(w.cache.hits() + w.cache.misses(), 1u);
  // The unhovered frame after it has to record again, which is the second miss.
  w.frame(card(kRed), card_at(10));
  EXPECT_EQ(w.cache.misses(), 2u);
  EXPECT_EQ(w.cache.hits(), 0u);
}

TEST(RepaintCache, EffectRegionsAndNesting) {
  {
    SCOPED_TRACE("boundary inside a node with opacity");
    Window w;
    // A boundary under an ancestor with opacity is neither cached nor counted.
    w.frame(View::new_().opacity(0.5f).children(View::new_().repaint_boundary(1).background(kRed)),
            {{0, 0, 100, 100}, {0, 0, 10, 10}});
    EXPECT_TRUE(w.cache.entries().empty());
    EXPECT_EQ(w.cache.misses(), 0u);
  }
  {
    SCOPED_TRACE("boundary with opacity itself");
    Window w;
    auto tree = [] { return View::new_().children(View::new_().repaint_boundary(1).opacity(0.5f).background(kRed)); };
    w.frame(tree(), {{0, 0, 100, 100}, {0, 0, 10, 10}});
    // The boundary's own opacity lies inside its recording, so an identical second frame hits.
    w.frame(tree(), {{0, 0, 100, 100}, {0, 0, 10, 10}});
    EXPECT_EQ(w.cache.entries().size(), 1u);
    EXPECT_EQ(w.cache.hits(), 1u);
    // Opacity is part of the content.
    w.frame(View::new_().children(View::new_().repaint_boundary(1).opacity(0.25f).background(kRed)),
            {{0, 0, 100, 100}, {0, 0, 10, 10}});
    EXPECT_EQ(w.cache.misses(), 2u);
  }
  {
    SCOPED_TRACE("nested boundaries");
    Window w;
    // Only the outer boundary (key 1) gets an entry; the inner boundary is painted within its
    // recording.
    scene::Scene s = w.frame(
        View::new_().repaint_boundary(1).children(View::new_().repaint_boundary(2).background(kRed)),
        {{0, 0, 100, 100}, {10, 10, 10, 10}});
    EXPECT_EQ(w.cache.entries().size(), 1u);
    EXPECT_TRUE(w.cache.entries().contains(1));
    EXPECT_EQ(raster(s).pixel(15, 15), kRedPx);
  }
  {
    SCOPED_TRACE("a custom painter forbids caching");
    Window w;
    int calls = 0;
    // The painter runs on both frames, and no entry is stored for the boundary.
    auto tree = [&] {
      return View::new_().repaint_boundary(1).paint_with(
          [&calls](scene::Scene&, brisole_text::Typesetter&, bc::NodeRect) { ++calls; });
    };
    w.frame(tree(), {{0, 0, 10, 10}});
    w.frame(tree(), {{0, 0, 10, 10}});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(w.cache.entries().empty());
  }
}

TEST(RepaintCache, FrameWithoutBoundaryEmptiesTheCache) {
  Window w;
  w.frame(card(kRed), card_at(10));
  EXPECT_EQ(w.cache.entries().size(), 1u);
  // A frame without any boundary empties the cache, and its tree is still painted.
  scene::Scene s = w.frame(View::new_().background(kRed), {{0, 0, 10, 10}});
  EXPECT_TRUE(w.cache.entries().empty());
  EXPECT_EQ(raster(s).pixel(5, 5), kRedPx);
  w.frame(card(kRed), card_at(10));
  // clear empties the entries but keeps the counters, which show the two recordings as two misses.
  w.cache.clear();
  EXPECT_TRUE(w.cache.entries().empty());
  EXPECT_EQ(w.cache.misses(), 2u);  // the counters survive a clear
}

TEST(RepaintCache, HashCoversPaintedFieldsOnly) {
  // Hashes the whole node range of a one-node tree placed at (10, 10, 50, 50); the last two
  // arguments equal the rectangle's origin.
  auto hash_of = [](View v) {
    brisole_layout::LayoutTree tree;
    bc::Mounted m = render::montaje::mount(tree, std::move(v));
    brisole_layout::ComputedLayout layout;
    layout.insert(m.nodes[0].layout_node, {10, 10, 50, 50});
    return render::cache::boundary_hash(m.nodes, layout, 0, m.nodes.size(), 10, 10);
  };
  const auto base = hash_of(View::new_().background(kRed).text("a", 12, {}));
  // A hover background and a tooltip leave the hash unchanged, while other text, a border or
  // another font size change it.
  EXPECT_EQ(base, hash_of(View::new_().background(kRed).text("a", 12, {}).hover_background(kBlue).tooltip("t")));
  EXPECT_NE(base, hash_of(View::new_().background(kRed).text("b", 12, {})));
  EXPECT_NE(base, hash_of(View::new_().background(kRed).text("a", 12, {}).border(1, kBlue)));
  EXPECT_NE(base, hash_of(View::new_().background(kRed).text("a", 13, {})));
  // The same rectangle paints its text elsewhere once the node pads or centres it.
  EXPECT_NE(base, hash_of(View::new_().background(kRed).text("a", 12, {}).padding(4, 0, 0, 0)));
  View centrada = View::new_().background(kRed).text("a", 12, {});
  centrada.style().align_items = bc::AlignItems::Center;
  EXPECT_NE(base, hash_of(std::move(centrada)));
}

}  // namespace
