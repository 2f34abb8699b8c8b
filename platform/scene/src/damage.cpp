// What changed between two scenes drawn into one kept frame, as rectangles to
// draw again.
//
// Each draw command of a scene becomes an item: a signature of everything that
// decides what it draws (its operands and the layers around it) and the box of
// pixels it can change. Two scenes are paired item by item along a shortest
// edit script; a pixel that no unpaired item of either scene can change meets
// the same commands in the same order in both, so it keeps its value. Cairo's
// rasterization of a path depends on where the path is cut (a cut adds edges
// that change how a row of pixels is sampled, and a gradient's spans start
// where they are cut), so the rectangles are grown until they hold whole every
// such item they meet: paths other than a plain rectangle, strokes, gradient
// and image brushes, images and blurs not on the pixel grid, clips other than
// a rectangle, colour glyphs, and whatever crosses a clip's side that lies
// between pixels.
#include <algorithm>
#include <cstring>

#include "geometry/hasher.h"
#include "raster_impl.h"

namespace scene {

namespace {

// Past these a frame is drawn whole: redrawing most of it piecewise costs more.
constexpr std::size_t kMaxEdits = 128;
constexpr std::size_t kMaxDamaged = 1024;
constexpr std::size_t kMaxRects = 16;
constexpr double kMaxDamagedShare = 0.6;
// Rectangles closer than this are drawn as one.
constexpr int kJoinGap = 8;

template <typename T>
void write_range(geometry::Hasher64& h, const std::vector<T>& v, std::size_t from, std::size_t to) {
  if (to > from) h.write(v.data() + from, (to - from) * sizeof(T));
}

// The hash of everything one command read, from `a` to `b`, within `context`.
std::uint64_t hash_command(const Encoding& e, const Reader::Pos& a, const Reader::Pos& b, std::uint32_t tag,
                           std::uint64_t context) {
  geometry::Hasher64 h(context);
  h.write_u32(tag);
  write_range(h, e.path_tags, a.path_tag, b.path_tag);
  write_range(h, e.path_data, a.path_data, b.path_data);
  write_range(h, e.draw_data, a.draw_data, b.draw_data);
  write_range(h, e.transforms, a.transform, b.transform);
  write_range(h, e.styles, a.style, b.style);
  for (std::size_t i = a.patch; i < b.patch; ++i) hash_patch(e.resources.patches[i], h);
  write_range(h, e.resources.color_stops, a.stop, b.stop);
  write_range(h, e.resources.glyphs, a.glyph, b.glyph);
  return h.finish();
}

// A device-space box grown by `margin` and rounded out to pixels, within `frame`;
// the whole frame when it is not finite.
IBox pixel_box(const geometry::Rect& r, double margin, const IBox& frame) {
  if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1) ||
      !std::isfinite(margin))
    return frame;
  auto lo = [](double v, int min, int max) {
    return static_cast<int>(std::clamp(std::floor(v), static_cast<double>(min), static_cast<double>(max)));
  };
  auto hi = [](double v, int min, int max) {
    return static_cast<int>(std::clamp(std::ceil(v), static_cast<double>(min), static_cast<double>(max)));
  };
  return {lo(r.x0 - margin, frame.x0, frame.x1), lo(r.y0 - margin, frame.y0, frame.y1),
          hi(r.x1 + margin, frame.x0, frame.x1), hi(r.y1 + margin, frame.y0, frame.y1)};
}

struct Bounds {
  geometry::Rect box{0, 0, 0, 0};
  bool any = false;
  void add(Point p) {
    box = any ? geometry::Rect{std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                               std::max(box.y1, p.y)}
              : geometry::Rect{p.x, p.y, p.x, p.y};
    any = true;
  }
  void add_rect(const geometry::Rect& r, const Affine& m) {
    add(m.apply({r.x0, r.y0}));
    add(m.apply({r.x1, r.y0}));
    add(m.apply({r.x1, r.y1}));
    add(m.apply({r.x0, r.y1}));
  }
};

