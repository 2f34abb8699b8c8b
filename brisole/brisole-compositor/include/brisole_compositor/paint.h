// The paint pass: a contiguous range of the mounted, laid-out node list becomes drawing commands of
// a vector scene. Each node paints its decoration and content and opens the layers its subtree
// lives in (blend, opacity, mask, clip); they close when the walk reaches the node's subtree end,
// and every layer opened in a call is closed before it returns.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "geometry/affine.h"
#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_compositor::render {

namespace geometria {
// The rounded rectangle of a node: corners in ascending order, each radius (per corner when given,
// else the uniform one) less `inset`, at least 0 and at most half the smaller side.
geometry::RoundedRect node_rrect(double x0, double y0, double x1, double y1, double radius,
                                 const std::optional<CornerRadii>& corner_radii, double inset);
}  // namespace geometria

namespace pintado {
// translate(P) · M · translate(−P), where M is the transform with the translate fraction added and
// P the origin point (default the rectangle's centre); none without transform and fraction.
std::optional<geometry::Affine> resolve_node_transform(const std::optional<geometry::Affine>& transform,
                                                       const std::optional<std::pair<double, double>>& fraction,
                                                       const std::optional<TransformOrigin>& origin,
                                                       const brisole_layout::Rect& rect);

// The box a node's own text is laid out in: the node's rectangle less the text's inset (padding and
// border), never negative. The text wraps at its width + 1, as it was measured.
struct TextBox {
  double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};
TextBox text_box(const TextPlace& place, const brisole_layout::Rect& rect);

// The top-left corner of a text laid out in `box` with the given size: placed as the node places
// its content, and centred vertically also when its alignment is centre and `centre_rule` holds
// (not for coloured runs). The node's horizontal placement moves only start-aligned text, whose
// lines the layout does not place itself. Never above or left of the box.
geometry::Point text_origin(const TextSpec& text, const TextBox& box, double layout_width, double layout_height,
                            bool centre_rule = true);

// Pushes the clip layer of a node with `clip` set around its children; false (nothing pushed) when
// its SVG clip path does not parse.
bool push_clip_shape(scene::Scene& scene, const MountedNode& node, const brisole_layout::Rect& rect,
                     const geometry::Affine& transform);

// Composes the mask over the group the paint pass opened for the node; the caller pops the group.
void paint_mask_close(scene::Scene& scene, const scene::Image& first, std::span<const MaskLayer> layers,
                      const geometry::Rect& node_rect, const geometry::Affine& transform,
                      const std::optional<MaskPlacement>& placement);
// One mask image over the positioning rectangle, tiled as the placement says.
void draw_mask_layer(scene::Scene& scene, const scene::Image& image, const geometry::Rect& box,
                     const geometry::Affine& transform, const std::optional<MaskPlacement>& placement);
}  // namespace pintado

namespace rango {
// Paints [start, end) of `nodes` into `scene`. `transform` is the start transform (identity, or a
// translation); a range starting at an over-layer node paints it, later over-layer subtrees are
// skipped.
void paint_range(scene::Scene& scene, std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                 brisole_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                 std::optional<std::size_t> pressed, std::size_t start, std::size_t end, geometry::Affine transform);
}  // namespace rango

}  // namespace brisole_compositor::render
