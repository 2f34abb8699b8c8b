/*
 * GPU compute passes that change an RGBA8 target in place: a separable Gaussian blur, a 4×5 colour
 * matrix, and the overlay of a source texture onto a rectangle. Each pass also has a CPU version
 * in referencia that follows the same clipping, region and sampling rules. Blur and colour filter
 * record two dispatches through a full-size scratch texture kept by each compositor and remade
 * when the frame size changes: first target to scratch, then scratch back to the target.
 * Rectangles are clipped to whole target pixels by recorte_en_target; overlay destinations are
 * given in NDC and reduced to the covered pixel centres by cobertura_ndc. A refused dispatch goes
 * to the uncaptured-error notice and shows up as a false return.
 */
#include "brisole_hal/pasadas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/embed.h"
#include "base/numeric.h"
#include "brisole_hal/hal.h"
#include "brisole_hal/switches.h"

BASE_EMBEDDED(shader_brisole_blur, spirv_blur)
BASE_EMBEDDED(shader_brisole_color_filter, spirv_color_filter)
BASE_EMBEDDED(shader_brisole_overlay, spirv_overlay)

namespace brisole_hal {

namespace {

// Pixels per workgroup along each axis, as groups() assumes; a 100-pixel-wide region gives 7
// groups covering 112 columns.
constexpr std::uint32_t kGroup = 16;

// Push constants, laid out as the shaders declare them.
struct BlurPush {
  std::int32_t origin[2];
  std::int32_t extent[2];
  std::int32_t size[2];
  // Step direction: {1, 0} for the horizontal pass and {0, 1} for the vertical one.
  std::int32_t dir[2];
  float sigma;
  std::int32_t radius;
};
// These sizes must stay equal to the shader declarations; a new field has to be added on both
// sides.
static_assert(sizeof(BlurPush) == 40);

struct ColorPush {
  std::int32_t origin[2];
  std::int32_t extent[2];
  ColorParams params;
};
// 96 bytes: 16 for origin and extent plus 80 for ColorParams, whose four rows of four floats and
// four biases make 20 floats.
static_assert(sizeof(ColorPush) == 96);

struct OverlayPush {
  std::int32_t origin[2];
  std::int32_t extent[2];
  float quad[4];
  // 1 for OverlayBlend::Straight, 0 for premultiplied.
  std::uint32_t straight;
};
static_assert(sizeof(OverlayPush) == 36);

// Views one push-constant struct as its raw bytes for the dispatch.
template <class T>
std::span<const std::byte> bytes_of(const T& value) {
  return std::as_bytes(std::span(&value, 1));
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t as_i32(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); }

// Rounds up, so 17 pixels give 2 groups and 0 pixels give 0.
std::uint32_t groups(std::uint32_t n) { return (n + kGroup - 1) / kGroup; }

// Records one dispatch of a pass over `region`; a refusal goes to the uncaptured-error notice.
bool dispatch(gpu::CommandEncoder& encoder, const gpu::ComputePipeline& pipeline,
              std::span<const gpu::Binding> bindings, const gpu::Region& region,
              std::span<const std::byte> push) {
  // The z group count is 1, since every pass is two-dimensional.
  auto done = encoder.dispatch(pipeline, bindings, groups(region.width), groups(region.height), 1, push);
  if (!done) reportar_error_no_capturado(done.error());
  return done.has_value();
}

// All three passes share one layout: the first binding is a sampled texture that is read, the
// second a storage texture that is written, plus push constants of push_size bytes.
std::expected<gpu::ComputePipeline, std::string> pipeline(const gpu::Device& device, std::string label,
                                                          std::span<const std::uint8_t> spirv,
                                                          std::uint32_t push_size) {
  gpu::ComputePipelineDesc desc;
  desc.label = std::move(label);
  desc.spirv = spirv;
  desc.bindings = {gpu::BindingKind::SampledTexture, gpu::BindingKind::StorageTexture};
  desc.push_constant_size = push_size;
  auto made = device.create_compute_pipeline(desc);
  if (!made) return std::unexpected(made.error().text);
  return std::move(*made);
}

// Makes or keeps the pass's full-size scratch; false when it cannot be made (already reported).
bool ensure_scratch(const gpu::Device& device, std::optional<BlurScratch>& scratch,
                    std::array<std::uint32_t, 2>& size, std::uint32_t width, std::uint32_t height,
                    const char* label) {
  // The scratch is kept when the size matches. Otherwise the old one is dropped and the size
  // zeroed before creating, so a failed creation leaves no stale scratch recorded as the current
  // size.
  if (scratch && size[0] == width && size[1] == height) return true;
  scratch.reset();
  size = {0, 0};
  auto texture = device.create_texture(
      {label, width, height, gpu::Format::Rgba8Unorm, gpu::TextureUsage::Sampled | gpu::TextureUsage::Storage});
  if (!texture) {
    reportar_error_no_capturado(texture.error());
    return false;
  }
  scratch = BlurScratch{std::move(*texture)};
  size = {width, height};
  return true;
}

// For example, rows 10 to 13 with radius 4 in a 16-row target give top 6 and bottom min(18, 16) =
// 16, a band of rows 6 to 15.
gpu::Region rows_around(const gpu::Region& r, std::int32_t radius, std::uint32_t height) {
  // The vertical pass reads `radius` rows above and below the rectangle from
  // the scratch, so the horizontal pass fills them too.
  const std::int64_t top = std::max<std::int64_t>(std::int64_t{r.y} - radius, 0);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{r.y} + r.height + radius, height);
  return {r.x, static_cast<std::uint32_t>(top), r.width, static_cast<std::uint32_t>(bottom - top)};
}

float unit(std::uint8_t v) { return static_cast<float>(v) / 255.0f; }

}  // namespace

