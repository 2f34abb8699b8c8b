/*
 * Paints overlay subtrees and runs per-node paint_over and paint_gpu callbacks, each pass working
 * from the node list and its layout. paint_over_layers_at paints each outermost overlay subtree
 * into a scene shifted by (-ox, -oy). over_bbox gives the padded box those nodes cover, including
 * shadows. The has_* checks let a caller skip a pass no node needs, and debug_over_enabled gates
 * the lines built by linea_capa.
 */
#include "brisole_compositor/capas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/env.h"
#include "base/notice.h"
#include "brisole_compositor/paint.h"

namespace brisole_compositor::render::capas {

namespace {

// A float as its debug form prints it: whole values keep one decimal ("100.0").
std::string f32_debug(float v) {
  // Other values, such as fractions, very large magnitudes, infinities or NaN, take the shortest
  // form that reads back as the same float, e.g. 0.5f gives "0.5".
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e16f) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
  }
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Grows box to cover the node's rectangle, widened by its shadow if any; the first call creates
// the box.
void take(std::optional<Caja>& box, const MountedNode& node, const brisole_layout::Rect& r) {
  float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  if (node.shadow) {
    // Shadow reach is 3×blur + spread around the offset copy, and each edge only moves outward:
    // rect x 0..100, blur 2, spread 1, offset_x 4 gives e = 7, x0 = min(0, -3) = -3, x1 = max(100,
    // 111) = 111.
    const float e = static_cast<float>(3.0 * node.shadow->blur + node.shadow->spread);
    const float dx = static_cast<float>(node.shadow->offset_x), dy = static_cast<float>(node.shadow->offset_y);
    const float nx = x0, ny = y0, fx = x1, fy = y1;
    x0 = std::min(nx, nx + dx - e);
    y0 = std::min(ny, ny + dy - e);
    x1 = std::max(fx, fx + dx + e);
    y1 = std::max(fy, fy + dy + e);
  }
  if (!box) {
    box = Caja{x0, y0, x1, y1};
  } else {
    box->x0 = std::min(box->x0, x0);
    box->y0 = std::min(box->y0, y0);
    box->x1 = std::max(box->x1, x1);
    box->y1 = std::max(box->y1, y1);
  }
}

}  // namespace

bool debug_over_enabled() {
  // Read once on the first call; the variable only has to be set, its value is not inspected.
  static const bool on = base::env_utf8("BRISOLE_DEBUG_OVER").has_value();
  return on;
}

std::string linea_capa(std::size_t count, std::size_t index, std::size_t end,
                       const std::optional<brisole_layout::Rect>& rect) {
  std::string text = "[over] capa #" + std::to_string(count) + " idx=" + std::to_string(index) +
                     " subtree_end=" + std::to_string(end) + " rect=";
  if (!rect) return text + "None";
  return text + "Some(Rect { x: " + f32_debug(rect->x) + ", y: " + f32_debug(rect->y) + ", width: " +
         f32_debug(rect->width) + ", height: " + f32_debug(rect->height) + " })";
}

// Scanning resumes at each painted subtree's end, so an overlay nested inside another is painted
// once as part of the outer one. Returns whether any subtree was painted.
bool paint_over_layers_at(scene::Scene& scene, std::span<const MountedNode> nodes,
                          const brisole_layout::ComputedLayout& layout, brisole_text::Typesetter& typesetter,
                          std::optional<std::size_t> hovered, std::optional<std::size_t> pressed, float ox, float oy,
                          bool debug) {
  std::size_t painted = 0;
  std::size_t i = 0;
  const geometry::Affine at = geometry::Affine::translate(-static_cast<double>(ox), -static_cast<double>(oy));
  while (i < nodes.size()) {
    if (!nodes[i].overlay) {
      ++i;
      continue;
    }
    // At least the node itself, never past the list.
    const std::size_t end = std::min(std::max(nodes[i].subtree_end, i + 1), nodes.size());
    if (debug) base::notice({}, linea_capa(painted, i, nodes[i].subtree_end, layout.get(nodes[i].layout_node)));
    rango::paint_range(scene, nodes, layout, typesetter, hovered, pressed, i, end, at);
    ++painted;
    i = end;
  }
  if (debug) {
    base::notice({}, "[over] total capas over pintadas: " + std::to_string(painted) +
                         " (nodos=" + std::to_string(nodes.size()) + ")");
  }
  return painted > 0;
}

// Union of every node inside an overlay subtree and every paint_over node that has a rectangle,
// padded by 8 on each side; nullopt if none has one.
std::optional<Caja> over_bbox(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout) {
  std::optional<Caja> box;
  std::size_t i = 0;
  while (i < nodes.size()) {
    const MountedNode& node = nodes[i];
    if (node.overlay) {
      // Unlike the painter, this end is not raised to i + 1; an end at or below i covers no node,
      // and the max below still advances i by one.
      const std::size_t end = std::min(node.subtree_end, nodes.size());
      for (std::size_t j = i; j < end; ++j)
        if (auto r = layout.get(nodes[j].layout_node)) take(box, nodes[j], *r);
      i = std::max(i + 1, node.subtree_end);
      continue;
    }
    if (node.paint_over) {
      if (auto r = layout.get(node.layout_node)) take(box, node, *r);
    }
    ++i;
  }
  if (!box) return std::nullopt;
  return Caja{box->x0 - 8, box->y0 - 8, box->x1 + 8, box->y1 + 8};
}

// Callbacks get the node's rectangle shifted by (-ox, -oy); nodes without layout are skipped.
bool paint_over_at(scene::Scene& scene, std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                   brisole_text::Typesetter& typesetter, float ox, float oy) {
  bool ran = false;
  for (const MountedNode& node : nodes) {
    if (!node.paint_over) continue;
    auto r = layout.get(node.layout_node);
    if (!r) continue;
    node.paint_over(scene, typesetter, NodeRect{r->x - ox, r->y - oy, r->width, r->height});
    ran = true;
  }
  return ran;
}

// Unlike paint_over_at, rectangles are passed at layout positions, unshifted, together with width
// and height.
bool paint_gpu(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
               GpuPaintContext& context, std::uint32_t width, std::uint32_t height) {
  bool ran = false;
  for (const MountedNode& node : nodes) {
    if (!node.paint_gpu) continue;
    auto r = layout.get(node.layout_node);
    if (!r) continue;
    node.paint_gpu(context, NodeRect{r->x, r->y, r->width, r->height}, width, height);
    ran = true;
  }
  return ran;
}

bool has_gpu_painter(std::span<const MountedNode> nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const MountedNode& n) { return static_cast<bool>(n.paint_gpu); });
}

bool has_over_painter(std::span<const MountedNode> nodes) {
  return std::any_of(nodes.begin(), nodes.end(),
                     [](const MountedNode& n) { return n.overlay || static_cast<bool>(n.paint_over); });
}

}  // namespace brisole_compositor::render::capas
