// The scene fingerprint: a 64-bit hash of a scene's whole recorded content
// (fixed seed, so equal scenes hash equally in every run), per-section hashes
// and the path coordinates, with which the frame pipeline tells whether a
// scene changed and the over-layer diagnostics say what changed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/hasher.h"
#include "scene/scene.h"

namespace brisole_raster::huella {

// Path tags, path data, draw tags, draw data, transforms, styles, resource
// tables and the five counters, every sequence preceded by its length.
std::uint64_t huella_escena(const scene::Scene& scene);

using Tramo = std::pair<std::string_view, std::uint64_t>;

// Six sections, each hashed afresh, in this order: "path_tags", "path_data",
// "draw_tags", "draw_data", "transforms", "resources". An empty section gives
// the untouched hasher's value.
std::array<Tramo, 6> huella_por_tramo(const scene::Scene& scene);

// The path data words read as f32, in order.
std::vector<float> coords_de_paths(const scene::Scene& scene);

// The steps of the two hash functions above.
void hash_resources(const scene::Resources& resources, geometry::Hasher64& hasher);
void hash_transform(const scene::Transform& transform, geometry::Hasher64& hasher);

}  // namespace brisole_raster::huella
