// The GPU layer as the runtime uses it: a device, and per window a surface that acquires a frame,
// takes the CPU raster of the frame's scene as an upload, and presents. The real one sits on
// brisole-hal (`Hal`, `WindowSurface`); the fake records what it was given, so runtime tests need
// no GPU and no window.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_hal/pasos.h"
#include "brisole_hal/surface.h"
#include "brisole_raster/over.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace window {
class Window;
}

namespace brisole_ui::gpu {

struct FrameSize {
  std::uint32_t width = 0, height = 0;
  bool operator==(const FrameSize&) const = default;
};

// The over-layers of a frame: painted into a scene of their own (shifted by minus the crop's
// origin), rasterized into the surface's scratch and composited over the crop after every other pass.
struct OverLayers {
  const scene::Scene* escena = nullptr;  // none: the frame has no over-layers
  std::optional<brisole_raster::over::Recorte> recorte;
};

// What the GPU passes of a frame did: the GPU-work mark, the over-layer pass's scratch reuse and
// times (zero when it did not run or painted nothing), and the time of the submission.
struct ResultadoPasos {
  bool trabajo = false;
  bool over_acierto = false;  // the scratch was composited without a new raster
  std::chrono::nanoseconds over_tex{0};
  std::chrono::nanoseconds over_raster{0};
  std::chrono::nanoseconds envio{0};
};

class Surface {
 public:
  virtual ~Surface() = default;
  // The size frames are acquired at.
  virtual FrameSize configured() const = 0;
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  // Acquires the next frame and holds it until present or drop.
  virtual std::expected<FrameSize, brisole_hal::SurfaceError> acquire() = 0;
  // Writes premultiplied RGBA8 rows of the held frame's size into its target.
  virtual std::expected<void, std::string> upload(std::span<const std::uint8_t> rgba) = 0;
  // The same for a frame that differs from the one uploaded last only in `changed` (none: in
  // nothing): only those rectangles are written while the target still holds that last upload,
  // which a GPU pass drawing on it or a new target ends.
  virtual std::expected<void, std::string> upload_changed(std::span<const std::uint8_t> rgba,
                                                          std::span<const scene::PixelRect> changed) {
    (void)changed;
    return upload(rgba);
  }
  // The same into the held frame's second target, where an overlay rasterized on its own waits
  // for the plan's overlay composite.
  virtual std::expected<void, std::string> upload_aux(std::span<const std::uint8_t> rgba) = 0;
  // Records the frame's GPU passes over the held frame's targets into one encoder and submits it
  // when any pass recorded something (nothing is submitted otherwise). The over-layer step
  // composites `over`; `etiqueta` labels the encoder.
  virtual ResultadoPasos pasos(std::span<const brisole_hal::Paso> plan, const brisole_hal::LlamadasPasos& llamadas,
                               const OverLayers& over, std::string_view etiqueta = brisole_hal::kEncoderLabel) = 0;
  virtual void present() = 0;
  virtual void drop_frame() = 0;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual std::expected<std::unique_ptr<Surface>, std::string> surface(std::shared_ptr<window::Window> window) = 0;
};

// Makes the device at start-up (and after a device loss).
class Factory {
 public:
  virtual ~Factory() = default;
  // Starts making the device on a thread of its own and returns at once; the next `device()` waits
  // for it and hands it out. Later calls of `device()` make theirs on the calling thread.
  virtual void anticipar() {}
  virtual std::expected<std::unique_ptr<Device>, std::string> device() = 0;
};

// brisole-hal's device and window surfaces.
std::unique_ptr<Factory> hal_factory();

// A recording stand-in.
struct FakeLog {
  int devices = 0;
  int surfaces = 0;
  int acquires = 0;
  int uploads = 0;
  int partial_uploads = 0;  // of those, the ones that wrote only the changed rectangles
  std::vector<scene::PixelRect> last_changed;  // what the last partial upload wrote
  int presents = 0;
  int drops = 0;
  int pasadas = 0;  // GPU submissions of passes
  // The fake draws the plan onto `last_upload` in its order, as the GPU would: a GPU painter fills
  // its rectangle (on the target or on the overlay's own) with `kMarcaPintor`, the over-layers are
  // rasterized into a scratch kept while their fingerprint and crop size stay, and the overlay's
  // own target is laid over the whole frame.
  static constexpr std::array<std::uint8_t, 4> kMarcaPintor{255, 0, 255, 255};
  int over_layers = 0;   // over-layer scratches composited
  int over_rasters = 0;  // over-layer scenes rasterized into the scratch
  int overlays = 0;      // composites of the overlay's own target
  std::vector<brisole_hal::Paso> ultimo_plan;
  std::vector<std::uint8_t> last_upload;  // premultiplied RGBA8
  std::uint64_t last_upload_window = 0;  // whose frame `last_upload` shows
  std::vector<std::uint8_t> aux_upload;   // the last upload into a frame's second target
  std::optional<std::string> fail_upload_aux;
  // The last upload of each window (by window id), its size, and the presents of each window.
  std::map<std::uint64_t, std::vector<std::uint8_t>> upload_de;
  std::map<std::uint64_t, FrameSize> tam_de;
  std::map<std::uint64_t, int> presents_de;
  std::vector<std::string> etiquetas;  // the encoder label of every pass submission asked for
  FrameSize last_size;
  // Acquire answers, consumed in order before frames are handed out.
  std::vector<brisole_hal::SurfaceError> acquire_errors;
  std::optional<std::string> fail_device;
  int fail_device_veces = 0;  // with fail_device: that many calls fail, then it clears (0: all of them)
  std::optional<std::string> fail_surface;
};

std::unique_ptr<Factory> fake_factory(std::shared_ptr<FakeLog> log);

}  // namespace brisole_ui::gpu
