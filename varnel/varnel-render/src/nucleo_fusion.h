// What the blend's row kernels share across the translation units that build
// them for different vector widths: one row of work and the per-mode tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The row kernels are built from many small vector helpers; a helper left
// out of line passes its vectors through memory and costs more than its work.
// Unoptimized builds (the sanitizer tests) keep every value in memory anyway;
// forcing the helpers inline there only makes each kernel one huge function,
// several times slower to compile, so they stay ordinary calls.
#ifdef __OPTIMIZE__
#define VARNEL_EN_LINEA [[gnu::always_inline]] inline
#else
#define VARNEL_EN_LINEA inline
#endif

namespace varnel_render::nucleo {

struct Fila {
  float* acc;
  float* cov;
  const void* fuente;
  const std::uint8_t* mascara;  // a row of 255 when the layer has none
  const float* clip;            // a row of 1 when there is no clip
  std::uint32_t ancho;
  std::uint64_t g0;             // canvas index of the row's first pixel (dissolve)
  // Whether the mask and clip rows are the layer's own, not the stand-ins:
  // a factor of exactly 1 changes no product, so the stand-ins are not multiplied in.
  bool con_mascara;
  bool con_clip;
  // The accumulator row is taken as zeros, not read (a fresh accumulator).
  bool vacio;
};

using FuncionFila = void (*)(const Fila&, float);

// One 8-bit layer of a run of layers blended together (no dissolve).
struct CapaFila {
  const std::uint8_t* fuente;   // the row's RGBA8 pixels
  const std::uint8_t* mascara;  // the row's mask bytes, or null
  float op;                     // the opacity, clamped to 0..1
  std::uint8_t modo;            // 0 to 25
  bool usa_clip;                // clipped by the base coverage below it
  bool es_base;                 // its coverage becomes the base coverage
};

// One row of a run: every layer blended in turn onto the row, a few dozen
// pixels at a time while they stay in the first-level cache.
struct FilaTramo {
  float* acc;                  // the interleaved accumulator row
  const float* clip_entrada;   // the base coverage before the run, or null
  float* cov_salida;           // the base coverage after the run, or null (may equal clip_entrada)
  std::uint8_t* salida;        // non-null: the result rounded to bytes here instead of into acc
  const CapaFila* capas;
  std::size_t n_capas;
  std::uint32_t ancho;
  bool vacio;                  // the accumulator row is taken as zeros, not read
};

// Row kernels for modes 0 to 25 (dissolve has its own), for 8-bit and float sources.
struct TablaFilas {
  std::array<FuncionFila, 26> rgba8;
  std::array<FuncionFila, 26> flotante;
  // The composite's one rounding to 8 bits, n floats to n bytes.
  void (*cuantizar)(const float* valores, std::uint8_t* bytes, std::size_t n);
  void (*tramo)(const FilaTramo&);
};

// Four lanes: runs on every x86-64 processor.
const TablaFilas& filas_128();
// Eight lanes; null when the processor lacks AVX2 or the build has no such kernels.
const TablaFilas* filas_256();
// Sixteen lanes; null when the processor lacks AVX-512 (F, DQ and BW).
const TablaFilas* filas_512();

}  // namespace varnel_render::nucleo
