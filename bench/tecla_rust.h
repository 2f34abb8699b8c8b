// What the code-editor benchmarks share: a Rust file of a given length, and one key typed in its
// middle followed by the highlighting of the rows a window shows.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "brisole_widget_text_editor/state.h"
#include "brisole_widget_text_editor_highlight/highlighter.h"

namespace bench_tecla {

inline constexpr std::uint64_t kFilasVisibles = 40;

// Functions of 11 lines each, about `lineas` lines in all, the same text in every run; the third
// line of each is "    let mut total = 0u32;".
inline std::string rust(int lineas) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lineas) * 30);
  for (int i = 0; i * 11 < lineas; ++i) {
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

// Every iteration is one key in the Rust file of `lineas` lines, typing and deleting in turn so
// the text keeps its size ("let mut total" half-way down becomes "let mut totalx" and back), then
// the 40 rows around it highlighted in `language`. With `desde_cero` this thread's syntax trees
// are dropped before each request, so the parsed route parses the whole text again.
inline void teclear(benchmark::State& state, int lineas, brisole_widget_text_editor_core::highlight::Language language,
                    bool desde_cero = false) {
  namespace st = brisole_widget_text_editor::state;
  st::EditorState e;
  e.set_text(rust(lineas));
  const std::uint64_t row = e.line_count() / 2 / 11 * 11 + 2;
  e.cursor.set_caret(e.buffer, row, 17);
  const std::uint64_t first = row - kFilasVisibles / 2;
  (void)e.highlighted_rows(language, first, kFilasVisibles);
  const brisole_entrada::KeyEvent key{brisole_entrada::Key::character("x"), "x", {}, false, false};
  const brisole_entrada::KeyEvent back{
      brisole_entrada::Key::named_key(brisole_entrada::NamedKey::Backspace), std::nullopt, {}, false, false};
  bool typed = false;
  for (auto _ : state) {
    e.apply_key(typed ? back : key);
    typed = !typed;
    if (desde_cero) {
      brisole_widget_text_editor_core::highlight::invalidate_tree_cache(language);
    }
    benchmark::DoNotOptimize(e.highlighted_rows(language, first, kFilasVisibles));
  }
  state.counters["lines"] = static_cast<double>(e.line_count());
}

// Every iteration moves the window of 40 rows one row down, over at most 1,000 rows from a quarter
// of the way into the Rust file of `lineas` lines, and highlights it in `language` with no edit:
// the cost of the rows alone, which must not grow with the file.
inline void desplazar(benchmark::State& state, int lineas, brisole_widget_text_editor_core::highlight::Language language) {
  namespace st = brisole_widget_text_editor::state;
  st::EditorState e;
  e.set_text(rust(lineas));
  const std::uint64_t top = e.line_count() / 4;
  const std::uint64_t span = std::min<std::uint64_t>(1000, e.line_count() / 2);
  (void)e.highlighted_rows(language, top, kFilasVisibles);
  std::uint64_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(e.highlighted_rows(language, top + k++ % span, kFilasVisibles));
  state.counters["lines"] = static_cast<double>(e.line_count());
}

}  // namespace bench_tecla
