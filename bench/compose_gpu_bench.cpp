// The same 8-layer 2048x2048 document composed on the GPU and on the CPU (the
// baseline). On a software device (lavapipe, allowed here) the GPU path is
// expected to be the slower one; the ratio is kept for the record.
#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "varnel_core/lienzo.h"
#include "varnel_render/almacen.h"
#include "varnel_render/compositor.h"
#include "varnel_render_gpu/compositor.h"

namespace {

using varnel_core::capa::Capa;
using varnel_core::capa::ModoFusion;
using varnel_core::capa::OpLocal;

// Side of the square canvas, so each RGBA layer buffer is 2048 × 2048 × 4 = 16,777,216 bytes.
constexpr std::uint32_t kLado = 2048;

// A linear congruential generator fills the buffer, so a given seed yields the same bytes in every
// run and both benchmarks compose identical pixels.
std::vector<std::uint8_t> ruido(std::size_t bytes, std::uint32_t semilla) {
  std::vector<std::uint8_t> v(bytes);
  std::uint32_t x = semilla;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    // Only the high byte of the 32-bit state is kept for each output byte.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return v;
}

// Layers in the canvas refer to their pixels through whatever the store's insertar returns, so the
// store and the canvas must live together.
struct Escena {
  varnel_render::AlmacenEnMemoria almacen;
  varnel_core::lienzo::Lienzo lienzo{kLado, kLado, {}};

  Escena() {
    const std::size_t pixeles = std::size_t{kLado} * kLado;
    const ModoFusion modos[] = {ModoFusion::Normal,     ModoFusion::Multiplicar, ModoFusion::Pantalla,
                                ModoFusion::Superponer, ModoFusion::LuzSuave,    ModoFusion::HslColor};
    for (std::uint32_t c = 0; c < 6; ++c) {
      // Each of the six layers gets its own seed (977, 1954, …); next, any alpha byte below 64 is
      // multiplied by 4 (50 becomes 200) and any other becomes 255.
      auto px = ruido(pixeles * 4, 977u * (c + 1));
      // Mostly opaque, some partial alpha, like real layers.
      for (std::size_t i = 3; i < px.size(); i += 4) px[i] = px[i] < 64 ? px[i] * 4 : 255;
      Capa capa = Capa::raster("capa", almacen.insertar(std::move(px)));
      capa.modo = modos[c];
      // Only the bottom Normal layer is fully opaque; the other five blend at 0.8.
      capa.opacidad = c == 0 ? 1.0f : 0.8f;
      // Only the fourth layer (Superponer) gets a mask, one byte per pixel rather than four.
      if (c == 3) capa.mascara = almacen.insertar(ruido(pixeles, 31));
      lienzo.apilar(capa);
    }
    // The seventh layer holds no pixels: a curve adjustment through three control points.
    lienzo.apilar(Capa::ajuste("curvas", OpLocal::Curvas{{{0.0f, 0.1f}, {0.5f, 0.6f}, {1.0f, 0.95f}}}));
    // The eighth layer keeps its raw random alpha, unlike the six above.
    Capa disolver = Capa::raster("disolver", almacen.insertar(ruido(pixeles * 4, 4242)));
    disolver.modo = ModoFusion::Disolver;
    disolver.opacidad = 0.3f;
    lienzo.apilar(disolver);
  }
};

// The function-local static builds the scene on first use, before any timing loop, and both
// benchmarks then share it.
Escena& escena() {
  static Escena e;
  return e;
}

void BM_ComponerCpu(benchmark::State& state) {
  Escena& e = escena();
  for (auto _ : state) benchmark::DoNotOptimize(varnel_render::componer(e.lienzo, e.almacen));
  // Throughput counts all eight layers at 4 bytes per pixel, the adjustment layer included.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kLado * kLado * 4 * 8);
}
BENCHMARK(BM_ComponerCpu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComponerGpu(benchmark::State& state) {
  // Device creation is tried once per process; if nuevo yields nothing, every later run skips with
  // an error.
  static std::optional<varnel_render_gpu::Compositor> gpu = [] {
    auto c = varnel_render_gpu::Compositor::nuevo({.permitir_software = true});
    return c ? std::optional(std::move(*c)) : std::nullopt;
  }();
  if (!gpu) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  Escena& e = escena();
  // The bands are computed once, outside the loop, so only composing is timed.
  const auto bandas = gpu->calcular_bandas(kLado, kLado);
  state.SetLabel(gpu->adaptador());
  for (auto _ : state) benchmark::DoNotOptimize(gpu->componer_con_bandas(e.lienzo, e.almacen, bandas));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kLado * kLado * 4 * 8);
}
BENCHMARK(BM_ComponerGpu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