// Clips a float rectangle to whole pixels of the target; the right and bottom edges are clamped to
// the target before conversion. An empty result gives none. For example x = -5 with width 10 on a
// 100-wide target gives x0 = 0 and x1 = 5, columns 0 to 4.
std::optional<gpu::Region> recorte_en_target(std::uint32_t width, std::uint32_t height, const RectF& rect) {
  if (width == 0 || height == 0) return std::nullopt;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float right = rect.x + rect.width, bottom = rect.y + rect.height;
  const auto x0 = base::saturate_cast<std::uint32_t>(std::max(rect.x, 0.0f));
  const auto y0 = base::saturate_cast<std::uint32_t>(std::max(rect.y, 0.0f));
  const auto x1 = base::saturate_cast<std::uint32_t>(std::clamp(right, 0.0f, w));
  const auto y1 = base::saturate_cast<std::uint32_t>(std::clamp(bottom, 0.0f, h));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return gpu::Region{x0, y0, x1 - x0, y1 - y0};
}

// Radius of 3σ rounded up and capped at 32 taps on each side: σ = 2.5 gives 8 and σ = 20 gives 32.
std::int32_t radio_blur(float sigma) { return base::saturate_cast<std::int32_t>(std::min(std::ceil(3.0f * sigma), 32.0f)); }

// Reads the 4×5 matrix row-major: row k holds its four channel weights at m[k*5] to m[k*5+3] and
// its bias at m[k*5+4], so m[9] is the green bias.
ColorParams ColorParams::from_matrix(const std::array<float, 20>& m) {
  ColorParams p;
  std::array<std::array<float, 4>*, 4> rows{&p.r, &p.g, &p.b, &p.a};
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t c = 0; c < 4; ++c) (*rows[k])[c] = m[k * 5 + c];
    p.bias[k] = m[k * 5 + 4];
  }
  return p;
}

ColorParams ColorParams::identity() {
  ColorParams p;
  p.r = {1, 0, 0, 0};
  p.g = {0, 1, 0, 0};
  p.b = {0, 0, 1, 0};
  p.a = {0, 0, 0, 1};
  return p;
}

