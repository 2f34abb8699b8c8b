/*
 * Records drawing calls as a scene encoding, a set of parallel sections (path tags, path
 * coordinates, draw tags, draw operands, transforms, styles and resources) that a reader walks in
 * step. Each drawing method appends one draw tag and then its operands to each section it uses,
 * always in the same order, and updates the counters that say how many paths, segments and clips
 * were written and which features appear. Floats are stored as their 32-bit patterns in word
 * vectors. `append` splices another scene's sections onto the end of this one, optionally under an
 * extra transform.
 */
#include "scene/scene.h"

#include <atomic>
#include <bit>

namespace scene {

namespace {
// Ids start at 1, so `hash_patch` writing 0 for a patch without image data never matches a real
// image; relaxed ordering is enough because only the uniqueness of each returned value matters.
std::atomic<std::uint64_t> next_image_id{1};

// Stores a float's exact bit pattern in a 32-bit word; the reader turns it back with `as_f32`.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
// Narrows the double-precision geometry to the encoding's single precision.
float f32(double v) { return static_cast<float>(v); }
}  // namespace

// Every ImageData gets a fresh id, even when its bytes equal another's, so an id names one set of
// pixels.
ImageData::ImageData(std::vector<std::uint8_t> bytes)
    : id_(next_image_id.fetch_add(1, std::memory_order_relaxed)), bytes_(std::move(bytes)) {}

ImageData::ImageData(std::vector<std::uint8_t> bytes, std::vector<ImageChange> history)
    : id_(next_image_id.fetch_add(1, std::memory_order_relaxed)),
      bytes_(std::move(bytes)),
      history_(std::move(history)) {}

// Dividing instead of multiplying avoids overflowing width × height × 4. For example, width 3 and
// height 2 need 24 bytes: 23 bytes give 23 / 4 = 5 and 5 / 3 = 1, which is less than 2, so the
// image is rejected.
bool Image::valid() const {
  if (!data || width == 0 || height == 0) return false;
  return data->bytes().size() / 4 / width >= height;
}

Transform Transform::from(const Affine& a) {
  return {{f32(a.a), f32(a.b), f32(a.c), f32(a.d), f32(a.e), f32(a.f)}};
}

// Writes every field of a patch into the hasher. Images enter by id, size, format, extends,
// quality and alpha, never by their bytes. Fonts enter by id. A presence byte precedes the
// optional glyph transform so that a missing transform and a present one hash differently.
void hash_patch(const Patch& p, geometry::Hasher64& h) {
  h.write_u8(static_cast<std::uint8_t>(p.kind));
  h.write_u32(p.stop_count);
  h.write_u8(static_cast<std::uint8_t>(p.extend));
  const Image& image = p.image;
  h.write_u64(image.data ? image.data->id() : 0);
  h.write_u32(image.width);
  h.write_u32(image.height);
  h.write_u8(static_cast<std::uint8_t>(image.format));
  h.write_u8(static_cast<std::uint8_t>(image.x_extend));
  h.write_u8(static_cast<std::uint8_t>(image.y_extend));
  h.write_u8(static_cast<std::uint8_t>(image.quality));
  h.write_f32(image.alpha);
  h.write_u64(p.font_id);
  h.write_f32(p.font_size);
  h.write_u32(p.glyph_count);
  h.write_u8(p.glyph_transform ? 1 : 0);
  if (p.glyph_transform)
    for (float v : p.glyph_transform->m) h.write_f32(v);
}

// Empties every section and zeroes the counters; `clear` keeps the vectors' capacity for the next
// frame.
void Scene::reset() {
  encoding_.path_tags.clear();
  encoding_.path_data.clear();
  encoding_.draw_tags.clear();
  encoding_.draw_data.clear();
  encoding_.transforms.clear();
  encoding_.styles.clear();
  encoding_.resources.patches.clear();
  encoding_.resources.color_stops.clear();
  encoding_.resources.glyphs.clear();
  encoding_.resources.normalized_coords.clear();
  encoding_.counters = {};
}

// Appends one path: a tag per element, its points as x, y word pairs, and a closing End tag. The
// segment count includes lines, quadratics, cubics and closes but not moves.
void Scene::encode_shape(ShapeRef shape) {
  auto& tags = encoding_.path_tags;
  auto& data = encoding_.path_data;
  auto point = [&](geometry::Point p) {
    data.push_back(bits(f32(p.x)));
    data.push_back(bits(f32(p.y)));
  };
  // Totalled into `counters.path_segments` once the End tag is written.
  std::uint32_t segments = 0;
  auto emit_path = [&](const geometry::BezPath& path) {
    for (const geometry::PathEl& el : path.elements()) {
      switch (el.verb) {
        case geometry::Verb::Move:
          tags.push_back(static_cast<std::uint8_t>(PathTag::Move));
          point(el.p[0]);
          break;
        case geometry::Verb::Line:
          tags.push_back(static_cast<std::uint8_t>(PathTag::Line));
          point(el.p[0]);
          ++segments;
          break;
        case geometry::Verb::Quad:
          tags.push_back(static_cast<std::uint8_t>(PathTag::Quad));
          point(el.p[0]);
          point(el.p[1]);
          ++segments;
          break;
        case geometry::Verb::Cubic:
          tags.push_back(static_cast<std::uint8_t>(PathTag::Cubic));
          point(el.p[0]);
          point(el.p[1]);
          point(el.p[2]);
          ++segments;
          break;
        case geometry::Verb::Close:
          tags.push_back(static_cast<std::uint8_t>(PathTag::Close));
          ++segments;
          break;
      }
    }
  };
  // Rounded rectangles and ellipses become Bézier paths first; a plain rectangle is written
  // directly.
  switch (shape.kind()) {
    case ShapeRef::Kind::Rect: {
      const auto& r = *static_cast<const geometry::Rect*>(shape.get());
      // Move, three Lines and a Close over the four corners in order, counted as four segments
      // (three lines plus the close).
      tags.insert(tags.end(), {static_cast<std::uint8_t>(PathTag::Move), static_cast<std::uint8_t>(PathTag::Line),
                               static_cast<std::uint8_t>(PathTag::Line), static_cast<std::uint8_t>(PathTag::Line),
                               static_cast<std::uint8_t>(PathTag::Close)});
      point({r.x0, r.y0});
      point({r.x1, r.y0});
      point({r.x1, r.y1});
      point({r.x0, r.y1});
      segments = 4;
      break;
    }
    case ShapeRef::Kind::RoundedRect:
      emit_path(geometry::BezPath::from_rounded_rect(*static_cast<const geometry::RoundedRect*>(shape.get())));
      break;
    case ShapeRef::Kind::Ellipse:
      emit_path(geometry::BezPath::from_ellipse(*static_cast<const geometry::Ellipse*>(shape.get())));
      break;
    case ShapeRef::Kind::Path:
      emit_path(*static_cast<const geometry::BezPath*>(shape.get()));
      break;
  }
  // The End tag bounds the path for the reader, which records its index as a PathRef's `tag_end`.
  tags.push_back(static_cast<std::uint8_t>(PathTag::End));
  encoding_.counters.paths += 1;
  encoding_.counters.path_segments += segments;
}

// One style entry of three words: flags, miter limit and line width as float bits.
void Scene::encode_style(std::uint32_t flags, float miter_limit, float line_width) {
  encoding_.styles.push_back({flags, bits(miter_limit), bits(line_width)});
}

// Draw data gets the brush kind, then its payload. Solid has four colour words, Linear four point
// coordinates, Radial two centres and two radii in six words, and Image no payload words. A
// gradient also pushes a Ramp patch and appends its stops; an image pushes an Image patch. Last
// comes a word saying whether a brush transform follows in the transform section.
void Scene::encode_brush(const Brush& brush, const Affine& transform,
                         const std::optional<Affine>& brush_transform) {
  auto& dd = encoding_.draw_data;
  auto& res = encoding_.resources;
  auto ramp = [&](const Gradient& g) {
    Patch patch;
    patch.kind = PatchKind::Ramp;
    patch.stop_count = static_cast<std::uint32_t>(g.stops.size());
    patch.extend = g.extend;
    res.patches.push_back(std::move(patch));
    res.color_stops.insert(res.color_stops.end(), g.stops.begin(), g.stops.end());
  };
  if (const auto* color = std::get_if<Color>(&brush)) {
    dd.insert(dd.end(), {static_cast<std::uint32_t>(BrushKind::Solid), bits(color->r), bits(color->g),
                         bits(color->b), bits(color->a)});
  } else if (const auto* gradient = std::get_if<Gradient>(&brush)) {
    if (const auto* lin = std::get_if<LinearGradient>(&gradient->kind)) {
      dd.insert(dd.end(), {static_cast<std::uint32_t>(BrushKind::Linear), bits(f32(lin->start.x)),
                           bits(f32(lin->start.y)), bits(f32(lin->end.x)), bits(f32(lin->end.y))});
    } else {
      const auto& rad = std::get<RadialGradient>(gradient->kind);
      dd.insert(dd.end(), {static_cast<std::uint32_t>(BrushKind::Radial), bits(f32(rad.start_center.x)),
                           bits(f32(rad.start_center.y)), bits(rad.start_radius), bits(f32(rad.end_center.x)),
                           bits(f32(rad.end_center.y)), bits(rad.end_radius)});
    }
    ramp(*gradient);
  } else {
    const auto& image = std::get<Image>(brush);
    dd.push_back(static_cast<std::uint32_t>(BrushKind::Image));
    Patch patch;
    patch.kind = PatchKind::Image;
    patch.image = image;
    res.patches.push_back(std::move(patch));
    encoding_.counters.flags |= kFlagImages;
  }
  // A solid colour ignores any brush transform, but the flag word is always written so the
  // reader's layout stays fixed.
  if (brush_transform && !std::holds_alternative<Color>(brush)) {
    dd.push_back(1);
    // Stored absolute (shape transform × brush transform) so that append() can
    // pre-multiply every transform alike.
    encoding_.transforms.push_back(Transform::from(transform * *brush_transform));
  } else {
    dd.push_back(0);
  }
}

namespace {
// Only an image brush can be undrawable, when its pixels do not cover its size.
bool brush_drawable(const Brush& brush) {
  if (const auto* image = std::get_if<Image>(&brush)) return image->valid();
  return true;
}
// Bit 0 marks a stroke; join and caps sit at bits 2, 4 and 6. Fills use flags 0 or 2, where 2
// selects even-odd.
std::uint32_t stroke_flags(const geometry::Stroke& s) {
  return 1u | static_cast<std::uint32_t>(s.join) << 2 | static_cast<std::uint32_t>(s.start_cap) << 4 |
         static_cast<std::uint32_t>(s.end_cap) << 6;
}
}  // namespace

// An undrawable brush records nothing at all, not even the tag. Otherwise the order is draw tag,
// path, style, shape transform, then brush; the brush transform (when present) lands after the
// shape transform.
void Scene::fill(FillRule rule, const Affine& transform, const Brush& brush,
                 const std::optional<Affine>& brush_transform, ShapeRef shape) {
  if (!brush_drawable(brush)) return;
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::Fill));
  encode_shape(shape);
  encode_style(rule == FillRule::EvenOdd ? 2u : 0u, 0, 0);
  encoding_.transforms.push_back(Transform::from(transform));
  encode_brush(brush, transform, brush_transform);
}

