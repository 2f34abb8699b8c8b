// Cairo stays inside this file: the rest of the toolkit sees only scene.h and raster.h.
#include "scene/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/numeric.h"
#include "raster_impl.h"
#include "scene/blend.h"
#include "scene/bounds.h"

namespace scene {

namespace {

// Maps a layer's compose mode to the Cairo operator that pop_layer paints the group with.
// push_layer clamps the encoded value to 13 first, so the fallback below is reached only by a
// value that names no case.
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
    // Plus and PlusLighter both become Cairo's ADD, which sums premultiplied source and
    // destination.
    case Compose::Plus:
    case Compose::PlusLighter: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

// Cairo's blend operators are the mix followed by source-over.
cairo_operator_t mix_operator(Mix m) {
  // pop_layer picks this only when the layer composes source-over, because these operators already
  // include that step; a mix under another compose goes through mix_group instead. push_layer
  // clamps mix values to 15.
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

// Gradients and images share these three extends, and Cairo has the same three behaviours, so each
// maps to exactly one.
cairo_extend_t extend_of(Extend e) {
  switch (e) {
    case Extend::Pad: return CAIRO_EXTEND_PAD;
    case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
    case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
  }
  return CAIRO_EXTEND_PAD;
}

// High quality takes Cairo's GOOD filter; Low takes the nearest pixel with no smoothing.
cairo_filter_t filter_of(ImageQuality q) {
  switch (q) {
    case ImageQuality::Low: return CAIRO_FILTER_NEAREST;
    case ImageQuality::Medium: return CAIRO_FILTER_BILINEAR;
    case ImageQuality::High: return CAIRO_FILTER_GOOD;
  }
  return CAIRO_FILTER_BILINEAR;
}

// Converts the pixels [x0, x1) × [y0, y1) of a row-major RGBA8 image `width`
// pixels wide into the same place of an ARGB32 surface.
void convert_rect(const std::uint8_t* rgba, int width, cairo_surface_t* surface, int x0, int y0, int x1, int y1,
                  bool premultiplied) {
  // Writes straight into the surface's pixel memory, so the caller must flush before and mark the
  // surface dirty after, as argb_from_rgba and take_ancestor do.
  std::uint8_t* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = y0; y < y1; ++y) {
    // Source rows are packed at width × 4 bytes each, while destination rows step by Cairo's
    // stride, which may be wider.
    const std::uint8_t* s = rgba + (static_cast<std::size_t>(y) * width + x0) * 4;
    std::uint8_t* d = dst + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0) * 4;
    for (int x = x0; x < x1; ++x, s += 4, d += 4) {
      std::uint32_t a = s[3];
      // Cairo stores premultiplied colour. Premultiplied input only has each channel clamped to
      // its alpha. Straight input is multiplied with rounding: c = 200 and a = 128 give (25600 +
      // 127) / 255 = 100.
      auto channel = [&](std::uint32_t c) -> std::uint8_t {
        if (premultiplied) return static_cast<std::uint8_t>(std::min(c, a));
        return static_cast<std::uint8_t>((c * a + 127) / 255);
      };
      // Destination bytes go blue, green, red, alpha, so the source's red (s[0]) lands in d[2] and
      // its blue in d[0].
      d[0] = channel(s[2]);
      d[1] = channel(s[1]);
      d[2] = channel(s[0]);
      d[3] = static_cast<std::uint8_t>(a);
    }
  }
}

}  // namespace

// Appends a path of moves, lines, cubics and closes (no quadratics) to the context's path.
void emit_path(cairo_t* cr, const geometry::BezPath& path) {
  // Paths built by collect_path hold only cubics; a quadratic element reaching this loop is passed
  // over and adds no segment.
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

// Checks every point slot of every element, so one NaN or infinity anywhere rejects the whole
// path.
bool finite_points(const geometry::BezPath& path) {
  for (const geometry::PathEl& el : path.elements())
    for (const Point& p : el.p)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Returns null when Cairo cannot make the surface, for example at a size it refuses; rgba must
// hold width × height × 4 bytes.
SurfacePtr argb_from_rgba(const std::uint8_t* rgba, int width, int height, bool premultiplied) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // The flush before the direct writes and mark_dirty after them keep Cairo's view of the pixels
  // in step with the bytes convert_rect writes.
  cairo_surface_flush(surface.get());
  convert_rect(rgba, width, surface.get(), 0, 0, width, height, premultiplied);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// Hands out the next n words of draw data. On overrun it marks the reader failed and returns false
// without moving the cursor or setting out.
bool Reader::take_words(std::size_t n, const std::uint32_t*& out) {
  if (p.draw_data + n > e.draw_data.size()) return ok = false;
  out = e.draw_data.data() + p.draw_data;
  p.draw_data += n;
  return true;
}

// An exhausted stream reads as 0 and leaves ok false, so callers can keep reading and check ok
// once at the end.
std::uint32_t Reader::word() {
  const std::uint32_t* w;
  return take_words(1, w) ? *w : 0;
}

// Each next_ call consumes its own stream in order, so a command must read its records in the
// order they were encoded, even when it then draws nothing.
Affine Reader::next_transform() {
  if (p.transform >= e.transforms.size()) return ok = false, Affine{};
  return e.transforms[p.transform++].affine();
}

Style Reader::next_style() {
  if (p.style >= e.styles.size()) return ok = false, Style{};
  return e.styles[p.style++];
}

// A patch of the wrong kind fails the reader and is not consumed; run stops after the current
// command.
const Patch* Reader::next_patch(PatchKind kind) {
  if (p.patch >= e.resources.patches.size() || e.resources.patches[p.patch].kind != kind) return ok = false, nullptr;
  return &e.resources.patches[p.patch++];
}

// Finds the End tag of the next path, counting its coordinate floats on the way: Move and Line
// take 2, Quad 4, Cubic 6, and Close and unknown tags none. For example, Move, Line, Cubic, Close,
// End advances path data by 10 and leaves the tag cursor just past End.
PathRef Reader::next_path() {
  PathRef ref{p.path_tag, p.path_tag, p.path_data};
  std::size_t t = p.path_tag, d = p.path_data;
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
  // A stream with no End tag, or whose coordinates run past the data, fails the reader and leaves
  // both cursors where they were.
  if (t >= e.path_tags.size() || d > e.path_data.size()) return ok = false, ref;
  ref.tag_end = t;
  p.path_tag = t + 1;
  p.path_data = d;
  return ref;
}

// Reads a brush record: the kind word, then its float payload (4 for solid and linear, 6 for
// radial, none for image). Gradients then take a Ramp patch with its stops and images an Image
// patch. A flag word comes last, and it is 1 when a brush transform follows.
BrushDesc Reader::next_brush() {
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
      // The ramp's stops come from the shared stop stream; if too few are left, the reader fails
      // before the stop cursor moves.
      if (p.stop + b.patch->stop_count > e.resources.color_stops.size()) return ok = false, b;
      b.stops = e.resources.color_stops.data() + p.stop;
      b.stop_count = b.patch->stop_count;
      p.stop += b.stop_count;
    }
  } else if (b.kind == BrushKind::Image) {
    b.patch = next_patch(PatchKind::Image);
  } else if (b.kind != BrushKind::Solid) {
    // Any other kind makes the rest of the stream unreadable, so the reader fails.
    ok = false;
  }
  // Without the flag the brush has no transform of its own, and make_pattern uses the shape's.
  if (word() == 1) b.transform = next_transform();
  return b;
}