// ---- blur ----

std::expected<BlurCompositor, std::string> BlurCompositor::create(const gpu::Device& device) {
  auto pipe = pipeline(device, "brisole-blur-pipe", spirv_blur(), sizeof(BlurPush));
  if (!pipe) return std::unexpected(pipe.error());
  auto sampler = device.create_sampler({"brisole-blur-sampler", gpu::Filter::Linear});
  if (!sampler) return std::unexpected(sampler.error().text);
  BlurCompositor out;
  out.pipeline_ = std::move(*pipe);
  out.sampler_ = std::move(*sampler);
  return out;
}

bool BlurCompositor::blur(const gpu::Device& device, const gpu::Queue& /*queue*/, gpu::CommandEncoder& encoder,
                          const gpu::Texture& target, std::uint32_t width, std::uint32_t height,
                          const RectF& rect, float sigma) {
  // An empty frame and a zero, negative or NaN sigma do nothing and return false.
  if (width == 0 || height == 0 || !(sigma > 0.0f)) return false;
  std::optional<gpu::Region> clip = recorte_en_target(width, height, rect);
  if (!clip) return false;
  if (!ensure_scratch(device, scratch_, scratch_size_, width, height, "brisole-blur-scratch")) return false;
  const std::int32_t radius = radio_blur(sigma);
  // The horizontal pass covers the clip plus `radius` rows above and below, clamped to the frame,
  // so the vertical pass finds blurred rows within its reach.
  const gpu::Region band = rows_around(*clip, radius, height);

  BlurPush h{{as_i32(band.x), as_i32(band.y)},
             {as_i32(band.width), as_i32(band.height)},
             {as_i32(width), as_i32(height)},
             {1, 0},
             sigma,
             radius};
  const gpu::Binding into_scratch[] = {gpu::Binding::sampled(target, sampler_),
                                       gpu::Binding::texture(scratch_->texture)};
  // Horizontal pass, from the target into the scratch over the whole band.
  const bool first = dispatch(encoder, pipeline_, into_scratch, band, bytes_of(h));

  // The vertical push keeps size, sigma and radius but narrows origin and extent to the clip, so
  // only the requested rectangle of the target is rewritten.
  BlurPush v = h;
  v.origin[0] = as_i32(clip->x);
  v.origin[1] = as_i32(clip->y);
  v.extent[0] = as_i32(clip->width);
  v.extent[1] = as_i32(clip->height);
  v.dir[0] = 0;
  v.dir[1] = 1;
  const gpu::Binding back[] = {gpu::Binding::sampled(scratch_->texture, sampler_), gpu::Binding::texture(target)};
  // The vertical dispatch is recorded even when the first one was refused; the result is false
  // only when both were refused.
  return dispatch(encoder, pipeline_, back, *clip, bytes_of(v)) || first;
}

// ---- colour filter ----

std::expected<ColorFilterCompositor, std::string> ColorFilterCompositor::create(const gpu::Device& device) {
  auto pipe = pipeline(device, "brisole-color-filter-pipe", spirv_color_filter(), sizeof(ColorPush));
  if (!pipe) return std::unexpected(pipe.error());
  auto sampler = device.create_sampler({"brisole-color-filter-sampler", gpu::Filter::Nearest});
  if (!sampler) return std::unexpected(sampler.error().text);
  ColorFilterCompositor out;
  out.pipeline_ = std::move(*pipe);
  out.sampler_ = std::move(*sampler);
  return out;
}

