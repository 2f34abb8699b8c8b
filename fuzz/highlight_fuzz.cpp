// Any bytes as source text: every route of the highlighter (the parsed one for Rust and Python,
// also after an edit handed to its cached tree, and every tokenizer) must give one span list per
// line that starts at column 0, runs without holes and reaches the line's end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brisole_widget_text_editor_highlight/highlight.h"
#include "brisole_widget_text_editor_highlight/highlighter.h"
#include "brisole_widget_text_editor_highlight/sintaxis.h"

namespace hl = brisole_widget_text_editor_core::highlight;
namespace sx = brisole_widget_text_editor_core::sintaxis;

namespace {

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

// Parses the text, then moves its first quarter to the middle through one edit handed to the
// cached tree, and parses again.
void parsed(hl::Language language, std::string_view text) {
  hl::invalidate_tree_cache(language);
  check(text, hl::Highlighter{language}.highlight(text));
  const std::size_t cut = text.size() / 4;
  const std::size_t at = text.size() / 2;
  std::string edited(text.substr(cut, at - cut));
  edited += text.substr(0, cut);
  edited += text.substr(at);
  const hl::InputEdit edit{0, at, at, {}, point_of(text, at), point_of(edited, at)};
  hl::apply_pending_edits(language, std::span(&edit, 1));
  check(edited, hl::Highlighter{language}.highlight(edited));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const sx::Sintaxis* const kDescriptors[] = {
      &sx::RUST,  &sx::PYTHON, &sx::C,   &sx::LUA,     &sx::NIM,        &sx::JULIA,
      &sx::OCAML, &sx::BATCH,  &sx::TEX, &sx::CLOJURE, &sx::POWERSHELL, &sx::SQL};
  for (const sx::Sintaxis* d : kDescriptors) check(text, sx::tokenizar(text, *d));
  check(text, sx::json::json(text));
  check(text, sx::ron::ron(text));
  check(text, sx::toml(text, false));
  check(text, sx::toml(text, true));
  check(text, sx::yaml(text));
  check(text, sx::markdown(text));
  check(text, sx::marcado(text));
  check(text, sx::css(text));
  check(text, sx::diff(text));
  check(text, hl::plain_lines(text));
  check(text, hl::wat(text));
  parsed(hl::Language::Rust, text);
  parsed(hl::Language::Python, text);
  for (int l = 0; l < hl::kLanguageCount; ++l) check(text, hl::Highlighter{static_cast<hl::Language>(l)}.highlight(text));
  (void)hl::from_file_name(text);
  return 0;
}
