/*
 * Cuts text into lines and builds per-line lists of character-column spans that cover each line,
 * with any uncovered stretch filled as Plain. It also maps a code cell's tag or a file name to a
 * Language, and a Language to its label. Tags and names are ASCII-lowercased before lookup. A file
 * name is checked against fixed whole names and stems first, then kSpecialNames, then the text
 * after its last dot, all through linear table scans. Anything unmatched becomes Language::Text.
 */
#include "brisole_widget_text_editor_highlight/highlight.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/utf8.h"

namespace brisole_widget_text_editor_core::highlight {

// Splits only on LF and drops one CR just before it. Text ending in LF, and empty text, yield a
// trailing empty line: "a\r\nb\n" gives "a", "b", "". The views point into `text`, so they live
// only as long as it does.
std::vector<std::string_view> iterate_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(from));
      return lines;
    }
    std::size_t end = lf;
    // The `end > from` test keeps an empty line (LF right at `from`) from reading the byte before
    // the line, or index -1 when `from` is 0.
    if (end > from && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(from, end - from));
    from = lf + 1;
  }
}

// Columns throughout this file count characters as base::utf8_char_count counts them, not bytes.
std::size_t char_count(std::string_view text) { return base::utf8_char_count(text); }

Lines plain_lines(std::string_view text) {
  Lines out;
  for (const std::string_view line : iterate_lines(text)) {
    // Each line, including an empty one, gets exactly one span.
    out.push_back({Span{0, char_count(line), TokenKind::Plain}});
  }
  return out;
}

// Expects spans sorted by start. A span ending at or before the cursor is dropped, and one
// starting before it is clipped. Example: {0,3,K},{2,5,S} on a line of 8 give
// {0,3,K},{3,5,S},{5,8,Plain}. An empty list gives one Plain span over the line, even {0,0} on an
// empty line.
std::vector<Span> fill_gaps(std::vector<Span> spans, std::size_t line_length) {
  if (spans.empty()) return {Span{0, line_length, TokenKind::Plain}};
  std::vector<Span> out;
  // Each span may be preceded by at most one gap span.
  out.reserve(spans.size() * 2);
  std::size_t cursor = 0;
  for (const Span& s : spans) {
    if (s.start > cursor) out.push_back({cursor, s.start, TokenKind::Plain});
    if (s.end > cursor) {
      out.push_back({std::max(s.start, cursor), s.end, s.kind});
      cursor = s.end;
    }
  }
  // Zero-width spans at column 0 of an empty line (a multi-line token passing through it) add
  // nothing; the line still gets its one span, as an empty list would.
  if (cursor < line_length || out.empty()) out.push_back({cursor, line_length, TokenKind::Plain});
  return out;
}