bool ColorFilterCompositor::apply(const gpu::Device& device, const gpu::Queue& /*queue*/,
                                  gpu::CommandEncoder& encoder, const gpu::Texture& target, std::uint32_t width,
                                  std::uint32_t height, const RectF& rect, const std::array<float, 20>& matrix) {
  std::optional<gpu::Region> clip = recorte_en_target(width, height, rect);
  if (!clip) return false;
  // recorte_en_target already returns none for a zero width or height, so no separate size check
  // is needed here.
  if (!ensure_scratch(device, scratch_, scratch_size_, width, height, "brisole-color-filter-scratch")) return false;
  ColorPush apply{{as_i32(clip->x), as_i32(clip->y)},
                  {as_i32(clip->width), as_i32(clip->height)},
                  ColorParams::from_matrix(matrix)};
  const gpu::Binding into_scratch[] = {gpu::Binding::sampled(target, sampler_),
                                       gpu::Binding::texture(scratch_->texture)};
  // Both dispatches cover only the clip, so scratch pixels outside it are never copied back.
  const bool first = dispatch(encoder, pipeline_, into_scratch, *clip, bytes_of(apply));
  ColorPush copy = apply;
  // The second dispatch reuses the same pipeline with identity weights to move the filtered pixels
  // from the scratch back into the target.
  copy.params = ColorParams::identity();
  const gpu::Binding back[] = {gpu::Binding::sampled(scratch_->texture, sampler_), gpu::Binding::texture(target)};
  return dispatch(encoder, pipeline_, back, *clip, bytes_of(copy)) || first;
}

// ---- overlay ----

OverlayBlend parse_overlay_blend(const std::optional<std::string_view>& value) {
  if (!value) return OverlayBlend::Premultiplied;
  return limpiar_valor(*value) == "straight" ? OverlayBlend::Straight : OverlayBlend::Premultiplied;
}

// Maps pixel coordinates to NDC with y pointing up: x from 0..w to -1..1 and y from 0..h to 1..-1,
// a zero size counting as 1. For example the rect (0, 0, 50, 25) in 100×50 gives (-1, 1, 0, 0).
Ndc ndc_de_rect(const RectF& rect, std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(width == 0 ? 1 : width);
  const float h = static_cast<float>(height == 0 ? 1 : height);
  return {2.0f * rect.x / w - 1.0f, 1.0f - 2.0f * rect.y / h, 2.0f * (rect.x + rect.width) / w - 1.0f,
          1.0f - 2.0f * (rect.y + rect.height) / h};
}

namespace {

// The NDC rectangle in target pixels: x0, y0, x1, y1 (y down).
std::array<float, 4> quad_en_pixeles(const Ndc& dst, std::uint32_t width, std::uint32_t height) {
  // The inverse of ndc_de_rect: the full quad {-1, 1, 1, -1} on 100×50 gives {0, 0, 100, 50}.
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  return {(dst[0] + 1.0f) * 0.5f * w, (1.0f - dst[1]) * 0.5f * h, (dst[2] + 1.0f) * 0.5f * w,
          (1.0f - dst[3]) * 0.5f * h};
}

// Pixel indices k in [0, n) whose centre k + 0.5 lies in [lo, hi).
std::optional<std::array<std::uint32_t, 2>> centres_in(float a, float b, std::uint32_t n) {
  // The order of a and b does not matter, so a flipped quad covers the same pixels.
  const float lo = std::min(a, b), hi = std::max(a, b);
  if (!(hi > lo)) return std::nullopt;  // empty, or NaN
  // ceil(lo - 0.5) is the first index whose centre is at or above lo, and ceil(hi - 0.5) the first
  // whose centre reaches hi, both clamped to 0..n. For example lo = 2.4 and hi = 5.5 give 2 and 5,
  // pixels 2 to 4 with centres 2.5 to 4.5.
  const auto first = base::saturate_cast<std::uint32_t>(std::clamp(std::ceil(lo - 0.5f), 0.0f, static_cast<float>(n)));
  const auto last = base::saturate_cast<std::uint32_t>(std::clamp(std::ceil(hi - 0.5f), 0.0f, static_cast<float>(n)));
  if (last <= first) return std::nullopt;
  return std::array<std::uint32_t, 2>{first, last};
}

}  // namespace

