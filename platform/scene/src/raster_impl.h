// The rasterizer's insides, shared by its source files: the Cairo helpers, the
// reader over a scene's recorded form, the caches kept between frames and the
// kept frames' state. Only this library's sources include it.
#pragma once

#include <cairo.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "geometry/path.h"
#include "geometry/shapes.h"
#include "scene/raster.h"

namespace scene {

using geometry::Point;

inline float as_f32(std::uint32_t w) { return std::bit_cast<float>(w); }
inline bool finite(const Affine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}
inline cairo_matrix_t to_cairo(const Affine& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }
inline double clamp01(float v) { return std::isnan(v) ? 0.0 : std::clamp(static_cast<double>(v), 0.0, 1.0); }

// Appends a path of moves, lines, cubics and closes (no quadratics) to the context's path.
void emit_path(cairo_t* cr, const geometry::BezPath& path);
bool finite_points(const geometry::BezPath& path);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// An ARGB32 surface (premultiplied, B G R A bytes on little-endian machines)
// from RGBA8 bytes; null when Cairo cannot make one.
SurfacePtr argb_from_rgba(const std::uint8_t* rgba, int width, int height, bool premultiplied);

struct GlyphKey {
  std::uint64_t font;
  std::uint32_t size_bits;
  std::uint32_t glyph;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    std::uint64_t h = k.font * 0x9E3779B97F4A7C15ULL;
    h ^= (static_cast<std::uint64_t>(k.size_bits) << 32 | k.glyph) + 0x7F4A7C15ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};
struct GlyphEntry {
  geometry::BezPath outline;
  SurfacePtr color;  // a colour glyph's image, when it has no outline
  float left = 0, top = 0;
  // The outline's control points (or the colour image) lie inside; empty for neither.
  geometry::Rect bounds{0, 0, 0, 0};
};

// A glyph run's coverage, drawn from its outlines into an A8 mask: the cache
// keeps it under everything that decides its bytes (see `glyph_masks.cpp`).
struct RunMask {
  std::vector<std::uint32_t> key;
  SurfacePtr mask;
  double x = 0, y = 0;  // the mask's corner from the run's whole-pixel anchor, in whole pixels
  std::size_t bytes = 0;
  std::uint64_t last_used = 0;
};

// A blurred rounded-rectangle mask depends only on the rectangle's size, its
// radius, the deviation and the mask's pixel size: shadows that repeat from
// frame to frame (or only move) reuse it.
struct BlurKey {
  float width, height, radius, sigma, px, phase_x, phase_y;
  bool operator==(const BlurKey&) const = default;
};
struct BlurKeyHash {
  std::size_t operator()(const BlurKey& k) const {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (float v : {k.width, k.height, k.radius, k.sigma, k.px, k.phase_x, k.phase_y})
      h = (h ^ std::bit_cast<std::uint32_t>(v)) * 0x100000001b3ULL;
    return static_cast<std::size_t>(h);
  }
};
// Blurred rounded rectangles: masks wider than this are drawn coarser.
inline constexpr double kMaxMaskSide = 2048;
// Whether a blurred rectangle under `t` is laid down on the device pixel grid
// from its mask (the other case samples the mask under a transform).
bool blur_on_pixel_grid(const Affine& t, const geometry::Rect& rect, double sigma);

// How a blurred rounded rectangle is drawn: its mask (size, pixel size, where
// the rectangle lies in it, the key it is kept under) and where the mask goes.
struct BlurPlan {
  Color color;
  geometry::Rect rect{0, 0, 0, 0};
  geometry::RoundedRect shape{geometry::Rect{0, 0, 0, 0}, 0.0};
  double sigma = 0, px = 1, inner_x = 0, inner_y = 0;
  double device_x = 0, device_y = 0;  // the mask's corner on the device grid, when aligned
  double ox = 0, oy = 0;              // the mask's corner in the rectangle's space
  int mw = 0, mh = 0;
  bool aligned = false;
  BlurKey key{};
};
// From a BlurRect command's transform and ten words; none when it draws nothing.
std::optional<BlurPlan> plan_blur(const Affine& t, const std::uint32_t* words);

struct CachedMask {
  SurfacePtr surface;
  std::uint64_t last_used = 0;
};

struct CachedImage {
  std::shared_ptr<const ImageData> data;  // keeps the id from naming other pixels
  SurfacePtr surface;
  std::uint64_t last_used = 0;
  bool premultiplied = false;
};

// Where one path's tags and coordinates start in the encoding.
struct PathRef {
  std::size_t tag_begin = 0;
  std::size_t tag_end = 0;  // index of its End tag
  std::size_t data_begin = 0;
};

struct BrushDesc {
  BrushKind kind = BrushKind::Solid;
  float payload[6] = {};
  const Patch* patch = nullptr;
  const ColorStop* stops = nullptr;
  std::uint32_t stop_count = 0;
  std::optional<Affine> transform;  // absolute brush transform
};

// Sequential reader over every section of an encoding; `ok` turns false when
// a section runs short, and the rest of the scene is then not drawn.
struct Reader {
  // A place in every section at once: where one draw command's operands start.
  struct Pos {
    std::size_t tag = 0, path_tag = 0, path_data = 0, draw_data = 0, transform = 0, style = 0, patch = 0, stop = 0,
                glyph = 0;
  };

