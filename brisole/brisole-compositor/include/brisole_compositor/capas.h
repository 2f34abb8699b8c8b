// Over-layers and custom painters: subtrees flagged as over-layers are skipped by the main paint
// and painted here into a scene of their own, cropped to the box they can touch; over painters
// draw above everything; GPU painters draw straight on the GPU target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "scene/scene.h"

namespace brisole_compositor::render::capas {

struct Caja {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  friend bool operator==(const Caja&, const Caja&) = default;
};

// BRISOLE_DEBUG_OVER, read once per process: on when set, whatever the value, unless it is not UTF-8.
bool debug_over_enabled();

// Paints every over-layer subtree translated by (−ox, −oy); true when one was painted. Writes the
// diagnostic lines when `debug` is on.
bool paint_over_layers_at(scene::Scene& scene, std::span<const MountedNode> nodes,
                          const brisole_layout::ComputedLayout& layout, brisole_text::Typesetter& typesetter,
                          std::optional<std::size_t> hovered, std::optional<std::size_t> pressed, float ox, float oy,
                          bool debug = debug_over_enabled());
// The union of what the over-layers and over painters can touch, shadows included, grown by 8.
std::optional<Caja> over_bbox(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout);
// Runs every over painter with its rectangle moved by (−ox, −oy); true when one ran.
bool paint_over_at(scene::Scene& scene, std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                   brisole_text::Typesetter& typesetter, float ox, float oy);
// Runs every GPU painter; true when one ran.
bool paint_gpu(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
               GpuPaintContext& context, std::uint32_t width, std::uint32_t height);
bool has_gpu_painter(std::span<const MountedNode> nodes);
bool has_over_painter(std::span<const MountedNode> nodes);

// "[over] capa #0 idx=3 subtree_end=5 rect=Some(Rect { x: 100.0, y: 50.0, width: 40.0, height: 20.0 })"
std::string linea_capa(std::size_t count, std::size_t index, std::size_t end, const std::optional<brisole_layout::Rect>& rect);

}  // namespace brisole_compositor::render::capas
