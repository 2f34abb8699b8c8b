// Laying out a 5,000-node tree of nested rows and columns with text leaves, against re-laying it
// after one leaf's text changed. The per-node caches make the second about the cost of the path
// from that leaf to the root; the ratio of the two is the figure (at least 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "flex/tree.h"

namespace {

// A stand-in for a text measure: 7 px per character, 16 px lines, wrapping by characters.
struct Measure {
  // Characters per leaf; any node not in the map measures as zero size.
  std::unordered_map<flex::NodeId, std::size_t> chars;
  flex::Size operator()(flex::NodeId id, flex::KnownDimensions known, flex::AvailableSize avail) const {
    auto it = chars.find(id);
    if (it == chars.end()) return {};
    // Unwrapped width at 7 px per character: 20 characters give 140 px.
    const float full = 7.0f * static_cast<float>(it->second);
    float limit = full;
    // A known width wins, then a definite available width; min-content wraps at 35 px, and
    // max-content keeps the full width.
    if (known.width) limit = *known.width;
    else if (avail.width.kind == flex::AvailableSpace::Kind::Definite) limit = avail.width.value;
    else if (avail.width.kind == flex::AvailableSpace::Kind::MinContent) limit = 35.0f;
    // No line is narrower than 35 px, which is five characters.
    limit = std::max(limit, 35.0f);
    // 140 px into a 60 px limit gives ceil(2.33) = 3 lines, returned as {60, 48}.
    const float lines = full <= limit ? 1.0f : std::ceil(full / limit);
    return {std::min(full, limit), 16.0f * lines};
  }
};

// The tree and the measure share node ids; all holds every node, leaves only those at level 4.
struct Fixture {
  flex::Tree tree;
  Measure measure;
  std::vector<flex::NodeId> all, leaves;
  flex::NodeId root = 0;

  flex::NodeId build(int level, int& counter) {
    // 10·10·7·6 = 4,200 leaves plus 1 + 10 + 100 + 700 = 811 containers, 5,011 nodes in all.
    static constexpr int branching[] = {10, 10, 7, 6};
    flex::Style s;
    s.padding = {2, 2, 2, 2};
    s.gap = {flex::px(3), flex::px(3)};
    if (level == 4) {
      s.flex_grow = (counter % 3 == 0) ? 1.0f : 0.0f;
      const flex::NodeId id = *tree.new_leaf(s);
      // Text lengths run from 3 to 19; counter advances only at leaves, so it numbers them.
      measure.chars[id] = 3 + static_cast<std::size_t>(counter++ % 17);
      leaves.push_back(id);
      all.push_back(id);
      return id;
    }
    // Even levels are columns and odd levels rows; only level-1 rows wrap.
    s.flex_direction = level % 2 == 0 ? flex::FlexDirection::Column : flex::FlexDirection::Row;
    if (level == 1) s.flex_wrap = flex::FlexWrap::Wrap;
    std::vector<flex::NodeId> kids;
    // Children are built before their parent, so all ends with the root.
    for (int i = 0; i < branching[level]; ++i) kids.push_back(build(level + 1, counter));
    const flex::NodeId id = *tree.new_node(s, kids);
    all.push_back(id);
    return id;
  }

  Fixture() {
    int counter = 0;
    root = build(0, counter);
  }
  void layout() {
    flex::MeasureFn fn(measure);
    // The layout fills a definite 1600 × 900 viewport; any failure aborts the run.
    if (!tree.compute_layout(root, {flex::AvailableSpace::definite(1600), flex::AvailableSpace::definite(900)}, fn))
      std::abort();
  }
  void dirty_all() {
    // Marking every node dirty discards the per-node caches, forcing a full layout.
    for (flex::NodeId id : all) (void)tree.mark_dirty(id);
  }
  void change_one_leaf(std::size_t i) {
    // Multiplying by 7919 spreads successive changes over the leaves: i = 1 picks leaf 7919 % 4200
    // = 3719.
    const flex::NodeId leaf = leaves[(i * 7919) % leaves.size()];
    // The new length is 3 + (old + 5) % 40: 10 becomes 18.
    measure.chars[leaf] = 3 + (measure.chars[leaf] + 5) % 40;
    (void)tree.mark_dirty(leaf);
  }
};

void BM_FullLayout(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.dirty_all();
    f.layout();
  }
  // The counters come from the tree's stats as the last layout left them.
  state.counters["nodes"] = static_cast<double>(f.tree.size());
  state.counters["computed"] = static_cast<double>(f.tree.stats().computed);
  state.counters["measured"] = static_cast<double>(f.tree.stats().measured);
  state.counters["hits"] = static_cast<double>(f.tree.stats().cache_hits);
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMicrosecond);

void BM_RelayoutAfterOneLeafChanged(benchmark::State& state) {
  Fixture f;
  // One layout before the loop fills the caches, so each timed layout starts from a laid-out tree.
  f.layout();
  std::size_t i = 0;
  double computed = 0, measured = 0;
  for (auto _ : state) {
    f.change_one_leaf(i++);
    f.layout();
    // Summed per iteration and averaged after the loop.
    computed += static_cast<double>(f.tree.stats().computed);
    measured += static_cast<double>(f.tree.stats().measured);
  }
  state.counters["computed"] = computed / static_cast<double>(state.iterations());
  state.counters["measured"] = measured / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RelayoutAfterOneLeafChanged)->Unit(benchmark::kMicrosecond);

// Both in one run, with the ratio as a counter.
void BM_RelayoutRatio(benchmark::State& state) {
  Fixture f;
  using clock = std::chrono::steady_clock;
  // The benchmark's own time covers the whole iteration; these clocks isolate the two layouts.
  double full = 0, partial = 0, rc = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    f.dirty_all();
    // dirty_all runs before t0, so the full time holds only the layout.
    auto t0 = clock::now();
    f.layout();
    auto t1 = clock::now();
    f.change_one_leaf(i++);
    auto t2 = clock::now();
    f.layout();
    auto t3 = clock::now();
    rc += static_cast<double>(f.tree.stats().computed);
    full += std::chrono::duration<double>(t1 - t0).count();
    partial += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["full_us"] = full * 1e6 / static_cast<double>(state.iterations());
  state.counters["relayout_us"] = partial * 1e6 / static_cast<double>(state.iterations());
  state.counters["relayout_computed"] = rc / static_cast<double>(state.iterations());
  // The guard avoids dividing by zero: 2,000 µs full over 150 µs partial gives 13.3.
  state.counters["ratio"] = partial > 0 ? full / partial : 0;
}
BENCHMARK(BM_RelayoutRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
