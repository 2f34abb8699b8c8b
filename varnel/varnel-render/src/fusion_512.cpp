// The blend's row kernels with sixteen lanes (AVX-512), chosen at run time on
// processors that have it. This file alone is compiled for AVX-512; the same
// operations in the same order as the four- and eight-lane kernels, so the
// bits agree.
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

namespace ancho512 {

typedef float V4 __attribute__((vector_size(16)));
typedef std::int32_t V4i __attribute__((vector_size(16)));
typedef float V16 __attribute__((vector_size(64)));
typedef std::int32_t V16i __attribute__((vector_size(64)));
typedef std::uint32_t V16u __attribute__((vector_size(64)));
using V = V16;
using Vi = V16i;
constexpr std::uint32_t kAncho = 16;

VARNEL_EN_LINEA V4 raiz(V4 x) { return _mm_sqrt_ps(x); }
// GCC 12's unmasked AVX-512 intrinsics pass an uninitialised operand and warn
// about it; the zero-masked forms with a full mask are the same instructions.
constexpr __mmask16 kTodos = 0xFFFF;

VARNEL_EN_LINEA V16 raiz(V16 x) { return _mm512_maskz_sqrt_ps(kTodos, x); }
VARNEL_EN_LINEA V4 menor(V4 a, V4 b) { return _mm_min_ps(a, b); }
VARNEL_EN_LINEA V4 mayor(V4 a, V4 b) { return _mm_max_ps(a, b); }
VARNEL_EN_LINEA V16 menor(V16 a, V16 b) { return _mm512_maskz_min_ps(kTodos, a, b); }
VARNEL_EN_LINEA V16 mayor(V16 a, V16 b) { return _mm512_maskz_max_ps(kTodos, a, b); }
VARNEL_EN_LINEA bool todos(V4i c) { return _mm_movemask_ps(reinterpret_cast<V4>(c)) == 0xF; }
VARNEL_EN_LINEA bool todos(V16i c) { return _mm512_movepi32_mask(reinterpret_cast<__m512i>(c)) == 0xFFFF; }
VARNEL_EN_LINEA bool alguno(V16i c) { return _mm512_movepi32_mask(reinterpret_cast<__m512i>(c)) != 0; }

VARNEL_EN_LINEA V16 cargar16(const float* p) {
  V16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Sixteen interleaved RGBA pixels as planes R, G, B, A, and back.
VARNEL_EN_LINEA void pixeles(const float* p, V16& r, V16& g, V16& b, V16& a) {
  const V16 x0 = cargar16(p), x1 = cargar16(p + 16), x2 = cargar16(p + 32), x3 = cargar16(p + 48);
  // Pixels 0 to 7: R then G, and B then A; the same for pixels 8 to 15.
  const V16 rg0 = __builtin_shufflevector(x0, x1, 0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
  const V16 ba0 = __builtin_shufflevector(x0, x1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
  const V16 rg1 = __builtin_shufflevector(x2, x3, 0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
  const V16 ba1 = __builtin_shufflevector(x2, x3, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
  r = __builtin_shufflevector(rg0, rg1, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
  g = __builtin_shufflevector(rg0, rg1, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
  b = __builtin_shufflevector(ba0, ba1, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
  a = __builtin_shufflevector(ba0, ba1, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
}
VARNEL_EN_LINEA void guardar_pixeles(float* p, V16 r, V16 g, V16 b, V16 a) {
  const V16 rg0 = __builtin_shufflevector(r, g, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
  const V16 rg1 = __builtin_shufflevector(r, g, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
  const V16 ba0 = __builtin_shufflevector(b, a, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
  const V16 ba1 = __builtin_shufflevector(b, a, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
  const V16 x0 = __builtin_shufflevector(rg0, ba0, 0, 8, 16, 24, 1, 9, 17, 25, 2, 10, 18, 26, 3, 11, 19, 27);
  const V16 x1 = __builtin_shufflevector(rg0, ba0, 4, 12, 20, 28, 5, 13, 21, 29, 6, 14, 22, 30, 7, 15, 23, 31);
  const V16 x2 = __builtin_shufflevector(rg1, ba1, 0, 8, 16, 24, 1, 9, 17, 25, 2, 10, 18, 26, 3, 11, 19, 27);
  const V16 x3 = __builtin_shufflevector(rg1, ba1, 4, 12, 20, 28, 5, 13, 21, 29, 6, 14, 22, 30, 7, 15, 23, 31);
  std::memcpy(p, &x0, 64), std::memcpy(p + 16, &x1, 64), std::memcpy(p + 32, &x2, 64), std::memcpy(p + 48, &x3, 64);
}

VARNEL_EN_LINEA void canales8(const std::uint8_t* p, V16i& r, V16i& g, V16i& b, V16i& a) {
  V16u v;
  std::memcpy(&v, p, sizeof v);
  r = reinterpret_cast<V16i>(v & 0xFF), g = reinterpret_cast<V16i>((v >> 8) & 0xFF);
  b = reinterpret_cast<V16i>((v >> 16) & 0xFF), a = reinterpret_cast<V16i>(v >> 24);
}
VARNEL_EN_LINEA V16i bytes8(const std::uint8_t* p) {
  return reinterpret_cast<V16i>(
      _mm512_maskz_cvtepu8_epi32(kTodos, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// Values 0..255: each lane's low byte is the value.
VARNEL_EN_LINEA void empaquetar(V16i a, V16i b, V16i c, V16i d, std::uint8_t* o) {
  const V16i v[4] = {a, b, c, d};
  for (std::size_t k = 0; k < 4; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * k),
                     _mm512_maskz_cvtepi32_epi8(kTodos, reinterpret_cast<__m512i>(v[k])));
  }
}

#include "filas_fusion.h"

}  // namespace ancho512

}  // namespace

namespace nucleo {

const TablaFilas* filas_512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")
             ? &ancho512::kTablaFilas
             : nullptr;
}

}  // namespace nucleo

}  // namespace varnel_render