// The glyphs of every run sit in one shared stream; the run's glyph_count decides how many are
// taken.
const glyph::Glyph* Reader::next_glyphs(const Patch& run) {
  if (p.glyph + run.glyph_count > e.resources.glyphs.size()) return ok = false, nullptr;
  const glyph::Glyph* glyphs = e.resources.glyphs.data() + p.glyph;
  p.glyph += run.glyph_count;
  return glyphs;
}

// Converted surfaces are cached by the image data's id, and last_used is stamped on every use.
// trim_caches reads that stamp to drop copies idle for more than 8 frames. take_ancestor reads it
// to refuse a copy already drawn in this frame.
cairo_surface_t* Rasterizer::Impl::image_surface(const Image& image) {
  auto it = images.find(image.data->id());
  if (it == images.end()) {
    const bool premultiplied = image.format == ImageFormat::Rgba8Premultiplied;
    // Before converting a whole image, an earlier converted copy it derives from is reused, with
    // only its changed rectangles converted.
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
  // Takes the first history entry whose base is still cached. The rectangles of entries 0 through
  // k are converted into that base's surface, which then moves to this image's id. A base that
  // does not match (used this frame, other premultiplication, other size) ends the search with
  // nothing; older entries are not tried.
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
    // The entry is moved out and erased, so the old id no longer finds the rewritten pixels.
    CachedImage taken = std::move(it->second);
    images.erase(it);
    cairo_surface_flush(s);
    for (std::size_t j = 0; j <= k; ++j) {
      const ImageChange& c = history[j];
      // Change rectangles are clamped to the image. For example, x0 = 40 and x1 = 900 on a
      // 100-pixel-wide image convert columns 40 to 99; a rectangle left empty is skipped.
      const int x0 = static_cast<int>(std::min<std::uint32_t>(c.x0, image.width));
      const int y0 = static_cast<int>(std::min<std::uint32_t>(c.y0, image.height));
      const int x1 = static_cast<int>(std::min<std::uint32_t>(c.x1, image.width));
      const int y1 = static_cast<int>(std::min<std::uint32_t>(c.y1, image.height));
      if (x0 < x1 && y0 < y1) convert_rect(image.data->bytes().data(), width, s, x0, y0, x1, y1, premultiplied);
    }
    cairo_surface_mark_dirty(s);
    // The data handle is replaced, so the cached entry now refers to this image's bytes.
    taken.data = image.data;
    return taken;
  }
  return std::nullopt;
}

// Reads the path in device space (points mapped by *m) or, with m null, in
// user space, quadratics raised to cubics. False when a coordinate is not finite.
bool Rasterizer::Impl::collect_path(const PathRef& ref, const Affine* m, geometry::BezPath& out) const {
  // Coordinates are read from the encoding's path data starting at data_begin, two floats per
  // point, and mapped by m when one is given.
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
        // A line with no current point opens a subpath at its end point instead of drawing from
        // nowhere.
        if (!have_current) out.move_to(p), start = p, have_current = true;
        else out.line_to(p);
        current = p;
        break;
      }
      case PathTag::Quad: {
        Point c = next(), p = next();
        if (!std::isfinite(c.x + c.y + p.x + p.y)) return false;
        // A curve with no current point starts from current, which at that time is still the point
        // (0, 0).
        if (!have_current) out.move_to(current), have_current = true;
        // Degree elevation: the quadratic from current through control c to p becomes a cubic
        // whose controls lie two thirds of the way to c. For example, current (0,0), c (3,3) and p
        // (6,0) give c1 (2,2) and c2 (4,2).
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
        // current returns to the subpath's start, so a following curve without a move begins
        // there.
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
  // The new path comes first, so a false return leaves the context with an empty path; push_layer
  // turns that into a clip of nothing.
  cairo_new_path(cr);
  geometry::BezPath path;
  if (!collect_path(ref, m, path)) return false;
  emit_device(path, 1.0);
  return true;
}

// A path within Cairo's fixed-point range goes in as it is; any other path is first cut by
// bound_path with keep(reach). Fills and images pass a reach of 1, and strokes pass the device
// extent of their pen.
void Rasterizer::Impl::emit_device(const geometry::BezPath& path, double reach) {
  if (within_cairo_range(path)) {
    emit_path(cr, path);
  } else {
    emit_path(cr, bound_path(path, keep(reach)));
  }
}

