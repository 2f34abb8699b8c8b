/*
 * Tests font lookup, settings parsing, shaping, line breaking, alignment, cursors, selection and
 * segmentation. lay builds each layout through one font context, then breaks and aligns it.
 * rasterize draws a layout with Cairo so tests can check that glyphs leave ink, and save_artifact
 * can keep the image.
 */
#include <cairo.h>
#include <gtest/gtest.h>

// g++ 12 warns about designated initializers that leave members to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "text/builder.h"
#include "text/embedded.h"
#include "text/segment.h"

namespace {

using text::Alignment;
using text::GenericFamily;
using text::Layout;

// The fonts set up the way the toolkit's typesetter does it: Inter first in
// sans-serif, DejaVu Sans as a fallback for common characters, Liberation Mono
// by name.
text::FontContext& fonts() {
  // Built once and shared by all tests. The first registered family goes ahead of the existing
  // sans-serif list, so it becomes the default face. The second is the fallback for script code
  // Zyyy, and the third is reached only by name.
  static text::FontContext* context = [] {
    auto* c = new text::FontContext();
    auto& fc = c->collection;
    auto inter = fc.register_font(text::embedded::inter_regular());
    std::vector<text::FamilyId> sans(inter.begin(), inter.end());
    for (auto id : fc.generic_family(GenericFamily::SansSerif)) sans.push_back(id);
    fc.set_generic_family(GenericFamily::SansSerif, sans);
    auto dejavu = fc.register_font(text::embedded::dejavu_sans());
    fc.append_fallback_families("Zyyy", dejavu);
    fc.register_font(text::embedded::liberation_mono());
    return c;
  }();
  return *context;
}

text::LayoutContext& context() {
  static text::LayoutContext ctx;
  return ctx;
}

// lay pushes a property only when its option differs from these defaults.
struct Options {
  float size = 16;
  std::optional<float> max_width;
  Alignment align = Alignment::Start;
  std::string family;
  bool anywhere = false;
  float letter_spacing = 0;
  bool emoji = false;
  bool underline = false;
  float weight = 400;
  text::FontStyle slant = text::FontStyle::Normal;
  std::string features;
  float width = 1;
};

// Options go in as defaults for the whole text, and emoji ranges then get the emoji generic family
// over their bytes. Breaking comes before aligning because breaking places runs again at offset 0.
Layout lay(std::string_view s, const Options& o = {}) {
  auto b = context().ranged_builder(fonts(), s);
  b.push_default(text::property::Size{o.size});
  if (!o.family.empty()) b.push_default(text::property::Family{text::parse_font_stack(o.family)});
  if (o.anywhere) b.push_default(text::property::Wrap{text::OverflowWrap::Anywhere});
  if (o.letter_spacing != 0) b.push_default(text::property::LetterSpacing{o.letter_spacing});
  if (o.underline) b.push_default(text::property::Underline{true});
  if (o.weight != 400) b.push_default(text::property::Weight{o.weight});
  if (o.slant != text::FontStyle::Normal) b.push_default(text::property::Slant{o.slant});
  if (o.width != 1) b.push_default(text::property::Width{o.width});
  if (!o.features.empty()) b.push_default(text::property::Features{text::parse_font_features(o.features)});
  if (o.emoji)
    for (auto [start, end] : text::rangos_emoji(s))
      b.push(text::property::Family{{GenericFamily::Emoji}}, start, end);
  Layout layout = b.build();
  layout.break_all_lines(o.max_width);
  layout.align(o.max_width, o.align);
  return layout;
}

// Slices each line's byte range, newlines included.
std::vector<std::string> line_texts(const Layout& layout) {
  std::vector<std::string> out;
  for (const auto& line : layout.lines())
    out.emplace_back(layout.text().substr(line.text_start, line.text_end - line.text_start));
  return out;
}

// On failure it records a test failure and returns a shared empty run, so callers still get a
// reference.
const text::GlyphRun& run_at(const Layout& layout, std::size_t byte) {
  for (const auto& line : layout.lines())
    for (const auto& run : line.runs)
      if (byte >= run.text_start && byte < run.text_end) return run;
  static text::GlyphRun none;
  ADD_FAILURE() << "no run holds byte " << byte;
  return none;
}

// Draws glyph runs the way the scene will: outlines filled non-zero, colour
// glyphs as premultiplied images.
class CairoSink final : public glyph::OutlineSink {
 public:
  // Outline points are relative to the glyph's pen position, and the sink adds the origin to each
  // one.
  CairoSink(cairo_t* cr, double x, double y) : cr_(cr), x_(x), y_(y) {}
  void move_to(float x, float y) override { cairo_move_to(cr_, x_ + x, y_ + y); }
  void line_to(float x, float y) override { cairo_line_to(cr_, x_ + x, y_ + y); }
  // Cairo has only cubic curves, so each quadratic is raised to a cubic whose controls lie two
  // thirds of the way from each end toward the quadratic control. Example: from (0,0) to (3,0)
  // with control (3,3) gives controls (2,2) and (3,2).
  void quad_to(float cx, float cy, float x, float y) override {
    double x0, y0;
    cairo_get_current_point(cr_, &x0, &y0);
    const double c1x = x0 + 2.0 / 3.0 * (x_ + cx - x0), c1y = y0 + 2.0 / 3.0 * (y_ + cy - y0);
    const double c2x = x_ + x + 2.0 / 3.0 * (cx - x), c2y = y_ + y + 2.0 / 3.0 * (cy - y);
    cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x_ + x, y_ + y);
  }
  void cubic_to(float a, float b, float c, float d, float x, float y) override {
    cairo_curve_to(cr_, x_ + a, y_ + b, x_ + c, y_ + d, x_ + x, y_ + y);
  }
  void close() override { cairo_close_path(cr_); }

