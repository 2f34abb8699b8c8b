/*
 * Builds and runs the list of GPU passes for one frame from two flattened node trees, the main one
 * and the overlay. planificar_pasos fixes the order: the main tree's backdrop blurs, then its
 * effect passes, then paint callbacks for main nodes and then overlay nodes, then one over-layers
 * step, and a final overlay composite when the overlay has its own texture. ejecutar_pasos walks
 * that plan against a single command encoder. It sends each variant to the blur, color-filter or
 * overlay compositor, or to the caller's callbacks, and reports whether anything was recorded.
 * enviar_si_hay_trabajo then submits the encoder only when it was.
 */
#include "brisole_hal/pasos.h"

#include <algorithm>

namespace brisole_hal {

namespace {

// The next index after a node whose subtree is skipped; a malformed end never walks backwards.
std::size_t after_subtree(std::span<const NodoGpu> nodos, std::size_t i) {
  // For example, node 4 with subtree_end 0 yields 5, so the callers' while loops always advance
  // and end.
  return std::max<std::size_t>(nodos[i].subtree_end, i + 1);
}

// Appends one paint pass for each node that has both a GPU painter and a rect, in node order,
// keeping its index within its own tree. Unlike the collectors below, it never skips subtrees, so
// nested painters each get a pass.
void pintores(std::span<const NodoGpu> nodos, Arbol arbol, Destino destino, std::vector<Paso>& out) {
  for (std::size_t i = 0; i < nodos.size(); ++i) {
    if (nodos[i].pintor_gpu && nodos[i].rect) {
      out.push_back(PasoPintor{arbol, static_cast<std::uint32_t>(i), *nodos[i].rect, destino});
    }
  }
}

}  // namespace

// The three compositors are created in a fixed order, and the first failure's error is returned.
std::expected<Compositores, std::string> Compositores::create(const gpu::Device& device) {
  auto overlay = OverlayCompositor::create(device);
  if (!overlay) return std::unexpected(overlay.error());
  auto blur = BlurCompositor::create(device);
  if (!blur) return std::unexpected(blur.error());
  auto color_filter = ColorFilterCompositor::create(device);
  if (!color_filter) return std::unexpected(color_filter.error());
  return Compositores{std::move(*overlay), std::move(*blur), std::move(*color_filter)};
}

std::vector<PasoBlur> recoger_backdrop_blurs(std::span<const NodoGpu> nodos) {
  std::vector<PasoBlur> out;
  std::size_t i = 0;
  while (i < nodos.size()) {
    const NodoGpu& n = nodos[i];
    // A node needs a rect to count. A blur on a node without one is ignored, and its children are
    // still visited.
    if (n.backdrop_blur && n.rect) {
      out.push_back({*n.rect, *n.backdrop_blur});
      // Descendants of a blurred node are skipped, so a blur nested inside it yields no pass. For
      // example, with node 1 blurred and subtree_end 3, node 2 is never read and scanning resumes
      // at 3.
      i = after_subtree(nodos, i);
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<Paso> recoger_efectos(std::span<const NodoGpu> nodos) {
  std::vector<Paso> out;
  std::size_t i = 0;
  while (i < nodos.size()) {
    const NodoGpu& n = nodos[i];
    if (n.efectos.empty() || !n.rect) {
      ++i;
      continue;
    }
    // Each effect becomes a pass in the order listed; kinds other than Blur and ColorFilter add
    // nothing.
    for (const EfectoGpu& e : n.efectos) {
      if (e.kind == EfectoGpu::Kind::Blur) out.push_back(PasoBlur{*n.rect, e.sigma});
      if (e.kind == EfectoGpu::Kind::ColorFilter) out.push_back(PasoFiltro{*n.rect, e.matriz});
    }
    // The subtree is skipped even when no effect produced a pass, so effects nested under any node
    // with effects are never collected.
    i = after_subtree(nodos, i);
  }
  return out;
}

std::vector<Paso> planificar_pasos(std::span<const NodoGpu> principal, std::span<const NodoGpu> overlay,
                                   bool overlay_propio) {
  std::vector<Paso> plan;
  for (const PasoBlur& b : recoger_backdrop_blurs(principal)) plan.push_back(b);
  for (Paso& e : recoger_efectos(principal)) plan.push_back(std::move(e));
  pintores(principal, Arbol::Principal, Destino::Target, plan);
  // When the overlay is drawn into its own texture, its painters target Aux, and the PasoOverlay
  // added at the end later composites Aux onto the target.
  pintores(overlay, Arbol::Overlay, overlay_propio ? Destino::Aux : Destino::Target, plan);
  plan.push_back(PasoOverLayers{});
  if (overlay_propio) plan.push_back(PasoOverlay{});
  return plan;
}

bool ejecutar_pasos(std::span<const Paso> plan, const Hal& hal, Compositores& c, gpu::CommandEncoder& encoder,
                    const gpu::Texture& target, const gpu::Texture& aux, std::uint32_t width, std::uint32_t height,
                    const LlamadasPasos& llamadas) {
  bool trabajo = false;
  for (const Paso& paso : plan) {
    if (const auto* b = std::get_if<PasoBlur>(&paso)) {
      // |= keeps trabajo true once any pass has reported recording something.
      trabajo |= c.blur.blur(hal.device, hal.queue, encoder, target, width, height, b->rect, b->sigma);
    } else if (const auto* f = std::get_if<PasoFiltro>(&paso)) {
      trabajo |= c.color_filter.apply(hal.device, hal.queue, encoder, target, width, height, f->rect, f->matriz);
    } else if (const auto* p = std::get_if<PasoPintor>(&paso)) {
      // Without a paint callback, the pass is dropped and does not count as work.
      if (!llamadas.pintor) continue;
      brisole_compositor::GpuPaintContext ctx{hal.device, hal.queue, encoder,
                                              p->destino == Destino::Aux ? aux : target};
      llamadas.pintor(*p, ctx);
      // A paint callback always counts as work, since it reports nothing back.
      trabajo = true;
    } else if (std::holds_alternative<PasoOverLayers>(paso)) {
      if (llamadas.over_layers) trabajo |= llamadas.over_layers(encoder);
    } else if (std::holds_alternative<PasoOverlay>(paso)) {
      trabajo |= c.overlay.composite(hal.device, hal.queue, encoder, target, aux);
    }
  }
  return trabajo;
}

bool enviar_si_hay_trabajo(const Hal& hal, gpu::CommandEncoder&& encoder, bool trabajo) {
  if (!trabajo) return false;  // dropped unfinished: nothing reaches the queue
  auto submitted = hal.queue.submit(std::move(encoder));
  // A lost device is not reported as an uncaught error here; like any failed submit, it still
  // returns false.
  if (!submitted && submitted.error().kind != gpu::Error::Kind::DeviceLost) {
    reportar_error_no_capturado(submitted.error());
  }
  return submitted.has_value();
}

}  // namespace brisole_hal
