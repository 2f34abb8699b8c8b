// A small kit for tests of code that builds views: walk a tree, find nodes by their text, tooltip
// or accessible label, read the messages they carry and invoke their handlers as input would.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_compositor/view.h"
#include "scene/scene.h"

namespace brisole_compositor::testkit {

// Every node in pre-order with its depth (the root has depth 0).
void walk(const View& root, const std::function<void(const View&, std::size_t depth)>& visit);

// Every node in pre-order.
std::vector<const View*> nodes(const View& root);

// The node's text content, or empty when it has no text.
std::string_view text_of(const View& view);
// The node's tooltip, or empty.
std::string_view tooltip_of(const View& view);
// The node's accessible label, or empty.
std::string_view label_of(const View& view);

// The first node in pre-order whose text / tooltip / label equals `text`; null when none does.
const View* find_by_text(const View& root, std::string_view text);
const View* find_by_tooltip(const View& root, std::string_view text);
const View* find_by_label(const View& root, std::string_view text);
// The first node whose text contains `part`.
const View* find_text_containing(const View& root, std::string_view part);
// Every node whose text equals `text`, in pre-order.
std::vector<const View*> find_all_by_text(const View& root, std::string_view text);
// The first node in pre-order for which `pred` holds.
const View* find_if(const View& root, const std::function<bool(const View&)>& pred);

// The nearest node on the path from `root` to `target` (including `target` itself) that has a
// click message or a click-at handler: what a click on `target` reaches. Null when none.
const View* clickable_ancestor(const View& root, const View& target);

// A click on the first node showing `text` / `tooltip`: the `on_click` message of its nearest
// clickable ancestor (itself included), else that ancestor's `on_click_at` handler called with a
// zero point and size. None when nothing is found or nothing is clickable.
OptMsg click_text(const View& root, std::string_view text);
OptMsg click_tooltip(const View& root, std::string_view tooltip);

// The texts of the whole tree in pre-order, joined by `separator`.
std::string all_text(const View& root, std::string_view separator = " ");

// An indented outline of the tree (one node per line), for failure messages.
std::string outline(const View& root);

// What the runtime would deliver. Each gives none when the node has no such message or handler.
OptMsg click(const View& view);  // a clone of the `on_click` message
OptMsg click_at(const View& view, float x, float y, float width, float height);
OptMsg right_click(const View& view);
OptMsg middle_click(const View& view);
OptMsg double_click(const View& view);
OptMsg long_press(const View& view);
OptMsg hover_enter(const View& view);
OptMsg hover_leave(const View& view);
OptMsg drag(const View& view, DragPhase phase, float dx, float dy);
OptMsg scroll(const View& view, float dx, float dy);
OptMsg drop(const View& view, std::uint64_t payload);

// ---- Looks and sizes ----------------------------------------------------------------------------

// The cursor the node asks for (`CursorKind::None` when unset).
CursorKind cursor_of(const View& view);
// The node's background / hover background, when set.
std::optional<Color> background_of(const View& view);
std::optional<Color> hover_of(const View& view);
// The declared width / height in pixels; none when automatic or a percentage.
std::optional<float> width_px(const View& view);
std::optional<float> height_px(const View& view);
// Every node whose tooltip equals `text`, in pre-order.
std::vector<const View*> find_all_by_tooltip(const View& root, std::string_view text);
// Every node in pre-order carrying a click message or a click-at handler.
std::vector<const View*> clickables(const View& root);

// A drag step with a press point, for `draggable_at` handlers (else as `drag`).
OptMsg drag_at(const View& view, DragPhase phase, float dx, float dy, float press_x, float press_y);
// Whether the node has a click-at handler / any drag handler.
bool has_click_at(const View& view);
bool has_drag(const View& view);

// ---- A recorded scene, read back -------------------------------------------------------------------

// One command of a scene as a test reads it: fills, strokes, layers pushed (their clip shape) and
// popped, images and the rest by kind. Points are the path's own, before the transform.
struct Recorded {
  enum class Kind { Fill, Stroke, PushLayer, PopLayer, Image, Glyphs, BlurRect };
  struct Segment {
    scene::PathTag verb = scene::PathTag::Move;
    std::vector<geometry::Point> points;  // 1 for move and line, 2 for quad, 3 for cubic, 0 for close
  };
  Kind kind = Kind::Fill;
  std::vector<Segment> path;
  geometry::Affine transform;
  // Solid brushes only; gradients and images leave it empty.
  std::optional<Color> color;
  bool image_brush = false;
  float width = 0;
  float miter_limit = 0;
  geometry::Join join = geometry::Join::Round;
  geometry::Cap start_cap = geometry::Cap::Round;
  geometry::Cap end_cap = geometry::Cap::Round;
  bool even_odd = false;
  std::vector<float> dashes;
  float alpha = 1;  // a layer's alpha

  // Every point of the path, in order.
  std::vector<geometry::Point> points() const;
  // The bounding box of the points, mapped through the transform: x0, y0, x1, y1.
  std::array<double, 4> bounds() const;
};

// The commands of a scene in recording order.
std::vector<Recorded> read_scene(const scene::Scene& scene);
// Calls the node's painter (and its paint-over painter) on a fresh scene with the rectangle.
scene::Scene paint_node(const View& view, NodeRect rect);
// The two above together.
std::vector<Recorded> record_painter(const View& view, NodeRect rect);

// The message's value when it holds a T, else null.
template <class T>
const T* as(const OptMsg& msg) {
  return msg ? msg->get<T>() : nullptr;
}

}  // namespace brisole_compositor::testkit
