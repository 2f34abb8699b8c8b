// The primary window's state apart from the application's model: window and GPU objects, the view
// engine's trees and caches, the render cache the input handlers hit-test against, and the input
// state. It holds no application type, so the whole frame pipeline after the view calls is
// ordinary code compiled once; `RuntimeState<App>` adds the model.
#pragma once

#include <chrono>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "brisole_compositor/anim.h"
#include "brisole_compositor/cache.h"
#include "brisole_compositor/hero.h"
#include "brisole_compositor/layout_builder.h"
#include "brisole_compositor/memo.h"
#include "brisole_compositor/mount.h"
#include "brisole_compositor/retenido.h"
#include "brisole_compositor/ripple.h"
#include "brisole_layout/layout_tree.h"
#include "brisole_raster/renderer.h"
#include "brisole_ui/a11y.h"
#include "brisole_ui/gpu.h"
#include "brisole_ui/input.h"
#include "brisole_ui/memo.h"
#include "brisole_ui/perf.h"
#include "brisole_ui/vigia.h"
#include "scene/raster.h"
#include "scene/scene.h"
#include "window/window.h"

namespace brisole_text {
class Typesetter;
}

namespace brisole_compositor::sugerencia {
class DetectorBoundaries;
}

namespace brisole_ui {

using brisole_compositor::Mounted;
using brisole_layout::ComputedLayout;

struct OverlayCache {
  std::optional<std::size_t> hover;
  Mounted tree;
  ComputedLayout layout;
};

// The last full frame: what input handling hit-tests between frames.
struct RenderCache {
  std::optional<std::size_t> pressed;
  std::optional<OverlayCache> overlay;
  Mounted main;
  ComputedLayout layout;
  // The node of the main tree that would take the payload of the drag in progress.
  std::optional<std::size_t> drop_target;
};

struct PrevFrame {
  std::uint32_t width = 0, height = 0;
  std::uint8_t animating = 0;
  std::uint8_t rippling = 0;
  std::uint8_t overlay_shown = 0;
  // 1: GPU commands were recorded; 2: no full frame since the GPU objects were built.
  std::uint8_t gpu_work = 2;
};

struct SceneRecord {
  std::uint64_t fingerprint = 0;
  std::uint32_t width = 0, height = 0;
  bool operator==(const SceneRecord&) const = default;
};

// A drag in progress; `source` (the pressed node of the hit tree) is set once the press became a drag.
struct DragState {
  enum class Kind : std::uint8_t { Plain, At, Fling };
  std::optional<std::size_t> source;
  Kind kind = Kind::Plain;
  brisole_compositor::DragHandler plain;
  brisole_compositor::DragPointHandler at;  // the At or Fling handler
  float press_x = 0.0f, press_y = 0.0f;     // the local press point of an At drag
  double last_x = 0.0, last_y = 0.0;
  std::optional<std::uint64_t> payload;
  AnilloArrastre samples;  // motions of a fling drag
};

struct PendingClick {
  brisole_compositor::OptMsg msg;
  std::optional<window::Instant> deadline;
  double x = 0.0, y = 0.0;
  bool released = false;
};

struct LastTap {
  window::Instant at{};
  double x = 0.0, y = 0.0;
};

struct PendingLongPress {
  brisole_compositor::OptMsg msg;
  brisole_compositor::PointHandler handler;  // called with `args` when set
  std::array<float, 4> args{};
  window::Instant deadline{};
  double x = 0.0, y = 0.0;
};

struct KeyRepeat {
  window::Instant deadline{};
  window::KeyEvent event;
  bool due = false;
};

using Modifiers = brisole_entrada::Modifiers;

// What `handle_redraw` does first.
enum class Rapido : std::uint8_t { NoAplica, Presentado, Abandonado, DeviceLost };
enum class Adquisicion : std::uint8_t { Lista, Terminada };

// Runtime settings a test may change; the defaults are the environment's.
struct Ajustes {
  bool perf = false;                         // BRISOLE_PERF
  std::optional<std::uint64_t> perf_every;   // frames between performance lines
  std::optional<std::uint64_t> boundary_hint;  // BRISOLE_BOUNDARY_HINT
  bool a11y = false;                         // publish the tree on the desktop's accessibility bus
  bool raster_entero = false;  // every full frame drawn and uploaded whole: the benchmarks' baseline
  static Ajustes del_entorno();
};

class EstadoBase {
 public:
  EstadoBase(std::shared_ptr<window::Window> window, std::unique_ptr<gpu::Device> device,
             std::unique_ptr<gpu::Surface> surface, brisole_raster::Renderer renderer, Reloj reloj, Ajustes ajustes);
  ~EstadoBase();
  EstadoBase(const EstadoBase&) = delete;
  EstadoBase& operator=(const EstadoBase&) = delete;

