// Cairo stays inside this file: the rest of the toolkit sees only scene.h and raster.h.
#include "scene/raster.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <optional>

#include "base/numeric.h"
#include "scene/blend.h"
#include "scene/bounds.h"

namespace scene {

namespace {

using geometry::Point;

float as_f32(std::uint32_t w) { return std::bit_cast<float>(w); }
bool finite(const Affine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}
cairo_matrix_t to_cairo(const Affine& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

// Appends a path of moves, lines, cubics and closes (no quadratics) to the context's path.
void emit_path(cairo_t* cr, const geometry::BezPath& path) {
  for (const geometry::PathEl& el : path.elements()) {
    switch (el.verb) {
      case geometry::Verb::Move: cairo_move_to(cr, el.p[0].x, el.p[0].y); break;
      case geometry::Verb::Line: cairo_line_to(cr, el.p[0].x, el.p[0].y); break;
      case geometry::Verb::Quad: break;
      case geometry::Verb::Cubic: cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y); break;
      case geometry::Verb::Close: cairo_close_path(cr); break;
    }
  }
}

bool finite_points(const geometry::BezPath& path) {
  for (const geometry::PathEl& el : path.elements())
    for (const Point& p : el.p)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}
double clamp01(float v) { return std::isnan(v) ? 0.0 : std::clamp(static_cast<double>(v), 0.0, 1.0); }

cairo_operator_t compose_operator(Compose c) {
  switch (c) {
    case Compose::Clear: return CAIRO_OPERATOR_CLEAR;
    case Compose::Copy: return CAIRO_OPERATOR_SOURCE;
    case Compose::Dest: return CAIRO_OPERATOR_DEST;
    case Compose::SrcOver: return CAIRO_OPERATOR_OVER;
    case Compose::DestOver: return CAIRO_OPERATOR_DEST_OVER;
    case Compose::SrcIn: return CAIRO_OPERATOR_IN;
    case Compose::DestIn: return CAIRO_OPERATOR_DEST_IN;
    case Compose::SrcOut: return CAIRO_OPERATOR_OUT;
    case Compose::DestOut: return CAIRO_OPERATOR_DEST_OUT;
    case Compose::SrcAtop: return CAIRO_OPERATOR_ATOP;
    case Compose::DestAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case Compose::Xor: return CAIRO_OPERATOR_XOR;
    case Compose::Plus:
    case Compose::PlusLighter: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

// Cairo's blend operators are the mix followed by source-over.
cairo_operator_t mix_operator(Mix m) {
  switch (m) {
    case Mix::Normal: return CAIRO_OPERATOR_OVER;
    case Mix::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case Mix::Screen: return CAIRO_OPERATOR_SCREEN;
    case Mix::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case Mix::Darken: return CAIRO_OPERATOR_DARKEN;
    case Mix::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case Mix::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case Mix::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case Mix::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case Mix::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case Mix::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case Mix::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case Mix::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case Mix::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case Mix::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case Mix::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
  }
  return CAIRO_OPERATOR_OVER;
}

cairo_extend_t extend_of(Extend e) {
  switch (e) {
    case Extend::Pad: return CAIRO_EXTEND_PAD;
    case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
    case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
  }
  return CAIRO_EXTEND_PAD;
}

cairo_filter_t filter_of(ImageQuality q) {
  switch (q) {
    case ImageQuality::Low: return CAIRO_FILTER_NEAREST;
    case ImageQuality::Medium: return CAIRO_FILTER_BILINEAR;
    case ImageQuality::High: return CAIRO_FILTER_GOOD;
  }
  return CAIRO_FILTER_BILINEAR;
}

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
// Converts the pixels [x0, x1) × [y0, y1) of a row-major RGBA8 image `width`
// pixels wide into the same place of an ARGB32 surface.
void convert_rect(const std::uint8_t* rgba, int width, cairo_surface_t* surface, int x0, int y0, int x1, int y1,
                  bool premultiplied) {
  std::uint8_t* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* s = rgba + (static_cast<std::size_t>(y) * width + x0) * 4;
    std::uint8_t* d = dst + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0) * 4;
    for (int x = x0; x < x1; ++x, s += 4, d += 4) {
      std::uint32_t a = s[3];
      auto channel = [&](std::uint32_t c) -> std::uint8_t {
        if (premultiplied) return static_cast<std::uint8_t>(std::min(c, a));
        return static_cast<std::uint8_t>((c * a + 127) / 255);
      };
      d[0] = channel(s[2]);
      d[1] = channel(s[1]);
      d[2] = channel(s[0]);
      d[3] = static_cast<std::uint8_t>(a);
    }
  }
}

SurfacePtr argb_from_rgba(const std::uint8_t* rgba, int width, int height, bool premultiplied) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  convert_rect(rgba, width, surface.get(), 0, 0, width, height, premultiplied);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// Collects a glyph outline into a path.
class PathSink final : public glyph::OutlineSink {
 public:
  explicit PathSink(geometry::BezPath& path) : path_(path) {}
  void move_to(float x, float y) override { path_.move_to({x, y}); }
  void line_to(float x, float y) override { path_.line_to({x, y}); }
  void quad_to(float cx, float cy, float x, float y) override { path_.quad_to({cx, cy}, {x, y}); }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    path_.curve_to({c1x, c1y}, {c2x, c2y}, {x, y});
  }
  void close() override { path_.close_path(); }