 private:
  cairo_t* cr_;
  double x_, y_;
};

struct Raster {
  Raster(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), width(w), height(h) {}
  Raster(const Raster&) = delete;
  ~Raster() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface;
  int width, height;
  // Whether any pixel inside the box is not the white background.
  bool inked(double x0, double y0, double x1, double y1) const {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(height, static_cast<int>(std::ceil(y1))); ++y)
      for (int x = std::max(0, static_cast<int>(x0)); x < std::min(width, static_cast<int>(std::ceil(x1))); ++x) {
        const auto px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        if ((px & 0xffffff) != 0xffffff) return true;
      }
    return false;
  }
};

// Paints a white canvas, then draws each glyph at origin plus run offset plus glyph x, and
// baseline plus glyph y. A colour image is drawn if the font has one; otherwise the outline is
// filled black. Glyphs with neither draw nothing.
std::unique_ptr<Raster> rasterize(const Layout& layout, double ox, double oy, int w, int h) {
  auto r = std::make_unique<Raster>(w, h);
  cairo_t* cr = cairo_create(r->surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const auto& line : layout.lines())
    for (const auto& run : line.runs) {
      if (!run.font) continue;
      for (const auto& g : run.glyphs) {
        const double gx = ox + run.offset + g.x, gy = oy + run.baseline + g.y;
        if (auto image = run.font->color_image(g.id, run.font_size)) {
          // Premultiplied RGBA8 into Cairo's native premultiplied ARGB32.
          cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width, image->height);
          cairo_surface_flush(img);
          unsigned char* dst = cairo_image_surface_get_data(img);
          const int stride = cairo_image_surface_get_stride(img);
          for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
              const std::uint8_t* p = &image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4];
              *reinterpret_cast<std::uint32_t*>(dst + y * stride + x * 4) =
                  (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            }
          cairo_surface_mark_dirty(img);
          cairo_set_source_surface(cr, img, gx + image->left, gy + image->top);
          cairo_paint(cr);
          cairo_surface_destroy(img);
          continue;
        }
        CairoSink sink(cr, gx, gy);
        // A fresh path per glyph keeps outlines from adding up across glyphs.
        cairo_new_path(cr);
        if (run.font->outline(g.id, run.font_size, sink)) {
          cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
          cairo_set_source_rgb(cr, 0, 0, 0);
          cairo_fill(cr);
        }
      }
    }
  cairo_destroy(cr);
  return r;
}

