// Keystroke-sized inserts and removals at random offsets of a 10 MB text, in the rope and in a
// std::string (the baseline, which moves the tail of the text on every edit). The rope's edit
// is logarithmic in the text size, so the string's time over the rope's is the figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "rope/rope.h"

namespace {

constexpr std::size_t kTextBytes = 10u << 20;

const std::string& big_text() {
  static const std::string text = [] {
    std::string s;
    s.reserve(kTextBytes + 64);
    std::mt19937 rng(7);
    while (s.size() < kTextBytes) {
      const int words = 4 + static_cast<int>(rng() % 8);
      for (int w = 0; w < words; ++w) {
        s.append(1 + rng() % 8, static_cast<char>('a' + rng() % 26));
        s.push_back(' ');
      }
      s.push_back('\n');
    }
    return s;
  }();
  return text;
}

void BM_RopeInsertRemove(benchmark::State& state) {
  rope::Rope r(big_text());
  std::mt19937_64 rng(1);
  for (auto _ : state) {
    const std::uint64_t at = rng() % r.len_chars();
    r.insert(at, "xy");
    r.remove(at, at + 2);
  }
  benchmark::DoNotOptimize(r.len_chars());
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RopeInsertRemove);

void BM_StringInsertRemove(benchmark::State& state) {
  std::string s = big_text();
  std::mt19937_64 rng(1);
  for (auto _ : state) {
    const std::size_t at = rng() % s.size();
    s.insert(at, "xy");
    s.erase(at, 2);
  }
  benchmark::DoNotOptimize(s.data());
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StringInsertRemove);

void BM_RopeLineToChar(benchmark::State& state) {
  const rope::Rope r(big_text());
  std::mt19937_64 rng(2);
  for (auto _ : state) benchmark::DoNotOptimize(r.line_to_char(rng() % r.len_lines()));
}
BENCHMARK(BM_RopeLineToChar);

void BM_RopeBuild(benchmark::State& state) {
  for (auto _ : state) {
    rope::Rope r(big_text());
    benchmark::DoNotOptimize(r.len_lines());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(big_text().size()));
}
BENCHMARK(BM_RopeBuild)->Unit(benchmark::kMillisecond);

}  // namespace