// The box of a path's points and control points under `t`, and whether the
// path is one rectangle with sides along the pixel axes (which Cairo fills as
// boxes, whose pixels do not depend on where they are cut).
struct PathBounds {
  Bounds bounds;
  bool rectangle = false;
};
PathBounds path_bounds(const Encoding& e, const PathRef& ref, const Affine& t) {
  PathBounds out;
  Point corners[5];
  int count = 0, moves = 0;
  bool straight = true;
  std::size_t d = ref.data_begin;
  for (std::size_t i = ref.tag_begin; i < ref.tag_end; ++i) {
    const auto tag = static_cast<PathTag>(e.path_tags[i]);
    const int points = tag == PathTag::Move || tag == PathTag::Line ? 1
                       : tag == PathTag::Quad                      ? 2
                       : tag == PathTag::Cubic                     ? 3
                                                                   : 0;
    if (tag == PathTag::Move) ++moves;
    if (tag == PathTag::Quad || tag == PathTag::Cubic) straight = false;
    for (int k = 0; k < points; ++k, d += 2) {
      const Point p = t.apply({as_f32(e.path_data[d]), as_f32(e.path_data[d + 1])});
      out.bounds.add(p);
      if (count < 5) corners[count] = p;
      ++count;
    }
  }
  // Four corners, or five with the last on the first, each side along an axis.
  if (straight && moves == 1 && (count == 4 || (count == 5 && corners[4].x == corners[0].x &&
                                                corners[4].y == corners[0].y))) {
    out.rectangle = true;
    for (int k = 0; k < 4; ++k) {
      const Point a = corners[k], b = corners[(k + 1) % 4];
      if (a.x != b.x && a.y != b.y) out.rectangle = false;
    }
  }
  return out;
}

bool solid(const BrushDesc& b) { return b.kind == BrushKind::Solid; }
// Cairo samples an image or a mask under any other transform relative to the
// middle of what it draws, which moves when the drawing is cut.
bool whole_pixel_move(const Affine& t) {
  return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.e == std::floor(t.e) && t.f == std::floor(t.f);
}

}  // namespace

