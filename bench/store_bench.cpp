// Storing a 4096x4096 RGBA8 buffer in the content store, and storing it again
// with 1, 16 or 256 of its 256x256 tiles changed, against a full store and
// BLAKE3 of the same 64 MiB as baselines.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/almacen.h"
#include "varnel_tiles/almacen_baldosas.h"

namespace {

constexpr std::uint32_t kLado = 4096;
constexpr std::size_t kBytes = std::size_t{kLado} * kLado * 4;

std::vector<std::uint8_t> imagen() {
  std::vector<std::uint8_t> v(kBytes);
  std::uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return v;
}

// Changes one byte inside tile (5, 7); a different value every call.
void tocar_baldosa(std::vector<std::uint8_t>& v, std::uint8_t valor) {
  v[((7 * 256 + 100) * std::size_t{kLado} + 5 * 256 + 30) * 4] = valor;
}

// Rounds on a fresh store each: `hacer` builds it and `medir` stores into it; only `medir` is
// timed, not building the store nor dropping it after.
template <class Hacer, class Medir>
void en_almacen_nuevo(benchmark::State& state, Hacer hacer, Medir medir) {
  for (auto _ : state) {
    state.PauseTiming();
    auto almacen = hacer();
    state.ResumeTiming();
    medir(*almacen);
    state.PauseTiming();
    almacen.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_Blake3Base(benchmark::State& state) {
  const auto bytes = imagen();
  for (auto _ : state) benchmark::DoNotOptimize(varnel_core::hash_bytes(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Blake3Base)->Unit(benchmark::kMillisecond);

// Tiling a buffer into an empty tile store: copy, hash and keep every tile.
void BM_TilesGuardar(benchmark::State& state) {
  const auto bytes = imagen();
  en_almacen_nuevo(
      state, [] { return std::make_unique<varnel_tiles::AlmacenBaldosas>(); },
      [&](varnel_tiles::AlmacenBaldosas& almacen) { benchmark::DoNotOptimize(almacen.guardar(bytes, kLado, kLado)); });
}
BENCHMARK(BM_TilesGuardar)->Unit(benchmark::kMillisecond);

// Tiling a buffer whose tiles are all stored already: every tile is still
// copied out and hashed, but nothing new is kept, so this is the hashing rate.
void BM_TilesHashRepetido(benchmark::State& state) {
  const auto bytes = imagen();
  varnel_tiles::AlmacenBaldosas almacen;
  (void)almacen.guardar(bytes, kLado, kLado);
  for (auto _ : state) benchmark::DoNotOptimize(almacen.guardar(bytes, kLado, kLado));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_TilesHashRepetido)->Unit(benchmark::kMillisecond);

// The same buffer with one tile changed, against the previous mosaic: rows
// compared, one tile hashed.
void BM_TilesGuardarContraUnaBaldosa(benchmark::State& state) {
  auto bytes = imagen();
  varnel_tiles::AlmacenBaldosas almacen;
  const auto previo = almacen.guardar(bytes, kLado, kLado).value();
  std::uint8_t valor = 0;
  for (auto _ : state) {
    tocar_baldosa(bytes, ++valor);
    auto hecho = almacen.guardar_bpp_contra(bytes, kLado, kLado, 4, previo);
    if (!hecho || hecho->second != 1) state.SkipWithError("expected exactly one new tile");
    benchmark::DoNotOptimize(hecho);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_TilesGuardarContraUnaBaldosa)->Unit(benchmark::kMillisecond);

varnel_core::lienzo::Lienzo lienzo() {
  varnel_core::lienzo::Lienzo l;
  l.ancho = kLado;
  l.alto = kLado;
  return l;
}

// The whole store operation: the buffer's own hash plus its tiles.
void BM_Insertar(benchmark::State& state) {
  const auto bytes = imagen();
  std::vector<std::uint8_t> copia;
  en_almacen_nuevo(
      state,
      [&] {
        auto almacen = std::make_unique<varnel_render::AlmacenEnMemoria>();
        almacen->preparar(lienzo(), {});
        copia = bytes;
        return almacen;
      },
      [&](varnel_render::AlmacenEnMemoria& almacen) { benchmark::DoNotOptimize(almacen.insertar(std::move(copia))); });
}
BENCHMARK(BM_Insertar)->Unit(benchmark::kMillisecond);

// Rounds on a store that keeps one version of the image: each changes the buffer with `tocar`
// (given a new value each round), hands a copy to `medir` and collects the store back to that one
// version, so tile memory comes back to the store's spares. Only `medir` is timed.
template <class Tocar, class Medir>
void contra_previo(benchmark::State& state, Tocar tocar, Medir medir) {
  auto bytes = imagen();
  auto almacen = varnel_render::AlmacenEnMemoria::nuevo();
  almacen.preparar(lienzo(), {});
  const auto previo = almacen.insertar(bytes);
  std::uint8_t valor = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto tocado = tocar(bytes, ++valor);
    auto copia = bytes;
    almacen.recolectar({previo});
    state.ResumeTiming();
    medir(almacen, previo, std::move(copia), tocado);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_InsertarDesdeUnaBaldosa(benchmark::State& state) {
  contra_previo(
      state, [](std::vector<std::uint8_t>& v, std::uint8_t valor) { tocar_baldosa(v, valor); return 0; },
      [](varnel_render::AlmacenEnMemoria& almacen, const auto& previo, std::vector<std::uint8_t>&& copia, int) {
        benchmark::DoNotOptimize(almacen.insertar_desde(previo, std::move(copia)));
      });
}
BENCHMARK(BM_InsertarDesdeUnaBaldosa)->Unit(benchmark::kMillisecond);

// Changes one byte in each of the first n tiles of a square block of tiles
// from tile (0, 0); returns the block's pixel rectangle.
varnel_tiles::Rect tocar_baldosas(std::vector<std::uint8_t>& v, std::uint32_t n, std::uint8_t valor) {
  std::uint32_t lado = 1;
  while (lado * lado < n) ++lado;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t tx = i % lado, ty = i / lado;
    v[((ty * 256 + 17) * std::size_t{kLado} + tx * 256 + 3) * 4] = valor;
  }
  return {0, 0, lado * 256, ((n + lado - 1) / lado) * 256};
}

// The store in its steady state: one version kept, the next one stored
// against it and then collected, so tile memory comes back to the store's spares.
// Argument: how many tiles changed; a full store (insertar, every tile
// new) is argument 256 of BM_StoreCompleto, the baseline of the re-stores.
void BM_StoreCompleto(benchmark::State& state) {
  contra_previo(
      state, [](std::vector<std::uint8_t>& v, std::uint8_t valor) { return tocar_baldosas(v, 256, valor); },
      [](varnel_render::AlmacenEnMemoria& almacen, const auto&, std::vector<std::uint8_t>&& copia, varnel_tiles::Rect) {
        benchmark::DoNotOptimize(almacen.insertar(std::move(copia)));
      });
}
BENCHMARK(BM_StoreCompleto)->Unit(benchmark::kMillisecond)->Iterations(12);

// Re-storing against the previous version with the changed rectangle (only
// the tiles it touches hashed, nothing compared).
void BM_RestoreSucio(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  contra_previo(
      state, [n](std::vector<std::uint8_t>& v, std::uint8_t valor) { return tocar_baldosas(v, n, valor); },
      [](varnel_render::AlmacenEnMemoria& almacen, const auto& previo, std::vector<std::uint8_t>&& copia,
         varnel_tiles::Rect sucio) {
        benchmark::DoNotOptimize(almacen.insertar_desde(previo, std::move(copia), sucio));
      });
}
BENCHMARK(BM_RestoreSucio)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(12);

// The same re-stores by comparing every tile's rows with the previous version.
void BM_RestoreComparando(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  contra_previo(
      state, [n](std::vector<std::uint8_t>& v, std::uint8_t valor) { return tocar_baldosas(v, n, valor); },
      [](varnel_render::AlmacenEnMemoria& almacen, const auto& previo, std::vector<std::uint8_t>&& copia,
         varnel_tiles::Rect) { benchmark::DoNotOptimize(almacen.insertar_desde(previo, std::move(copia))); });
}
BENCHMARK(BM_RestoreComparando)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
