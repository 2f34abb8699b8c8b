/*
 * Runs one window's frames: EstadoBase owns the window, GPU device, surface, rasterizer and
 * typesetter, plus the state kept from frame to frame. adquirir must return Lista before
 * cuadro_completo, which relies on the frame_size and medicion it sets. cuadro_completo then
 * mounts the view against the previous tree, lays it out, animates, paints, rasterizes only a
 * changed scene, runs the GPU passes and presents. At the end it leaves a RenderCache and a
 * PrevFrame behind. intentar_rapido acquires on its own and, when those show a still frame at the
 * same size, presents the kept raster without mounting or painting. invalidar_render forbids that
 * shortcut but keeps the tree and layout so they can be recycled.
 */
#include "brisole_ui/estado.h"

#include "brisole_ui/texto.h"

#include <algorithm>
#include <variant>

#include "base/fatal.h"
#include "brisole_compositor/capas.h"
#include "brisole_compositor/census.h"
#include "brisole_compositor/hit.h"
#include "brisole_compositor/paint.h"
#include "brisole_compositor/sugerencia.h"
#include "brisole_hal/aviso.h"
#include "brisole_hal/pasos.h"
#include "brisole_hal/switches.h"
#include "brisole_raster/huella.h"
#include "brisole_text/typesetter.h"
#include "brisole_ui/eventloop.h"