bool Rasterizer::Impl::analyse(const Encoding& e, int width, int height, std::vector<Item>& items,
                               std::vector<Reader::Pos>& positions, std::vector<std::uint8_t>& grouped_out) {
  items.clear();
  positions.clear();
  grouped.clear();
  open_pushes.clear();
  struct Open {
    std::size_t item;
    std::uint64_t signature;
    IBox box;
    // The whole pixels inside every rectangle clip around, and whether one of
    // those has a side between pixels: Cairo cuts what crosses such a side
    // otherwise than what crosses a whole-pixel side.
    IBox inner;
    bool unaligned;
  };
  std::vector<Open> open;
  const IBox frame_box{0, 0, width, height};
  target_width = width;
  target_height = height;
  enc = &e;
  // What a redraw may skip still stays kept while the frame shows it: a converted image, later drawn
  // again in part, converts only what changed since.
  auto keep_image = [&](const Image& image) {
    if (!image.data) return;
    if (auto kept = images.find(image.data->id()); kept != images.end()) kept->second.last_used = frame;
  };
  auto keep_brush = [&](const BrushDesc& brush) {
    if (brush.kind == BrushKind::Image && brush.patch) keep_image(brush.patch->image);
  };
  Reader r{e};
  for (; r.p.tag < e.draw_tags.size() && r.ok; ++r.p.tag) {
    positions.push_back(r.p);
    const Reader::Pos before = r.p;
    const std::uint32_t tag = e.draw_tags[r.p.tag];
    const IBox clip = open.empty() ? frame_box : open.back().box;
    const IBox inner = open.empty() ? frame_box : open.back().inner;
    const bool unaligned = !open.empty() && open.back().unaligned;
    const std::uint64_t context = open.empty() ? 0 : open.back().signature;
    IBox clip_inner = inner;
    bool clip_unaligned = unaligned;
    Item item;
    item.end = static_cast<std::uint32_t>(items.size() + 1);
    switch (static_cast<DrawTag>(tag)) {
      case DrawTag::Fill: {
        const PathRef path = r.next_path();
        r.next_style();
        const Affine t = r.next_transform();
        const BrushDesc brush = r.next_brush();
        if (!r.ok) break;
        keep_brush(brush);
        const PathBounds b = path_bounds(e, path, t);
        if (b.bounds.any) item.box = pixel_box(b.bounds.box, 1, frame_box);
        item.whole = !b.rectangle || !solid(brush);
        break;
      }
      case DrawTag::Stroke: {
        const PathRef path = r.next_path();
        const Style style = r.next_style();
        const Affine t = r.next_transform();
        keep_brush(r.next_brush());
        const std::uint32_t dashes = r.word();
        r.word();
        const std::uint32_t* words = nullptr;
        if (dashes > 0) r.take_words(dashes, words);
        if (!r.ok) break;
        const PathBounds b = path_bounds(e, path, t);
        // The pen reaches half the width out, a miter join up to the limit times that, a square cap √2 times.
        const double spread = std::fabs(t.a) + std::fabs(t.b) + std::fabs(t.c) + std::fabs(t.d);
        const double reach =
            std::fabs(as_f32(style.line_width)) / 2 * std::max<double>(as_f32(style.miter_limit), 1.5) * spread;
        if (b.bounds.any) item.box = pixel_box(b.bounds.box, reach + 1, frame_box);
        item.whole = true;
        break;
      }
      case DrawTag::GlyphRun: {
        r.next_style();
        const Affine t = r.next_transform();
        const BrushDesc brush = r.next_brush();
        const Patch* run = r.next_patch(PatchKind::GlyphRun);
        if (!r.ok || !run) break;
        keep_brush(brush);
        const glyph::Glyph* glyphs = r.next_glyphs(*run);
        if (!glyphs || !run->font) break;
        const Affine glyph_t = run->glyph_transform ? run->glyph_transform->affine() : Affine{};
        Bounds b;
        bool colour = false;
        for (std::uint32_t i = 0; i < run->glyph_count; ++i) {
          const GlyphEntry& entry = glyph_entry(*run, glyphs[i].id);
          if (entry.outline.empty() && !entry.color) continue;
          colour |= static_cast<bool>(entry.color);
          b.add_rect(entry.bounds, t * Affine::translate(glyphs[i].x, glyphs[i].y) * glyph_t);
        }
        if (b.any) item.box = pixel_box(b.box, 2, frame_box);
        item.whole = colour || !solid(brush);
        break;
      }
      case DrawTag::Image: {
        const Affine t = r.next_transform();
        const Patch* patch = r.next_patch(PatchKind::Image);
        if (!r.ok || !patch) break;
        keep_image(patch->image);
        Bounds b;
        b.add_rect({0, 0, static_cast<double>(patch->image.width), static_cast<double>(patch->image.height)}, t);
        item.box = pixel_box(b.box, 1, frame_box);
        item.whole = !whole_pixel_move(t);
        break;
      }
      case DrawTag::BlurRect: {
        const Affine t = r.next_transform();
        const std::uint32_t* w = nullptr;
        if (!r.take_words(10, w)) break;
        const std::optional<BlurPlan> plan = plan_blur(t, w);
        if (!plan) break;
        if (auto kept = masks.find(plan->key); kept != masks.end()) kept->second.last_used = frame;
        Bounds b;
        if (plan->aligned) {
          b.add({plan->device_x, plan->device_y});
          b.add({plan->device_x + plan->mw, plan->device_y + plan->mh});
        } else {
          b.add_rect({plan->ox, plan->oy, plan->ox + plan->mw * plan->px, plan->oy + plan->mh * plan->px}, t);
        }
        item.box = pixel_box(b.box, 1, frame_box);
        item.whole = !plan->aligned;
        break;
      }
      case DrawTag::PushLayer: {
        const PathRef path = r.next_path();
        r.next_style();
        const Affine t = r.next_transform();
        const std::uint32_t* w = nullptr;
        if (!r.take_words(4, w)) break;
        const PathBounds b = path_bounds(e, path, t);
        item.box = finite(t) ? pixel_box(b.bounds.box, 1, frame_box) : frame_box;
        item.whole = !b.rectangle;
        if (b.rectangle) {
          const geometry::Rect& c = b.bounds.box;
          clip_unaligned |= c.x0 != std::floor(c.x0) || c.y0 != std::floor(c.y0) || c.x1 != std::floor(c.x1) ||
                            c.y1 != std::floor(c.y1);
          clip_inner = inner.cut(IBox{static_cast<int>(std::clamp(std::ceil(c.x0), -1e9, 1e9)),
                                      static_cast<int>(std::clamp(std::ceil(c.y0), -1e9, 1e9)),
                                      static_cast<int>(std::clamp(std::floor(c.x1), -1e9, 1e9)),
                                      static_cast<int>(std::clamp(std::floor(c.y1), -1e9, 1e9))});
        }
        item.push = true;
        item.layer = static_cast<std::uint32_t>(grouped.size());
        plan_layer({static_cast<LayerKind>(w[0]),
                    {static_cast<Mix>(std::min<std::uint32_t>(w[1], 15)),
                     static_cast<Compose>(std::min<std::uint32_t>(w[2], 13))},
                    as_f32(w[3]), true});
        break;
      }
      case DrawTag::PopLayer: {
        if (open.empty()) break;
        // Whether the layer is a group is known once its children are: it is part of the pop.
        const Open layer = open.back();
        open.pop_back();
        open_pushes.pop_back();
        items[layer.item].end = static_cast<std::uint32_t>(items.size() + 1);
        geometry::Hasher64 h(open.empty() ? 0 : open.back().signature);
        h.write_u32(tag);
        h.write_u64(layer.signature);
        h.write_u8(grouped[items[layer.item].layer]);
        item.signature = h.finish();
        item.box = layer.box;
        items.push_back(item);
        continue;
      }
      default: r.ok = false; break;
    }
    if (!r.ok) break;
    if (unaligned && !inner.holds(item.box)) item.whole = true;
    item.box = item.box.cut(clip);
    item.signature = hash_command(e, before, r.p, tag, context);
    if (item.push) open.push_back({items.size(), item.signature, item.box, clip_inner, clip_unaligned});
    items.push_back(item);
  }
  for (const Open& layer : open) items[layer.item].end = static_cast<std::uint32_t>(items.size());
  positions.resize(items.size());
  positions.push_back(r.p);
  grouped_out.swap(grouped);
  enc = nullptr;
  return r.ok;
}

