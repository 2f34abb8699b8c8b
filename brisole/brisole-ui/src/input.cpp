/*
 * Turns window input into the UI's own terms and finds where it lands. It covers drag fling
 * velocity, double-tap checks, key mapping and debug text, hit tests on the cached render trees,
 * click diagnostics and gesture values. EstadoBase::construir_cache mounts and lays out the main
 * view and an optional overlay into render_cache, and hit_tree and the selection helpers then read
 * that cache. Selectable plain text is laid out again with the paint's width rule, so selecting
 * and copying follow the drawn lines.
 */
#include "brisole_ui/input.h"

#include <cmath>
#include <cstdlib>

#include "brisole_compositor/hit.h"
#include "brisole_compositor/paint.h"
#include "brisole_hal/switches.h"
#include "brisole_ui/estado.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui/texto.h"
#include "brisole_text/typesetter.h"
#include "window/window.h"

namespace brisole_ui {

namespace hit = brisole_compositor::render::hit;

std::pair<float, float> compute_drag_velocity(const AnilloArrastre& samples, window::Instant now) {
  constexpr auto kVentana = std::chrono::milliseconds(100);
  if (samples.size() == 0) return {0.0f, 0.0f};
  // An instant before the clock's origin cannot be had: the window then starts at `now`.
  const window::Instant cutoff = now.time_since_epoch() >= kVentana ? now - kVentana : now;
  std::optional<window::Instant> first;
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const MuestraArrastre& m = samples[i];
    // Only samples within the last 100 ms count, and their deltas are summed.
    if (m.at < cutoff) continue;
    // The span starts at the first counted sample met in ring order.
    if (!first) first = m.at;
    sx += m.dx;
    sy += m.dy;
  }
  if (!first) return {0.0f, 0.0f};
  const auto span_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *first).count();
  // Whole seconds and the nanosecond remainder are converted separately to keep float precision:
  // 50000000 ns gives 0.05 s.
  const float span = static_cast<float>(span_ns / 1'000'000'000) + static_cast<float>(span_ns % 1'000'000'000) / 1e9f;
  // A span under 1 ms gives zero velocity rather than a huge value. For example, dx 10 at now−50
  // ms and dx 5 at now−20 ms sum to 15 over 0.05 s, giving 300 per second.
  if (span < 0.001f) return {0.0f, 0.0f};
  return {static_cast<float>(sx) / span, static_cast<float>(sy) / span};
}

bool double_tap_qualifies(const std::optional<LastTap>& last, window::Instant now, double x, double y) {
  if (!last) return false;
  // A tap stamped after now counts as zero elapsed time.
  const auto elapsed = now < last->at ? window::Instant::duration::zero() : now - last->at;
  if (elapsed > kDobleClicVentana) return false;
  // Both the time limit and the distance limit are inclusive.
  return std::hypot(x - last->x, y - last->y) <= kDobleClicDistancia;
}

brisole_entrada::Key tecla_de_ventana(const window::KeyEvent& event) {
  using brisole_entrada::Key;
  using N = brisole_entrada::NamedKey;
  // Character keys carry their text. Keys that are neither Character nor Named, such as
  // Unidentified and Dead, become Other.
  if (const auto* c = std::get_if<window::Character>(&event.logical_key)) return Key::character(c->text);
  const auto* named = std::get_if<window::Named>(&event.logical_key);
  if (!named) return Key::named_key(N::Other);
  using W = window::NamedKey;
  switch (named->key) {
    case W::Enter: return Key::named_key(N::Enter);
    case W::Escape: return Key::named_key(N::Escape);
    case W::Backspace: return Key::named_key(N::Backspace);
    case W::Tab: return Key::named_key(N::Tab);
    case W::Space: return Key::named_key(N::Space);
    case W::Delete: return Key::named_key(N::Delete);
    case W::Insert: return Key::named_key(N::Insert);
    case W::Home: return Key::named_key(N::Home);
    case W::End: return Key::named_key(N::End);
    case W::PageUp: return Key::named_key(N::PageUp);
    case W::PageDown: return Key::named_key(N::PageDown);
    case W::ArrowUp: return Key::named_key(N::ArrowUp);
    case W::ArrowDown: return Key::named_key(N::ArrowDown);
    case W::ArrowLeft: return Key::named_key(N::ArrowLeft);
    case W::ArrowRight: return Key::named_key(N::ArrowRight);
    case W::Shift: return Key::named_key(N::Shift);
    case W::Control: return Key::named_key(N::Control);
    case W::Alt: return Key::named_key(N::Alt);
    case W::Meta: return Key::named_key(N::Meta);
    case W::CapsLock: return Key::named_key(N::CapsLock);
    default: break;
  }
  // Requires F1 to F12 to be numbered consecutively in both enums: F5 gives f=4, so N::F1+4.
  const auto f = static_cast<int>(named->key) - static_cast<int>(W::F1);
  if (f >= 0 && f < 12) return Key::named_key(static_cast<N>(static_cast<int>(N::F1) + f));
  return Key::named_key(N::Other);
}

