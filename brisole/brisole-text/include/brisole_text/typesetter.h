// The toolkit's one road from a string to positioned glyphs: a typesetter with
// the fonts stored in the program, a two-generation cache of plain layouts,
// clamped, rich and coloured layouts, family queries, measurement and drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brisole_text/types.h"
#include "geometry/affine.h"
#include "scene/scene.h"
#include "text/builder.h"
#include "text/font.h"
#include "text/layout.h"

namespace brisole_text {

// The cache key of a plain layout. Floats compare and hash by their bits, so
// 0.0 and -0.0 are different keys.
struct ShapeKey {
  std::string text;
  std::optional<std::string> family;
  std::string features;
  std::string variations;
  std::optional<float> max_width;
  float font_size = 0;
  float line_height = 0;
  float weight = 0;
  float letter_spacing = 0;
  float word_spacing = 0;
  float stretch = 0;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool break_anywhere = false;
  std::uint8_t alignment = 0;
  bool operator==(const ShapeKey& other) const;
};

// A keyed hash of the key's every field.
struct ShapeKeyHash {
  std::uint64_t seed = 0;
  std::size_t operator()(const ShapeKey& key) const;
};

// Two generations of plain layouts: a miss that finds `current` full drops
// `previous`, makes `current` the previous generation and starts a new one; a
// hit in `previous` moves the entry back into `current`.
class ShapeCache {
 public:
  static constexpr std::size_t limit = 512;
  ShapeCache();
  const text::Layout* find(const ShapeKey& key);
  const text::Layout& store(ShapeKey key, text::Layout layout);
  void clear();
  std::size_t current_size() const { return current_.size(); }
  std::size_t previous_size() const { return previous_.size(); }
  bool in_current(const ShapeKey& key) const { return current_.contains(key); }
  bool in_previous(const ShapeKey& key) const { return previous_.contains(key); }

 private:
  using Map = std::unordered_map<ShapeKey, text::Layout, ShapeKeyHash>;
  static Map fresh_map();
  Map current_;
  Map previous_;
};

class Typesetter {
 public:
  Typesetter();
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  text::Layout layout(std::string_view text, float size, std::optional<float> max_width, std::uint8_t alignment,
                      float line_height, bool italic, std::optional<std::string_view> family, float weight,
                      bool underline, bool strikethrough, float letter_spacing, float word_spacing);
  text::Layout layout_inner(std::string_view text, float size, std::optional<float> max_width,
                            std::uint8_t alignment, float line_height, bool italic,
                            std::optional<std::string_view> family, float weight, bool underline,
                            bool strikethrough, float letter_spacing, float word_spacing, bool break_anywhere,
                            std::string_view features, std::string_view variations, float stretch);
  // At most `max_lines` lines (absent or 0: no clamp); with `ellipsis` the kept
  // text ends in "…" and is shortened until it fits.
  text::Layout layout_clamped(std::string_view text, float size, std::optional<float> max_width,
                              std::uint8_t alignment, float line_height, bool italic,
                              std::optional<std::string_view> family, float weight, bool underline,
                              bool strikethrough, float letter_spacing, float word_spacing, bool break_anywhere,
                              std::string_view features, std::string_view variations, float stretch,
                              std::optional<std::size_t> max_lines, bool ellipsis);
  // Not cached. Spans and runs with an empty or reversed range, or one past the
  // text's end, are ignored.
  text::Layout layout_spans(std::string_view text, float size, RunBrush base, float weight, float line_height,
                            bool italic, std::optional<std::string_view> family, bool underline,
                            bool strikethrough, std::span<const TextSpan> spans, std::optional<float> max_width,
                            std::uint8_t alignment);
  text::Layout layout_runs(std::string_view text, float size, RunBrush base, std::span<const ColorRun> runs,
                           std::uint8_t alignment, float line_height, float weight, bool underline,
                           bool strikethrough, std::optional<std::string_view> family);

  // Whether the collection has a family of this name, ignoring ASCII case.
  bool hay_familia(std::string_view name) const;
  bool hay_fuente_de_emoji() const;
  // Every family name, sorted by bytes, without repeats.
  std::vector<std::string> familias_disponibles() const;
  // Empties the cache first: layouts made with other fonts must not be served.
  text::FontContext& font_context_mut();

  const std::string& mono_stack() const { return mono_stack_; }
  // "Liberation Mono", followed by the best "Nerd Font" family of `families`
  // when there is one: names ending in "Nerd Font Mono" first, then "Nerd Font",
  // then any other, by bytes within each rank.
  static std::string mono_stack_from(std::span<const std::string> families);

  const ShapeCache& shape_cache() const { return cache_; }

 private:
  // Defaults every layout starts from. A family of exactly "Liberation Mono" becomes `mono_stack`;
  // properties are independent, so the order they are pushed in does not matter.
  void push_base_style(text::RangedBuilder& builder, float size, float line_height, float weight, bool italic,
                       std::optional<std::string_view> family, bool underline, bool strikethrough) const;
  text::Layout finish(text::RangedBuilder& builder, std::string_view text, std::optional<float> max_width,
                      std::uint8_t alignment);

  text::FontContext fonts_;
  text::LayoutContext plain_;
  text::LayoutContext coloured_;
  std::string mono_stack_;
  ShapeCache cache_;
};

// Byte ranges of emoji clusters; see text::rangos_emoji.
std::vector<std::pair<std::size_t, std::size_t>> rangos_emoji(std::string_view text);
// Pushes the emoji family on every emoji range of the text.
void empujar_familia_emoji(text::RangedBuilder& builder, std::string_view text);
namespace emoji {
bool presentacion_emoji(char32_t c);
}

// The thread's own measuring typesetter, made on first use. A use nested inside
// another on the same thread, or one during the thread's teardown, gets a
// typesetter of its own for that call instead of the shared one.
struct MEASURE_TS {
  template <typename F>
  static decltype(auto) with(F&& f) {
    Borrow borrow;
    return f(borrow.typesetter());
  }

 private:
  class Borrow {
   public:
    Borrow();
    ~Borrow();
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Typesetter& typesetter() { return *typesetter_; }

   private:
    Typesetter* typesetter_;
    std::unique_ptr<Typesetter> own_;
    bool shared_ = false;
  };
};

float text_width(std::string_view text, float size);
float text_width_with(Typesetter& typesetter, std::string_view text, float size);
std::pair<float, float> measure(Typesetter& typesetter, const TextBlock& block);
text::Layout layout_block(Typesetter& typesetter, const TextBlock& block);

// Drawing: glyph runs and their underlines and strikethroughs, filled non-zero
// in layout space mapped by the transform (or translated to (x, y)).
void draw_block(scene::Scene& scene, Typesetter& typesetter, const TextBlock& block);
void draw_layout(scene::Scene& scene, const text::Layout& layout, RunBrush color, double x, double y);
void draw_layout_xf(scene::Scene& scene, const text::Layout& layout, RunBrush color,
                    const geometry::Affine& transform);
void draw_layout_brush_xf(scene::Scene& scene, const text::Layout& layout, const scene::Brush& brush,
                          const geometry::Affine& transform);
// Each glyph run in its own colour.
void draw_layout_runs(scene::Scene& scene, const text::Layout& layout, double x, double y);
void draw_layout_runs_xf(scene::Scene& scene, const text::Layout& layout, const geometry::Affine& transform);

}  // namespace brisole_text