namespace {

// Marks in `keep_a` and `keep_b` the items a shortest edit script pairs (equal
// signatures, order kept); false when the two lists are more than `max_d` edits apart.
bool pair_items(const Item* a, int n, const Item* b, int m, int max_d, std::uint8_t* keep_a, std::uint8_t* keep_b,
                std::vector<int>& trace) {
  if (std::abs(n - m) > max_d) return false;
  const int limit = std::min(n + m, max_d);
  const int width = 2 * limit + 3, offset = limit + 1;
  std::vector<int> v(static_cast<std::size_t>(width), 0);
  trace.clear();
  for (int d = 0; d <= limit; ++d) {
    trace.insert(trace.end(), v.begin(), v.end());
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                           : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && a[x].signature == b[y].signature) ++x, ++y;
      v[offset + k] = x;
      if (x < n || y < m) continue;
      // Walk back through the saved frontiers, marking the diagonals.
      for (int e = d; e > 0; --e) {
        const int* prev = trace.data() + static_cast<std::size_t>(e) * width;
        const int kk = x - y;
        const int pk = (kk == -e || (kk != e && prev[offset + kk - 1] < prev[offset + kk + 1])) ? kk + 1 : kk - 1;
        const int px = prev[offset + pk], py = px - pk;
        while (x > px && y > py) keep_a[--x] = keep_b[--y] = 1;
        x = px;
        y = py;
      }
      while (x > 0 && y > 0) keep_a[--x] = keep_b[--y] = 1;
      return true;
    }
  }
  return false;
}

