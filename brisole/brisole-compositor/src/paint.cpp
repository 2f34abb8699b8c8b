/*
 * Turns a flat span of mounted nodes into scene drawing commands. paint_range walks the nodes in
 * order, and each node's subtree_end marks the index just past its descendants. It keeps three
 * stacks (open layers, saved transforms and clip containers), and each entry is undone once the
 * walk reaches its end index. For each node it applies sticky offsets and node transforms, opens
 * blend, opacity and mask layers, then paints shadows, background, border, image, custom painter
 * and text, and pushes its clip last so only descendants are clipped. The pintado helpers build
 * clip shapes, mask layers and text placement; geometria builds the rounded node shape also used
 * for ripples.
 */
#include "brisole_compositor/paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "brisole_layout/medicion.h"
#include "brisole_text/typesetter.h"
#include "geometry/path.h"
#include "geometry/stroke.h"

namespace brisole_compositor::render {

using geometry::Affine;
using brisole_layout::Rect;

namespace geometria {

// Builds the node shape shrunk by inset on every side, with each radius reduced by the same inset
// and floored at zero: radius 8 with inset 1.5 gives 6.5, and radius 1 gives 0. Per-corner radii,
// when present, replace the uniform radius.
geometry::RoundedRect node_rrect(double x0, double y0, double x1, double y1, double radius,
                                 const std::optional<CornerRadii>& corner_radii, double inset) {
  geometry::RoundedRectRadii r;
  if (corner_radii) {
    const auto& c = *corner_radii;
    r = {std::max(0.0, c[0] - inset), std::max(0.0, c[1] - inset), std::max(0.0, c[2] - inset),
         std::max(0.0, c[3] - inset)};
  } else {
    r = geometry::RoundedRectRadii::uniform(std::max(0.0, radius - inset));
  }
  // The rounded rectangle orders the corners and caps each radius at half the smaller side.
  return geometry::RoundedRect(geometry::Rect{x0 + inset, y0 + inset, x1 - inset, y1 - inset}, r);
}

}  // namespace geometria

namespace pintado {

// Returns nullopt only when neither a transform nor a fractional translate is set, so the caller
// saves no transform. The fraction is scaled by the node size and added to the matrix translation
// (0.5 on a 200-wide node adds 100). The matrix is then conjugated around the origin point, so it
// scales or rotates about that point rather than about 0,0.
std::optional<Affine> resolve_node_transform(const std::optional<Affine>& transform,
                                             const std::optional<std::pair<double, double>>& fraction,
                                             const std::optional<TransformOrigin>& origin, const Rect& rect) {
  if (!transform && !fraction) return std::nullopt;
  Affine m = transform.value_or(Affine::identity());
  const double w = rect.width, h = rect.height;
  if (fraction) {
    m.e += fraction->first * w;
    m.f += fraction->second * h;
  }
  // Without an origin the pivot is the rect centre: for a rect at x 10 with width 100, px = 10 + 0
  // + 50 = 60.
  const TransformOrigin o = origin.value_or(TransformOrigin{0.0, 0.0, 0.5, 0.5});
  const double px = rect.x + o.offset_x + w * o.rel_x;
  const double py = rect.y + o.offset_y + h * o.rel_y;
  return Affine::translate(px, py) * m * Affine::translate(-px, -py);
}

// The rect shrunk by the place paddings, with width and height floored at zero so that oversized
// paddings give an empty box rather than a negative one.
TextBox text_box(const TextPlace& place, const Rect& rect) {
  return {rect.x + place.left, rect.y + place.top,
          std::max(0.0, static_cast<double>(rect.width) - place.left - place.right),
          std::max(0.0, static_cast<double>(rect.height) - place.top - place.bottom)};
}

// Top-left point where the laid-out text is drawn inside the box. Free space on each axis is split
// according to the placement, and negative free space (text larger than the box) gives offset 0,
// so overflow runs right and down.
geometry::Point text_origin(const TextSpec& text, const TextBox& box, double layout_width, double layout_height,
                            bool centre_rule) {
  auto offset = [](TextPlace::Eje eje, double free) {
    if (eje == TextPlace::Eje::Centre) return std::max(0.0, free * 0.5);
    if (eje == TextPlace::Eje::End) return std::max(0.0, free);
    return 0.0;
  };
  // Horizontal placement is honoured only for start or justified alignment; for other alignments
  // the horizontal axis stays at Start and line placement is left to the layout's alignment.
  const bool lineas_propias = text.align == brisole_text::Alignment::Start || text.align == brisole_text::Alignment::Justify;
  const TextPlace::Eje horizontal = lineas_propias ? text.place.horizontal : TextPlace::Eje::Start;
  TextPlace::Eje vertical = text.place.vertical;
  // Centred text that is vertically at Start is moved to the vertical centre, unless the caller
  // passes false, as the runs path does.
  if (centre_rule && text.align == brisole_text::Alignment::Centre && vertical == TextPlace::Eje::Start)
    vertical = TextPlace::Eje::Centre;
  return {box.x + offset(horizontal, box.width - layout_width), box.y + offset(vertical, box.height - layout_height)};
}

namespace {

// Code 1 selects even-odd; any other value, including 0, gives non-zero.
geometry::FillRule rule_of(std::uint8_t code) {
  return code == 1 ? geometry::FillRule::EvenOdd : geometry::FillRule::NonZero;
}

// Resolves one radius of a circle clip. Kind 0 sums a pixel length and percentages of width,
// height and the diagonal divided by sqrt 2: 50% diagonal of a 300x400 box gives 0.5*500/1.414 ≈
// 176.8. Kinds 1 and 2 take the nearest or farthest box side over both axes; kind 3 and any other
// value take the nearest or farthest side along this radius's own axis. The result is made
// non-negative.
double radius_of(const ClipRadius& r, bool horizontal, double cx, double cy, double w, double h) {
  const int kind = base::saturate_cast<int>(r.kind);
  const double left = cx, right = w - cx, top = cy, bottom = h - cy;
  double out = 0.0;
  switch (kind) {
    case 0:
      out = r.px + r.percent_width / 100.0 * w + r.percent_height / 100.0 * h +
            r.percent_diagonal / 100.0 * std::sqrt(w * w + h * h) / 1.4142135623730951;
      break;
    case 1: out = std::min({std::fabs(left), std::fabs(right), std::fabs(top), std::fabs(bottom)}); break;
    case 2: out = std::max({std::fabs(left), std::fabs(right), std::fabs(top), std::fabs(bottom)}); break;
    case 3:
      out = horizontal ? std::min(std::fabs(left), std::fabs(right)) : std::min(std::fabs(top), std::fabs(bottom));
      break;
    default:
      out = horizontal ? std::max(std::fabs(left), std::fabs(right)) : std::max(std::fabs(top), std::fabs(bottom));
  }
  return std::fabs(out);
}

const scene::BlendMode kSrcOver{scene::Mix::Normal, scene::Compose::SrcOver};

}  // namespace

// Pushes one clip layer for the node and reports whether it did; only an SVG path that fails to
// parse returns false, and then the caller records no clip. Shapes are tried in a fixed priority:
// SVG path, polygon, circle, then the optionally inset rectangle. A clip_box_inset first shrinks
// the reference box in which all offsets and percentages are measured.
bool push_clip_shape(scene::Scene& scene, const MountedNode& node, const Rect& rect, const Affine& transform) {
  double bx = rect.x, by = rect.y, bw = rect.width, bh = rect.height;
  if (node.clip_box_inset) {
    const Insets& i = *node.clip_box_inset;
    bx = rect.x + i.left;
    by = rect.y + i.top;
    bw = std::max(0.0, double(rect.width) - i.left - i.right);
    bh = std::max(0.0, double(rect.height) - i.top - i.bottom);
  }
  if (node.clip_svg_path) {
    // Path coordinates are relative to the reference box, so the parsed path is moved to the box
    // corner.
    auto path = geometry::parse_svg_path(node.clip_svg_path->data);
    if (!path) return false;
    path->apply_affine(Affine::translate(bx, by));
    scene.push_layer(kSrcOver, 1.0f, transform, *path, rule_of(node.clip_svg_path->fill_rule));
    return true;
  }
  if (node.clip_polygon) {
    geometry::BezPath path;
    bool first = true;
    for (const ClipPoint& p : node.clip_polygon->points) {
      // Each vertex is an offset plus a percentage of the box: x_percent 50 with offset 4 on a
      // 200-wide box at bx 10 gives 10 + 4 + 100 = 114.
      const geometry::Point q{bx + p.x_offset + p.x_percent / 100.0 * bw, by + p.y_offset + p.y_percent / 100.0 * bh};
      if (first) path.move_to(q), first = false;
      else path.line_to(q);
    }
    // A polygon with no points leaves the path empty, but a layer is still pushed below.
    if (!first) path.close_path();
    scene.push_layer(kSrcOver, 1.0f, transform, path, rule_of(node.clip_polygon->fill_rule));
    return true;
  }
  if (node.clip_circle) {
    const ClipCircle& c = *node.clip_circle;
    // The centre stays relative to the box here because radius_of measures distances to the box
    // sides in that frame.
    const double cx = c.cx_offset + c.cx_percent / 100.0 * bw;
    const double cy = c.cy_offset + c.cy_percent / 100.0 * bh;
    const geometry::Ellipse e{{bx + cx, by + cy}, radius_of(c.rx, true, cx, cy, bw, bh),
                              radius_of(c.ry, false, cx, cy, bw, bh), 0.0};
    scene.push_layer(kSrcOver, 1.0f, transform, e);
    return true;
  }
  // Fallback is the reference box, shrunk by clip_inset when set; these insets are not clamped.
  geometry::Rect r{bx, by, bx + bw, by + bh};
  if (node.clip_inset) {
    const Insets& i = *node.clip_inset;
    r = {bx + i.left, by + i.top, bx + bw - i.right, by + bh - i.bottom};
  }
  scene.push_layer(kSrcOver, 1.0f, transform, r);
  return true;
}

namespace {

// Keeps the far edges no smaller than the near ones, so the result never has a negative size.
geometry::Rect inset_rect(const geometry::Rect& r, const Insets& i) {
  const double x0 = r.x0 + i.left, y0 = r.y0 + i.top;
  return {x0, y0, std::max(x0, r.x1 - i.right), std::max(y0, r.y1 - i.bottom)};
}

}  // namespace

// With no placement the image is stretched to fill the box. Otherwise size_mode picks the tile
// size: 3 keeps the natural size, 4 covers and 5 contains with a uniform scale. Any other mode
// uses an explicit width and height in pixels (kind 1) or percent of the box (kind 2), deriving a
// missing side from the aspect ratio. Tiles are then offset and optionally repeated across the
// box.
void draw_mask_layer(scene::Scene& scene, const scene::Image& image, const geometry::Rect& box, const Affine& transform,
                     const std::optional<MaskPlacement>& placement) {
  // Image sizes are floored to 1 so the scale divisions below never divide by zero.
  const double iw = std::max<std::uint32_t>(image.width, 1), ih = std::max<std::uint32_t>(image.height, 1);
  const double bw = box.width(), bh = box.height();
  if (!placement) {
    scene.draw_image(image, transform * Affine{bw / iw, 0, 0, bh / ih, box.x0, box.y0});
    return;
  }
  const MaskPlacement& p = *placement;
  double tw = iw, th = ih;
  switch (p.size_mode) {
    case 3: break;
    case 4:
    case 5: {
      double s = p.size_mode == 4 ? std::max(bw / iw, bh / ih) : std::min(bw / iw, bh / ih);
      // A NaN scale falls back to the width ratio.
      if (std::isnan(s)) s = bw / iw;
      tw = s * iw, th = s * ih;
      break;
    }
    default: {
      std::optional<double> w, h;
      if (p.size_mode == 1) w = p.width_value;
      else if (p.size_mode == 2) w = p.width_value / 100.0 * bw;
      if (p.height_kind == 1) h = p.height_value;
      else if (p.height_kind == 2) h = p.height_value / 100.0 * bh;
      // Width 100 px with no height on a 200x50 image gives th = 100*50/200 = 25.
      if (w && h) tw = *w, th = *h;
      else if (w) tw = *w, th = *w * ih / iw;
      else if (h) th = *h, tw = *h * iw / ih;
    }
  }
  // Tiles of half a pixel or less on either side draw nothing; NaN sizes fail the test too,
  // because it is written as a negation.
  if (!(tw > 0.5 && th > 0.5)) return;
  // Kind 1 is pixels; kind 2 is a percentage of the free room (box minus tile), so 50% centres the
  // tile; other kinds place it at 0.
  auto offset = [](std::uint32_t kind, float value, double room) {
    return kind == 1 ? double(value) : kind == 2 ? value * room / 100.0 : 0.0;
  };
  const double x = offset(p.x_kind, p.x_value, bw - tw), y = offset(p.y_kind, p.y_value, bh - th);
  // Without repeat there is one position. With repeat, the start is moved back by whole tiles to
  // at or below 0 so the leading edge is covered too: at 30 with tile 100 and room 250 this gives
  // -70, 30, 130, 230. Each axis is capped at 4096 tiles.
  auto positions = [](bool repeat, double at, double tile, double room) {
    std::vector<double> out;
    if (!repeat) return std::vector<double>{at};
    double start = at;
    if (start > 0) start -= std::ceil(start / tile) * tile;
    for (double v = start; v < room && out.size() < 4096; v += tile) out.push_back(v);
    return out;
  };
  const auto cols = positions(p.repeat_x, x, tw, bw);
  const auto rows = positions(p.repeat_y, y, th, bh);
  for (double row : rows)
    for (double col : cols)
      scene.draw_image(image, transform * Affine{tw / iw, 0, 0, th / ih, box.x0 + col, box.y0 + row});
}

// Opens a mask layer over the clip box and draws the first image into it. The mask is an alpha
// mask composed with DestIn when placement->alpha is set, otherwise a luminance mask. Add layers
// draw straight into the mask. Subtract, intersect and any other mode each get their own layer
// composited with SrcOut, SrcIn or Xor, so they combine with what the earlier images built. The
// final pop applies the mask to the content layer that paint_range opened for the node.
void paint_mask_close(scene::Scene& scene, const scene::Image& first, std::span<const MaskLayer> layers,
                      const geometry::Rect& node_rect, const Affine& transform,
                      const std::optional<MaskPlacement>& placement) {
  geometry::Rect clip = node_rect, box = node_rect;
  bool alpha = false;
  // Box kind 1 means the inset box, and other kinds use the whole node rect. Tiles are positioned
  // in the origin box but cut to the clip box.
  if (placement) {
    if (placement->clip_box_kind == 1) clip = inset_rect(node_rect, placement->clip_box);
    if (placement->origin_box_kind == 1) box = inset_rect(node_rect, placement->origin_box);
    alpha = placement->alpha;
  }
  if (alpha) scene.push_layer({scene::Mix::Normal, scene::Compose::DestIn}, 1.0f, transform, clip);
  else scene.push_luminance_mask_layer(1.0f, transform, clip);
  draw_mask_layer(scene, first, box, transform, placement);
  for (const MaskLayer& layer : layers) {
    if (layer.compose == MaskCompose::Add) {
      draw_mask_layer(scene, layer.image, box, transform, placement);
      continue;
    }
    const scene::Compose op = layer.compose == MaskCompose::Subtract  ? scene::Compose::SrcOut
                              : layer.compose == MaskCompose::Intersect ? scene::Compose::SrcIn
                                                                        : scene::Compose::Xor;
    scene.push_layer({scene::Mix::Normal, op}, 1.0f, transform, clip);
    draw_mask_layer(scene, layer.image, box, transform, placement);
    scene.pop_layer();
  }
  scene.pop_layer();
}

}  // namespace pintado

namespace rango {
namespace {

// Everything paint_mask_close needs, captured when the node's content layer opens, because the
// mask is painted only when the subtree ends. first and layers refer to node data, so the node
// span must outlive the walk.
struct MaskClose {
  const scene::Image* first;
  std::span<const MaskLayer> layers;
  Affine transform;
  geometry::Rect rect;
  std::optional<MaskPlacement> placement;
};

// One open scene layer that closes when the walk reaches end. clip marks entries counted in
// open_clips, and mask, when set, is painted into the layer just before it is popped.
struct LayerEntry {
  std::optional<MaskClose> mask;
  std::size_t end;
  bool clip;
};

// Transform to restore once the walk reaches end.
struct SavedTransform {
  std::size_t end;
  Affine transform;
};

// Rect of the nearest clipping ancestor, used as the bounding box for sticky descendants until
// end.
struct ClipContainer {
  std::size_t end;
  Rect rect;
};

// The node rect is moved by the offset and grown by spread on every side, and the corner radius
// also grows by spread, floored at 0. A transparent colour or an empty rect, NaN included, draws
// nothing.
void draw_shadow(scene::Scene& scene, const Shadow& s, const Rect& r, double radius, const Affine& transform) {
  if (!(s.color.a > 0.0f) || !(r.width > 0.0f) || !(r.height > 0.0f)) return;
  const geometry::Rect box{r.x + s.offset_x - s.spread, r.y + s.offset_y - s.spread,
                           r.x + r.width + s.offset_x + s.spread, r.y + r.height + s.offset_y + s.spread};
  scene.draw_blurred_rounded_rect(transform, box, s.color, std::max(0.0, s.spread + radius), s.blur);
}

const scene::BlendMode kSrcOver{scene::Mix::Normal, scene::Compose::SrcOver};

}  // namespace

// Paints nodes[start, end) in pre-order. Each piece of state a node opens (layer, transform or
// clip container) is tagged with its subtree_end and undone at the top of the loop once j reaches
// that index. Layers still open after the loop are closed innermost first. When the layer probe is
// active, the peak layer depth and the image counts are reported.
void paint_range(scene::Scene& scene, std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                 brisole_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                 std::optional<std::size_t> pressed, std::size_t start, std::size_t end, Affine transform) {
  // A range past the node count is cut to it.
  end = std::min(end, nodes.size());
  std::vector<LayerEntry> layers;
  std::vector<SavedTransform> saved;
  std::vector<ClipContainer> containers;
  std::size_t open_clips = 0;
  const bool probe = brisole_layout::medicion::sonda_capas_activa();
  std::uint64_t peak = 0, images_drawn = 0, image_nodes = 0;

  // Closes the innermost layer: a pending mask is painted into it first, then it is popped, and
  // one clip slot is released if it was a clip layer.
  auto close_top = [&] {
    LayerEntry& top = layers.back();
    if (top.mask) pintado::paint_mask_close(scene, *top.mask->first, top.mask->layers, top.mask->rect,
                                            top.mask->transform, top.mask->placement);
    scene.pop_layer();
    if (top.clip && open_clips > 0) --open_clips;
    layers.pop_back();
  };

  for (std::size_t j = start; j < end;) {
    while (!layers.empty() && layers.back().end <= j) close_top();
    // Layers close before transforms are restored. Every stack nests, so only its top can have
    // ended.
    while (!saved.empty() && saved.back().end <= j) {
      transform = saved.back().transform;
      saved.pop_back();
    }
    while (!containers.empty() && containers.back().end <= j) containers.pop_back();

    const MountedNode& n = nodes[j];
    // A subtree_end at or below j is raised to j + 1 so the walk always advances.
    const std::size_t subtree_end = std::max(n.subtree_end, j + 1);
    // Over-layer subtrees are painted by the over-layer pass.
    if (j != start && n.overlay) {
      // The start node is exempt from this skip, so a range beginning at an overlay paints it; any
      // later overlay skips its whole subtree.
      j = subtree_end;
      continue;
    }
    const auto found = layout.get(n.layout_node);
    // A node without layout is skipped alone, and its children are still visited.
    if (!found) {
      ++j;
      continue;
    }
    const Rect r = *found;
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const geometry::Rect node_rect{x, y, x + w, y + h};

    // The underlay goes under the current transform, before this node's own transform, layers or
    // shadow.
    if (n.underlay) scene.append(*n.underlay, transform);

    // Offsets are measured against the nearest clip container, or an unbounded rect when there is
    // none. Top takes precedence over bottom and left over right, because the opposite edge is
    // tried only when the first gave no shift. With container y 100, top 10 and node y 80, the
    // node moves down by 30.
    if (n.sticky) {
      constexpr float far = std::numeric_limits<float>::max();
      const Rect c = containers.empty() ? Rect{0, 0, far, far} : containers.back().rect;
      double dx = 0.0, dy = 0.0;
      const Sticky& s = *n.sticky;
      if (s.top) {
        const double t = double(c.y) + *s.top;
        if (t > y) dy = t - y;
      }
      if (dy == 0.0 && s.bottom) {
        const double b = double(c.y) + c.height - *s.bottom;
        if (y + h > b) dy = b - (y + h);
      }
      if (s.left) {
        const double l = double(c.x) + *s.left;
        if (l > x) dx = l - x;
      }
      if (dx == 0.0 && s.right) {
        const double rr = double(c.x) + c.width - *s.right;
        if (x + w > rr) dx = rr - (x + w);
      }
      // The shift applies to the whole subtree and is undone at subtree_end.
      if (dx != 0.0 || dy != 0.0) {
        saved.push_back({subtree_end, transform});
        transform = transform * Affine::translate(dx, dy);
      }
    }

    // Recorded with the untransformed layout rect and regardless of the clip-depth limit, so
    // sticky descendants can still be bounded.
    if (n.clip) containers.push_back({subtree_end, r});

    // Composed after the sticky shift, so the node transform acts inside it.
    if (auto m = pintado::resolve_node_transform(n.transform, n.translate_fraction, n.transform_origin, r)) {
      saved.push_back({subtree_end, transform});
      transform = transform * *m;
    }

    // Layers open in the order blend, opacity, mask content and close in reverse, so the mask is
    // applied innermost.
    if (n.blend_mode) {
      scene.push_layer(*n.blend_mode, 1.0f, transform, node_rect);
      layers.push_back({std::nullopt, subtree_end, false});
    }
    if (n.opacity) {
      // NaN takes the lower bound.
      const float o = std::min(1.0f, std::fmax(0.0f, *n.opacity));
      scene.push_layer(kSrcOver, o, transform, node_rect);
      layers.push_back({std::nullopt, subtree_end, false});
    }
    // Content layer for a masked node. The mask is painted into it when the subtree closes, so
    // descendants are masked too.
    if (n.mask_image) {
      scene.push_layer(kSrcOver, 1.0f, transform, node_rect);
      layers.push_back({MaskClose{&*n.mask_image, n.mask_layers, transform, node_rect, n.mask_placement},
                        subtree_end, false});
    }

    // Shadows paint under the background: the node shadow first, then drop shadows from effects in
    // reverse order.
    if (n.shadow) draw_shadow(scene, *n.shadow, r, n.radius, transform);
    for (auto it = n.effects.rbegin(); it != n.effects.rend(); ++it)
      if (const auto* s = std::get_if<Effect::DropShadow>(&it->payload)) draw_shadow(scene, *s, r, n.radius, transform);

    const geometry::RoundedRect shape = geometria::node_rrect(x, y, x + w, y + h, n.radius, n.corner_radii, 0.0);
    // When pressed, the pressed background is preferred, then the hover background, then the plain
    // one; when hovered, the hover background, then the plain one. A chosen colour beats a
    // gradient, and otherwise a gradient beats the background. The gradient is mapped from the
    // unit square onto the node rect.
    OptColor chosen;
    if (pressed == j) chosen = n.pressed_background ? n.pressed_background
                               : n.hover_background ? n.hover_background
                                                    : n.background;
    else if (hovered == j) chosen = n.hover_background ? n.hover_background : n.background;
    if (chosen) scene.fill(geometry::FillRule::NonZero, transform, *chosen, std::nullopt, shape);
    else if (n.gradient)
      scene.fill(geometry::FillRule::NonZero, transform, *n.gradient, Affine{w, 0, 0, h, x, y}, shape);
    else if (n.background)
      scene.fill(geometry::FillRule::NonZero, transform, *n.background, std::nullopt, shape);

    // Drawn only for a visible colour, a positive width and a non-empty node. The path is inset by
    // half the width, so the stroke lies inside the node edge.
    if (n.border && n.border->color.a > 0.0f && n.border->width > 0.0 && w > 0 && h > 0) {
      geometry::Stroke stroke;
      stroke.width = n.border->width;
      stroke.join = geometry::Join::Round;
      stroke.start_cap = stroke.end_cap = geometry::Cap::Round;
      stroke.miter_limit = 4.0;
      scene.stroke(stroke, transform, n.border->color, std::nullopt,
                   geometria::node_rrect(x, y, x + w, y + h, n.radius, n.corner_radii, n.border->width * 0.5));
    }

    if (n.image) {
      ++image_nodes;
      const scene::Image& img = *n.image;
      if (img.width != 0 && img.height != 0 && w > 0 && h > 0) {
        const double iw = img.width, ih = img.height;
        const double sx = w / iw, sy = h / ih;
        Affine place;
        // Fit 2 stretches, 3 centres at natural size, 1 covers and any other value contains, with
        // cover and contain scaling uniformly and centring. A 100x50 image in a 200x200 rect
        // contains at s = 2, drawn 200x100 at y offset 50, and covers at s = 4.
        switch (n.image_fit) {
          case 2: place = {sx, 0, 0, sy, x, y}; break;
          case 3: place = {1, 0, 0, 1, (w - iw) * 0.5 + x, (h - ih) * 0.5 + y}; break;
          default: {
            double s = n.image_fit == 1 ? std::max(sx, sy) : std::min(sx, sy);
            if (std::isnan(s)) s = sx;
            place = {s, 0, 0, s, (w - s * iw) * 0.5 + x, (h - s * ih) * 0.5 + y};
          }
        }
        // Images are clipped to the rounded shape only while fewer than three clip layers are
        // open, the same limit used for clip nodes.
        const bool clipped = open_clips < 3;
        if (clipped) scene.push_layer(kSrcOver, 1.0f, transform, shape);
        scene.draw_image(img, transform * place);
        if (clipped) scene.pop_layer();
        ++images_drawn;
      }
    }

    // The painter gets the node rect but not the current transform.
    if (n.painter) n.painter(scene, typesetter, NodeRect{r.x, r.y, r.width, r.height});

    if (n.text) {
      const TextSpec& t = *n.text;
      std::optional<std::string_view> family;
      if (t.family) family = *t.family;
      const pintado::TextBox box = pintado::text_box(t.place, r);
      const float ancho = static_cast<float>(box.width);
      auto draw_at = [&](const geometry::Point& o) { return transform * Affine::translate(o.x, o.y); };
      // Three layout paths: styled spans, plain text (unwrapped when no_wrap is set, with line
      // clamping and ellipsis), and runs. Only the runs path turns off the centre rule.
      if (t.spans && !t.spans->empty()) {
        text::Layout l = typesetter.layout_spans(t.content, t.size, t.color, t.weight, t.line_height, t.italic, family,
                                                 t.underline, t.strikethrough, *t.spans, ancho + 1.0f, t.align);
        brisole_text::draw_layout_runs_xf(scene, l, draw_at(pintado::text_origin(t, box, l.width(), l.height())));
      } else if (!t.runs) {
        const std::optional<float> limit = t.no_wrap ? std::nullopt : std::optional<float>(ancho + 1.0f);
        text::Layout l = typesetter.layout_clamped(t.content, t.size, limit, t.align, t.line_height, t.italic, family,
                                                   t.weight, t.underline, t.strikethrough, t.letter_spacing,
                                                   t.word_spacing, t.break_anywhere, t.font_features,
                                                   t.font_variations, t.stretch, t.max_lines, t.ellipsis);
        brisole_text::draw_layout_xf(scene, l, t.color, draw_at(pintado::text_origin(t, box, l.width(), l.height())));
      } else {
        text::Layout l = typesetter.layout_runs(t.content, t.size, t.color, *t.runs, t.align, t.line_height, t.weight,
                                                t.underline, t.strikethrough, family);
        brisole_text::draw_layout_runs_xf(scene, l,
                                          draw_at(pintado::text_origin(t, box, l.width(), l.height(), false)));
      }
    }

    // Past three nested clips a clip node still bounds sticky children but clips nothing.
    if (n.clip && open_clips < 3 && pintado::push_clip_shape(scene, n, r, transform)) {
      // The clip is pushed after the node's own painting, so it bounds only descendants, and it
      // closes at subtree_end.
      layers.push_back({std::nullopt, subtree_end, true});
      ++open_clips;
    }
    // peak records the deepest layer stack seen.
    if (probe) peak = std::max<std::uint64_t>(peak, layers.size());
    ++j;
  }

  // Reported before the remaining layers close, with the range size as the node count and 0 for an
  // empty range.
  if (probe) brisole_layout::medicion::reportar_capas(peak, images_drawn, image_nodes, end > start ? end - start : 0);
  while (!layers.empty()) close_top();
}

}  // namespace rango

}  // namespace brisole_compositor::render