namespace {

// rotulo indexes this array by the Language's numeric value, so entry i is the label of the
// Language whose value is i.
constexpr std::array<std::string_view, kLanguageCount> kRotulos = {
    "Text",       "Rust",     "Python",    "WAT",      "JS",         "TS",    "Go",     "C",
    "C++",        "Java",     "Kotlin",    "Ruby",     "PHP",        "Swift", "Lua",    "Zig",
    "Haskell",    "Shell",    "SQL",       "Rhai",     "JSON",       "RON",   "TOML",   "INI",
    "YAML",       "Markdown", "HTML",      "XML",      "CSS",        "Diff",  "C#",     "Scala",
    "Dart",       "Nim",      "Elixir",    "Erlang",   "Clojure",    "R",     "Perl",   "Julia",
    "OCaml",      "Elisp",    "VimScript", "Asm",      "PowerShell", "Batch", "Make",   "CMake",
    "Dockerfile", "Nix",      "Terraform", "Protobuf", "GraphQL",    "TeX",   "Groovy", "Crystal"};

// A lowercase key paired with the language it selects.
struct Tag {
  std::string_view tag;
  Language language;
};

using L = Language;
// Keys are lowercase because every lookup folds its input first. The scan stops at the first
// match, so a repeated key would reach only its first language.
constexpr Tag kTags[] = {
    {"rust", L::Rust},
    {"rs", L::Rust},
    {"python", L::Python},
    {"py", L::Python},
    {"pyi", L::Python},
    {"pyw", L::Python},
    {"bzl", L::Python},
    {"bazel", L::Python},
    {"star", L::Python},
    {"gyp", L::Python},
    {"wasm", L::Wat},
    {"wat", L::Wat},
    {"js", L::Js},
    {"mjs", L::Js},
    {"cjs", L::Js},
    {"javascript", L::Js},
    {"jsx", L::Js},
    {"ts", L::Ts},
    {"mts", L::Ts},
    {"cts", L::Ts},
    {"typescript", L::Ts},
    {"tsx", L::Ts},
    {"go", L::Go},
    {"c", L::C},
    {"h", L::C},
    {"m", L::C},
    {"mm", L::C},
    {"cpp", L::Cpp},
    {"cc", L::Cpp},
    {"cxx", L::Cpp},
    {"hpp", L::Cpp},
    {"hh", L::Cpp},
    {"hxx", L::Cpp},
    {"c++", L::Cpp},
    {"wgsl", L::Cpp},
    {"glsl", L::Cpp},
    {"hlsl", L::Cpp},
    {"vert", L::Cpp},
    {"frag", L::Cpp},
    {"comp", L::Cpp},
    {"metal", L::Cpp},
    {"cu", L::Cpp},
    {"java", L::Java},
    {"kt", L::Kotlin},
    {"kts", L::Kotlin},
    {"kotlin", L::Kotlin},
    {"rb", L::Ruby},
    {"ruby", L::Ruby},
    {"php", L::Php},
    {"swift", L::Swift},
    {"lua", L::Lua},
    {"zig", L::Zig},
    {"hs", L::Haskell},
    {"haskell", L::Haskell},
    {"sh", L::Shell},
    {"bash", L::Shell},
    {"zsh", L::Shell},
    {"fish", L::Shell},
    {"ksh", L::Shell},
    {"shell", L::Shell},
    {"nu", L::Shell},
    {"sql", L::Sql},
    {"rhai", L::Rhai},
    {"json", L::Json},
    {"jsonc", L::Json},
    {"ron", L::Ron},
    {"toml", L::Toml},
    {"lock", L::Toml},
    {"ini", L::Ini},
    {"conf", L::Ini},
    {"cfg", L::Ini},
    {"desktop", L::Ini},
    {"service", L::Ini},
    {"env", L::Ini},
    {"properties", L::Ini},
    {"gitignore", L::Ini},
    {"dockerignore", L::Ini},
    {"editorconfig", L::Ini},
    {"npmrc", L::Ini},
    {"yaml", L::Yaml},
    {"yml", L::Yaml},
    {"md", L::Markdown},
    {"markdown", L::Markdown},
    {"mdx", L::Markdown},
    {"adoc", L::Markdown},
    {"asciidoc", L::Markdown},
    {"org", L::Markdown},
    {"html", L::Html},
    {"htm", L::Html},
    {"vue", L::Html},
    {"svelte", L::Html},
    {"astro", L::Html},
    {"hbs", L::Html},
    {"mustache", L::Html},
    {"j2", L::Html},
    {"jinja", L::Html},
    {"jinja2", L::Html},
    {"tmpl", L::Html},
    {"ejs", L::Html},
    {"twig", L::Html},
    {"erb", L::Html},
    {"liquid", L::Html},
    {"xml", L::Xml},
    {"svg", L::Xml},
    {"xhtml", L::Xml},
    {"ui", L::Xml},
    {"plist", L::Xml},
    {"storyboard", L::Xml},
    {"xaml", L::Xml},
    {"csproj", L::Xml},
    {"gradle.kts", L::Xml},
    {"css", L::Css},
    {"scss", L::Css},
    {"sass", L::Css},
    {"less", L::Css},
    {"styl", L::Css},
    {"diff", L::Diff},
    {"patch", L::Diff},
    {"cs", L::CSharp},
    {"csx", L::CSharp},
    {"scala", L::Scala},
    {"sc", L::Scala},
    {"dart", L::Dart},
    {"nim", L::Nim},
    {"nims", L::Nim},
    {"nimble", L::Nim},
    {"ex", L::Elixir},
    {"exs", L::Elixir},
    {"eex", L::Elixir},
    {"heex", L::Elixir},
    {"erl", L::Erlang},
    {"hrl", L::Erlang},
    {"clj", L::Clojure},
    {"cljs", L::Clojure},
    {"cljc", L::Clojure},
    {"edn", L::Clojure},
    {"r", L::R},
    {"pl", L::Perl},
    {"pm", L::Perl},
    {"perl", L::Perl},
    {"jl", L::Julia},
    {"ml", L::OCaml},
    {"mli", L::OCaml},
    {"el", L::Elisp},
    {"elisp", L::Elisp},
    {"vim", L::VimScript},
    {"vimrc", L::VimScript},
    {"asm", L::Asm},
    {"nasm", L::Asm},
    {"s", L::Asm},
    {"ps1", L::PowerShell},
    {"psm1", L::PowerShell},
    {"psd1", L::PowerShell},
    {"bat", L::Batch},
    {"cmd", L::Batch},
    {"mk", L::Make},
    {"mak", L::Make},
    {"make", L::Make},
    {"just", L::Make},
    {"cmake", L::CMake},
    {"dockerfile", L::Dockerfile},
    {"containerfile", L::Dockerfile},
    {"nix", L::Nix},
    {"tf", L::Terraform},
    {"tfvars", L::Terraform},
    {"hcl", L::Terraform},
    {"proto", L::Protobuf},
    {"graphql", L::GraphQL},
    {"gql", L::GraphQL},
    {"tex", L::TeX},
    {"sty", L::TeX},
    {"cls", L::TeX},
    {"bib", L::TeX},
    {"groovy", L::Groovy},
    {"gradle", L::Groovy},
    {"cr", L::Crystal},
};

// Matched against the whole folded name before any extension, so "CMakeLists.txt" gives CMake
// rather than a lookup of "txt".
constexpr Tag kSpecialNames[] = {
    {".env", L::Ini},          {".npmrc", L::Ini},      {".gitignore", L::Ini},
    {".gitconfig", L::Ini},    {".gitmodules", L::Ini}, {".dockerignore", L::Ini},
    {".editorconfig", L::Ini}, {".bashrc", L::Shell},   {".zshrc", L::Shell},
    {".zshenv", L::Shell},     {".profile", L::Shell},  {".bash_profile", L::Shell},
    {"pkgbuild", L::Shell},    {"apkbuild", L::Shell},  {"cmakelists.txt", L::CMake},
};

// Only A–Z change. Bytes of 0x80 and above are left alone, so UTF-8 sequences pass through intact.
std::string fold_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Expects an already folded key and compares it exactly. No match gives Text.
Language lookup_folded(std::string_view folded) {
  for (const Tag& t : kTags) {
    if (t.tag == folded) return t.language;
  }
  return Language::Text;
}

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

}  // namespace

