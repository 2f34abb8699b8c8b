// One key typed in the middle of a Rust file of 1,000, 10,000 and 100,000 lines, then the 40 rows
// a window shows highlighted, each route under its own name: the parsed route (the syntax tree
// edited and parsed again, the rows walked) and, as the baseline of the same size, the
// table-driven tokenizer of a Rust-like language on the same text (it tokenizes the window and the
// rows above it). The figures are the ratio of the two at each size and the parsed route's time
// at 100,000 lines. Scrolling the window with no edit shows what the rows cost apart from the
// parse.
#include <benchmark/benchmark.h>

#include "tecla_rust.h"

namespace {

using brisole_widget_text_editor_core::highlight::Language;

void BM_TeclaTabla(benchmark::State& state) {
  bench_tecla::teclear(state, static_cast<int>(state.range(0)), Language::Rhai);
}
void BM_TeclaRustAnalizado(benchmark::State& state) {
  bench_tecla::teclear(state, static_cast<int>(state.range(0)), Language::Rust);
}

void BM_DesplazarTabla(benchmark::State& state) {
  bench_tecla::desplazar(state, static_cast<int>(state.range(0)), Language::Rhai);
}
void BM_DesplazarRustAnalizado(benchmark::State& state) {
  bench_tecla::desplazar(state, static_cast<int>(state.range(0)), Language::Rust);
}

BENCHMARK(BM_TeclaTabla)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeclaRustAnalizado)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesplazarTabla)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesplazarRustAnalizado)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
