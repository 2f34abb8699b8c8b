// What the blend's row kernels share across the translation units that build
// them for different vector widths: one row of work and the per-mode tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel_render::nucleo {

struct Fila {
  float* acc;
  float* cov;
  const void* fuente;
  const std::uint8_t* mascara;  // a row of 255 when the layer has none
  const float* clip;            // a row of 1 when there is no clip
  std::uint32_t ancho;
  std::uint64_t g0;             // canvas index of the row's first pixel (dissolve)
};

using FuncionFila = void (*)(const Fila&, float);

// Row kernels for modes 0 to 25 (dissolve has its own), for 8-bit and float sources.
struct TablaFilas {
  std::array<FuncionFila, 26> rgba8;
  std::array<FuncionFila, 26> flotante;
};

// Four lanes: runs on every x86-64 processor.
const TablaFilas& filas_128();
// Eight lanes; null when the processor lacks AVX2 or the build has no such kernels.
const TablaFilas* filas_256();

}  // namespace varnel_render::nucleo
