/*
 * Test helpers that query and drive a View tree directly, without layout. Walks and searches go
 * depth-first in pre-order, and the first match is returned. Event helpers call a node's stored
 * handler and return its message; click_text and click_tooltip first climb to the nearest
 * clickable ancestor. read_scene decodes a painted scene back into Recorded draw records. It steps
 * through the draw tags while Lector advances separate cursors into the path, style, transform and
 * draw-data arrays in the order the encoding stores them.
 */
#include "brisole_compositor/testkit.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "brisole_text/typesetter.h"

namespace brisole_compositor::testkit {

namespace {

// Pre-order: a parent is visited before its children, and the root has depth 0.
void walk_rec(const View& view, std::size_t depth,
              const std::function<void(const View&, std::size_t)>& visit) {
  visit(view, depth);
  for (const View& child : view.children()) walk_rec(child, depth + 1, visit);
}

// On success, path runs from node down to target inclusive; on failure every push is undone.
// Matching is by address, so target must be a node inside this tree, not an equal copy.
bool path_to(const View& node, const View& target, std::vector<const View*>& path) {
  path.push_back(&node);
  if (&node == &target) return true;
  for (const View& child : node.children())
    if (path_to(child, target, path)) return true;
  path.pop_back();
  return false;
}

template <class Get>
OptMsg cold_msg(const View& view, Get get) {
  // A view without a rare part yields nullopt without calling get.
  if (!view.rare()) return std::nullopt;
  return get(*view.rare());
}

}  // namespace

void walk(const View& root, const std::function<void(const View&, std::size_t)>& visit) {
  walk_rec(root, 0, visit);
}

std::vector<const View*> nodes(const View& root) {
  std::vector<const View*> out;
  walk(root, [&](const View& v, std::size_t) { out.push_back(&v); });
  return out;
}

std::string_view text_of(const View& view) {
  // The view points into the node's stored content, so it is only valid while that text lives
  // unchanged.
  return view.text() ? std::string_view(view.text()->content) : std::string_view();
}

std::string_view tooltip_of(const View& view) {
  if (view.rare() && view.rare()->tooltip) return *view.rare()->tooltip;
  return {};
}

std::string_view label_of(const View& view) {
  if (view.semantics() && view.semantics()->label) return view.semantics()->label->view();
  return {};
}

// The first match in pre-order wins: a parent before its children, and earlier siblings before
// later ones.
const View* find_if(const View& root, const std::function<bool(const View&)>& pred) {
  if (pred(root)) return &root;
  for (const View& child : root.children())
    if (const View* hit = find_if(child, pred)) return hit;
  return nullptr;
}

const View* find_by_text(const View& root, std::string_view text) {
  return find_if(root, [&](const View& v) { return v.text() && v.text()->content == text; });
}

const View* find_by_tooltip(const View& root, std::string_view text) {
  return find_if(root, [&](const View& v) {
    return v.rare() && v.rare()->tooltip && *v.rare()->tooltip == text;
  });
}

const View* find_by_label(const View& root, std::string_view text) {
  return find_if(root, [&](const View& v) {
    return v.semantics() && v.semantics()->label && *v.semantics()->label == text;
  });
}

const View* find_text_containing(const View& root, std::string_view part) {
  return find_if(root, [&](const View& v) {
    return v.text() && v.text()->content.find(part) != std::string::npos;
  });
}

std::vector<const View*> find_all_by_text(const View& root, std::string_view text) {
  std::vector<const View*> out;
  walk(root, [&](const View& v, std::size_t) {
    if (v.text() && v.text()->content == text) out.push_back(&v);
  });
  return out;
}

// The search runs from target upward, and target itself counts; nullptr if target is not in the
// tree or nothing on the path is clickable.
const View* clickable_ancestor(const View& root, const View& target) {
  std::vector<const View*> path;
  if (!path_to(root, target, path)) return nullptr;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const View& v = **it;
    if (v.on_click() || (v.rare() && v.rare()->on_click_at)) return &v;
  }
  return nullptr;
}

namespace {
// on_click is preferred over on_click_at, which is called with a zero point and size.
OptMsg click_found(const View& root, const View* found) {
  if (!found) return std::nullopt;
  const View* target = clickable_ancestor(root, *found);
  if (!target) return std::nullopt;
  if (target->on_click()) return target->on_click()->clone();
  // rare() is non-null here because clickable_ancestor only returns a node with on_click or a rare
  // on_click_at.
  return target->rare()->on_click_at(0.0f, 0.0f, 0.0f, 0.0f);
}
}  // namespace