 private:
  geometry::BezPath& path_;
};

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
    for (float v : {k.width, k.height, k.radius, k.sigma, k.px, k.phase_x, k.phase_y}) h = (h ^ std::bit_cast<std::uint32_t>(v)) * 0x100000001b3ULL;
    return static_cast<std::size_t>(h);
  }
};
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
  const Encoding& e;
  std::size_t tag = 0, path_tag = 0, path_data = 0, draw_data = 0, transform = 0, style = 0,
              patch = 0, stop = 0, glyph = 0;
  bool ok = true;

  bool take_words(std::size_t n, const std::uint32_t*& out) {
    if (draw_data + n > e.draw_data.size()) return ok = false;
    out = e.draw_data.data() + draw_data;
    draw_data += n;
    return true;
  }
  std::uint32_t word() {
    const std::uint32_t* w;
    return take_words(1, w) ? *w : 0;
  }
  Affine next_transform() {
    if (transform >= e.transforms.size()) return ok = false, Affine{};
    return e.transforms[transform++].affine();
  }
  Style next_style() {
    if (style >= e.styles.size()) return ok = false, Style{};
    return e.styles[style++];
  }
  const Patch* next_patch(PatchKind kind) {
    if (patch >= e.resources.patches.size() || e.resources.patches[patch].kind != kind) return ok = false, nullptr;
    return &e.resources.patches[patch++];
  }
  PathRef next_path() {
    PathRef ref{path_tag, path_tag, path_data};
    std::size_t t = path_tag, d = path_data;
    while (t < e.path_tags.size() && e.path_tags[t] != static_cast<std::uint8_t>(PathTag::End)) {
      switch (static_cast<PathTag>(e.path_tags[t])) {
        case PathTag::Move:
        case PathTag::Line: d += 2; break;
        case PathTag::Quad: d += 4; break;
        case PathTag::Cubic: d += 6; break;
        default: break;
      }
      ++t;
    }
    if (t >= e.path_tags.size() || d > e.path_data.size()) return ok = false, ref;
    ref.tag_end = t;
    path_tag = t + 1;
    path_data = d;
    return ref;
  }
  BrushDesc next_brush() {
    BrushDesc b;
    b.kind = static_cast<BrushKind>(word());
    std::size_t n = b.kind == BrushKind::Solid || b.kind == BrushKind::Linear ? 4
                    : b.kind == BrushKind::Radial                           ? 6
                                                                            : 0;
    const std::uint32_t* w = nullptr;
    if (n > 0 && take_words(n, w))
      for (std::size_t i = 0; i < n; ++i) b.payload[i] = as_f32(w[i]);
    if (b.kind == BrushKind::Linear || b.kind == BrushKind::Radial) {
      b.patch = next_patch(PatchKind::Ramp);
      if (b.patch) {
        if (stop + b.patch->stop_count > e.resources.color_stops.size()) return ok = false, b;
        b.stops = e.resources.color_stops.data() + stop;
        b.stop_count = b.patch->stop_count;
        stop += b.stop_count;
      }
    } else if (b.kind == BrushKind::Image) {
      b.patch = next_patch(PatchKind::Image);
    } else if (b.kind != BrushKind::Solid) {
      ok = false;
    }
    if (word() == 1) b.transform = next_transform();
    return b;
  }
};

struct Layer {
  LayerKind kind;
  BlendMode blend;
  float alpha;
  bool grouped;  // false: a plain clip, drawn straight into the target
};

}  // namespace

struct Rasterizer::Impl {
  std::unordered_map<std::uint64_t, CachedImage> images;
  std::unordered_map<GlyphKey, GlyphEntry, GlyphKeyHash> glyphs;
  std::unordered_map<BlurKey, CachedMask, BlurKeyHash> masks;
  std::size_t mask_bytes = 0;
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

  void run(Reader& reader);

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
};

cairo_surface_t* Rasterizer::Impl::image_surface(const Image& image) {
  auto it = images.find(image.data->id());
  if (it == images.end()) {
    const bool premultiplied = image.format == ImageFormat::Rgba8Premultiplied;
    std::optional<CachedImage> cached = take_ancestor(image);
    if (!cached) {
      SurfacePtr surface = argb_from_rgba(image.data->bytes().data(), static_cast<int>(image.width),
                                          static_cast<int>(image.height), premultiplied);
      if (!surface) return nullptr;
      cached = CachedImage{image.data, std::move(surface), frame, premultiplied};
    }
    it = images.emplace(image.data->id(), std::move(*cached)).first;
  }
  it->second.last_used = frame;
  return it->second.surface.get();
}

// The converted copy of an earlier image this one says it was made from,
// brought up to date by converting only the rectangles changed since. The copy
// is rewritten in place, so one already drawn in this frame is not taken.
std::optional<CachedImage> Rasterizer::Impl::take_ancestor(const Image& image) {
  const auto history = image.data->history();
  const bool premultiplied = image.format == ImageFormat::Rgba8Premultiplied;
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  for (std::size_t k = 0; k < history.size(); ++k) {
    auto it = images.find(history[k].base);
    if (it == images.end()) continue;
    cairo_surface_t* s = it->second.surface.get();
    if (it->second.last_used == frame || it->second.premultiplied != premultiplied ||
        cairo_image_surface_get_width(s) != width || cairo_image_surface_get_height(s) != height)
      return std::nullopt;
    CachedImage taken = std::move(it->second);
    images.erase(it);
    cairo_surface_flush(s);
    for (std::size_t j = 0; j <= k; ++j) {
      const ImageChange& c = history[j];
      const int x0 = static_cast<int>(std::min<std::uint32_t>(c.x0, image.width));
      const int y0 = static_cast<int>(std::min<std::uint32_t>(c.y0, image.height));
      const int x1 = static_cast<int>(std::min<std::uint32_t>(c.x1, image.width));
      const int y1 = static_cast<int>(std::min<std::uint32_t>(c.y1, image.height));
      if (x0 < x1 && y0 < y1) convert_rect(image.data->bytes().data(), width, s, x0, y0, x1, y1, premultiplied);
    }
    cairo_surface_mark_dirty(s);
    taken.data = image.data;
    return taken;
  }
  return std::nullopt;
}

