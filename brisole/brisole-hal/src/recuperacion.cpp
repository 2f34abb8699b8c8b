/*
 * Decides how the render loop reacts to surface and rebuild failures. PoliticaAcquire counts
 * failed acquires in a row: occlusion and device loss bypass the count, others ask for a retry,
 * with a warning for the first kAvisos, until kRehacer of them ask for a GPU-stack rebuild.
 * RitmoRebuild tracks failed rebuilds and a pause deadline until one succeeds.
 */
#include "brisole_hal/recuperacion.h"

namespace brisole_hal {

DecisionAcquire PoliticaAcquire::ante_error(const SurfaceError& error) {
  if (error.kind == SurfaceError::Kind::Occluded) return {AccionAcquire::Ocluido, std::nullopt};
  if (error.kind == SurfaceError::Kind::DeviceLost) return {AccionAcquire::Rehacer, std::nullopt};
  // Only failures other than occlusion and device loss reach this counter.
  const std::uint32_t c = ++acquire_failures_;
  if (c >= kRehacer) {
    // The counter is reset, so after a rebuild request the next run of failures counts from one
    // again.
    acquire_failures_ = 0;
    return {AccionAcquire::Rehacer, "brisole-ui: " + std::to_string(kRehacer) + " acquire fallidos seguidos (último: " +
                                        error.debug() + ") → rehago el stack GPU"};
  }
  DecisionAcquire out{AccionAcquire::Reintentar, std::nullopt};
  // Only the first kAvisos failures of a run carry a warning; later retries stay silent until the
  // rebuild.
  if (c <= kAvisos) {
    out.aviso = "brisole-ui: acquire falló (" + error.debug() + "), salteo el frame (" + std::to_string(c) + "/" +
                std::to_string(kRehacer) + ")";
  }
  return out;
}

bool RitmoRebuild::fallo(Clock::time_point ahora) {
  hasta_ = ahora + pausa_;
  // Every failure pushes the deadline to now plus the pause. The return is true only for the first
  // failure since the last exito, so the caller can warn once.
  return ++fallos_ == 1;
}

void RitmoRebuild::exito() {
  hasta_.reset();
  fallos_ = 0;
}

std::string aviso_rebuild_fallido(const std::string& error) {
  return "brisole-ui: rebuild de device tras DeviceLost falló: " + error + "; reintento al próximo frame";
}

std::string aviso_stack_reconstruido(std::size_t secundarias) {
  return "brisole-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+" +
         std::to_string(secundarias) + " secundaria/s).";
}

}  // namespace brisole_hal