OptMsg click_text(const View& root, std::string_view text) {
  return click_found(root, find_by_text(root, text));
}

OptMsg click_tooltip(const View& root, std::string_view tooltip) {
  return click_found(root, find_by_tooltip(root, tooltip));
}

// The separator goes only between texts that are appended; for example, "a" and "b" with ", " give
// "a, b".
std::string all_text(const View& root, std::string_view separator) {
  std::string out;
  walk(root, [&](const View& v, std::size_t) {
    if (!v.text()) return;
    if (!out.empty()) out += separator;
    out += v.text()->content;
  });
  return out;
}

// Each node gives one line, indented two spaces per depth, such as `  view text="OK" on_click`.
std::string outline(const View& root) {
  std::string out;
  walk(root, [&](const View& v, std::size_t depth) {
    out.append(depth * 2, ' ');
    out += "view";
    if (v.text()) out += " text=\"" + v.text()->content + "\"";
    if (!tooltip_of(v).empty()) out += " tooltip=\"" + std::string(tooltip_of(v)) + "\"";
    if (!label_of(v).empty()) out += " label=\"" + std::string(label_of(v)) + "\"";
    if (v.on_click()) out += " on_click";
    if (v.rare()) out += " rare";
    out += '\n';
  });
  return out;
}

// Only on_click is consulted here, unlike click_text, which also falls back to on_click_at.
OptMsg click(const View& view) {
  if (view.on_click()) return view.on_click()->clone();
  return std::nullopt;
}

OptMsg click_at(const View& view, float x, float y, float width, float height) {
  if (view.rare() && view.rare()->on_click_at) return view.rare()->on_click_at(x, y, width, height);
  return std::nullopt;
}

OptMsg right_click(const View& view) {
  return cold_msg(view, [](const ViewRare& r) { return r.on_right_click; });
}
OptMsg middle_click(const View& view) {
  return cold_msg(view, [](const ViewRare& r) { return r.on_middle_click; });
}
OptMsg double_click(const View& view) {
  return cold_msg(view, [](const ViewRare& r) { return r.on_double_click; });
}
OptMsg long_press(const View& view) {
  return cold_msg(view, [](const ViewRare& r) { return r.on_long_press; });
}
OptMsg hover_enter(const View& view) {
  return cold_msg(view, [](const ViewRare& r) { return r.on_hover_enter; });
}
OptMsg hover_leave(const View& view) {
  return cold_msg(view, [](const ViewRare& r) { return r.on_hover_leave; });
}

// Priority is draggable, then draggable_at, then draggable_fling; the two point variants get a
// press position of 0, 0.
OptMsg drag(const View& view, DragPhase phase, float dx, float dy) {
  return cold_msg(view, [&](const ViewRare& r) -> OptMsg {
    if (r.draggable) return r.draggable(phase, dx, dy);
    if (r.draggable_at) return r.draggable_at(phase, dx, dy, 0.0f, 0.0f);
    if (r.draggable_fling) return r.draggable_fling(phase, dx, dy, 0.0f, 0.0f);
    return std::nullopt;
  });
}

OptMsg scroll(const View& view, float dx, float dy) {
  return cold_msg(view, [&](const ViewRare& r) -> OptMsg {
    if (r.on_scroll) return r.on_scroll(dx, dy);
    // Only the message part of the take handler's result is returned.
    if (r.on_scroll_take) return r.on_scroll_take(dx, dy).msg;
    return std::nullopt;
  });
}

OptMsg drop(const View& view, std::uint64_t payload) {
  return cold_msg(view, [&](const ViewRare& r) -> OptMsg {
    if (r.on_drop) return r.on_drop(payload);
    return std::nullopt;
  });
}

// A view without a rare part reports CursorKind::None.
CursorKind cursor_of(const View& view) { return view.rare() ? view.rare()->cursor : CursorKind::None; }

std::optional<Color> background_of(const View& view) {
  if (view.background()) return *view.background();
  return std::nullopt;
}

std::optional<Color> hover_of(const View& view) {
  if (view.hover_background()) return *view.hover_background();
  return std::nullopt;
}

std::optional<float> width_px(const View& view) {
  const Length& w = view.style().size.width;
  // Only pixel lengths are reported; any other kind of length gives nullopt.
  if (w.is_px()) return w.value;
  return std::nullopt;
}