// Writes a PNG only when the environment variable names a directory, creating the directory if
// needed.
void save_artifact(const Raster& raster, const std::string& name) {
  const char* dir = std::getenv("VARNEL_TEST_ARTIFACTS");
  if (!dir) return;
  std::filesystem::create_directories(dir);
  cairo_surface_write_to_png(raster.surface, (std::filesystem::path(dir) / name).c_str());
}

// Lookup ignores ASCII case but not extra words. Empty or unreadable font data registers nothing.
TEST(Fonts, EmbeddedFamiliesAreRegisteredAndFoundIgnoringAsciiCase) {
  auto& fc = fonts().collection;
  for (const char* name : {"Inter", "DejaVu Sans", "Liberation Mono", "inter", "LIBERATION MONO"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fc.family_id(name).has_value());
  }
  EXPECT_FALSE(fc.family_id("Liberation Monospace").has_value());
  ASSERT_FALSE(fc.generic_family(GenericFamily::SansSerif).empty());
  EXPECT_EQ(fc.family_name(fc.generic_family(GenericFamily::SansSerif)[0]), "Inter");
  EXPECT_TRUE(text::FontCollection().register_font({}).empty());
  const std::uint8_t junk[] = {0x00, 0x01, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff};
  EXPECT_TRUE(text::FontCollection().register_font(junk).empty());
}

