// One keystroke in the middle of a 10,000-line Rust file, then the 40 rows a window shows
// highlighted: with the cached syntax tree edited and reused (incremental), against the same key
// with the cached tree dropped first (a parse from scratch, the baseline).
#include <benchmark/benchmark.h>

#include "tecla_rust.h"

namespace {

using brisole_widget_text_editor_core::highlight::Language;

constexpr int kLineas = 10000;

void BM_TeclaRust10kIncremental(benchmark::State& state) { bench_tecla::teclear(state, kLineas, Language::Rust); }
void BM_TeclaRust10kDesdeCero(benchmark::State& state) {
  bench_tecla::teclear(state, kLineas, Language::Rust, true);
}

BENCHMARK(BM_TeclaRust10kDesdeCero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeclaRust10kIncremental)->Unit(benchmark::kMillisecond);

}  // namespace
