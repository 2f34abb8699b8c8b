#include "brisole_widget_text_editor_highlight/highlighter.h"

#include <tree_sitter/api.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/unicode.h"
#include "brisole_widget_text_editor_highlight/sintaxis.h"

extern "C" const TSLanguage* tree_sitter_rust(void);
extern "C" const TSLanguage* tree_sitter_python(void);

namespace brisole_widget_text_editor_core::highlight {

namespace sx = sintaxis;

void ParserDelete::operator()(TSParser* parser) const { ts_parser_delete(parser); }

namespace {

struct TreeDelete {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};

// A stretch of the text the tree was parsed from that no edit has touched since, and where it
// lies in the edited text.
struct Untouched {
  std::uint64_t old_start = 0;
  std::uint64_t new_start = 0;
  std::uint64_t length = 0;
};

// A tree, the text it was parsed from and what the edits handed to it left untouched. The tree is
// reused only for a text that agrees with those stretches: the cache is shared by every caller on
// the thread, and a tree reused for a text its edits do not lead to gives wrong spans.
struct CachedTree {
  std::unique_ptr<TSTree, TreeDelete> tree;
  std::string text;
  std::vector<Untouched> untouched;
  std::uint64_t bytes = 0;

  void edit(std::uint64_t start, std::uint64_t old_end, std::uint64_t new_end) {
    std::vector<Untouched> out;
    out.reserve(untouched.size() + 1);
    for (const Untouched& u : untouched) {
      const std::uint64_t end = u.new_start + u.length;
      if (u.new_start < start) out.push_back({u.old_start, u.new_start, std::min(end, start) - u.new_start});
      if (end > old_end) {
        const std::uint64_t from = std::max(u.new_start, old_end);
        out.push_back({u.old_start + (from - u.new_start), from - old_end + new_end, end - from});
      }
    }
    untouched = std::move(out);
    bytes = bytes - old_end + new_end;
  }

  bool leads_to(std::string_view now) const {
    if (bytes != now.size()) return false;
    return std::all_of(untouched.begin(), untouched.end(), [&](const Untouched& u) {
      return std::string_view(text).substr(u.old_start, u.length) == now.substr(u.new_start, u.length);
    });
  }

  void parsed(TSTree* t, std::string_view now) {
    tree.reset(t);
    text.assign(now);
    untouched.assign(1, Untouched{0, 0, now.size()});
    bytes = now.size();
  }
};

// This thread's parsers and last trees, one per language; created on first use, never shared.
struct PerThread {
  std::unordered_map<Language, Parser> parser_pool;
  std::unordered_map<Language, CachedTree> tree_cache;
};

PerThread& per_thread() {
  thread_local PerThread state;
  return state;
}

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool is_comment_parent(std::string_view parent) { return parent.size() >= 7 && parent.ends_with("comment"); }

// Byte columns of the tree become char columns of the line; ASCII lines need no table.
class Columns {
 public:
  explicit Columns(std::string_view text)
      : lines_(iterate_lines(text)), ascii_(lines_.size(), kUnknown), tables_(lines_.size()) {}

  std::size_t count() const { return lines_.size(); }
  std::size_t length(std::size_t row) { return to_char(row, lines_[row].size()); }

  std::size_t to_char(std::size_t row, std::uint64_t byte_column) {
    const std::string_view line = lines_[row];
    const std::size_t b = static_cast<std::size_t>(std::min<std::uint64_t>(byte_column, line.size()));
    if (ascii_[row] == kUnknown) {
      const bool ascii =
          std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      ascii_[row] = ascii ? kAscii : kTable;
      if (!ascii) {
        // A byte inside a character maps to that character's column.
        std::vector<std::uint32_t>& table = tables_[row];
        table.resize(line.size() + 1);
        std::uint32_t chars = 0;
        for (std::size_t i = 0; i < line.size();) {
          const std::size_t size = base::decode_utf8(line, i).size;
          for (std::size_t k = 0; k < size; ++k) table[i + k] = chars;
          i += size;
          ++chars;
        }
        table[line.size()] = chars;
      }
    }
    return ascii_[row] == kAscii ? b : tables_[row][b];
  }