// The brush as a Cairo source in device space; null when it draws nothing.
PatternPtr Rasterizer::Impl::make_pattern(const BrushDesc& b, const Affine& shape_transform) {
  // A solid colour ignores every transform; each channel is clamped to [0, 1].
  if (b.kind == BrushKind::Solid) {
    return PatternPtr(cairo_pattern_create_rgba(clamp01(b.payload[0]), clamp01(b.payload[1]),
                                                clamp01(b.payload[2]), clamp01(b.payload[3])));
  }
  // The brush maps to device space by its own transform or, lacking one, by the shape's. The
  // pattern needs the inverse map, from device to brush space, so a singular transform draws
  // nothing.
  Affine brush_to_device = b.transform.value_or(shape_transform);
  auto inverse = brush_to_device.inverse();
  if (!inverse) return nullptr;
  PatternPtr pattern;
  if (b.kind == BrushKind::Linear || b.kind == BrushKind::Radial) {
    // A gradient with no stops draws nothing, and so does one with any non-finite payload value.
    if (b.stop_count == 0) return nullptr;
    for (int i = 0; i < 6; ++i)
      if (!std::isfinite(b.payload[i])) return nullptr;
    if (b.kind == BrushKind::Linear) {
      pattern.reset(cairo_pattern_create_linear(b.payload[0], b.payload[1], b.payload[2], b.payload[3]));
    } else {
      // The radial payload is the centre and radius of the start circle, then those of the end
      // circle; negative radii are taken by magnitude.
      pattern.reset(cairo_pattern_create_radial(b.payload[0], b.payload[1], std::fabs(b.payload[2]),
                                                b.payload[3], b.payload[4], std::fabs(b.payload[5])));
    }
    for (std::uint32_t i = 0; i < b.stop_count; ++i) {
      const ColorStop& s = b.stops[i];
      // Offsets and colour channels are clamped to [0, 1] before Cairo sees them.
      cairo_pattern_add_color_stop_rgba(pattern.get(), clamp01(s.offset), clamp01(s.color.r), clamp01(s.color.g),
                                        clamp01(s.color.b), clamp01(s.color.a));
    }
    cairo_pattern_set_extend(pattern.get(), extend_of(b.patch->extend));
  } else {
    if (!b.patch) return nullptr;
    return image_pattern(b.patch->image, *inverse);
  }
  // Callers set this pattern under the identity matrix, so its matrix maps device pixels to brush
  // space.
  cairo_matrix_t m = to_cairo(*inverse);
  cairo_pattern_set_matrix(pattern.get(), &m);
  return pattern;
}

