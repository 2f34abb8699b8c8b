/*
 * Wraps the scene library's rasterizer: each render first tells it about new image ids in the
 * scene's patches, then rasterizes into a caller's buffer, a kept frame, or an internal pixel
 * buffer that render_to_view uploads to an RGBA8 texture with one queue write. Rasterizer and
 * upload errors both come back as Render errors carrying their text; nothing here produces Init.
 * render forwards to render_to_view with the frame's target view and size.
 */
#include "brisole_raster/renderer.h"

#include <algorithm>

namespace brisole_raster {

std::string RasterError::display() const {
  return std::string(kind == Kind::Init ? "cairo init: " : "cairo render: ") + text;
}

std::string RasterError::debug() const {
  return std::string(kind == Kind::Init ? "Init(" : "Render(") + brisole_hal::texto_debug(text) + ")";
}

// Always succeeds: a default renderer with no marked images.
std::expected<Renderer, RasterError> Renderer::create() { return Renderer(); }

void Renderer::marcar_imagenes(const scene::Scene& scene) {
  const auto& patches = scene.encoding().resources.patches;
  // A scene with no patches at all resets the set, so the next scene with images marks each id
  // again; a scene whose patches hold no images leaves it unchanged.
  if (patches.empty()) {
    imagenes_marcadas_.clear();
    return;
  }
  for (const scene::Patch& patch : patches) {
    if (patch.kind != scene::PatchKind::Image || !patch.image.data) continue;
    std::uint64_t id = patch.image.data->id();
    // Linear search: each id is marked dirty once until the reset above.
    if (std::find(imagenes_marcadas_.begin(), imagenes_marcadas_.end(), id) != imagenes_marcadas_.end()) continue;
    imagenes_marcadas_.push_back(id);
    raster_.mark_image_dirty(id);
  }
}

std::expected<void, RasterError> Renderer::render_to_buffer(const scene::Scene& scene, const scene::Color& base,
                                                            std::uint32_t width, std::uint32_t height,
                                                            std::span<std::uint8_t> out) {
  // Marking comes first so the rasterizer knows of new image ids before it draws.
  marcar_imagenes(scene);
  auto result = raster_.render(scene, base, width, height, out);
  if (!result) return std::unexpected(RasterError{RasterError::Kind::Render, result.error().text});
  return {};
}

std::expected<std::span<const scene::PixelRect>, RasterError> Renderer::render_kept(const scene::Scene& scene,
                                                                                    const scene::Color& base,
                                                                                    std::uint32_t width,
                                                                                    std::uint32_t height,
                                                                                    scene::KeptFrame& frame) {
  marcar_imagenes(scene);
  auto result = raster_.render(scene, base, width, height, frame);
  if (!result) return std::unexpected(RasterError{RasterError::Kind::Render, result.error().text});
  return *result;
}

std::expected<void, RasterError> Renderer::render(const brisole_hal::Hal& hal, const scene::Scene& scene,
                                                  const brisole_hal::Frame& frame, const scene::Color& base) {
  return render_to_view(hal, scene, frame.target_view, frame.width, frame.height, base);
}

std::expected<void, RasterError> Renderer::render_to_view(const brisole_hal::Hal& hal, const scene::Scene& scene,
                                                          const gpu::Texture& view, std::uint32_t width,
                                                          std::uint32_t height, const scene::Color& base) {
  if (view.format() != gpu::Format::Rgba8Unorm) {
    return std::unexpected(RasterError{RasterError::Kind::Render,
                                       "the target is " + std::string(gpu::format_name(view.format())) +
                                           ", not Rgba8Unorm"});
  }
  // Zero sizes are refused before any allocation or raster; a size smaller than the view is
  // accepted and covers only its top-left corner.
  if (width == 0 || height == 0 || width > view.width() || height > view.height()) {
    return std::unexpected(RasterError{RasterError::Kind::Render,
                                       std::to_string(width) + "x" + std::to_string(height) +
                                           " does not fit a target of " + std::to_string(view.width()) + "x" +
                                           std::to_string(view.height())});
  }
  // E.g. 200×120 gives 96000 bytes; resize keeps pixels_' capacity, so frames of equal or smaller
  // size allocate nothing.
  const std::size_t bytes = std::size_t{width} * height * 4;
  pixels_.resize(bytes);
  auto drawn = render_to_buffer(scene, base, width, height, pixels_);
  // A failed raster returns before the upload, leaving the texture untouched.
  if (!drawn) return drawn;
  // Row pitch is width*4 bytes because pixels_ is tightly packed.
  auto written = hal.queue.write_texture(view, {0, 0, width, height}, std::as_bytes(std::span(pixels_)), width * 4);
  if (!written) return std::unexpected(RasterError{RasterError::Kind::Render, written.error().text});
  return {};
}

}  // namespace brisole_raster
