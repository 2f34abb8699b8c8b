#include "brisole_compositor/testkit.h"

namespace brisole_compositor::testkit {

namespace {

void walk_rec(const View& view, std::size_t depth,
              const std::function<void(const View&, std::size_t)>& visit) {
  visit(view, depth);
  for (const View& child : view.children()) walk_rec(child, depth + 1, visit);
}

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
OptMsg click_found(const View& root, const View* found) {
  if (!found) return std::nullopt;
  const View* target = clickable_ancestor(root, *found);
  if (!target) return std::nullopt;
  if (target->on_click()) return target->on_click()->clone();
  return target->rare()->on_click_at(0.0f, 0.0f, 0.0f, 0.0f);
}
}  // namespace

OptMsg click_text(const View& root, std::string_view text) {
  return click_found(root, find_by_text(root, text));
}

OptMsg click_tooltip(const View& root, std::string_view tooltip) {
  return click_found(root, find_by_tooltip(root, tooltip));
}

std::string all_text(const View& root, std::string_view separator) {
  std::string out;
  walk(root, [&](const View& v, std::size_t) {
    if (!v.text()) return;
    if (!out.empty()) out += separator;
    out += v.text()->content;
  });
  return out;
}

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

}  // namespace brisole_compositor::testkit
