// Repaint-boundary hints and over-layers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "brisole_compositor/capas.h"
#include "brisole_compositor/mount.h"
#include "brisole_compositor/sugerencia.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
namespace render = brisole_compositor::render;
using bc::View;

namespace {

constexpr bc::Color kRed{1, 0, 0, 1};
constexpr bc::Color kGreen{0, 1, 0, 1};
constexpr bc::Color kWhite{1, 1, 1, 1};

// Unlike Painted, this runs the real layout over a 400 × 300 viewport and reports a failed
// compute.
struct Frame {
  brisole_layout::LayoutTree tree;
  bc::Mounted mounted;
  brisole_layout::ComputedLayout layout;
  explicit Frame(View v, float w = 400, float h = 300) {
    mounted = render::montaje::mount(tree, std::move(v));
    auto computed = tree.compute(mounted.root, w, h);
    EXPECT_TRUE(computed.has_value());
    layout = std::move(*computed);
  }
};

// A 20-node subtree (A, label "Capas") and a 15-node one (B) under a root.
View panel(bc::Color a_leaf = kRed) {
  // Subtree A is a column holding a text node and 18 boxes, 20 nodes in all. B is a column of 14
  // boxes, 15 nodes. In pre-order, A starts at index 1. a_leaf lets a test recolour A's boxes.
  std::vector<View> a, b;
  a.push_back(View::new_().text("Capas", 12, {0, 0, 0, 1}));
  for (int i = 0; i < 18; ++i) a.push_back(View::new_().width(5).height(5).background(a_leaf));
  for (int i = 0; i < 14; ++i) b.push_back(View::new_().width(5).height(5).background(kGreen));
  return View::row().children(View::column().children(std::move(a)), View::column().children(std::move(b)));
}

TEST(Sugerencia, AQuietSubtreeIsSuggestedFromItsThirtiethFrame) {
  bc::sugerencia::DetectorBoundaries detector;
  std::vector<std::uint32_t> frames;
  // Each call mounts an identical new tree. Calls 1 to 29 yield nothing, and calls 30 and 31 each
  // yield one hint for A, with frames 30 and then 31. B never appears in the output.
  for (int call = 1; call <= 31; ++call) {
    Frame f(panel());
    // The root is hovered, so only its children can be candidates.
    auto out = detector.observar(f.mounted.nodes, f.layout, 0, std::nullopt);
    if (call < 30) {
      EXPECT_TRUE(out.empty()) << call;
    }
    for (const auto& s : out) {
      EXPECT_EQ(s.start, 1u);
      EXPECT_EQ(s.count, 20u);
      EXPECT_EQ(s.label, std::optional<std::string>("Capas"));
      frames.push_back(s.frames);
    }
  }
  EXPECT_EQ(frames, (std::vector<std::uint32_t>{30, 31}));
}

TEST(Sugerencia, AChangeOrAHoverRestartsTheCount) {
  struct Caso {
    const char* nombre;
    int at;  // the call that disturbs
    bool hover;
  };
  for (const Caso& c : {Caso{"colour", 10, false}, Caso{"hover", 10, true}}) {
    SCOPED_TRACE(c.nombre);
    bc::sugerencia::DetectorBoundaries detector;
    int first = 0;
    for (int call = 1; call <= 45 && first == 0; ++call) {
      const bool disturb = call == c.at;
      // In the colour case, A's boxes turn green from call 10 onward. Call 10 counts as A's first
      // quiet frame, so the first hint comes at 10 + 29 = 39.
      Frame f(panel(!c.hover && call >= c.at ? kGreen : kRed));
      // In the hover case, call 10 hovers node 3, which lies inside A. A's count restarts at 1 on
      // call 11, so the first hint comes at 11 + 29 = 40.
      std::optional<std::size_t> hovered = disturb && c.hover ? std::optional<std::size_t>(3) : std::optional<std::size_t>(0);
      if (!detector.observar(f.mounted.nodes, f.layout, hovered, std::nullopt).empty()) first = call;
    }
    // A hover forgets the subtree (it starts again at 1 the call after); a change counts as 1.
    EXPECT_EQ(first, c.hover ? c.at + 30 : c.at + 29);
  }
}

TEST(Sugerencia, DescribedWithRoundedRectangleAndShortLabel) {
  bc::sugerencia::SugerenciaBoundary s;
  s.start = 12;
  s.count = 20;
  s.x = 10.4f;
  s.y = 20.6f;
  s.w = 300;
  s.h = 40;
  s.frames = 30;
  // The position is rounded: 10.4 becomes 10 and 20.6 becomes 21. The size is printed as w×h,
  // followed by the quiet frame count.
  EXPECT_EQ(bc::sugerencia::describir(s), "  nodo 12 · 20 nodos · (10,21 300×40) · 30 cuadros quieto");
  s.label = "ñandú ñandú ñandú ñandú ñandú ñandú ñandú";  // 41 characters
  // The 41-character label is cut to its first 28 characters, counted as characters rather than
  // UTF-8 bytes, and wrapped in guillemets.
  EXPECT_EQ(bc::sugerencia::describir(s),
            "  nodo 12 · 20 nodos · (10,21 300×40) · 30 cuadros quieto «ñandú ñandú ñandú ñandú ñand»");
}

// An over-layer node at (100, 50), 40 × 20.
View with_over_layer(std::optional<bc::Shadow> shadow = std::nullopt) {
  View over = View::new_().width(40).height(20).background(kRed).overlay(true);
  if (shadow) over = std::move(over).shadow(*shadow);
  // The left padding of 100 and top padding of 50 put the over-layer at (100, 50).
  return View::column().padding(100, 0, 50, 0).children(std::move(over));
}

TEST(Capas, BoundingBoxOfOverLayersAndShadows) {
  Frame none(View::column().children(View::new_().width(10).height(10)));
  // With no over-layer node, there is no box and no over-painter.
  EXPECT_EQ(render::capas::over_bbox(none.mounted.nodes, none.layout), std::nullopt);
  EXPECT_FALSE(render::capas::has_over_painter(none.mounted.nodes));

  Frame plain(with_over_layer());
  // The 100..140 × 50..70 node grows by 8 on every side, giving 92..148 × 42..78, which is 56 ×
  // 36.
  EXPECT_EQ(render::capas::over_bbox(plain.mounted.nodes, plain.layout), (render::capas::Caja{92, 42, 148, 78}));
  EXPECT_TRUE(render::capas::has_over_painter(plain.mounted.nodes));

  Frame shadowed(with_over_layer(bc::Shadow{kGreen, 4, 0, 6, 2}));
  // With a shadow, the box grows further, to 78..162 × 34..98.
  EXPECT_EQ(render::capas::over_bbox(shadowed.mounted.nodes, shadowed.layout),
            (render::capas::Caja{78, 34, 162, 98}));
}

TEST(Capas, OverLayersPaintAtTheirPlaceInTheCroppedArea) {
  brisole_text::Typesetter typesetter;
  Frame none(View::column().children(View::new_().width(10).height(10).background(kRed)));
  scene::Scene empty;
  // With no over-layers, nothing is painted and false comes back.
  EXPECT_FALSE(render::capas::paint_over_layers_at(empty, none.mounted.nodes, none.layout, typesetter, std::nullopt,
                                                   std::nullopt, 0, 0, false));
  EXPECT_TRUE(empty.empty());

  Frame f(with_over_layer());
  scene::Scene s;
  // Passing the crop origin (92, 42) shifts the node to (8, 8)..(48, 28) inside the 56 × 36 crop.
  // Pixels 8 and 47 are red, while 7 and 48 stay white.
  EXPECT_TRUE(render::capas::paint_over_layers_at(s, f.mounted.nodes, f.layout, typesetter, std::nullopt, std::nullopt,
                                                  92, 42, false));
  scene::Rasterizer r;
  std::vector<std::uint8_t> px(56 * 36 * 4);
  ASSERT_TRUE(r.render(s, kWhite, 56, 36, px).has_value());
  auto at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 56 + x) * 4;
    return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
  };
  EXPECT_EQ(at(8, 8), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(47, 27), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(7, 7), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(at(48, 28), (std::array<int, 3>{255, 255, 255}));
}

TEST(Capas, DiagnosticLine) {
  EXPECT_EQ(render::capas::linea_capa(0, 3, 5, brisole_layout::Rect{100, 50, 40, 20.5f}),
            "[over] capa #0 idx=3 subtree_end=5 rect=Some(Rect { x: 100.0, y: 50.0, width: 40.0, height: 20.5 })");
  EXPECT_EQ(render::capas::linea_capa(2, 1, 2, std::nullopt), "[over] capa #2 idx=1 subtree_end=2 rect=None");
}

}  // namespace
