/*
 * Lays out strings into positioned glyph layouts, caches the plain ones, measures them and draws
 * them into a scene. Plain requests become a ShapeKey that is looked up in a two-generation
 * ShapeCache, and only a miss builds a layout through the engine's ranged builder. Clamped layouts
 * re-enter that cached path for each candidate string, while rich and coloured layouts skip the
 * cache and use their own layout context. Every build goes through push_base_style, then the
 * caller's extra styles, then finish, which adds emoji families, breaks lines and aligns them.
 * Each thread's measuring typesetter lives behind raw thread-locals that a Borrow guard hands out
 * one user at a time.
 */
#include "brisole_text/typesetter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "geometry/hasher.h"
#include "text/embedded.h"
#include "text/segment.h"

namespace brisole_text {
namespace {

constexpr std::string_view liberation_mono = "Liberation Mono";
constexpr std::string_view ellipsis_text = "\xE2\x80\xA6";  // U+2026

// Combines two draws, the first shifted into the high 32 bits, so each map gets its own hash seed.
std::uint64_t random_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Comparing bit patterns keeps equality consistent with a hash of float bits: a NaN key equals
// itself, and 0.0 and -0.0 are different keys.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Any code outside the four known ones falls back to Start, so code 7 lays out like code 0.
text::Alignment engine_alignment(std::uint8_t code) {
  switch (code) {
    case Alignment::Centre: return text::Alignment::Middle;
    case Alignment::End: return text::Alignment::End;
    case Alignment::Justify: return text::Alignment::Justified;
    default: return text::Alignment::Start;
  }
}

text::Brush engine_brush(const RunBrush& b) { return {b.r, b.g, b.b, b.a}; }
RunBrush run_brush(const text::Brush& b) { return {b.r, b.g, b.b, b.a}; }

// Continuation bytes have the form 10xxxxxx.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Start of the last code point of non-empty `s` (a lone continuation byte counts as one).
std::size_t last_char_start(std::string_view s) {
  // Steps back over at most three continuation bytes, the longest tail a UTF-8 sequence can have.
  // For "aé" (61 C3 A9), `at` moves from 2 to 1, decoding from 1 reaches the end, and 1 is
  // returned. If decoding stops short, the last byte is treated as its own character.
  std::size_t at = s.size() - 1;
  const std::size_t floor = s.size() >= 4 ? s.size() - 4 : 0;
  while (at > floor && is_continuation(s[at])) --at;
  std::size_t probe = at;
  text::next_code_point(s, probe);
  return probe == s.size() ? at : s.size() - 1;
}

// Drops trailing white-space code points one at a time, and stops on an empty string or the first
// other character.
void trim_trailing_white_space(std::string& s) {
  while (!s.empty()) {
    const std::size_t at = last_char_start(s);
    std::size_t probe = at;
    if (!text::is_white_space(text::next_code_point(s, probe))) break;
    s.resize(at);
  }
}

// Moves `cut` back until it does not split a UTF-8 sequence.
std::size_t char_boundary_at_or_before(std::string_view s, std::size_t cut) {
  // Clamping first means a cut past the end returns the size. A cut at the size is already a
  // boundary, so the loop skips it.
  cut = std::min(cut, s.size());
  while (cut > 0 && cut < s.size() && is_continuation(s[cut])) --cut;
  return cut;
}

}  // namespace

// Compares every field the hasher writes, floats by bits, so equal keys always hash alike.
bool ShapeKey::operator==(const ShapeKey& o) const {
  const bool widths = max_width.has_value() == o.max_width.has_value() &&
                      (!max_width || same_bits(*max_width, *o.max_width));
  return text == o.text && family == o.family && features == o.features && variations == o.variations && widths &&
         same_bits(font_size, o.font_size) && same_bits(line_height, o.line_height) && same_bits(weight, o.weight) &&
         same_bits(letter_spacing, o.letter_spacing) && same_bits(word_spacing, o.word_spacing) &&
         same_bits(stretch, o.stretch) && italic == o.italic && underline == o.underline &&
         strikethrough == o.strikethrough && break_anywhere == o.break_anywhere && alignment == o.alignment;
}

// Length prefixes keep field boundaries apart, so ("ab", "c") and ("a", "bc") hash differently.
// The presence bytes separate an absent family or width from an empty or zero one.
std::size_t ShapeKeyHash::operator()(const ShapeKey& k) const {
  geometry::Hasher64 h(seed);
  auto string = [&](std::string_view s) {
    h.write_len(s.size());
    h.write(s);
  };
  string(k.text);
  h.write_u8(k.family.has_value());
  if (k.family) string(*k.family);
  string(k.features);
  string(k.variations);
  h.write_u8(k.max_width.has_value());
  if (k.max_width) h.write_f32(*k.max_width);
  for (float f : {k.font_size, k.line_height, k.weight, k.letter_spacing, k.word_spacing, k.stretch}) h.write_f32(f);
  // The four flags are packed into one byte: italic is bit 0 and break_anywhere is bit 3.
  h.write_u8(static_cast<std::uint8_t>(k.italic | k.underline << 1 | k.strikethrough << 2 | k.break_anywhere << 3));
  h.write_u8(k.alignment);
  return static_cast<std::size_t>(h.finish());
}

// Each new map gets a fresh random seed, so clearing or turning over a generation also reseeds its
// hashing.
ShapeCache::Map ShapeCache::fresh_map() { return Map(0, ShapeKeyHash{random_seed()}); }

ShapeCache::ShapeCache() : current_(fresh_map()), previous_(fresh_map()) {}

// The emptiness check skips hashing into a fresh generation. A pointer into `previous_` is never
// returned, because any hit there is first moved into `current_`. Callers copy the layout straight
// away.
const text::Layout* ShapeCache::find(const ShapeKey& key) {
  if (!current_.empty())
    if (auto it = current_.find(key); it != current_.end()) return &it->second;
  // Extracting the node moves the stored key and layout without copying them.
  auto node = previous_.extract(key);
  if (node.empty()) return nullptr;
  // A layout used again leaves the old generation; this move never turns one over.
  return &current_.insert(std::move(node)).position->second;
}

// When `current_` already holds 512 entries, the oldest generation is dropped and the new entry
// starts a map of size 1. Because promotions in find can push `current_` past the limit, the test
// is >= and not ==.
const text::Layout& ShapeCache::store(ShapeKey key, text::Layout layout) {
  if (current_.size() >= limit) {
    previous_ = std::move(current_);
    current_ = fresh_map();
  }
  // The same key stored twice replaces the earlier layout instead of adding a second entry.
  return current_.insert_or_assign(std::move(key), std::move(layout)).first->second;
}

void ShapeCache::clear() {
  current_ = fresh_map();
  previous_ = fresh_map();
}

// Inter is placed at the front of the sans-serif list, and the collection's earlier sans-serif
// families follow it without repeats. DejaVu Sans becomes a fallback under the "Zyyy" key.
Typesetter::Typesetter() {
  text::FontCollection& fc = fonts_.collection;
  const auto inter = fc.register_font(text::embedded::inter_regular());
  std::vector<text::FamilyId> sans(inter.begin(), inter.end());
  for (text::FamilyId id : fc.generic_family(text::GenericFamily::SansSerif))
    if (std::find(sans.begin(), sans.end(), id) == sans.end()) sans.push_back(id);
  fc.set_generic_family(text::GenericFamily::SansSerif, std::move(sans));
  const auto dejavu = fc.register_font(text::embedded::dejavu_sans());
  fc.append_fallback_families("Zyyy", dejavu);
  fc.register_font(text::embedded::liberation_mono());

  // Runs after every registration so the stack can see all the families registered here.
  mono_stack_ = mono_stack_from(familias_disponibles());
}

// For families {"Foo Nerd Font", "Bar Nerd Font Mono"}, the second ranks 0 and wins, giving
// "Liberation Mono, Bar Nerd Font Mono". Names that do not contain "Nerd Font" are never chosen.
std::string Typesetter::mono_stack_from(std::span<const std::string> families) {
  auto rank = [](std::string_view name) {
    if (name.ends_with("Nerd Font Mono")) return 0;
    if (name.ends_with("Nerd Font")) return 1;
    return 2;
  };
  const std::string* best = nullptr;
  for (const std::string& name : families) {
    if (name.find("Nerd Font") == std::string::npos) continue;
    if (!best || std::make_pair(rank(name), std::string_view(name)) < std::make_pair(rank(*best), std::string_view(*best)))
      best = &name;
  }
  std::string stack(liberation_mono);
  if (best) stack += ", " + *best;
  return stack;
}

void Typesetter::push_base_style(text::RangedBuilder& builder, float size, float line_height, float weight,
                                 bool italic, std::optional<std::string_view> family, bool underline,
                                 bool strikethrough) const {
  builder.push_default(text::property::Size{size});
  builder.push_default(text::property::LineHeight{line_height});
  builder.push_default(text::property::Weight{weight});
  if (italic) builder.push_default(text::property::Slant{text::FontStyle::Italic});
  if (family) {
    // Only a byte-exact match is swapped for the stack, so "liberation mono" is passed through
    // unchanged.
    const std::string_view list = *family == liberation_mono ? std::string_view(mono_stack_) : *family;
    builder.push_default(text::property::Family{text::parse_font_stack(list)});
  }
  if (underline) builder.push_default(text::property::Underline{true});
  if (strikethrough) builder.push_default(text::property::Strikethrough{true});
}

// The emoji family is pushed after the caller's styles. Lines must be broken before they are
// aligned, because alignment works on finished lines.
text::Layout Typesetter::finish(text::RangedBuilder& builder, std::string_view str, std::optional<float> max_width,
                                std::uint8_t alignment) {
  empujar_familia_emoji(builder, str);
  text::Layout layout = builder.build();
  layout.break_all_lines(max_width);
  // Without a width limit, lines are aligned within the layout's own width. Centred lines of
  // widths 100 and 60 therefore shift the second one by 20.
  layout.align(max_width ? max_width : std::optional<float>(layout.width()), engine_alignment(alignment));
  return layout;
}

text::Layout Typesetter::layout(std::string_view str, float size, std::optional<float> max_width,
                                std::uint8_t alignment, float line_height, bool italic,
                                std::optional<std::string_view> family, float weight, bool underline,
                                bool strikethrough, float letter_spacing, float word_spacing) {
  // The defaults here are no break-anywhere, no features or variations, and a stretch of 100
  // (normal width).
  return layout_inner(str, size, max_width, alignment, line_height, italic, family, weight, underline, strikethrough,
                      letter_spacing, word_spacing, false, {}, {}, 100.0f);
}

text::Layout Typesetter::layout_inner(std::string_view str, float size, std::optional<float> max_width,
                                      std::uint8_t alignment, float line_height, bool italic,
                                      std::optional<std::string_view> family, float weight, bool underline,
                                      bool strikethrough, float letter_spacing, float word_spacing,
                                      bool break_anywhere, std::string_view features, std::string_view variations,
                                      float stretch) {
  // The key owns copies of every string, so cached entries never point into the caller's memory.
  ShapeKey key{std::string(str),
               family ? std::optional<std::string>(std::string(*family)) : std::nullopt,
               std::string(features),
               std::string(variations),
               max_width,
               size,
               line_height,
               weight,
               letter_spacing,
               word_spacing,
               stretch,
               italic,
               underline,
               strikethrough,
               break_anywhere,
               alignment};
  // A hit is returned as a copy, leaving the cached layout untouched.
  if (const text::Layout* hit = cache_.find(key)) return *hit;

  auto builder = plain_.ranged_builder(fonts_, str, 1.0f, true);
  push_base_style(builder, size, line_height, weight, italic, family, underline, strikethrough);
  // Only non-default properties are pushed, so default requests build the same style as a bare
  // base style.
  if (letter_spacing != 0.0f) builder.push_default(text::property::LetterSpacing{letter_spacing});
  if (word_spacing != 0.0f) builder.push_default(text::property::WordSpacing{word_spacing});
  if (break_anywhere) builder.push_default(text::property::Wrap{text::OverflowWrap::Anywhere});
  if (!features.empty()) builder.push_default(text::property::Features{text::parse_font_features(features)});
  if (!variations.empty()) builder.push_default(text::property::Variations{text::parse_font_variations(variations)});
  // A stretch within 0.01 of 100 is treated as normal width, although the key still tells them
  // apart by bits. A stretch of 75 pushes Width 0.75.
  if (std::fabs(stretch - 100.0f) > 0.01f) builder.push_default(text::property::Width{stretch / 100.0f});
  text::Layout made = finish(builder, str, max_width, alignment);
  return cache_.store(std::move(key), std::move(made));
}

text::Layout Typesetter::layout_clamped(std::string_view str, float size, std::optional<float> max_width,
                                        std::uint8_t alignment, float line_height, bool italic,
                                        std::optional<std::string_view> family, float weight, bool underline,
                                        bool strikethrough, float letter_spacing, float word_spacing,
                                        bool break_anywhere, std::string_view features, std::string_view variations,
                                        float stretch, std::optional<std::size_t> max_lines, bool ellipsis) {
  auto lay = [&](std::string_view s) {
    return layout_inner(s, size, max_width, alignment, line_height, italic, family, weight, underline, strikethrough,
                        letter_spacing, word_spacing, break_anywhere, features, variations, stretch);
  };
  // The full text is laid out first, through the cache. `n - 1` below is a valid index, because
  // this text has more than `n` lines and `n` is at least 1.
  text::Layout whole = lay(str);
  if (!max_lines || *max_lines == 0 || whole.lines().size() <= *max_lines) return whole;
  const std::size_t n = *max_lines;
  // Keeps the bytes up to the end of line `n`, snapped back to a character start. With max_lines 2
  // and five lines, the first two lines' text is kept.
  std::string kept(str.substr(0, char_boundary_at_or_before(str, whole.lines()[n - 1].text_end)));
  // Removes the white space that ended line `n`, so the ellipsis follows the last visible
  // character.
  trim_trailing_white_space(kept);
  if (!ellipsis) return lay(kept);
  // Each pass removes one code point and any white space it exposes, so the loop ends. Once `kept`
  // is empty, the ellipsis alone is returned even if it does not fit. Every candidate becomes its
  // own cache entry.
  for (;;) {
    text::Layout candidate = lay(kept + std::string(ellipsis_text));
    if (kept.empty() || candidate.lines().size() <= n) return candidate;
    kept.resize(last_char_start(kept));
    trim_trailing_white_space(kept);
  }
}

text::Layout Typesetter::layout_spans(std::string_view str, float size, RunBrush base, float weight,
                                      float line_height, bool italic, std::optional<std::string_view> family,
                                      bool underline, bool strikethrough, std::span<const TextSpan> spans,
                                      std::optional<float> max_width, std::uint8_t alignment) {
  // Uses the coloured context, separate from the plain one, and caches nothing, because spans are
  // not part of ShapeKey.
  auto builder = coloured_.ranged_builder(fonts_, str, 1.0f, true);
  push_base_style(builder, size, line_height, weight, italic, family, underline, strikethrough);
  builder.push_default(text::property::Paint{engine_brush(base)});
  for (const TextSpan& span : spans) {
    // A span of [3, 3), or one ending at 10 in an 8-byte text, is skipped whole.
    if (!(span.start < span.end && span.end <= str.size())) continue;
    const std::size_t s = span.start, e = span.end;
    if (span.size) builder.push(text::property::Size{*span.size}, s, e);
    if (span.weight) builder.push(text::property::Weight{*span.weight}, s, e);
    // An italic of false pushes an upright slant, overriding an italic base style on that range.
    if (span.italic)
      builder.push(text::property::Slant{*span.italic ? text::FontStyle::Italic : text::FontStyle::Normal}, s, e);
    if (span.family) builder.push(text::property::Family{text::parse_font_stack(*span.family)}, s, e);
    if (span.brush) builder.push(text::property::Paint{engine_brush(*span.brush)}, s, e);
    if (span.underline) builder.push(text::property::Underline{*span.underline}, s, e);
    if (span.strikethrough) builder.push(text::property::Strikethrough{*span.strikethrough}, s, e);
  }
  return finish(builder, str, max_width, alignment);
}

text::Layout Typesetter::layout_runs(std::string_view str, float size, RunBrush base, std::span<const ColorRun> runs,
                                     std::uint8_t alignment, float line_height, float weight, bool underline,
                                     bool strikethrough, std::optional<std::string_view> family) {
  auto builder = coloured_.ranged_builder(fonts_, str, 1.0f, true);
  // Italic is always off here. Because nullopt is passed as the width, lines never wrap, and
  // alignment works within the layout's own width.
  push_base_style(builder, size, line_height, weight, false, family, underline, strikethrough);
  builder.push_default(text::property::Paint{engine_brush(base)});
  for (const ColorRun& run : runs)
    if (run.start < run.end && run.end <= str.size())
      builder.push(text::property::Paint{engine_brush(run.color)}, run.start, run.end);
  return finish(builder, str, std::nullopt, alignment);
}

// The collection keys its families by their ASCII-lowered names.
bool Typesetter::hay_familia(std::string_view name) const { return fonts_.collection.family_id(name).has_value(); }

// True exactly when the emoji generic family lists at least one family.
bool Typesetter::hay_fuente_de_emoji() const {
  return !fonts_.collection.generic_family(text::GenericFamily::Emoji).empty();
}

std::vector<std::string> Typesetter::familias_disponibles() const {
  const text::FontCollection& fc = fonts_.collection;
  std::vector<std::string> names;
  // Several ids can share a name, which is why the names are de-duplicated after sorting.
  for (text::FamilyId id = 0; id < fc.family_count(); ++id) names.emplace_back(fc.family_name(id));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Only the cache is emptied. Layouts already returned are copies and keep their old shaping.
text::FontContext& Typesetter::font_context_mut() {
  cache_.clear();
  return fonts_;
}

std::vector<std::pair<std::size_t, std::size_t>> rangos_emoji(std::string_view str) { return text::rangos_emoji(str); }

// Each emoji cluster gets the generic emoji family, taking precedence over the base family on
// those bytes.
void empujar_familia_emoji(text::RangedBuilder& builder, std::string_view str) {
  for (const auto& [start, end] : rangos_emoji(str))
    builder.push(text::property::Family{{text::GenericFamily::Emoji}}, start, end);
}

bool emoji::presentacion_emoji(char32_t c) { return text::emoji::presentacion_emoji(c); }

namespace {

// The measuring typesetter of each thread. The state lives in trivially
// destructible thread-locals so that it can still be read while the thread's
// other thread-locals are being destroyed.
enum class CellState : std::uint8_t { Fresh, Live, Dead };
// Plain pointers, bools and enums have trivial destructors, so they stay readable while CellOwner
// is being destroyed.
thread_local Typesetter* cell_typesetter = nullptr;
thread_local bool cell_borrowed = false;
thread_local CellState cell_state = CellState::Fresh;

struct CellOwner {
  ~CellOwner() {
    // The state becomes Dead before the delete, so a borrow made during teardown builds a private
    // typesetter instead of reviving the freed one.
    cell_state = CellState::Dead;
    delete cell_typesetter;
    cell_typesetter = nullptr;
  }
};
thread_local CellOwner cell_owner;

}  // namespace

// There are three cases. During teardown or a nested borrow, a private typesetter is built and
// freed with this guard. On a thread's first use, the shared typesetter is created. Otherwise the
// existing one is lent. A private typesetter registers every embedded font again, so nested use is
// costly.
MEASURE_TS::Borrow::Borrow() {
  if (cell_state == CellState::Dead || cell_borrowed) {
    own_ = std::make_unique<Typesetter>();
    typesetter_ = own_.get();
    return;
  }
  if (!cell_typesetter) {
    [[maybe_unused]] CellOwner& owner = cell_owner;  // registers the clean-up at thread end
    // Created with `new` because the owning thread-local must stay a trivially destructible
    // pointer.
    cell_typesetter = new Typesetter();
    cell_state = CellState::Live;
  }
  cell_borrowed = true;
  shared_ = true;
  typesetter_ = cell_typesetter;
}

MEASURE_TS::Borrow::~Borrow() {
  // Only a shared borrow clears the flag. A private typesetter is freed by `own_`.
  if (shared_) cell_borrowed = false;
}

float text_width_with(Typesetter& typesetter, std::string_view str, float size) {
  // Empty text returns 0 without building a layout or adding a cache entry.
  if (str.empty()) return 0.0f;
  return typesetter
      .layout_inner(str, size, std::nullopt, Alignment::Start, 1.2f, false, std::nullopt, 400.0f, false, false, 0.0f,
                    0.0f, false, {}, {}, 100.0f)
      .width();
}

float text_width(std::string_view str, float size) {
  // The early return also avoids borrowing, and possibly creating, the thread's typesetter.
  if (str.empty()) return 0.0f;
  return MEASURE_TS::with([&](Typesetter& ts) { return text_width_with(ts, str, size); });
}

// Only text, family, size, width, alignment, line height and italic come from the block. Weight is
// 400 and there are no decorations, so equal blocks share one cache entry.
text::Layout layout_block(Typesetter& typesetter, const TextBlock& block) {
  std::optional<std::string_view> family;
  if (block.family) family = *block.family;
  return typesetter.layout_inner(block.text, block.size, block.max_width, block.align, block.line_height,
                                 block.italic, family, 400.0f, false, false, 0.0f, 0.0f, false, {}, {}, 100.0f);
}

std::pair<float, float> measure(Typesetter& typesetter, const TextBlock& block) {
  const text::Layout layout = layout_block(typesetter, block);
  // Both values come from the laid-out result, so they include wrapping at `max_width`.
  return {layout.width(), layout.height()};
}

namespace {

// Layout space is the layout's own: x from its left edge, y down from its top.
// Without `brush`, each run is drawn in its own colour.
void draw_runs(scene::Scene& scene, const text::Layout& layout, const scene::Brush* brush,
               const geometry::Affine& transform) {
  // One buffer is reused for every run to avoid reallocating.
  std::vector<glyph::Glyph> glyphs;
  for (const text::Line& line : layout.lines()) {
    for (const text::GlyphRun& run : line.runs) {
      const scene::Brush own = run_brush(run.style.brush);
      const scene::Brush& paint = brush ? *brush : own;
      // A run without a font draws no glyphs but can still be underlined or struck through.
      if (run.font) {
        glyphs.clear();
        // Each glyph is placed at the run's x offset and baseline plus its own offsets, in layout
        // space.
        for (const glyph::Glyph& g : run.glyphs) glyphs.push_back({g.id, run.offset + g.x, run.baseline + g.y});
        scene.draw_glyphs(run.font, run.font_size, transform, paint, geometry::FillRule::NonZero, glyphs);
      }
      // The decoration's own offset and size win over the font metrics. With a baseline of 20,
      // offset 2 and size 1, the bar spans y 18 to 19 across the run's advance.
      auto decorate = [&](const text::Decoration& d, float font_offset, float font_size) {
        if (!d.enabled) return;
        const float offset = d.offset.value_or(font_offset);
        const float size = d.size.value_or(font_size);
        const float top = run.baseline - offset;
        scene.fill(geometry::FillRule::NonZero, transform, paint, std::nullopt,
                   geometry::Rect{run.offset, top, run.offset + run.advance, top + size});
      };
      decorate(run.style.underline, run.metrics.underline_offset, run.metrics.underline_size);
      decorate(run.style.strikethrough, run.metrics.strikethrough_offset, run.metrics.strikethrough_size);
    }
  }
}

}  // namespace

void draw_layout_brush_xf(scene::Scene& scene, const text::Layout& layout, const scene::Brush& brush,
                          const geometry::Affine& transform) {
  draw_runs(scene, layout, &brush, transform);
}

void draw_layout_xf(scene::Scene& scene, const text::Layout& layout, RunBrush color,
                    const geometry::Affine& transform) {
  // The RunBrush becomes a solid scene brush, and every run is painted in it.
  draw_layout_brush_xf(scene, layout, color, transform);
}

void draw_layout(scene::Scene& scene, const text::Layout& layout, RunBrush color, double x, double y) {
  draw_layout_brush_xf(scene, layout, color, geometry::Affine::translate(x, y));
}

void draw_layout_runs_xf(scene::Scene& scene, const text::Layout& layout, const geometry::Affine& transform) {
  draw_runs(scene, layout, nullptr, transform);
}

void draw_layout_runs(scene::Scene& scene, const text::Layout& layout, double x, double y) {
  draw_layout_runs_xf(scene, layout, geometry::Affine::translate(x, y));
}

// Lays the block out again through the cached path, then draws it in the block's colour at its
// origin.
void draw_block(scene::Scene& scene, Typesetter& typesetter, const TextBlock& block) {
  const text::Layout layout = layout_block(typesetter, block);
  draw_layout_brush_xf(scene, layout, block.color,
                       geometry::Affine::translate(block.origin.first, block.origin.second));
}

}  // namespace brisole_text
