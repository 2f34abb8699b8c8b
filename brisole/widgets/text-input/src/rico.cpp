/*
 * Helpers for a richer caret: the blink rule from the last activity time, one eased step of a
 * caret chasing its target, and a capped diagnostic log of width changes.
 */
#include "brisole_widget_text_input/rico.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brisole_widget_text_input::rico {

bool CaretEstilo::visible_en(std::uint64_t now_ms, std::uint64_t activity_ms) const {
  if (!parpadeo) return true;
  // An activity time ahead of now counts as zero elapsed, so the caret stays visible.
  const std::uint64_t e = now_ms > activity_ms ? now_ms - activity_ms : 0;
  if (e < retardo_ms) return true;
  // Example with 500 and 500: 1200 ms after activity gives (1200 - 500) / 500 = 1, an odd phase,
  // so hidden.
  return ((e - retardo_ms) / std::max<std::uint64_t>(medio_periodo_ms, 1)) % 2 == 0;
}

std::tuple<double, double, bool> perseguir(double tx, double ty, double cx, double cy, bool running, float dt,
                                           const CaretEstilo& estilo, bool jump) {
  const double dx = tx - cx, dy = ty - cy;
  // Snaps to the target when the caret has settled and no chase is running, on a jump, on any
  // vertical move (a change of line) or with chasing off.
  if ((std::abs(dx) < 0.5 && !running) || jump || std::abs(dy) > 0.5 || !estilo.persecucion) return {tx, ty, false};
  const double r = std::min(std::abs(dx) / std::max<double>(estilo.distancia_ref, 1.0), 1.0);
  // The time constant goes from tau_cerca to tau_lejos with distance. Example: defaults and dx =
  // 60 give r = 0.5 and tau = 60.
  const double tau = estilo.tau_cerca + (estilo.tau_lejos - estilo.tau_cerca) * r;
  // The fraction of the gap closed this step is capped at one half, so a long dt cannot overshoot.
  const double k = std::min(1.0 - std::exp(-static_cast<double>(dt) / std::max(tau, 1.0)), 0.5);
  const double nx = cx + dx * k, ny = cy + dy * k;
  if (std::abs(tx - nx) <= 0.5 && std::abs(ty - ny) <= 0.5) return {tx, ty, false};
  return {nx, ny, true};
}

void avisar_ancho_inestable_en(const std::string& ruta, float previo, float nuevo) {
  if (!(previo > 1.0f) || !(std::abs(previo - nuevo) >= 1.0f)) return;
  // The counter grows before the cap check, so it keeps counting after the 200th line and every
  // line carries its own number.
  const std::uint64_t n = VECES.fetch_add(1, std::memory_order_relaxed);
  if (n >= 200) return;
  // A link planted at the fixed path must not redirect the write.
  const int fd = ::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char linea[96];
  const int len = std::snprintf(linea, sizeof linea, "#%llu ancho %.1f -> %.1f\n", static_cast<unsigned long long>(n),
                                static_cast<double>(previo), static_cast<double>(nuevo));
  if (len > 0) {
    // When the line was cut, snprintf reports the untruncated length; the clamp keeps the write
    // inside the buffer.
    const ssize_t escrito = ::write(fd, linea, static_cast<std::size_t>(std::min<int>(len, sizeof linea - 1)));
    (void)escrito;
  }
  ::close(fd);
}

void avisar_ancho_inestable(float previo, float nuevo) { avisar_ancho_inestable_en(kRutaBitacora, previo, nuevo); }

}  // namespace brisole_widget_text_input::rico