brisole_entrada::KeyEvent evento_de_tecla(const window::KeyEvent& event, const brisole_entrada::Modifiers& modifiers) {
  return brisole_entrada::KeyEvent{tecla_de_ventana(event), event.text, modifiers,
                                   event.state == window::ElementState::Released, event.repeat};
}

bool tecla_repetible(const window::KeyEvent& event, const brisole_entrada::Modifiers& m) {
  if (const auto* named = std::get_if<window::Named>(&event.logical_key)) {
    using W = window::NamedKey;
    switch (named->key) {
      // Arrows, Backspace and Delete repeat under any modifiers.
      case W::ArrowDown: case W::ArrowLeft: case W::ArrowRight: case W::ArrowUp: case W::Backspace: case W::Delete:
        return true;
      default: break;
    }
  }
  // Any other key repeats only if it produces text and ctrl, alt and meta are all up; shift is
  // allowed.
  return event.text.has_value() && !m.ctrl && !m.alt && !m.meta;
}

namespace eventloop::helpers {

bool key_is_char(const brisole_entrada::Key& key, char letter) {
  if (!key.is_character() || key.text.empty()) return false;
  // Folds only ASCII case and compares only the first byte, so both "A" and "ab" match 'a'.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(key.text[0]) == lower(letter);
}

bool debug_key_enabled() {
  static const bool on = [] {
    const std::optional<std::string> v = brisole_hal::read_env("BRISOLE_DEBUG_KEY");
    // Unlike switch_present, only "0" turns this off. The value is read once.
    return v && *v != "0";
  }();
  return on;
}

namespace {
std::string quoted(const std::string& t) { return "\"" + t + "\""; }
std::string logical_debug(const window::Key& key) {
  if (const auto* c = std::get_if<window::Character>(&key)) return "Character(" + quoted(c->text) + ")";
  if (const auto* n = std::get_if<window::Named>(&key)) return "Named(" + std::to_string(static_cast<int>(n->key)) + ")";
  if (const auto* u = std::get_if<window::Unidentified>(&key))
    return "Unidentified(" + std::to_string(u->native_code) + ")";
  // Any key not matched above is taken to be Dead.
  const auto& d = std::get<window::Dead>(key);
  return d.text ? "Dead(Some(" + quoted(*d.text) + "))" : "Dead(None)";
}
std::string b(bool v) { return v ? "true" : "false"; }
}  // namespace

std::string depurar_tecla(const window::KeyEvent& event, const std::optional<brisole_entrada::Modifiers>& m,
                          std::uint64_t epoch_ms) {
  std::string mods = "None";
  if (m)
    mods = "Some(Modifiers { shift: " + b(m->shift) + ", ctrl: " + b(m->ctrl) + ", alt: " + b(m->alt) +
           ", meta: " + b(m->meta) + " })";
  // Example: brisole-key: t=5 state=Pressed repeat=false logical=Character("a") text=Some("a")
  // text_all_mods=None mods=None.
  return "brisole-key: t=" + std::to_string(epoch_ms) +
         " state=" + (event.state == window::ElementState::Pressed ? "Pressed" : "Released") +
         " repeat=" + b(event.repeat) + " logical=" + logical_debug(event.logical_key) +
         " text=" + (event.text ? "Some(" + quoted(*event.text) + ")" : std::string("None")) +
         " text_all_mods=None mods=" + mods;
}

}  // namespace eventloop::helpers