// The image as a Cairo source, `inverse` mapping device space to the image's
// pixels; null when it has none.
PatternPtr Rasterizer::Impl::image_pattern(const Image& image, const Affine& inverse) {
  // Returns null when the image cannot be converted. The surface itself belongs to the image
  // cache, and the pattern holds its own reference to it.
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
  // Full alpha paints the path directly. Zero, negative or NaN alpha only discards the path, so it
  // does not carry into the next command. Any alpha in between paints into a group that is then
  // laid down at that alpha; 0.5 lays it at half opacity.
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

// All four records are read before any check, so the reader stays in step with the stream even
// when the command is skipped, as it always is in the dry planning pass.
void Rasterizer::Impl::draw_fill(Reader& r) {
  PathRef path = r.next_path();
  Style style = r.next_style();
  Affine t = r.next_transform();
  BrushDesc brush = r.next_brush();
  if (!r.ok || dry || !finite(t)) return;
  PatternPtr pattern = make_pattern(brush, t);
  if (!pattern) return;
  // The path is built in device space, and the pattern matrix is already relative to device space,
  // so both need the identity here.
  cairo_identity_matrix(cr);
  if (!build_path(path, &t)) return;
  // Bit 1 of the style flags (value 2) selects even-odd; otherwise the fill rule is nonzero
  // winding.
  cairo_set_fill_rule(cr, (style.flags & 2) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_source(cr, pattern.get());
  paint_current_path(brush_alpha(brush), false);
}

// The dash count, offset and dash words follow the brush record and are consumed even when the
// stroke is not drawn.
void Rasterizer::Impl::draw_stroke(Reader& r) {
  PathRef path = r.next_path();
  Style style = r.next_style();
  Affine t = r.next_transform();
  BrushDesc brush = r.next_brush();
  std::uint32_t dash_count = r.word();
  float dash_offset = as_f32(r.word());
  const std::uint32_t* dash_words = nullptr;
  if (dash_count > 0) r.take_words(dash_count, dash_words);
  // A singular transform is refused here because the pen is later set with t as Cairo's matrix,
  // and Cairo does not accept a matrix without an inverse.
  if (!r.ok || dry || !finite(t) || !t.inverse()) return;
  // The line width is stored in the style as float bits and is in user space; Cairo scales it by t
  // below.
  double width = as_f32(style.line_width);
  if (!(width > 0) || !std::isfinite(width)) return;
  PatternPtr pattern = make_pattern(brush, t);
  if (!pattern) return;

  geometry::BezPath user;
  if (!collect_path(path, nullptr, user)) return;
  // The device copy is used only to check Cairo's range and, when that range is exceeded, as the
  // path that gets bounded.
  geometry::BezPath device = user.transformed(t);
  if (!finite_points(device)) return;

  cairo_save(cr);
  cairo_identity_matrix(cr);
  // Cairo fixes a source's pattern space when cairo_set_source is called, so setting it under the
  // identity keeps the brush in device space after the matrix changes to t.
  cairo_set_source(cr, pattern.get());  // locked to device space before the user space changes
  cairo_new_path(cr);
  cairo_matrix_t m = to_cairo(t);
  // In range, the user-space path is emitted under t, so the pen is widened in user space and a
  // non-uniform t gives an elliptical pen.
  if (within_cairo_range(device)) {
    cairo_set_matrix(cr, &m);
    emit_path(cr, user);
  } else {
    // Bounded in device space; Cairo keeps the path there, and the pen below
    // still follows the user space set afterwards.
    double miter = as_f32(style.miter_limit);
    const double spread = std::fabs(t.a) + std::fabs(t.b) + std::fabs(t.c) + std::fabs(t.d);
    // The margin the pen can add around the path: width × the sum of the matrix entries'
    // magnitudes × the larger of the miter limit and 1.5, plus 2. For example, width 2, t a
    // uniform scale by 3 and miter 4 give 2 × 6 × 4 + 2 = 50 device pixels.
    const double reach = width * spread * std::max({std::isfinite(miter) ? miter : 1.0, 1.5}) + 2;
    emit_device(device, std::isfinite(reach) ? reach : kCairoSafe);
    // The matrix is set after the path, so the path stays in device space while width, dashes and
    // joins are taken in user space.
    cairo_set_matrix(cr, &m);
  }
  {
    static constexpr cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND};
    static constexpr cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_ROUND};
    cairo_set_line_width(cr, width);
    // The join sits in flag bits 2–3 and the cap in bits 4–5, with a value of 3 counted as 2. For
    // example, flags 36 give join 1 (miter) and cap 2 (round).
    cairo_set_line_join(cr, joins[std::min<std::uint32_t>((style.flags >> 2) & 3, 2)]);
    // Cairo has one cap for both ends of a stroke; the start cap is used.
    cairo_set_line_cap(cr, caps[std::min<std::uint32_t>((style.flags >> 4) & 3, 2)]);
    double miter = as_f32(style.miter_limit);
    // A miter limit below 1 or not finite becomes 1.
    cairo_set_miter_limit(cr, std::isfinite(miter) && miter >= 1 ? miter : 1.0);
    if (dash_count > 0) {
      std::vector<double> dashes(dash_count);
      double total = 0;
      // Any negative or non-finite length, or a non-finite offset, leaves the stroke undashed; so
      // does a pattern summing to zero, such as {0, 0}.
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
  // The restore undoes the matrix, source and line settings, so the next command starts from the
  // state saved above.
  cairo_restore(cr);
}

// The image's pixel rectangle, mapped by t, is filled with a pattern whose matrix maps device
// points back to image pixels. The image therefore shows only inside its own rectangle, whatever
// its extend.
void Rasterizer::Impl::draw_image(Reader& r) {
  Affine t = r.next_transform();
  const Patch* patch = r.next_patch(PatchKind::Image);
  if (!r.ok || dry || !patch || !finite(t)) return;
  const Image& image = patch->image;
  auto inverse = t.inverse();
  // A singular transform collapses the image to nothing, so nothing is drawn.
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
  // The image's own alpha is the opacity; no brush is involved.
  paint_current_path(image.alpha, false);
}

namespace {


// Φ, the standard normal distribution function.
double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Blurs an 8-bit mask in place with a Gaussian of `sigma` pixels; each tap
// weighs the kernel integrated over its pixel, which stays exact for small sigma.
void gaussian_blur_a8(std::uint8_t* data, int width, int height, int stride, double sigma) {
  // The kernel reaches three deviations on each side; sigma 1.5 gives radius 5 and 11 taps. The
  // weights are normalised to sum to 1, so a uniform area keeps its level.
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
  // padded carries radius zeros at each end that no row overwrites, so pixels beyond the left and
  // right edges count as empty.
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
    // Rows beyond the top and bottom are left out of the sum, which also counts them as empty.
    const int lo = std::max(-radius, -y), hi = std::min(radius, height - 1 - y);
    for (int i = lo; i <= hi; ++i) {
      const float k = kernel[i + radius];
      const float* in = plane.data() + static_cast<std::size_t>(y + i) * w;
      for (std::size_t x = 0; x < w; ++x) acc[x] += k * in[x];
    }
    std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
    // Each sum is clamped to [0, 1] and then rounded to the nearest byte.
    for (std::size_t x = 0; x < w; ++x)
      row[x] = static_cast<std::uint8_t>(std::clamp(acc[x], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
}

}  // namespace

// True only for a pure translation with sigma at most 8. The rectangle plus 8 sigma must stay
// under kMaxMaskSide in each direction, and the device offsets must be below 1e7.
bool blur_on_pixel_grid(const Affine& t, const geometry::Rect& rect, double sigma) {
  return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && sigma <= 8 && rect.width() + 8 * sigma < kMaxMaskSide &&
         rect.height() + 8 * sigma < kMaxMaskSide && std::fabs(rect.x0 + t.e) < 1e7 && std::fabs(rect.y0 + t.f) < 1e7;
}

// Reads the ten blur words: colour r g b a, the rectangle x0 y0 x1 y1 (put in order), the corner
// radius and sigma (by magnitude). A transparent colour, an empty or non-finite rectangle, or a
// non-finite sigma leaves nothing to draw.
std::optional<BlurPlan> plan_blur(const Affine& t, const std::uint32_t* w) {
  BlurPlan b;
  b.color = Color{as_f32(w[0]), as_f32(w[1]), as_f32(w[2]), as_f32(w[3])};
  b.rect = geometry::Rect{as_f32(w[4]), as_f32(w[5]), as_f32(w[6]), as_f32(w[7])}.ordered();
  const double radius = as_f32(w[8]);
  b.sigma = std::fabs(as_f32(w[9]));
  const geometry::Rect& rect = b.rect;
  const double sigma = b.sigma;
  if (!finite(t) || !(b.color.a > 0) || rect.is_empty() || !std::isfinite(rect.width() + rect.height()) ||
      !std::isfinite(sigma))
    return std::nullopt;
  // The geometric mean of t's scale factors gives device pixels per user unit on average; a
  // singular t draws nothing.
  const double scale = std::sqrt(std::fabs(t.determinant()));
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  // A non-finite corner radius becomes a square corner.
  b.shape = geometry::RoundedRect(rect, std::isfinite(radius) ? radius : 0.0);

  // The mask is drawn in the rectangle's own space. Under a plain translation
  // it is drawn at device resolution on the device pixel grid (the rectangle's
  // sub-pixel phase, to a quarter pixel, is part of the mask), so that it is laid
  // down without resampling. Otherwise it is drawn at device resolution, or
  // coarser for wide blurs (a blurred mask is smooth: two mask pixels per
  // deviation, sampled bilinearly, keep it within about a level of 8 bits).
  b.aligned = blur_on_pixel_grid(t, rect, sigma);
  float phase_x = -1, phase_y = -1;
  if (b.aligned) {
    b.px = 1;
    // Take rect.x0 = 10.3, t.e = 5 and sigma 2. They give margin 7, dx0 = 15.3, ix = 15 and phase
    // round(1.2) / 4 = 0.25. So inner_x = 7.25, and the mask is laid at device x 8 with its
    // rectangle starting at 15.25.
    const double margin = std::ceil(3 * sigma) + 1;
    const double dx0 = rect.x0 + t.e, dy0 = rect.y0 + t.f;
    const double ix = std::floor(dx0), iy = std::floor(dy0);
    // A quarter pixel of phase: few masks for a moving shadow, an error no eye sees in a blur.
    phase_x = static_cast<float>(std::round((dx0 - ix) * 4) / 4);
    phase_y = static_cast<float>(std::round((dy0 - iy) * 4) / 4);
    b.inner_x = margin + phase_x;
    b.inner_y = margin + phase_y;
    b.device_x = ix - margin;
    b.device_y = iy - margin;
    b.mw = static_cast<int>(std::ceil(b.inner_x + rect.width() + margin));
    b.mh = static_cast<int>(std::ceil(b.inner_y + rect.height() + margin));
  } else {
    // px is the size of one mask pixel in user units. Two mask pixels per deviation are enough, so
    // scale 1 and sigma 10 give px = 5 instead of 1.
    b.px = 1.0 / scale;
    if (sigma / b.px > 2) b.px = sigma / 2;
    double margin = 3 * sigma + 2 * b.px;
    // Shadows larger than the mask limit are drawn from a coarser mask.
    b.px = std::max({b.px, (rect.width() + 2 * margin) / kMaxMaskSide, (rect.height() + 2 * margin) / kMaxMaskSide});
    // The margin is recomputed because it depends on px, which the size limit above may have
    // grown.
    margin = 3 * sigma + 2 * b.px;
    b.inner_x = b.inner_y = margin;
    // For example, a 100-unit-wide rectangle with sigma 10 and px 5 has margin 40 and is (100 +
    // 80) / 5 = 36 mask pixels wide.
    b.mw = static_cast<int>(std::ceil((rect.width() + 2 * margin) / b.px));
    b.mh = static_cast<int>(std::ceil((rect.height() + 2 * margin) / b.px));
  }
  // The mask's origin in the rectangle's user space, used to map user points to mask pixels when
  // drawing through a transform.
  b.ox = rect.x0 - b.inner_x;
  b.oy = rect.y0 - b.inner_y;
  if (b.mw <= 0 || b.mh <= 0) return std::nullopt;
  // The key holds shape, blur and resolution but not colour or position, so identical shadows
  // anywhere share one mask. Off the grid the phases are -1, which no aligned phase (0 to 1)
  // equals.
  b.key = BlurKey{static_cast<float>(rect.width()), static_cast<float>(rect.height()),
                  static_cast<float>(b.shape.radii().top_left), static_cast<float>(sigma), static_cast<float>(b.px),
                  phase_x, phase_y};
  return b;
}

// The mask is built once per key. It is scaled so a user unit covers 1/px mask pixels and shifted
// by the inner offset, then filled opaque, blurred in place and cached.
void Rasterizer::Impl::draw_blur_rect(Reader& r) {
  Affine t = r.next_transform();
  const std::uint32_t* w = nullptr;
  // The ten blur words are consumed before any check, so the reader stays in step.
  if (!r.take_words(10, w) || !r.ok || dry) return;
  const std::optional<BlurPlan> plan = plan_blur(t, w);
  if (!plan) return;
  const Color color = plan->color;
  const geometry::Rect& rect = plan->rect;
  const geometry::RoundedRect& shape = plan->shape;
  const double sigma = plan->sigma, px = plan->px, inner_x = plan->inner_x, inner_y = plan->inner_y;
  const double device_x = plan->device_x, device_y = plan->device_y, ox = plan->ox, oy = plan->oy;
  const bool aligned = plan->aligned;
  const int mw = plan->mw, mh = plan->mh;
  const BlurKey& key = plan->key;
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
    // Flushed because the blur writes straight into the pixel memory; marked dirty after it.
    cairo_surface_flush(made.get());
    double sigma_px = sigma / px;
    // A deviation below 0.01 mask pixels leaves the mask as filled.
    if (sigma_px > 0.01)
      gaussian_blur_a8(cairo_image_surface_get_data(made.get()), mw, mh, cairo_image_surface_get_stride(made.get()),
                       sigma_px);
    cairo_surface_mark_dirty(made.get());
    // Bounded by count and by bytes: a burst of distinct shadows must not pin memory.
    std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(made.get())) * mh;
    // When either bound would be passed, the whole cache is dropped at once. Idle masks also leave
    // through trim_caches after 8 frames.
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
  // An aligned mask already sits on device pixels and is laid down unresampled at its whole-pixel
  // device position.
  if (aligned) {
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, device_x, device_y);
  } else if (t.inverse()) {
    PatternPtr pattern(cairo_pattern_create_for_surface(mask));
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
    // The pattern maps a user point p to mask pixel (p − (ox, oy)) / px, so p = rect.x0 lands at
    // inner_x / px. Bilinear sampling smooths the coarser mask, and no extend keeps it from
    // repeating.
    cairo_matrix_t pm = to_cairo(Affine::scale(1 / px) * Affine::translate(-ox, -oy));
    cairo_pattern_set_matrix(pattern.get(), &pm);
    cairo_matrix_t m = to_cairo(t);
    // Drawn under t, so the mask pattern is read in the rectangle's user space; a singular t draws
    // nothing.
    cairo_set_matrix(cr, &m);
    cairo_mask(cr, pattern.get());
  }
  cairo_restore(cr);
}

// Reads the clip path, style, transform and four words: layer kind, mix (at most 15), compose (at
// most 13) and alpha. In the dry pass it only records what grouping the layer needs. Otherwise the
// save here is matched by the restore in pop_layer.
void Rasterizer::Impl::push_layer(Reader& r) {
  PathRef clip = r.next_path();
  Style style = r.next_style();
  Affine t = r.next_transform();
  const std::uint32_t* w = nullptr;
  if (!r.take_words(4, w)) return;
  Layer layer{static_cast<LayerKind>(w[0]),
              {static_cast<Mix>(std::min<std::uint32_t>(w[1], 15)), static_cast<Compose>(std::min<std::uint32_t>(w[2], 13))},
              as_f32(w[3]), true};
  if (dry) {
    plan_layer(layer);
    return;
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // A clip that cannot be built clips everything away: what the layer holds is not shown.
  if (!finite(t) || !build_path(clip, &t)) cairo_new_path(cr);
  // An unbuildable clip has left an empty path just above, and clipping to it hides everything
  // drawn until the matching pop. Otherwise bit 1 of the flags picks even-odd.
  cairo_set_fill_rule(cr, (style.flags & 2) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  // Source-over at full alpha composes the layer exactly as drawing straight
  // through the clip would (source-over is associative): such layers, the
  // paint pass's clip layers, need no group surface unless a child needs them
  // isolated.
  layer.grouped = push_index < grouped.size() ? grouped[push_index] != 0 : true;
  // push_index counts pushes in the same order as the dry pass, so each push reads its own planned
  // entry; a push beyond the plan is grouped.
  ++push_index;
  if (layer.grouped) {
    // The clip set above still limits what can be drawn into the group.
    cairo_push_group(cr);
    // Cairo draws into a group it knows to be clear by other means than into
    // one drawn on, and a command clipped away leaves it knowing: a group is
    // taken as drawn on from the start, so that a rectangle of a kept frame
    // redrawn later (with commands outside it clipped away) comes out the same.
    cairo_surface_mark_dirty(cairo_get_group_target(cr));
  }
  layers.push_back(layer);
}

// Each push appends an entry to grouped in push order and puts its index on the stack of open
// pushes. The entry is 0 only for a Blend layer with the default BlendMode at full alpha. A layer
// needing isolation also sets its parent's entry: a plain outer layer holding a multiply layer
// ends with both entries at 1.
void Rasterizer::Impl::plan_layer(const Layer& layer) {
  const bool plain = layer.kind == LayerKind::Blend && layer.blend == BlendMode{} && layer.alpha >= 1.0f;
  // A layer that mixes, masks or composes other than source-over needs its
  // parent isolated in a group: it must meet only what the parent drew.
  const bool needs_isolated_parent = layer.kind == LayerKind::LuminanceMask || layer.blend.mix != Mix::Normal ||
                                     layer.blend.compose != Compose::SrcOver;
  if (needs_isolated_parent && !open_pushes.empty()) grouped[open_pushes.back()] = 1;
  open_pushes.push_back(grouped.size());
  grouped.push_back(plain ? 0 : 1);
}

// Replaces each pixel of the popped group by its mixed form against the
// backdrop beneath it, so that the compose operator can then apply.
void Rasterizer::Impl::mix_group(cairo_surface_t* group, Mix mix) {
  // The backdrop is what the group will be painted onto, which is the context's target after the
  // pop. Only image surfaces are mixed; other surfaces are left as they are.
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
  // Device offsets give where each surface starts in device space, so group pixel (x, y) meets
  // backdrop pixel (x + dx, y + dy).
  const int dx = static_cast<int>(std::lround(bx - gx)), dy = static_cast<int>(std::lround(by - gy));
  for (int y = 0; y < gh; ++y) {
    int by_ = y + dy;
    for (int x = 0; x < gw; ++x) {
      std::uint8_t* s = gd + y * gs + x * 4;
      // Fully transparent group pixels hold nothing to mix and stay as they are; alpha is never
      // changed here.
      if (s[3] == 0) continue;
      int bx_ = x + dx;
      blend::Rgba dst;
      // A group pixel beyond the backdrop mixes against a default blend::Rgba.
      if (by_ >= 0 && by_ < bh && bx_ >= 0 && bx_ < bw) {
        const std::uint8_t* b = bd + by_ * bs + bx_ * 4;
        dst = {b[2] / 255.0f, b[1] / 255.0f, b[0] / 255.0f, b[3] / 255.0f};
      }
      // Both sides are read as premultiplied B G R A bytes scaled to [0, 1].
      blend::Rgba src{s[2] / 255.0f, s[1] / 255.0f, s[0] / 255.0f, s[3] / 255.0f};
      blend::Rgba m = blend::mix_source(mix, src, dst);
      s[2] = base::unit_to_u8(m.r);
      s[1] = base::unit_to_u8(m.g);
      s[0] = base::unit_to_u8(m.b);
    }
  }
  cairo_surface_mark_dirty(group);
}

// In the dry pass a pop only closes the innermost planned push. Otherwise a layer without a group
// just ends its clip. A grouped layer is painted onto its parent with the operator its kind and
// blend choose, at the layer's alpha clamped to [0, 1].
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
  // When only a rectangle is being redrawn, the group is laid down only inside it, so pixels
  // outside keep the kept frame's content.
  clip_to_redrawn();
  cairo_surface_t* surface = nullptr;
  cairo_pattern_get_surface(group.get(), &surface);
  double alpha = clamp01(layer.alpha);
  // A luminance mask turns the group into a mask of its own luminance. DEST_IN then keeps only as
  // much of the parent's drawing as that mask lets through.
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
          // The result goes into all four bytes. Opaque white (255, 255, 255) gives (255 × 256 +
          // 128) >> 8 = 255; pure green gives 182.
          p[0] = p[1] = p[2] = p[3] = static_cast<std::uint8_t>(l);
        }
      }
      cairo_surface_mark_dirty(surface);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  } else if (layer.blend.mix == Mix::Normal) {
    cairo_set_operator(cr, compose_operator(layer.blend.compose));
  } else if (layer.blend.compose == Compose::SrcOver) {
    // Cairo's blend operators include source-over, so a mix under source-over needs no pixel pass.
    cairo_set_operator(cr, mix_operator(layer.blend.mix));
  } else {
    // With both a mix and another compose, the group's colours are first mixed against the
    // backdrop, then the compose operator lays them down.
    if (surface) mix_group(surface, layer.blend.mix);
    cairo_set_operator(cr, compose_operator(layer.blend.compose));
  }
  cairo_set_source(cr, group.get());
  cairo_paint_with_alpha(cr, alpha);
  // The restore ends the layer's clip and resets the operator set above.
  cairo_restore(cr);
}

