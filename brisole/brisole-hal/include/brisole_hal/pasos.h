// The GPU passes of one full frame, in the order they are recorded: backdrop
// blurs, node effects, GPU painters of the main and the overlay tree, the
// over-layers, and the overlay's own target laid over everything. The plan is
// a plain function of the frame's nodes; running it records every pass into
// one encoder, which is submitted only when something was recorded.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "brisole_hal/hal.h"
#include "brisole_hal/pasadas.h"
#include "gpu/gpu.h"

namespace brisole_compositor {

// What a GPU painter of the view tree draws with. The painter records into
// the frame's encoder; the rectangle and target size come as its arguments.
struct GpuPaintContext {
  const gpu::Device& device;
  const gpu::Queue& queue;
  gpu::CommandEncoder& encoder;
  const gpu::Texture& target;
};

}  // namespace brisole_compositor

namespace brisole_hal {

// One effect of a node's list as the passes see it; drop shadows are drawn
// by the paint pass and skipped here.
struct EfectoGpu {
  enum class Kind : std::uint8_t { Blur, ColorFilter, DropShadow };
  Kind kind = Kind::Blur;
  float sigma = 0.0f;              // Blur
  std::array<float, 20> matriz{};  // ColorFilter, row-major 4 × 5
};

// One mounted node as the passes see it (pre-order; its subtree is the range
// [index, subtree_end)).
struct NodoGpu {
  std::uint32_t subtree_end = 0;
  std::optional<RectF> rect;  // none: the node has no layout rectangle
  std::optional<float> backdrop_blur;
  std::vector<EfectoGpu> efectos;
  bool pintor_gpu = false;
};

enum class Arbol : std::uint8_t { Principal, Overlay };
// The frame's main target, or its second one where the overlay is rasterized on its own.
enum class Destino : std::uint8_t { Target, Aux };

struct PasoBlur {
  RectF rect;
  float sigma = 0.0f;
};
struct PasoFiltro {
  RectF rect;
  std::array<float, 20> matriz{};
};
struct PasoPintor {
  Arbol arbol = Arbol::Principal;
  std::uint32_t nodo = 0;
  RectF rect;
  Destino destino = Destino::Target;
};
struct PasoOverLayers {};
struct PasoOverlay {};
using Paso = std::variant<PasoBlur, PasoFiltro, PasoPintor, PasoOverLayers, PasoOverlay>;

// Backdrop blurs in pre-order; a blurred node's subtree is skipped, so only
// the outermost of nested blurs counts. A node without a rectangle is passed
// and its children are still looked at.
std::vector<PasoBlur> recoger_backdrop_blurs(std::span<const NodoGpu> nodos);
// Blur and colour-filter effects in pre-order, each with its node's
// rectangle, in list order; a node with effects has its subtree skipped.
std::vector<Paso> recoger_efectos(std::span<const NodoGpu> nodos);

// The whole frame: blurs, effects, main painters, overlay painters (into the
// overlay's own target when it has one), the over-layers, then the overlay
// composite when the overlay has its own target.
std::vector<Paso> planificar_pasos(std::span<const NodoGpu> principal, std::span<const NodoGpu> overlay,
                                   bool overlay_propio);

// The three passes of one window, made together on one device (at start-up
// and again after every rebuild of the GPU stack).
struct Compositores {
  OverlayCompositor overlay;
  BlurCompositor blur;
  ColorFilterCompositor color_filter;

  // The overlay blending is read from BRISOLE_OVERLAY_BLEND now.
  static std::expected<Compositores, std::string> create(const gpu::Device& device);
};

// What the runtime supplies: the node's painter call, and the over-layer pass
// (which answers whether it recorded commands).
struct LlamadasPasos {
  std::function<void(const PasoPintor&, brisole_compositor::GpuPaintContext&)> pintor;
  std::function<bool(gpu::CommandEncoder&)> over_layers;
};

// Records the plan into `encoder` over the frame's two W × H targets and
// answers the GPU-work mark: whether any pass recorded a command.
bool ejecutar_pasos(std::span<const Paso> plan, const Hal& hal, Compositores& compositores,
                    gpu::CommandEncoder& encoder, const gpu::Texture& target, const gpu::Texture& aux,
                    std::uint32_t width, std::uint32_t height, const LlamadasPasos& llamadas);

// Submits the encoder when the mark is set, drops it otherwise; answers whether it submitted.
bool enviar_si_hay_trabajo(const Hal& hal, gpu::CommandEncoder&& encoder, bool trabajo);

inline constexpr std::string_view kEncoderLabel = "brisole-ui-gpu-paint";

}  // namespace brisole_hal