// The block of target pixels whose centres lie inside the quad on both axes; none for a zero-size
// target or a quad that covers no centre.
std::optional<gpu::Region> cobertura_ndc(const Ndc& dst, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const auto q = quad_en_pixeles(dst, width, height);
  auto xs = centres_in(q[0], q[2], width);
  auto ys = centres_in(q[1], q[3], height);
  if (!xs || !ys) return std::nullopt;
  return gpu::Region{(*xs)[0], (*ys)[0], (*xs)[1] - (*xs)[0], (*ys)[1] - (*ys)[0]};
}

// Reads BRISOLE_OVERLAY_BLEND on each call; the two-argument form takes the mode directly.
std::expected<OverlayCompositor, std::string> OverlayCompositor::create(const gpu::Device& device) {
  auto value = read_env("BRISOLE_OVERLAY_BLEND");
  return create(device, parse_overlay_blend(value ? std::optional<std::string_view>(*value) : std::nullopt));
}

std::expected<OverlayCompositor, std::string> OverlayCompositor::create(const gpu::Device& device,
                                                                       OverlayBlend blend) {
  auto pipe = pipeline(device, "brisole-overlay-pipe", spirv_overlay(), sizeof(OverlayPush));
  if (!pipe) return std::unexpected(pipe.error());
  auto sampler = device.create_sampler({"brisole-overlay-sampler", gpu::Filter::Nearest});
  if (!sampler) return std::unexpected(sampler.error().text);
  OverlayCompositor out;
  out.pipeline_ = std::move(*pipe);
  out.sampler_ = std::move(*sampler);
  out.blend_ = blend;
  return out;
}

bool OverlayCompositor::composite_ndc(const gpu::Device& /*device*/, const gpu::Queue& /*queue*/,
                                      gpu::CommandEncoder& encoder, const gpu::Texture& target,
                                      const gpu::Texture& source, const Ndc& dst) {
  // Coverage uses the target texture's own size, while composite_rect converts its rect to NDC
  // with the width and height its caller passes.
  std::optional<gpu::Region> covered = cobertura_ndc(dst, target.width(), target.height());
  if (!covered) return false;
  const auto q = quad_en_pixeles(dst, target.width(), target.height());
  // The shader gets both the covered block it is dispatched over and the exact quad in pixels;
  // referencia::overlay shows how a pixel centre is mapped to the source through that quad.
  OverlayPush push{{as_i32(covered->x), as_i32(covered->y)},
                   {as_i32(covered->width), as_i32(covered->height)},
                   {q[0], q[1], q[2], q[3]},
                   blend_ == OverlayBlend::Straight ? 1u : 0u};
  const gpu::Binding bindings[] = {gpu::Binding::sampled(source, sampler_), gpu::Binding::texture(target)};
  return dispatch(encoder, pipeline_, bindings, *covered, bytes_of(push));
}

bool OverlayCompositor::composite_rect(const gpu::Device& device, const gpu::Queue& queue,
                                       gpu::CommandEncoder& encoder, const gpu::Texture& target,
                                       const gpu::Texture& source, const RectF& rect, std::uint32_t width,
                                       std::uint32_t height) {
  return composite_ndc(device, queue, encoder, target, source, ndc_de_rect(rect, width, height));
}

bool OverlayCompositor::composite(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                  const gpu::Texture& target, const gpu::Texture& source) {
  // {-1, 1, 1, -1} is the whole target, from top-left to bottom-right.
  return composite_ndc(device, queue, encoder, target, source, {-1.0f, 1.0f, 1.0f, -1.0f});
}

// ---- CPU references ----

