/*
 * Draws one frame of a secondary window. It acquires a surface frame, mounts the view into the
 * window's own layout tree, and lays it out at the frame's size. It then hit-tests the cursor for
 * hover and drop targets and paints the scene. The scene is rasterised on the CPU over black and
 * uploaded, after which GPU painters run in a submission of their own. The frame is presented, and
 * the mounted tree and layout are kept as the window's hit table for later events.
 */
#include "brisole_ui/secundaria.h"

#include <utility>

#include "base/fatal.h"
#include "brisole_compositor/hit.h"
#include "brisole_compositor/paint.h"
#include "brisole_hal/pasos.h"
#include "brisole_text/typesetter.h"
#include "brisole_ui/eventloop.h"

namespace brisole_ui {

namespace {
// Opaque black clear colour for the CPU raster.
const scene::Color kNegro{0.0f, 0.0f, 0.0f, 1.0f};
// Label passed with the GPU painter submission.
constexpr std::string_view kEtiquetaGpu = "brisole-ui-sec-gpu";
}  // namespace

// Each secondary window gets its own typesetter.
SecondaryState::SecondaryState(std::shared_ptr<window::Window> window_, std::unique_ptr<gpu::Surface> surface_,
                               std::uint64_t key_)
    : typesetter(std::make_unique<brisole_text::Typesetter>()),
      surface(std::move(surface_)),
      window(std::move(window_)),
      key(key_) {}

SecondaryState::~SecondaryState() = default;

DibujoSecundario dibujar_secundaria(SecondaryState& w, View view, brisole_raster::Renderer& renderer) {
  namespace hit = brisole_compositor::render::hit;
  auto acquired = w.surface->acquire();
  // Occluded skips quietly. Device loss asks for a redraw and reports it. Any other error
  // reconfigures at the configured size, asks for a redraw and skips.
  if (!acquired) {
    switch (acquired.error().kind) {
      case brisole_hal::SurfaceError::Kind::Occluded:
        return DibujoSecundario::Omitido;
      case brisole_hal::SurfaceError::Kind::DeviceLost:
        w.window->request_redraw();
        return DibujoSecundario::DeviceLost;
      default: {
        const gpu::FrameSize size = w.surface->configured();
        w.surface->resize(size.width, size.height);
        w.window->request_redraw();
        return DibujoSecundario::Omitido;
      }
    }
  }
  // Layout and raster use the acquired frame's size, not the window's.
  const std::uint32_t width = acquired->width, height = acquired->height;
  const float W = static_cast<float>(width), H = static_cast<float>(height);

  // Cleared every frame: unlike memo rebuilds, nothing from the previous tree is reused, and no
  // intrinsic sizes are passed.
  w.layout_tree.clear();
  Mounted mounted = brisole_compositor::render::montaje::mount(w.layout_tree, std::move(view));
  brisole_layout::MeasureContext ctx{*w.typesetter, mounted.texts, nullptr};
  auto computed = w.layout_tree.compute_with_measure_reciclando(mounted.root, W, H, ctx, std::nullopt);
  if (!computed) base::fatal("layout secundario");
  ComputedLayout layout = std::move(*computed);

  const float cx = static_cast<float>(w.cursor_x), cy = static_cast<float>(w.cursor_y);
  const std::optional<std::size_t> hovered = hit::hit_test_pred(mounted.nodes, layout, cx, cy, hit::HitKind::Hover);
  std::optional<std::size_t> drop;
  // Drop targets are looked up only while a drag carries a payload.
  if (w.drag && w.drag->payload) drop = hit::hit_test_pred(mounted.nodes, layout, cx, cy, hit::HitKind::Drop);

  w.scene.reset();
  // Paints every node, indices 0 to the end, with no transform.
  brisole_compositor::render::rango::paint_range(w.scene, mounted.nodes, layout, *w.typesetter, hovered, drop, 0,
                                                 mounted.nodes.size(), geometry::Affine::identity());

  // The picture: the scene over opaque black; a failed raster is reported and the frame presented.
  w.raster.resize(std::size_t{width} * height * 4);
  // Upload runs only when rasterising succeeded.
  if (auto drawn = renderer.render_to_buffer(w.scene, kNegro, width, height, w.raster); !drawn) {
    eventloop::aviso_error("render secundario error: " + drawn.error().display());
  } else if (auto uploaded = w.surface->upload(w.raster); !uploaded) {
    eventloop::aviso_error("render secundario error: " + uploaded.error());
  }

  // GPU painters of laid-out nodes, in tree order, in one submission of their own.
  std::vector<brisole_hal::Paso> plan;
  // Nodes with no GPU painter or no layout rect are left out of the plan.
  for (std::size_t i = 0; i < mounted.nodes.size(); ++i) {
    if (!mounted.nodes[i].paint_gpu) continue;
    if (auto r = layout.get(mounted.nodes[i].layout_node)) {
      plan.push_back(brisole_hal::PasoPintor{brisole_hal::Arbol::Principal, static_cast<std::uint32_t>(i),
                                             brisole_hal::RectF{r->x, r->y, r->width, r->height},
                                             brisole_hal::Destino::Target});
    }
  }
  if (!plan.empty()) {
    brisole_hal::LlamadasPasos llamadas;
    // Captures `mounted` by reference, so the plan must run before `mounted` is moved into the hit
    // table below.
    llamadas.pintor = [&](const brisole_hal::PasoPintor& paso, brisole_compositor::GpuPaintContext& gpu_ctx) {
      mounted.nodes[paso.nodo].paint_gpu(
          gpu_ctx, brisole_compositor::NodeRect{paso.rect.x, paso.rect.y, paso.rect.width, paso.rect.height}, width,
          height);
    };
    w.surface->pasos(plan, llamadas, gpu::OverLayers{}, kEtiquetaGpu);
  }

  // The loop is notified before the frame is presented.
  eventloop::notificar_present(*w.window);
  w.surface->present();
  // `mounted` and `layout` are moved here and must not be used after this line.
  w.hit = HitTable{std::move(mounted), std::move(layout)};
  return DibujoSecundario::Presentado;
}

}  // namespace brisole_ui