// A quoted generic name stays a family name, while the bare one is the generic family. Blank
// entries vanish, and an unterminated quote still yields its name.
TEST(Fonts, FamilyListsParseLikeCss) {
  using text::FontStack;
  struct Case {
    const char* list;
    FontStack expected;
  };
  const std::vector<Case> cases = {
      {"Inter, 'Noto Sans', sans-serif", {std::string("Inter"), std::string("Noto Sans"), GenericFamily::SansSerif}},
      {"  Liberation   Mono ,monospace", {std::string("Liberation Mono"), GenericFamily::Monospace}},
      {"\"emoji\", EMOJI", {std::string("emoji"), GenericFamily::Emoji}},
      {", ,", {}},
      {"", {}},
      {"'unterminated", {std::string("unterminated")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(text::parse_font_stack(c.list), c.expected);
  }
}

// Five of the seven feature entries survive: the overlong tag and the fractional value are
// dropped. Of the variations, the tag without a value and the non-number are dropped. Tags compare
// as packed integers.
TEST(Fonts, FeatureAndVariationSettingsParse) {
  const auto f = text::parse_font_features("\"liga\" 0, 'smcp', ss01 on, \"kern\" off, \"toolong\" 1, \"tnum\" 2.5, calt=1");
  const std::vector<text::FontFeature> expected = {
      {0x6c696761, 0}, {0x736d6370, 1}, {0x73733031, 1}, {0x6b65726e, 0}, {0x63616c74, 1}};
  EXPECT_EQ(f, expected);
  const auto v = text::parse_font_variations("\"wght\" 650, 'wdth' 80.5, \"opsz\", \"slnt\" x");
  const std::vector<text::FontVariation> expected_v = {{0x77676874, 650}, {0x77647468, 80.5f}};
  EXPECT_EQ(v, expected_v);
}

// Bounds of a glyph's outline in pixels, y down.
struct Bounds final : glyph::OutlineSink {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void add(float x, float y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  void move_to(float x, float y) override { add(x, y); }
  void line_to(float x, float y) override { add(x, y); }
  void quad_to(float, float, float x, float y) override { add(x, y); }
  void cubic_to(float, float, float, float, float x, float y) override { add(x, y); }
  void close() override {}
};

// Gets the outline of the first glyph of the first run.
Bounds glyph_bounds(const Layout& layout) {
  Bounds b;
  const auto& run = layout.lines().at(0).runs.at(0);
  EXPECT_TRUE(run.font->outline(run.glyphs.at(0).id, run.font_size, b));
  return b;
}

// At size 100, bold must widen the stem's box by over 20 percent and italic by over a tenth of its
// height, in both families. Since y points down, a stem standing on the baseline has y1 at about
// 0.
TEST(Fonts, FacesFollowWeightAndSlantOrAreSynthesised) {
  for (const char* family : {"DejaVu Sans", "Inter"}) {
    SCOPED_TRACE(family);
    const Bounds regular = glyph_bounds(lay("l", {.size = 100, .family = family}));
    const Bounds bold = glyph_bounds(lay("l", {.size = 100, .family = family, .weight = 700}));
    const Bounds italic = glyph_bounds(lay("l", {.size = 100, .family = family, .slant = text::FontStyle::Italic}));
    EXPECT_GT(bold.x1 - bold.x0, (regular.x1 - regular.x0) * 1.2f);
    // A slanted stem is wider by about tan(slant) times its height.
    EXPECT_GT((italic.x1 - italic.x0) - (regular.x1 - regular.x0), 0.1f * (regular.y1 - regular.y0));
    EXPECT_GT(regular.y1, regular.y0 + 50);            // the stem is about 0.7 em tall
    EXPECT_LE(regular.y1, 1);                          // and stands on the baseline
  }
}

// Both widths are measured before the skip check. A condensed face must be at least 5 percent
// narrower. A family with one width must give identical widths.
TEST(Fonts, FontWidthPicksACondensedFaceWhereTheFamilyHasOne) {
  const float normal = lay("mmmm", {.family = "DejaVu Sans"}).width();
  const float condensed = lay("mmmm", {.family = "DejaVu Sans", .width = 0.875f}).width();
  if (!fonts().collection.family_id("DejaVu Sans Condensed")) GTEST_SKIP() << "no condensed DejaVu Sans installed";
  EXPECT_LT(condensed, normal * 0.95f);
  // Inter has one width only: the nearest face is used as it is.
  EXPECT_EQ(lay("mmmm", {.family = "Inter", .width = 0.875f}).width(), lay("mmmm", {.family = "Inter"}).width());
}

// Turning the feature on must change the digit's glyph, and turning it off explicitly must match
// leaving it unset.
TEST(Shaping, FontFeaturesReachTheShaper) {
  const Layout plain = lay("1", {.family = "Inter"});
  const Layout tabular = lay("1", {.family = "Inter", .features = "\"tnum\""});
  const Layout off = lay("1", {.family = "Inter", .features = "\"tnum\" 0"});
  EXPECT_NE(plain.lines()[0].runs[0].glyphs[0].id, tabular.lines()[0].runs[0].glyphs[0].id);
  EXPECT_EQ(plain.lines()[0].runs[0].glyphs[0].id, off.lines()[0].runs[0].glyphs[0].id);
}

// Skips without the colour emoji family. Checks that the three parts of s resolve to three
// distinct fonts and that the emoji glyph has a colour image. Then it rasterizes with a 10-pixel
// margin and checks each glyph that has ink for dark pixels.
TEST(Shaping, LatinEmojiAndAnUncoveredCharacterUseThreeFontsAndRasterize) {
  // U+2912 is in none of the three fonts stored in the program.
  const std::string s = "Hola \xF0\x9F\x98\x80 \xE2\xA4\x92";
  // These are the byte offsets in s where the second and third runs begin.
  const std::size_t emoji_at = 5, other_at = 10;
  if (!fonts().collection.family_id("Noto Color Emoji")) GTEST_SKIP() << "Noto Color Emoji is not installed";
  const Layout layout = lay(s, {.size = 32, .emoji = true});
  ASSERT_EQ(layout.lines().size(), 1u);
  const auto& latin = run_at(layout, 0);
  const auto& emoji = run_at(layout, emoji_at);
  const auto& other = run_at(layout, other_at);
  ASSERT_TRUE(latin.font && emoji.font && other.font);
  const std::set<std::uint64_t> ids = {latin.font->id(), emoji.font->id(), other.font->id()};
  EXPECT_EQ(ids.size(), 3u);
  auto& fc = fonts().collection;
  for (const auto* run : {&emoji, &other}) EXPECT_NE(run->font->id(), latin.font->id());
  EXPECT_TRUE(emoji.font->color_image(emoji.glyphs.at(0).id, 32).has_value());
  (void)fc;

  const auto raster = rasterize(layout, 10, 10, static_cast<int>(layout.width()) + 20,
                                static_cast<int>(layout.height()) + 20);
  save_artifact(*raster, "three_fonts.png");
  for (const auto& line : layout.lines())
    for (const auto& run : line.runs)
      for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
        // Discards every point; it exists only to ask whether a glyph has an outline.
        struct Probe final : glyph::OutlineSink {
          void move_to(float, float) override {}
          void line_to(float, float) override {}
          void quad_to(float, float, float, float) override {}
          void cubic_to(float, float, float, float, float, float) override {}
          void close() override {}
        } probe;
        const bool has_ink = run.font->outline(run.glyphs[g].id, run.font_size, probe) ||
                             run.font->color_image(run.glyphs[g].id, run.font_size).has_value();
        if (!has_ink) continue;  // spaces
        const float x0 = run.offset + run.glyphs[g].x;
        // A glyph's box runs from its x to the next glyph's x, or to the run's end for the last
        // glyph. Boxes under one pixel wide are skipped.
        const float x1 = g + 1 < run.glyphs.size() ? run.offset + run.glyphs[g + 1].x : run.offset + run.advance;
        if (x1 - x0 < 1) continue;
        SCOPED_TRACE("run at byte " + std::to_string(run.text_start) + ", glyph " + std::to_string(g));
        EXPECT_TRUE(raster->inked(10 + x0, 10 + line.metrics.min_coord, 10 + x1, 10 + line.metrics.max_coord));
      }
}

TEST(Shaping, UnknownFamiliesFallThroughToTheDefaults) {
  const Layout plain = lay("Hola");
  const Layout unknown = lay("Hola", {.family = "No Such Family, 'Nor This One'"});
  ASSERT_TRUE(plain.lines()[0].runs[0].font && unknown.lines()[0].runs[0].font);
  EXPECT_EQ(plain.lines()[0].runs[0].font->id(), unknown.lines()[0].runs[0].font->id());
  EXPECT_FLOAT_EQ(plain.width(), unknown.width());
  const Layout mono = lay("Hola", {.family = "Liberation Mono"});
  EXPECT_NE(mono.lines()[0].runs[0].font->id(), plain.lines()[0].runs[0].font->id());
}

TEST(Shaping, LetterSpacingAddsAfterEveryCluster) {
  const Layout plain = lay("abcd");
  const Layout spaced = lay("abcd", {.letter_spacing = 3});
  EXPECT_NEAR(spaced.full_width() - plain.full_width(), 12, 0.01);
}

TEST(Shaping, DecorationsCarryTheFontsMetrics) {
  const Layout layout = lay("Hola", {.underline = true});
  const auto& run = layout.lines()[0].runs[0];
  EXPECT_TRUE(run.style.underline.enabled);
  EXPECT_FALSE(run.style.strikethrough.enabled);
  EXPECT_GT(run.metrics.underline_size, 0);
  EXPECT_LT(run.metrics.underline_offset, 0);  // below the baseline
  EXPECT_GT(run.metrics.strikethrough_offset, 0);
}

// Lays out each text at normal, zero, negative, NaN and infinite sizes, breaks it again with a NaN
// limit, and justifies it in a negative container. The layout must keep positive height, its last
// line must end at the text's end, and a point with NaN x still has to give a cursor.
TEST(Shaping, HostileInputLaysOutWithoutFault) {
  const std::vector<std::string> texts = {
      std::string("\xff\xfe\x80 a \xc3", 7), std::string("a\0b", 3), "\xE2\x80\x8D\xEF\xB8\x8F",
      std::string(3000, ' '), "\t\t\r\n\r\n\xE2\x80\xA8"};
  for (const auto& s : texts) {
    for (float size : {16.0f, 0.0f, -3.0f, NAN, INFINITY}) {
      SCOPED_TRACE(s.substr(0, 8) + " at size " + std::to_string(size));
      Layout layout = lay(s, {.size = size, .max_width = 50});
      layout.break_all_lines(NAN);
      layout.align(-5, Alignment::Justified);
      EXPECT_GT(layout.height(), 0);
      EXPECT_EQ(layout.lines().back().text_end, s.size());
      (void)layout.cursor_from_point(NAN, 1e30f);
    }
  }
}

// Limits at or above the natural width keep one line. Anything narrower, down to zero, breaks
// after the space. The hanging space counts only in the full width, so width stays within full
// width.
TEST(Lines, HolaMundoBreaksByWidth) {
  const Layout whole = lay("Hola mundo");
  const float hola = lay("Hola").width();
  struct Case {
    const char* name;
    std::optional<float> max;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"no limit", std::nullopt, {"Hola mundo"}},
      {"the whole width", whole.width(), {"Hola mundo"}},
      {"just below the whole width", whole.width() - 1, {"Hola ", "mundo"}},
      {"room for the first word", hola + 1, {"Hola ", "mundo"}},
      {"zero", 0.0f, {"Hola ", "mundo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Layout layout = lay("Hola mundo", {.max_width = c.max});
    EXPECT_EQ(line_texts(layout), c.lines);
    EXPECT_LE(layout.width(), layout.full_width());
  }
  const Layout two = lay("Hola mundo", {.max_width = hola + 1});
  // The break's space hangs: it counts in the full width but not in the width.
  EXPECT_NEAR(two.width(), std::max(hola, lay("mundo").width()), 0.01);
  EXPECT_GT(two.lines()[0].metrics.trailing_whitespace, 0);
  // Two lines of the same font stack to twice one line's height.
  EXPECT_NEAR(two.height(), two.lines()[0].metrics.line_height * 2, 0.01);
}

// With a zero limit each soft break ends a line, after spaces and after the hyphen.
TEST(Lines, ZeroLimitBreaksAtEveryOpportunity) {
  EXPECT_EQ(line_texts(lay("uno dos-tres cuatro", {.max_width = 0.0f})),
            (std::vector<std::string>{"uno ", "dos-", "tres ", "cuatro"}));
  // Without overflow-wrap a word wider than the limit overflows; with it, it
  // breaks between grapheme clusters.
  EXPECT_EQ(line_texts(lay("palabra", {.max_width = 10.0f})), (std::vector<std::string>{"palabra"}));
  // With Anywhere the word splits at each grapheme cluster, and the two-byte cluster stays whole.
  EXPECT_EQ(line_texts(lay("pal\xC3\xA9", {.max_width = 0.0f, .anywhere = true})),
            (std::vector<std::string>{"p", "a", "l", "\xC3\xA9"}));
}

// Each newline stays at the end of its line, and a final newline adds an empty line. The empty
// text has one line with height and no width. Every line but the last ends with a hard break.
TEST(Lines, HardBreaksEndLinesAndAnEmptyTextHasOneLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a\nb", {"a\n", "b"}},
      {"a\r\nb\n", {"a\r\n", "b\n", ""}},
      {"\n\n", {"\n", "\n", ""}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Layout layout = lay(c.text);
    EXPECT_EQ(line_texts(layout), c.lines);
    EXPECT_GT(layout.height(), 0);
    for (std::size_t l = 0; l + 1 < layout.lines().size(); ++l) EXPECT_TRUE(layout.lines()[l].hard_break);
  }
  EXPECT_EQ(lay("").width(), 0);
}

// Ink is the advance without trailing whitespace. Middle centres the ink, End puts its right edge
// on the container, and Justified starts lines at 0 and stretches all but the last to the
// container.
TEST(Lines, AlignmentPlacesLinesInTheContainer) {
  const std::string s = "uno dos tres cuatro cinco seis siete ocho";
  const float container = 200;
  for (auto align : {Alignment::Start, Alignment::Middle, Alignment::End, Alignment::Justified}) {
    SCOPED_TRACE(static_cast<int>(align));
    const Layout layout = lay(s, {.max_width = container, .align = align});
    ASSERT_GE(layout.lines().size(), 2u);
    for (std::size_t l = 0; l < layout.lines().size(); ++l) {
      const auto& line = layout.lines()[l];
      const bool last = l + 1 == layout.lines().size();
      const float ink = line.metrics.advance - line.metrics.trailing_whitespace;
      const auto& first = line.runs.front();
      float end = first.offset;
      for (const auto& run : line.runs) end = std::max(end, run.offset + run.advance);
      // The far end of the runs includes trailing whitespace, so it is subtracted to get the ink's
      // edge.
      const float ink_end = end - line.metrics.trailing_whitespace;
      switch (align) {
        case Alignment::Start: EXPECT_NEAR(first.offset, 0, 0.01); break;
        case Alignment::Middle: EXPECT_NEAR(first.offset, (container - ink) / 2, 0.01); break;
        case Alignment::End: EXPECT_NEAR(ink_end, container, 0.01); break;
        case Alignment::Justified:
          EXPECT_NEAR(first.offset, 0, 0.01);
          if (last) EXPECT_NEAR(ink_end, ink, 0.01);
          else EXPECT_NEAR(ink_end, container, 0.01);
          break;
      }
    }
  }
}

// With lines "Hola " and "mundo", dragging from index 2 to index 7 gives two rectangles. The first
// runs from the press point to the line's end, space included, and the second from 0 to the drag
// point. Swapping anchor and focus gives the same rectangles, and a collapsed selection gives
// none.
TEST(Selection, TwoLineSelectionGivesOneRectanglePerLine) {
  const float hola = lay("Hola").width();
  const Layout layout = lay("Hola mundo", {.max_width = hola + 1});
  ASSERT_EQ(layout.lines().size(), 2u);
  const auto& l1 = layout.lines()[0].metrics;
  const auto& l2 = layout.lines()[1].metrics;
  const float x_in_hola = layout.cursor_x({2});  // between "Ho" and "la"
  const float x_in_mundo = layout.cursor_x({7});
  // Press between "Ho|la", drag to "mu|ndo" on the second line.
  auto sel = text::Selection::from_point(layout, x_in_hola + 0.1f, l1.baseline);
  EXPECT_EQ(sel.focus().index, 2u);
  sel = sel.extend_to_point(layout, x_in_mundo + 0.1f, l2.baseline);
  EXPECT_EQ(sel.anchor().index, 2u);
  EXPECT_EQ(sel.focus().index, 7u);
  EXPECT_EQ(sel.text_range(), (std::pair<std::size_t, std::size_t>{2, 7}));
  const auto rects = sel.geometry(layout);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_NEAR(rects[0].x0, x_in_hola, 0.01);
  EXPECT_NEAR(rects[0].x1, l1.advance, 0.01);  // to the line's end, its space included
  EXPECT_EQ(rects[0].y0, l1.min_coord);
  EXPECT_EQ(rects[0].y1, l1.max_coord);
  EXPECT_NEAR(rects[1].x0, 0, 0.01);
  EXPECT_NEAR(rects[1].x1, x_in_mundo, 0.01);
  EXPECT_EQ(rects[1].y0, l2.min_coord);
  EXPECT_EQ(rects[1].y1, l2.max_coord);
  // Dragging backwards gives the same rectangles.
  EXPECT_EQ(text::Selection(sel.focus(), sel.anchor()).geometry(layout), rects);
  EXPECT_TRUE(text::Selection(text::Cursor{3}).geometry(layout).empty());
}

// Points left of or above the text clamp to the first line's start, points past a line's end go to
// its end, and points below everything go to the text's end.
TEST(Selection, CursorsFromPointsClampToTheText) {
  const float hola = lay("Hola").width();
  const Layout layout = lay("Hola mundo", {.max_width = hola + 1});
  struct Case {
    const char* name;
    float x, y;
    text::Cursor expected;
  };
  const float y2 = layout.lines()[1].metrics.baseline;
  const std::vector<Case> cases = {
      {"left of the first line", -50, -50, {0}},
      {"past the first line's end", 1000, 1, {5, text::Affinity::Upstream}},
      {"left of the second line", -5, y2, {5}},
      {"below everything", 1000, 1000, {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout.cursor_from_point(c.x, c.y), c.expected);
  }
  // Index 5 both ends line one and starts line two, so affinity alone decides the line.
  EXPECT_EQ(layout.cursor_line({5, text::Affinity::Upstream}), 0u);
  EXPECT_EQ(layout.cursor_line({5, text::Affinity::Downstream}), 1u);
}

// Each cluster must begin where the previous one ended, and the last must end at the text's size.
// The empty text has no clusters.
TEST(Segments, GraphemeClustersCoverEveryByte) {
  struct Case {
    std::string text;
    std::vector<std::size_t> starts;
  };
  const std::vector<Case> cases = {
      {"e\xCC\x81x", {0, 3}},                                               // e + combining acute, x
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", {0}},  // family ZWJ sequence
      {"\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8\xF0\x9F\x87\xAB", {0, 8}},          // flag ES, lone regional indicator
      {std::string("\xff\xfe" "a", 3), {0, 1, 2}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto clusters = text::clusters(c.text);
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    for (const auto& cl : clusters) {
      EXPECT_EQ(cl.start, at);
      at = cl.end;
      starts.push_back(cl.start);
    }
    EXPECT_EQ(at, c.text.size());
    EXPECT_EQ(starts, c.starts);
  }
}

// Expected values are byte ranges, and each case name states the rule it checks.
TEST(Segments, EmojiRanges) {
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* name;
    std::string text;
    Ranges expected;
  };
  const std::vector<Case> cases = {
      {"two adjacent emoji make one range", "a\xF0\x9F\x98\x80\xF0\x9F\x98\x83" "b", {{1, 9}}},
      {"emoji apart make two ranges", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x83", {{0, 4}, {5, 9}}},
      {"text presentation selector", "\xE2\x8C\x9A\xEF\xB8\x8E", {}},           // watch + U+FE0E
      {"default-text symbol with U+FE0F", "\xE2\x98\xBA\xEF\xB8\x8F", {{0, 6}}},  // smiling face + U+FE0F
      {"default-text symbol alone", "\xE2\x98\xBA", {}},
      {"digit is emoji but not presentation", "1", {}},
      {"keycap sequence", "1\xEF\xB8\x8F\xE2\x83\xA3", {{0, 7}}},
      {"flag", "\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8", {{0, 8}}},
      {"plain text", "Hola", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::rangos_emoji(c.text), c.expected);
  }
}

// Tests each side of several range ends, plus code point 0, the highest code point and an ASCII
// letter.
TEST(Segments, EmojiPresentationTableEdges) {
  struct Case {
    char32_t c;
    bool expected;
  };
  const std::vector<Case> cases = {
      {0x2319, false}, {0x231A, true},   {0x231B, true},   {0x231C, false}, {0x2648, true},  {0x2653, true},
      {0x2654, false}, {0x1F004, true},  {0x1F005, false}, {0x1F1E6, true}, {0x1F1FF, true}, {0x1F9AF, true},
      {0x1F9B0, true}, {0x1FA8E, false}, {0x1FA8F, true},  {0x1FAC6, true}, {0x1FAF8, true}, {0x1FAF9, false},
      {0, false},      {0x10FFFF, false}, {'A', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<std::uint32_t>(c.c)));
    EXPECT_EQ(text::emoji::presentacion_emoji(c.c), c.expected);
  }
}

TEST(Segments, WhiteSpaceIsTheUnicodeProperty) {
  // Every White_Space code point, then look-alikes that are not.
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029,
                     0x202F, 0x205F, 0x3000}) {
    SCOPED_TRACE(std::to_string(static_cast<std::uint32_t>(c)));
    EXPECT_TRUE(text::is_white_space(c));
  }
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x61, 0x180E, 0x200B, 0x2060, 0xFEFF, 0x10FFFF}) {
    SCOPED_TRACE(std::to_string(static_cast<std::uint32_t>(c)));
    EXPECT_FALSE(text::is_white_space(c));
  }
}

}  // namespace