const GlyphEntry& Rasterizer::Impl::glyph_entry(const Patch& run, std::uint32_t glyph) {
  GlyphKey key{run.font_id, std::bit_cast<std::uint32_t>(run.font_size), glyph};
  auto it = glyphs.find(key);
  if (it != glyphs.end()) return it->second;
  // A bounded cache: text of many sizes must not grow it without end.
  if (glyphs.size() >= 16384) glyphs.clear();
  GlyphEntry entry;
  PathSink sink(entry.outline);
  if (!run.font->outline(glyph, run.font_size, sink)) {
    entry.outline.clear();
    if (auto image = run.font->color_image(glyph, run.font_size);
        image && image->width > 0 && image->height > 0 &&
        image->rgba.size() / 4 / static_cast<std::size_t>(image->width) >= static_cast<std::size_t>(image->height) &&
        image->width <= static_cast<int>(kMaxSide) && image->height <= static_cast<int>(kMaxSide)) {
      entry.color = argb_from_rgba(image->rgba.data(), image->width, image->height, true);
      entry.left = image->left;
      entry.top = image->top;
    }
  }
  return glyphs.emplace(key, std::move(entry)).first->second;
}

// Reads the path in device space (points mapped by *m) or, with m null, in
// user space, quadratics raised to cubics. False when a coordinate is not finite.
bool Rasterizer::Impl::collect_path(const PathRef& ref, const Affine* m, geometry::BezPath& out) const {
  out.clear();
  std::size_t d = ref.data_begin;
  auto next = [&]() {
    Point p{as_f32(enc->path_data[d]), as_f32(enc->path_data[d + 1])};
    d += 2;
    return m ? m->apply(p) : p;
  };
  Point current{}, start{};
  bool have_current = false;
  for (std::size_t t = ref.tag_begin; t < ref.tag_end; ++t) {
    switch (static_cast<PathTag>(enc->path_tags[t])) {
      case PathTag::Move: {
        Point p = next();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        out.move_to(p);
        current = start = p;
        have_current = true;
        break;
      }
      case PathTag::Line: {
        Point p = next();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        if (!have_current) out.move_to(p), start = p, have_current = true;
        else out.line_to(p);
        current = p;
        break;
      }
      case PathTag::Quad: {
        Point c = next(), p = next();
        if (!std::isfinite(c.x + c.y + p.x + p.y)) return false;
        if (!have_current) out.move_to(current), have_current = true;
        Point c1 = current + (c - current) * (2.0 / 3.0);
        Point c2 = p + (c - p) * (2.0 / 3.0);
        out.curve_to(c1, c2, p);
        current = p;
        break;
      }
      case PathTag::Cubic: {
        Point c1 = next(), c2 = next(), p = next();
        if (!std::isfinite(c1.x + c1.y + c2.x + c2.y + p.x + p.y)) return false;
        if (!have_current) out.move_to(current), have_current = true;
        out.curve_to(c1, c2, p);
        current = p;
        break;
      }
      case PathTag::Close:
        if (have_current) out.close_path();
        current = start;
        break;
      default: break;
    }
  }
  return true;
}

// Builds the path in device space (points mapped by *m, the context's matrix
// the identity). False when a coordinate is not finite; the path is then empty.
bool Rasterizer::Impl::build_path(const PathRef& ref, const Affine* m) {
  cairo_new_path(cr);
  geometry::BezPath path;
  if (!collect_path(ref, m, path)) return false;
  emit_device(path, 1.0);
  return true;
}

void Rasterizer::Impl::emit_device(const geometry::BezPath& path, double reach) {
  if (within_cairo_range(path)) {
    emit_path(cr, path);
  } else {
    emit_path(cr, bound_path(path, keep(reach)));
  }
}

// The brush as a Cairo source in device space; null when it draws nothing.
PatternPtr Rasterizer::Impl::make_pattern(const BrushDesc& b, const Affine& shape_transform) {
  if (b.kind == BrushKind::Solid) {
    return PatternPtr(cairo_pattern_create_rgba(clamp01(b.payload[0]), clamp01(b.payload[1]),
                                                clamp01(b.payload[2]), clamp01(b.payload[3])));
  }
  Affine brush_to_device = b.transform.value_or(shape_transform);
  auto inverse = brush_to_device.inverse();
  if (!inverse) return nullptr;
  PatternPtr pattern;
  if (b.kind == BrushKind::Linear || b.kind == BrushKind::Radial) {
    if (b.stop_count == 0) return nullptr;
    for (int i = 0; i < 6; ++i)
      if (!std::isfinite(b.payload[i])) return nullptr;
    if (b.kind == BrushKind::Linear) {
      pattern.reset(cairo_pattern_create_linear(b.payload[0], b.payload[1], b.payload[2], b.payload[3]));
    } else {
      pattern.reset(cairo_pattern_create_radial(b.payload[0], b.payload[1], std::fabs(b.payload[2]),
                                                b.payload[3], b.payload[4], std::fabs(b.payload[5])));
    }
    for (std::uint32_t i = 0; i < b.stop_count; ++i) {
      const ColorStop& s = b.stops[i];
      cairo_pattern_add_color_stop_rgba(pattern.get(), clamp01(s.offset), clamp01(s.color.r), clamp01(s.color.g),
                                        clamp01(s.color.b), clamp01(s.color.a));
    }
    cairo_pattern_set_extend(pattern.get(), extend_of(b.patch->extend));
  } else {
    if (!b.patch) return nullptr;
    return image_pattern(b.patch->image, *inverse);
  }
  cairo_matrix_t m = to_cairo(*inverse);
  cairo_pattern_set_matrix(pattern.get(), &m);
  return pattern;
}

