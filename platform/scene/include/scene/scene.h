// The toolkit's vector scene: a display list that the paint pass records each
// frame (fills, strokes, layers with clips, blends, masks, blurred rounded
// rectangles, images, glyph runs, appended sub-scenes) and that the
// rasterizer draws. The recorded form is kept in flat sections so that a
// scene can be fingerprinted in one linear pass.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geometry/affine.h"
#include "geometry/hasher.h"
#include "geometry/path.h"
#include "geometry/shapes.h"
#include "geometry/stroke.h"
#include "glyph/font.h"

namespace scene {

using geometry::Affine;
using geometry::FillRule;

// sRGB, straight alpha, components in 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 0;

  static constexpr Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

enum class Extend : std::uint8_t { Pad, Repeat, Reflect };

struct ColorStop {
  float offset = 0;
  Color color;
  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

struct LinearGradient {
  geometry::Point start, end;
};
// Two circles: the colour at offset 0 is on the start circle, 1 on the end circle.
struct RadialGradient {
  geometry::Point start_center;
  float start_radius = 0;
  geometry::Point end_center;
  float end_radius = 0;
};

struct Gradient {
  std::variant<LinearGradient, RadialGradient> kind;
  Extend extend = Extend::Pad;
  std::vector<ColorStop> stops;

  static Gradient linear(geometry::Point start, geometry::Point end, std::vector<ColorStop> stops) {
    return {LinearGradient{start, end}, Extend::Pad, std::move(stops)};
  }
  static Gradient radial(geometry::Point center, float radius, std::vector<ColorStop> stops) {
    return {RadialGradient{center, 0, center, radius}, Extend::Pad, std::move(stops)};
  }
};

// One step of an image's history: its pixels are those of image `base` except
// inside the rectangle [x0, x1) × [y0, y1) (and the steps after it).
struct ImageChange {
  std::uint64_t base = 0;
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const ImageChange&) const = default;
};

// Pixel bytes shared by every image that shows them, named by an id unique in
// the process: caches and fingerprints know the pixels by that id.
//
// An image made from an earlier one by changing a few rectangles may say so,
// newest step first: a cache holding a converted copy of one of those earlier
// images then converts only the changed pixels.
class ImageData {
 public:
  explicit ImageData(std::vector<std::uint8_t> bytes);
  ImageData(std::vector<std::uint8_t> bytes, std::vector<ImageChange> history);
  std::uint64_t id() const { return id_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::span<const ImageChange> history() const { return history_; }
  // Gives the bytes away, for an owner recycling them as the data is let go
  // (a shared_ptr deleter); the data is then empty.
  std::vector<std::uint8_t> take_bytes() { return std::move(bytes_); }

 private:
  std::uint64_t id_;
  std::vector<std::uint8_t> bytes_;
  std::vector<ImageChange> history_;
};

enum class ImageFormat : std::uint8_t {
  Rgba8,               // straight alpha
  Rgba8Premultiplied,
};
enum class ImageQuality : std::uint8_t { Low, Medium, High };  // nearest, bilinear, best

struct Image {
  std::shared_ptr<const ImageData> data;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageFormat format = ImageFormat::Rgba8;
  Extend x_extend = Extend::Pad;
  Extend y_extend = Extend::Pad;
  ImageQuality quality = ImageQuality::Medium;
  float alpha = 1.0f;

  // Row-major RGBA8; false when the data is missing or shorter than width × height × 4.
  bool valid() const;
};

using Brush = std::variant<Color, Gradient, Image>;

// Colour mixing of a layer with what lies below it.
enum class Mix : std::uint8_t {
  Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight,
  SoftLight, Difference, Exclusion, Hue, Saturation, Color, Luminosity,
};
// Porter-Duff compositing of the mixed layer with what lies below it.
enum class Compose : std::uint8_t {
  Clear, Copy, Dest, SrcOver, DestOver, SrcIn, DestIn, SrcOut, DestOut, SrcAtop, DestAtop, Xor,
  Plus, PlusLighter,
};
struct BlendMode {
  Mix mix = Mix::Normal;
  Compose compose = Compose::SrcOver;
  friend bool operator==(const BlendMode&, const BlendMode&) = default;
};

// A shape argument: any of the closed shapes or a path, borrowed for the call.
class ShapeRef {
 public:
  ShapeRef(const geometry::Rect& r) : kind_(Kind::Rect), ptr_(&r) {}
  ShapeRef(const geometry::RoundedRect& r) : kind_(Kind::RoundedRect), ptr_(&r) {}
  ShapeRef(const geometry::Ellipse& e) : kind_(Kind::Ellipse), ptr_(&e) {}
  ShapeRef(const geometry::BezPath& p) : kind_(Kind::Path), ptr_(&p) {}

  enum class Kind { Rect, RoundedRect, Ellipse, Path };
  Kind kind() const { return kind_; }
  const void* get() const { return ptr_; }