// After the brush come the dash count, the dash offset and one word per dash length, so the reader
// learns how many words to take from the count.
void Scene::stroke(const geometry::Stroke& style, const Affine& transform, const Brush& brush,
                   const std::optional<Affine>& brush_transform, ShapeRef shape) {
  if (!brush_drawable(brush)) return;
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::Stroke));
  encode_shape(shape);
  encode_style(stroke_flags(style), f32(style.miter_limit), f32(style.width));
  encoding_.transforms.push_back(Transform::from(transform));
  encode_brush(brush, transform, brush_transform);
  auto& dd = encoding_.draw_data;
  dd.push_back(static_cast<std::uint32_t>(style.dash_pattern.size()));
  dd.push_back(bits(f32(style.dash_offset)));
  for (double d : style.dash_pattern) dd.push_back(bits(f32(d)));
}

// A layer's four operand words are kind, mix, compose and alpha. It also counts as an open clip
// until a matching pop.
void Scene::push_layer(const BlendMode& blend, float alpha, const Affine& transform, ShapeRef clip,
                       FillRule clip_rule) {
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::PushLayer));
  encode_shape(clip);
  encode_style(clip_rule == FillRule::EvenOdd ? 2u : 0u, 0, 0);
  encoding_.transforms.push_back(Transform::from(transform));
  encoding_.draw_data.insert(encoding_.draw_data.end(),
                             {static_cast<std::uint32_t>(LayerKind::Blend), static_cast<std::uint32_t>(blend.mix),
                              static_cast<std::uint32_t>(blend.compose), bits(alpha)});
  encoding_.counters.clips += 1;
  encoding_.counters.open_clips += 1;
}