// A value outside the array falls back to entry 0's label instead of reading past the end.
std::string_view rotulo(Language language) {
  const auto i = static_cast<std::size_t>(language);
  return i < kRotulos.size() ? kRotulos[i] : kRotulos[0];
}

Language from_cell_language(std::string_view tag) {
  // An empty tag returns Text without folding or scanning.
  if (tag.empty()) return Language::Text;
  return lookup_folded(fold_ascii(tag));
}

Language from_file_name(std::string_view name) {
  const std::string folded = fold_ascii(name);
  const std::string_view n = folded;
  // The stem runs up to the first dot, and to the whole name when there is none. So "Makefile.am"
  // and "Dockerfile.dev" match below by stem.
  const std::string_view stem = n.substr(0, n.find('.'));
  // "justfile" and "rakefile" match only as whole names; "justfile.bak" goes on to the extension
  // lookup.
  if (is_one_of(n, {"gnumakefile", "makefile", "justfile", "rakefile"})) return Language::Make;
  if (is_one_of(stem, {"gnumakefile", "makefile"})) return Language::Make;
  if (is_one_of(n, {"containerfile", "dockerfile"})) return Language::Dockerfile;
  if (is_one_of(stem, {"containerfile", "dockerfile"})) return Language::Dockerfile;
  for (const Tag& t : kSpecialNames) {
    if (t.tag == n) return t.language;
  }
  // The extension is taken after the last dot: "main.test.ts" gives "ts". A name with no dot, such
  // as "rs", is looked up whole and so maps like a tag.
  const std::size_t dot = n.rfind('.');
  // A leading dot alone marks a hidden file, not an extension: the whole name is looked up.
  if (dot == std::string_view::npos || dot == 0) return from_cell_language(n);
  return from_cell_language(n.substr(dot + 1));
}

}  // namespace brisole_widget_text_editor_core::highlight