namespace brisole_ui {

namespace hit = brisole_compositor::render::hit;
namespace perf = eventloop::perf;

namespace {

// Consecutive acquire failures other than occlusion or device loss: the first kFallosAviso are
// reported, and reaching kFallosRehacer flags device loss so the GPU stack is rebuilt.
constexpr std::uint32_t kFallosAviso = 3;
constexpr std::uint32_t kFallosRehacer = 8;
const scene::Color kNegro{0.0f, 0.0f, 0.0f, 1.0f};
const scene::Color kTransparente{0.0f, 0.0f, 0.0f, 0.0f};

// A difference clamped at zero, so a later snapshot that reads below an earlier one gives 0
// instead of wrapping: saturating(5, 7) is 0.
std::uint64_t saturating(std::uint64_t later, std::uint64_t earlier) { return later > earlier ? later - earlier : 0; }

// A node needs the GPU passes when it has a backdrop blur, any effect or a GPU painter.
bool usa_gpu(const brisole_compositor::MountedNode& n) {
  return n.backdrop_blur || !n.effects.empty() || static_cast<bool>(n.paint_gpu);
}

// The mounted nodes as the GPU passes see them: subtree, rectangle, blur, effects, painter.
std::vector<brisole_hal::NodoGpu> nodos_gpu(const Mounted& mounted, const ComputedLayout& layout) {
  // One entry per mounted node at the same index, so the pass plan can refer to nodes by position.
  // A node with no computed rectangle keeps the default rect.
  std::vector<brisole_hal::NodoGpu> out(mounted.nodes.size());
  for (std::size_t i = 0; i < mounted.nodes.size(); ++i) {
    const brisole_compositor::MountedNode& n = mounted.nodes[i];
    brisole_hal::NodoGpu& g = out[i];
    g.subtree_end = static_cast<std::uint32_t>(n.subtree_end);
    if (auto r = layout.get(n.layout_node)) g.rect = brisole_hal::RectF{r->x, r->y, r->width, r->height};
    g.backdrop_blur = n.backdrop_blur;
    for (const brisole_compositor::Effect& e : n.effects) {
      brisole_hal::EfectoGpu efecto;
      if (const auto* blur = std::get_if<brisole_compositor::Effect::Blur>(&e.payload)) {
        efecto = {brisole_hal::EfectoGpu::Kind::Blur, blur->radius, {}};
      } else if (const auto* filter = std::get_if<brisole_compositor::Effect::ColorFilter>(&e.payload)) {
        efecto = {brisole_hal::EfectoGpu::Kind::ColorFilter, 0.0f, filter->matrix};
      } else {
        // Any payload that is neither Blur nor ColorFilter is passed on as a DropShadow with
        // default parameters.
        efecto.kind = brisole_hal::EfectoGpu::Kind::DropShadow;
      }
      g.efectos.push_back(efecto);
    }
    g.pintor_gpu = static_cast<bool>(n.paint_gpu);
  }
  return out;
}

// The highlight of the pointer text selection over its node, laid out as the paint lays it out.
void pintar_seleccion_en(scene::Scene& scene, const std::optional<TextSelection>& selection,
                         std::span<const brisole_compositor::MountedNode> nodes,
                         const brisole_layout::ComputedLayout& layout, brisole_text::Typesetter& typesetter) {
  // Only the first node whose selectable key matches is painted, then the loop stops. If that node
  // cannot be read as selectable, nothing is drawn.
  if (!selection) return;
  for (const auto& node : nodes) {
    if (node.selectable != selection->key) continue;
    auto sel = eventloop::helpers::como_seleccionable(node, layout);
    if (!sel) return;
    // The selection rectangles are in the text layout's own space; the selectable origin shifts
    // them into scene coordinates.
    const text::Layout l = eventloop::helpers::build_selectable_layout(typesetter, *sel, sel->width);
    const geometry::Point o = eventloop::helpers::selectable_origin(*sel, l);
    // A fixed color with alpha 80/255, so the selected text stays visible through the highlight.
    const scene::Color color{86.0f / 255.0f, 148.0f / 255.0f, 246.0f / 255.0f, 80.0f / 255.0f};
    for (const text::Rect& r : selection->selection.geometry(l))
      scene.fill(geometry::FillRule::NonZero, geometry::Affine::identity(), color, std::nullopt,
                 geometry::Rect{o.x + r.x0, o.y + r.y0, o.x + r.x1, o.y + r.y1});
    return;
  }
}

}  // namespace

void EstadoBase::pintar_seleccion(scene::Scene& scene, std::span<const brisole_compositor::MountedNode> nodes,
                                  const brisole_layout::ComputedLayout& layout) {
  pintar_seleccion_en(scene, selection, nodes, layout, *typesetter_);
}

Ajustes Ajustes::del_entorno() {
  Ajustes a;
  // Perf sampling is on exactly when perf::interval yields an interval. Accessibility is always on
  // in settings built here.
  a.perf_every = perf::interval();
  a.perf = a.perf_every.has_value();
  a.boundary_hint = perf::boundary_hint();
  a.a11y = true;
  return a;
}

EstadoBase::EstadoBase(std::shared_ptr<window::Window> window_, std::unique_ptr<gpu::Device> device_,
                       std::unique_ptr<gpu::Surface> surface_, brisole_raster::Renderer renderer_, Reloj reloj,
                       Ajustes ajustes_)
    : window(std::move(window_)),
      device(std::move(device_)),
      surface(std::move(surface_)),
      renderer(std::move(renderer_)),
      typesetter_(std::make_unique<brisole_text::Typesetter>()),
      ajustes(ajustes_),
      reloj_(std::move(reloj)) {
  // The boundary detector exists only with boundary_hint; cuadro_completo checks it for null
  // before every use.
  if (ajustes.boundary_hint) detector = std::make_unique<brisole_compositor::sugerencia::DetectorBoundaries>();
}

EstadoBase::~EstadoBase() {
  // The window goes as soon as nothing presents to it, before the device: releasing the device
  // ends the GPU instance, which waits for the driver's threads, and a closed window must not stay
  // on screen meanwhile.
  surface.reset();
  window.reset();
}

// The cache goes, so intentar_rapido declines until the next full frame. Its mounted tree and
// layout move to spare_main and layout_recycle, where cuadro_completo picks them up for recycling.
void EstadoBase::invalidar_render() {
  std::optional<RenderCache> cache = std::exchange(render_cache, std::nullopt);
  if (!cache) return;
  spare_main = std::move(cache->main);
  layout_recycle = std::move(cache->layout);
}

// Only the surface is resized; the new size takes effect at the next acquire. With no surface the
// call does nothing.
void EstadoBase::redimensionar(std::uint32_t width, std::uint32_t height) {
  if (surface) surface->resize(width, height);
}

std::optional<std::pair<float, float>> EstadoBase::tomar_wheel_pendiente() {
  // Hands back the pending wheel delta and clears it, so each scroll is consumed once.
  return std::exchange(pending_wheel, std::nullopt);
}

Rapido EstadoBase::intentar_rapido() {
  const gpu::FrameSize configured = surface->configured();
  // The fast path needs a cached full frame, no drag or pending long press, and a last full frame
  // with no animation, ripple, overlay or GPU work. The surface must also still be configured at
  // that frame's size. Any miss returns NoAplica before anything is acquired.
  const bool ready = render_cache && !drag && !pending_long_press && prev_frame.animating == 0 &&
                     prev_frame.rippling == 0 && prev_frame.overlay_shown == 0 && prev_frame.gpu_work == 0 &&
                     prev_frame.width == configured.width && prev_frame.height == configured.height;
  if (!ready) return Rapido::NoAplica;
  last_scene_fingerprint.reset();
  perf::RETENIDOS.fetch_add(1);
  auto acquired = surface->acquire();
  if (!acquired) {
    // Device loss is returned on its own so the caller can rebuild the GPU stack. Any other
    // acquire error abandons the frame.
    if (acquired.error().kind == brisole_hal::SurfaceError::Kind::DeviceLost) {
      device_lost = true;
      return Rapido::DeviceLost;
    }
    return Rapido::Abandonado;
  }
  frame_size = *acquired;
  // Only the size of this record is compared; its zero fingerprint is never stored.
  const SceneRecord wanted{0, frame_size.width, frame_size.height};
  // The kept raster is the main scene's as long as it was made at this size.
  std::span<const scene::PixelRect> changed;
  // The raster is redrawn only when its recorded size differs from the acquired frame; main_scene
  // still holds the last full frame's paint. Otherwise changed stays empty.
  if (!raster_de_ || raster_de_->width != wanted.width || raster_de_->height != wanted.height) {
    auto drawn = renderer.render_kept(main_scene, kNegro, frame_size.width, frame_size.height, raster_);
    // A failed raster clears its record, so the next frame redraws in full, and the acquired frame
    // is dropped rather than presented.
    if (!drawn) {
      raster_de_.reset();
      surface->drop_frame();
      return Rapido::Abandonado;
    }
    changed = *drawn;
    raster_de_ = SceneRecord{brisole_raster::huella::huella_escena(main_scene), frame_size.width, frame_size.height};
  }
  if (!surface->upload_changed(raster_.pixels(), changed)) {
    surface->drop_frame();
    return Rapido::Abandonado;
  }
  eventloop::timing_primer_present();
  eventloop::notificar_present(*window);
  surface->present();
  // Stamps the end of this present, so the next adquirir measures the gap between frames from
  // here.
  if (ajustes.perf) perf::fin_previo() = reloj_();
  return Rapido::Presentado;
}

Adquisicion EstadoBase::adquirir() {
  // Every call clears the last frame's measurements, so a frame without perf carries no stale
  // timestamps.
  medicion = {};
  if (ajustes.perf) {
    const window::Instant t0 = reloj_();
    medicion.entre_us = perf::micros(perf::fin_previo(), t0);
    medicion.t0 = t0;
  }
  auto acquired = surface->acquire();
  if (!acquired) {
    const brisole_hal::SurfaceError& e = acquired.error();
    switch (e.kind) {
      // Occlusion skips the frame without a redraw request and without joining the failure streak.
      case brisole_hal::SurfaceError::Kind::Occluded:
        perf::OCLUIDOS.fetch_add(1);
        return Adquisicion::Terminada;
      case brisole_hal::SurfaceError::Kind::DeviceLost:
        device_lost = true;
        return Adquisicion::Terminada;
      default: {
        // With kFallosAviso 3 and kFallosRehacer 8: failures 1 to 3 are logged, 1 to 7 request a
        // redraw to retry, and the 8th resets the streak and flags device loss.
        const std::uint32_t c = ++acquire_failures;
        if (c <= kFallosAviso) {
          eventloop::aviso_error(texto::format("brisole-ui: acquire falló ({}), salteo el frame ({}/{})", e.debug(), c,
                                             kFallosRehacer));
        }
        if (c < kFallosRehacer) {
          window->request_redraw();
          return Adquisicion::Terminada;
        }
        eventloop::aviso_error(texto::format("brisole-ui: {} acquire fallidos seguidos (último: {}) → rehago el stack GPU",
                                           kFallosRehacer, e.debug()));
        acquire_failures = 0;
        device_lost = true;
        return Adquisicion::Terminada;
      }
    }
  }
  // Any successful acquire ends the failure streak.
  acquire_failures = 0;
  frame_size = *acquired;
  if (ajustes.perf) {
    const window::Instant t = reloj_();
    medicion.acquire_us = perf::micros(medicion.t0, t);
    perf::set_tam_view(sizeof(View));
    // The view phase is timed from the end of the acquire, so the caller's building of the view
    // counts as view time.
    medicion.t_view = t;
    medicion.a_view = perf::snapshot();
  }
  return Adquisicion::Lista;
}

void EstadoBase::rasterizar_overlay(const OverlayCache& overlay) {
  // The overlay tree is painted alone into its own scene and rasterized on a transparent
  // background at frame size. That buffer is then uploaded as the auxiliary target the GPU
  // composites last.
  overlay_scene_.reset();
  brisole_compositor::render::rango::paint_range(overlay_scene_, overlay.tree.nodes, overlay.layout, *typesetter_,
                                                 overlay.hover, std::nullopt, 0, overlay.tree.nodes.size(),
                                                 geometry::Affine::identity());
  // A renderer of its own: the main one forgets which of the main scene's images it has converted
  // whenever it draws a scene without them.
  if (!overlay_renderer_) {
    auto made = brisole_raster::Renderer::create();
    // Creation is tried again on the next overlay frame; until it succeeds, no overlay raster is
    // made or uploaded.
    if (!made) {
      eventloop::aviso_error("render overlay error: " + made.error().display());
      return;
    }
    overlay_renderer_.emplace(std::move(*made));
  }
  // A failure leaves the target with what it held: the composite still lays that over the frame.
  overlay_raster_.resize(std::size_t{frame_size.width} * frame_size.height * 4);
  auto drawn = overlay_renderer_->render_to_buffer(overlay_scene_, kTransparente, frame_size.width,
                                                   frame_size.height, overlay_raster_);
  if (!drawn) {
    eventloop::aviso_error("render overlay error: " + drawn.error().display());
    return;
  }
  if (auto uploaded = surface->upload_aux(overlay_raster_); !uploaded)
    eventloop::aviso_error("render overlay error: " + uploaded.error());
}

std::vector<brisole_compositor::layout_builder::Constraint> EstadoBase::restricciones_builders(View view, float width,
                                                                                             float height) {
  // The view is mounted and laid out in a throwaway tree at the given size, only to read the
  // constraints its memo builders receive. The main tree and caches are left untouched, and a
  // layout failure is fatal.
  brisole_layout::LayoutTree tree;
  brisole_compositor::Mounted mounted = brisole_compositor::render::montaje::mount(tree, std::move(view));
  brisole_layout::MeasureContext ctx{*typesetter_, mounted.texts, &mounted.intrinsic};
  auto layout = tree.compute_with_measure_reciclando(mounted.root, width, height, ctx, std::nullopt);
  if (!layout) base::fatal("layout");
  return brisole_compositor::layout_builder::collect_builder_constraints(mounted.nodes, *layout);
}

void EstadoBase::cuadro_completo(View main, std::optional<View> overlay, window::Instant now) {
  // `now` is the one instant of every animation step of the frame.
  const bool size_animating = brisole_compositor::anim::reconcile_size_anim(main, size_anim, now);
  const bool measuring = ajustes.perf;
  const float W = static_cast<float>(frame_size.width);
  const float H = static_cast<float>(frame_size.height);

  // The rest of the view phase: memo builders out of the tree, the census once.
  builders_.clear();
  // Builders are pulled from the view before mounting and resolved after layout, once their sizes
  // are known.
  brisole_compositor::render::memo::take_memo_builders(main, builders_);
  if (measuring) {
    if (perf::tomar_censo()) {
      brisole_compositor::CensusCounts counts;
      brisole_compositor::censo_rec(main, counts);
      perf::set_censo(counts.nodes, counts.with_rare);
    }
    medicion.t_mount = reloj_();
    medicion.a_mount = perf::snapshot();
  }

  // Mount, against the previous frame's tree.
  std::optional<Mounted> previous = std::exchange(spare_main, std::nullopt);
  if (!previous) {
    if (std::optional<RenderCache> cache = std::exchange(render_cache, std::nullopt)) {
      layout_recycle = std::move(cache->layout);
      previous = std::move(cache->main);
    }
  }
  const bool mount_reciclo = previous.has_value();
  // The retained state is always moved in and replaced by what the incremental mount returns.
  auto incremental = brisole_compositor::render::retenido::mount_incremental_reciclando(
      main_layout_tree, std::move(main), std::exchange(retained, std::nullopt), std::move(previous));
  retained = std::move(incremental.retained);
  Mounted mounted = std::move(incremental.mounted);
  if (measuring) {
    medicion.t_layout = reloj_();
    medicion.a_layout = perf::snapshot();
  }

  // Layout, then the memo grafts.
  const bool layout_reciclo = layout_recycle.has_value();
  brisole_layout::MeasureContext ctx{*typesetter_, mounted.texts, &mounted.intrinsic};
  // layout_recycle is consumed here whether or not it held anything.
  auto computed = main_layout_tree.compute_with_measure_reciclando(mounted.root, W, H, ctx,
                                                                   std::exchange(layout_recycle, std::nullopt));
  if (!computed) base::fatal("layout");
  ComputedLayout layout = std::move(*computed);
  // Memo grafts need the computed layout; builders_ is cleared afterwards so no builder outlives
  // its frame.
  resolver_memos(builders_, mounted, layout, *typesetter_, memo);
  builders_.clear();
  if (measuring) {
    medicion.t_anim = reloj_();
    medicion.a_anim = perf::snapshot();
  }

  // Animations, with the frame's one instant.
  const bool entering = anim.reconcile(mounted.nodes, now);
  anim.prepare_underlays(mounted.nodes, now);
  const bool flying = hero.reconcile(mounted.nodes, layout, now);
  const bool animating = size_animating || entering || flying;

  // Overlay layout: a full mount every frame.
  std::optional<OverlayCache> overlay_cache;
  if (overlay) {
    // The overlay tree is cleared and remounted each frame without recycling. Its hover is tested
    // only against the overlay's own nodes.
    overlay_layout_tree.clear();
    OverlayCache oc;
    oc.tree = brisole_compositor::render::montaje::mount(overlay_layout_tree, std::move(*overlay));
    brisole_layout::MeasureContext octx{*typesetter_, oc.tree.texts, &oc.tree.intrinsic};
    auto olayout = overlay_layout_tree.compute_with_measure_reciclando(oc.tree.root, W, H, octx, std::nullopt);
    if (!olayout) base::fatal("layout overlay");
    oc.layout = std::move(*olayout);
    oc.hover = hit::hit_test_pred(oc.tree.nodes, oc.layout, static_cast<float>(cursor_x),
                                  static_cast<float>(cursor_y), hit::HitKind::Hover);
    overlay_cache = std::move(oc);
  }

  // Hit tests for the paint.
  const float cx = static_cast<float>(cursor_x), cy = static_cast<float>(cursor_y);
  std::optional<std::size_t> main_hover;
  // While an overlay is shown, the main tree gets no hover, so nothing under the overlay lights
  // up.
  if (!overlay_cache) main_hover = hit::hit_test_pred(mounted.nodes, layout, cx, cy, hit::HitKind::Hover);
  // Only a drag that carries a payload has somewhere to drop it.
  std::optional<std::size_t> pressed;
  // During a payload drag, pressed is the drop target under the cursor rather than a pressed
  // control.
  if (drag && drag->payload) pressed = hit::hit_test_pred(mounted.nodes, layout, cx, cy, hit::HitKind::Drop);
  // GPU painters draw on the target after the main raster; an overlay that must lie above them is
  // rasterized on the frame's second target and composited after every other pass.
  const bool overlay_propio =
      overlay_cache && brisole_compositor::render::capas::has_gpu_painter(mounted.nodes);

  // Paint.
  main_scene.reset();
  brisole_compositor::render::cache::paint_cached(main_scene, mounted.nodes, layout, *typesetter_, main_hover, pressed,
                                                  repaint_cache);
  if (detector) {
    auto suggestions = detector->observar(mounted.nodes, layout, main_hover, pressed);
    perf::reportar_boundaries(suggestions);
  }
  brisole_compositor::anim::store_live_exits(anim, mounted.nodes, layout, *typesetter_);
  anim.replay_ghosts(main_scene, now, W, H);
  pintar_seleccion(main_scene, mounted.nodes, layout);
  const bool rippling = ripples.paint(main_scene, mounted.nodes, layout, now);
  // Without its own target, the overlay is painted into the main scene after selection and
  // ripples, so it lies above them.
  if (overlay_cache && !overlay_propio) {
    brisole_compositor::render::rango::paint_range(main_scene, overlay_cache->tree.nodes, overlay_cache->layout,
                                                   *typesetter_, overlay_cache->hover, std::nullopt, 0,
                                                   overlay_cache->tree.nodes.size(), geometry::Affine::identity());
  }
  if (measuring) {
    medicion.t_paint = reloj_();
    medicion.a_paint = perf::snapshot();
  }

  // Fingerprint and raster; the raster of an unchanged scene is kept.
  const SceneRecord record{brisole_raster::huella::huella_escena(main_scene), frame_size.width, frame_size.height};
  last_scene_fingerprint = record;
  bool raster_ok = true;
  std::span<const scene::PixelRect> changed;  // none while the kept raster shows this scene
  if (raster_de_ != record) {
    // With raster_entero, the kept raster is forgotten so render_kept redraws every pixel.
    if (ajustes.raster_entero) raster_.forget();
    auto drawn = renderer.render_kept(main_scene, kNegro, frame_size.width, frame_size.height, raster_);
    if (drawn) {
      raster_de_ = record;
      changed = *drawn;
    } else {
      // Clearing both records makes the next full frame redraw, and the next fast attempt redraw
      // before uploading.
      raster_ok = false;
      raster_de_.reset();
      last_scene_fingerprint.reset();
      eventloop::aviso_error("render error: " + drawn.error().display());
    }
  }
  if (measuring) medicion.t_raster = reloj_();

  // Upload (the frame still presents whatever its target holds when the raster failed).
  if (raster_ok) {
    // A failed upload clears the records, so the next frame redraws and uploads again instead of
    // trusting what the target holds.
    if (auto uploaded = surface->upload_changed(raster_.pixels(), changed); !uploaded) {
      raster_de_.reset();
      last_scene_fingerprint.reset();
      eventloop::aviso_error("render error: " + uploaded.error());
    }
  }
  // The overlay is rasterized after the main upload because it goes on a separate target.
  if (overlay_propio) rasterizar_overlay(*overlay_cache);

  // Over-layers and over painters: a scene of their own, cropped to the tiles they can touch, which
  // the GPU composites above every other pass (blurs, effects, GPU painters).
  namespace capas = brisole_compositor::render::capas;
  namespace over = brisole_raster::over;
  over_scene_.reset();
  bool over_pintadas = false;
  std::optional<over::Recorte> over_recorte;
  // Over painting runs only when either tree has an over painter and handle_redraw::over_off
  // leaves it enabled.
  if ((capas::has_over_painter(mounted.nodes) ||
       (overlay_cache && capas::has_over_painter(overlay_cache->tree.nodes))) &&
      !brisole_hal::handle_redraw::over_off()) {
    if (measuring) medicion.t_over = reloj_();
    auto caja = [](std::optional<capas::Caja> c) -> std::optional<over::Caja> {
      if (!c) return std::nullopt;
      return over::Caja{c->x0, c->y0, c->x1, c->y1};
    };
    std::optional<over::Caja> box = caja(capas::over_bbox(mounted.nodes, layout));
    if (overlay_cache) box = over::unir(box, caja(capas::over_bbox(overlay_cache->tree.nodes, overlay_cache->layout)));
    // The crop covers the union of both trees' over boxes. Painting is offset by the crop origin,
    // or by 0,0 when there is no crop, so the over scene starts at its top-left.
    over_recorte = over::recorte(box, frame_size.width, frame_size.height, brisole_hal::handle_redraw::over_fullframe());
    if (over_recorte && brisole_hal::handle_redraw::over_debug()) {
      brisole_hal::aviso::escribir(over::aviso_recorte(*over_recorte, frame_size.width, frame_size.height));
    }
    const float ox = over_recorte ? over_recorte->x0 : 0.0f, oy = over_recorte ? over_recorte->y0 : 0.0f;
    over_pintadas |= capas::paint_over_at(over_scene_, mounted.nodes, layout, *typesetter_, ox, oy);
    over_pintadas |= capas::paint_over_layers_at(over_scene_, mounted.nodes, layout, *typesetter_, main_hover, pressed,
                                                 ox, oy);
    if (overlay_cache) {
      over_pintadas |= capas::paint_over_at(over_scene_, overlay_cache->tree.nodes, overlay_cache->layout,
                                            *typesetter_, ox, oy);
      over_pintadas |= capas::paint_over_layers_at(over_scene_, overlay_cache->tree.nodes, overlay_cache->layout,
                                                   *typesetter_, overlay_cache->hover, std::nullopt, ox, oy);
    }
    if (measuring) medicion.t_over_painted = reloj_();
  }

  // GPU passes: backdrop blurs, effects and GPU painters of both trees, then the over-layers, in
  // one submission. Nothing is built or submitted for a frame without any.
  gpu::ResultadoPasos gpu_pasos;
  // GPU work exists when either tree has a node that needs it, or when something was painted in
  // the over scene.
  const bool main_gpu = std::any_of(mounted.nodes.begin(), mounted.nodes.end(), usa_gpu);
  const bool overlay_gpu = overlay_cache && std::any_of(overlay_cache->tree.nodes.begin(),
                                                        overlay_cache->tree.nodes.end(), usa_gpu);
  if (main_gpu || overlay_gpu || over_pintadas) {
    const std::vector<brisole_hal::NodoGpu> main_nodes = nodos_gpu(mounted, layout);
    const std::vector<brisole_hal::NodoGpu> overlay_nodes =
        overlay_cache ? nodos_gpu(overlay_cache->tree, overlay_cache->layout) : std::vector<brisole_hal::NodoGpu>{};
    const std::vector<brisole_hal::Paso> plan =
        brisole_hal::planificar_pasos(main_nodes, overlay_nodes, overlay_propio);
    brisole_hal::LlamadasPasos llamadas;
    // The painter callback captures this frame's locals by reference; it is called only inside
    // surface->pasos below. paso.arbol chooses which tree's node paints.
    llamadas.pintor = [&](const brisole_hal::PasoPintor& paso, brisole_compositor::GpuPaintContext& ctx) {
      const Mounted& tree = paso.arbol == brisole_hal::Arbol::Principal ? mounted : overlay_cache->tree;
      tree.nodes[paso.nodo].paint_gpu(ctx, brisole_compositor::NodeRect{paso.rect.x, paso.rect.y, paso.rect.width,
                                                                        paso.rect.height},
                                      frame_size.width, frame_size.height);
    };
    // Without GPU work, gpu_pasos keeps its default values, which the perf sample and prev_frame
    // read below.
    gpu_pasos =
        surface->pasos(plan, llamadas, gpu::OverLayers{over_pintadas ? &over_scene_ : nullptr, over_recorte});
  }
  if (measuring) medicion.t_submit = reloj_();

  eventloop::timing_primer_present();
  eventloop::notificar_present(*window);
  surface->present();
  cuadros_completos += 1;

  if (measuring) {
    medicion.t_present = reloj_();
    medicion.a_end = perf::snapshot();
    perf::FrameSample& s = medicion.sample;
    s = {};
    // Each phase runs from one timestamp to the next. For example, paint_us spans t_anim to
    // t_paint: animation reconcile, overlay layout and hit tests fall in the paint phase.
    s.view_us = perf::micros(medicion.t_view, medicion.t_mount);
    s.mount_us = perf::micros(medicion.t_mount, medicion.t_layout);
    s.layout_us = perf::micros(medicion.t_layout, medicion.t_anim);
    s.paint_us = perf::micros(medicion.t_anim, medicion.t_paint);
    s.raster_us = perf::micros(medicion.t_paint, medicion.t_raster);
    s.gpu_us = perf::micros(medicion.t_raster, medicion.t_submit);
    s.over_paint_us = perf::micros(medicion.t_over, medicion.t_over_painted);
    if (over_pintadas) {
      s.over_tex_us = perf::micros(gpu_pasos.over_tex);
      s.over_raster_us = perf::micros(gpu_pasos.over_raster);
      s.over_cache_hit = gpu_pasos.over_acierto ? 1 : 0;
    }
    s.submit_us = perf::micros(gpu_pasos.envio);
    s.present_us = perf::micros(medicion.t_submit, medicion.t_present);
    s.acquire_us = medicion.acquire_us;
    s.entre_us = medicion.entre_us;
    s.eventos_us = std::exchange(perf::otros(), 0.0);
    s.total_us = perf::micros(medicion.t_view, medicion.t_present);
    s.nodos = mounted.nodes.size();
    s.boundary_hits = repaint_cache.hits();
    s.boundary_miss = repaint_cache.misses();
    const perf::AllocSnapshot* marks[] = {&medicion.a_view, &medicion.a_mount, &medicion.a_layout, &medicion.a_anim,
                                          &medicion.a_paint};
    // Slot 0 is the whole frame, from the view mark to the end. Slots 1 to 4 are consecutive
    // marks, e.g. alloc_n[2] = a_layout.n − a_mount.n, the mount phase. Raster and later work
    // appear only in the total.
    s.alloc_n[0] = saturating(medicion.a_end.n, medicion.a_view.n);
    s.alloc_bytes[0] = saturating(medicion.a_end.bytes, medicion.a_view.bytes);
    for (std::size_t k = 1; k < 5; ++k) {
      s.alloc_n[k] = saturating(marks[k]->n, marks[k - 1]->n);
      s.alloc_bytes[k] = saturating(marks[k]->bytes, marks[k - 1]->bytes);
    }
    s.layout_reuso = incremental.reused ? 1 : 0;
    s.mount_reciclo = mount_reciclo ? 1 : 0;
    s.layout_reciclo = layout_reciclo ? 1 : 0;
    // The end of the previous frame is stamped before submitting, so the next adquirir measures
    // the time between frames from here.
    perf::fin_previo() = reloj_();
    perf::submit_con(s, ajustes.perf_every);
  }

  // Something still moving asks for the next frame; otherwise the loop sleeps.
  if (animating || rippling) window->request_redraw();
  // These flags are what intentar_rapido checks: any animation, ripple, overlay or GPU work in
  // this frame blocks the fast path next time.
  prev_frame = PrevFrame{frame_size.width, frame_size.height, static_cast<std::uint8_t>(animating ? 1 : 0),
                         static_cast<std::uint8_t>(rippling ? 1 : 0), static_cast<std::uint8_t>(overlay_cache ? 1 : 0),
                         static_cast<std::uint8_t>(gpu_pasos.trabajo ? 1 : 0)};
  // The mounted tree and layout move into the cache here and are not touched after this. The cache
  // is what intentar_rapido requires and what the next full frame recycles.
  render_cache = RenderCache{pressed, std::move(overlay_cache), std::move(mounted), std::move(layout), pressed};
}

}  // namespace brisole_ui
