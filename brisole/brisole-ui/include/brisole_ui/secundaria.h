// Secondary windows: further windows an application opens by key, each showing the tree its
// `view_window` answers for that key and feeding input back to the same model. A small version of
// the primary window: it draws on the primary window's device with the primary's scene renderer,
// on a surface, scene, typesetter and layout tree of its own; it has no over-layers, effect passes,
// repaint cache, animations, overlay tree, focus, text selection or accessibility, and every redraw
// mounts, lays out and paints the whole tree. Input between redraws hit-tests the last redraw's
// tree and layout (its hit table).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "brisole_raster/renderer.h"
#include "brisole_ui/estado.h"
#include "brisole_ui/gpu.h"
#include "scene/scene.h"
#include "window/window.h"

namespace brisole_text {
class Typesetter;
}

namespace brisole_ui {

// The tree and layout of a secondary window's last successful redraw.
struct HitTable {
  Mounted tree;
  ComputedLayout layout;
};

struct SecondaryState {
  SecondaryState(std::shared_ptr<window::Window> window, std::unique_ptr<gpu::Surface> surface, std::uint64_t key);
  ~SecondaryState();
  SecondaryState(const SecondaryState&) = delete;
  SecondaryState& operator=(const SecondaryState&) = delete;

  std::optional<std::size_t> hovered;
  std::unique_ptr<brisole_text::Typesetter> typesetter;
  std::optional<DragState> drag;
  scene::Scene scene;
  brisole_layout::LayoutTree layout_tree;
  std::unique_ptr<gpu::Surface> surface;
  std::optional<HitTable> hit;
  std::shared_ptr<window::Window> window;
  std::uint64_t key = 0;
  double cursor_x = 0.0, cursor_y = 0.0;  // physical pixels; (0, 0) until the first move
  Modifiers modifiers;
  std::vector<std::uint8_t> raster;  // the frame's CPU raster, kept for the next redraw
};

// How a redraw ended. `DeviceLost` asks the caller to mark the primary window's device lost and
// redraw it (the window itself has already asked for another redraw).
enum class DibujoSecundario : std::uint8_t { Presentado, Omitido, DeviceLost };

// Draws one frame of `w` from `view` with the primary window's scene renderer: acquire, mount,
// layout, hover and drop target at the cursor, paint over opaque black, raster, upload, GPU
// painters, present; then the frame's tree becomes the hit table. A failed acquire draws nothing:
// an occluded window waits, a lost device is handed back, any other failure reconfigures the
// surface at its size and asks for another redraw.
DibujoSecundario dibujar_secundaria(SecondaryState& w, View view, brisole_raster::Renderer& renderer);

}  // namespace brisole_ui
