/*
 * The cubic curve forwards to the compositor's own; `linear` only clamps to [0, 1].
 */
#include "brisole_theme/motion.h"

#include <algorithm>

#include "brisole_compositor/view.h"

namespace brisole_theme::motion {

float ease_out_cubic(float t) { return brisole_compositor::anim::ease_out_cubic(t); }

float linear(float t) { return std::clamp(t, 0.0f, 1.0f); }

}  // namespace brisole_theme::motion
