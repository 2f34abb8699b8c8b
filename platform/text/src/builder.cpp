/*
 * Turns UTF-8 text and ranged style pushes into a Layout. It resolves a style per byte segment,
 * finds grapheme and break boundaries, gives each grapheme a script and a font, groups graphemes
 * into items and shapes each item with HarfBuzz into clusters of glyphs. A LayoutContext owns the
 * analyzer, the Analysis it fills and one HarfBuzz buffer, and every build from its builders
 * reuses them. A RangedBuilder collects default and ranged properties, and build() turns them into
 * shared LayoutData. The returned layout is broken only at hard breaks.
 */
#include "text/builder.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "analysis.h"
#include "base/fatal.h"
#include "collection.h"
#include "layout_data.h"
#include "text/segment.h"

namespace text {
namespace detail {

// State shared by every build of one context: the break analyzer, the Analysis it fills
// (overwritten by each build) and a HarfBuzz buffer cleared before each item is shaped. If the
// buffer fails to allocate, the process stops.
struct ContextState {
  Analyzer analyzer;
  Analysis analysis;
  hb_buffer_t* buffer = nullptr;
  ContextState() : buffer(hb_buffer_create()) {
    if (!hb_buffer_allocation_successful(buffer)) base::fatal("hb buffer");
  }
  ~ContextState() { hb_buffer_destroy(buffer); }
};

namespace {

// Line-ending code points: LF, CR, VT, FF, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR. A grapheme
// is tested by its first code point, so CR LF is one newline grapheme.
bool is_newline(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Common, inherited and unknown carry no script of their own and take one from neighbouring text.
bool is_real_script(std::string_view s) { return s != "Zyyy" && s != "Zinh" && s != "Zzzz"; }

// Style variations as (tag, value) pairs sorted by tag, then value, the form the font collection
// is given.
std::vector<std::pair<std::uint32_t, float>> variation_list(const Style& style) {
  std::vector<std::pair<std::uint32_t, float>> out;
  for (const FontVariation& v : style.variations) out.emplace_back(v.tag, v.value);
  std::sort(out.begin(), out.end());
  return out;
}

// Fills an item's size and metrics in pixels. With a font, face units are scaled by font_size /
// units_per_em: at 16 px with 2048 units per em, an ascent of 1900 units becomes 14.84 px. Without
// a font the metrics are fixed fractions of the size: at 20 px, ascent 16, descent 4, underline at
// -2 and strikethrough at 6, both 1 px thick.
Item make_item(const Choice& choice, std::uint32_t style_index, const Style& style, bool rtl) {
  Item item;
  item.font = choice.font;
  item.style = style_index;
  item.size = style.font_size;
  item.rtl = rtl;
  const float size = style.font_size;
  if (choice.font) {
    const FaceMetrics& m = choice.font->face().metrics();
    const float s = size / m.units_per_em;
    item.ascent = m.ascent * s;
    item.descent = m.descent * s;
    item.decorations = {m.underline_offset * s, m.underline_size * s, m.strikethrough_offset * s,
                        m.strikethrough_size * s};
  } else {
    item.ascent = size * 0.8f;
    item.descent = size * 0.2f;
    item.decorations = {-size * 0.1f, size / 20, size * 0.3f, size / 20};
  }
  return item;
}

}  // namespace
}  // namespace detail

LayoutContext::LayoutContext() : state_(std::make_unique<detail::ContextState>()) {}
LayoutContext::~LayoutContext() = default;

RangedBuilder LayoutContext::ranged_builder(FontContext& fonts, std::string_view utf8, float display_scale,
                                            bool quantize) {
  return RangedBuilder(*this, fonts, utf8, display_scale, quantize);
}

// A scale that is zero, negative, NaN or infinite becomes 1, since every size and spacing is
// multiplied by it in build().
RangedBuilder::RangedBuilder(LayoutContext& context, FontContext& fonts, std::string_view utf8, float scale,
                             bool quantize)
    : context_(context), fonts_(fonts), text_(utf8), scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0f),
      quantize_(quantize) {}

// Defaults are applied at once, so a later default push of the same property replaces an earlier
// one; ranged pushes are layered over them in build().
void RangedBuilder::push_default(StyleProperty property) { text::apply(defaults_, property); }

// Ranges are half-open byte ranges; the end is clamped to the text and empty or inverted ranges
// are dropped, so every stored range lies inside the text.
void RangedBuilder::push(StyleProperty property, std::size_t start, std::size_t end) {
  end = std::min(end, text_.size());
  if (start >= end) return;
  ranged_.push_back({std::move(property), start, end});
}

// Writes into the context's shared Analysis and HarfBuzz buffer, so two builds on the same context
// cannot overlap.
Layout RangedBuilder::build() {
  using namespace detail;
  auto data = std::make_shared<LayoutData>();
  data->text = text_;
  data->quantize = quantize_;
  const std::string& str = data->text;
  CollectionState& fonts = fonts_.collection.state();

  // Repairs a style and applies the display scale. A non-positive or non-finite size becomes 16,
  // and sizes are capped at 100000 before scaling, so 24 at scale 2 gives 48. A bad line height
  // becomes 1.2 and bad spacings 0. Weight is clamped to 1..1000 (NaN gives 400), width to 0.5..2
  // (NaN gives 1), and an empty family list becomes sans-serif.
  auto finish_style = [&](Style s) {
    if (!(s.font_size > 0) || !std::isfinite(s.font_size)) s.font_size = 16;
    s.font_size = std::min(s.font_size, 100000.0f) * scale_;
    if (!(s.line_height >= 0) || !std::isfinite(s.line_height)) s.line_height = 1.2f;
    if (!std::isfinite(s.letter_spacing)) s.letter_spacing = 0;
    if (!std::isfinite(s.word_spacing)) s.word_spacing = 0;
    s.letter_spacing *= scale_;
    s.word_spacing *= scale_;
    s.font.weight = std::isfinite(s.font.weight) ? std::clamp(s.font.weight, 1.0f, 1000.0f) : 400.0f;
    s.font.width = std::isfinite(s.font.width) ? std::clamp(s.font.width, 0.5f, 2.0f) : 1.0f;
    if (s.family.empty()) s.family = {GenericFamily::SansSerif};
    return s;
  };

  // Style segments: between any two range ends the same pushes apply, in push order.
  std::vector<std::size_t> bounds = {0, str.size()};
  // Every range end is a boundary. For a 10-byte text with pushes over [2,5) and [4,8), the sorted
  // unique bounds 0,2,4,5,8,10 give segments [0,2), [2,4), [4,5), [5,8) and [8,10).
  for (const auto& r : ranged_) {
    bounds.push_back(r.start);
    bounds.push_back(r.end);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  struct Segment {
    std::size_t start, end;
    std::uint32_t style;
  };
  std::vector<Segment> segments;
  data->styles.push_back(finish_style(defaults_));
  // Each segment starts from the defaults and applies, in push order, every push that covers it,
  // so a later push wins. Equal finished styles share one index, found by linear search, and index
  // 0 is always the finished defaults. Neighbouring segments with the same index merge. An empty
  // text leaves one bound and no segments.
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    Style s = defaults_;
    for (const auto& r : ranged_)
      if (r.start <= bounds[b] && r.end >= bounds[b + 1]) text::apply(s, r.property);
    s = finish_style(std::move(s));
    auto it = std::find(data->styles.begin(), data->styles.end(), s);
    const auto index = static_cast<std::uint32_t>(it - data->styles.begin());
    if (it == data->styles.end()) data->styles.push_back(std::move(s));
    if (!segments.empty() && segments.back().style == index)
      segments.back().end = bounds[b + 1];
    else
      segments.push_back({bounds[b], bounds[b + 1], index});
  }

  // The shared Analysis is overwritten here, so the break table is copied for the layout to keep.
  Analysis& analysis = context_.state_->analysis;
  context_.state_->analyzer.analyze(str, analysis);
  data->breaks = analysis.breaks;

  {
    // An item for the default style, built for a space in Latin script and left to right, kept
    // apart from the text's items.
    const Style& s = data->styles[0];
    const char32_t space[] = {U' '};
    data->empty_item = make_item(fonts.choose(s.family, s.font, space, "Latn", variation_list(s)), 0, s, false);
  }

  // Graphemes, each with its style, script and font.
  struct Grapheme {
    std::size_t start, end;
    std::uint32_t style;
    std::string_view script;
    bool newline;
    const std::shared_ptr<const FontInstance>* font;  // owned by `chosen` below
  };
  std::vector<Grapheme> graphemes;
  graphemes.reserve(analysis.graphemes.size());
  data->clusters.reserve(analysis.graphemes.size());
  data->glyphs.reserve(analysis.graphemes.size());
  std::vector<char32_t> chars;
  std::size_t segment = 0;
  // Graphemes come in text order, so the segment index only moves forward. A grapheme's script is
  // that of its first character with a real script, else Zyyy.
  for (std::size_t g = 0; g + 1 < analysis.graphemes.size(); ++g) {
    Grapheme gr{analysis.graphemes[g], analysis.graphemes[g + 1], 0, "Zyyy", false, nullptr};
    while (segment + 1 < segments.size() && segments[segment].end <= gr.start) ++segment;
    gr.style = segments.empty() ? 0 : segments[segment].style;
    chars.clear();
    for (std::size_t at = gr.start; at < gr.end;) chars.push_back(next_code_point(str, at));
    gr.newline = is_newline(chars[0]);
    for (char32_t c : chars) {
      std::string_view s = script_code(c);
      if (is_real_script(s)) {
        gr.script = s;
        break;
      }
    }
    graphemes.push_back(gr);
  }
  // Common and inherited characters take the script of the text around them.
  std::string_view last = "Zyyy";
  // The forward pass gives common and inherited graphemes the script before them. The backward
  // pass then only reaches those at the start, which take the script after them. In "12 abc" the
  // digits and the space become Latn. A text with no real script stays Zyyy.
  for (auto& gr : graphemes) {
    if (is_real_script(gr.script)) last = gr.script;
    else if (is_real_script(last)) gr.script = last;
  }
  last = "Zyyy";
  for (auto it = graphemes.rbegin(); it != graphemes.rend(); ++it) {
    if (is_real_script(it->script)) last = it->script;
    else it->script = last;
  }

  // Font choice per grapheme, remembered per style, script and characters.
  struct Key {
    std::uint32_t style;
    std::string_view script;
    std::u32string chars;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::u32string>()(k.chars) ^ (std::hash<std::string_view>()(k.script) * 31) ^ (k.style * 131);
    }
  };
  // Each distinct style, script and character sequence asks the collection once per build. gr.font
  // points at the map's value, which stays in place as more keys are added, because unordered_map
  // does not move its elements on rehash.
  std::unordered_map<Key, std::shared_ptr<const FontInstance>, KeyHash> chosen;
  std::vector<std::vector<std::pair<std::uint32_t, float>>> variations;
  for (const Style& s : data->styles) variations.push_back(variation_list(s));
  for (auto& gr : graphemes) {
    Key key{gr.style, gr.script, {}};
    // Line separators are keyed as a single space, so they get the space's font and their item
    // gets that font's metrics.
    if (gr.newline) {
      key.chars = U" ";
    } else {
      for (std::size_t at = gr.start; at < gr.end;) key.chars.push_back(next_code_point(str, at));
    }
    auto it = chosen.find(key);
    if (it == chosen.end()) {
      const Style& s = data->styles[gr.style];
      Choice c = fonts.choose(s.family, s.font, key.chars, gr.script, variations[gr.style]);
      it = chosen.emplace(std::move(key), c.font).first;
    }
    gr.font = &it->second;
  }

