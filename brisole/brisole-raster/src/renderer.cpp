#include "brisole_raster/renderer.h"

#include <algorithm>

namespace brisole_raster {

std::string RasterError::display() const {
  return std::string(kind == Kind::Init ? "cairo init: " : "cairo render: ") + text;
}

std::string RasterError::debug() const {
  return std::string(kind == Kind::Init ? "Init(\"" : "Render(\"") + text + "\")";
}

std::expected<Renderer, RasterError> Renderer::create() { return Renderer(); }

std::expected<void, RasterError> Renderer::render_to_buffer(const scene::Scene& scene, const scene::Color& base,
                                                            std::uint32_t width, std::uint32_t height,
                                                            std::span<std::uint8_t> out) {
  const auto& patches = scene.encoding().resources.patches;
  if (patches.empty()) {
    imagenes_marcadas_.clear();
  } else {
    for (const scene::Patch& patch : patches) {
      if (patch.kind != scene::PatchKind::Image || !patch.image.data) continue;
      std::uint64_t id = patch.image.data->id();
      if (std::find(imagenes_marcadas_.begin(), imagenes_marcadas_.end(), id) != imagenes_marcadas_.end()) continue;
      imagenes_marcadas_.push_back(id);
      raster_.mark_image_dirty(id);
    }
  }
  auto result = raster_.render(scene, base, width, height, out);
  if (!result) return std::unexpected(RasterError{RasterError::Kind::Render, result.error().text});
  return {};
}

}  // namespace brisole_raster
