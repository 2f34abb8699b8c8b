// The optimised blend: one instantiation per mode and source type, so the
// per-pixel loop has no mode switch, no call and no allocation, and reads
// 8-bit sources straight from their rows. The row kernels (filas_fusion.h)
// are built here with four lanes and in fusion_256.cpp with eight, for
// processors that have AVX2; both give the reference's bits.
#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/fatal.h"
#include "formulas.h"
#include "nucleo_fusion.h"
#include "varnel_render/compositor.h"
#include "varnel_render/fusion.h"

namespace varnel_render {

namespace {

namespace ancho128 {

typedef float V4 __attribute__((vector_size(16)));
typedef std::int32_t V4i __attribute__((vector_size(16)));
typedef std::uint32_t V4u __attribute__((vector_size(16)));
typedef std::uint8_t V4b __attribute__((vector_size(4)));
using V = V4;
using Vi = V4i;
constexpr std::uint32_t kAncho = 4;

VARNEL_EN_LINEA V4 raiz(V4 x) { return _mm_sqrt_ps(x); }
VARNEL_EN_LINEA V4 menor(V4 a, V4 b) { return _mm_min_ps(a, b); }
VARNEL_EN_LINEA V4 mayor(V4 a, V4 b) { return _mm_max_ps(a, b); }
// movemask collects the sign bit of each of the four lanes, so with comparison masks of 0 or all
// ones, 0xF means every lane passed and any nonzero value means at least one did.
VARNEL_EN_LINEA bool todos(V4i c) { return _mm_movemask_ps(reinterpret_cast<V4>(c)) == 0xF; }
VARNEL_EN_LINEA bool alguno(V4i c) { return _mm_movemask_ps(reinterpret_cast<V4>(c)) != 0; }

// A 4×4 transpose. With a..d holding pixels 0..3 as R, G, B, A, t0 is (r0, r1, g0, g1) and t1 is
// (r2, r3, g2, g3), so a becomes (r0, r1, r2, r3); the swap is its own inverse, so guardar_pixeles
// uses it again to interleave.
VARNEL_EN_LINEA void transponer(V4& a, V4& b, V4& c, V4& d) {
  const V4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const V4 t1 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const V4 t2 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const V4 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
  b = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
  c = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
  d = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// memcpy gives an unaligned load without breaking aliasing rules; p needs four readable floats.
VARNEL_EN_LINEA V4 cargar_v4(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Four interleaved RGBA pixels as planes R, G, B, A, and back.
VARNEL_EN_LINEA void pixeles(const float* p, V4& r, V4& g, V4& b, V4& a) {
  // Reads sixteen floats, which are four whole RGBA pixels, so the row must have them.
  r = cargar_v4(p), g = cargar_v4(p + 4), b = cargar_v4(p + 8), a = cargar_v4(p + 12);
  transponer(r, g, b, a);
}
VARNEL_EN_LINEA void guardar_pixeles(float* p, V4 r, V4 g, V4 b, V4 a) {
  transponer(r, g, b, a);
  std::memcpy(p, &r, 16), std::memcpy(p + 4, &g, 16), std::memcpy(p + 8, &b, 16), std::memcpy(p + 12, &a, 16);
}

// Each 32-bit word is one RGBA8 pixel; on x86's little-endian order byte 0 (R) sits in the low
// bits, so masking and shifting leave each channel as 0..255 in its own lane. The top byte needs
// no mask because shifting an unsigned lane brings in zeros.
VARNEL_EN_LINEA void canales8(const std::uint8_t* p, V4i& r, V4i& g, V4i& b, V4i& a) {
  V4u v;
  std::memcpy(&v, p, sizeof v);
  r = reinterpret_cast<V4i>(v & 0xFF), g = reinterpret_cast<V4i>((v >> 8) & 0xFF);
  b = reinterpret_cast<V4i>((v >> 16) & 0xFF), a = reinterpret_cast<V4i>(v >> 24);
}
// Four mask bytes widened to 32 bits with zeros (SSE2 has no single widening load).
VARNEL_EN_LINEA V4i bytes8(const std::uint8_t* p) {
  typedef std::uint8_t V16b __attribute__((vector_size(16)));
  V16b v{};
  std::memcpy(&v, p, 4);
  const V16b cero{};
  // Shuffle index 16 picks the first byte of cero, so each source byte is followed by three zero
  // bytes, which reads as that byte's value in a little-endian 32-bit lane.
  return reinterpret_cast<V4i>(
      __builtin_shufflevector(v, cero, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16, 16, 3, 16, 16, 16));
}

// packs saturates 32-bit lanes to signed 16 bits and packus saturates those to 0..255, so
// out-of-range values clamp; the sixteen bytes written are a's lanes, then b's, c's and d's.
VARNEL_EN_LINEA void empaquetar(V4i a, V4i b, V4i c, V4i d, std::uint8_t* o) {
  const __m128i ab = _mm_packs_epi32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b));
  const __m128i cd = _mm_packs_epi32(reinterpret_cast<__m128i>(c), reinterpret_cast<__m128i>(d));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(ab, cd));
}

#include "filas_fusion.h"

}  // namespace ancho128

using ancho128::V4;
using ancho128::kUnidad;
using ancho128::pixel_fuente;
using nucleo::Fila;
using nucleo::FuncionFila;
using M = ModoFusion;

// Each pixel's coverage is source alpha × opacity × the kUnidad entry for its mask byte × clip. It
// is tested against a hash threshold in [0, 1) keyed by the pixel's global index g0 + i. A pixel
// that passes is overwritten opaque; one that fails leaves acc untouched and gets cov 0. For
// example, coverage 0.3 wins wherever the threshold is below 0.3.
template <class T>
void fila_disolver(const Fila& f, float op, std::uint64_t semilla) {
  const T* s = static_cast<const T*>(f.fuente);
  for (std::uint32_t i = 0; i < f.ancho; ++i) {
    const std::size_t p = 4 * std::size_t{i};
    const V4 sv = pixel_fuente(s + p);
    const float a = sv[3] * op * kUnidad[f.mascara[i]] * f.clip[i];
    if (a > formulas::umbral_dissolve(semilla, f.g0 + i)) {
      f.acc[p] = sv[0];
      f.acc[p + 1] = sv[1];
      f.acc[p + 2] = sv[2];
      f.acc[p + 3] = 1.0f;
      f.cov[i] = 1.0f;
    } else {
      f.cov[i] = 0.0f;
    }
  }
}

// 0: not chosen yet; 128, 256 or 512: the vector width of the row kernels in use.
std::atomic<int> bits_elegidos{0};

// The width is picked once, the widest the processor supports, and cached. Two threads racing on
// the first call ask the same processor, so they store the same value. After that, only
// usar_vectores changes the width.
const nucleo::TablaFilas& tabla_filas() {
  int bits = bits_elegidos.load(std::memory_order_relaxed);
  if (bits == 0) {
    bits = nucleo::filas_512() ? 512 : nucleo::filas_256() ? 256 : 128;
    bits_elegidos.store(bits, std::memory_order_relaxed);
  }
  // The tables are fetched again instead of being kept: bits is 512 or 256 only after filas_512 or
  // filas_256 returned non-null, here or in usar_vectores.
  return bits == 512 ? *nucleo::filas_512() : bits == 256 ? *nucleo::filas_256() : nucleo::filas_128();
}

// Rows of 255 and of 1.0 that stand in for an absent mask or clip; they only grow.
const std::uint8_t* unos8(std::size_t n) {
  // thread_local gives each thread its own row with no locking. The row is refilled only when a
  // longer one is asked for, and the pointer stays valid until this thread asks for a longer row.
  thread_local std::vector<std::uint8_t> fila;
  if (fila.size() < n) fila.assign(n, 255);
  return fila.data();
}
const float* unos(std::size_t n) {
  thread_local std::vector<float> fila;
  if (fila.size() < n) fila.assign(n, 1.0f);
  return fila.data();
}

// cov is resized to one float per region pixel. Each row gets its own Fila: acc and cov offset by
// y × width, the source by paso_fuente elements of T, and the mask by its own stride. g0 is the
// row's first global index in an image region.ancho wide, matching the reference's dissolve index.
template <class T>
void fundir(std::span<float> acc, const T* fuente, std::size_t paso_fuente, const varnel_core::capa::Capa& capa,
            detalle::Mascara8 mascara, const float* clip, const Ventana& region, detalle::Cobertura& cov, bool vacio) {
  const std::uint32_t ancho = region.ancho_region();
  const std::uint32_t alto = region.alto_region();
  cov.resize(region.pixeles());
  if (cov.empty()) return;
  // Stand-ins for an absent mask or clip: multiplying by 255 / 255 or by 1 is exact.
  const std::uint8_t* sin_mascara = mascara.datos ? nullptr : unos8(ancho);
  const float* sin_clip = clip ? nullptr : unos(ancho);
  // The same clamp the reference applies to opacity, so both start from equal values.
  const float op = ancho128::clamp01(capa.opacidad);
  const bool disolver = capa.modo == M::Disolver;
  // A dissolve row leaves unchosen pixels as they were, so an accumulator flagged empty would keep
  // unwritten values there.
  if (disolver && vacio) base::fatal("disolver no escribe cada píxel de un acumulador vacío");
  const auto indice = static_cast<std::size_t>(capa.modo);
  // Disolver is the highest mode accepted here; dissolve takes no table entry, since funcion stays
  // null for it.
  if (indice > static_cast<std::size_t>(M::Disolver)) base::fatal("modo de fusión fuera de rango");
  const std::uint64_t semilla = disolver ? semilla_dissolve(capa) : 0;
  const nucleo::TablaFilas& tabla = tabla_filas();
  const FuncionFila funcion =
      disolver ? nullptr : (std::is_same_v<T, float> ? tabla.flotante : tabla.rgba8)[indice];
  for (std::uint32_t y = 0; y < alto; ++y) {
    const std::size_t fila = std::size_t{y} * ancho;
    const Fila f{acc.data() + 4 * fila,
                 cov.data() + fila,
                 fuente + paso_fuente * y,
                 mascara.datos ? mascara.datos + mascara.paso * y : sin_mascara,
                 clip ? clip + fila : sin_clip,
                 ancho,
                 (std::uint64_t{region.y0} + y) * region.ancho + region.x0,
                 mascara.datos != nullptr,
                 clip != nullptr,
                 vacio};
    if (disolver) {
      fila_disolver<T>(f, op, semilla);
    } else {
      funcion(f, op);
    }
  }
}

}  // namespace