// The image as a Cairo source, `inverse` mapping device space to the image's
// pixels; null when it has none.
PatternPtr Rasterizer::Impl::image_pattern(const Image& image, const Affine& inverse) {
  cairo_surface_t* surface = image_surface(image);
  if (!surface) return nullptr;
  PatternPtr pattern(cairo_pattern_create_for_surface(surface));
  // Cairo has one extend for both axes; the horizontal one is used.
  cairo_pattern_set_extend(pattern.get(), extend_of(image.x_extend));
  cairo_pattern_set_filter(pattern.get(), filter_of(image.quality));
  cairo_matrix_t m = to_cairo(inverse);
  cairo_pattern_set_matrix(pattern.get(), &m);
  return pattern;
}

// Fills or strokes the current path with the current source (set under the
// identity matrix, so that it stays in device space) at `alpha`.
void Rasterizer::Impl::paint_current_path(float alpha, bool stroke) {
  if (alpha >= 1.0f) {
    stroke ? cairo_stroke(cr) : cairo_fill(cr);
    return;
  }
  if (!(alpha > 0.0f)) {
    cairo_new_path(cr);
    return;
  }
  cairo_push_group(cr);  // keeps the source and the path
  stroke ? cairo_stroke(cr) : cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
}

void Rasterizer::Impl::draw_fill(Reader& r) {
  PathRef path = r.next_path();
  Style style = r.next_style();
  Affine t = r.next_transform();
  BrushDesc brush = r.next_brush();
  if (!r.ok || dry || !finite(t)) return;
  PatternPtr pattern = make_pattern(brush, t);
  if (!pattern) return;
  cairo_identity_matrix(cr);
  if (!build_path(path, &t)) return;
  cairo_set_fill_rule(cr, (style.flags & 2) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_source(cr, pattern.get());
  paint_current_path(brush_alpha(brush), false);
}

void Rasterizer::Impl::draw_stroke(Reader& r) {
  PathRef path = r.next_path();
  Style style = r.next_style();
  Affine t = r.next_transform();
  BrushDesc brush = r.next_brush();
  std::uint32_t dash_count = r.word();
  float dash_offset = as_f32(r.word());
  const std::uint32_t* dash_words = nullptr;
  if (dash_count > 0) r.take_words(dash_count, dash_words);
  if (!r.ok || dry || !finite(t) || !t.inverse()) return;
  double width = as_f32(style.line_width);
  if (!(width > 0) || !std::isfinite(width)) return;
  PatternPtr pattern = make_pattern(brush, t);
  if (!pattern) return;

  geometry::BezPath user;
  if (!collect_path(path, nullptr, user)) return;
  geometry::BezPath device = user.transformed(t);
  if (!finite_points(device)) return;

  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source(cr, pattern.get());  // locked to device space before the user space changes
  cairo_new_path(cr);
  cairo_matrix_t m = to_cairo(t);
  if (within_cairo_range(device)) {
    cairo_set_matrix(cr, &m);
    emit_path(cr, user);
  } else {
    // Bounded in device space; Cairo keeps the path there, and the pen below
    // still follows the user space set afterwards.
    double miter = as_f32(style.miter_limit);
    const double spread = std::fabs(t.a) + std::fabs(t.b) + std::fabs(t.c) + std::fabs(t.d);
    const double reach = width * spread * std::max({std::isfinite(miter) ? miter : 1.0, 1.5}) + 2;
    emit_device(device, std::isfinite(reach) ? reach : kCairoSafe);
    cairo_set_matrix(cr, &m);
  }
  {
    static constexpr cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND};
    static constexpr cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_ROUND};
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, joins[std::min<std::uint32_t>((style.flags >> 2) & 3, 2)]);
    // Cairo has one cap for both ends of a stroke; the start cap is used.
    cairo_set_line_cap(cr, caps[std::min<std::uint32_t>((style.flags >> 4) & 3, 2)]);
    double miter = as_f32(style.miter_limit);
    cairo_set_miter_limit(cr, std::isfinite(miter) && miter >= 1 ? miter : 1.0);
    if (dash_count > 0) {
      std::vector<double> dashes(dash_count);
      double total = 0;
      bool valid = std::isfinite(dash_offset);
      for (std::uint32_t i = 0; i < dash_count; ++i) {
        dashes[i] = as_f32(dash_words[i]);
        valid = valid && std::isfinite(dashes[i]) && dashes[i] >= 0;
        total += dashes[i];
      }
      // Cairo enters an error state on a pattern that is all zeros or negative.
      if (valid && total > 0) cairo_set_dash(cr, dashes.data(), static_cast<int>(dash_count), dash_offset);
    }
    paint_current_path(brush_alpha(brush), true);
  }
  cairo_restore(cr);
}

