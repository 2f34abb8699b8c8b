// Where the canvas lies on the window: the canvas painter records its rectangle on every paint,
// and the wheel handler and the runtime read it back.
#pragma once

#include <array>

namespace varnel::viewport {

// x, y, width, height in logical window pixels.
using Rect = std::array<float, 4>;

void lienzo_rect_set(float x, float y, float w, float h);
// The last rectangle recorded; all zero before the first paint.
Rect lienzo_rect_get();

}  // namespace varnel::viewport
