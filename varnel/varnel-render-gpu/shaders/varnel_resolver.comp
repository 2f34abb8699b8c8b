#version 450
// The resolve program: the band's float accumulator to RGBA8 words, R in the
// lowest byte. The only float-to-8-bit conversion of a GPU composition.
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(std430, set = 0, binding = 0) readonly buffer Acc { vec4 acc[]; };
layout(std430, set = 0, binding = 1) buffer Salida { uint salida[]; };
layout(std140, set = 0, binding = 2) uniform Params {
  uint n;
  uint stride;
  uint _p0;
  uint _p1;
} P;

// floor(0.5 + 255 v) of v clamped to 0..1 (NaN gives 0).
uint canal(float v) {
  precise float x = 0.5 + 255.0 * unidad_sin_nan(v);
  return min(uint(floor(x)), 255u);
}

void main() {
  const uint i = gl_GlobalInvocationID.y * P.stride + gl_GlobalInvocationID.x;
  if (i >= P.n) {
    return;
  }
  const vec4 v = acc[i];
  salida[i] = canal(v.r) | (canal(v.g) << 8u) | (canal(v.b) << 16u) | (canal(v.a) << 24u);
}
