// Bindings, parameter record and per-pixel inputs shared by the blend and the
// dissolve programs (one bind group layout serves both).

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(std430, set = 0, binding = 0) buffer Acc { vec4 acc[]; };
layout(std430, set = 0, binding = 1) readonly buffer Src { uint src[]; };
layout(std430, set = 0, binding = 2) readonly buffer Mask { uint mask[]; };
layout(std430, set = 0, binding = 3) readonly buffer Clip { float clip[]; };
layout(std430, set = 0, binding = 4) buffer Cobertura { float cobertura[]; };
layout(std140, set = 0, binding = 5) uniform Params {
  uint modo;         // ModoFusion 0..25; the dissolve program ignores it
  uint has_mask;
  uint has_clip;
  uint n;            // pixels in the band
  float opacidad;    // already clamped to 0..1
  uint stride;       // invocations per dispatch row
  uint seed_lo;
  uint seed_hi;
  uint band_offset;  // the band's first pixel in the canvas, low 32 bits
  uint src_es_f32;   // 1: the source is a group's float accumulator
  uint band_offset_hi;  // high 32 bits of band_offset; 0 below 2^32 canvas pixels
  uint _p2;
} P;
layout(std430, set = 0, binding = 6) readonly buffer SrcF32 { vec4 src_f32[]; };

// Placeholder buffers are a single element: every read of an optional
// binding sits behind a branch, never a select that evaluates both sides.
vec4 fuente(uint i) {
  if (P.src_es_f32 != 0u) {
    return src_f32[i];
  }
  return desempacar(src[i]);
}

float factor_mascara(uint i) {
  if (P.has_mask != 0u) {
    return unidad(byte_empacado(mask[i >> 2u], i));
  }
  return 1.0;
}

float factor_clip(uint i) {
  if (P.has_clip != 0u) {
    return clip[i];
  }
  return 1.0;
}

// The layer's effective alpha: s.a * opacity * mask * clip, in that order.
precise float alfa_efectiva(float sa, uint i) {
  precise float a = sa * P.opacidad;
  a = a * factor_mascara(i);
  a = a * factor_clip(i);
  return a;
}

// The pixel of this invocation, or n when there is none.
uint pixel_de_invocacion() {
  return gl_GlobalInvocationID.y * P.stride + gl_GlobalInvocationID.x;
}
