#version 450
// The dissolve program: each pixel shows the layer's colour, opaque, when the
// layer's effective alpha beats a threshold drawn from the layer's seed and
// the pixel's index in the whole canvas, and is left alone otherwise. The
// threshold is SplitMix64 on 64-bit integers built from 32-bit word pairs,
// bit for bit the CPU's.
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"
#include "capa.glsl"

// uvec2(low, high): a 64-bit unsigned number.

uvec2 sumar64(uvec2 a, uvec2 b) {
  const uint lo = a.x + b.x;
  const uint acarreo = lo < a.x ? 1u : 0u;
  return uvec2(lo, a.y + b.y + acarreo);
}

// 0 < k < 64; no 32-bit shift by 32 or more is executed.
uvec2 desplazar_der64(uvec2 a, uint k) {
  if (k < 32u) {
    return uvec2((a.x >> k) | (a.y << (32u - k)), a.y >> k);
  }
  return uvec2(a.y >> (k - 32u), 0u);
}

// The full 64-bit product of two 32-bit numbers, from their 16-bit halves.
uvec2 producto32(uint a, uint b) {
  const uint a0 = a & 0xFFFFu, a1 = a >> 16u;
  const uint b0 = b & 0xFFFFu, b1 = b >> 16u;
  const uint p00 = a0 * b0;
  const uint p01 = a0 * b1;
  const uint p10 = a1 * b0;
  const uint p11 = a1 * b1;
  // Middle column: the high half of p00 plus the low halves of both cross products (fits 18 bits).
  const uint medio = (p00 >> 16u) + (p01 & 0xFFFFu) + (p10 & 0xFFFFu);
  const uint lo = (medio << 16u) | (p00 & 0xFFFFu);
  const uint hi = p11 + (p01 >> 16u) + (p10 >> 16u) + (medio >> 16u);
  return uvec2(lo, hi);
}

// Product modulo 2^64.
uvec2 multiplicar64(uvec2 a, uvec2 b) {
  uvec2 r = producto32(a.x, b.x);
  r.y += a.x * b.y + a.y * b.x;
  return r;
}

uvec2 xor_desplazado(uvec2 x, uint k) { return x ^ desplazar_der64(x, k); }

// A float in [0, 1) with 24 significant bits.
float umbral(uvec2 semilla, uvec2 g) {
  uvec2 x = sumar64(semilla, multiplicar64(g, uvec2(0x7F4A7C15u, 0x9E3779B9u)));
  x = multiplicar64(xor_desplazado(x, 30u), uvec2(0x1CE4E5B9u, 0xBF58476Du));
  x = multiplicar64(xor_desplazado(x, 27u), uvec2(0x133111EBu, 0x94D049BBu));
  x = xor_desplazado(x, 31u);
  // x >> 40 has 24 bits: exact as a float, and the scaling by 2^-24 is exact.
  return ldexp(float(desplazar_der64(x, 40u).x), -24);
}

void main() {
  const uint i = pixel_de_invocacion();
  if (i >= P.n) {
    return;
  }
  precise vec4 s = fuente(i);
  precise float a = alfa_efectiva(s.a, i);
  const uvec2 g = sumar64(uvec2(P.band_offset, P.band_offset_hi), uvec2(i, 0u));
  if (a > umbral(uvec2(P.seed_lo, P.seed_hi), g)) {
    acc[i] = vec4(s.rgb, 1.0);
    cobertura[i] = 1.0;
  } else {
    cobertura[i] = 0.0;
  }
}