  // Items: maximal runs of graphemes alike in style, font and script; a line
  // separator is an item of its own and is not shaped.
  hb_buffer_t* buffer = context_.state_->buffer;
  // An item grows while the next grapheme is no newline and has the same style, script and font
  // pointer; a newline grapheme always stands alone.
  for (std::size_t g = 0; g < graphemes.size();) {
    std::size_t e = g + 1;
    if (!graphemes[g].newline)
      while (e < graphemes.size() && !graphemes[e].newline && graphemes[e].style == graphemes[g].style &&
             *graphemes[e].font == *graphemes[g].font && graphemes[e].script == graphemes[g].script)
        ++e;
    const Grapheme& first = graphemes[g];
    const Style& style = data->styles[first.style];
    const std::size_t start = first.start, end = graphemes[e - 1].end;
    const hb_script_t script = hb_script_from_string(first.script.data(), static_cast<int>(first.script.size()));
    // Direction comes only from the item's script: an Arabic item is shaped right to left and a
    // Latin one left to right.
    const bool rtl = hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
    const auto item_index = static_cast<std::uint32_t>(data->items.size());
    const std::shared_ptr<const FontInstance>& font = *first.font;
    data->items.push_back(make_item({font}, first.style, style, rtl));

    // Line separators, and text no font could draw, become glyphless clusters, one per grapheme,
    // each starting at the current glyph end; a line separator counts as whitespace.
    if (first.newline || !font) {
      for (std::size_t k = g; k < e; ++k) {
        ShapedCluster c;
        c.start = graphemes[k].start;
        c.end = graphemes[k].end;
        c.item = item_index;
        c.glyph_start = static_cast<std::uint32_t>(data->glyphs.size());
        c.newline = graphemes[k].newline;
        c.whitespace = c.newline;
        data->clusters.push_back(c);
      }
      g = e;
      continue;
    }

    hb_buffer_clear_contents(buffer);
    // The whole text goes in, with only the item's range marked for shaping, so HarfBuzz sees the
    // text around it as context. Cluster values come out as byte offsets into the text.
    hb_buffer_add_utf8(buffer, str.data(), static_cast<int>(str.size()), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_language(buffer, hb_language_get_default());
    std::vector<hb_feature_t> features;
    for (const FontFeature& f : style.features)
      features.push_back({f.tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    hb_font_t* hb_font = font->hb_font();
    hb_shape(hb_font, buffer, features.data(), static_cast<unsigned>(features.size()));
    if (!hb_buffer_allocation_successful(buffer)) base::fatal("hb shape");

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    // Shaped positions get the same font_size / units_per_em factor as the metrics: at 16 px and
    // 1000 units per em, an advance of 500 becomes 8 px.
    const float scale = style.font_size / font->face().metrics().units_per_em;
    hb_codepoint_t space_glyph = 0;
    // If the font maps no space, space_glyph stays 0, and tabs are drawn with that glyph and its
    // advance.
    hb_font_get_nominal_glyph(hb_font, ' ', &space_glyph);
    const float space_advance = static_cast<float>(hb_font_get_glyph_h_advance(hb_font, space_glyph)) * scale;

    const std::size_t first_cluster = data->clusters.size();
    // For right-to-left text HarfBuzz returns glyphs in visual order. Reading them from the end
    // restores text order, so clusters are recorded with rising start offsets. Consecutive glyphs
    // with the same cluster value join one ShapedCluster.
    for (unsigned n = 0; n < count; ++n) {
      const unsigned k = rtl ? count - 1 - n : n;
      const std::size_t at = infos[k].cluster;
      if (data->clusters.size() == first_cluster || data->clusters.back().start != at) {
        ShapedCluster c;
        c.start = at;
        c.item = item_index;
        c.glyph_start = static_cast<std::uint32_t>(data->glyphs.size());
        data->clusters.push_back(c);
      }
      // HarfBuzz's y offset points up, so it is negated for a layout whose y grows downward.
      ShapedGlyph glyph{infos[k].codepoint, static_cast<float>(positions[k].x_offset) * scale,
                        -static_cast<float>(positions[k].y_offset) * scale,
                        static_cast<float>(positions[k].x_advance) * scale};
      if (str[at] == '\t') {
        // Fonts seldom map the tab; it is drawn as a space.
        glyph = {space_glyph, 0, 0, space_advance};
      }
      data->glyphs.push_back(glyph);
      ShapedCluster& c = data->clusters.back();
      ++c.glyph_count;
      c.advance += glyph.advance;
    }
    // A cluster ends where the next starts, and the last one at the item's end. Its whitespace
    // flag and spacing come from its first code point. Every cluster gets letter spacing; a space
    // or no-break space also gets word spacing. With letter spacing 1 and word spacing 4, a 4 px
    // space grows to 9 px.
    for (std::size_t k = first_cluster; k < data->clusters.size(); ++k) {
      ShapedCluster& c = data->clusters[k];
      c.end = k + 1 < data->clusters.size() ? data->clusters[k + 1].start : end;
      std::size_t at = c.start;
      const char32_t ch = next_code_point(str, at);
      c.whitespace = is_white_space(ch);
      c.spacing = style.letter_spacing + (ch == U' ' || ch == 0xA0 ? style.word_spacing : 0.0f);
      c.advance += c.spacing;
    }
    g = e;
  }
  // Breaking to a width and aligning are left to the caller.
  Layout layout(std::move(data));
  layout.break_all_lines(std::nullopt);
  return layout;
}

}  // namespace text