namespace eventloop::input {

HitTree hit_tree(const RenderCache& cache) {
  // While an overlay is cached it takes every hit and the main tree is not searched. The flag
  // records which tree answered.
  if (cache.overlay) return {cache.overlay->tree.nodes, &cache.overlay->layout, true};
  return {cache.main.nodes, &cache.layout, false};
}

std::optional<ClickHit> lookup_click_hit(std::span<const brisole_compositor::MountedNode> nodes,
                                         const brisole_layout::ComputedLayout& layout, float x, float y) {
  auto index = hit::hit_test_pred(nodes, layout, x, y, hit::HitKind::Click);
  // An index outside nodes is treated as no hit.
  if (!index || *index >= nodes.size()) return std::nullopt;
  const auto& n = nodes[*index];
  ClickHit h;
  h.index = *index;
  h.drag_payload = n.drag_payload;
  h.on_click = n.on_click;
  h.draggable = n.draggable;
  h.draggable_at = n.draggable_at;
  h.draggable_fling = n.draggable_fling;
  h.on_click_at = n.on_click_at;
  h.on_click_screen = n.on_click_screen;
  // The node's handlers and flags go into the result together with its laid-out rect, which may be
  // absent.
  h.rect = layout.get(n.layout_node);
  return h;
}

bool click_diag_enabled() {
  // The variable's presence alone enables this; it is read once.
  static const bool on = brisole_hal::read_env("TELSO_CLICK_DIAG").has_value();
  return on;
}

namespace {
// Rounds to whole numbers for the log.
std::string n0(double v) { return texto::fijo(v, 0); }
std::string rect_diag(const std::optional<brisole_layout::Rect>& r) {
  if (!r) return "None";
  // '(' as a char: with a string GCC 12 at -O2 wrongly sees operator+ copy up to PTRDIFF_MAX bytes (-Wrestrict).
  return '(' + n0(r->x) + "," + n0(r->y) + "," + n0(r->width) + "," + n0(r->height) + ")";
}
}  // namespace

std::vector<std::string> lineas_click_diag(const HitTree& tree, double x, double y, bool cache_vigente) {
  std::vector<std::string> lines;
  // The first line records the cursor and whether the cache was current or had to be rebuilt.
  lines.push_back("[click-diag] handle_left_press cursor=(" + n0(x) + "," + n0(y) +
                  ") cache=" + (cache_vigente ? "vigente" : "frío→reconstruido"));
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  auto winner = hit::hit_test_pred(tree.nodes, *tree.layout, fx, fy, hit::HitKind::Click);
  if (winner && *winner < tree.nodes.size()) {
    const auto& n = tree.nodes[*winner];
    lines.push_back("[click-diag] cursor=(" + n0(x) + "," + n0(y) + ") GANA idx=" + std::to_string(*winner) +
                    " rect=" + rect_diag(tree.layout->get(n.layout_node)) +
                    " on_click=" + (n.on_click ? "true" : "false") +
                    " on_click_screen=" + (n.on_click_screen ? "true" : "false") +
                    " over_layer=" + (n.overlay ? "true" : "false"));
  } else {
    lines.push_back("[click-diag] cursor=(" + n0(x) + "," + n0(y) + ") sin hit");
  }
  // Then lists every overlay-flagged node whose rect holds the cursor, using half-open bounds,
  // whether or not that node won.
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const auto& n = tree.nodes[i];
    if (!n.overlay) continue;
    auto r = tree.layout->get(n.layout_node);
    if (!r || !(fx >= r->x && fx < r->x + r->width && fy >= r->y && fy < r->y + r->height)) continue;
    lines.push_back("[click-diag]   over idx=" + std::to_string(i) + " subtree_end=" + std::to_string(n.subtree_end) +
                    " rect=(" + n0(r->x) + "," + n0(r->y) + "," + n0(r->width) + "," + n0(r->height) +
                    ") → contiene el cursor");
  }
  return lines;
}

window::CursorShape cursor_shape(brisole_compositor::CursorKind kind) {
  const auto v = static_cast<std::uint8_t>(kind);
  // Relies on CursorKind and CursorShape sharing numbering up to ZoomOut; any larger value gives
  // Default.
  if (v > static_cast<std::uint8_t>(window::CursorShape::ZoomOut)) return window::CursorShape::Default;
  return static_cast<window::CursorShape>(v);
}

brisole_compositor::GesturePhase fase_gesto(window::TouchPhase phase) {
  switch (phase) {
    case window::TouchPhase::Started: return brisole_compositor::GesturePhase::Started;
    case window::TouchPhase::Moved: return brisole_compositor::GesturePhase::Changed;
    // Every phase other than Started and Moved ends the gesture.
    default: return brisole_compositor::GesturePhase::Ended;
  }
}