// Style flags 0 clip with the nonzero rule. A Normal mix with DestIn compose is written for every
// luminance mask.
void Scene::push_luminance_mask_layer(float alpha, const Affine& transform, ShapeRef clip) {
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::PushLayer));
  encode_shape(clip);
  encode_style(0, 0, 0);
  encoding_.transforms.push_back(Transform::from(transform));
  encoding_.draw_data.insert(encoding_.draw_data.end(),
                             {static_cast<std::uint32_t>(LayerKind::LuminanceMask),
                              static_cast<std::uint32_t>(Mix::Normal),
                              static_cast<std::uint32_t>(Compose::DestIn), bits(alpha)});
  encoding_.counters.clips += 1;
  encoding_.counters.open_clips += 1;
  encoding_.counters.flags |= kFlagLuminance;
}

void Scene::pop_layer() {
  // A pop without a push would close a layer of whoever appends this scene.
  if (encoding_.counters.open_clips == 0) return;
  // A matching pop is written only while a push is open; pushes never popped stay counted in
  // `open_clips` for the rasterizer's `end` to close.
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::PopLayer));
  encoding_.counters.open_clips -= 1;
}

// No path or style is written. The ten operand words (colour, rectangle corners, radius,
// deviation) are what `plan_blur` reads.
void Scene::draw_blurred_rounded_rect(const Affine& transform, const geometry::Rect& rect,
                                      const Color& color, double radius, double std_dev) {
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::BlurRect));
  encoding_.transforms.push_back(Transform::from(transform));
  encoding_.draw_data.insert(encoding_.draw_data.end(),
                             {bits(color.r), bits(color.g), bits(color.b), bits(color.a), bits(f32(rect.x0)),
                              bits(f32(rect.y0)), bits(f32(rect.x1)), bits(f32(rect.y1)), bits(f32(radius)),
                              bits(f32(std_dev))});
  encoding_.counters.flags |= kFlagBlur;
}

