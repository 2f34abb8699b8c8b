// The GPU passes a frame runs over its intermediate target after the scene is
// rasterized: a separable Gaussian blur and a 4×5 colour matrix on a rectangle,
// and a texture laid over a rectangle with "over" blending. Each pass has a
// CPU reference of the same arithmetic on 8-bit RGBA, which tests compare
// read-backs with and benchmarks time.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace brisole_hal {

// A rectangle (x, y, width, height) in target pixels.
struct RectF {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  friend bool operator==(const RectF&, const RectF&) = default;
};

// The pixels a rectangle covers on a width × height target: x0 = max(x, 0),
// y0 = max(y, 0), x1 = clamp(x + width, 0, W), y1 = clamp(y + height, 0, H),
// each truncated and saturated to u32; none when empty.
std::optional<gpu::Region> recorte_en_target(std::uint32_t width, std::uint32_t height, const RectF& rect);

// Taps on each side of the blur kernel: min(ceil(3σ), 32), truncated.
std::int32_t radio_blur(float sigma);

// The 20 matrix values (four rows of R, G, B, A coefficients and an offset)
// as the pass reads them: the four coefficient rows, then the four offsets.
struct ColorParams {
  std::array<float, 4> r{}, g{}, b{}, a{}, bias{};
  static ColorParams from_matrix(const std::array<float, 20>& m);
  static ColorParams identity();
};

// The full-size scratch target of the blur and colour-filter passes, kept
// while the target size stays the same. Our GPU layer binds a texture as its
// own whole view, so there is no separate view object.
struct BlurScratch {
  gpu::Texture texture;
};

class BlurCompositor {
 public:
  static std::expected<BlurCompositor, std::string> create(const gpu::Device& device);

  // Blurs the rectangle of the W × H Rgba8Unorm target in place with a
  // Gaussian of standard deviation `sigma`: a horizontal pass into the scratch
  // and a vertical one back into the target. Nothing outside the rectangle is
  // written. W or H of 0, σ ≤ 0 (or NaN) and rectangles off the target do
  // nothing. Answers whether commands were recorded.
  bool blur(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
            const gpu::Texture& target, std::uint32_t width, std::uint32_t height, const RectF& rect, float sigma);

  const std::optional<BlurScratch>& scratch() const { return scratch_; }
  std::array<std::uint32_t, 2> scratch_size() const { return scratch_size_; }

 private:
  gpu::ComputePipeline pipeline_;
  gpu::Sampler sampler_;
  std::optional<BlurScratch> scratch_;
  std::array<std::uint32_t, 2> scratch_size_{0, 0};
};

class ColorFilterCompositor {
 public:
  static std::expected<ColorFilterCompositor, std::string> create(const gpu::Device& device);

  // Applies the matrix (row-major, four rows of five) to the rectangle of the
  // W × H Rgba8Unorm target, each channel clamped to 0..1. W or H of 0 or an
  // empty rectangle does nothing. Answers whether commands were recorded.
  bool apply(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
             const gpu::Texture& target, std::uint32_t width, std::uint32_t height, const RectF& rect,
             const std::array<float, 20>& matrix);

  const std::optional<BlurScratch>& scratch() const { return scratch_; }
  std::array<std::uint32_t, 2> scratch_size() const { return scratch_size_; }

 private:
  gpu::ComputePipeline pipeline_;
  gpu::Sampler sampler_;
  std::optional<BlurScratch> scratch_;
  std::array<std::uint32_t, 2> scratch_size_{0, 0};
};

enum class OverlayBlend : std::uint8_t { Premultiplied, Straight };

// BRISOLE_OVERLAY_BLEND: straight alpha for the word "straight" in any mix of
// ASCII case with Unicode white space around it; premultiplied otherwise.
OverlayBlend parse_overlay_blend(const std::optional<std::string_view>& value);

// A destination rectangle in normalised device coordinates: (x0, y0) its
// top-left corner, (x1, y1) its bottom-right one, y pointing up.
using Ndc = std::array<float, 4>;

// (2x/W' − 1, 1 − 2y/H', 2(x + w)/W' − 1, 1 − 2(y + h)/H'), W' and H' at least 1.
Ndc ndc_de_rect(const RectF& rect, std::uint32_t width, std::uint32_t height);

// The pixels of a W × H target whose centre lies inside the NDC rectangle.
std::optional<gpu::Region> cobertura_ndc(const Ndc& dst, std::uint32_t width, std::uint32_t height);

class OverlayCompositor {
 public:
  // The blending is read from BRISOLE_OVERLAY_BLEND now, once for the compositor's life.
  static std::expected<OverlayCompositor, std::string> create(const gpu::Device& device);
  static std::expected<OverlayCompositor, std::string> create(const gpu::Device& device, OverlayBlend blend);

  // Draws the source stretched over `dst` on the target (Rgba8Unorm with
  // storage usage), blending it over what is there. Each call carries its own
  // rectangle, so several composites may share one encoder. Each answers
  // whether commands were recorded (none when the rectangle misses the target).
  bool composite_ndc(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                     const gpu::Texture& target, const gpu::Texture& source, const Ndc& dst);
  bool composite_rect(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                      const gpu::Texture& target, const gpu::Texture& source, const RectF& rect,
                      std::uint32_t width, std::uint32_t height);
  // Over the whole target.
  bool composite(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                 const gpu::Texture& target, const gpu::Texture& source);

  OverlayBlend blend() const { return blend_; }

 private:
  gpu::ComputePipeline pipeline_;
  gpu::Sampler sampler_;
  OverlayBlend blend_ = OverlayBlend::Premultiplied;
};

// CPU references, on tightly packed 8-bit RGBA rows of the stated size.
namespace referencia {

// The blur as the GPU computes it, rounding to 8 bits between the two
// passes; `scratch` is grown to W × H × 4 once and reused.
void blur(std::span<std::uint8_t> target, std::uint32_t width, std::uint32_t height, const RectF& rect,
          float sigma, std::vector<std::uint8_t>& scratch);

void color_filter(std::span<std::uint8_t> target, std::uint32_t width, std::uint32_t height, const RectF& rect,
                  const std::array<float, 20>& matrix);

void overlay(std::span<std::uint8_t> target, std::uint32_t width, std::uint32_t height,
             std::span<const std::uint8_t> source, std::uint32_t source_width, std::uint32_t source_height,
             const Ndc& dst, OverlayBlend blend);

}  // namespace referencia

}  // namespace brisole_hal