// An unknown tag fails the reader, and run stops after this command.
void Rasterizer::Impl::draw(Reader& r, DrawTag tag) {
  switch (tag) {
    case DrawTag::Fill: draw_fill(r); break;
    case DrawTag::Stroke: draw_stroke(r); break;
    case DrawTag::GlyphRun: draw_glyph_run(r); break;
    case DrawTag::Image: draw_image(r); break;
    case DrawTag::BlurRect: draw_blur_rect(r); break;
    case DrawTag::PushLayer: push_layer(r); break;
    case DrawTag::PopLayer: pop_layer(); break;
    default: r.ok = false; break;
  }
}

void Rasterizer::Impl::run(Reader& reader) {
  const auto& tags = reader.e.draw_tags;
  // Commands run in tag order until the tags end or a read fails; each command advances the
  // reader's other cursors itself.
  for (; reader.p.tag < tags.size() && reader.ok; ++reader.p.tag) draw(reader, static_cast<DrawTag>(tags[reader.p.tag]));
}

// Replays only the commands that meet box. A command whose box misses it is skipped whole, a push
// together with everything up to item.end. The reader then jumps to the recorded position of the
// next command to run.
void Rasterizer::Impl::run_within(Reader& reader, const std::vector<Item>& items,
                                  const std::vector<Reader::Pos>& positions, const IBox& box) {
  const auto& tags = reader.e.draw_tags;
  std::size_t i = 0;
  while (i < items.size() && reader.ok) {
    const Item& item = items[i];
    const auto tag = static_cast<DrawTag>(tags[i]);
    // Pops are never skipped: a skipped push jumps past its own.
    if (tag != DrawTag::PopLayer && !item.box.meets(box)) {
      // item.end is the index of the first command after this one's extent, so a skipped push also
      // skips its children.
      i = item.end;
      reader.p = positions[i];
      continue;
    }
    reader.p = positions[i];
    // Setting push_index from the item keeps grouped lookups aligned with the plan, even though
    // skipped pushes never advance it.
    if (item.push) push_index = item.layer;
    if (item.whole || tag == DrawTag::PushLayer || tag == DrawTag::PopLayer) {
      // The rectangle holds the whole command; drawn unclipped it makes the
      // same groups a whole raster makes.
      draw(reader, tag);
    } else {
      // A partly covered command is clipped to the box, so it changes no pixel outside it.
      cairo_save(cr);
      clip_to_redrawn();
      draw(reader, tag);
      cairo_restore(cr);
    }
    ++i;
  }
}

