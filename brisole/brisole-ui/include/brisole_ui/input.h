// What pointer input needs apart from the application type: the hit tree of a render cache, the
// click and pinch lookups, the double-tap rule, the cursor shapes and the click trace.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "geometry/affine.h"
#include "text/layout.h"
#include "brisole_ui_events/entrada.h"
#include "window/event.h"

namespace brisole_text {
class Typesetter;
}

namespace brisole_ui {

struct RenderCache;
struct LastTap;

// The topmost clickable node of a tree and what a press needs of it.
struct ClickHit {
  std::size_t index = 0;
  std::optional<std::uint64_t> drag_payload;
  brisole_compositor::OptMsg on_click;
  brisole_compositor::DragHandler draggable;
  brisole_compositor::DragPointHandler draggable_at;
  brisole_compositor::DragPointHandler draggable_fling;
  brisole_compositor::PointHandler on_click_at;
  brisole_compositor::RectHandler on_click_screen;
  std::optional<brisole_layout::Rect> rect;
};

inline constexpr auto kDobleClicVentana = std::chrono::milliseconds(400);
inline constexpr double kDobleClicDistancia = 16.0;
inline constexpr auto kToqueDemora = std::chrono::milliseconds(400);
inline constexpr auto kPulsacionLarga = std::chrono::milliseconds(500);
inline constexpr double kCancelaClic = 6.0;
inline constexpr double kCancelaPulsacion = 8.0;

// Plain text that takes part in pointer selection: its text style and the box it is laid out in
// (its node's rectangle in the window less padding and border).
struct SelectableText {
  brisole_compositor::TextSpec text;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// The window's one pointer text selection; it refers to its node by key only.
struct TextSelection {
  text::Selection selection;
  std::uint64_t key = 0;
  bool dragging = false;
};

// One motion of a fling drag: when it happened and how far the pointer went.
struct MuestraArrastre {
  window::Instant at{};
  double dx = 0.0, dy = 0.0;
};

// The last eight motions of a fling drag, oldest first once read; fixed storage, no allocation.
class AnilloArrastre {
 public:
  static constexpr std::size_t kCapacidad = 8;
  void push(const MuestraArrastre& m) {
    datos_[(inicio_ + n_) % kCapacidad] = m;
    if (n_ < kCapacidad)
      ++n_;
    else
      inicio_ = (inicio_ + 1) % kCapacidad;
  }
  std::size_t size() const { return n_; }
  const MuestraArrastre& operator[](std::size_t i) const { return datos_[(inicio_ + i) % kCapacidad]; }

 private:
  std::array<MuestraArrastre, kCapacidad> datos_{};
  std::size_t inicio_ = 0, n_ = 0;
};

// Fling velocity in pixels per second from the motions of the last 100 ms before `now`; (0, 0) when
// none fall in that window or they span less than a millisecond.
std::pair<float, float> compute_drag_velocity(const AnilloArrastre& samples, window::Instant now);

// Two presses within 400 ms and 16 px (both inclusive); a `now` before the tap counts as 0 ms.
bool double_tap_qualifies(const std::optional<LastTap>& last, window::Instant now, double x, double y);

// The window library's logical key as the toolkit's key.
brisole_entrada::Key tecla_de_ventana(const window::KeyEvent& event);
// The toolkit's key event of a window key event, with the given modifiers.
brisole_entrada::KeyEvent evento_de_tecla(const window::KeyEvent& event, const brisole_entrada::Modifiers& modifiers);
// Whether a press of this key arms the runtime's own repeat.
bool tecla_repetible(const window::KeyEvent& event, const brisole_entrada::Modifiers& modifiers);

namespace eventloop::helpers {
// A character key whose text starts with `letter`, ASCII case ignored.
bool key_is_char(const brisole_entrada::Key& key, char letter);
// BRISOLE_DEBUG_KEY, read once per process: on unless unset, exactly "0" or not UTF-8.
bool debug_key_enabled();
// The debug line of one key event.
std::string depurar_tecla(const window::KeyEvent& event, const std::optional<brisole_entrada::Modifiers>& modifiers,
                          std::uint64_t epoch_ms);
}  // namespace eventloop::helpers

namespace eventloop::input {

// The tree pointer input searches: the overlay tree when there is one, else the main tree.
struct HitTree {
  std::span<const brisole_compositor::MountedNode> nodes;
  const brisole_layout::ComputedLayout* layout = nullptr;
  bool overlay = false;
};
HitTree hit_tree(const RenderCache& cache);

std::optional<ClickHit> lookup_click_hit(std::span<const brisole_compositor::MountedNode> nodes,
                                         const brisole_layout::ComputedLayout& layout, float x, float y);

// TELSO_CLICK_DIAG, read once per process: on when set to a UTF-8 value.
bool click_diag_enabled();
// The trace of one left press (the lines, without their line feeds).
std::vector<std::string> lineas_click_diag(const HitTree& tree, double x, double y, bool cache_vigente);

window::CursorShape cursor_shape(brisole_compositor::CursorKind kind);

// The pinch or rotation phase of the window library's phase.
brisole_compositor::GesturePhase fase_gesto(window::TouchPhase phase);
// 1 + delta for an update with a finite delta, else 1.
float escala_pinza(window::TouchPhase phase, double delta);
// Degrees to radians for an update with a finite delta, else 0.
float angulo_giro(window::TouchPhase phase, float degrees);

}  // namespace eventloop::input

namespace eventloop::helpers {
// The topmost pinch node of the cache's hit tree, with the point relative to its origin.
std::optional<std::tuple<brisole_compositor::GestureHandler, float, float>> scale_hit_from_cache(
    const RenderCache& cache, float x, float y);
}  // namespace eventloop::helpers

namespace eventloop::helpers {
// The node selectable with `key`: the overlay tree's first such node when it qualifies, else the
// main tree's first; a node qualifies with plain text (no coloured runs, no spans) and a rectangle.
std::optional<SelectableText> selectable_by_key(const RenderCache& cache, std::uint64_t key);
// The plain selectable node of `node` with its rectangle, or none when it does not qualify.
std::optional<SelectableText> como_seleccionable(const brisole_compositor::MountedNode& node,
                                                 const brisole_layout::ComputedLayout& layout);
// The node's text laid out as the frame paints it: `width` + 1 wide, unbounded when it does not wrap.
text::Layout build_selectable_layout(brisole_text::Typesetter& typesetter, const SelectableText& selectable, float width);
// Where the frame draws that layout (its top-left corner), as the paint places the node's text.
geometry::Point selectable_origin(const SelectableText& selectable, const text::Layout& layout);
// The selected part of `content`; none when the range falls outside it or off character boundaries.
std::optional<std::string> selection_text(const text::Selection& selection, std::string_view content);
// Puts the text on the system clipboard; errors are ignored.
void copy_to_clipboard(std::string_view text);
}  // namespace eventloop::helpers

}  // namespace brisole_ui