namespace nucleo {
// Returned with no processor check, so tabla_filas always has a table to fall back on.
const TablaFilas& filas_128() { return ancho128::kTablaFilas; }
}  // namespace nucleo

namespace detalle {

// Uses the same width the blend kernels use; the count passed is floats, four per pixel.
void cuantizar_en(std::span<const float> acc, std::uint8_t* salida) {
  tabla_filas().cuantizar(acc.data(), salida, acc.size());
}

// Forces a width. An unsupported width, such as 256 without AVX2, or an unknown one returns false
// and leaves the current choice in place.
bool usar_vectores(int bits) {
  if (bits == 256 && !nucleo::filas_256()) return false;
  if (bits == 512 && !nucleo::filas_512()) return false;
  if (bits != 128 && bits != 256 && bits != 512) return false;
  bits_elegidos.store(bits, std::memory_order_relaxed);
  return true;
}

void fundir_rgba8(std::span<float> acc, const std::uint8_t* fuente, std::size_t paso, const varnel_core::capa::Capa& capa,
                  Mascara8 mascara, const float* clip, const Ventana& region, Cobertura& cov, bool vacio) {
  fundir(acc, fuente, paso, capa, mascara, clip, region, cov, vacio);
}

// Blends several layers per row in one call to the run kernel. The per-layer constants (opacity,
// mode index, clip and base flags) are filled once. Each row only moves the source and mask
// pointers and offsets acc, the optional clip and coverage rows, and the RGBA8 output.
void fundir_tramo(std::span<float> acc, std::span<const CapaTramo> capas, const float* clip_entrada, float* cov_salida,
                  const Ventana& region, bool vacio, std::uint8_t* salida) {
  const std::uint32_t ancho = region.ancho_region();
  const std::uint32_t alto = region.alto_region();
  if (ancho == 0 || alto == 0) return;
  if (acc.size() < region.pixeles() * 4) base::fatal("fundir_tramo: acumulador más corto que la región");
  // Reused across calls on the same thread, so each call only resizes it.
  thread_local std::vector<nucleo::CapaFila> filas;
  filas.resize(capas.size());
  for (std::size_t c = 0; c < capas.size(); ++c) {
    const auto indice = static_cast<std::size_t>(capas[c].capa->modo);
    // Unlike fundir, this check is >=, so a dissolve layer can never be part of a run.
    if (indice >= static_cast<std::size_t>(M::Disolver)) base::fatal("modo fuera de un tramo de capas");
    filas[c] = {nullptr, nullptr, ancho128::clamp01(capas[c].capa->opacidad), static_cast<std::uint8_t>(indice),
                capas[c].usa_clip, capas[c].es_base};
  }
  const auto tramo = tabla_filas().tramo;
  for (std::uint32_t y = 0; y < alto; ++y) {
    for (std::size_t c = 0; c < capas.size(); ++c) {
      filas[c].fuente = capas[c].fuente + capas[c].paso * y;
      filas[c].mascara = capas[c].mascara ? capas[c].mascara + capas[c].paso_mascara * y : nullptr;
    }
    const std::size_t fila = std::size_t{y} * ancho;
    tramo({acc.data() + 4 * fila, clip_entrada ? clip_entrada + fila : nullptr, cov_salida ? cov_salida + fila : nullptr,
           salida ? salida + 4 * fila : nullptr, filas.data(), filas.size(), ancho, vacio});
  }
}

void fundir_flotante(std::span<float> acc, const float* fuente, const varnel_core::capa::Capa& capa, Mascara8 mascara,
                     const float* clip, const Ventana& region, Cobertura& cov, bool vacio) {
  // Float sources are packed tightly: four floats per pixel across the region's width.
  fundir(acc, fuente, 4 * std::size_t{region.ancho_region()}, capa, mascara, clip, region, cov, vacio);
}

}  // namespace detalle

// Every list is checked against the region's pixel count before any write. The mask stride is the
// region width and the accumulator is never treated as empty. The coverage comes back as a new
// vector, one float per pixel.
std::vector<float> fundir_buffer(std::span<float> acc, std::span<const float> fuente,
                                 const varnel_core::capa::Capa& capa,
                                 std::optional<std::span<const std::uint8_t>> mascara,
                                 std::optional<std::span<const float>> clip, const Ventana& region) {
  const std::size_t n = region.pixeles();
  if (acc.size() < 4 * n || fuente.size() < 4 * n || (mascara && mascara->size() < n) || (clip && clip->size() < n)) {
    base::fatal("fundir_buffer: listas más cortas que la región");
  }
  detalle::Cobertura cov;
  detalle::fundir_flotante(acc, fuente.data(), capa, {mascara ? mascara->data() : nullptr, region.ancho_region()},
                           clip ? clip->data() : nullptr, region, cov, false);
  return std::vector<float>(cov.begin(), cov.end());
}

}  // namespace varnel_render
