// A small kit for tests of code that builds views: walk a tree, find nodes by their text, tooltip
// or accessible label, read the messages they carry and invoke their handlers as input would.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_compositor/view.h"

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

// The message's value when it holds a T, else null.
template <class T>
const T* as(const OptMsg& msg) {
  return msg ? msg->get<T>() : nullptr;
}

}  // namespace brisole_compositor::testkit
