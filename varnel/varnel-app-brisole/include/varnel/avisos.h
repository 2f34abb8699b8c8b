// What the views read of the notifications and the menus' opening animations
// at the instant a frame is built.
#pragma once

#include <chrono>
#include <vector>

#include "varnel/model.h"

namespace varnel {

// Copies, in list order, of the toasts whose expiry lies strictly after `ahora`:
// a toast expiring at the frame's instant is not shown, even before its
// removal message arrives.
std::vector<model::Toast> toasts_visibles(const std::vector<model::Toast>& toasts,
                                          std::chrono::steady_clock::time_point ahora);

// An opening animation's progress at `ahora`: from + (to − from) × eased, the
// eased value being 1 for a zero duration, else the easing of the elapsed share
// of the duration capped at 1.
float progreso_apertura(const model::Tween& t, std::chrono::steady_clock::time_point ahora);

}  // namespace varnel
