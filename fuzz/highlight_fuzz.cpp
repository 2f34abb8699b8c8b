// Any bytes as source text: every table-driven tokenizer must give one span list per line that
// starts at column 0, runs without holes and reaches the line's end.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brisole_widget_text_editor_highlight/highlight.h"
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
    if (got[l].empty() || at < hl::char_count(lines[l])) std::abort();
  }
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
  (void)hl::from_file_name(text);
  return 0;
}
