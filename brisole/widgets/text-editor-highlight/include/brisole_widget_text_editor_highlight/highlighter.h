// The highlighter: from a language to its route (the parsed route over tree-sitter for Rust and
// Python, the WebAssembly-text tokenizer, the table-driven tokenizers for everything else), with
// this thread's parsers and syntax trees, which the editor keeps up to date with its edits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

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
