/*
 * Picks the toasts still alive at a given instant and gives a tween's current value; both take the
 * instant as a parameter, so one frame time gives one answer.
 */
#include "varnel/avisos.h"

namespace varnel {

std::vector<model::Toast> toasts_visibles(const std::vector<model::Toast>& toasts,
                                          std::chrono::steady_clock::time_point ahora) {
  std::vector<model::Toast> out;
  // Expiry is strict: a toast whose expires_at equals ahora is already left out.
  for (const auto& t : toasts)
    if (t.expires_at > ahora) out.push_back(t);
  return out;
}

float progreso_apertura(const model::Tween& t, std::chrono::steady_clock::time_point ahora) {
  // Linear between from and to by the tween's progress; from 0 to 200 at progress 0.25 gives 50.
  return t.from + (t.to - t.from) * t.progress(ahora);
}

}  // namespace varnel