  // Drops the render cache so that the next redraw is a full frame; keeps its main tree and
  // layout for the next retained mount.
  void invalidar_render();

  // The fast re-present path: the scene of the last full frame, presented again.
  Rapido intentar_rapido();
  // Acquires the full frame's target, applying the failure policy; on `Lista`, `frame_size` holds W, H.
  Adquisicion adquirir();
  // The full frame from the built views on: mount, layout, memo grafts, paint, raster, upload,
  // present, measurements, render cache.
  void cuadro_completo(View main, std::optional<View> overlay, window::Instant now);
  // Sizes of the layout builders of `view` laid out at (width, height); empty when it has none.
  std::vector<brisole_compositor::layout_builder::Constraint> restricciones_builders(View view, float width,
                                                                                   float height);
  // After the frame: the pending wheel delta to replay, if any.
  std::optional<std::pair<float, float>> tomar_wheel_pendiente();
  // The render cache input builds from the given views at the window's size, without painting:
  // false, with one notice, when a layout fails; then there is no tree for this event.
  bool construir_cache(View main, std::optional<View> overlay, float width, float height);
  // The click target in trees built for this lookup alone (the render cache stays absent).
  std::optional<ClickHit> click_en_arboles_frescos(View main, std::optional<View> overlay, float width, float height,
                                                  float x, float y);
  // The window's new physical size.
  void redimensionar(std::uint32_t width, std::uint32_t height);

  // Paints the highlight of the pointer text selection into `scene`.
  void pintar_seleccion(scene::Scene& scene, std::span<const brisole_compositor::MountedNode> nodes,
                        const brisole_layout::ComputedLayout& layout);
  window::Instant ahora() const { return reloj_(); }
  const Reloj& reloj() const { return reloj_; }
  brisole_text::Typesetter& typesetter() { return *typesetter_; }

  // Window and GPU.
  std::shared_ptr<window::Window> window;
  std::unique_ptr<gpu::Device> device;
  std::unique_ptr<gpu::Surface> surface;
  brisole_raster::Renderer renderer;
  scene::Scene main_scene;
  std::optional<SceneRecord> last_scene_fingerprint;
  std::uint32_t acquire_failures = 0;
  bool device_lost = false;
  gpu::FrameSize frame_size;

  // View engine.
  std::unique_ptr<brisole_text::Typesetter> typesetter_;
  brisole_layout::LayoutTree main_layout_tree;
  brisole_layout::LayoutTree overlay_layout_tree;
  brisole_compositor::RepaintCache repaint_cache;
  brisole_compositor::anim::AnimRegistry anim;
  brisole_compositor::anim::SizeAnimRegistry size_anim;
  brisole_compositor::hero::HeroRegistry hero;
  brisole_compositor::ripple::RippleRegistry ripples;
  std::unique_ptr<brisole_compositor::sugerencia::DetectorBoundaries> detector;
  MemoRegistry memo;

  // Render cache and the storage the next frame recycles.
  std::optional<RenderCache> render_cache;
  std::optional<Mounted> spare_main;
  std::optional<ComputedLayout> layout_recycle;
  std::optional<brisole_compositor::render::retenido::RetainedLayout> retained;
  PrevFrame prev_frame;

  // Input.
  std::optional<std::size_t> hovered;
  std::optional<std::uint64_t> focused;
  double cursor_x = 0.0, cursor_y = 0.0;
  Modifiers modifiers;
  std::optional<DragState> drag;
  std::optional<TextSelection> selection;
  std::optional<LastTap> last_tap;
  std::optional<PendingClick> pending_click;
  std::optional<PendingLongPress> pending_long_press;
  std::optional<KeyRepeat> key_repeat;
  std::optional<std::pair<float, float>> pending_wheel;
  bool os_repeat = false;
  bool last_fullscreen = false;

  // The accessibility bridge's adapter of this window; none when no bus is there.
  std::unique_ptr<a11y::Adaptador> a11y_adapter;

  // Measurements of the last full frame (filled when the report is on).
  Ajustes ajustes;
  eventloop::perf::Medicion medicion;
  std::uint64_t cuadros_completos = 0;

 private:
  void raster_y_subir();
  // The overlay painted and rasterized on its own, into the frame's second target.
  void rasterizar_overlay(const OverlayCache& overlay);

  Reloj reloj_;
  scene::Scene over_scene_;  // the over-layers of the last full frame, kept to reuse its storage
  scene::Scene overlay_scene_;  // the overlay when it has a target of its own, likewise
  std::vector<std::uint8_t> overlay_raster_;
  std::optional<brisole_raster::Renderer> overlay_renderer_;
  scene::KeptFrame raster_;  // the last raster, drawn again where the next scene differs
  std::optional<SceneRecord> raster_de_;  // the scene and size `raster_` holds
  std::vector<brisole_compositor::render::memo::MemoBuilderEntry> builders_;
};

}  // namespace brisole_ui
