/*
 * Tests the scene fingerprints in huella and the CPU renderer's bookkeeping. A fixed recording
 * built from Knobs, with one value changed at a time, checks that the whole-scene fingerprint
 * catches each kind of change. It also checks that the per-section fingerprints confine a colour
 * change to draw_data, and that empty scenes of several origins share one fingerprint. The
 * renderer tests check which images it reports as marked from frame to frame, and that a failed
 * render returns a readable error and leaves the renderer able to render again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brisole_raster/huella.h"
#include "brisole_raster/renderer.h"

namespace brisole_raster {
namespace {

using geometry::Affine;
using geometry::Rect;
using scene::Color;
using scene::FillRule;
using scene::Scene;

// A font whose every glyph, at any size, is the same closed triangle (0,0), (4,0), (4,-4), with a
// fixed id and no colour image.
class OneGlyphFont final : public glyph::Font {
 public:
  std::uint64_t id() const override { return 5; }
  bool outline(std::uint32_t, float, glyph::OutlineSink& sink) const override {
    sink.move_to(0, 0);
    sink.line_to(4, 0);
    sink.line_to(4, -4);
    sink.close();
    return true;
  }
  std::optional<glyph::ColorImage> color_image(std::uint32_t, float) const override { return std::nullopt; }
};

// The paint calls of a small frame; the knobs change one thing at a time.
struct Knobs {
  double x = 10;
  Color fill{0.2f, 0.4f, 0.6f, 1};
  Affine transform = Affine::translate(3, 4);
  double stroke_width = 2;
  bool extra_layer = false;
  Color stop{1, 0, 0, 1};
  std::uint32_t glyph_id = 1;
};

Scene record(const Knobs& k) {
  // One shared font, so every recording refers to the same font object and id.
  static const auto font = std::make_shared<OneGlyphFont>();
  Scene s;
  s.fill(FillRule::NonZero, k.transform, k.fill, std::nullopt, Rect{k.x, 10, 50, 40});
  geometry::Stroke st;
  st.width = k.stroke_width;
  s.stroke(st, Affine{}, Color{0, 0, 0, 1}, std::nullopt, geometry::RoundedRect(Rect{5, 5, 60, 60}, 6));
  // The brush transform scales the 0..1 gradient to 0..60, the width of its rectangle.
  s.fill(FillRule::NonZero, Affine{}, scene::Gradient::linear({0, 0}, {1, 0}, {{0, k.stop}, {1, Color{0, 0, 1, 1}}}),
         Affine::scale(60), Rect{0, 60, 60, 80});
  std::vector<glyph::Glyph> glyphs = {{k.glyph_id, 0, 0}, {2, 6, 0}};
  s.draw_glyphs(font, 12, Affine::translate(5, 90), Color{0, 0, 0, 1}, FillRule::NonZero, glyphs);
  // An empty push and pop adds layer records without drawing anything visible.
  if (k.extra_layer) {
    s.push_layer({}, 1.0f, Affine{}, Rect{0, 0, 10, 10});
    s.pop_layer();
  }
  return s;
}

TEST(Huella, EqualRecordingsAgreeAndEveryChangeShows) {
  const Knobs base;
  // Recording the same knobs twice gives the same fingerprint, so it depends only on the recorded
  // content.
  const std::uint64_t reference = huella::huella_escena(record(base));
  EXPECT_EQ(huella::huella_escena(record(base)), reference);
  struct Case {
    std::string name;
    std::function<void(Knobs&)> change;
  };
  // Each case changes one knob from the defaults. The glyph case changes only the id, since
  // OneGlyphFont gives every id the same outline.
  const std::vector<Case> cases = {
      {"one coordinate", [](Knobs& k) { k.x = 10.5; }},
      {"one colour", [](Knobs& k) { k.fill.g = 0.41f; }},
      {"one transform", [](Knobs& k) { k.transform = Affine::translate(3, 5); }},
      {"one style", [](Knobs& k) { k.stroke_width = 3; }},
      {"a layer (counters)", [](Knobs& k) { k.extra_layer = true; }},
      {"a gradient stop", [](Knobs& k) { k.stop.a = 0.5f; }},
      {"a glyph", [](Knobs& k) { k.glyph_id = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Knobs k;
    c.change(k);
    EXPECT_NE(huella::huella_escena(record(k)), reference);
  }
}

TEST(Huella, AColourChangeTouchesOnlyTheDrawData) {
  Knobs changed;
  changed.fill = Color{0.9f, 0.4f, 0.6f, 1};
  // huella_por_tramo yields six (name, hash) pairs in the order listed below.
  auto before = huella::huella_por_tramo(record(Knobs{}));
  auto after = huella::huella_por_tramo(record(changed));
  const char* names[] = {"path_tags", "path_data", "draw_tags", "draw_data", "transforms", "resources"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(before[i].first, names[i]);
    // Only the fill colour changed, so only draw_data may differ.
    if (before[i].first == "draw_data") EXPECT_NE(before[i].second, after[i].second);
    else EXPECT_EQ(before[i].second, after[i].second);
  }
}

TEST(Huella, EveryEmptySceneSharesOneFingerprint) {
  Scene fresh;
  Scene reset = record(Knobs{});
  reset.reset();
  Scene appended_empty;
  // Appending an empty scene under a scale must add nothing.
  appended_empty.append(Scene{}, Affine::scale(3));
  EXPECT_EQ(huella::huella_escena(fresh), huella::huella_escena(reset));
  EXPECT_EQ(huella::huella_escena(fresh), huella::huella_escena(appended_empty));
  EXPECT_NE(huella::huella_escena(fresh), huella::huella_escena(record(Knobs{})));
  // The hash of no input at all; every section of an empty scene must equal it.
  const std::uint64_t untouched = geometry::Hasher64().finish();
  for (const auto& [name, hash] : huella::huella_por_tramo(fresh)) EXPECT_EQ(hash, untouched) << name;
  EXPECT_TRUE(huella::coords_de_paths(fresh).empty());
}

TEST(Huella, CoordinatesAreThePathDataInOrder) {
  Scene s;
  s.fill(FillRule::NonZero, Affine{}, Color{0, 0, 0, 1}, std::nullopt, Rect{1.5, 2, 3, 4.25});
  // The rectangle becomes its four corners as floats: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
  EXPECT_EQ(huella::coords_de_paths(s), (std::vector<float>{1.5f, 2, 3, 2, 3, 4.25f, 1.5f, 4.25f}));
}

TEST(Renderer, MarksEachImageOnceUntilASceneWithoutPatches) {
  auto renderer = Renderer::create();
  ASSERT_TRUE(renderer);
  scene::Image image;
  // One opaque green pixel, scaled by 8 to cover the 8x8 target.
  image.data = std::make_shared<const scene::ImageData>(std::vector<std::uint8_t>{0, 255, 0, 255});
  image.width = image.height = 1;
  Scene with_image;
  with_image.draw_image(image, Affine::scale(8));
  Scene plain;
  plain.fill(FillRule::NonZero, Affine{}, Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 8, 8});
  std::vector<std::uint8_t> out(8 * 8 * 4);
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_TRUE(renderer->render_to_buffer(with_image, Color{}, 8, 8, out));
    // Each frame reports that image exactly once; the list does not grow over repeated frames.
    EXPECT_EQ(renderer->imagenes_marcadas(), (std::vector<std::uint64_t>{image.data->id()}));
  }
  // out[1] is the green byte of the first pixel.
  EXPECT_EQ(out[1], 255) << "the image is drawn";
  ASSERT_TRUE(renderer->render_to_buffer(plain, Color{}, 8, 8, out));
  // A scene without images empties the list, and the next image scene marks the image again.
  EXPECT_TRUE(renderer->imagenes_marcadas().empty());
  ASSERT_TRUE(renderer->render_to_buffer(with_image, Color{}, 8, 8, out));
  EXPECT_EQ(renderer->imagenes_marcadas().size(), 1u);
}

TEST(Renderer, ARenderFailureLeavesTheRendererUsable) {
  auto renderer = Renderer::create();
  ASSERT_TRUE(renderer);
  Scene s = record(Knobs{});
  std::vector<std::uint8_t> out;
  // A width of 0 is refused with a Render error.
  auto failed = renderer->render_to_buffer(s, Color{1, 1, 1, 1}, 0, 10, out);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, RasterError::Kind::Render);
  EXPECT_EQ(failed.error().display(), "cairo render: empty target 0x10");
  EXPECT_EQ(failed.error().debug(), "Render(\"empty target 0x10\")");
  out.resize(100 * 100 * 4);
  ASSERT_TRUE(renderer->render_to_buffer(s, Color{1, 1, 1, 1}, 100, 100, out));
  // The fill at x 10..50, y 10..40, moved by (3, 4), covers (30, 20), and 0.6 * 255 = 153.
  EXPECT_EQ(out[(20 * 100 + 30) * 4 + 2], 153) << "the fill's blue (0.6) at (30, 20)";
  EXPECT_EQ((RasterError{RasterError::Kind::Init, "x"}.display()), "cairo init: x");
  // The debug form stays on one line, quoted and escaped like the other GPU errors.
  EXPECT_EQ((RasterError{RasterError::Kind::Init, "no \"font\"\nhere\\"}.debug()),
            "Init(\"no \\\"font\\\"\\nhere\\\\\")");
}

}  // namespace
}  // namespace brisole_raster
