// The blend's row kernels with eight lanes (AVX2), chosen at run time on
// processors that have it. This file alone is compiled for AVX2; the same
// operations in the same order as the four-lane kernels, so the bits agree.
#include <immintrin.h>

#include <cmath>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "formulas.h"
#include "nucleo_fusion.h"
#include "varnel_render/fusion.h"

namespace varnel_render {

namespace {

namespace ancho256 {

typedef float V4 __attribute__((vector_size(16)));
typedef std::int32_t V4i __attribute__((vector_size(16)));
typedef float V8 __attribute__((vector_size(32)));
typedef std::int32_t V8i __attribute__((vector_size(32)));
typedef std::uint32_t V8u __attribute__((vector_size(32)));
using V = V8;
using Vi = V8i;
constexpr std::uint32_t kAncho = 8;

VARNEL_EN_LINEA V4 raiz(V4 x) { return _mm_sqrt_ps(x); }
VARNEL_EN_LINEA V8 raiz(V8 x) { return _mm256_sqrt_ps(x); }
VARNEL_EN_LINEA V4 menor(V4 a, V4 b) { return _mm_min_ps(a, b); }
VARNEL_EN_LINEA V4 mayor(V4 a, V4 b) { return _mm_max_ps(a, b); }
VARNEL_EN_LINEA V8 menor(V8 a, V8 b) { return _mm256_min_ps(a, b); }
VARNEL_EN_LINEA V8 mayor(V8 a, V8 b) { return _mm256_max_ps(a, b); }
VARNEL_EN_LINEA bool todos(V4i c) { return _mm_movemask_ps(reinterpret_cast<V4>(c)) == 0xF; }
VARNEL_EN_LINEA bool todos(V8i c) { return _mm256_movemask_ps(reinterpret_cast<V8>(c)) == 0xFF; }
VARNEL_EN_LINEA bool alguno(V8i c) { return _mm256_movemask_ps(reinterpret_cast<V8>(c)) != 0; }

// A 4×4 transpose inside each 128-bit half.
VARNEL_EN_LINEA void transponer(V8& a, V8& b, V8& c, V8& d) {
  const V8 t0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
  const V8 t1 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
  const V8 t2 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
  const V8 t3 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
  a = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
  b = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
  c = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  d = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Pixels k and k + 4 side by side, so the transpose of each half gives the
// planes in pixel order.
VARNEL_EN_LINEA V8 par(const float* p, std::size_t k) {
  V4 bajo, alto;
  std::memcpy(&bajo, p + 4 * k, 16);
  std::memcpy(&alto, p + 4 * (k + 4), 16);
  return __builtin_shufflevector(bajo, alto, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Eight interleaved RGBA pixels as planes R, G, B, A, and back.
VARNEL_EN_LINEA void pixeles(const float* p, V8& r, V8& g, V8& b, V8& a) {
  r = par(p, 0), g = par(p, 1), b = par(p, 2), a = par(p, 3);
  transponer(r, g, b, a);
}
VARNEL_EN_LINEA void guardar_pixeles(float* p, V8 r, V8 g, V8 b, V8 a) {
  transponer(r, g, b, a);
  const V8 pares[4] = {r, g, b, a};
  for (std::size_t k = 0; k < 4; ++k) {
    const V4 bajo = __builtin_shufflevector(pares[k], pares[k], 0, 1, 2, 3);
    const V4 alto = __builtin_shufflevector(pares[k], pares[k], 4, 5, 6, 7);
    std::memcpy(p + 4 * k, &bajo, 16);
    std::memcpy(p + 4 * (k + 4), &alto, 16);
  }
}

VARNEL_EN_LINEA void canales8(const std::uint8_t* p, V8i& r, V8i& g, V8i& b, V8i& a) {
  V8u v;
  std::memcpy(&v, p, sizeof v);
  r = reinterpret_cast<V8i>(v & 0xFF), g = reinterpret_cast<V8i>((v >> 8) & 0xFF);
  b = reinterpret_cast<V8i>((v >> 16) & 0xFF), a = reinterpret_cast<V8i>(v >> 24);
}
VARNEL_EN_LINEA V8i bytes8(const std::uint8_t* p) {
  return reinterpret_cast<V8i>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// The 128-bit halves pack separately; a final permutation puts the four
// groups of each half back in order.
VARNEL_EN_LINEA void empaquetar(V8i a, V8i b, V8i c, V8i d, std::uint8_t* o) {
  const __m256i ab = _mm256_packs_epi32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b));
  const __m256i cd = _mm256_packs_epi32(reinterpret_cast<__m256i>(c), reinterpret_cast<__m256i>(d));
  const __m256i bytes = _mm256_packus_epi16(ab, cd);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

#include "filas_fusion.h"

}  // namespace ancho256

}  // namespace

namespace nucleo {

const TablaFilas* filas_256() { return __builtin_cpu_supports("avx2") ? &ancho256::kTablaFilas : nullptr; }

}  // namespace nucleo

}  // namespace varnel_render