float escala_pinza(window::TouchPhase phase, double delta) {
  // The delta is relative, so 0.1 gives 1.1. Any phase but Moved, or a non-finite delta, leaves
  // the scale at 1.
  if (phase != window::TouchPhase::Moved || !std::isfinite(delta)) return 1.0f;
  return static_cast<float>(1.0 + delta);
}

float angulo_giro(window::TouchPhase phase, float degrees) {
  // Any phase but Moved, or a non-finite angle, gives no turn.
  if (phase != window::TouchPhase::Moved || !std::isfinite(degrees)) return 0.0f;
  return degrees * 0.017453292f;
}

}  // namespace eventloop::input

namespace eventloop::helpers {

std::optional<std::tuple<brisole_compositor::GestureHandler, float, float>> scale_hit_from_cache(
    const RenderCache& cache, float x, float y) {
  const auto tree = input::hit_tree(cache);
  auto index = hit::hit_test_pred(tree.nodes, *tree.layout, x, y, hit::HitKind::Pinch);
  if (!index || *index >= tree.nodes.size()) return std::nullopt;
  const auto& n = tree.nodes[*index];
  auto r = tree.layout->get(n.layout_node);
  // The pinch point is made relative to the node's rect: x=150 on a rect at x=100 gives 50. With
  // no rect the offsets are 0.
  return std::tuple{n.on_pinch, r ? x - r->x : 0.0f, r ? y - r->y : 0.0f};
}

}  // namespace eventloop::helpers

}  // namespace brisole_ui

