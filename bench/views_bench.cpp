// Building and dropping a 10,000-node view tree, the work every frame repeats, with heap
// allocations counted. Goal: at most one allocation per node on the inline path. Baseline: the
// same shape built from a bare node struct holding only its child list.
// A tree of this size is several megabytes; with glibc's default trim threshold the freed heap
// top goes back to the system after each drop and is faulted in again by the next build, which
// on a virtual machine can cost more than the building itself (compare a run with
// MALLOC_TRIM_THRESHOLD_=1000000000).
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "brisole_compositor/view.h"

namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

// GCC cannot see that these replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace bc = brisole_compositor;
using bc::View;

constexpr int kRows = 100;
constexpr int kPerRow = 99;  // 1 root + 100 × (1 row + 99 leaves) = 10,001 nodes
constexpr double kNodes = 1 + kRows * (1 + kPerRow);

struct Pick {
  int row, col;
};

const bc::Color kInk{0.1f, 0.1f, 0.1f, 1.0f};
const bc::Color kPaper{0.95f, 0.95f, 0.95f, 1.0f};

View inline_tree() {
  std::vector<View> rows;
  rows.reserve(kRows);
  for (int r = 0; r < kRows; ++r) {
    std::vector<View> cells;
    cells.reserve(kPerRow);
    for (int c = 0; c < kPerRow; ++c) {
      cells.push_back(View::new_()
                          .padding(4, 4, 2, 2)
                          .width(48)
                          .background(kPaper)
                          .radius(3)
                          .on_click(Pick{r, c})
                          .text("Capa", 12, kInk));
    }
    rows.push_back(View::row().gap(2, 0).children(std::move(cells)));
  }
  return View::column().children(std::move(rows));
}

// Every leaf also carries a tooltip and a cursor: one more allocation per leaf for its cold part.
View cold_tree() {
  std::vector<View> rows;
  rows.reserve(kRows);
  for (int r = 0; r < kRows; ++r) {
    std::vector<View> cells;
    cells.reserve(kPerRow);
    for (int c = 0; c < kPerRow; ++c) {
      cells.push_back(View::new_()
                          .width(48)
                          .on_click(Pick{r, c})
                          .text("Capa", 12, kInk)
                          .tooltip("Visible")
                          .cursor(bc::CursorKind::Pointer));
    }
    rows.push_back(View::row().children(std::move(cells)));
  }
  return View::column().children(std::move(rows));
}

struct Bare {
  std::vector<Bare> children;
  float width = 0;
};

Bare bare_tree() {
  Bare root;
  root.children.reserve(kRows);
  for (int r = 0; r < kRows; ++r) {
    Bare row;
    row.children.resize(kPerRow);
    for (Bare& cell : row.children) cell.width = 48;
    root.children.push_back(std::move(row));
  }
  return root;
}

template <class Build>
void run(benchmark::State& state, Build build) {
  std::size_t before = g_allocations.load();
  for (auto _ : state) {
    auto tree = build();
    benchmark::DoNotOptimize(&tree);
  }  // the tree is dropped inside the timed loop
  double per_tree = static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["allocs_per_node"] = per_tree / kNodes;
  state.counters["nodes_per_s"] = benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BareTreeBaseline(benchmark::State& state) { run(state, bare_tree); }
BENCHMARK(BM_BareTreeBaseline)->Unit(benchmark::kMicrosecond);

void BM_ViewTreeInline(benchmark::State& state) { run(state, inline_tree); }
BENCHMARK(BM_ViewTreeInline)->Unit(benchmark::kMicrosecond);

void BM_ViewTreeCold(benchmark::State& state) { run(state, cold_tree); }
BENCHMARK(BM_ViewTreeCold)->Unit(benchmark::kMicrosecond);

}  // namespace