// Intersects the current clip with the redrawn rectangle in device space; with no rectangle set,
// the clip is left alone. The matrix and path are reset along the way.
void Rasterizer::Impl::clip_to_redrawn() {
  if (!redrawn) return;
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, redrawn->x0, redrawn->y0, redrawn->x1 - redrawn->x0, redrawn->y1 - redrawn->y0);
  cairo_clip(cr);
}

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

// Drops the converted copy, so the next draw converts the image again; the copy can no longer
// serve as an ancestor either.
void Rasterizer::mark_image_dirty(std::uint64_t image_id) { impl_->images.erase(image_id); }
std::size_t Rasterizer::cached_images() const { return impl_->images.size(); }

// The buffer is sized only for an acceptable size; for any other size the render below refuses it
// before the buffer's size matters. The pixmap's width and height are set only on success.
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

namespace {

// Returns the error for a zero or too-large side, and nothing otherwise.
std::optional<RenderError> refuse_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0)
    return RenderError{"empty target " + std::to_string(width) + "x" + std::to_string(height)};
  if (width > Rasterizer::kMaxSide || height > Rasterizer::kMaxSide)
    return RenderError{"target " + std::to_string(width) + "x" + std::to_string(height) + " exceeds " +
                       std::to_string(Rasterizer::kMaxSide) + " pixels per side"};
  return std::nullopt;
}