namespace referencia {

namespace {

// One direction of the blur over `region`, reading `src` and writing `dst`
// (both W × H RGBA8). Each pixel sums its taps from -radius to radius in
// order, as the shader does; the loops run along rows so that they vectorise.
void blur_pass(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width, std::uint32_t height,
               const gpu::Region& region, bool horizontal, float sigma, std::int32_t radius) {
  // Unnormalised Gaussian weights for offsets -radius to radius; each output is later divided by
  // their total. Radius 1 with σ = 1 gives e^-0.5, 1, e^-0.5, which total about 2.213.
  const float two_sigma_sq = 2.0f * sigma * sigma;
  const auto taps = static_cast<std::size_t>(2 * radius + 1);
  std::vector<float> weights(taps);
  float total = 0.0f;
  for (std::size_t k = 0; k < taps; ++k) {
    const auto i = static_cast<std::int64_t>(k) - radius;
    weights[k] = std::exp(-static_cast<float>(i * i) / two_sigma_sq);
    total += weights[k];
  }
  // Floats in one region row, four channels per pixel.
  const std::size_t n = std::size_t{region.width} * 4;
  const auto r = static_cast<std::size_t>(radius);
  std::vector<float> acc(n);
  // One source row as floats: for the horizontal pass padded by `radius`
  // edge texels on each side, for the vertical pass just the region's columns.
  std::vector<float> row((std::size_t{region.width} + 2 * r) * 4);
  // Converts `count` texels of row y starting at first_x into `row`, repeating the edge texel for
  // any x outside 0..width-1.
  auto load = [&](std::uint32_t y, std::int64_t first_x, std::size_t count) {
    const std::int64_t last_x = static_cast<std::int64_t>(width) - 1;
    for (std::size_t k = 0; k < count; ++k) {
      const std::int64_t x = std::clamp<std::int64_t>(first_x + static_cast<std::int64_t>(k), 0, last_x);
      const std::uint8_t* t = src + (std::size_t{y} * width + static_cast<std::size_t>(x)) * 4;
      for (std::size_t c = 0; c < 4; ++c) row[k * 4 + c] = unit(t[c]);
    }
  };
  for (std::uint32_t y = region.y; y < region.y + region.height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    if (horizontal) {
      // Thanks to the padding, tap k reads from offset k*4 in `row`, so tap 0 lines up with the
      // pixel `radius` columns to the left.
      load(y, static_cast<std::int64_t>(region.x) - radius, region.width + 2 * r);
      for (std::size_t k = 0; k < taps; ++k) {
        const float w = weights[k];
        const float* in = row.data() + k * 4;
        for (std::size_t j = 0; j < n; ++j) acc[j] += w * in[j];
      }
    } else {
      for (std::size_t k = 0; k < taps; ++k) {
        // Vertical taps clamp the row index to the frame, so the top and bottom rows repeat near
        // the edges; each tap reloads one source row.
        const std::int64_t q = std::clamp<std::int64_t>(static_cast<std::int64_t>(y) + static_cast<std::int64_t>(k) - radius,
                                                        0, static_cast<std::int64_t>(height) - 1);
        load(static_cast<std::uint32_t>(q), region.x, region.width);
        const float w = weights[k];
        for (std::size_t j = 0; j < n; ++j) acc[j] += w * row[j];
      }
    }
    std::uint8_t* o = dst + (std::size_t{y} * width + region.x) * 4;
    for (std::size_t j = 0; j < n; ++j) o[j] = base::unit_to_u8(acc[j] / total);
  }
}

}  // namespace

// Mirrors BlurCompositor::blur on CPU memory, with the same early exits, clip, radius and band.
// `scratch` is grown to a full frame and can be reused across calls; a target buffer smaller than
// width × height × 4 bytes leaves everything unchanged.
void blur(std::span<std::uint8_t> target, std::uint32_t width, std::uint32_t height, const RectF& rect, float sigma,
          std::vector<std::uint8_t>& scratch) {
  if (width == 0 || height == 0 || !(sigma > 0.0f)) return;
  if (target.size() < std::size_t{width} * height * 4) return;
  std::optional<gpu::Region> clip = recorte_en_target(width, height, rect);
  if (!clip) return;
  scratch.resize(std::size_t{width} * height * 4);
  const std::int32_t radius = radio_blur(sigma);
  blur_pass(target.data(), scratch.data(), width, height, rows_around(*clip, radius, height), true, sigma, radius);
  blur_pass(scratch.data(), target.data(), width, height, *clip, false, sigma, radius);
}

// Applies the matrix in place to each clipped pixel, on channel values scaled to 0..1; a red row
// of (1, 0, 0, 0) with bias 0.5 turns red 0 into 0.5 before the conversion back to 8 bits.
void color_filter(std::span<std::uint8_t> target, std::uint32_t width, std::uint32_t height, const RectF& rect,
                  const std::array<float, 20>& m) {
  if (target.size() < std::size_t{width} * height * 4) return;
  std::optional<gpu::Region> clip = recorte_en_target(width, height, rect);
  if (!clip) return;
  const ColorParams p = ColorParams::from_matrix(m);
  const std::array<const std::array<float, 4>*, 4> rows{&p.r, &p.g, &p.b, &p.a};
  for (std::uint32_t y = clip->y; y < clip->y + clip->height; ++y) {
    for (std::uint32_t x = clip->x; x < clip->x + clip->width; ++x) {
      std::uint8_t* px = target.data() + (std::size_t{y} * width + x) * 4;
      const float c[4] = {unit(px[0]), unit(px[1]), unit(px[2]), unit(px[3])};
      std::uint8_t out[4];
      for (std::size_t k = 0; k < 4; ++k) {
        const auto& row = *rows[k];
        out[k] = base::unit_to_u8(row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] * c[3] + p.bias[k]);
      }
      std::memcpy(px, out, 4);
    }
  }
}

