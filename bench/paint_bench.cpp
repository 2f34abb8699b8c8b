// The painting primitives against baselines from the same run: the span-form dab against the
// plain reference dab, the bucket fill against a fresh copy of the same bytes, the
// feather at radius 1 against radius 28 (constant time per pixel), and strokes of growing
// length (the time per dab stays flat).
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "varnel_paint/mascara.h"
#include "varnel_paint/pintura.h"

namespace vp = varnel_paint;

namespace {

constexpr std::uint32_t kLado = 4096;

template <auto Estampar>
void BM_Disco(benchmark::State& state) {
  const auto radio = static_cast<std::int32_t>(state.range(0));
  std::vector<std::uint8_t> b = *vp::buffer_relleno(256, 256, {40, 80, 120, 255});
  for (auto _ : state) {
    (void)Estampar(b, 256, 256, 128, 128, radio, {200, 10, 10, 255}, false, 0.5f, std::nullopt);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Disco<&vp::estampar_disco>)->Name("disco_suave/span")->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Disco<&vp::estampar_disco_referencia>)->Name("disco_suave/referencia")->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_DiscoTranslucido(benchmark::State& state) {
  std::vector<std::uint8_t> b = *vp::buffer_relleno(256, 256, {40, 80, 120, 255});
  const bool referencia = state.range(0) != 0;
  for (auto _ : state) {
    auto f = referencia ? &vp::estampar_disco_referencia : &vp::estampar_disco;
    (void)f(b, 256, 256, 128, 128, 50, {200, 10, 10, 128}, false, 0.8f, std::nullopt);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DiscoTranslucido)->Name("disco_translucido_r50/span0_ref1")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Memcpy64MiB(benchmark::State& state) {
  std::vector<std::uint8_t> a(std::size_t{kLado} * kLado * 4, 7), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_Memcpy64MiB)->Name("base/memcpy_4096x4096_rgba")->Unit(benchmark::kMillisecond);

// The floor for every function that returns a new canvas-sized buffer: a fresh copy, paying
// for the allocation and the first touch of its pages as the fills do.
void BM_CopiaNueva(benchmark::State& state) {
  const std::vector<std::uint8_t> b(std::size_t{kLado} * kLado * 4, 7);
  for (auto _ : state) {
    std::vector<std::uint8_t> copia(b.begin(), b.end());
    benchmark::DoNotOptimize(copia.data());
  }
}
BENCHMARK(BM_CopiaNueva)->Name("base/copia_nueva_4096x4096_rgba")->Unit(benchmark::kMillisecond);

void BM_RellenoCubo(benchmark::State& state) {
  const std::vector<std::uint8_t> b = *vp::buffer_relleno(kLado, kLado, {255, 255, 255, 255});
  for (auto _ : state) {
    auto r = vp::flood_fill(b, kLado, kLado, kLado / 2, kLado / 2, {255, 0, 0, 255}, 0, std::nullopt);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLado * kLado);
}
BENCHMARK(BM_RellenoCubo)->Name("flood_fill_4096x4096")->Unit(benchmark::kMillisecond);

void BM_Desenfocar(benchmark::State& state) {
  std::vector<std::uint8_t> m(std::size_t{kLado} * kLado);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  const auto radio = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vp::desenfocar_mascara(m, kLado, kLado, radio));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLado * kLado);
}
BENCHMARK(BM_Desenfocar)->Name("desenfocar_4096x4096/radio")->Arg(1)->Arg(28)->Unit(benchmark::kMillisecond);

void BM_Trazo(benchmark::State& state) {
  const auto largo = static_cast<std::int32_t>(state.range(0));
  std::vector<std::uint8_t> b = *vp::buffer_relleno(kLado, 64, {40, 80, 120, 255});
  for (auto _ : state) {
    (void)vp::trazar_linea_pincel(b, kLado, 64, 20, 32, 20 + largo, 40, 10, {200, 10, 10, 255},
                                  false, 0.5f, std::nullopt);
    benchmark::ClobberMemory();
  }
  // Items are dabs: the time per item must not grow with the stroke's length.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (largo + 1));
}
BENCHMARK(BM_Trazo)->Name("trazo_r10/largo")->Arg(64)->Arg(512)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