// An image takes only a transform and an Image patch; it has no path, style or draw data.
void Scene::draw_image(const Image& image, const Affine& transform) {
  if (!image.valid()) return;
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::Image));
  encoding_.transforms.push_back(Transform::from(transform));
  Patch patch;
  patch.kind = PatchKind::Image;
  patch.image = image;
  encoding_.resources.patches.push_back(std::move(patch));
  encoding_.counters.flags |= kFlagImages;
}

// A null font, an empty run or an undrawable brush records nothing. The run has no path; its brush
// never carries a brush transform, so its flag word is 0. The patch holds the glyph count, and the
// glyphs themselves go to the resources' glyph list.
void Scene::draw_glyphs(const std::shared_ptr<const glyph::Font>& font, float font_size,
                        const Affine& transform, const Brush& brush, FillRule rule,
                        std::span<const glyph::Glyph> glyphs,
                        const std::optional<Affine>& glyph_transform) {
  if (!font || glyphs.empty() || !brush_drawable(brush)) return;
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::GlyphRun));
  encode_style(rule == FillRule::EvenOdd ? 2u : 0u, 0, 0);
  encoding_.transforms.push_back(Transform::from(transform));
  encode_brush(brush, transform, std::nullopt);
  Patch patch;
  patch.kind = PatchKind::GlyphRun;
  patch.font = font;
  patch.font_id = font->id();
  patch.font_size = font_size;
  patch.glyph_count = static_cast<std::uint32_t>(glyphs.size());
  if (glyph_transform) patch.glyph_transform = Transform::from(*glyph_transform);
  encoding_.resources.patches.push_back(std::move(patch));
  encoding_.resources.glyphs.insert(encoding_.resources.glyphs.end(), glyphs.begin(), glyphs.end());
  encoding_.counters.flags |= kFlagGlyphs;
}

// Sections are concatenated as they are; no index is rewritten, because the reader takes every
// section in order.
void Scene::append(const Scene& other, const std::optional<Affine>& transform) {
  // Appending a scene to itself would insert a vector's own range into it while it may reallocate,
  // so a copy is appended instead.
  if (&other == this) {
    Scene copy = other;
    append(copy, transform);
    return;
  }
  const Encoding& o = other.encoding_;
  Encoding& e = encoding_;
  e.path_tags.insert(e.path_tags.end(), o.path_tags.begin(), o.path_tags.end());
  e.path_data.insert(e.path_data.end(), o.path_data.begin(), o.path_data.end());
  e.draw_tags.insert(e.draw_tags.end(), o.draw_tags.begin(), o.draw_tags.end());
  e.draw_data.insert(e.draw_data.end(), o.draw_data.begin(), o.draw_data.end());
  if (transform) {
    e.transforms.reserve(e.transforms.size() + o.transforms.size());
    // Each transform of the other scene is pre-multiplied by the given one, then narrowed to float
    // again. Brush transforms were stored absolute, so they receive the same product.
    for (const Transform& t : o.transforms) e.transforms.push_back(Transform::from(*transform * t.affine()));
  } else {
    e.transforms.insert(e.transforms.end(), o.transforms.begin(), o.transforms.end());
  }
  e.styles.insert(e.styles.end(), o.styles.begin(), o.styles.end());
  auto& r = e.resources;
  r.patches.insert(r.patches.end(), o.resources.patches.begin(), o.resources.patches.end());
  r.color_stops.insert(r.color_stops.end(), o.resources.color_stops.begin(), o.resources.color_stops.end());
  r.glyphs.insert(r.glyphs.end(), o.resources.glyphs.begin(), o.resources.glyphs.end());
  r.normalized_coords.insert(r.normalized_coords.end(), o.resources.normalized_coords.begin(),
                             o.resources.normalized_coords.end());
  e.counters.paths += o.counters.paths;
  e.counters.path_segments += o.counters.path_segments;
  e.counters.clips += o.counters.clips;
  // Summing open clips lets this scene's later `pop_layer` calls close layers the appended scene
  // left open.
  e.counters.open_clips += o.counters.open_clips;
  e.counters.flags |= o.counters.flags;
}

}  // namespace scene
