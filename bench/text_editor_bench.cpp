// Typing one char at the end of a 100,000-line file, with the highlighting of the rows a window
// shows (40 rows), against the same key in a one-line text as the baseline.
#include <benchmark/benchmark.h>

#include <string>

#include "brisole_widget_text_editor/state.h"

namespace {

namespace st = brisole_widget_text_editor::state;
using brisole_widget_text_editor_core::highlight::Language;

constexpr std::uint64_t kFilasVisibles = 40;

st::EditorState editor_de(int lines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * 32);
  for (int i = 0; i < lines; ++i) text += "    let valor_" + std::to_string(i) + " = f(x, \"s\"); // c\n";
  st::EditorState e;
  e.set_text(text);
  return e;
}

void teclear(benchmark::State& state, int lines) {
  st::EditorState e = editor_de(lines);
  const brisole_entrada::KeyEvent key{brisole_entrada::Key::character("a"), "a", {}, false, false};
  const brisole_entrada::KeyEvent back{
      brisole_entrada::Key::named_key(brisole_entrada::NamedKey::Backspace), std::nullopt, {}, false, false};
  for (auto _ : state) {
    e.apply_key(key);
    // Keep the typed line short: a line that grows without end would time the tokenizer instead.
    if (e.cursor.caret.column >= 64) {
      state.PauseTiming();
      while (e.cursor.caret.column > 0) e.apply_key(back);
      state.ResumeTiming();
    }
    const std::uint64_t last = e.line_count() - 1;
    const std::uint64_t first = last + 1 > kFilasVisibles ? last + 1 - kFilasVisibles : 0;
    benchmark::DoNotOptimize(e.highlighted_rows(Language::Rust, first, kFilasVisibles));
  }
}

void BM_TeclearLineaSola(benchmark::State& state) { teclear(state, 1); }
void BM_TeclearCienMilLineas(benchmark::State& state) { teclear(state, 100000); }

BENCHMARK(BM_TeclearLineaSola)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeclearCienMilLineas)->Unit(benchmark::kMicrosecond);

}  // namespace
