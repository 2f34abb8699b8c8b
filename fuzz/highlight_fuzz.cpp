// Any bytes as source text: every route of the highlighter must give one span list per line that
// starts at column 0, runs without holes and reaches the line's end. The parsed route for Rust and
// Python is checked after a parse from scratch and after an edit handed to the cached tree, both
// for the whole text and for windows of rows through a stamped tree, whose rows must equal those
// of the whole walk of the same tree, also after a key typed inside the text.
//
// Speed: inputs over 1 KiB are skipped (the faults sought are local, and a parser's error recovery
// on long garbage only slows the runs), and under libFuzzer each input takes one route, chosen by
// its first bytes, rather than all sixty. Replaying the corpus (the test build, where libFuzzer
// does not start this file) sends every input through every route. The thread's syntax trees are
// dropped after each input.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_widget_text_editor_highlight/highlight.h"
#include "brisole_widget_text_editor_highlight/highlighter.h"
#include "brisole_widget_text_editor_highlight/sintaxis.h"

namespace hl = brisole_widget_text_editor_core::highlight;
namespace sx = brisole_widget_text_editor_core::sintaxis;

namespace {

constexpr std::size_t kMaxInput = 1024;

bool todas_las_rutas = true;

void check(std::string_view text, const hl::Lines& got) {
  const auto lines = hl::iterate_lines(text);
  if (got.size() != lines.size()) std::abort();
  for (std::size_t l = 0; l < got.size(); ++l) {
    std::size_t at = 0;
    for (const hl::Span& s : got[l]) {
      if (s.start != at || s.end < s.start) std::abort();
      at = s.end;
    }
    if (got[l].empty() || at != hl::char_count(lines[l])) std::abort();
  }
}

hl::Point point_of(std::string_view text, std::size_t byte) {
  hl::Point p;
  for (std::size_t i = 0; i < byte; ++i) {
    if (text[i] == '\n') {
      ++p.row;
      p.column = 0;
    } else {
      ++p.column;
    }
  }
  return p;
}

// The text with its first quarter moved to the middle, and that change as one edit.
std::string moved(std::string_view text, hl::InputEdit& edit) {
  const std::size_t cut = text.size() / 4;
  const std::size_t at = text.size() / 2;
  std::string edited(text.substr(cut, at - cut));
  edited += text.substr(0, cut);
  edited += text.substr(at);
  edit = {0, at, at, {}, point_of(text, at), point_of(edited, at)};
  return edited;
}

// Parses the text, then the edited text through the edit handed to the cached tree.
void whole(hl::Language language, std::string_view text) {
  hl::invalidate_tree_cache(language);
  check(text, hl::Highlighter{language}.highlight(text));
  hl::InputEdit edit;
  const std::string edited = moved(text, edit);
  hl::apply_pending_edits(language, std::span(&edit, 1));
  check(edited, hl::Highlighter{language}.highlight(edited));
  hl::invalidate_tree_cache(language);
}

// The same through a stamped tree: a window of rows (placed by the input's size and last byte)
// equals those rows of the whole walk.
void windows(hl::Language language, std::string_view text) {
  hl::invalidate_tree_cache(language);
  std::uint64_t sello = 0;
  (void)hl::highlight_rows(language, hl::FuenteTexto(text), {}, sello, 0, 0);
  hl::InputEdit edit;
  const std::string edited = moved(text, edit);
  const hl::FuenteTexto source(edited);
  const std::uint64_t rows = source.rows();
  const std::uint64_t first = text.size() % (rows + 1);
  const std::uint64_t count = text.empty() ? 1 : 1 + static_cast<unsigned char>(text.back()) % 8;
  const hl::Lines window = hl::highlight_rows(language, source, std::span(&edit, 1), sello, first, count);
  const hl::Lines all = hl::highlight_rows(language, source, {}, sello, 0, rows);
  check(edited, all);
  if (window.size() != std::min(count, rows - first)) std::abort();
  for (std::size_t i = 0; i < window.size(); ++i)
    if (window[i] != all[first + i]) std::abort();

  // Then one key typed a third of the way in, which may lie inside one top-level item and be
  // parsed with that item alone: the window still equals those rows of the whole walk.
  const std::size_t at = edited.size() / 3;
  std::string typed = edited.substr(0, at) + "x" + edited.substr(at);
  const hl::Point p = point_of(edited, at);
  const hl::InputEdit key{at, at, at + 1, p, p, {p.row, p.column + 1}};
  const hl::FuenteTexto after(typed);
  const std::uint64_t rows_after = after.rows();
  const hl::Lines window_after = hl::highlight_rows(language, after, std::span(&key, 1), sello, p.row, count);
  const hl::Lines all_after = hl::highlight_rows(language, after, {}, sello, 0, rows_after);
  check(typed, all_after);
  if (window_after.size() != std::min(count, rows_after - p.row)) std::abort();
  for (std::size_t i = 0; i < window_after.size(); ++i)
    if (window_after[i] != all_after[p.row + i]) std::abort();
  hl::invalidate_tree_cache(language);
}

// The table-driven routes: every language but the two parsed ones, and the table descriptors of
// Rust and Python, which no language's route uses.
constexpr int kTableRoutes = hl::kLanguageCount;

void table(std::string_view text, int route) {
  if (route == static_cast<int>(hl::Language::Rust)) {
    check(text, sx::tokenizar(text, sx::RUST));
  } else if (route == static_cast<int>(hl::Language::Python)) {
    check(text, sx::tokenizar(text, sx::PYTHON));
  } else {
    check(text, hl::Highlighter{static_cast<hl::Language>(route)}.highlight(text));
  }
}

}  // namespace

// libFuzzer calls this before it reads its flags. This thread's parsers keep buffers of their own
// from one input to the next (by design: one parser per language and thread), which libFuzzer's
// check after each input takes for a leak and answers with a scan of the whole heap, cutting the
// runs per second tenfold; the check is turned off by default, and a real leak is still reported
// when the run ends. A -detect_leaks flag on the command line comes later and wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  todas_las_rutas = false;
  static std::vector<char*> args;
  static char no_leak_check[] = "-detect_leaks=0";
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, no_leak_check);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (todas_las_rutas) {
    for (int route = 0; route < kTableRoutes; ++route) table(text, route);
    (void)hl::from_file_name(text);
    whole(hl::Language::Rust, text);
    whole(hl::Language::Python, text);
    windows(hl::Language::Rust, text);
    windows(hl::Language::Python, text);
    return 0;
  }
  // A quarter of the inputs go to the four parsed checks, which cost two parses each, the rest to
  // one table route picked by the second byte.
  switch (size == 0 ? 0 : data[0] % 16) {
    case 12:
      whole(hl::Language::Rust, text);
      break;
    case 13:
      windows(hl::Language::Rust, text);
      break;
    case 14:
      windows(hl::Language::Python, text);
      break;
    case 15:
      whole(hl::Language::Python, text);
      break;
    default:
      table(text, size < 2 ? 0 : data[1] % kTableRoutes);
      (void)hl::from_file_name(text);
      break;
  }
  return 0;
}
