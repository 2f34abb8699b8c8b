// What the blend's row kernels share across the translation units that build
// them for different vector widths: one row of work and the per-mode tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The row kernels are built from many small vector helpers; a helper left
// out of line passes its vectors through memory and costs more than its work.
#define VARNEL_EN_LINEA [[gnu::always_inline]] inline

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

// Row kernels for modes 0 to 25 (dissolve has its own), for 8-bit and float sources.
struct TablaFilas {
  std::array<FuncionFila, 26> rgba8;
  std::array<FuncionFila, 26> flotante;
  // The composite's one rounding to 8 bits, n floats to n bytes.
  void (*cuantizar)(const float* valores, std::uint8_t* bytes, std::size_t n);
};

// Four lanes: runs on every x86-64 processor.
const TablaFilas& filas_128();
// Eight lanes; null when the processor lacks AVX2 or the build has no such kernels.
const TablaFilas* filas_256();

}  // namespace varnel_render::nucleo
