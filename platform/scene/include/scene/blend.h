// Layer blending arithmetic on premultiplied colours in 0..1: the colour-mix
// functions and the Porter-Duff operators. The rasterizer uses the mix step
// where Cairo has no operator for a mix combined with a compose; tests hold
// Cairo's operators to this reference.
#pragma once

#include "scene/scene.h"

namespace scene::blend {

// Premultiplied red, green, blue, alpha.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// The source as the compose step sees it: its colour replaced by
// (1 − αb)·Cs + αb·B(Cb, Cs), premultiplied again by αs; alpha unchanged.
Rgba mix_source(Mix mix, Rgba src, Rgba backdrop);

// The Porter-Duff operator (Plus and PlusLighter saturate at 1).
Rgba compose(Compose op, Rgba src, Rgba dst);

inline Rgba apply(const BlendMode& mode, Rgba src, Rgba dst) {
  return compose(mode.compose, mix_source(mode.mix, src, dst), dst);
}

}  // namespace scene::blend
