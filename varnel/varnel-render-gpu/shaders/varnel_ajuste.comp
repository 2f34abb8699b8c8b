#version 450
// The adjustment program: the composite so far, rounded to 8 bits, goes
// through a colour operation and the rounded result is mixed back onto the
// unrounded composite by opacity, mask and clip. Alpha is never changed and
// no coverage is written: an adjustment layer is never a clipping base.
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(std430, set = 0, binding = 0) buffer Acc { vec4 acc[]; };
layout(std430, set = 0, binding = 1) readonly buffer Lut { uint lut[]; };
layout(std430, set = 0, binding = 2) readonly buffer Mask { uint mask[]; };
layout(std430, set = 0, binding = 3) readonly buffer Clip { float clip[]; };
layout(std140, set = 0, binding = 4) uniform AjusteParams {
  uint op_kind;  // 0 per-channel table, 1 saturation, 2 hue
  uint has_mask;
  uint has_clip;
  uint n;
  float opacidad;
  float param;   // saturation factor, or hue shift in turns
  uint stride;
  uint _p;
} P;

// round(clamp(v, 0, 1) * 255) with halves to even, as a byte (NaN gives 0).
uint a_byte(float v) {
  precise float x = unidad_sin_nan(v) * 255.0;
  return uint(roundEven(x));
}

struct Hsl {
  float h;
  float s;
  float l;
};

Hsl rgb_a_hsl(uvec3 c) {
  precise float r = unidad(c.r), g = unidad(c.g), b = unidad(c.b);
  precise float mx = max_(max_(r, g), b);
  precise float mn = min_(min_(r, g), b);
  precise float d = mx - mn;
  Hsl hsl;
  precise float l = (mx + mn) * 0.5;
  hsl.l = l;
  hsl.h = 0.0;
  hsl.s = 0.0;
  if (abs(d) < MINIMO) {
    return hsl;
  }
  precise float h;
  precise float desde_r = mx - r;
  precise float desde_g = mx - g;
  if (abs(desde_r) < MINIMO) {
    h = (g - b) / d + (g < b ? 6.0 : 0.0);
  } else if (abs(desde_g) < MINIMO) {
    h = (b - r) / d + 2.0;
  } else {
    h = (r - g) / d + 4.0;
  }
  precise float hh = h / 6.0;
  precise float s;
  if (l < 0.5) {
    s = d / (mx + mn);
  } else {
    s = d / ((2.0 - mx) - mn);
  }
  hsl.h = hh;
  hsl.s = s;
  return hsl;
}

const float TERCIO = 1.0 / 3.0;
const float SEXTO = 1.0 / 6.0;
const float DOS_TERCIOS = 2.0 / 3.0;

precise float canal_hsl(float t0, float p, float q) {
  precise float t = t0;
  if (t < 0.0) {
    t = t + 1.0;
  } else if (t > 1.0) {
    t = t - 1.0;
  }
  precise float v;
  if (t < SEXTO) {
    v = (q - p) * 6.0 * t + p;
  } else if (t < 0.5) {
    v = q;
  } else if (t < DOS_TERCIOS) {
    v = (DOS_TERCIOS - t) * (q - p) * 6.0 + p;
  } else {
    v = p;
  }
  return v;
}

// HSL (h in turns) to bytes: the three hue terms, then the one 8-bit rounding.
uvec3 hsl_a_rgb(float h, float s, float l) {
  if (abs(s) < MINIMO) {
    const uint v = a_byte(l);
    return uvec3(v);
  }
  precise float q;
  if (l < 0.5) {
    q = (s + 1.0) * l;
  } else {
    q = (s + l) - s * l;
  }
  precise float p = 2.0 * l - q;
  precise float hr = h + TERCIO;
  precise float hb = h - TERCIO;
  return uvec3(a_byte(canal_hsl(hr, p, q)), a_byte(canal_hsl(h, p, q)), a_byte(canal_hsl(hb, p, q)));
}

void main() {
  const uint i = gl_GlobalInvocationID.y * P.stride + gl_GlobalInvocationID.x;
  if (i >= P.n) {
    return;
  }
  precise vec4 base = acc[i];

  // f = (mask / 255) * opacity * clip, leaving out the absent factors.
  precise float f = clamp01(P.opacidad);
  if (P.has_mask != 0u) {
    f = unidad(byte_empacado(mask[i >> 2u], i)) * f;
  }
  if (P.has_clip != 0u) {
    f = f * clip[i];
  }
  if (f <= 0.0) {
    return;
  }

  const uvec3 q = uvec3(a_byte(base.r), a_byte(base.g), a_byte(base.b));
  uvec3 adj;
  if (P.op_kind == 0u) {
    adj = uvec3(byte_empacado(lut[q.r >> 2u], q.r), byte_empacado(lut[q.g >> 2u], q.g),
                byte_empacado(lut[q.b >> 2u], q.b));
  } else if (P.op_kind == 1u) {
    const Hsl c = rgb_a_hsl(q);
    precise float s = clamp01(clamp01(c.s) * P.param);
    adj = hsl_a_rgb(c.h, s, clamp01(c.l));
  } else if (P.op_kind == 2u) {
    const Hsl c = rgb_a_hsl(q);
    precise float t = c.h + P.param;
    precise float h = t - floor(t);
    adj = hsl_a_rgb(h, clamp01(c.s), clamp01(c.l));
  } else {
    adj = q;
  }

  precise float resto = 1.0 - f;
  precise vec3 rgb = vec3(clamp01(unidad(adj.r) * f + base.r * resto),
                          clamp01(unidad(adj.g) * f + base.g * resto),
                          clamp01(unidad(adj.b) * f + base.b * resto));
  acc[i] = vec4(rgb, base.a);
}