std::optional<float> height_px(const View& view) {
  const Length& h = view.style().size.height;
  if (h.is_px()) return h.value;
  return std::nullopt;
}

std::vector<const View*> find_all_by_tooltip(const View& root, std::string_view text) {
  std::vector<const View*> out;
  walk(root, [&](const View& v, std::size_t) {
    if (v.rare() && v.rare()->tooltip && *v.rare()->tooltip == text) out.push_back(&v);
  });
  return out;
}

std::vector<const View*> clickables(const View& root) {
  std::vector<const View*> out;
  walk(root, [&](const View& v, std::size_t) {
    if (v.on_click() || (v.rare() && v.rare()->on_click_at)) out.push_back(&v);
  });
  return out;
}

// The order here is the reverse of drag: draggable_at is tried first with the given press point,
// and draggable_fling is never consulted.
OptMsg drag_at(const View& view, DragPhase phase, float dx, float dy, float press_x, float press_y) {
  return cold_msg(view, [&](const ViewRare& r) -> OptMsg {
    if (r.draggable_at) return r.draggable_at(phase, dx, dy, press_x, press_y);
    if (r.draggable) return r.draggable(phase, dx, dy);
    return std::nullopt;
  });
}

bool has_click_at(const View& view) { return view.rare() && view.rare()->on_click_at; }

bool has_drag(const View& view) {
  return view.rare() && (view.rare()->draggable || view.rare()->draggable_at || view.rare()->draggable_fling);
}

// The points of all segments are joined in order, untransformed.
std::vector<geometry::Point> Recorded::points() const {
  std::vector<geometry::Point> out;
  for (const Segment& s : path) out.insert(out.end(), s.points.begin(), s.points.end());
  return out;
}

// The result is {min x, min y, max x, max y} after the transform; a record with no points keeps
// +inf for the mins and -inf for the maxes.
std::array<double, 4> Recorded::bounds() const {
  std::array<double, 4> b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const geometry::Point& p : points()) {
    const geometry::Point q = transform.apply(p);
    b[0] = std::min(b[0], q.x);
    b[1] = std::min(b[1], q.y);
    b[2] = std::max(b[2], q.x);
    b[3] = std::max(b[3], q.y);
  }
  return b;
}

namespace {

// Walks the sections of an encoding in step with its draw tags.
struct Lector {
  // Each index is a cursor into its own array of the encoding; the cursors only stay aligned if
  // reads follow the encoder's order.
  const scene::Encoding& e;
  std::size_t tag = 0, data = 0, transform = 0, style = 0, draw = 0;

  // Reinterprets the stored 32-bit word as a float.
  float f(std::uint32_t bits) const { return std::bit_cast<float>(bits); }
  // at() throws std::out_of_range if the draw data runs short.
  std::uint32_t next_draw() { return e.draw_data.at(draw++); }
  float next_draw_f() { return f(next_draw()); }
  geometry::Point next_point() {
    const float x = f(e.path_data.at(data++));
    const float y = f(e.path_data.at(data++));
    return {x, y};
  }

  // Reads path tags until an End tag, which is consumed, or the end of the tags; Move and Line
  // take 1 point, Quad 2, Cubic 3, and other tags none.
  std::vector<Recorded::Segment> path() {
    std::vector<Recorded::Segment> out;
    while (tag < e.path_tags.size()) {
      const auto t = static_cast<scene::PathTag>(e.path_tags[tag++]);
      if (t == scene::PathTag::End) break;
      Recorded::Segment s{t, {}};
      const int n = t == scene::PathTag::Move || t == scene::PathTag::Line ? 1
                    : t == scene::PathTag::Quad                            ? 2
                    : t == scene::PathTag::Cubic                           ? 3
                                                                           : 0;
      for (int i = 0; i < n; ++i) s.points.push_back(next_point());
      out.push_back(std::move(s));
    }
    return out;
  }

