// The GPU objects of the primary window, and their rebuild after a device
// loss: a new device and surface for the same window, a new scene renderer
// and new passes, with the over-layer scratch of the lost device dropped. A
// rebuild that fails is retried no sooner than the pace allows.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "brisole_hal/hal.h"
#include "brisole_hal/pasos.h"
#include "brisole_hal/recuperacion.h"
#include "brisole_hal/surface.h"
#include "brisole_raster/over.h"
#include "brisole_raster/renderer.h"

namespace window {
class Window;
}

namespace brisole_raster {

struct StackGpu {
  brisole_hal::Hal hal;
  brisole_hal::WindowSurface surface;
  Renderer renderer;
  brisole_hal::Compositores compositores;
};

// Makes a new device and surface for the window (Hal::recreate_for_window in
// production; tests script it).
using Recreador = std::function<std::expected<std::pair<brisole_hal::Hal, brisole_hal::WindowSurface>,
                                              brisole_hal::HalError>(const std::shared_ptr<window::Window>&)>;
Recreador recreador_real();

struct ResultadoRebuild {
  enum class Estado : std::uint8_t {
    Hecho,      // every object replaced; the caller drops its render cache and redraws
    Fallo,      // nothing replaced; retry at `reintentar_en`
    Esperando,  // too soon after a failure: nothing tried; retry at `reintentar_en`
  };
  Estado estado = Estado::Fallo;
  std::optional<brisole_hal::RitmoRebuild::Clock::time_point> reintentar_en;
};

// Releases the old window surface, then makes the new stack. On success the
// stack is replaced whole and the over-layer state's GPU objects are dropped.
// The first failure of a burst prints its notice; the stack stays as it was
// (its surface released, so every acquire asks for a rebuild again).
ResultadoRebuild rehacer_stack_gpu(StackGpu& stack, over::EstadoOver& over,
                                   const std::shared_ptr<window::Window>& window, brisole_hal::RitmoRebuild& ritmo,
                                   brisole_hal::RitmoRebuild::Clock::time_point ahora,
                                   const Recreador& recrear = recreador_real());

}  // namespace brisole_raster
