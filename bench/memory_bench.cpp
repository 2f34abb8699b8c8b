// The bandwidth floor that pixel benchmarks compare against, and content
// hashing measured against it.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/blake3.h"

namespace {

constexpr std::size_t kBytes = 64u << 20;  // a 4096x4096 RGBA8 buffer

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kBytes, 7), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Blake3(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(kBytes, 7);
  for (auto _ : state) benchmark::DoNotOptimize(base::blake3(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Blake3)->Unit(benchmark::kMillisecond);

}  // namespace
