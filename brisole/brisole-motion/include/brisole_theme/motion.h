// The toolkit's easing curves: plain functions from f32 progress to f32 eased progress. Each
// clamps its input to [0, 1] first; a NaN passes through the clamp unchanged.
#pragma once

namespace brisole_theme::motion {

// 1 − (1 − t)³: the view engine's own curve.
float ease_out_cubic(float t);
float linear(float t);

}  // namespace brisole_theme::motion
