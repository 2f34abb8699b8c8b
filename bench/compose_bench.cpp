// Composing 8 layers of 4096x4096 RGBA8, in Normal and in every blend mode,
// against the bandwidth floor: one memcpy of the same layer bytes.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/compositor.h"

namespace {

using varnel_core::capa::Capa;
using varnel_core::capa::ModoFusion;

constexpr std::uint32_t kLado = 4096;
constexpr std::size_t kBytesCapa = std::size_t{kLado} * kLado * 4;
constexpr int kCapas = 8;

struct Fuente {
  std::map<base::Hash32, std::vector<std::uint8_t>> buffers;
  std::optional<std::span<const std::uint8_t>> obtener(const base::Hash32& h) const {
    const auto it = buffers.find(h);
    if (it == buffers.end()) return std::nullopt;
    return std::span<const std::uint8_t>(it->second);
  }
};

struct Escena {
  Fuente fuente;
  std::vector<base::Hash32> hashes;
  Escena() {
    for (int c = 0; c < kCapas; ++c) {
      std::vector<std::uint8_t> v(kBytesCapa);
      std::uint32_t x = 977u * (c + 1);
      for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
      }
      // Mostly opaque, some partial alpha, like real layers.
      for (std::size_t i = 3; i < v.size(); i += 4) v[i] = v[i] < 64 ? v[i] * 4 : 255;
      hashes.push_back(varnel_core::hash_bytes(v));
      fuente.buffers[hashes.back()] = std::move(v);
    }
  }
  varnel_core::lienzo::Lienzo documento(ModoFusion modo) const {
    varnel_core::lienzo::Lienzo l;
    l.ancho = l.alto = kLado;
    for (int c = 0; c < kCapas; ++c) {
      Capa capa = Capa::raster("capa", hashes[static_cast<std::size_t>(c)]);
      capa.modo = c == 0 ? ModoFusion::Normal : modo;
      l.apilar(capa);
    }
    return l;
  }
};

const Escena& escena() {
  static const Escena e;
  return e;
}

void BM_MemcpyCapas(benchmark::State& state) {
  const Escena& e = escena();
  std::vector<std::uint8_t> destino(kBytesCapa);
  for (auto _ : state) {
    for (const auto& [h, v] : e.fuente.buffers) std::memcpy(destino.data(), v.data(), kBytesCapa);
    benchmark::DoNotOptimize(destino.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesCapa * kCapas));
}
BENCHMARK(BM_MemcpyCapas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Componer(benchmark::State& state) {
  const Escena& e = escena();
  const auto documento = e.documento(static_cast<ModoFusion>(state.range(0)));
  for (auto _ : state) {
    auto imagen = varnel_render::componer(documento, e.fuente);
    if (!imagen) state.SkipWithError("composition failed");
    benchmark::DoNotOptimize(imagen);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesCapa * kCapas));
}
BENCHMARK(BM_Componer)->DenseRange(0, 26)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// One layer over one band of 4096x16 pixels on one thread, in cache: the
// blend kernel alone, per mode.
void BM_FundirBanda(benchmark::State& state) {
  const Escena& e = escena();
  Capa capa = Capa::raster("capa", e.hashes[1]);
  capa.modo = static_cast<ModoFusion>(state.range(0));
  const varnel_render::Ventana banda{0, 0, kLado, 16, kLado, kLado};
  const auto fuente = e.fuente.obtener(e.hashes[1]).value();
  const auto base = e.fuente.obtener(e.hashes[0]).value();
  std::vector<float> acc_inicial(banda.pixeles() * 4);
  for (std::size_t i = 0; i < acc_inicial.size(); ++i) acc_inicial[i] = static_cast<float>(base[i]) / 255.0f;
  std::vector<float> acc = acc_inicial;
  varnel_render::detalle::Cobertura cov;
  for (auto _ : state) {
    std::copy(acc_inicial.begin(), acc_inicial.end(), acc.begin());
    varnel_render::detalle::fundir_rgba8(acc, fuente.data(), kLado * 4, capa, {}, nullptr, banda, cov);
    benchmark::DoNotOptimize(cov.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * banda.pixeles()));
}
BENCHMARK(BM_FundirBanda)->DenseRange(0, 26);

}  // namespace
