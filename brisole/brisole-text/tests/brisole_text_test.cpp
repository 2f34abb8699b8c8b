/*
 * Exercises the typesetter end to end: shape-cache keys and their hash, the two-generation shape
 * cache, monospace stacks and family lookups, clamping with an ellipsis, styled spans and colour
 * runs, measuring, the per-thread measuring typesetter, and drawing into a scene that is decoded
 * back or rasterized. The helpers plain and clamped fix every layout argument except text, width
 * and family, so plain_key can rebuild the exact key a plain layout stores. Tests that need loaded
 * fonts share shared_ts. Tests that count cache entries build their own Typesetter so earlier
 * layouts do not show up in the counts.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>

// g++ 12 warns about designated initializers that leave members to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <thread>

#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace {

using brisole_text::ShapeKey;
using brisole_text::Typesetter;

// The UTF-8 bytes clamped layouts append; the clamping test strips exactly ellipsis.size() bytes
// from the end to recover the text that was kept.
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

Typesetter& shared_ts() {
  // Heap-allocated once and never deleted, so every test in this binary reuses one typesetter and
  // its loaded fonts, and it is never destroyed at exit.
  static Typesetter* ts = new Typesetter();
  return *ts;
}

// The key layout_inner makes for `layout` with these arguments.
ShapeKey plain_key(std::string text, float size = 16, std::optional<std::string> family = std::nullopt,
                   std::optional<float> max_width = std::nullopt) {
  // The positional fields must stay in step with the arguments plain() passes (size, 1.2 line
  // height, weight 400, zero spacings, stretch 100, every flag off); if they drift, in_current and
  // in_previous lookups simply miss.
  return ShapeKey{std::move(text), std::move(family), "", "", max_width, size, 1.2f, 400, 0, 0, 100,
                  false, false, false, false, 0};
}

text::Layout plain(Typesetter& ts, std::string_view s, std::optional<float> max_width = std::nullopt,
                   std::optional<std::string_view> family = std::nullopt) {
  // The argument order is fixed by Typesetter::layout; only text, size, max width and family vary
  // here, so every other key field stays constant.
  return ts.layout(s, 16, max_width, 0, 1.2f, false, family, 400, false, false, 0, 0);
}

text::Layout clamped(Typesetter& ts, std::string_view s, float max_width, std::optional<std::size_t> lines,
                     bool ellipsis_on) {
  // Same fixed style as plain, with stretch 100; lines is the maximum line count, where none and 0
  // both mean unclamped, and ellipsis_on chooses whether a cut text ends in the ellipsis.
  return ts.layout_clamped(s, 16, max_width, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0, false, {}, {},
                           100, lines, ellipsis_on);
}

// Each case changes one field of the base key. Floats compare by bit pattern, so -0.0 differs from
// the default 0 and 12.000001 differs from 12, and a max width of 0 differs from none.
TEST(ShapeKeys, EveryFieldCountsAndFloatsCompareByBits) {
  const ShapeKey base = plain_key("Hola");
  struct Case {
    const char* name;
    ShapeKey key;
    bool equal;
  };
  auto with = [&](auto change) {
    ShapeKey k = base;
    change(k);
    return k;
  };
  const std::vector<Case> cases = {
      {"a copy", base, true},
      {"size 12.000001 against 12", with([](ShapeKey& k) { k.font_size = 12.000001f; }), false},
      {"-0.0 letter spacing", with([](ShapeKey& k) { k.letter_spacing = -0.0f; }), false},
      {"-0.0 word spacing", with([](ShapeKey& k) { k.word_spacing = -0.0f; }), false},
      {"max width 0 against none", with([](ShapeKey& k) { k.max_width = 0.0f; }), false},
      {"empty family against none", with([](ShapeKey& k) { k.family = ""; }), false},
      {"features", with([](ShapeKey& k) { k.features = "\"tnum\""; }), false},
      {"alignment", with([](ShapeKey& k) { k.alignment = 3; }), false},
      {"break anywhere", with([](ShapeKey& k) { k.break_anywhere = true; }), false},
      {"stretch", with([](ShapeKey& k) { k.stretch = 100.01f; }), false},
  };
  ShapeKey twelve = base;
  twelve.font_size = 12;
  ShapeKey twelve_and_a_bit = base;
  twelve_and_a_bit.font_size = 12.000001f;
  // Guards the premise: if 12.000001f rounded to 12, the size case would test nothing.
  EXPECT_NE(twelve.font_size, twelve_and_a_bit.font_size);
  EXPECT_FALSE(twelve == twelve_and_a_bit);
  // The hash takes a seed; the final check shows two seeds give different hashes for the same key.
  const brisole_text::ShapeKeyHash hash{42};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.key == base, c.equal);
    if (c.equal) {
      EXPECT_EQ(hash(c.key), hash(base));
    } else {
      // For these particular changes the hash must differ as well, not only equality.
      EXPECT_NE(hash(c.key), hash(base));
    }
  }
  EXPECT_NE(brisole_text::ShapeKeyHash{1}(base), brisole_text::ShapeKeyHash{2}(base));
}

// The cache keeps a current and a previous generation. A miss when current already holds 512
// entries moves current wholesale into previous and starts a fresh current with the missed key. A
// hit in previous moves that key back into current.
TEST(ShapeCache, GenerationsTurnOverOnAFullMissAndOldKeysAreRescued) {
  Typesetter ts;
  const auto& cache = ts.shape_cache();
  for (int i = 0; i < 512; ++i) plain(ts, "k" + std::to_string(i));
  EXPECT_EQ(cache.current_size(), 512u);
  EXPECT_EQ(cache.previous_size(), 0u);
  plain(ts, "k0");  // a hit does not turn over
  EXPECT_EQ(cache.current_size(), 512u);

  plain(ts, "k512");  // the first miss with a full generation
  EXPECT_EQ(cache.current_size(), 1u);
  EXPECT_EQ(cache.previous_size(), 512u);
  EXPECT_TRUE(cache.in_previous(plain_key("k7")));

  plain(ts, "k7");  // a hit in the old generation moves back
  EXPECT_TRUE(cache.in_current(plain_key("k7")));
  EXPECT_FALSE(cache.in_previous(plain_key("k7")));
  EXPECT_EQ(cache.current_size(), 2u);
  // k7 left the old generation (512 minus 1), and current now holds k512 and the rescued k7.
  EXPECT_EQ(cache.previous_size(), 511u);

  // Keys that differ only by float bits are separate entries.
  ts.layout("k7", 16, std::nullopt, 0, 1.2f, false, std::nullopt, 400, false, false, -0.0f, 0);
  // A spacing of -0.0 differs from 0 by bits, so this is a miss and a third entry next to k512 and
  // k7.
  EXPECT_EQ(cache.current_size(), 3u);

  // Taking mutable access to the font context empties both generations, so no shape made before
  // the change is handed back.
  ts.font_context_mut();
  EXPECT_EQ(cache.current_size(), 0u);
  EXPECT_EQ(cache.previous_size(), 0u);
}

TEST(ShapeCache, AHitGivesTheSameLayoutAsTheMiss) {
  Typesetter ts;
  // Width 40 wraps the two words onto separate lines, so the second line exists; the second call
  // below is a cache hit.
  const text::Layout first = plain(ts, "Hola mundo", 40);
  const text::Layout again = plain(ts, "Hola mundo", 40);
  ASSERT_EQ(first.lines().size(), again.lines().size());
  EXPECT_EQ(first.width(), again.width());
  EXPECT_EQ(first.lines()[1].text_start, again.lines()[1].text_start);
}

// The cases expect this rule. A family is a candidate only if it contains the case-sensitive
// substring "Nerd Font". A candidate ending in Mono wins. Otherwise the alphabetically first
// candidate is appended after Liberation Mono. With no candidate, the stack is Liberation Mono
// alone.
TEST(MonoStack, NerdFontFamiliesFollowLiberationMono) {
  struct Case {
    std::vector<std::string> families;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "Liberation Mono"},
      {{"DejaVu Sans", "Inter"}, "Liberation Mono"},
      {{"Hack Nerd Font", "Hack Nerd Font Mono", "Arimo Nerd Font Propo"}, "Liberation Mono, Hack Nerd Font Mono"},
      {{"Arimo Nerd Font Propo", "Zed Nerd Font", "Abc Nerd Font"}, "Liberation Mono, Abc Nerd Font"},
      {{"Zed Nerd Font Propo", "Arimo Nerd Font Propo"}, "Liberation Mono, Arimo Nerd Font Propo"},
      {{"hack nerd font mono"}, "Liberation Mono"},  // the substring test is case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Typesetter::mono_stack_from(c.families), c.expected);
  }
  const auto families = shared_ts().familias_disponibles();
  // Comparing against the pure function of whatever families are installed lets this check pass on
  // any machine's font set.
  EXPECT_EQ(shared_ts().mono_stack(), Typesetter::mono_stack_from(families));
}

// Lookups ignore case but not extra or missing characters, and a comma-separated list is not
// split. The name list is sorted, has no duplicates and contains Inter.
TEST(Families, QueriesFollowTheCollection) {
  auto& ts = shared_ts();
  for (const char* name : {"Inter", "inter", "DEJAVU SANS", "Liberation Mono"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ts.hay_familia(name));
  }
  for (const char* name : {"Inte", "Inter ", "", "Liberation Mono, monospace"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ts.hay_familia(name));
  }
  const auto names = ts.familias_disponibles();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "Inter"));
  // Emoji support is reported exactly when Noto Color Emoji is among the families.
  EXPECT_EQ(ts.hay_fuente_de_emoji(), ts.hay_familia("Noto Color Emoji"));
}

TEST(Layouts, FamilyNamesAndEmojiRanges) {
  auto& ts = shared_ts();
  const auto inter = plain(ts, "Hola").lines()[0].runs[0].font->id();
  // A family list naming nothing installed falls back to the same font as giving no family.
  EXPECT_EQ(plain(ts, "Hola", std::nullopt, "Nadie, Ninguna").lines()[0].runs[0].font->id(), inter);
  const auto mono = plain(ts, "Hola", std::nullopt, "Liberation Mono").lines()[0].runs[0].font->id();
  EXPECT_NE(mono, inter);
  EXPECT_EQ(plain(ts, "Hola", std::nullopt, "liberation mono").lines()[0].runs[0].font->id(), mono);
  // The key keeps the family as given, before the monospace substitution.
  EXPECT_TRUE(ts.shape_cache().in_current(plain_key("Hola", 16, "Liberation Mono")));
  // Everything after this needs a colour emoji font, so machines without one skip it instead of
  // failing.
  if (!ts.hay_fuente_de_emoji()) GTEST_SKIP() << "no emoji font installed";
  // Emoji are drawn in colour whatever the family asked for.
  const text::Layout mixed = plain(ts, "ab\xF0\x9F\x98\x80", std::nullopt, "Liberation Mono");
  const auto& runs = mixed.lines()[0].runs;
  // Two runs: the Latin letters in the requested mono font, then the emoji in a run of its own.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].font->id(), mono);
  // The first glyph of the second run has a colour image at size 16, so it came from a colour
  // font.
  EXPECT_TRUE(runs[1].font->color_image(runs[1].glyphs[0].id, 16).has_value());
}

TEST(Clamping, MaxLinesAndEllipsis) {
  auto& ts = shared_ts();
  const std::string s = "uno dos tres cuatro cinco seis siete";
  // One unit wider than "uno dos", so the first line holds exactly those two words and the seven
  // words need at least three lines.
  const float width = brisole_text::text_width_with(ts, "uno dos", 16) + 1;
  const text::Layout whole = clamped(ts, s, width, std::nullopt, true);
  ASSERT_GE(whole.lines().size(), 3u);
  EXPECT_EQ(whole.text(), s);
  EXPECT_EQ(clamped(ts, s, width, 0, true).text(), s);                         // 0: no clamp
  EXPECT_EQ(clamped(ts, s, width, whole.lines().size(), true).text(), s);      // exactly n lines: whole
  EXPECT_EQ(clamped(ts, s, width, 1, false).text(), "uno dos");                // line cut, space trimmed

  // With one line and an ellipsis, the kept text must be a prefix of the first line, with no
  // trailing space, followed by the ellipsis.
  const text::Layout one = clamped(ts, s, width, 1, true);
  EXPECT_EQ(one.lines().size(), 1u);
  const std::string_view t = one.text();
  ASSERT_TRUE(t.ends_with(ellipsis));
  const std::string kept(t.substr(0, t.size() - ellipsis.size()));
  EXPECT_TRUE(std::string_view("uno dos").starts_with(kept));
  EXPECT_FALSE(kept.ends_with(" "));
  // The candidate tried just before, one character longer once trailing spaces
  // are trimmed, took more than one line.
  const std::string_view first_line = "uno dos";
  // Rebuilds the next longer candidate: one more byte, then past any spaces so the trimmed text
  // really grows. For example, kept "uno" gives 4, which is a space, so 5, and the candidate is
  // "uno d" plus the ellipsis.
  std::size_t longer = kept.size() + 1;
  while (longer <= first_line.size() && first_line[longer - 1] == ' ') ++longer;
  // When kept is already the whole first line there is no longer candidate to check.
  if (longer <= first_line.size()) {
    const std::string tried = std::string(first_line.substr(0, longer)) + std::string(ellipsis);
    // Laid out unclamped at the same width, that candidate must wrap, which shows kept is the
    // longest prefix that fits.
    EXPECT_GT(clamped(ts, tried, width, std::nullopt, false).lines().size(), 1u) << tried;
  }
  const text::Layout two = clamped(ts, s, width, 2, true);
  EXPECT_EQ(two.lines().size(), 2u);
  EXPECT_TRUE(two.text().ends_with(ellipsis));
  // A limit too narrow for anything still ends in an ellipsis, never loops.
  const text::Layout tiny = clamped(ts, "a b c d", 0, 1, true);
  EXPECT_TRUE(tiny.text().ends_with(ellipsis));
}

TEST(RichText, InvalidSpansAndRunsAreIgnored) {
  auto& ts = shared_ts();
  const std::string s = "Hola mundo";
  const brisole_text::RunBrush base{0, 0, 0, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  // The first three spans are invalid: an empty range, a reversed range, and an end one past the
  // text's size. All are dropped, so their size 40 never applies. The fourth colours and
  // underlines bytes 0 to 4.
  std::vector<brisole_text::TextSpan> spans(4);
  spans[0] = {.size = 40, .start = 2, .end = 2};
  spans[1] = {.size = 40, .start = 6, .end = 3};
  spans[2] = {.size = 40, .start = 0, .end = s.size() + 1};
  spans[3] = {.brush = red, .underline = true, .start = 0, .end = 4};
  const text::Layout rich = ts.layout_spans(s, 16, base, 400, 1.2f, false, std::nullopt, false, false, spans,
                                            std::nullopt, 0);
  for (const auto& run : rich.lines()[0].runs) {
    SCOPED_TRACE(run.text_start);
    EXPECT_EQ(run.font_size, 16);
    // Runs ending at byte 4 or earlier belong to "Hola", the only range a valid span touches.
    const bool first_word = run.text_end <= 4;
    const text::Brush expected = first_word ? text::Brush{1, 0, 0, 1} : text::Brush{0, 0, 0, 1};
    EXPECT_EQ(run.style.brush, expected);
    EXPECT_EQ(run.style.underline.enabled, first_word);
  }
  // As the expectations show, these are start and end bytes in the 10-byte text. The empty,
  // reversed and past-the-end runs are dropped, so only red from byte 5 to the end applies.
  const std::vector<brisole_text::ColorRun> runs = {{3, 3, blue}, {8, 2, blue}, {5, 11, blue}, {5, 10, red}};
  const text::Layout coloured = ts.layout_runs(s, 16, base, runs, 0, 1.2f, 400, false, false, std::nullopt);
  ASSERT_EQ(coloured.lines().size(), 1u);
  for (const auto& run : coloured.lines()[0].runs) {
    SCOPED_TRACE(run.text_start);
    const text::Brush expected = run.text_start >= 5 ? text::Brush{1, 0, 0, 1} : text::Brush{0, 0, 0, 1};
    EXPECT_EQ(run.style.brush, expected);
  }
  // An empty span list lays out like plain text.
  const text::Layout bare = ts.layout_spans(s, 16, base, 400, 1.2f, false, std::nullopt, false, false, {}, 30.0f, 0);
  // With no spans and width 30, the line count matches a plain layout at the same width.
  EXPECT_EQ(bare.lines().size(), plain(ts, s, 30.0f).lines().size());
}

TEST(Measuring, EmptyTextIsZeroWithoutLayout) {
  Typesetter ts;
  // Empty text returns zero before any layout, so the fresh cache stays empty.
  EXPECT_EQ(brisole_text::text_width_with(ts, "", 16), 0.0f);
  EXPECT_EQ(ts.shape_cache().current_size(), 0u);
  EXPECT_EQ(brisole_text::text_width("", 16), 0.0f);
  const float w = brisole_text::text_width_with(ts, "Hola", 16);
  EXPECT_GT(w, 0);
  // The thread's measuring typesetter and this fresh instance measure the same width.
  EXPECT_EQ(brisole_text::text_width("Hola", 16), w);
  // Measuring stores its shape under the same key a plain layout would.
  EXPECT_TRUE(ts.shape_cache().in_current(plain_key("Hola")));

  // Width 40 wraps "Hola mundo" into two lines; measure must report the same size as laying the
  // block out.
  const brisole_text::TextBlock block{.text = "Hola mundo", .max_width = 40.0f, .size = 16};
  const auto [bw, bh] = brisole_text::measure(ts, block);
  const text::Layout laid = brisole_text::layout_block(ts, block);
  EXPECT_EQ(bw, laid.width());
  EXPECT_EQ(bh, laid.height());
  EXPECT_EQ(laid.lines().size(), 2u);
}

TEST(Measuring, NestedUseOfTheThreadTypesetterGetsItsOwn) {
  // The lambda gets the thread's typesetter on loan; a nested call made while it is lent receives
  // a different instance.
  const float outer = brisole_text::MEASURE_TS::with([](Typesetter& ts) {
    const Typesetter* outer_ts = &ts;
    const float inner = brisole_text::MEASURE_TS::with([&](Typesetter& nested) {
      EXPECT_NE(&nested, outer_ts);
      return brisole_text::text_width_with(nested, "Hola", 16);
    });
    // text_width also works while the outer loan is active and agrees with the nested instance.
    EXPECT_EQ(brisole_text::text_width("Hola", 16), inner);
    return brisole_text::text_width_with(ts, "Hola", 16) - inner;
  });
  // Identical widths from the two instances give a difference of exactly zero.
  EXPECT_EQ(outer, 0.0f);
  // The shared one is lent again once the nested use ended.
  const Typesetter* a = brisole_text::MEASURE_TS::with([](Typesetter& ts) { return &ts; });
  const Typesetter* b = brisole_text::MEASURE_TS::with([](Typesetter& ts) { return &ts; });
  EXPECT_EQ(a, b);
}

// Everything compared across threads: box size, each line's starting byte, and every glyph id in
// order.
struct Summary {
  float width, height;
  std::vector<std::size_t> line_starts;
  std::vector<std::uint32_t> glyphs;
  bool operator==(const Summary&) const = default;
};

// Lays each text out at width 120 with the calling thread's measuring typesetter.
std::vector<Summary> lay_all(const std::vector<std::string>& texts) {
  return brisole_text::MEASURE_TS::with([&](Typesetter& ts) {
    std::vector<Summary> out;
    for (const auto& s : texts) {
      const text::Layout l = plain(ts, s, 120.0f);
      Summary sum{l.width(), l.height(), {}, {}};
      for (const auto& line : l.lines()) {
        sum.line_starts.push_back(line.text_start);
        for (const auto& run : line.runs)
          for (const auto& g : run.glyphs) sum.glyphs.push_back(g.id);
      }
      out.push_back(std::move(sum));
    }
    return out;
  });
}

// Four threads each use their own per-thread typesetter and must reproduce the main thread's
// summaries exactly, multi-byte texts included.
TEST(Threads, OneTypesetterPerThreadGivesTheSameLayouts) {
  const std::vector<std::string> texts = {"Hola mundo", "Capa de ajuste con máscara", "\xF0\x9F\x98\x80 emoji",
                                          "uno dos tres cuatro cinco seis", "x\xE2\xA4\x92y", "\xD0\x9F\xD1\x80\xD0\xB8"};
  const auto expected = lay_all(texts);
  std::vector<std::vector<Summary>> results(4);
  std::vector<std::thread> threads;
  // results is sized up front so each thread writes only its own slot; t is captured by value so
  // each thread keeps its own index.
  for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { results[t] = lay_all(texts); });
  // Every thread is joined before results is read.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(results[t], expected);
  }
}

// What a scene recorded, read back from its encoding. Text draws only glyph
// runs and rectangle fills, each with a brush that is a solid colour here.
struct Drawn {
  struct Glyphs {
    std::uint64_t font;
    float size;
    geometry::Affine transform;
    scene::Color brush;
    std::vector<glyph::Glyph> glyphs;
  };
  struct Fill {
    geometry::Affine transform;
    scene::Color brush;
    float x0, y0, x1, y1;
  };
  std::vector<Glyphs> glyph_calls;
  std::vector<Fill> fills;
};

Drawn read_back(const scene::Scene& scene) {
  const scene::Encoding& e = scene.encoding();
  Drawn out;
  // One cursor per encoding stream. Each draw tag advances exactly the cursors it consumes, so the
  // next tag starts at its own data.
  std::size_t data = 0, style = 0, transform = 0, path_tag = 0, path_data = 0, patch = 0, glyph = 0;
  auto word_f32 = [](std::uint32_t w) { return std::bit_cast<float>(w); };
  // A solid brush takes six draw-data words: the kind, four colour channels stored as float bits,
  // and a zero word for no brush transform.
  auto solid = [&] {
    EXPECT_EQ(e.draw_data.at(data), static_cast<std::uint32_t>(scene::BrushKind::Solid));
    const scene::Color c{word_f32(e.draw_data.at(data + 1)), word_f32(e.draw_data.at(data + 2)),
                         word_f32(e.draw_data.at(data + 3)), word_f32(e.draw_data.at(data + 4))};
    EXPECT_EQ(e.draw_data.at(data + 5), 0u);  // no brush transform
    data += 6;
    return c;
  };
  for (std::uint32_t tag : e.draw_tags) {
    if (tag == static_cast<std::uint32_t>(scene::DrawTag::GlyphRun)) {
      EXPECT_EQ(e.styles.at(style++).flags, 0u);  // non-zero fill
      const geometry::Affine t = e.transforms.at(transform++).affine();
      const scene::Color brush = solid();
      const scene::Patch& run = e.resources.patches.at(patch++);
      // The glyphs of all runs are stored back to back; glyph is the offset of this run's first
      // glyph.
      const auto first = e.resources.glyphs.begin() + static_cast<std::ptrdiff_t>(glyph);
      out.glyph_calls.push_back({run.font_id, run.font_size, t, brush, {first, first + run.glyph_count}});
      glyph += run.glyph_count;
      continue;
    }
    // A rectangle: move, three lines, close, end; its corners clockwise from (x0, y0).
    EXPECT_EQ(tag, static_cast<std::uint32_t>(scene::DrawTag::Fill));
    EXPECT_EQ(e.styles.at(style++).flags, 0u);
    // Path tags are only counted, six per rectangle; the checks after the loop confirm the count.
    path_tag += 6;
    // Eight path words hold four points: the move to (x0, y0) and three line points. Words 4 and 5
    // are the third point, the corner opposite the start.
    const float x0 = word_f32(e.path_data.at(path_data)), y0 = word_f32(e.path_data.at(path_data + 1));
    const float x1 = word_f32(e.path_data.at(path_data + 4)), y1 = word_f32(e.path_data.at(path_data + 5));
    path_data += 8;
    const geometry::Affine t = e.transforms.at(transform++).affine();
    out.fills.push_back({t, solid(), x0, y0, x1, y1});
  }
  // Every stream must be consumed exactly, so an unexpected or missing item fails here.
  EXPECT_EQ(path_tag, e.path_tags.size());
  EXPECT_EQ(style, e.styles.size());
  EXPECT_EQ(glyph, e.resources.glyphs.size());
  return out;
}

TEST(Drawing, GlyphsAndDecorationsGoToTheScene) {
  auto& ts = shared_ts();
  // Size 20, with the underline and strikethrough flags both on, giving one glyph run and two
  // decoration fills.
  const text::Layout layout = ts.layout("Hola", 20, std::nullopt, 0, 1.2f, false, std::nullopt, 400, true, true, 0, 0);
  const brisole_text::RunBrush green{0, 1, 0, 1};
  scene::Scene recorded;
  // The origin (10, 20) becomes the transform of every call, while positions stay in layout space.
  brisole_text::draw_layout(recorded, layout, green, 10, 20);
  const Drawn scene = read_back(recorded);
  ASSERT_EQ(scene.glyph_calls.size(), 1u);
  const auto& run = layout.lines()[0].runs[0];
  const auto& call = scene.glyph_calls[0];
  EXPECT_EQ(call.font, run.font->id());
  EXPECT_EQ(call.transform, geometry::Affine::translate(10, 20));
  EXPECT_EQ(call.brush, green);
  EXPECT_EQ(call.size, 20);
  ASSERT_EQ(call.glyphs.size(), run.glyphs.size());
  for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
    // Each glyph is placed at the run offset plus its own x, and at the baseline plus its own y.
    EXPECT_EQ(call.glyphs[g].x, run.offset + run.glyphs[g].x);
    EXPECT_EQ(call.glyphs[g].y, run.baseline + run.glyphs[g].y);
  }
  ASSERT_EQ(scene.fills.size(), 2u);  // underline, then strikethrough
  const auto& under = scene.fills[0];
  EXPECT_EQ(under.x0, run.offset);
  EXPECT_EQ(under.x1, run.offset + run.advance);
  // y grows downward. The underline top is the baseline minus underline_offset and must fall below
  // the baseline, so that offset is negative for this font.
  EXPECT_EQ(under.y0, run.baseline - run.metrics.underline_offset);
  EXPECT_EQ(under.y1, under.y0 + run.metrics.underline_size);
  EXPECT_GT(under.y0, run.baseline);                     // below the baseline
  EXPECT_LT(scene.fills[1].y0, run.baseline);            // strikethrough above it
  for (const auto& fill : scene.fills) {
    EXPECT_EQ(fill.transform, geometry::Affine::translate(10, 20));
    EXPECT_EQ(fill.brush, green);
  }

  const brisole_text::RunBrush base{0, 0, 0, 1}, red{1, 0, 0, 1};
  // Bytes 0 to 2 are red and the rest keep the base brush, which splits the line into two glyph
  // runs.
  const std::vector<brisole_text::ColorRun> runs = {{0, 2, red}};
  const text::Layout coloured = ts.layout_runs("Hola", 20, base, runs, 0, 1.2f, 400, false, false, std::nullopt);
  scene::Scene runs_recorded;
  // The brushes come from the laid-out runs themselves; no brush is passed.
  brisole_text::draw_layout_runs(runs_recorded, coloured, 0, 0);
  const Drawn runs_scene = read_back(runs_recorded);
  ASSERT_EQ(runs_scene.glyph_calls.size(), 2u);
  EXPECT_EQ(runs_scene.glyph_calls[0].brush, red);
  EXPECT_EQ(runs_scene.glyph_calls[1].brush, base);

  scene::Scene block_recorded;
  // draw_block lays the block out itself, and its origin becomes the translation.
  brisole_text::draw_block(block_recorded, ts, {.text = "Hola", .color = red, .origin = {3, 4}, .size = 20});
  const Drawn block_scene = read_back(block_recorded);
  ASSERT_EQ(block_scene.glyph_calls.size(), 1u);
  EXPECT_EQ(block_scene.glyph_calls[0].transform, geometry::Affine::translate(3, 4));
  EXPECT_EQ(block_scene.glyph_calls[0].brush, red);
}

// Drawn text rasterized: ink only inside the layout's box, the underline in the
// brush's colours, a gradient brush spread over layout space.
TEST(Drawing, TextRasterizesInsideItsBoxWithTheBrush) {
  auto& ts = shared_ts();
  const text::Layout layout =
      ts.layout("Capas", 48, std::nullopt, 0, 1.2f, false, std::nullopt, 400, true, false, 0, 0);
  const auto& run = layout.lines()[0].runs[0];
  const double ox = 12, oy = 8;
  // The canvas is the layout box plus a margin of ox on each side horizontally and oy on each side
  // vertically.
  const auto width = static_cast<std::uint32_t>(std::ceil(ox * 2 + layout.width()));
  const auto height = static_cast<std::uint32_t>(std::ceil(oy * 2 + layout.height()));
  const scene::Color white{1, 1, 1, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  // The gradient spans the run's width in layout space, so after the translation it still starts
  // at the run's left edge.
  const scene::Brush gradient = scene::Gradient::linear({run.offset, 0}, {run.offset + run.advance, 0},
                                                        {{0, red}, {1, blue}});
  scene::Scene recorded;
  brisole_text::draw_layout_brush_xf(recorded, layout, gradient, geometry::Affine::translate(ox, oy));
  scene::Rasterizer raster;
  const auto pixmap = raster.render(recorded, white, width, height);
  ASSERT_TRUE(pixmap) << pixmap.error().text;
  // The image is written only when the environment variable names a non-empty directory.
  if (const char* dir = std::getenv("VARNEL_TEST_ARTIFACTS"); dir && *dir) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(scene::write_png(*pixmap, (std::filesystem::path(dir) / "drawn_text.png").string()));
  }

  std::size_t inked = 0;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      if (pixmap->pixel(x, y) == std::array<std::uint8_t, 4>{255, 255, 255, 255}) continue;
      // Two pixels of slack around the translated box allow for antialiased edges.
      const bool inside = x + 2 >= ox && x <= ox + layout.width() + 2 && y + 2 >= oy && y <= oy + layout.height() + 2;
      EXPECT_TRUE(inside) << "ink at " << x << "," << y;
      ++inked;
    }
  // At size 48, more than a tenth of the canvas must be inked.
  EXPECT_GT(inked, width * height / 10);

  // The underline's middle row, near both of its ends: red on the left, blue on the right.
  const double top = oy + run.baseline - run.metrics.underline_offset;
  // The middle row of the underline: its top in canvas space plus half its thickness.
  const auto row = static_cast<std::uint32_t>(top + run.metrics.underline_size / 2);
  // Three and four pixels in from the run's ends, where the gradient is close to pure red and pure
  // blue.
  const auto left = pixmap->pixel(static_cast<std::uint32_t>(ox + run.offset + 3), row);
  const auto right = pixmap->pixel(static_cast<std::uint32_t>(ox + run.offset + run.advance - 4), row);
  EXPECT_GT(left[0], 200);
  EXPECT_LT(left[2], 100);
  EXPECT_GT(right[2], 200);
  EXPECT_LT(right[0], 100);
}

}  // namespace
