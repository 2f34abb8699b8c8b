// Message lookup against a plain hash map of the same texts, and catalog
// parsing against copying the same bytes.
#include <string>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "fluent/syntax.h"
#include "lonte_localize/localize.h"

namespace {

// Repeated lookups of one key, from one to eight threads, against the hash map baseline below.
void BM_Lookup(benchmark::State& state) {
  lonte_localize::t("varnel-jpeg");  // builds the bundle outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(lonte_localize::t("varnel-jpeg"));
}
BENCHMARK(BM_Lookup)->ThreadRange(1, 8);

void BM_BaselineMapLookup(benchmark::State& state) {
  static const std::unordered_map<std::string, std::string> texts = {
      {"varnel-jpeg", "JPEG q90 · sin alfa"}, {"varnel-png", "PNG · sin pérdida, con alfa"}};
  // Each round builds a std::string key and copies the found text out, so the baseline pays for
  // those allocations too.
  for (auto _ : state) benchmark::DoNotOptimize(std::string(texts.find(std::string("varnel-jpeg"))->second));
}
BENCHMARK(BM_BaselineMapLookup)->ThreadRange(1, 8);

void BM_ParseCatalog(benchmark::State& state) {
  // Both catalog benchmarks use the first locale's catalog, so their byte rates compare directly.
  std::string_view catalog = lonte_localize::locale_table()[0].catalog;
  for (auto _ : state) benchmark::DoNotOptimize(fluent::parse(catalog));
  // Bytes counted are rounds times catalog size: a 4096-byte catalog over 1000 rounds reports
  // 4,096,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * catalog.size()));
}
BENCHMARK(BM_ParseCatalog);

// The floor for parsing: one allocation and copy of the same bytes.
void BM_BaselineCopyCatalog(benchmark::State& state) {
  std::string_view catalog = lonte_localize::locale_table()[0].catalog;
  for (auto _ : state) benchmark::DoNotOptimize(std::string(catalog));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * catalog.size()));
}
BENCHMARK(BM_BaselineCopyCatalog);

}  // namespace
