// Laying out a 2,000-word paragraph at 600 px: building (itemising, font choice,
// shaping), breaking again from the shaped text, and the typesetter's cached
// layout of it. The baseline is HarfBuzz shaping the same paragraph with one
// font and nothing else.
#include <hb.h>

#include <string>

#include <benchmark/benchmark.h>

#include "brisole_text/typesetter.h"
#include "text/builder.h"
#include "text/embedded.h"

namespace {

// Every benchmark here reads the same paragraph from one Setup, which setup() creates on its first
// call and then reuses. Setup puts the embedded Inter face ahead of the existing sans-serif
// families, so the ranged builder picks Inter and keeps the others as fallback. The HarfBuzz
// baseline shapes with Inter alone, on a face built straight from the same embedded bytes.
std::string paragraph() {
  static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                                "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                                "magna", "aliqua", "capa", "máscara", "pincel", "degradado", "selección"};
  std::string s;
  for (int i = 0; i < 2000; ++i) {
    // Words are joined by a space, and every 17th word (i = 17, 34, …) is preceded by ". "
    // instead; the first word gets no separator.
    if (i) s += (i % 17 == 0) ? ". " : " ";
    // The index cycles over the 24 words. For example, i = 3 gives (21 + 1) % 24 = 22, which is
    // "degradado". The accented words make the text multi-byte UTF-8.
    s += words[(i * 7 + i / 3) % (sizeof(words) / sizeof(words[0]))];
  }
  return s;
}

struct Setup {
  text::FontContext fonts;
  text::LayoutContext context;
  std::string text = paragraph();
  Setup() {
    auto& fc = fonts.collection;
    auto inter = fc.register_font(text::embedded::inter_regular());
    // Inter's ids come first so that it wins font selection, and the generic sans-serif families
    // are appended after it.
    std::vector<text::FamilyId> sans(inter.begin(), inter.end());
    for (auto id : fc.generic_family(text::GenericFamily::SansSerif)) sans.push_back(id);
    fc.set_generic_family(text::GenericFamily::SansSerif, sans);
  }
  text::Layout build() {
    auto b = context.ranged_builder(fonts, text);
    b.push_default(text::property::Size{14});
    return b.build();
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_HarfBuzzShapeOnly(benchmark::State& state) {
  const auto bytes = text::embedded::inter_regular();
  // In read-only mode the blob points at the embedded bytes rather than copying them, so `bytes`
  // must outlive the face and the font.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  const std::string& s = setup().text;
  for (auto _ : state) {
    // Clearing keeps the buffer's storage. Each iteration still pays for UTF-8 decoding and
    // guessing direction, script and language.
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, s.data(), static_cast<int>(s.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_HarfBuzzShapeOnly)->Unit(benchmark::kMicrosecond);

void BM_LayoutParagraph600(benchmark::State& state) {
  for (auto _ : state) {
    // The whole pipeline is timed on every iteration: itemising, font choice, shaping, line
    // breaking and alignment.
    text::Layout layout = setup().build();
    layout.break_all_lines(600.0f);
    layout.align(600.0f, text::Alignment::Start);
    benchmark::DoNotOptimize(layout.height());
  }
}
BENCHMARK(BM_LayoutParagraph600)->Unit(benchmark::kMicrosecond);

void BM_RelayoutShapedParagraph600(benchmark::State& state) {
  // The paragraph is shaped once, outside the loop, so only breaking and alignment are timed.
  text::Layout layout = setup().build();
  for (auto _ : state) {
    layout.break_all_lines(600.0f);
    layout.align(600.0f, text::Alignment::Start);
    benchmark::DoNotOptimize(layout.height());
  }
}
BENCHMARK(BM_RelayoutShapedParagraph600)->Unit(benchmark::kMicrosecond);

void BM_TypesetterFromCache600(benchmark::State& state) {
  brisole_text::Typesetter ts;
  const std::string& s = setup().text;
  auto lay = [&] { return ts.layout(s, 14, 600.0f, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0); };
  // This untimed first call fills the typesetter's cache, so every timed call finds its layout
  // there.
  lay();
  for (auto _ : state) benchmark::DoNotOptimize(lay().height());
}
BENCHMARK(BM_TypesetterFromCache600)->Unit(benchmark::kMicrosecond);

}  // namespace