 private:
  static constexpr std::uint8_t kUnknown = 0, kAscii = 1, kTable = 2;
  std::vector<std::string_view> lines_;
  std::vector<std::uint8_t> ascii_;
  std::vector<std::vector<std::uint32_t>> tables_;
};

std::string_view node_text(std::string_view text, std::uint32_t start, std::uint32_t end) {
  auto boundary = [&](std::uint32_t at) {
    return at == text.size() || !base::is_utf8_continuation(static_cast<unsigned char>(text[at]));
  };
  if (start > end || end > text.size() || !boundary(start) || !boundary(end)) return {};
  return text.substr(start, end - start);
}

void place(Columns& columns, Lines& out, TSNode node, TokenKind kind) {
  const TSPoint p0 = ts_node_start_point(node);
  const TSPoint p1 = ts_node_end_point(node);
  for (std::size_t r = p0.row; r <= p1.row && r < columns.count(); ++r) {
    const std::size_t c0 = r == p0.row ? columns.to_char(r, p0.column) : 0;
    const std::size_t c1 = r == p1.row ? columns.to_char(r, p1.column) : columns.length(r);
    out[r].push_back({c0, c1, kind});
  }
}

}  // namespace

Parser make_ts_parser(Language language) {
  const TSLanguage* grammar = nullptr;
  if (language == Language::Rust) grammar = tree_sitter_rust();
  if (language == Language::Python) grammar = tree_sitter_python();
  if (grammar == nullptr) return nullptr;
  Parser parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(), grammar)) return nullptr;
  return parser;
}

void apply_pending_edits(Language language, std::span<const InputEdit> edits) {
  if (edits.empty()) return;
  auto& cache = per_thread().tree_cache;
  const auto it = cache.find(language);
  if (it == cache.end()) return;
  CachedTree& cached = it->second;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  auto fits = [&](const Point& p) { return p.row <= kMax && p.column <= kMax; };
  for (const InputEdit& e : edits) {
    // An edit that does not fit the text the tree describes leaves the tree unusable.
    if (e.start_byte > e.old_end_byte || e.start_byte > e.new_end_byte || e.old_end_byte > cached.bytes ||
        cached.bytes - e.old_end_byte + e.new_end_byte > kMax || !fits(e.start_position) ||
        !fits(e.old_end_position) || !fits(e.new_end_position)) {
      cache.erase(it);
      return;
    }
    const TSInputEdit ts{
        static_cast<std::uint32_t>(e.start_byte),
        static_cast<std::uint32_t>(e.old_end_byte),
        static_cast<std::uint32_t>(e.new_end_byte),
        {static_cast<std::uint32_t>(e.start_position.row), static_cast<std::uint32_t>(e.start_position.column)},
        {static_cast<std::uint32_t>(e.old_end_position.row), static_cast<std::uint32_t>(e.old_end_position.column)},
        {static_cast<std::uint32_t>(e.new_end_position.row), static_cast<std::uint32_t>(e.new_end_position.column)},
    };
    ts_tree_edit(cached.tree.get(), &ts);
    cached.edit(e.start_byte, e.old_end_byte, e.new_end_byte);
  }
}

void invalidate_tree_cache(Language language) { per_thread().tree_cache.erase(language); }

Lines Highlighter::highlight_treesitter(Language language, std::string_view text, Classifier classify) {
  PerThread& state = per_thread();
  auto pooled = state.parser_pool.find(language);
  if (pooled == state.parser_pool.end()) {
    Parser parser = make_ts_parser(language);
    // A refused grammar leaves a parser without one, which never yields a tree: plain lines.
    if (!parser) parser.reset(ts_parser_new());
    pooled = state.parser_pool.emplace(language, std::move(parser)).first;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return plain_lines(text);

  const TSTree* old_tree = nullptr;
  if (const auto cached = state.tree_cache.find(language);
      cached != state.tree_cache.end() && cached->second.leads_to(text))
    old_tree = cached->second.tree.get();
  TSTree* parsed = ts_parser_parse_string(pooled->second.get(), old_tree, text.data(),
                                          static_cast<std::uint32_t>(text.size()));
  if (parsed == nullptr) return plain_lines(text);
  state.tree_cache[language].parsed(parsed, text);

  Columns columns(text);
  Lines out(columns.count());
  // Depth first in document order over visible nodes; the cursor keeps the path, the kinds of the
  // ancestors stay beside it, so deep trees cost no call stack.
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(parsed));
  std::vector<std::string_view> parents{std::string_view{}};
  for (;;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      parents.push_back(ts_node_type(node));
      continue;
    }
    const char* field_name = ts_tree_cursor_current_field_name(&cursor);
    const std::optional<std::string_view> field =
        field_name ? std::optional<std::string_view>(field_name) : std::nullopt;
    const std::string_view own = node_text(text, ts_node_start_byte(node), ts_node_end_byte(node));
    if (const auto kind = classify(ts_node_type(node), parents.back(), field, own)) place(columns, out, node, *kind);
    bool done = false;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        done = true;
        break;
      }
      parents.pop_back();
    }
    if (done) break;
  }
  ts_tree_cursor_delete(&cursor);

  for (std::size_t r = 0; r < out.size(); ++r) {
    std::stable_sort(out[r].begin(), out[r].end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    out[r] = fill_gaps(std::move(out[r]), columns.length(r));
  }
  return out;
}

