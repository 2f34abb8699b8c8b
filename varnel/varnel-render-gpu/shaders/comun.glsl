// Shared by the four compositing programs: the exact byte-to-float conversion
// and the float helpers. Every float operation of these programs is `precise`
// (no fused multiply-add, no reassociation): the compositor must give the
// bits of the CPU arithmetic, which is compiled without contraction.

// byte / 255 exactly as the CPU rounds it (float(b) / 255.0f, correctly
// rounded). Neither division nor unorm unpacking is correctly rounded on every
// Vulkan device, and a 256-entry constant table makes some drivers' compilers
// crawl, so the product with 1/255 (within one ulp) is corrected with exact
// integer arithmetic: c = m * 2^(e - 150) is the nearest float to b / 255 when
// |255 m - b 2^(150 - e)| is under half of 255 (a quarter of it just above a
// power of two, where the ulp below is half as large). The difference is
// small, so its 32-bit wrap-around value is exact.
float unidad(uint byte) {
  const uint b = byte & 0xFFu;
  if (b == 0u) {
    return 0.0;
  }
  if (b == 255u) {
    return 1.0;
  }
  precise float aprox = float(b) * (1.0 / 255.0);
  uint bits = floatBitsToUint(aprox);
  for (int paso = 0; paso < 3; ++paso) {
    const uint e = bits >> 23u;
    const uint m = (bits & 0x7FFFFFu) | 0x800000u;
    const int d = int(255u * m - (b << (150u - e)));
    if (d > 0 && (m == 0x800000u ? 4 * d > 255 : 2 * d > 255)) {
      bits -= 1u;
    } else if (d < 0 && -2 * d > 255) {
      bits += 1u;
    } else {
      break;
    }
  }
  return uintBitsToFloat(bits);
}

// An RGBA8 word, R in the lowest byte, as four floats.
vec4 desempacar(uint w) {
  return vec4(unidad(w), unidad(w >> 8u), unidad(w >> 16u), unidad(w >> 24u));
}

// Byte k of a list packed four bytes per word, little-endian.
uint byte_empacado(uint palabra, uint k) { return (palabra >> ((k & 3u) * 8u)) & 0xFFu; }

precise float clamp01(float x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

// v clamped to 0..1 with a NaN (a NaN opacity in a document) as 0, as the
// CPU's 8-bit rounding takes it. Tested on the bits: a compiler may assume
// float comparisons never meet a NaN.
precise float unidad_sin_nan(float v) {
  const uint b = floatBitsToUint(v);
  if ((b & 0x7F800000u) == 0x7F800000u && (b & 0x7FFFFFu) != 0u) {
    return 0.0;
  }
  return clamp01(v);
}
precise float max_(float a, float b) { return a < b ? b : a; }
precise float min_(float a, float b) { return b < a ? b : a; }

const float EPS = 1.1920929e-7;
const float MINIMO = 0.000001;
