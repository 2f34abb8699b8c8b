// One keystroke in the middle of a 10,000-line Rust file, then the 40 rows a window shows
// highlighted: with the cached syntax tree edited and reused (incremental), against the same key
// with the cached tree dropped first (a parse from scratch, the baseline).
#include <benchmark/benchmark.h>

#include <string>

#include "brisole_widget_text_editor/state.h"
#include "brisole_widget_text_editor_highlight/highlighter.h"

namespace {

namespace st = brisole_widget_text_editor::state;
namespace hl = brisole_widget_text_editor_core::highlight;
using hl::Language;

constexpr std::uint64_t kFilasVisibles = 40;
constexpr int kLineas = 10000;

std::string rust_file() {
  std::string text;
  for (int i = 0; i * 11 < kLineas; ++i) {
    const std::string n = std::to_string(i);
    text += "/// Suma los valores de la tabla " + n + ".\n";
    text += "pub fn suma_" + n + "(v: &[u32], k: u32) -> u32 {\n";
    text += "    let mut total = 0u32;\n";
    text += "    for x in v.iter() {\n";
    text += "        if *x > k { total += x * 2; } // doble\n";
    text += "    }\n";
    text += "    let s = \"texto " + n + "\";\n";
    text += "    println!(\"{} {}\", s, total);\n";
    text += "    total\n";
    text += "}\n\n";
  }
  return text;
}

void teclear(benchmark::State& state, bool incremental) {
  st::EditorState e;
  e.set_text(rust_file());
  // Inside the body of a function half-way down: "let mut total" becomes "let mut totalx".
  const std::uint64_t row = e.line_count() / 2 / 11 * 11 + 2;
  e.cursor.set_caret(e.buffer, row, 17);
  const std::uint64_t first = row - kFilasVisibles / 2;
  (void)e.highlighted_rows(Language::Rust, first, kFilasVisibles);
  const brisole_entrada::KeyEvent key{brisole_entrada::Key::character("x"), "x", {}, false, false};
  const brisole_entrada::KeyEvent back{
      brisole_entrada::Key::named_key(brisole_entrada::NamedKey::Backspace), std::nullopt, {}, false, false};
  bool typed = false;
  for (auto _ : state) {
    // Every iteration is one key, typing and deleting in turn so the text keeps its size.
    e.apply_key(typed ? back : key);
    typed = !typed;
    if (!incremental) hl::invalidate_tree_cache(Language::Rust);
    benchmark::DoNotOptimize(e.highlighted_rows(Language::Rust, first, kFilasVisibles));
  }
  state.counters["lines"] = static_cast<double>(e.line_count());
}

void BM_TeclaRust10kIncremental(benchmark::State& state) { teclear(state, true); }
void BM_TeclaRust10kDesdeCero(benchmark::State& state) { teclear(state, false); }

BENCHMARK(BM_TeclaRust10kDesdeCero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeclaRust10kIncremental)->Unit(benchmark::kMillisecond);

}  // namespace