// Nearest sampling: each covered pixel centre is mapped through the quad to u and v in 0..1, then
// to a source texel clamped to the source size. A target or source buffer that is too small, or an
// empty source, leaves the target unchanged.
void overlay(std::span<std::uint8_t> target, std::uint32_t width, std::uint32_t height,
             std::span<const std::uint8_t> source, std::uint32_t source_width, std::uint32_t source_height,
             const Ndc& dst, OverlayBlend blend) {
  if (target.size() < std::size_t{width} * height * 4) return;
  if (source_width == 0 || source_height == 0 || source.size() < std::size_t{source_width} * source_height * 4) return;
  std::optional<gpu::Region> covered = cobertura_ndc(dst, width, height);
  if (!covered) return;
  const auto q = quad_en_pixeles(dst, width, height);
  for (std::uint32_t y = covered->y; y < covered->y + covered->height; ++y) {
    // For example, with quad rows 0 to 50 and a source 10 rows high, pixel row 7 has v = 0.15 and
    // reads texel row 1.
    const float v = (static_cast<float>(y) + 0.5f - q[1]) / (q[3] - q[1]);
    const auto ty = std::clamp<std::int64_t>(base::saturate_cast<std::int64_t>(std::floor(v * static_cast<float>(source_height))),
                                             0, source_height - 1);
    for (std::uint32_t x = covered->x; x < covered->x + covered->width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f - q[0]) / (q[2] - q[0]);
      const auto tx = std::clamp<std::int64_t>(base::saturate_cast<std::int64_t>(std::floor(u * static_cast<float>(source_width))),
                                               0, source_width - 1);
      const std::uint8_t* s8 = source.data() + (static_cast<std::size_t>(ty) * source_width + static_cast<std::size_t>(tx)) * 4;
      std::uint8_t* d8 = target.data() + (std::size_t{y} * width + x) * 4;
      const float sa = unit(s8[3]);
      for (int c = 0; c < 4; ++c) {
        const float s = unit(s8[c]), d = unit(d8[c]);
        // Straight weights the source colour by its alpha, while premultiplied adds it as it is;
        // alpha always uses s + d(1 - sa). With s = 1, sa = 0.5 and d = 0 a colour channel becomes
        // 0.5 in straight mode and 1.0 in premultiplied mode.
        const float o = (blend == OverlayBlend::Straight && c < 3) ? s * sa + d * (1.0f - sa) : s + d * (1.0f - sa);
        d8[c] = base::unit_to_u8(o);
      }
    }
  }
}

}  // namespace referencia

}  // namespace brisole_hal