// Keeps `surface` an ARGB32 surface of width × height, making one only when the size changes.
std::optional<RenderError> fit_surface(SurfacePtr& surface, std::uint32_t width, std::uint32_t height) {
  // A surface of the right size is reused as it is, with the previous frame's pixels still in it.
  if (surface && cairo_image_surface_get_width(surface.get()) == static_cast<int>(width) &&
      cairo_image_surface_get_height(surface.get()) == static_cast<int>(height))
    return std::nullopt;
  surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) return std::nullopt;
  std::string text = cairo_status_to_string(cairo_surface_status(surface.get()));
  // On failure the surface is released, so the next render tries to make one again.
  surface.reset();
  return RenderError{text};
}

// Paints the base colour over the whole clip.
void paint_base(cairo_t* cr, const Color& base) {
  // SOURCE replaces every pixel within the clip, alpha included, so the base does not blend with
  // what was there. OVER is then restored as the operator later commands draw with.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, clamp01(base.r), clamp01(base.g), clamp01(base.b), clamp01(base.a));
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Copies `box` of the Cairo surface (B G R A bytes) into the RGBA frame `width` pixels wide.
void copy_rgba(cairo_surface_t* surface, std::uint8_t* out, std::uint32_t width, const IBox& box) {
  // Flushed so pending Cairo drawing is in memory before the bytes are read. Only the rows and
  // columns of box are copied; the rest of out is untouched.
  cairo_surface_flush(surface);
  const std::uint8_t* src = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = box.y0; y < box.y1; ++y) {
    const std::uint8_t* s = src + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(box.x0) * 4;
    std::uint8_t* d = out + (static_cast<std::size_t>(y) * width + box.x0) * 4;
    // Whole pixels as words, red and blue swapped, so that the loop vectorises.
    for (int x = box.x0; x < box.x1; ++x, s += 4, d += 4) {
      std::uint32_t p;
      std::memcpy(&p, s, 4);
      // Bytes 1 and 3 of the word stay and bytes 0 and 2 trade places. On a little-endian host,
      // source bytes 10 20 30 40 are written as 30 20 10 40.
      p = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
      std::memcpy(d, &p, 4);
    }
  }
}

}  // namespace

// Runs once per render, from end. frame counts renders, so at frame 20 an image or mask last used
// at 11 is dropped and one last used at 12 is kept.
void Rasterizer::Impl::trim_caches() {
  // Converted images not shown for a while are let go.
  std::erase_if(images, [&](const auto& entry) { return frame - entry.second.last_used > 8; });
  std::erase_if(masks, [&](const auto& entry) {
    if (frame - entry.second.last_used <= 8) return false;
    // mask_bytes stays equal to the bytes of the cached masks as entries leave.
    mask_bytes -= static_cast<std::size_t>(cairo_image_surface_get_stride(entry.second.surface.get())) *
                  cairo_image_surface_get_height(entry.second.surface.get());
    return true;
  });
  trim_run_masks();
}

// Each render advances frame, which every last_used stamp and take_ancestor compare against; the
// context made here lives until end.
void Rasterizer::Impl::begin(cairo_surface_t* surface, const Encoding& e, std::uint32_t width, std::uint32_t height) {
  frame += 1;
  cr = cairo_create(surface);
  target_width = static_cast<int>(width);
  target_height = static_cast<int>(height);
  enc = &e;
  layers.clear();
  push_index = 0;
}

// Layers the scene left open are popped first, so every group and save is closed before Cairo's
// status is read. The caches are trimmed after every render, failed or not.
cairo_status_t Rasterizer::Impl::end() {
  while (!layers.empty()) pop_layer();
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cr = nullptr;
  enc = nullptr;
  trim_caches();
  return status;
}