namespace brisole_ui {

namespace {

struct Arbol {
  brisole_layout::LayoutTree tree;
  brisole_compositor::Mounted mounted;
  brisole_layout::ComputedLayout layout;
};

}  // namespace

bool EstadoBase::construir_cache(View main, std::optional<View> overlay, float width, float height) {
  // A fresh tree; the retained buffers go, so the next frame mounts from scratch.
  retained.reset();
  main_layout_tree.clear();
  // The last frame's tree, if kept, lends its storage (a full mount of a large tree is costly).
  auto inc = brisole_compositor::render::retenido::mount_incremental_reciclando(
      main_layout_tree, std::move(main), std::nullopt, std::exchange(spare_main, std::nullopt));
  Mounted mounted = std::move(inc.mounted);
  brisole_layout::MeasureContext ctx{*typesetter_, mounted.texts, &mounted.intrinsic};
  auto layout = main_layout_tree.compute_with_measure_reciclando(mounted.root, width, height, ctx, std::nullopt);
  if (!layout) {
    eventloop::aviso_error("brisole-ui: no pude armar el árbol de entrada (layout: " + layout.error().display() + ")");
    // If the main layout fails, the tree is cleared and render_cache is left as it was.
    main_layout_tree.clear();
    return false;
  }
  std::optional<OverlayCache> overlay_cache;
  if (overlay) {
    overlay_layout_tree.clear();
    OverlayCache oc;
    oc.tree = brisole_compositor::render::montaje::mount(overlay_layout_tree, std::move(*overlay));
    brisole_layout::MeasureContext octx{*typesetter_, oc.tree.texts, &oc.tree.intrinsic};
    auto olayout = overlay_layout_tree.compute_with_measure_reciclando(oc.tree.root, width, height, octx, std::nullopt);
    if (!olayout) {
      eventloop::aviso_error("brisole-ui: no pude armar el árbol de entrada (layout overlay: " +
                             olayout.error().display() + ")");
      // If the overlay layout fails, render_cache is likewise left as it was.
      return false;
    }
    oc.layout = std::move(*olayout);
    // Overlay hover is worked out from the cursor position at build time.
    oc.hover = hit::hit_test_pred(oc.tree.nodes, oc.layout, static_cast<float>(cursor_x), static_cast<float>(cursor_y),
                                  hit::HitKind::Hover);
    overlay_cache = std::move(oc);
  }
  render_cache = RenderCache{std::nullopt, std::move(overlay_cache), std::move(mounted), std::move(*layout), std::nullopt};
  prev_frame.gpu_work = 2;
  return true;
}

std::optional<ClickHit> EstadoBase::click_en_arboles_frescos(View main, std::optional<View> overlay, float width,
                                                            float height, float x, float y) {
  // Mounts into a tree of its own, leaving the cache untouched.
  auto build = [&](View view) -> std::optional<Arbol> {
    Arbol a;
    a.mounted = brisole_compositor::render::montaje::mount(a.tree, std::move(view));
    brisole_layout::MeasureContext ctx{*typesetter_, a.mounted.texts, &a.mounted.intrinsic};
    auto layout = a.tree.compute_with_measure_reciclando(a.mounted.root, width, height, ctx, std::nullopt);
    if (!layout) {
      eventloop::aviso_error("brisole-ui: no pude armar el árbol de entrada (layout: " + layout.error().display() + ")");
      return std::nullopt;
    }
    a.layout = std::move(*layout);
    return a;
  };
  // Only one tree is built: the overlay when one is given, otherwise the main view, matching
  // hit_tree.
  std::optional<Arbol> tree = overlay ? build(std::move(*overlay)) : build(std::move(main));
  if (!tree) return std::nullopt;
  return eventloop::input::lookup_click_hit(tree->mounted.nodes, tree->layout, x, y);
}

namespace eventloop::helpers {

std::optional<SelectableText> como_seleccionable(const brisole_compositor::MountedNode& node,
                                                 const brisole_layout::ComputedLayout& layout) {
  if (!node.selectable || !node.text) return std::nullopt;
  const brisole_compositor::TextSpec& t = *node.text;
  // Only plain text qualifies; runs or non-empty spans rule the node out.
  if (t.runs || (t.spans && !t.spans->empty())) return std::nullopt;
  const auto r = layout.get(node.layout_node);
  if (!r) return std::nullopt;
  const auto box = brisole_compositor::render::pintado::text_box(t.place, *r);
  return SelectableText{t.clone(), static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.width),
                        static_cast<float>(box.height)};
}

std::optional<SelectableText> selectable_by_key(const RenderCache& cache, std::uint64_t key) {
  if (cache.overlay) {
    for (const auto& node : cache.overlay->tree.nodes) {
      // Overlay nodes are searched first. The first match there ends the overlay search even if it
      // cannot be used, and the main tree is searched next.
      if (node.selectable != key) continue;
      if (auto found = como_seleccionable(node, cache.overlay->layout)) return found;
      break;
    }
  }
  for (const auto& node : cache.main.nodes)
    if (node.selectable == key) return como_seleccionable(node, cache.layout);
  return std::nullopt;
}

text::Layout build_selectable_layout(brisole_text::Typesetter& typesetter, const SelectableText& selectable,
                                     float width) {
  const brisole_compositor::TextSpec& t = selectable.text;
  std::optional<std::string_view> family;
  if (t.family) family = *t.family;
  // The paint's width rule, so that the highlight and the copied text follow the painted lines.
  const std::optional<float> limit = t.no_wrap ? std::nullopt : std::optional<float>(width + 1.0f);
  return typesetter.layout_clamped(t.content, t.size, limit, t.align, t.line_height, t.italic, family, t.weight,
                                   t.underline, t.strikethrough, t.letter_spacing, t.word_spacing, t.break_anywhere,
                                   t.font_features, t.font_variations, t.stretch, t.max_lines, t.ellipsis);
}

geometry::Point selectable_origin(const SelectableText& selectable, const text::Layout& layout) {
  // The box is rebuilt from the stored rect, so the origin follows the paint's placement, sized by
  // the new layout.
  const brisole_compositor::render::pintado::TextBox box{selectable.x, selectable.y, selectable.width,
                                                         selectable.height};
  return brisole_compositor::render::pintado::text_origin(selectable.text, box, layout.width(), layout.height());
}

std::optional<std::string> selection_text(const text::Selection& selection, std::string_view content) {
  const std::size_t start = std::min(selection.anchor().index, selection.focus().index);
  const std::size_t end = std::max(selection.anchor().index, selection.focus().index);
  // A boundary is either the end of content or a byte that is not a UTF-8 continuation byte.
  auto frontera = [&](std::size_t i) {
    return i == content.size() || (i < content.size() && (static_cast<unsigned char>(content[i]) & 0xC0) != 0x80);
  };
  // An end outside content, or one falling inside a character, gives no text; in "añb", index 2
  // falls inside ñ. Equal ends give an empty string.
  if (start > end || !frontera(start) || !frontera(end)) return std::nullopt;
  return std::string(content.substr(start, end - start));
}

void copy_to_clipboard(std::string_view text) {
  // The process's one clipboard: a handle of its own per call would take the text with it on X11.
  if (auto clipboard = window::system_clipboard()) (void)clipboard->set_text(text);
}

}  // namespace eventloop::helpers

}  // namespace brisole_ui
