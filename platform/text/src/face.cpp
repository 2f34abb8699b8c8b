/*
 * Loads font faces from files or memory into paired FreeType and HarfBuzz objects, reading style
 * attributes, metrics, variation axes and colour support once at open. Outlines are taken at one
 * pixel per font unit and scaled into an OutlineSink with optional emboldening and skew; colour
 * glyphs are rendered as BGRA bitmaps and resampled to the asked size as RGBA. A process-wide
 * store keyed by path or memory address and length, plus face index, hands out shared Faces held
 * by weak pointers, and a second store does the same for FontInstances keyed by face id, synthesis
 * and variations.
 */
#include "face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <tuple>

#include "base/fatal.h"

namespace text::detail {
namespace {

// Faces and instances draw ids from this one counter starting at 1, so a Face and a FontInstance
// never share an id.
std::atomic<std::uint64_t> next_id{1};

// One FreeType library for the process: creating and destroying faces is
// serialised on it; loading glyphs is serialised per face.
std::mutex library_mutex;
FT_Library library() {
  // Initialised once on first call, thread-safely as a function-local static; failure is fatal,
  // and the library is never released.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) base::fatal("freetype");
    return l;
  }();
  return lib;
}

// Carries the sink and transform through FT_Outline_Decompose's user pointer; `open` records that
// a contour has begun, so each move_to closes the previous one and the caller closes the last.
struct Decomposer {
  glyph::OutlineSink* sink;
  float scale;  // 26.6 font units to pixels
  float skew;
  bool open = false;
  // Skew shears x by y before scaling: with skew 0.2, a point at (100, 500) in 26.6 units becomes
  // x = (100 + 100) * scale. Y is negated because font y grows upward and the sink's downward.
  float px(const FT_Vector* v) const { return (static_cast<float>(v->x) + skew * static_cast<float>(v->y)) * scale; }
  float py(const FT_Vector* v) const { return -static_cast<float>(v->y) * scale; }
};

int move_to(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  if (d->open) d->sink->close();
  d->sink->move_to(d->px(to), d->py(to));
  d->open = true;
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->sink->line_to(d->px(to), d->py(to));
  return 0;
}
// FreeType's conic segments are quadratic Béziers, passed on as quad_to.
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->sink->quad_to(d->px(c), d->py(c), d->px(to), d->py(to));
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->sink->cubic_to(d->px(c1), d->py(c1), d->px(c2), d->py(c2), d->px(to), d->py(to));
  return 0;
}

// The font keeps HarfBuzz's default scale, so the value comes back in font units; HarfBuzz
// supplies an estimate when the tables lack the metric.
float metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t v = 0;
  hb_ot_metrics_get_position_with_fallback(font, tag, &v);
  return static_cast<float>(v);
}

// Area-averaging resample of a premultiplied BGRA bitmap into premultiplied RGBA.
std::vector<std::uint8_t> resample(const FT_Bitmap& bm, int out_w, int out_h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(out_w) * out_h * 4);
  const int in_w = static_cast<int>(bm.width), in_h = static_cast<int>(bm.rows);
  for (int y = 0; y < out_h; ++y) {
    // Each output pixel averages the source block [x0,x1)×[y0,y1); the max keeps at least one
    // source pixel when enlarging. With in_h 10 and out_h 4 the rows taken are 0–1, 2–4, 5–6 and
    // 7–9.
    const int y0 = y * in_h / out_h;
    const int y1 = std::max(y0 + 1, (y + 1) * in_h / out_h);
    for (int x = 0; x < out_w; ++x) {
      const int x0 = x * in_w / out_w;
      const int x1 = std::max(x0 + 1, (x + 1) * in_w / out_w);
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        // Rows are stepped by pitch, not width, since FreeType rows may be padded; the caller has
        // refused pitch <= 0.
        const std::uint8_t* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = row + sx * 4;
          // Blue and red swap places to turn BGRA into RGBA; all four channels are averaged alike,
          // so premultiplication carries over.
          sum[0] += p[2];
          sum[1] += p[1];
          sum[2] += p[0];
          sum[3] += p[3];
        }
      }
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      std::uint8_t* o = out.data() + (static_cast<std::size_t>(y) * out_w + x) * 4;
      // Adding n / 2 rounds to the nearest value instead of down.
      for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace

// The Face owns the blob from its first line, so every early null return frees it through ~Face;
// null comes back for empty data or when FreeType rejects the bytes or index.
std::shared_ptr<Face> Face::open(hb_blob_t* blob, unsigned index) {
  std::shared_ptr<Face> face(new Face());
  face->blob_ = blob;  // owned from here on
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (length == 0) return nullptr;
  {
    std::lock_guard lock(library_mutex);
    // FreeType reads the blob's bytes in place; ~Face calls FT_Done_Face before destroying the
    // blob.
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(data), static_cast<FT_Long>(length),
                           static_cast<FT_Long>(index), &face->ft_) != 0) {
      face->ft_ = nullptr;
      return nullptr;
    }
  }
  // An id is taken only once FreeType has accepted the face.
  face->id_ = next_id.fetch_add(1);
  // num_faces counts the faces in a collection file; the count is kept at least 1.
  face->face_count_ = static_cast<unsigned>(std::max<FT_Long>(1, face->ft_->num_faces));
  face->hb_face_ = hb_face_create(blob, index);
  face->hb_font_ = hb_font_create(face->hb_face_);
  // Made immutable before sharing; FontInstance derives its variation sub-fonts from this font.
  hb_font_make_immutable(face->hb_font_);

  if (face->ft_->family_name) face->family_ = face->ft_->family_name;
  hb_font_t* f = face->hb_font_;
  // Weight is clamped to 1–1000; width is clamped to 50–200 percent and stored as a ratio, so 75
  // becomes 0.75.
  face->attributes_.weight = std::clamp(hb_style_get_value(f, HB_STYLE_TAG_WEIGHT), 1.0f, 1000.0f);
  face->attributes_.width = std::clamp(hb_style_get_value(f, HB_STYLE_TAG_WIDTH), 50.0f, 200.0f) / 100.0f;
  // An italic style value wins; failing that, FreeType's italic flag alone yields Oblique; with
  // neither, the default style stays.
  if (hb_style_get_value(f, HB_STYLE_TAG_ITALIC) > 0.5f)
    face->attributes_.style = FontStyle::Italic;
  else if (face->ft_->style_flags & FT_STYLE_FLAG_ITALIC)
    face->attributes_.style = FontStyle::Oblique;

  FaceMetrics& m = face->metrics_;
  // At least 16, so the divisions by units_per_em in outline and emboldening stay finite.
  m.units_per_em = static_cast<float>(std::max(16u, hb_face_get_upem(face->hb_face_)));
  m.ascent = metric(f, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
  // The font's descender is negative; it is negated so descent is a positive distance below the
  // baseline.
  m.descent = -metric(f, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
  m.line_gap = metric(f, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP);
  m.underline_offset = metric(f, HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
  m.underline_size = metric(f, HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  m.strikethrough_offset = metric(f, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
  m.strikethrough_size = metric(f, HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
  // A missing underline thickness becomes a twentieth of the em, e.g. 50 at 1000 units;
  // strikethrough then borrows the underline thickness.
  if (m.underline_size <= 0) m.underline_size = m.units_per_em / 20;
  if (m.strikethrough_size <= 0) m.strikethrough_size = m.underline_size;

  unsigned axis_count = hb_ot_var_get_axis_count(face->hb_face_);
  if (axis_count > 0) {
    std::vector<hb_ot_var_axis_info_t> infos(axis_count);
    // Axes are kept in the font's order; FontInstance builds its coords_ in this same order for
    // outline.
    hb_ot_var_get_axis_infos(face->hb_face_, 0, &axis_count, infos.data());
    for (unsigned i = 0; i < axis_count; ++i)
      face->axes_.push_back({infos[i].tag, infos[i].min_value, infos[i].default_value, infos[i].max_value});
  }
  // Colour when FreeType sees colour tables or HarfBuzz finds PNG or layered glyphs; color_image
  // renders nothing otherwise.
  face->color_ = FT_HAS_COLOR(face->ft_) || hb_ot_color_has_png(face->hb_face_) ||
                 hb_ot_color_has_layers(face->hb_face_);
  return face;
}

// Face destruction takes the library mutex as creation does; the blob goes last because FreeType
// and HarfBuzz read its bytes.
Face::~Face() {
  if (ft_) {
    std::lock_guard lock(library_mutex);
    FT_Done_Face(ft_);
  }
  if (hb_font_) hb_font_destroy(hb_font_);
  if (hb_face_) hb_face_destroy(hb_face_);
  if (blob_) hb_blob_destroy(blob_);
}

bool Face::has_char(char32_t c) const {
  hb_codepoint_t g = 0;
  // Glyph 0 is .notdef, so a mapping to it does not count as coverage.
  return hb_font_get_nominal_glyph(hb_font_, c, &g) && g != 0;
}

bool Face::outline(std::uint32_t glyph, float size, float embolden, float skew, std::span<const float> coords,
                   glyph::OutlineSink& sink) const {
  // Bitmap-only faces and sizes that are non-positive, NaN or infinite give no outline; the !(size
  // > 0) form also catches NaN.
  if (!FT_IS_SCALABLE(ft_) || !(size > 0) || !std::isfinite(size)) return false;
  std::lock_guard lock(ft_mutex_);
  // One FreeType face serves every instance of it, so the coordinates are set again on each call,
  // under the lock.
  if (!axes_.empty()) {
    std::vector<FT_Fixed> fixed;
    // Converted to 16.16 fixed point: 400.5 becomes 26247168.
    for (float c : coords) fixed.push_back(static_cast<FT_Fixed>(std::lround(c * 65536.0f)));
    FT_Set_Var_Design_Coordinates(ft_, static_cast<FT_UInt>(fixed.size()), fixed.empty() ? nullptr : fixed.data());
  }
  // Outlines are taken at one pixel per font unit and scaled here, so any size,
  // fractional or not, comes out exact.
  const auto upem = static_cast<FT_F26Dot6>(metrics_.units_per_em);
  // Ppem equals units per em at 72 dpi, so outline points come out in font units times 64.
  if (FT_Set_Char_Size(ft_, 0, upem * 64, 72, 72) != 0) return false;
  if (FT_Load_Glyph(ft_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = ft_->glyph;
  // Glyphs without contours, such as a space, give false.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) return false;
  if (embolden > 0) {
    // Emboldening is a fraction of the em: 0.02 at 1000 units gives a strength of 1280 in 26.6,
    // i.e. 20 units.
    const auto strength = static_cast<FT_Pos>(embolden * metrics_.units_per_em * 64);
    FT_Outline_EmboldenXY(&slot->outline, strength, strength);
  }
  FT_Outline_Funcs funcs{};
  funcs.move_to = move_to;
  funcs.line_to = line_to;
  funcs.conic_to = conic_to;
  funcs.cubic_to = cubic_to;
  // Scale maps 26.6 font units to pixels: at 1000 units and size 16, a point at 500 units (32000)
  // lands at 32000 * 16 / 64000 = 8 px.
  Decomposer d{&sink, size / (metrics_.units_per_em * 64.0f), skew};
  if (FT_Outline_Decompose(&slot->outline, &funcs, &d) != 0) return false;
  if (d.open) sink.close();
  // True only if at least one contour reached the sink.
  return d.open;
}

std::optional<glyph::ColorImage> Face::color_image(std::uint32_t glyph, float size) const {
  // Only colour faces render; sizes above 4096 are refused.
  if (!color_ || !(size > 0) || !std::isfinite(size) || size > 4096) return std::nullopt;
  std::lock_guard lock(ft_mutex_);
  float strike = size;
  if (!FT_IS_SCALABLE(ft_) && ft_->num_fixed_sizes > 0) {
    // Bitmap-only colour fonts: the smallest strike at least as large as asked,
    // else the largest, scaled to the size.
    int best = 0;
    for (int i = 0; i < ft_->num_fixed_sizes; ++i) {
      const float ppem = static_cast<float>(ft_->available_sizes[i].y_ppem) / 64.0f;
      const float best_ppem = static_cast<float>(ft_->available_sizes[best].y_ppem) / 64.0f;
      // With strikes 20, 40 and 109 ppem, size 32 picks 40 (smallest not below 32), and size 200
      // picks 109 (largest, since none reaches it). y_ppem is in 26.6, hence the division by 64.
      if ((ppem >= size && (best_ppem < size || ppem < best_ppem)) || (best_ppem < size && ppem > best_ppem))
        best = i;
    }
    if (FT_Select_Size(ft_, best) != 0) return std::nullopt;
    strike = static_cast<float>(ft_->available_sizes[best].y_ppem) / 64.0f;
  } else if (FT_Set_Char_Size(ft_, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
    return std::nullopt;
  }
  // Only a BGRA bitmap is accepted below; any other pixel mode, or an empty bitmap, gives no
  // image.
  if (FT_Load_Glyph(ft_, glyph, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) return std::nullopt;
  const FT_Bitmap& bm = ft_->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0 || bm.pitch <= 0) return std::nullopt;
  // Strike 109 for size 32 scales by about 0.294, so a 136-pixel-wide bitmap becomes 40.
  const float scale = size / strike;
  glyph::ColorImage image;
  image.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(bm.width) * scale)));
  image.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(bm.rows) * scale)));
  image.left = static_cast<float>(ft_->glyph->bitmap_left) * scale;
  // Negated for y-down output; the offset is scaled like the bitmap.
  image.top = -static_cast<float>(ft_->glyph->bitmap_top) * scale;
  image.rgba = resample(bm, image.width, image.height);
  return image;
}

FontInstance::FontInstance(std::shared_ptr<const Face> face, float embolden, float skew,
                           std::vector<std::pair<std::uint32_t, float>> variations)
    : id_(next_id.fetch_add(1)), face_(std::move(face)), embolden_(embolden), skew_(skew) {
  // Without variations, or for a face without axes, no sub-font is made and coords_ stays empty,
  // so hb_font falls back to the face's font.
  if (variations.empty() || face_->axes().empty()) return;
  std::vector<hb_variation_t> hb_vars;
  for (const VariationAxis& axis : face_->axes()) {
    float value = axis.def;
    // Each axis takes its default unless a setting names its tag, clamped to the axis range; the
    // later of two settings for one tag wins, and tags the face lacks are ignored.
    for (const auto& [tag, v] : variations)
      if (tag == axis.tag) value = std::clamp(v, axis.min, axis.max);
    coords_.push_back(value);
    hb_vars.push_back({axis.tag, value});
  }
  varied_ = hb_font_create_sub_font(face_->hb_font());
  hb_font_set_variations(varied_, hb_vars.data(), static_cast<unsigned>(hb_vars.size()));
  hb_font_make_immutable(varied_);
}

FontInstance::~FontInstance() {
  if (varied_) hb_font_destroy(varied_);
}

hb_font_t* FontInstance::hb_font() const { return varied_ ? varied_ : face_->hb_font(); }

bool FontInstance::outline(std::uint32_t glyph, float size, glyph::OutlineSink& sink) const {
  return face_->outline(glyph, size, embolden_, skew_, coords_, sink);
}

std::optional<glyph::ColorImage> FontInstance::color_image(std::uint32_t glyph, float size) const {
  return face_->color_image(glyph, size);
}

namespace {

// Guards both stores below.
std::mutex store_mutex;

std::map<std::pair<std::string, unsigned>, std::weak_ptr<const Face>>& faces() {
  // Heap-allocated and never deleted, so the map is never destroyed at exit.
  static auto* map = new std::map<std::pair<std::string, unsigned>, std::weak_ptr<const Face>>();
  return *map;
}

using InstanceKey = std::tuple<std::uint64_t, float, float, std::vector<std::pair<std::uint32_t, float>>>;
std::map<InstanceKey, std::weak_ptr<const FontInstance>>& instances() {
  static auto* map = new std::map<InstanceKey, std::weak_ptr<const FontInstance>>();
  return *map;
}

// Drops the entries of faces and instances nobody holds any more, now and then,
// so that the stores stay as large as what is in use.
template <typename Map>
void sweep(Map& map) {
  // Sweeps only at sizes that are powers of two from 64 up (64, 128, 256…); size counts expired
  // entries too.
  if (map.size() < 64 || (map.size() & (map.size() - 1)) != 0) return;
  std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
}

template <typename Make>
std::shared_ptr<const Face> find_or_open(std::string key, unsigned index, Make make) {
  std::lock_guard lock(store_mutex);
  sweep(faces());
  // operator[] inserts an empty slot for a new key; a failed open leaves it empty, so a later call
  // retries and a sweep can drop it.
  auto& slot = faces()[{std::move(key), index}];
  if (auto face = slot.lock()) return face;
  hb_blob_t* blob = make();
  if (!blob) return nullptr;
  std::shared_ptr<const Face> face = Face::open(blob, index);
  if (face) slot = face;
  return face;
}

}  // namespace

std::shared_ptr<const Face> open_file_face(const std::string& path, unsigned index) {
  // The prefixes keep file keys apart from memory keys.
  return find_or_open("file:" + path, index, [&]() -> hb_blob_t* {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    return blob;
  });
}

std::shared_ptr<const Face> open_memory_face(std::span<const std::uint8_t> bytes, unsigned index) {
  // Keyed by address and length, so the same bytes at another address open a second Face; the blob
  // below neither copies nor frees the bytes, so they must outlive the Face.
  const std::string key = "mem:" + std::to_string(reinterpret_cast<std::uintptr_t>(bytes.data())) + ":" +
                          std::to_string(bytes.size());
  return find_or_open(key, index, [&]() -> hb_blob_t* {
    // Empty spans and spans over 0x7fffffff bytes yield no blob, hence no face.
    if (bytes.empty() || bytes.size() > 0x7fffffffu) return nullptr;
    return hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  });
}

std::shared_ptr<const FontInstance> instance(const std::shared_ptr<const Face>& face, float embolden, float skew,
                                             const std::vector<std::pair<std::uint32_t, float>>& variations) {
  std::lock_guard lock(store_mutex);
  sweep(instances());
  // Keyed by the face's id, so equal synthesis and the same variation list in the same order share
  // one instance; a reordered list makes another.
  auto& slot = instances()[InstanceKey{face->id(), embolden, skew, variations}];
  if (auto inst = slot.lock()) return inst;
  auto inst = std::make_shared<const FontInstance>(face, embolden, skew, variations);
  slot = inst;
  return inst;
}

}  // namespace text::detail