// The output must be exactly width × height × 4 bytes. The scene runs twice: a dry pass that only
// reads and plans which layers need groups, then the drawing pass that uses that plan.
std::expected<void, RenderError> Rasterizer::render(const Scene& scene, const Color& base, std::uint32_t width,
                                                    std::uint32_t height, std::span<std::uint8_t> out) {
  if (auto refused = refuse_size(width, height)) return std::unexpected(*refused);
  if (out.size() != static_cast<std::size_t>(width) * height * 4)
    return std::unexpected(RenderError{"output buffer of " + std::to_string(out.size()) + " bytes for a " +
                                       std::to_string(width) + "x" + std::to_string(height) + " target"});
  Impl& im = *impl_;
  if (auto failed = fit_surface(im.target, width, height)) return std::unexpected(*failed);
  im.begin(im.target.get(), scene.encoding(), width, height);
  paint_base(im.cr, base);

  im.grouped.clear();
  im.open_pushes.clear();
  // The dry pass draws nothing; its pushes and pops only fill grouped and open_pushes.
  im.dry = true;
  Reader plan{scene.encoding()};
  im.run(plan);
  im.dry = false;
  Reader reader{scene.encoding()};
  im.run(reader);
  if (const cairo_status_t status = im.end(); status != CAIRO_STATUS_SUCCESS) {
    // After a Cairo error the surface is dropped, so the next render starts on a new one.
    im.target.reset();
    return std::unexpected(RenderError{cairo_status_to_string(status)});
  }
  // A stream that did not read cleanly is reported even though drawing finished, and out is not
  // written.
  if (!reader.ok) return std::unexpected(RenderError{"scene encoding is inconsistent"});
  copy_rgba(im.target.get(), out.data(), width, {0, 0, static_cast<int>(width), static_cast<int>(height)});
  return {};
}

// Draws only where the scene differs from the frame kept from the last call and returns those
// rectangles; the frame's pixels then hold the whole new image.
std::expected<std::span<const PixelRect>, RenderError> Rasterizer::render(const Scene& scene, const Color& base,
                                                                          std::uint32_t width, std::uint32_t height,
                                                                          KeptFrame& frame) {
  // A refused size also invalidates the kept frame, so the next acceptable call draws whole.
  if (auto refused = refuse_size(width, height)) {
    frame.forget();
    return std::unexpected(*refused);
  }
  if (!frame.state_) frame.state_ = std::make_unique<KeptFrame::State>();
  KeptFrame::State& k = *frame.state_;
  Impl& im = *impl_;
  const int w = static_cast<int>(width), h = static_cast<int>(height);

  // The new scene's items; the rectangles where it differs from the frame's.
  const bool consistent = im.analyse(scene.encoding(), w, h, k.next, k.positions, k.grouped);
  // Over a base that is not opaque Cairo draws into a cleared frame differently: drawn whole.
  const bool whole = !k.valid || k.width != width || k.height != height || !(k.base == base) || !(base.a >= 1) ||
                     !consistent ||
                     !Impl::damage_between(k.items, k.next, w, h, k);
  // A whole redraw is a single box covering the target.
  if (whole) k.boxes.assign(1, IBox{0, 0, w, h});
  // The frame stays invalid until this render succeeds, so any early return below makes the next
  // call draw whole.
  k.valid = false;
  if (auto failed = fit_surface(k.surface, width, height)) return std::unexpected(*failed);
  k.width = width;
  k.height = height;
  k.base = base;
  // k.rgba is the RGBA copy callers read through pixels(); only the redrawn boxes are copied into
  // it.
  k.rgba.resize(std::size_t{width} * height * 4);

  im.begin(k.surface.get(), scene.encoding(), width, height);
  // The plan made by analyse is swapped in for push_layer to read and swapped back out afterwards.
  im.grouped.swap(k.grouped);
  im.dry = false;
  Reader reader{scene.encoding()};
  if (whole) {
    paint_base(im.cr, base);
    im.run(reader);
  } else {
    // Not clipped as a whole: a layer's group must cover what it covers in a
    // whole raster, for what is drawn into it to land on the same pixels.
    for (const IBox& box : k.boxes) {
      // Each box is redrawn from its base up. The base is painted inside the box only, then the
      // commands meeting it run, and any layer left open is closed before the next box.
      im.redrawn = &box;
      cairo_save(im.cr);
      im.clip_to_redrawn();
      paint_base(im.cr, base);
      cairo_restore(im.cr);
      // run_within sets the reader's cursors from the recorded positions, so one reader serves
      // every box.
      im.run_within(reader, k.next, k.positions, box);
      while (!im.layers.empty()) im.pop_layer();
    }
    im.redrawn = nullptr;
  }
  im.grouped.swap(k.grouped);
  if (const cairo_status_t status = im.end(); status != CAIRO_STATUS_SUCCESS) {
    k.surface.reset();
    return std::unexpected(RenderError{cairo_status_to_string(status)});
  }
  if (!reader.ok) return std::unexpected(RenderError{"scene encoding is inconsistent"});

  // Each redrawn box is copied out and reported. The returned span lives in the kept frame and
  // holds until that frame's next render.
  k.rects.clear();
  for (const IBox& box : k.boxes) {
    copy_rgba(k.surface.get(), k.rgba.data(), width, box);
    k.rects.push_back({static_cast<std::uint32_t>(box.x0), static_cast<std::uint32_t>(box.y0),
                       static_cast<std::uint32_t>(box.x1), static_cast<std::uint32_t>(box.y1)});
  }
  // The new items become the frame's record for the next call to compare against.
  k.items.swap(k.next);
  k.valid = true;
  return std::span<const PixelRect>(k.rects);
}

KeptFrame::KeptFrame() = default;
KeptFrame::~KeptFrame() = default;
KeptFrame::KeptFrame(KeptFrame&&) noexcept = default;
KeptFrame& KeptFrame::operator=(KeptFrame&&) noexcept = default;
// A frame never rendered reports 0 by 0 and no pixels.
std::uint32_t KeptFrame::width() const { return state_ ? state_->width : 0; }
std::uint32_t KeptFrame::height() const { return state_ ? state_->height : 0; }
std::span<const std::uint8_t> KeptFrame::pixels() const {
  if (!state_) return {};
  return state_->rgba;
}
// Makes the next render of this frame draw whole.
void KeptFrame::forget() {
  if (state_) state_->valid = false;
}

// The pixmap's bytes are taken as premultiplied RGBA, which is what render writes. They are
// converted back to Cairo's layout and written as PNG.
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