bool near(const IBox& a, const IBox& b) {
  return a.x0 <= b.x1 + kJoinGap && b.x0 <= a.x1 + kJoinGap && a.y0 <= b.y1 + kJoinGap && b.y0 <= a.y1 + kJoinGap;
}

// Joins boxes that overlap or nearly touch, then the pairs that grow least, down to kMaxRects.
void join_boxes(std::vector<IBox>& boxes) {
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size();) {
        if (near(boxes[i], boxes[j])) {
          boxes[i] = boxes[i].joined(boxes[j]);
          boxes[j] = boxes.back();
          boxes.pop_back();
          joined = true;
        } else {
          ++j;
        }
      }
    }
  }
  while (boxes.size() > kMaxRects) {
    std::size_t bi = 0, bj = 1;
    long long best = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const long long growth = boxes[i].joined(boxes[j]).area() - boxes[i].area() - boxes[j].area();
        if (best < 0 || growth < best) best = growth, bi = i, bj = j;
      }
    }
    boxes[bi] = boxes[bi].joined(boxes[bj]);
    boxes[bj] = boxes.back();
    boxes.pop_back();
  }
}

}  // namespace

bool Rasterizer::Impl::damage_between(const std::vector<Item>& old_items, const std::vector<Item>& new_items,
                                      int width, int height, KeptFrame::State& frame) {
  const std::size_t n = old_items.size(), m = new_items.size();
  std::size_t head = 0, tail = 0;
  while (head < n && head < m && old_items[head].signature == new_items[head].signature) ++head;
  while (tail < n - head && tail < m - head && old_items[n - 1 - tail].signature == new_items[m - 1 - tail].signature)
    ++tail;
  frame.keep_old.assign(n, 1);
  frame.keep_new.assign(m, 1);
  std::fill(frame.keep_old.begin() + head, frame.keep_old.end() - tail, 0);
  std::fill(frame.keep_new.begin() + head, frame.keep_new.end() - tail, 0);
  if (!pair_items(old_items.data() + head, static_cast<int>(n - head - tail), new_items.data() + head,
                  static_cast<int>(m - head - tail), kMaxEdits, frame.keep_old.data() + head,
                  frame.keep_new.data() + head, frame.trace))
    return false;

  std::vector<IBox>& boxes = frame.boxes;
  boxes.clear();
  for (std::size_t i = 0; i < n; ++i)
    if (!frame.keep_old[i] && !old_items[i].box.empty()) boxes.push_back(old_items[i].box);
  for (std::size_t i = 0; i < m; ++i)
    if (!frame.keep_new[i] && !new_items[i].box.empty()) boxes.push_back(new_items[i].box);
  if (boxes.size() > kMaxDamaged) return false;
  join_boxes(boxes);
  // Each rectangle holds whole every item it meets whose pixels depend on where it is cut.
  for (bool grown = true; grown;) {
    grown = false;
    for (const Item& item : new_items) {
      if (!item.whole || item.box.empty()) continue;
      for (IBox& box : boxes) {
        if (box.meets(item.box) && !box.holds(item.box)) {
          box = box.joined(item.box);
          grown = true;
        }
      }
    }
    if (grown) join_boxes(boxes);
  }
  long long area = 0;
  for (const IBox& box : boxes) area += box.area();
  return static_cast<double>(area) < kMaxDamagedShare * width * height;
}

}  // namespace scene