  // Solid reads four floats as r, g, b, a; Linear and Radial skip 4 or 6 words without decoding
  // them; Image only sets a flag.
  void brush(Recorded& r) {
    const auto kind = static_cast<scene::BrushKind>(next_draw());
    switch (kind) {
      case scene::BrushKind::Solid: {
        Color c;
        c.r = next_draw_f();
        c.g = next_draw_f();
        c.b = next_draw_f();
        c.a = next_draw_f();
        r.color = c;
        break;
      }
      case scene::BrushKind::Linear:
        draw += 4;
        break;
      case scene::BrushKind::Radial:
        draw += 6;
        break;
      case scene::BrushKind::Image:
        r.image_brush = true;
        break;
    }
    // A trailing word of 1 means the brush has its own transform, which uses the next transform
    // slot and is skipped here.
    if (next_draw() == 1) ++transform;  // the brush transform
  }

  // Flag bits: bit 1 selects even-odd filling, and when bit 0 is set, bits 2-3, 4-5 and 6-7 hold
  // join, start cap and end cap; for example, 0x55 gives 1 for each of them.
  void style_of(Recorded& r) {
    const scene::Style& st = e.styles.at(style++);
    r.even_odd = (st.flags & 2u) != 0;
    if (st.flags & 1u) {
      r.join = static_cast<geometry::Join>((st.flags >> 2) & 3u);
      r.start_cap = static_cast<geometry::Cap>((st.flags >> 4) & 3u);
      r.end_cap = static_cast<geometry::Cap>((st.flags >> 6) & 3u);
    }
    r.miter_limit = f(st.miter_limit);
    r.width = f(st.line_width);
  }
};

}  // namespace

// Produces one Recorded per draw tag. The order of reads within each case must match the encoding:
// path, style, then the draw's transform, then the brush, which may skip its own transform after
// that.
std::vector<Recorded> read_scene(const scene::Scene& s) {
  const scene::Encoding& e = s.encoding();
  Lector l{e};
  std::vector<Recorded> out;
  for (std::uint32_t raw : e.draw_tags) {
    Recorded r;
    switch (static_cast<scene::DrawTag>(raw)) {
      case scene::DrawTag::Fill:
      case scene::DrawTag::Stroke: {
        const bool stroke = static_cast<scene::DrawTag>(raw) == scene::DrawTag::Stroke;
        r.kind = stroke ? Recorded::Kind::Stroke : Recorded::Kind::Fill;
        r.path = l.path();
        l.style_of(r);
        r.transform = e.transforms.at(l.transform++).affine();
        l.brush(r);
        if (stroke) {
          // For a stroke, the draw data holds a dash count, then an offset word that is discarded,
          // then that many dash lengths.
          const std::uint32_t n = l.next_draw();
          l.next_draw();  // dash offset
          for (std::uint32_t i = 0; i < n; ++i) r.dashes.push_back(l.next_draw_f());
        }
        break;
      }
      case scene::DrawTag::PushLayer:
        r.kind = Recorded::Kind::PushLayer;
        r.path = l.path();
        l.style_of(r);
        r.transform = e.transforms.at(l.transform++).affine();
        // The three skipped words come before the alpha value.
        l.draw += 3;  // kind, mix, compose
        r.alpha = l.next_draw_f();
        break;
      case scene::DrawTag::PopLayer:
        r.kind = Recorded::Kind::PopLayer;
        break;
      case scene::DrawTag::Image:
        r.kind = Recorded::Kind::Image;
        r.transform = e.transforms.at(l.transform++).affine();
        break;
      case scene::DrawTag::GlyphRun:
        r.kind = Recorded::Kind::Glyphs;
        // A glyph run takes a style slot but reads no path, so only the style cursor moves.
        ++l.style;
        r.transform = e.transforms.at(l.transform++).affine();
        l.brush(r);
        break;
      case scene::DrawTag::BlurRect:
        r.kind = Recorded::Kind::BlurRect;
        r.transform = e.transforms.at(l.transform++).affine();
        l.draw += 10;  // colour, rectangle, radius, deviation
        break;
    }
    out.push_back(std::move(r));
  }
  return out;
}

scene::Scene paint_node(const View& view, NodeRect rect) {
  // One typesetter per thread, reused across calls and kept for the thread's lifetime.
  static thread_local brisole_text::Typesetter typesetter;
  scene::Scene s;
  // The painter runs before paint_over, so paint_over's commands come later in the scene.
  if (view.painter()) view.painter()(s, typesetter, rect);
  if (view.rare() && view.rare()->paint_over) view.rare()->paint_over(s, typesetter, rect);
  return s;
}

std::vector<Recorded> record_painter(const View& view, NodeRect rect) {
  return read_scene(paint_node(view, rect));
}

}  // namespace brisole_compositor::testkit
