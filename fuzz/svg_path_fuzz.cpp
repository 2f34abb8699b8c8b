// Any bytes as SVG path data: the parser must return a path or an error, and
// a parsed path must flatten, answer containment and rasterize without fault.
#include <cstdint>
#include <string_view>

#include "geometry/path.h"
#include "scene/raster.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto path = geometry::parse_svg_path(text);
  if (!path) return 0;
  (void)path->flatten();
  (void)path->contains({4, 4}, geometry::FillRule::EvenOdd);
  scene::Scene s;
  s.fill(geometry::FillRule::NonZero, geometry::Affine{}, scene::Color{1, 0, 0, 1}, std::nullopt, *path);
  s.push_layer({}, 0.5f, geometry::Affine{}, *path);
  s.stroke(geometry::Stroke{}, geometry::Affine::scale(2), scene::Color{0, 0, 1, 1}, std::nullopt, *path);
  s.pop_layer();
  scene::Rasterizer raster;
  (void)raster.render(s, scene::Color{}, 16, 16);
  return 0;
}
