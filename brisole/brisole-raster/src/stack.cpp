/*
 * Rebuilds the GPU stack after a device loss, gated by a pacing object: a call too soon after a
 * failure does nothing, a failure is recorded with its notice printed only when the pacer allows,
 * and only full success swaps in the new objects and resets the pacer. The new device, renderer
 * and passes are all made before anything in the stack changes, apart from the released surface.
 */
#include "brisole_raster/stack.h"

#include "brisole_hal/aviso.h"

namespace brisole_raster {

Recreador recreador_real() {
  return [](const std::shared_ptr<window::Window>& window) { return brisole_hal::Hal::recreate_for_window(window); };
}

ResultadoRebuild rehacer_stack_gpu(StackGpu& stack, over::EstadoOver& over,
                                   const std::shared_ptr<window::Window>& window, brisole_hal::RitmoRebuild& ritmo,
                                   brisole_hal::RitmoRebuild::Clock::time_point ahora, const Recreador& recrear) {
  using Estado = ResultadoRebuild::Estado;
  if (!ritmo.puede_intentar(ahora)) return {Estado::Esperando, ritmo.hasta()};
  auto failed = [&](const std::string& notice) {
    // ritmo.fallo decides whether this failure prints; the stack keeps its released surface.
    if (ritmo.fallo(ahora)) brisole_hal::aviso::escribir(notice);
    return ResultadoRebuild{Estado::Fallo, ritmo.hasta()};
  };

  // A window holds one surface at a time: the old one goes before the new one is made.
  stack.surface.soltar_vk_surface();
  auto made = recrear(window);
  if (!made) return failed(brisole_hal::aviso_rebuild_fallido(made.error().display()));
  auto renderer = Renderer::create();
  if (!renderer) {
    return failed("brisole-ui: no se pudo reiniciar el renderer de escenas tras DeviceLost: " +
                  renderer.error().display() + "; reintento al próximo frame");
  }
  auto compositores = brisole_hal::Compositores::create(made->first.device);
  if (!compositores) {
    return failed("brisole-ui: no se pudieron rehacer las pasadas GPU tras DeviceLost: " + compositores.error() +
                  "; reintento al próximo frame");
  }
  // The passes and the surface go before the device they were made on.
  stack.compositores = std::move(*compositores);
  stack.surface = std::move(made->second);
  stack.renderer = std::move(*renderer);
  stack.hal = std::move(made->first);
  // The over-layer's textures belong to the old device, so they are dropped with it.
  over.soltar_gpu();
  ritmo.exito();
  return {Estado::Hecho, std::nullopt};
}

}  // namespace brisole_raster