  explicit Reader(const Encoding& encoding) : e(encoding) {}

  const Encoding& e;
  Pos p;
  bool ok = true;

  bool take_words(std::size_t n, const std::uint32_t*& out);
  std::uint32_t word();
  Affine next_transform();
  Style next_style();
  const Patch* next_patch(PatchKind kind);
  PathRef next_path();
  BrushDesc next_brush();
  // The glyphs of a run patch; null (and `ok` false) when the section runs short.
  const glyph::Glyph* next_glyphs(const Patch& run);
};

struct Layer {
  LayerKind kind;
  BlendMode blend;
  float alpha;
  bool grouped;  // false: a plain clip, drawn straight into the target
};

// A device-pixel box [x0, x1) × [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct IBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool meets(const IBox& o) const { return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool holds(const IBox& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
  IBox joined(const IBox& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  IBox cut(const IBox& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
};

// What the damage pass knows of one draw command of a scene.
struct Item {
  // Everything that decides what the command draws: its operands, the layers
  // around it and, for a pop, whether its layer is a group.
  std::uint64_t signature = 0;
  IBox box;  // the pixels it can change
  // Cairo's rasterization of its path depends on where the path is cut: a
  // redrawn rectangle it meets must hold it whole.
  bool whole = false;
  bool push = false;
  std::uint32_t end = 0;    // the index after it: after its matching pop for a push
  std::uint32_t layer = 0;  // a push's place among the scene's pushes
};

// The pixels and the drawn scene's items of one kept frame.
struct KeptFrame::State {
  SurfacePtr surface;  // ARGB32, the frame as Cairo drew it
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
  Color base;
  bool valid = false;
  std::vector<Item> items;  // of the scene drawn last
  std::vector<Item> next;
  std::vector<Reader::Pos> positions;  // where each of `next`'s commands starts, and the end
  std::vector<std::uint8_t> grouped;
  std::vector<IBox> boxes;
  std::vector<PixelRect> rects;
  std::vector<std::uint8_t> keep_old, keep_new;
  std::vector<int> trace;
};

struct Rasterizer::Impl {
  std::unordered_map<std::uint64_t, CachedImage> images;
  std::unordered_map<GlyphKey, GlyphEntry, GlyphKeyHash> glyphs;
  std::unordered_map<BlurKey, CachedMask, BlurKeyHash> masks;
  std::size_t mask_bytes = 0;
  std::unordered_map<std::uint64_t, RunMask> run_masks;
  std::size_t run_mask_bytes = 0;
  bool keep_glyphs = true;
  std::vector<std::uint32_t> run_key;  // scratch of the run being drawn
  geometry::BezPath run_path;
  std::uint64_t frame = 0;
  SurfacePtr target;
  cairo_t* cr = nullptr;
  const Encoding* enc = nullptr;
  std::vector<Layer> layers;
  // The first, dry pass over a scene only reads it, to find which layers need a group.
  bool dry = false;
  std::vector<std::uint8_t> grouped;  // per layer pushed, in order
  std::vector<std::size_t> open_pushes;
  std::size_t push_index = 0;

  // Starts drawing a scene into `surface` (its whole frame); `end` pops what
  // the scene left open and answers Cairo's status.
  void begin(cairo_surface_t* surface, const Encoding& e, std::uint32_t width, std::uint32_t height);
  cairo_status_t end();
  void run(Reader& reader);
  // Draws the commands of `items` that can change a pixel of `box`, skipping
  // the rest (a skipped push skips its whole layer).
  void run_within(Reader& reader, const std::vector<Item>& items, const std::vector<Reader::Pos>& positions,
                  const IBox& box);
  // The rectangle of a kept frame being drawn again, when one is.
  const IBox* redrawn = nullptr;
  // Clips to that rectangle (leaving the identity matrix), when there is one.
  void clip_to_redrawn();
  void draw(Reader& r, DrawTag tag);
  // Whether a layer about to be pushed makes its parent a group, and whether it is one itself.
  void plan_layer(const Layer& layer);

  cairo_surface_t* image_surface(const Image& image);
  std::optional<CachedImage> take_ancestor(const Image& image);
  const GlyphEntry& glyph_entry(const Patch& run, std::uint32_t glyph);

  int target_width = 0, target_height = 0;

  // The region whose pixels a path drawn now can change, grown by `reach`.
  geometry::Rect keep(double reach) const {
    return {-reach, -reach, target_width + reach, target_height + reach};
  }
  bool collect_path(const PathRef& ref, const Affine* m, geometry::BezPath& out) const;
  bool build_path(const PathRef& ref, const Affine* m);
  // Appends a device-space path (the context's matrix the identity), bounded
  // to Cairo's range when it reaches past it.
  void emit_device(const geometry::BezPath& path, double reach);
  PatternPtr make_pattern(const BrushDesc& brush, const Affine& shape_transform);
  PatternPtr image_pattern(const Image& image, const Affine& inverse);
  float brush_alpha(const BrushDesc& brush) const {
    return brush.kind == BrushKind::Image && brush.patch ? brush.patch->image.alpha : 1.0f;
  }
  void paint_current_path(float alpha, bool stroke);

  void draw_fill(Reader& r);
  void draw_stroke(Reader& r);
  void draw_image(Reader& r);
  void draw_blur_rect(Reader& r);
  void draw_glyph_run(Reader& r);
  void push_layer(Reader& r);
  void pop_layer();
  void mix_group(cairo_surface_t* group, Mix mix);

  // Glyph runs (glyph_masks.cpp): the run's outline glyphs [first, last) as
  // one coverage mask, composited with the brush's pattern.
  void paint_run_mask(const Patch& run, const glyph::Glyph* glyphs, std::uint32_t first, std::uint32_t last,
                      const Affine& transform, const Affine& glyph_transform, bool even_odd, cairo_pattern_t* pattern,
                      float alpha);
  void trim_run_masks();

  // The damage pass (damage.cpp): the items of a scene and its layers' groups;
  // false when the encoding is inconsistent.
  bool analyse(const Encoding& e, int width, int height, std::vector<Item>& items,
               std::vector<Reader::Pos>& positions, std::vector<std::uint8_t>& grouped);
  // Into `frame.boxes`, the rectangles to draw again so that a frame showing
  // the scene of `old_items` shows the one of `new_items`; false when the
  // frame is better drawn whole. Uses the frame's other vectors as scratch.
  static bool damage_between(const std::vector<Item>& old_items, const std::vector<Item>& new_items, int width,
                             int height, KeptFrame::State& frame);
  // Drops what caches hold past their bounds, after a frame.
  void trim_caches();
};

}  // namespace scene
