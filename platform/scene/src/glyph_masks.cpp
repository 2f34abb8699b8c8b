// Glyph runs: their outlines are filled into an A8 coverage mask, which is
// composited with the run's brush, and the mask is kept for the next frames.
//
// Why the bytes do not depend on the cache: the run's outlines are placed
// relative to a whole-pixel anchor (the floor of the run's origin) and every
// coordinate is snapped to Cairo's 1/256 pixel grid before Cairo sees it, so
// the mask holds exactly the coverage Cairo's fixed-point rasterizer gives that
// path; moving the run by whole pixels moves the same mask. A mask is looked up
// under everything that decides its path: the face (whose id covers synthetic
// emboldening, slant and variations; outlines are unhinted), the size, the fill
// rule, the transform with its fractional offset, the glyph transform, and each
// glyph's id and position. The outlines of one run are filled as one path (the
// coverage of two glyphs meeting in a pixel is that of their union), so the
// mask belongs to the run, not to each glyph.
#include <algorithm>
#include <cstring>

#include "geometry/hasher.h"
#include "raster_impl.h"
#include "scene/bounds.h"

namespace scene {

namespace {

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

// Cairo's 24.8 fixed point: a coordinate on this grid reaches Cairo unchanged.
Point snap(Point p) { return {std::nearbyint(p.x * 256.0) / 256.0, std::nearbyint(p.y * 256.0) / 256.0}; }

// Bounds of the kept masks: a burst of new text must not pin memory.
constexpr std::size_t kRunMaskBytes = std::size_t{16} << 20;
constexpr std::size_t kRunMasks = 8192;
// A run whose mask would be larger is drawn from a mask cut to the frame, never kept.
constexpr int kMaxRunMaskSide = 4096;

void push_f64(std::vector<std::uint32_t>& key, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  key.push_back(static_cast<std::uint32_t>(bits));
  key.push_back(static_cast<std::uint32_t>(bits >> 32));
}

// Appends a path to the context's, every point moved by (dx, dy).
void emit_moved(cairo_t* cr, const geometry::BezPath& path, double dx, double dy) {
  for (const geometry::PathEl& el : path.elements()) {
    switch (el.verb) {
      case geometry::Verb::Move: cairo_move_to(cr, el.p[0].x + dx, el.p[0].y + dy); break;
      case geometry::Verb::Line: cairo_line_to(cr, el.p[0].x + dx, el.p[0].y + dy); break;
      case geometry::Verb::Cubic:
        cairo_curve_to(cr, el.p[0].x + dx, el.p[0].y + dy, el.p[1].x + dx, el.p[1].y + dy, el.p[2].x + dx,
                       el.p[2].y + dy);
        break;
      case geometry::Verb::Close: cairo_close_path(cr); break;
      case geometry::Verb::Quad: break;
    }
  }
}

}  // namespace

const GlyphEntry& Rasterizer::Impl::glyph_entry(const Patch& run, std::uint32_t glyph) {
  GlyphKey key{run.font_id, std::bit_cast<std::uint32_t>(run.font_size), glyph};
  auto it = glyphs.find(key);
  if (it != glyphs.end()) return it->second;
  // A bounded cache: text of many sizes must not grow it without end.
  if (glyphs.size() >= 16384) glyphs.clear();
  GlyphEntry entry;
  PathSink sink(entry.outline);
  if (run.font->outline(glyph, run.font_size, sink)) {
    bool first = true;
    for (const geometry::PathEl& el : entry.outline.elements()) {
      const int points = el.verb == geometry::Verb::Close ? 0
                         : el.verb == geometry::Verb::Quad ? 2
                         : el.verb == geometry::Verb::Cubic ? 3
                                                             : 1;
      for (int i = 0; i < points; ++i) {
        const Point p = el.p[i];
        entry.bounds = first ? geometry::Rect{p.x, p.y, p.x, p.y}
                             : geometry::Rect{std::min(entry.bounds.x0, p.x), std::min(entry.bounds.y0, p.y),
                                              std::max(entry.bounds.x1, p.x), std::max(entry.bounds.y1, p.y)};
        first = false;
      }
    }
  } else {
    entry.outline.clear();
    if (auto image = run.font->color_image(glyph, run.font_size);
        image && image->width > 0 && image->height > 0 &&
        image->rgba.size() / 4 / static_cast<std::size_t>(image->width) >= static_cast<std::size_t>(image->height) &&
        image->width <= static_cast<int>(kMaxSide) && image->height <= static_cast<int>(kMaxSide)) {
      entry.color = argb_from_rgba(image->rgba.data(), image->width, image->height, true);
      entry.left = image->left;
      entry.top = image->top;
      entry.bounds = {image->left, image->top, image->left + image->width, image->top + image->height};
    }
  }
  return glyphs.emplace(key, std::move(entry)).first->second;
}

void Rasterizer::Impl::draw_glyph_run(Reader& r) {
  Style style = r.next_style();
  Affine t = r.next_transform();
  BrushDesc brush = r.next_brush();
  const Patch* run = r.next_patch(PatchKind::GlyphRun);
  if (!r.ok || !run) return;
  const glyph::Glyph* glyphs = r.next_glyphs(*run);
  if (!glyphs || dry || !finite(t) || !run->font) return;
  PatternPtr pattern = make_pattern(brush, t);
  if (!pattern) return;
  const Affine glyph_t = run->glyph_transform ? run->glyph_transform->affine() : Affine{};
  if (!finite(glyph_t)) return;
  const float alpha = brush_alpha(brush);
  const bool even_odd = (style.flags & 2) != 0;

  // Stretches of outline glyphs are filled as one coverage each; a colour
  // glyph between them draws its image in its place.
  std::uint32_t first = 0;
  for (std::uint32_t i = 0; i < run->glyph_count; ++i) {
    if (!glyph_entry(*run, glyphs[i].id).color) continue;
    paint_run_mask(*run, glyphs, first, i, t, glyph_t, even_odd, pattern.get(), alpha);
    first = i + 1;
    const GlyphEntry& entry = glyph_entry(*run, glyphs[i].id);
    const Affine im = t * Affine::translate(glyphs[i].x, glyphs[i].y) * glyph_t * Affine::translate(entry.left, entry.top);
    auto inverse = im.inverse();
    if (!inverse) continue;
    PatternPtr image(cairo_pattern_create_for_surface(entry.color.get()));
    cairo_pattern_set_filter(image.get(), CAIRO_FILTER_BILINEAR);
    cairo_matrix_t pm = to_cairo(*inverse);
    cairo_pattern_set_matrix(image.get(), &pm);
    const double iw = cairo_image_surface_get_width(entry.color.get());
    const double ih = cairo_image_surface_get_height(entry.color.get());
    geometry::BezPath quad;
    quad.move_to(im.apply({0, 0}));
    quad.line_to(im.apply({iw, 0}));
    quad.line_to(im.apply({iw, ih}));
    quad.line_to(im.apply({0, ih}));
    quad.close_path();
    if (!finite_points(quad)) continue;
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    emit_device(quad, 1.0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source(cr, image.get());
    cairo_fill(cr);
  }
  paint_run_mask(*run, glyphs, first, run->glyph_count, t, glyph_t, even_odd, pattern.get(), alpha);
}

void Rasterizer::Impl::paint_run_mask(const Patch& run, const glyph::Glyph* glyphs, std::uint32_t first,
                                      std::uint32_t last, const Affine& transform, const Affine& glyph_transform,
                                      bool even_odd, cairo_pattern_t* pattern, float alpha) {
  if (first >= last || !(alpha > 0.0f)) return;
  // A stretch wholly outside the frame (text scrolled away) is not drawn: its glyphs' boxes say
  // so before anything is placed or looked up.
  geometry::Rect box{0, 0, 0, 0};
  bool any = false;
  for (std::uint32_t i = first; i < last; ++i) {
    const GlyphEntry& entry = glyph_entry(run, glyphs[i].id);
    if (entry.outline.empty()) continue;
    const Affine m = transform * Affine::translate(glyphs[i].x, glyphs[i].y) * glyph_transform;
    for (const Point corner : {Point{entry.bounds.x0, entry.bounds.y0}, Point{entry.bounds.x1, entry.bounds.y0},
                               Point{entry.bounds.x1, entry.bounds.y1}, Point{entry.bounds.x0, entry.bounds.y1}}) {
      const Point p = m.apply(corner);
      box = any ? geometry::Rect{std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                                 std::max(box.y1, p.y)}
                : geometry::Rect{p.x, p.y, p.x, p.y};
      any = true;
    }
  }
  if (!any || box.x1 + 2 <= 0 || box.y1 + 2 <= 0 || box.x0 - 2 >= target_width || box.y0 - 2 >= target_height) return;
  // The run is drawn for the fractional part of its offset and placed at the whole part.
  const double ax = std::floor(transform.e), ay = std::floor(transform.f);
  Affine local = transform;
  local.e -= ax;
  local.f -= ay;

  std::vector<std::uint32_t>& key = run_key;
  key.clear();
  key.push_back(even_odd ? 1 : 0);
  key.push_back(static_cast<std::uint32_t>(run.font_id));
  key.push_back(static_cast<std::uint32_t>(run.font_id >> 32));
  key.push_back(std::bit_cast<std::uint32_t>(run.font_size));
  for (double v : {local.a, local.b, local.c, local.d, local.e, local.f, glyph_transform.a, glyph_transform.b,
                   glyph_transform.c, glyph_transform.d, glyph_transform.e, glyph_transform.f})
    push_f64(key, v);
  key.push_back(last - first);
  for (std::uint32_t i = first; i < last; ++i) {
    key.push_back(glyphs[i].id);
    key.push_back(std::bit_cast<std::uint32_t>(glyphs[i].x));
    key.push_back(std::bit_cast<std::uint32_t>(glyphs[i].y));
  }
  const std::uint64_t hash = geometry::hash64({reinterpret_cast<const std::uint8_t*>(key.data()), key.size() * 4});

  const RunMask* mask = nullptr;
  RunMask made;
  if (auto it = run_masks.find(hash); keep_glyphs && it != run_masks.end() && it->second.key == key) {
    it->second.last_used = frame;
    mask = &it->second;
  } else {
    // The outlines in the anchor's space, on Cairo's grid.
    geometry::BezPath& path = run_path;
    path.clear();
    Point lo{0, 0}, hi{0, 0};
    bool any = false;
    auto add = [&](Point p) {
      lo = any ? Point{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
      hi = any ? Point{std::max(hi.x, p.x), std::max(hi.y, p.y)} : p;
      any = true;
      return p;
    };
    for (std::uint32_t i = first; i < last; ++i) {
      const GlyphEntry& entry = glyph_entry(run, glyphs[i].id);
      const Affine m = local * Affine::translate(glyphs[i].x, glyphs[i].y) * glyph_transform;
      Point current{}, start{};
      for (const geometry::PathEl& el : entry.outline.elements()) {
        switch (el.verb) {
          case geometry::Verb::Move:
            path.move_to(add(snap(m.apply(el.p[0]))));
            current = start = el.p[0];
            break;
          case geometry::Verb::Line:
            path.line_to(add(snap(m.apply(el.p[0]))));
            current = el.p[0];
            break;
          case geometry::Verb::Quad:
            path.curve_to(add(snap(m.apply(current + (el.p[0] - current) * (2.0 / 3.0)))),
                          add(snap(m.apply(el.p[1] + (el.p[0] - el.p[1]) * (2.0 / 3.0)))),
                          add(snap(m.apply(el.p[1]))));
            current = el.p[1];
            break;
          case geometry::Verb::Cubic:
            path.curve_to(add(snap(m.apply(el.p[0]))), add(snap(m.apply(el.p[1]))), add(snap(m.apply(el.p[2]))));
            current = el.p[2];
            break;
          case geometry::Verb::Close:
            path.close_path();
            current = start;
            break;
        }
      }
    }
    if (!any || !std::isfinite(lo.x + lo.y + hi.x + hi.y)) return;
    // The frame in the anchor's space, and the mask: the outlines' box with a
    // pixel to spare, cut to the frame (and never kept) only when too large.
    const double fx0 = -ax, fy0 = -ay, fx1 = target_width - ax, fy1 = target_height - ay;
    if (hi.x + 1 <= fx0 || lo.x - 1 >= fx1 || hi.y + 1 <= fy0 || lo.y - 1 >= fy1) return;
    double mx0 = std::floor(lo.x) - 1, my0 = std::floor(lo.y) - 1;
    double mx1 = std::ceil(hi.x) + 1, my1 = std::ceil(hi.y) + 1;
    bool cut = false;
    if (mx1 - mx0 > kMaxRunMaskSide || my1 - my0 > kMaxRunMaskSide) {
      mx0 = std::max(mx0, fx0 - 1);
      my0 = std::max(my0, fy0 - 1);
      mx1 = std::min(mx1, fx1 + 1);
      my1 = std::min(my1, fy1 + 1);
      cut = true;
    }
    const int mw = static_cast<int>(mx1 - mx0), mh = static_cast<int>(my1 - my0);
    made.mask.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh));
    if (cairo_surface_status(made.mask.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_t* mc = cairo_create(made.mask.get());
    cairo_set_fill_rule(mc, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (cut) {
      emit_path(mc, bound_path(path.transformed(Affine::translate(-mx0, -my0)), geometry::Rect{-2, -2, mw + 2.0, mh + 2.0}));
    } else {
      emit_moved(mc, path, -mx0, -my0);
    }
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
    const cairo_status_t status = cairo_status(mc);
    cairo_destroy(mc);
    if (status != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(made.mask.get());
    made.x = mx0;
    made.y = my0;
    made.bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(made.mask.get())) * mh;
    made.last_used = frame;
    if (keep_glyphs && !cut) {
      made.key = key;
      auto [slot, inserted] = run_masks.try_emplace(hash);
      if (!inserted) run_mask_bytes -= slot->second.bytes;
      run_mask_bytes += made.bytes;
      slot->second = std::move(made);
      mask = &slot->second;
    } else {
      mask = &made;
    }
  }

  const double x = ax + mask->x, y = ay + mask->y;
  const double w = cairo_image_surface_get_width(mask->mask.get());
  const double h = cairo_image_surface_get_height(mask->mask.get());
  if (x + w <= 0 || y + h <= 0 || x >= target_width || y >= target_height) return;
  cairo_identity_matrix(cr);
  if (alpha >= 1.0f) {
    cairo_set_source(cr, pattern);
    cairo_mask_surface(cr, mask->mask.get(), x, y);
    return;
  }
  cairo_push_group(cr);
  cairo_set_source(cr, pattern);
  cairo_mask_surface(cr, mask->mask.get(), x, y);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
}

void Rasterizer::Impl::trim_run_masks() {
  if (run_mask_bytes <= kRunMaskBytes && run_masks.size() <= kRunMasks) return;
  // The least recently drawn go first, down to three quarters of the bounds.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> by_age;  // last used, hash
  by_age.reserve(run_masks.size());
  for (const auto& [hash, mask] : run_masks) by_age.emplace_back(mask.last_used, hash);
  std::sort(by_age.begin(), by_age.end());
  for (const auto& [used, hash] : by_age) {
    if (run_mask_bytes <= kRunMaskBytes / 4 * 3 && run_masks.size() <= kRunMasks / 4 * 3) break;
    auto it = run_masks.find(hash);
    run_mask_bytes -= it->second.bytes;
    run_masks.erase(it);
  }
}

void Rasterizer::keep_glyphs(bool keep) {
  impl_->keep_glyphs = keep;
  if (keep) return;
  impl_->run_masks.clear();
  impl_->run_mask_bytes = 0;
}

std::size_t Rasterizer::kept_glyph_runs() const { return impl_->run_masks.size(); }

}  // namespace scene
