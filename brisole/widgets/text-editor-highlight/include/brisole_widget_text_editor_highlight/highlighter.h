// The highlighter: from a language to its route (the parsed route over tree-sitter for Rust and
// Python, the WebAssembly-text tokenizer, the table-driven tokenizers for everything else), with
// this thread's parsers and syntax trees, which the editor keeps up to date with its edits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_widget_text_editor_highlight/highlight.h"

struct TSParser;

namespace brisole_widget_text_editor_core::highlight {

// A row and a byte column within that row; rows end at LF.
struct Point {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// One change of the text as the incremental parser takes it.
struct InputEdit {
  std::uint64_t start_byte = 0;
  std::uint64_t old_end_byte = 0;
  std::uint64_t new_end_byte = 0;
  Point start_position;
  Point old_end_position;
  Point new_end_position;
  friend bool operator==(const InputEdit&, const InputEdit&) = default;
};

// Node kind, parent kind, the field under which the parent holds the node, the node's text.
using Classifier = std::optional<TokenKind> (*)(std::string_view kind, std::string_view parent,
                                                std::optional<std::string_view> field,
                                                std::string_view text);

struct Highlighter {
  Language language = Language::Text;

  // One covering span list per line of iterate_lines; never fails.
  Lines highlight(std::string_view text) const;
  // Parses with this thread's parser of the language, reusing its cached tree, and classifies
  // every leaf; plain lines when the language has no grammar or the parse gives no tree.
  static Lines highlight_treesitter(Language language, std::string_view text, Classifier classify);
};

// A text read in pieces, so a parser can take it from where it is kept without a copy, with the
// rows the parsed route divides it into (at LF alone, as iterate_lines).
class Fuente {
 public:
  virtual ~Fuente() = default;
  virtual std::uint64_t bytes() const = 0;
  // The bytes from `byte` on as far as they lie together: at least one while byte < bytes().
  virtual std::string_view leer(std::uint64_t byte) const = 0;
  // LFs + 1.
  virtual std::uint64_t rows() const = 0;
  // Where a row starts, row < rows().
  virtual std::uint64_t row_start(std::uint64_t row) const = 0;
};

// Bytes [from, to) of the text: a view where they lie together, else gathered into `scratch`
// (and a view of it).
std::string_view tramo(const Fuente& text, std::uint64_t from, std::uint64_t to, std::string& scratch);

// A text held whole in memory; it must outlive the source.
class FuenteTexto final : public Fuente {
 public:
  explicit FuenteTexto(std::string_view text);
  std::uint64_t bytes() const override { return text_.size(); }
  std::string_view leer(std::uint64_t byte) const override;
  std::uint64_t rows() const override { return starts_.size(); }
  std::uint64_t row_start(std::uint64_t row) const override { return starts_[row]; }

 private:
  std::string_view text_;
  std::vector<std::uint64_t> starts_;
};

// Rows [first, first + count) (clamped to the text) of the parsed highlighting of Rust or Python;
// each row equals that row of Highlighter::highlight of the whole text through the same tree.
// For a caller that hands over every change of its text: `edits` are the changes since its last
// request, oldest first, and `sello` what it keeps between requests. This thread's tree of the
// language is edited and reused only while it still carries the caller's stamp, so a tree parsed or
// edited for another text never serves it; otherwise the text is parsed afresh and the edits are
// dropped. With no edits and the stamp current, nothing is parsed. Only the subtrees that reach
// the rows are walked, and only those rows and the leaves on them are read from the text. Any
// other language, and a text the parser gives no tree for, gives plain rows.
Lines highlight_rows(Language language, const Fuente& text, std::span<const InputEdit> edits, std::uint64_t& sello,
                     std::uint64_t first, std::uint64_t count);

// How often this thread's highlight_rows requests parsed their whole text, and how often they
// parsed one edited top-level item alone instead.
struct ParseCounts {
  std::uint64_t whole = 0;
  std::uint64_t items = 0;
};
ParseCounts parse_counts();

// Applies the edits, oldest first, to this thread's cached tree of the language; dropped when
// there is none.
void apply_pending_edits(Language language, std::span<const InputEdit> edits);
// Drops this thread's cached tree of the language; its parser stays.
void invalidate_tree_cache(Language language);

struct ParserDelete {
  void operator()(TSParser* parser) const;
};
using Parser = std::unique_ptr<TSParser, ParserDelete>;
// A parser set to the grammar of Rust or Python; nothing for any other language or when the
// runtime refuses the grammar.
Parser make_ts_parser(Language language);

std::optional<TokenKind> rust_kind(std::string_view kind, std::string_view parent,
                                   std::optional<std::string_view> field, std::string_view text);
std::optional<TokenKind> python_kind(std::string_view kind, std::string_view parent,
                                     std::optional<std::string_view> field, std::string_view text);
// Punctuation or Operator for a text made only of ASCII punctuation; nothing otherwise.
std::optional<TokenKind> simbolo(std::string_view text);
// Whether the first character is an upper-case letter.
bool empieza_en_mayuscula(std::string_view text);

// The WebAssembly text format, line by line.
Lines wat(std::string_view text);

}  // namespace brisole_widget_text_editor_core::highlight