Lines Highlighter::highlight(std::string_view text) const {
  using L = Language;
  switch (language) {
    case L::Text:
      return plain_lines(text);
    case L::Rust:
      return highlight_treesitter(L::Rust, text, rust_kind);
    case L::Python:
      return highlight_treesitter(L::Python, text, python_kind);
    case L::Wat:
      return wat(text);
    case L::Json:
      return sx::json::json(text);
    case L::Ron:
      return sx::ron::ron(text);
    case L::Toml:
      return sx::toml(text, false);
    case L::Ini:
      return sx::toml(text, true);
    case L::Yaml:
      return sx::yaml(text);
    case L::Markdown:
      return sx::markdown(text);
    case L::Html:
    case L::Xml:
      return sx::marcado(text);
    case L::Css:
      return sx::css(text);
    case L::Diff:
      return sx::diff(text);
    case L::Js:
    case L::Ts:
      return sx::tokenizar(text, sx::JS);
    case L::Go:
      return sx::tokenizar(text, sx::GO);
    case L::C:
    case L::Cpp:
      return sx::tokenizar(text, sx::C);
    case L::Java:
    case L::Kotlin:
      return sx::tokenizar(text, sx::JAVA);
    case L::Ruby:
      return sx::tokenizar(text, sx::RUBY);
    case L::Php:
      return sx::tokenizar(text, sx::PHP);
    case L::Swift:
      return sx::tokenizar(text, sx::SWIFT);
    case L::Lua:
      return sx::tokenizar(text, sx::LUA);
    case L::Zig:
      return sx::tokenizar(text, sx::ZIG);
    case L::Haskell:
      return sx::tokenizar(text, sx::HASKELL);
    case L::Shell:
      return sx::tokenizar(text, sx::SHELL);
    case L::Sql:
      return sx::tokenizar(text, sx::SQL);
    case L::Rhai:
      return sx::tokenizar(text, sx::RHAI);
    case L::CSharp:
      return sx::tokenizar(text, sx::CSHARP);
    case L::Scala:
      return sx::tokenizar(text, sx::SCALA);
    case L::Dart:
      return sx::tokenizar(text, sx::DART);
    case L::Nim:
      return sx::tokenizar(text, sx::NIM);
    case L::Elixir:
      return sx::tokenizar(text, sx::ELIXIR);
    case L::Erlang:
      return sx::tokenizar(text, sx::ERLANG);
    case L::Clojure:
      return sx::tokenizar(text, sx::CLOJURE);
    case L::R:
      return sx::tokenizar(text, sx::ERRE);
    case L::Perl:
      return sx::tokenizar(text, sx::PERL);
    case L::Julia:
      return sx::tokenizar(text, sx::JULIA);
    case L::OCaml:
      return sx::tokenizar(text, sx::OCAML);
    case L::Elisp:
      return sx::tokenizar(text, sx::ELISP);
    case L::VimScript:
      return sx::tokenizar(text, sx::VIMSCRIPT);
    case L::Asm:
      return sx::tokenizar(text, sx::ASM);
    case L::PowerShell:
      return sx::tokenizar(text, sx::POWERSHELL);
    case L::Batch:
      return sx::tokenizar(text, sx::BATCH);
    case L::Make:
      return sx::tokenizar(text, sx::MAKE);
    case L::CMake:
      return sx::tokenizar(text, sx::CMAKE);
    case L::Dockerfile:
      return sx::tokenizar(text, sx::DOCKERFILE);
    case L::Nix:
      return sx::tokenizar(text, sx::NIX);
    case L::Terraform:
      return sx::tokenizar(text, sx::HCL);
    case L::Protobuf:
      return sx::tokenizar(text, sx::PROTO);
    case L::GraphQL:
      return sx::tokenizar(text, sx::GRAPHQL);
    case L::TeX:
      return sx::tokenizar(text, sx::TEX);
    case L::Groovy:
      return sx::tokenizar(text, sx::GROOVY);
    case L::Crystal:
      return sx::tokenizar(text, sx::CRYSTAL);
  }
  return plain_lines(text);
}

