// The over-layer pass's GPU half: the over-layers of a frame, already painted
// into their own scene, are rasterized into a scratch texture cropped to
// their bounding box (snapped out to 32-pixel tiles) and composited over the
// frame's main target. The scratch outlives the frame and is not rasterized
// again while the scene's fingerprint and the crop size stay the same.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brisole_hal/hal.h"
#include "brisole_hal/pasadas.h"
#include "brisole_raster/renderer.h"
#include "gpu/gpu.h"
#include "scene/scene.h"

namespace brisole_raster::over {

// A bounding box (x0, y0, x1, y1) in frame pixels.
struct Caja {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// The union of two optional boxes, per component; a NaN component of one box
// is taken from the other.
std::optional<Caja> unir(const std::optional<Caja>& a, const std::optional<Caja>& b);

// The crop (x0, y0, width, height) of the scratch in frame pixels.
struct Recorte {
  float x0 = 0.0f, y0 = 0.0f, width = 0.0f, height = 0.0f;
  friend bool operator==(const Recorte&, const Recorte&) = default;
};

// The box snapped out to 32-pixel tiles and cut to the W × H frame; none with
// `fullframe`, without a box, or when nothing is left.
std::optional<Recorte> recorte(const std::optional<Caja>& caja, std::uint32_t width, std::uint32_t height,
                               bool fullframe);

// "[over] recorte …": the crop notice of the diagnostics.
std::string aviso_recorte(const Recorte& recorte, std::uint32_t width, std::uint32_t height);

// The scratch size: the crop's, or the frame's without one; each at least 1.
std::array<std::uint32_t, 2> tamano_scratch(const std::optional<Recorte>& recorte, std::uint32_t width,
                                            std::uint32_t height);

// An f32 as the diagnostics print it: the shortest text that reads back to
// the same value, never in exponent form ("1", "0.5", "-0", "NaN", "inf").
std::string f32_texto(float value);

// The sections whose fingerprint changed, joined with ",", or "nada".
std::string tramos_cambiados(const std::array<std::uint64_t, 6>& antes, const std::array<std::uint64_t, 6>& ahora);
// The first six coordinates that differ over the shorter list, "[i] old→new", joined with a space.
std::string coords_cambiadas(const std::vector<float>& antes, const std::vector<float>& ahora);

struct Scratch {
  gpu::Texture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::string_view kScratchLabel = "brisole-ui-over-scratch";

// What the runtime keeps between frames for this pass.
struct EstadoOver {
  std::optional<Scratch> over_scratch;
  std::array<std::uint32_t, 2> over_scratch_size{0, 0};
  std::optional<std::uint64_t> last_over_fingerprint;
  // For the diagnostics only.
  std::array<std::uint64_t, 6> tramos{};
  std::vector<float> coords;

  // The scratch and its fingerprint belong to the device that made them: a
  // rebuilt GPU stack drops them and the next frame makes new ones.
  void soltar_gpu();
};

struct Interruptores {
  bool nocache = false;  // BRISOLE_OVER_NOCACHE
  bool debug = false;    // BRISOLE_DEBUG_OVER
};
// The switches as the process read them.
Interruptores interruptores();

struct ResultadoOver {
  bool grabado = false;  // commands were recorded into the encoder
  bool acierto = false;  // the scratch was composited without a new raster
  std::chrono::nanoseconds over_tex{0};
  std::chrono::nanoseconds over_raster{0};
};

// Rasterizes the painted over-layer scene into the scratch (unless its
// fingerprint and size match the last raster) and composites the scratch
// over the crop of the W × H target, recording into `encoder`. Diagnostics
// and raster errors are written as notices. A scratch that cannot be made is
// reported and nothing is recorded.
ResultadoOver componer(EstadoOver& estado, const scene::Scene& escena, const std::optional<Recorte>& recorte,
                       std::uint32_t width, std::uint32_t height, const brisole_hal::Hal& hal, Renderer& renderer,
                       brisole_hal::OverlayCompositor& compositor, gpu::CommandEncoder& encoder,
                       const gpu::Texture& target, const Interruptores& interruptores);

}  // namespace brisole_raster::over
