// What the frame pipeline does when a frame cannot be acquired: skip it
// quietly while the window is covered or minimized, retry at once after a
// transient failure, and rebuild the whole GPU stack after a device loss or
// eight failures in a row. A rebuild that keeps failing is retried paced,
// with one notice per burst of failures.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "brisole_hal/surface.h"

namespace brisole_hal {

enum class AccionAcquire : std::uint8_t {
  Ocluido,     // skip the frame; no redraw, nothing counted (the runtime counts occluded frames)
  Reintentar,  // skip the frame and request a redraw at once
  Rehacer,     // mark the device lost: the caller rebuilds the GPU stack
};

struct DecisionAcquire {
  AccionAcquire accion = AccionAcquire::Reintentar;
  std::optional<std::string> aviso;  // the notice to print, when there is one
};

class PoliticaAcquire {
 public:
  static constexpr std::uint32_t kAvisos = 3;   // consecutive failures with a notice
  static constexpr std::uint32_t kRehacer = 8;  // the failure that rebuilds

  DecisionAcquire ante_error(const SurfaceError& error);
  void ante_exito() { acquire_failures_ = 0; }
  std::uint32_t acquire_failures() const { return acquire_failures_; }

 private:
  std::uint32_t acquire_failures_ = 0;
};

// The pace of rebuild attempts after one failed: the next waits `pausa`, and
// only the first failure of a burst (up to the next success) asks for a notice.
class RitmoRebuild {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kPausa{300};

  explicit RitmoRebuild(std::chrono::milliseconds pausa = kPausa) : pausa_(pausa) {}

  bool puede_intentar(Clock::time_point ahora) const { return !hasta_ || ahora >= *hasta_; }
  // When the next attempt may run; none while no failure is pending.
  std::optional<Clock::time_point> hasta() const { return hasta_; }
  // A failed attempt at `ahora`; true when it opens a burst (print its notice).
  bool fallo(Clock::time_point ahora);
  void exito();
  std::uint32_t fallos_seguidos() const { return fallos_; }

 private:
  std::chrono::milliseconds pausa_;
  std::optional<Clock::time_point> hasta_;
  std::uint32_t fallos_ = 0;
};

// The notices of the rebuild, as the runtime prints them.
std::string aviso_rebuild_fallido(const std::string& error);
std::string aviso_stack_reconstruido(std::size_t secundarias);

}  // namespace brisole_hal
