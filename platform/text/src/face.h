// One loaded font face (FreeType for outlines and colour bitmaps, HarfBuzz for
// shaping and metrics) and the instances of it that layouts draw with.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "glyph/font.h"
#include "text/font.h"

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct FT_FaceRec_;

namespace text::detail {

// Metrics in font units, positive up (the sfnt convention).
struct FaceMetrics {
  float units_per_em = 1000;
  float ascent = 800;
  float descent = 200;  // positive: distance below the baseline
  float line_gap = 0;
  float underline_offset = -100;
  float underline_size = 50;
  float strikethrough_offset = 300;
  float strikethrough_size = 50;
};

struct VariationAxis {
  std::uint32_t tag = 0;
  float min = 0, def = 0, max = 0;
};

class Face {
 public:
  // Opens face `index` of the sfnt bytes; the bytes stay owned by `blob`.
  static std::shared_ptr<Face> open(hb_blob_t* blob, unsigned index);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  std::uint64_t id() const { return id_; }
  const std::string& family_name() const { return family_; }
  const FontAttributes& attributes() const { return attributes_; }
  const FaceMetrics& metrics() const { return metrics_; }
  const std::vector<VariationAxis>& axes() const { return axes_; }
  bool has_color() const { return color_; }
  unsigned face_count() const { return face_count_; }
  hb_font_t* hb_font() const { return hb_font_; }
  bool has_char(char32_t c) const;

  // FreeType faces are not safe for concurrent use; every FreeType call on
  // `ft_` holds `ft_mutex_`.
  bool outline(std::uint32_t glyph, float size, float embolden, float skew,
               std::span<const float> coords, glyph::OutlineSink& sink) const;
  std::optional<glyph::ColorImage> color_image(std::uint32_t glyph, float size) const;

 private:
  Face() = default;
  std::uint64_t id_ = 0;
  hb_blob_t* blob_ = nullptr;
  hb_face_t* hb_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  FT_FaceRec_* ft_ = nullptr;
  mutable std::mutex ft_mutex_;
  std::string family_;
  FontAttributes attributes_;
  FaceMetrics metrics_;
  std::vector<VariationAxis> axes_;
  bool color_ = false;
  unsigned face_count_ = 1;
};

// A face as drawn: synthetic emboldening and slant, and variation settings.
// Layout glyph runs hold these as their `glyph::Font`.
class FontInstance final : public glyph::Font {
 public:
  FontInstance(std::shared_ptr<const Face> face, float embolden, float skew,
               std::vector<std::pair<std::uint32_t, float>> variations);
  ~FontInstance() override;
  std::uint64_t id() const override { return id_; }
  bool outline(std::uint32_t glyph, float size, glyph::OutlineSink& sink) const override;
  std::optional<glyph::ColorImage> color_image(std::uint32_t glyph, float size) const override;

  const Face& face() const { return *face_; }
  hb_font_t* hb_font() const;

 private:
  std::uint64_t id_;
  std::shared_ptr<const Face> face_;
  float embolden_;
  float skew_;
  std::vector<float> coords_;  // design coordinates per axis, empty when default
  hb_font_t* varied_ = nullptr;
};

// Process-wide store: one Face per (file or bytes, index), and one instance per
// face and synthesis, so every typesetter and the scene share ids and memory.
std::shared_ptr<const Face> open_file_face(const std::string& path, unsigned index);
std::shared_ptr<const Face> open_memory_face(std::span<const std::uint8_t> bytes, unsigned index);
std::shared_ptr<const FontInstance> instance(const std::shared_ptr<const Face>& face, float embolden,
                                             float skew,
                                             const std::vector<std::pair<std::uint32_t, float>>& variations);

}  // namespace text::detail