std::optional<TokenKind> simbolo(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool punct = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
    if (!punct) return std::nullopt;
  }
  if (text.size() == 1 && std::string_view("#(),.:;[]{}").find(text[0]) != std::string_view::npos)
    return TokenKind::Punctuation;
  if (text == "::" || text == "->" || text == "=>") return TokenKind::Punctuation;
  return TokenKind::Operator;
}

bool empieza_en_mayuscula(std::string_view text) {
  if (text.empty()) return false;
  const char32_t c = base::decode_utf8(text, 0).c;
  if (c >= 'A' && c <= 'Z') return true;
  if (c < 0xC0) return false;
  return unicode::is_uppercase(c);
}

std::optional<TokenKind> rust_kind(std::string_view kind, std::string_view parent,
                                   std::optional<std::string_view> field, std::string_view text) {
  using K = TokenKind;
  if (is_one_of(parent, {"char_literal", "string_literal", "raw_string_literal", "byte_string_literal"}))
    return K::String;
  // The third "/" of "///" and the "!" of "//!" are leaves under a doc marker, which is part of
  // the comment like the rest of it.
  if (is_comment_parent(parent) || is_one_of(parent, {"outer_doc_comment_marker", "inner_doc_comment_marker"}))
    return K::Comment;
  if (is_one_of(kind, {"as",     "async", "await",  "box",   "break",  "const",       "continue", "crate", "default",
                       "dyn",    "else",  "enum",   "extern", "fn",    "for",         "gen",      "if",    "impl",
                       "in",     "let",   "loop",   "macro_rules!",    "match",       "mod",      "move",  "mut",
                       "pub",    "ref",   "return", "self",  "Self",   "static",      "struct",   "super", "trait",
                       "try",    "type",  "union",  "unsafe", "use",   "where",       "while"}))
    return K::Keyword;
  if (is_one_of(kind, {"true", "false", "integer_literal", "float_literal", "boolean_literal"})) return K::Constant;
  if (is_one_of(kind, {"primitive_type", "type_identifier"})) return K::Type;
  if (is_one_of(kind, {"char_literal", "string_literal", "raw_string_literal", "byte_string_literal", "string_content",
                       "escape_sequence"}))
    return K::String;
  if (is_one_of(kind, {"line_comment", "block_comment", "doc_comment"})) return K::Comment;
  if (is_one_of(kind, {"field_identifier", "shorthand_field_identifier"})) return K::Identifier;
  if (kind == "identifier") {
    if (parent == "lifetime") return K::Type;
    if (is_one_of(parent, {"attribute", "macro_invocation", "macro_definition"})) return K::Function;
    if (field == "name" && is_one_of(parent, {"function_item", "function_signature_item"})) return K::Function;
    if (field == "function" && is_one_of(parent, {"call_expression", "generic_function"})) return K::Function;
    return empieza_en_mayuscula(text) ? K::Type : K::Identifier;
  }
  return simbolo(kind);
}

std::optional<TokenKind> python_kind(std::string_view kind, std::string_view parent,
                                     std::optional<std::string_view> field, std::string_view text) {
  using K = TokenKind;
  if (is_one_of(parent, {"string", "concatenated_string"})) return K::String;
  if (is_comment_parent(parent)) return K::Comment;
  if (is_one_of(kind, {"and",    "as",       "assert", "async", "await",  "break",  "case", "class",
                       "continue", "def",    "del",    "elif",  "else",   "except", "finally", "for",
                       "from",   "global",   "if",     "import", "in",    "is",     "lambda", "match",
                       "nonlocal", "not",    "or",     "pass",  "raise",  "return", "try",  "while",
                       "with",   "yield",    "True",   "False", "None"}))
    return K::Keyword;
  if (is_one_of(kind, {"true", "false", "none", "integer", "float"})) return K::Constant;
  if (kind == "type_conversion") return K::Type;
  if (is_one_of(kind, {"string", "string_start", "string_content", "string_end", "escape_sequence"})) return K::String;
  if (kind == "comment") return K::Comment;
  if (kind == "identifier") {
    if (field == "function" && parent == "call") return K::Function;
    if (parent == "type") return K::Type;
    if (parent == "decorator") return K::Function;
    if (field == "attribute" && parent == "attribute") return K::Identifier;
    if (field == "name" && parent == "class_definition") return K::Type;
    if (field == "name" && parent == "keyword_argument") return K::Identifier;
    if (field == "name" && parent == "function_definition") return K::Function;
    return empieza_en_mayuscula(text) ? K::Type : K::Identifier;
  }
  return simbolo(kind);
}

}  // namespace brisole_widget_text_editor_core::highlight