void Rasterizer::Impl::draw_image(Reader& r) {
  Affine t = r.next_transform();
  const Patch* patch = r.next_patch(PatchKind::Image);
  if (!r.ok || dry || !patch || !finite(t)) return;
  const Image& image = patch->image;
  auto inverse = t.inverse();
  if (!inverse) return;
  PatternPtr pattern = image_pattern(image, *inverse);
  if (!pattern) return;
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  Point corners[4] = {t.apply({0, 0}), t.apply({static_cast<double>(image.width), 0}),
                      t.apply({static_cast<double>(image.width), static_cast<double>(image.height)}),
                      t.apply({0, static_cast<double>(image.height)})};
  geometry::BezPath quad;
  quad.move_to(corners[0]);
  for (int i = 1; i < 4; ++i) quad.line_to(corners[i]);
  quad.close_path();
  if (!finite_points(quad)) return;
  emit_device(quad, 1.0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_source(cr, pattern.get());
  paint_current_path(image.alpha, false);
}

namespace {

constexpr double kMaxMaskSide = 2048;

// Φ, the standard normal distribution function.
double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Blurs an 8-bit mask in place with a Gaussian of `sigma` pixels; each tap
// weighs the kernel integrated over its pixel, which stays exact for small sigma.
void gaussian_blur_a8(std::uint8_t* data, int width, int height, int stride, double sigma) {
  int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    double w = normal_cdf((i + 0.5) / sigma) - normal_cdf((i - 0.5) / sigma);
    kernel[i + radius] = static_cast<float>(w);
    sum += w;
  }
  for (float& k : kernel) k = static_cast<float>(k / sum);
  // Horizontal pass from the bytes into one float plane, vertical pass back
  // into the bytes; each pass adds one kernel tap at a time over a whole row,
  // which the compiler vectorises.
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<float> plane(w * height), padded(w + 2 * radius, 0.0f), acc(w);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
    for (std::size_t x = 0; x < w; ++x) padded[radius + x] = row[x] * (1.0f / 255.0f);
    float* out = plane.data() + y * w;
    std::fill(out, out + w, 0.0f);
    for (int i = 0; i <= 2 * radius; ++i) {
      const float k = kernel[i];
      const float* in = padded.data() + i;
      for (std::size_t x = 0; x < w; ++x) out[x] += k * in[x];
    }
  }
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const int lo = std::max(-radius, -y), hi = std::min(radius, height - 1 - y);
    for (int i = lo; i <= hi; ++i) {
      const float k = kernel[i + radius];
      const float* in = plane.data() + static_cast<std::size_t>(y + i) * w;
      for (std::size_t x = 0; x < w; ++x) acc[x] += k * in[x];
    }
    std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
    for (std::size_t x = 0; x < w; ++x)
      row[x] = static_cast<std::uint8_t>(std::clamp(acc[x], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
}

}  // namespace

void Rasterizer::Impl::draw_blur_rect(Reader& r) {
  Affine t = r.next_transform();
  const std::uint32_t* w = nullptr;
  if (!r.take_words(10, w) || !r.ok || dry || !finite(t)) return;
  Color color{as_f32(w[0]), as_f32(w[1]), as_f32(w[2]), as_f32(w[3])};
  geometry::Rect rect = geometry::Rect{as_f32(w[4]), as_f32(w[5]), as_f32(w[6]), as_f32(w[7])}.ordered();
  double radius = as_f32(w[8]), sigma = std::fabs(as_f32(w[9]));
  if (!(color.a > 0) || rect.is_empty() || !std::isfinite(rect.width() + rect.height()) || !std::isfinite(sigma))
    return;
  double scale = std::sqrt(std::fabs(t.determinant()));
  if (!(scale > 0) || !std::isfinite(scale)) return;
  geometry::RoundedRect shape(rect, std::isfinite(radius) ? radius : 0.0);

  // The mask is drawn in the rectangle's own space. Under a plain translation
  // it is drawn at device resolution on the device pixel grid (the rectangle's
  // sub-pixel phase, to a quarter pixel, is part of the mask), so that it is laid
  // down without resampling. Otherwise it is drawn at device resolution, or
  // coarser for wide blurs (a blurred mask is smooth: two mask pixels per
  // deviation, sampled bilinearly, keep it within about a level of 8 bits).
  const bool aligned = t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && sigma <= 8 &&
                       rect.width() + 8 * sigma < kMaxMaskSide && rect.height() + 8 * sigma < kMaxMaskSide &&
                       std::fabs(rect.x0 + t.e) < 1e7 && std::fabs(rect.y0 + t.f) < 1e7;
  double px, inner_x, inner_y, device_x = 0, device_y = 0;
  float phase_x = -1, phase_y = -1;
  int mw, mh;
  if (aligned) {
    px = 1;
    const double margin = std::ceil(3 * sigma) + 1;
    const double dx0 = rect.x0 + t.e, dy0 = rect.y0 + t.f;
    const double ix = std::floor(dx0), iy = std::floor(dy0);
    // A quarter pixel of phase: few masks for a moving shadow, an error no eye sees in a blur.
    phase_x = static_cast<float>(std::round((dx0 - ix) * 4) / 4);
    phase_y = static_cast<float>(std::round((dy0 - iy) * 4) / 4);
    inner_x = margin + phase_x;
    inner_y = margin + phase_y;
    device_x = ix - margin;
    device_y = iy - margin;
    mw = static_cast<int>(std::ceil(inner_x + rect.width() + margin));
    mh = static_cast<int>(std::ceil(inner_y + rect.height() + margin));
  } else {
    px = 1.0 / scale;
    if (sigma / px > 2) px = sigma / 2;
    double margin = 3 * sigma + 2 * px;
    // Shadows larger than the mask limit are drawn from a coarser mask.
    px = std::max({px, (rect.width() + 2 * margin) / kMaxMaskSide, (rect.height() + 2 * margin) / kMaxMaskSide});
    margin = 3 * sigma + 2 * px;
    inner_x = inner_y = margin;
    mw = static_cast<int>(std::ceil((rect.width() + 2 * margin) / px));
    mh = static_cast<int>(std::ceil((rect.height() + 2 * margin) / px));
  }
  const double ox = rect.x0 - inner_x, oy = rect.y0 - inner_y;  // the mask's origin in the rectangle's space
  if (mw <= 0 || mh <= 0) return;

  BlurKey key{static_cast<float>(rect.width()), static_cast<float>(rect.height()),
              static_cast<float>(shape.radii().top_left), static_cast<float>(sigma), static_cast<float>(px),
              phase_x, phase_y};
  auto cached = masks.find(key);
  if (cached == masks.end()) {
    SurfacePtr made(cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh));
    if (cairo_surface_status(made.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_t* mc = cairo_create(made.get());
    cairo_scale(mc, 1 / px, 1 / px);
    cairo_translate(mc, inner_x, inner_y);
    geometry::BezPath path = geometry::BezPath::from_rounded_rect(
        geometry::RoundedRect(geometry::Rect{0, 0, rect.width(), rect.height()}, shape.radii()));
    for (const geometry::PathEl& el : path.elements()) {
      switch (el.verb) {
        case geometry::Verb::Move: cairo_move_to(mc, el.p[0].x, el.p[0].y); break;
        case geometry::Verb::Line: cairo_line_to(mc, el.p[0].x, el.p[0].y); break;
        case geometry::Verb::Cubic:
          cairo_curve_to(mc, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
          break;
        case geometry::Verb::Close: cairo_close_path(mc); break;
        default: break;
      }
    }
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(made.get());
    double sigma_px = sigma / px;
    if (sigma_px > 0.01)
      gaussian_blur_a8(cairo_image_surface_get_data(made.get()), mw, mh, cairo_image_surface_get_stride(made.get()),
                       sigma_px);
    cairo_surface_mark_dirty(made.get());
    // Bounded by count and by bytes: a burst of distinct shadows must not pin memory.
    std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(made.get())) * mh;
    if (masks.size() >= 256 || mask_bytes + bytes > (64u << 20)) {
      masks.clear();
      mask_bytes = 0;
    }
    mask_bytes += bytes;
    cached = masks.emplace(key, CachedMask{std::move(made), frame}).first;
  }
  cached->second.last_used = frame;
  cairo_surface_t* mask = cached->second.surface.get();

  cairo_save(cr);
  cairo_set_source_rgba(cr, clamp01(color.r), clamp01(color.g), clamp01(color.b), clamp01(color.a));
  if (aligned) {
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, device_x, device_y);
  } else if (t.inverse()) {
    PatternPtr pattern(cairo_pattern_create_for_surface(mask));
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
    cairo_matrix_t pm = to_cairo(Affine::scale(1 / px) * Affine::translate(-ox, -oy));
    cairo_pattern_set_matrix(pattern.get(), &pm);
    cairo_matrix_t m = to_cairo(t);
    cairo_set_matrix(cr, &m);
    cairo_mask(cr, pattern.get());
  }
  cairo_restore(cr);
}

void Rasterizer::Impl::draw_glyph_run(Reader& r) {
  Style style = r.next_style();
  Affine t = r.next_transform();
  BrushDesc brush = r.next_brush();
  const Patch* run = r.next_patch(PatchKind::GlyphRun);
  if (!r.ok || !run) return;
  if (r.glyph + run->glyph_count > enc->resources.glyphs.size()) {
    r.ok = false;
    return;
  }
  const glyph::Glyph* glyphs = enc->resources.glyphs.data() + r.glyph;
  r.glyph += run->glyph_count;
  if (dry || !finite(t) || !run->font) return;
  PatternPtr pattern = make_pattern(brush, t);
  if (!pattern) return;
  Affine glyph_t = run->glyph_transform ? run->glyph_transform->affine() : Affine{};
  float alpha = brush_alpha(brush);

  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_set_fill_rule(cr, (style.flags & 2) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  // Outlines gather in device space and are painted together, bounded to
  // Cairo's range when a glyph lands far outside it.
  geometry::BezPath outlines;
  auto flush_outlines = [&] {
    if (!outlines.empty() && finite_points(outlines)) {
      cairo_new_path(cr);
      emit_device(outlines, 1.0);
      cairo_set_source(cr, pattern.get());
      paint_current_path(alpha, false);
    }
    cairo_new_path(cr);
    outlines.clear();
  };
  for (std::uint32_t i = 0; i < run->glyph_count; ++i) {
    const GlyphEntry& entry = glyph_entry(*run, glyphs[i].id);
    Affine m = t * Affine::translate(glyphs[i].x, glyphs[i].y) * glyph_t;
    if (!entry.outline.empty()) {
      Point current{}, start{};
      for (const geometry::PathEl& el : entry.outline.elements()) {
        switch (el.verb) {
          case geometry::Verb::Move:
            outlines.move_to(m.apply(el.p[0]));
            current = start = el.p[0];
            break;
          case geometry::Verb::Line:
            outlines.line_to(m.apply(el.p[0]));
            current = el.p[0];
            break;
          case geometry::Verb::Quad:
            outlines.curve_to(m.apply(current + (el.p[0] - current) * (2.0 / 3.0)),
                              m.apply(el.p[1] + (el.p[0] - el.p[1]) * (2.0 / 3.0)), m.apply(el.p[1]));
            current = el.p[1];
            break;
          case geometry::Verb::Cubic:
            outlines.curve_to(m.apply(el.p[0]), m.apply(el.p[1]), m.apply(el.p[2]));
            current = el.p[2];
            break;
          case geometry::Verb::Close:
            outlines.close_path();
            current = start;
            break;
        }
      }
    } else if (entry.color) {
      flush_outlines();
      Affine im = m * Affine::translate(entry.left, entry.top);
      auto inverse = im.inverse();
      if (!inverse) continue;
      PatternPtr image(cairo_pattern_create_for_surface(entry.color.get()));
      cairo_pattern_set_filter(image.get(), CAIRO_FILTER_BILINEAR);
      cairo_matrix_t pm = to_cairo(*inverse);
      cairo_pattern_set_matrix(image.get(), &pm);
      int iw = cairo_image_surface_get_width(entry.color.get());
      int ih = cairo_image_surface_get_height(entry.color.get());
      geometry::BezPath quad;
      quad.move_to(im.apply({0, 0}));
      quad.line_to(im.apply({static_cast<double>(iw), 0}));
      quad.line_to(im.apply({static_cast<double>(iw), static_cast<double>(ih)}));
      quad.line_to(im.apply({0, static_cast<double>(ih)}));
      quad.close_path();
      if (!finite_points(quad)) continue;
      emit_device(quad, 1.0);
      cairo_set_source(cr, image.get());
      cairo_fill(cr);
    }
  }
  flush_outlines();
}

void Rasterizer::Impl::push_layer(Reader& r) {
  PathRef clip = r.next_path();
  Style style = r.next_style();
  Affine t = r.next_transform();
  const std::uint32_t* w = nullptr;
  if (!r.take_words(4, w)) return;
  Layer layer{static_cast<LayerKind>(w[0]),
              {static_cast<Mix>(std::min<std::uint32_t>(w[1], 15)), static_cast<Compose>(std::min<std::uint32_t>(w[2], 13))},
              as_f32(w[3]), true};
  const bool plain = layer.kind == LayerKind::Blend && layer.blend == BlendMode{} && layer.alpha >= 1.0f;
  if (dry) {
    // A layer that mixes, masks or composes other than source-over needs its
    // parent isolated in a group: it must meet only what the parent drew.
    const bool needs_isolated_parent = layer.kind == LayerKind::LuminanceMask || layer.blend.mix != Mix::Normal ||
                                       layer.blend.compose != Compose::SrcOver;
    if (needs_isolated_parent && !open_pushes.empty()) grouped[open_pushes.back()] = 1;
    open_pushes.push_back(grouped.size());
    grouped.push_back(plain ? 0 : 1);
    return;
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // A clip that cannot be built clips everything away: what the layer holds is not shown.
  if (!finite(t) || !build_path(clip, &t)) cairo_new_path(cr);
  cairo_set_fill_rule(cr, (style.flags & 2) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  // Source-over at full alpha composes the layer exactly as drawing straight
  // through the clip would (source-over is associative): such layers, the
  // paint pass's clip layers, need no group surface unless a child needs them
  // isolated.
  layer.grouped = push_index < grouped.size() ? grouped[push_index] != 0 : true;
  ++push_index;
  if (layer.grouped) cairo_push_group(cr);
  layers.push_back(layer);
}

// Replaces each pixel of the popped group by its mixed form against the
// backdrop beneath it, so that the compose operator can then apply.
void Rasterizer::Impl::mix_group(cairo_surface_t* group, Mix mix) {
  cairo_surface_t* backdrop = cairo_get_group_target(cr);
  if (cairo_surface_get_type(group) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_surface_get_type(backdrop) != CAIRO_SURFACE_TYPE_IMAGE)
    return;
  cairo_surface_flush(group);
  cairo_surface_flush(backdrop);
  double gx, gy, bx, by;
  cairo_surface_get_device_offset(group, &gx, &gy);
  cairo_surface_get_device_offset(backdrop, &bx, &by);
  const int gw = cairo_image_surface_get_width(group), gh = cairo_image_surface_get_height(group);
  const int bw = cairo_image_surface_get_width(backdrop), bh = cairo_image_surface_get_height(backdrop);
  const int gs = cairo_image_surface_get_stride(group), bs = cairo_image_surface_get_stride(backdrop);
  std::uint8_t* gd = cairo_image_surface_get_data(group);
  const std::uint8_t* bd = cairo_image_surface_get_data(backdrop);
  const int dx = static_cast<int>(std::lround(bx - gx)), dy = static_cast<int>(std::lround(by - gy));
  for (int y = 0; y < gh; ++y) {
    int by_ = y + dy;
    for (int x = 0; x < gw; ++x) {
      std::uint8_t* s = gd + y * gs + x * 4;
      if (s[3] == 0) continue;
      int bx_ = x + dx;
      blend::Rgba dst;
      if (by_ >= 0 && by_ < bh && bx_ >= 0 && bx_ < bw) {
        const std::uint8_t* b = bd + by_ * bs + bx_ * 4;
        dst = {b[2] / 255.0f, b[1] / 255.0f, b[0] / 255.0f, b[3] / 255.0f};
      }
      blend::Rgba src{s[2] / 255.0f, s[1] / 255.0f, s[0] / 255.0f, s[3] / 255.0f};
      blend::Rgba m = blend::mix_source(mix, src, dst);
      s[2] = base::unit_to_u8(m.r);
      s[1] = base::unit_to_u8(m.g);
      s[0] = base::unit_to_u8(m.b);
    }
  }
  cairo_surface_mark_dirty(group);
}

void Rasterizer::Impl::pop_layer() {
  if (dry) {
    if (!open_pushes.empty()) open_pushes.pop_back();
    return;
  }
  if (layers.empty()) return;
  Layer layer = layers.back();
  layers.pop_back();
  if (!layer.grouped) {
    cairo_restore(cr);
    return;
  }
  PatternPtr group(cairo_pop_group(cr));
  cairo_surface_t* surface = nullptr;
  cairo_pattern_get_surface(group.get(), &surface);
  double alpha = clamp01(layer.alpha);
  if (layer.kind == LayerKind::LuminanceMask) {
    if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
      cairo_surface_flush(surface);
      std::uint8_t* d = cairo_image_surface_get_data(surface);
      const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      for (int y = 0; y < h; ++y) {
        std::uint8_t* p = d + y * stride;
        for (int x = 0; x < w; ++x, p += 4) {
          // Luminance of the premultiplied colour (Rec. 709 weights summing to
          // 256) is luminance times coverage: it becomes the mask's alpha.
          std::uint32_t l = (54u * p[2] + 183u * p[1] + 19u * p[0] + 128u) >> 8;
          p[0] = p[1] = p[2] = p[3] = static_cast<std::uint8_t>(l);
        }
      }
      cairo_surface_mark_dirty(surface);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  } else if (layer.blend.mix == Mix::Normal) {
    cairo_set_operator(cr, compose_operator(layer.blend.compose));
  } else if (layer.blend.compose == Compose::SrcOver) {
    cairo_set_operator(cr, mix_operator(layer.blend.mix));
  } else {
    if (surface) mix_group(surface, layer.blend.mix);
    cairo_set_operator(cr, compose_operator(layer.blend.compose));
  }
  cairo_set_source(cr, group.get());
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void Rasterizer::Impl::run(Reader& reader) {
  const auto& tags = reader.e.draw_tags;
  for (; reader.tag < tags.size() && reader.ok; ++reader.tag) {
    switch (static_cast<DrawTag>(tags[reader.tag])) {
      case DrawTag::Fill: draw_fill(reader); break;
      case DrawTag::Stroke: draw_stroke(reader); break;
      case DrawTag::GlyphRun: draw_glyph_run(reader); break;
      case DrawTag::Image: draw_image(reader); break;
      case DrawTag::BlurRect: draw_blur_rect(reader); break;
      case DrawTag::PushLayer: push_layer(reader); break;
      case DrawTag::PopLayer: pop_layer(); break;
      default: reader.ok = false; break;
    }
  }
}

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

void Rasterizer::mark_image_dirty(std::uint64_t image_id) { impl_->images.erase(image_id); }
std::size_t Rasterizer::cached_images() const { return impl_->images.size(); }

std::expected<Pixmap, RenderError> Rasterizer::render(const Scene& scene, const Color& base, std::uint32_t width,
                                                      std::uint32_t height) {
  Pixmap pixmap;
  if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide)
    pixmap.data.resize(static_cast<std::size_t>(width) * height * 4);
  auto result = render(scene, base, width, height, pixmap.data);
  if (!result) return std::unexpected(result.error());
  pixmap.width = width;
  pixmap.height = height;
  return pixmap;
}

std::expected<void, RenderError> Rasterizer::render(const Scene& scene, const Color& base, std::uint32_t width,
                                                    std::uint32_t height, std::span<std::uint8_t> out) {
  if (width == 0 || height == 0)
    return std::unexpected(RenderError{"empty target " + std::to_string(width) + "x" + std::to_string(height)});
  if (width > kMaxSide || height > kMaxSide)
    return std::unexpected(RenderError{"target " + std::to_string(width) + "x" + std::to_string(height) +
                                       " exceeds " + std::to_string(kMaxSide) + " pixels per side"});
  if (out.size() != static_cast<std::size_t>(width) * height * 4)
    return std::unexpected(RenderError{"output buffer of " + std::to_string(out.size()) + " bytes for a " +
                                       std::to_string(width) + "x" + std::to_string(height) + " target"});
  Impl& im = *impl_;
  im.frame += 1;
  if (!im.target || cairo_image_surface_get_width(im.target.get()) != static_cast<int>(width) ||
      cairo_image_surface_get_height(im.target.get()) != static_cast<int>(height)) {
    im.target.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(im.target.get()) != CAIRO_STATUS_SUCCESS) {
      std::string text = cairo_status_to_string(cairo_surface_status(im.target.get()));
      im.target.reset();
      return std::unexpected(RenderError{text});
    }
  }
  im.cr = cairo_create(im.target.get());
  im.target_width = static_cast<int>(width);
  im.target_height = static_cast<int>(height);
  im.enc = &scene.encoding();
  im.layers.clear();
  cairo_set_operator(im.cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(im.cr, clamp01(base.r), clamp01(base.g), clamp01(base.b), clamp01(base.a));
  cairo_paint(im.cr);
  cairo_set_operator(im.cr, CAIRO_OPERATOR_OVER);

  im.grouped.clear();
  im.open_pushes.clear();
  im.push_index = 0;
  im.dry = true;
  Reader plan{scene.encoding()};
  im.run(plan);
  im.dry = false;
  Reader reader{scene.encoding()};
  im.run(reader);
  while (!im.layers.empty()) im.pop_layer();
  cairo_status_t status = cairo_status(im.cr);
  cairo_destroy(im.cr);
  im.cr = nullptr;
  im.enc = nullptr;

  // Converted images not shown for a while are let go.
  std::erase_if(im.images, [&](const auto& entry) { return im.frame - entry.second.last_used > 8; });
  std::erase_if(im.masks, [&](const auto& entry) {
    if (im.frame - entry.second.last_used <= 8) return false;
    im.mask_bytes -= static_cast<std::size_t>(cairo_image_surface_get_stride(entry.second.surface.get())) *
                     cairo_image_surface_get_height(entry.second.surface.get());
    return true;
  });

  if (status != CAIRO_STATUS_SUCCESS) {
    im.target.reset();
    return std::unexpected(RenderError{cairo_status_to_string(status)});
  }
  if (!reader.ok) return std::unexpected(RenderError{"scene encoding is inconsistent"});

  cairo_surface_flush(im.target.get());
  const std::uint8_t* src = cairo_image_surface_get_data(im.target.get());
  const int stride = cairo_image_surface_get_stride(im.target.get());
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* s = src + static_cast<std::size_t>(y) * stride;
    std::uint8_t* d = out.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, s += 4, d += 4) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = s[3];
    }
  }
  return {};
}

std::expected<void, RenderError> write_png(const Pixmap& pixmap, const std::string& path) {
  if (pixmap.width == 0 || pixmap.height == 0 || pixmap.width > Rasterizer::kMaxSide ||
      pixmap.height > Rasterizer::kMaxSide || pixmap.data.size() != std::size_t{pixmap.width} * pixmap.height * 4)
    return std::unexpected(RenderError{"pixmap of " + std::to_string(pixmap.data.size()) + " bytes for " +
                                       std::to_string(pixmap.width) + "x" + std::to_string(pixmap.height)});
  SurfacePtr surface = argb_from_rgba(pixmap.data.data(), static_cast<int>(pixmap.width),
                                      static_cast<int>(pixmap.height), true);
  if (!surface) return std::unexpected(RenderError{"no surface for the pixmap"});
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(RenderError{cairo_status_to_string(status)});
  return {};
}

}  // namespace scene
