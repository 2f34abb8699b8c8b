// The shape every highlighting route produces (one covering span list per line, lines cut at
// LF only) and the languages the code editor knows, found from a file name or a code block tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace brisole_widget_text_editor_core::highlight {

enum class TokenKind : std::uint8_t {
  Keyword = 0,
  Type = 1,
  Function = 2,
  String = 3,
  Constant = 4,
  Comment = 5,
  Operator = 6,
  Punctuation = 7,
  Identifier = 8,
  Plain = 9,
};

// Packed form of an optional TokenKind: "no kind". Never carried by a span.
inline constexpr std::uint8_t kNoKind = 10;

// One coloured run of one line; columns count Unicode scalar values, end exclusive.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  TokenKind kind = TokenKind::Plain;
  friend bool operator==(const Span&, const Span&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << '{' << s.start << ',' << s.end << ',' << static_cast<int>(s.kind) << '}';
  }
};

using Lines = std::vector<std::vector<Span>>;

// Cut at every "\n"; one more line than there are "\n"; a "\r" right before a "\n" is dropped.
std::vector<std::string_view> iterate_lines(std::string_view text);
// One {0, length, Plain} span per line.
Lines plain_lines(std::string_view text);
// Spans ordered by start become a covering list for a line of line_length characters; never
// empty: an empty line whose spans all vanish gets {0, 0, Plain}.
std::vector<Span> fill_gaps(std::vector<Span> spans, std::size_t line_length);
// Characters (Unicode scalar values) in UTF-8 text; a malformed run counts as the one U+FFFD the
// editor's buffer stores for it.
std::size_t char_count(std::string_view text);

enum class Language : std::uint8_t {
  Text,
  Rust,
  Python,
  Wat,
  Js,
  Ts,
  Go,
  C,
  Cpp,
  Java,
  Kotlin,
  Ruby,
  Php,
  Swift,
  Lua,
  Zig,
  Haskell,
  Shell,
  Sql,
  Rhai,
  Json,
  Ron,
  Toml,
  Ini,
  Yaml,
  Markdown,
  Html,
  Xml,
  Css,
  Diff,
  CSharp,
  Scala,
  Dart,
  Nim,
  Elixir,
  Erlang,
  Clojure,
  R,
  Perl,
  Julia,
  OCaml,
  Elisp,
  VimScript,
  Asm,
  PowerShell,
  Batch,
  Make,
  CMake,
  Dockerfile,
  Nix,
  Terraform,
  Protobuf,
  GraphQL,
  TeX,
  Groovy,
  Crystal,
};

inline constexpr int kLanguageCount = 56;

// The language's fixed display label ("C++", "C#", "Text", ...).
std::string_view rotulo(Language language);
// A code block's tag or a bare extension; Text when empty or unknown. ASCII case is ignored.
Language from_cell_language(std::string_view tag);
// A file name (last path component only); Text when nothing matches. ASCII case is ignored.
Language from_file_name(std::string_view name);

}  // namespace brisole_widget_text_editor_core::highlight
