// The dock rail's item pieces: reordering of grouped items, the glint, chevron and edge-bar
// painters, and the handlers an item carries. All are plain values; none keeps state between calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"

namespace brisole_widget_dock_rail {

using brisole_compositor::Color;
using brisole_compositor::CornerRadii;
using brisole_compositor::NodeRect;

// `order` with `moved` taken out and put at the index `target` had before (so a group dragged
// down lands after the target, one dragged up before it). Unchanged when the two are the same or
// either is missing.
std::vector<std::uint64_t> mover_grupo(std::span<const std::uint64_t> order, std::uint64_t moved,
                                       std::uint64_t target);

// A white glint band sweeping diagonally over the rounded rectangle during the first 0.9 s of
// every 6 s of `seconds`. Radii are top-left, top-right, bottom-right, bottom-left; each is taken
// as its absolute value and capped at half the smaller side.
void paint_brillo(scene::Scene& scene, NodeRect rect, double seconds, const CornerRadii& radii);

// A small filled triangle about the rectangle's centre, pointing down or right.
void paint_chevron(scene::Scene& scene, NodeRect rect, bool down, const Color& color);

// The edge bar: a rounded track in `color` at 16 % of its alpha, filled from the bottom up to
// `fraction` of the height (at least 2 px) in `color`.
brisole_compositor::Painter barra_del_borde(Color color, float fraction);

// `paint_brillo` at `seconds` with the radii (first, second, second, first).
brisole_compositor::Painter brillo_painter(double first, double second, double seconds);

// (item identifier, window x, window y) → message.
using ContextFn = brisole_compositor::Handler<brisole_compositor::OptMsg(std::uint64_t, float, float)>;
// (local x, local y, item identifier) → message.
using ReleaseFn = brisole_compositor::Handler<brisole_compositor::OptMsg(float, float, std::uint64_t)>;

// Right press in window coordinates: the caller's function with the item's identifier.
brisole_compositor::PointHandler context_forwarder(ContextFn caller, std::uint64_t id);
// Left release at a local point: the caller's function with the point and the identifier.
brisole_compositor::PointHandler release_forwarder(ReleaseFn caller, std::uint64_t id);
// The item is draggable so that the rail can reorder it, but the drag itself sends nothing.
brisole_compositor::DragPointHandler drag_sink();
// A copy of the item's message for a click at any point.
brisole_compositor::PointHandler item_click(brisole_compositor::Msg msg);

}  // namespace brisole_widget_dock_rail