 private:
  Kind kind_;
  const void* ptr_;
};

// ---- The recorded form -------------------------------------------------------
//
// Each draw command is one draw tag; its operands are taken in order from the
// other sections, so streams can be concatenated without rebasing indices:
//
//   Fill:       1 path, 1 style, 1 transform, brush in draw data
//   Stroke:     1 path, 1 style, 1 transform, brush + dashes in draw data
//   GlyphRun:   1 style, 1 transform, brush in draw data, 1 glyph-run patch + its glyphs
//   Image:      1 transform, 1 image patch
//   BlurRect:   1 transform; colour, rectangle, radius, deviation in draw data
//   PushLayer:  1 path (clip), 1 style (clip fill rule), 1 transform; kind, mix,
//               compose, alpha in draw data
//   PopLayer:   nothing
//
// A brush in draw data is its kind word and payload (colour: 4 f32; linear: 4
// f32; radial: 6 f32; image: none), then 1 when a brush transform follows in
// the transform list (a gradient consumes one ramp patch and its stops, an
// image brush one image patch), 0 otherwise.

enum class PathTag : std::uint8_t { Move = 1, Line = 2, Quad = 3, Cubic = 4, Close = 5, End = 0x80 };
enum class DrawTag : std::uint32_t {
  Fill = 1, Stroke = 2, GlyphRun = 3, Image = 4, BlurRect = 5, PushLayer = 6, PopLayer = 7,
};
enum class BrushKind : std::uint32_t { Solid = 0, Linear = 1, Radial = 2, Image = 3 };
enum class LayerKind : std::uint32_t { Blend = 0, LuminanceMask = 1 };

// Six f32, the same meaning as geometry::Affine.
struct Transform {
  float m[6] = {1, 0, 0, 1, 0, 0};
  Affine affine() const { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }
  static Transform from(const Affine& a);
};

// Style words: flags (bit 0 stroke, bit 1 even-odd, bits 2-3 join, 4-5 start
// cap, 6-7 end cap), miter limit (f32 bits), line width (f32 bits).
struct Style {
  std::uint32_t flags = 0;
  std::uint32_t miter_limit = 0;
  std::uint32_t line_width = 0;
};

enum class PatchKind : std::uint8_t { Ramp = 0, GlyphRun = 1, Image = 2 };

struct Patch {
  PatchKind kind = PatchKind::Ramp;
  // Ramp: its stop count and extend. Image: the image. GlyphRun: the run.
  std::uint32_t stop_count = 0;
  Extend extend = Extend::Pad;
  Image image;
  std::shared_ptr<const glyph::Font> font;
  std::uint64_t font_id = 0;
  float font_size = 0;
  std::uint32_t glyph_count = 0;
  std::optional<Transform> glyph_transform;  // applied to each glyph about its pen position
};

// Feeds every field of a patch into a running hash (an image by its data id).
void hash_patch(const Patch& patch, geometry::Hasher64& h);

struct Resources {
  std::vector<Patch> patches;
  std::vector<ColorStop> color_stops;
  std::vector<glyph::Glyph> glyphs;
  // Font-variation coordinates; the fonts of this seam have none, so it stays empty.
  std::vector<std::int16_t> normalized_coords;
};

struct Counters {
  std::uint32_t paths = 0;
  std::uint32_t path_segments = 0;
  std::uint32_t clips = 0;       // layers pushed
  std::uint32_t open_clips = 0;  // layers pushed and not yet popped
  std::uint32_t flags = 0;       // kFlag* below
};
inline constexpr std::uint32_t kFlagImages = 1;
inline constexpr std::uint32_t kFlagGlyphs = 2;
inline constexpr std::uint32_t kFlagBlur = 4;
inline constexpr std::uint32_t kFlagLuminance = 8;

struct Encoding {
  std::vector<std::uint8_t> path_tags;
  std::vector<std::uint32_t> path_data;  // f32 bit patterns
  std::vector<std::uint32_t> draw_tags;
  std::vector<std::uint32_t> draw_data;
  std::vector<Transform> transforms;
  std::vector<Style> styles;
  Resources resources;
  Counters counters;
};

class Scene {
 public:
  void reset();
  bool empty() const { return encoding_.draw_tags.empty(); }
  const Encoding& encoding() const { return encoding_; }

  void fill(FillRule rule, const Affine& transform, const Brush& brush,
            const std::optional<Affine>& brush_transform, ShapeRef shape);
  void stroke(const geometry::Stroke& style, const Affine& transform, const Brush& brush,
              const std::optional<Affine>& brush_transform, ShapeRef shape);

  // Everything drawn until the matching pop_layer is composed with `blend` and
  // `alpha` into what lies below, clipped to `clip` under `transform`.
  void push_layer(const BlendMode& blend, float alpha, const Affine& transform, ShapeRef clip,
                  FillRule clip_rule = FillRule::NonZero);
  // Until the matching pop_layer, draws a mask: what lies below keeps, inside
  // `clip`, the fraction given by the luminance (times alpha) of what is drawn.
  void push_luminance_mask_layer(float alpha, const Affine& transform, ShapeRef clip);
  // Alpha masks are layers composed with Compose::DestIn.
  void pop_layer();

  // The rounded rectangle `rect` with corner `radius`, filled with `color` and
  // blurred by a Gaussian of standard deviation `std_dev`, under `transform`.
  void draw_blurred_rounded_rect(const Affine& transform, const geometry::Rect& rect, const Color& color,
                                 double radius, double std_dev);
  // The image as the rectangle (0, 0, width, height) under `transform`.
  void draw_image(const Image& image, const Affine& transform);
  // Glyphs at pen positions relative to the run's origin, drawn under `transform`
  // (and `glyph_transform` about each pen position); colour glyphs as their images.
  void draw_glyphs(const std::shared_ptr<const glyph::Font>& font, float font_size,
                   const Affine& transform, const Brush& brush, FillRule rule,
                   std::span<const glyph::Glyph> glyphs,
                   const std::optional<Affine>& glyph_transform = std::nullopt);
  // Appends every command of `other`, with its transforms pre-multiplied by `transform`.
  void append(const Scene& other, const std::optional<Affine>& transform = std::nullopt);

 private:
  void encode_shape(ShapeRef shape);
  void encode_brush(const Brush& brush, const Affine& transform,
                    const std::optional<Affine>& brush_transform);
  void encode_style(std::uint32_t flags, float miter_limit, float line_width);

  Encoding encoding_;
};

}  // namespace scene
