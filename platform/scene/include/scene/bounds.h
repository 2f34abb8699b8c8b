// Keeping device-space geometry within the range Cairo can hold. Cairo stores
// coordinates as 24.8 fixed point: beyond about ±8.4 million pixels they wrap,
// and a clip built from wrapped coordinates can crash it. A path that reaches
// past kCairoSafe is rewritten so that every coordinate lies within it while
// the pixels of a given region stay the same.
#pragma once

#include "geometry/path.h"
#include "geometry/shapes.h"

namespace scene {

// A quarter of the fixed-point range: Cairo subtracts coordinates in 32 bits
// when it clips and strokes, so the difference of two points, plus stroke
// offsets and joins, must stay within the range too.
inline constexpr double kCairoSafe = 2097152.0;  // 2^21

// Whether every point and control point lies within ±kCairoSafe.
bool within_cairo_range(const geometry::BezPath& device_path);

// `device_path` (finite coordinates) with every coordinate within ±kCairoSafe.
// Filled, it covers the same pixels inside `keep`; stroked, it does too as long
// as the stroke reaches no farther than `keep`'s margin around what must stay
// (callers grow `keep` by the stroke's reach). `keep` is used only within
// ±kCairoSafe / 2. Segments are cut where they leave the safe square and their
// outside parts are laid on its border, which leaves the winding number of every
// point inside it unchanged; a curve piece that cannot touch `keep` is replaced
// by its chord. Quadratic segments come out as cubics.
geometry::BezPath bound_path(const geometry::BezPath& device_path, const geometry::Rect& keep);

}  // namespace scene
