#include "brisole_widget_text_editor_highlight/highlighter.h"

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "brisole_widget_text_editor_highlight/sintaxis.h"

namespace {

namespace hl = brisole_widget_text_editor_core::highlight;
using hl::Language;
using hl::Lines;
using hl::Span;
using hl::TokenKind;
using K = TokenKind;

Lines highlight(Language language, std::string_view text) { return hl::Highlighter{language}.highlight(text); }

// Highlights on a thread of its own, whose parsers start with no cached tree.
Lines fresh(Language language, std::string_view text) {
  Lines out;
  std::thread([&] { out = highlight(language, text); }).join();
  return out;
}

// The kind of the span that covers the column, and that span's end.
Span at(const Lines& lines, std::size_t row, std::size_t column) {
  for (const Span& s : lines.at(row))
    if (s.start <= column && column < s.end) return s;
  return {column, column, K::Plain};
}

void expect_covering(std::string_view text, const Lines& got) {
  const auto lines = hl::iterate_lines(text);
  ASSERT_EQ(got.size(), lines.size());
  for (std::size_t l = 0; l < got.size(); ++l) {
    std::size_t end = 0;
    for (const Span& s : got[l]) {
      EXPECT_EQ(s.start, end) << "line " << l;
      end = s.end;
    }
    EXPECT_EQ(end, hl::char_count(lines[l])) << "line " << l;
  }
}

TEST(Highlighter, BothGrammarsLoad) {
  EXPECT_NE(hl::make_ts_parser(Language::Rust), nullptr);
  EXPECT_NE(hl::make_ts_parser(Language::Python), nullptr);
  EXPECT_EQ(hl::make_ts_parser(Language::Go), nullptr);
  EXPECT_EQ(hl::make_ts_parser(Language::Text), nullptr);
}

TEST(Highlighter, EmptyTextIsOnePlainLineInEveryLanguage) {
  for (int l = 0; l < hl::kLanguageCount; ++l) {
    SCOPED_TRACE(l);
    EXPECT_EQ(highlight(static_cast<Language>(l), ""), (Lines{{Span{0, 0, K::Plain}}}));
  }
}

TEST(Highlighter, LanguageWithoutGrammarGivesPlainLines) {
  const std::string text = "fn main() {}\nlet x = 1;";
  EXPECT_EQ(hl::Highlighter::highlight_treesitter(Language::Go, text, hl::rust_kind), hl::plain_lines(text));
  // Asked again, the parser without a grammar stays in the pool and answers the same.
  EXPECT_EQ(hl::Highlighter::highlight_treesitter(Language::Go, text, hl::rust_kind), hl::plain_lines(text));
}

struct Case {
  std::string text;
  std::size_t row;
  std::size_t column;
  TokenKind kind;
  std::size_t end;  // expected end of the covering span
};

void check(Language language, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.row) + ":" + std::to_string(c.column));
    const Lines got = highlight(language, c.text);
    expect_covering(c.text, got);
    const Span s = at(got, c.row, c.column);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.end, c.end);
  }
}

TEST(Highlighter, RustLeaves) {
  check(Language::Rust,
        {
            {"fn main() {}", 0, 0, K::Keyword, 2},
            {"fn main() {}", 0, 2, K::Plain, 3},
            {"fn main() {}", 0, 3, K::Function, 7},
            {"fn main() {}", 0, 7, K::Punctuation, 8},
            {"fn main() {}", 0, 8, K::Punctuation, 9},
            {"fn main() {}", 0, 10, K::Punctuation, 11},
            {"fn main() {}", 0, 11, K::Punctuation, 12},
            {"fn f() { foo(x) }", 0, 9, K::Function, 12},
            {"fn f() { foo(x) }", 0, 13, K::Identifier, 14},
            {"fn f() { Vec::new() }", 0, 9, K::Type, 12},
            {"fn f() { Vec::new() }", 0, 12, K::Punctuation, 14},
            {"fn f() { Vec::new() }", 0, 14, K::Identifier, 17},
            {"fn f<'a>(x: &'a str) {}", 0, 6, K::Type, 7},
            {"fn f<'a>(x: &'a str) {}", 0, 16, K::Type, 19},  // primitive type
            {"let é = 1;", 0, 6, K::Operator, 7},
            {"let é = 1;", 0, 8, K::Constant, 9},
            {"let mut x = 1;", 0, 4, K::Plain, 8},
            {"let x = true;", 0, 8, K::Constant, 12},
            {"// note", 0, 0, K::Comment, 2},
            {"// note", 0, 2, K::Plain, 7},
            {"#[derive(Debug)]\nstruct S;", 0, 2, K::Function, 8},
            {"#[derive(Debug)]\nstruct S;", 1, 0, K::Keyword, 6},
            {"#[derive(Debug)]\nstruct S;", 1, 7, K::Type, 8},
            {"fn f() { println!(\"hi\"); }", 0, 9, K::Function, 16},
            {"fn f() { println!(\"hi\"); }", 0, 19, K::String, 21},
            {"fn f() { s.len() }", 0, 11, K::Identifier, 14},
        });
}

// A doc comment is Comment from its first to its last column, its marker ("/" of "///", "!" of
// "//!", a leaf under the marker node) included; a plain line comment's text is a hidden token.
TEST(Highlighter, RustDocCommentsAreCommentWhole) {
  struct Doc {
    std::string text;
    std::vector<Span> spans;
  };
  const std::vector<Doc> cases = {
      {"/// note", {{0, 2, K::Comment}, {2, 3, K::Comment}, {3, 8, K::Comment}}},
      {"//! note", {{0, 2, K::Comment}, {2, 3, K::Comment}, {3, 8, K::Comment}}},
      {"/** d */", {{0, 2, K::Comment}, {2, 3, K::Comment}, {3, 6, K::Comment}, {6, 8, K::Comment}}},
      {"/*! e */", {{0, 2, K::Comment}, {2, 3, K::Comment}, {3, 6, K::Comment}, {6, 8, K::Comment}}},
      {"// note", {{0, 2, K::Comment}, {2, 7, K::Plain}}},
  };
  for (const Doc& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(highlight(Language::Rust, c.text + "\nfn f() {}").front(), c.spans);
  }
}

TEST(Highlighter, RustStringOverThreeLinesIsCutPerLine) {
  const std::string text = "let s = \"ab\ncdé\nef\";\nlet t = 1;";
  const Lines got = highlight(Language::Rust, text);
  expect_covering(text, got);
  // The content runs from the opening quote's line to the closing quote's line.
  EXPECT_EQ(at(got, 0, 9).kind, K::String);
  EXPECT_EQ(got[0].back().end, 11u);
  EXPECT_EQ(got[0].back().kind, K::String);
  EXPECT_EQ(got[1], (std::vector<Span>{{0, 3, K::String}}));
  EXPECT_EQ(at(got, 2, 0).kind, K::String);
  EXPECT_EQ(at(got, 2, 1).kind, K::String);
  EXPECT_EQ(at(got, 3, 0).kind, K::Keyword);
}

// An empty line inside a multi-line string still has its one span.
TEST(Highlighter, MultiLineStringOverAnEmptyLine) {
  for (const auto& [language, text] : std::vector<std::pair<Language, std::string>>{
           {Language::Rust, "let s = \"a\n\nb\";\n"}, {Language::Python, "s = \"\"\"a\n\nb\"\"\"\n"}}) {
    SCOPED_TRACE(text);
    const Lines got = highlight(language, text);
    expect_covering(text, got);
    EXPECT_EQ(got.at(1), (std::vector<Span>{{0, 0, K::Plain}}));
  }
}

TEST(Highlighter, PythonLeaves) {
  check(Language::Python,
        {
            {"class Foo(Base):\n    pass\n", 0, 0, K::Keyword, 5},
            {"class Foo(Base):\n    pass\n", 0, 6, K::Type, 9},
            {"class Foo(Base):\n    pass\n", 0, 9, K::Punctuation, 10},
            {"class Foo(Base):\n    pass\n", 0, 10, K::Type, 14},
            {"class Foo(Base):\n    pass\n", 0, 15, K::Punctuation, 16},
            {"class Foo(Base):\n    pass\n", 1, 4, K::Keyword, 8},
            {"obj.Attr\n", 0, 4, K::Identifier, 8},
            {"obj.Attr\n", 0, 3, K::Punctuation, 4},
            {"f(key=1)\n", 0, 0, K::Function, 1},
            {"f(key=1)\n", 0, 2, K::Identifier, 5},
            {"f(Key=1)\n", 0, 2, K::Identifier, 5},
            {"f(key=1)\n", 0, 5, K::Operator, 6},
            {"f(key=1)\n", 0, 6, K::Constant, 7},
            {"@deco\ndef f(): pass\n", 0, 1, K::Function, 5},
            {"@deco\ndef f(): pass\n", 1, 4, K::Function, 5},
            {"@a.b\ndef f(): pass\n", 0, 3, K::Identifier, 4},
            {"@d(x)\ndef f(): pass\n", 0, 1, K::Function, 2},
            {"x = None\n", 0, 4, K::Constant, 8},
            {"x = True\n", 0, 4, K::Constant, 8},
            {"x = 1.5  # hi\n", 0, 4, K::Constant, 7},
            {"x = 1.5  # hi\n", 0, 9, K::Comment, 13},
            {"s = 'a\\n'\n", 0, 4, K::String, 5},
            {"s = 'a\\n'\n", 0, 6, K::String, 8},
            {"def f(x: int): pass\n", 0, 9, K::Type, 12},
            {"é = Ñandú\n", 0, 4, K::Type, 9},
        });
}

TEST(Highlighter, WebAssemblyText) {
  const std::string line = "(func $add (param $a i32) (result i32) local.get $a i32.const -5 ;; hi";
  const Lines got = highlight(Language::Wat, line);
  const std::vector<Span> want = {
      {0, 1, K::Punctuation},   {1, 5, K::Keyword},      {5, 6, K::Plain},        {6, 10, K::Identifier},
      {10, 11, K::Plain},       {11, 12, K::Punctuation}, {12, 17, K::Keyword},    {17, 18, K::Plain},
      {18, 20, K::Identifier},  {20, 21, K::Plain},       {21, 24, K::Type},       {24, 25, K::Punctuation},
      {25, 26, K::Plain},       {26, 27, K::Punctuation}, {27, 33, K::Keyword},    {33, 34, K::Plain},
      {34, 37, K::Type},        {37, 38, K::Punctuation}, {38, 39, K::Plain},      {39, 48, K::Function},
      {48, 49, K::Plain},       {49, 51, K::Identifier},  {51, 52, K::Plain},      {52, 61, K::Function},
      {61, 62, K::Plain},       {62, 64, K::Constant},    {64, 65, K::Plain},      {65, 70, K::Comment},
  };
  EXPECT_EQ(got, (Lines{want}));

  struct Wat {
    std::string text;
    std::vector<Span> spans;
  };
  const std::vector<Wat> cases = {
      {"-x", {{0, 1, K::Operator}, {1, 2, K::Identifier}}},
      {"a-5", {{0, 3, K::Identifier}}},
      {"Module", {{0, 6, K::Identifier}}},
      {"module", {{0, 6, K::Keyword}}},
      {"é", {{0, 1, K::Operator}}},
      {"0x1F 1.5e3 5a 12_3", {{0, 4, K::Constant}, {4, 5, K::Plain}, {5, 10, K::Constant}, {10, 11, K::Plain},
                             {11, 13, K::Constant}, {13, 14, K::Plain}, {14, 16, K::Constant}, {16, 18, K::Identifier}}},
      {"\"a\\\"b\" x", {{0, 6, K::String}, {6, 7, K::Plain}, {7, 8, K::Identifier}}},
      {"\"open\\", {{0, 6, K::String}}},
      {"$ ;x", {{0, 1, K::Identifier}, {1, 2, K::Plain}, {2, 3, K::Operator}, {3, 4, K::Identifier}}},
      {"(; c ;)", {{0, 1, K::Punctuation}, {1, 2, K::Operator}, {2, 3, K::Plain}, {3, 4, K::Identifier},
                  {4, 5, K::Plain}, {5, 6, K::Operator}, {6, 7, K::Punctuation}}},
  };
  for (const Wat& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(highlight(Language::Wat, c.text), (Lines{c.spans}));
  }
  EXPECT_EQ(highlight(Language::Wat, "\"a\n\nb\""),
            (Lines{{{0, 2, K::String}}, {{0, 0, K::Plain}}, {{0, 1, K::Identifier}, {1, 2, K::String}}}));
}

TEST(Highlighter, Symbols) {
  struct S {
    std::string_view text;
    std::optional<TokenKind> kind;
  };
  for (const S& s : std::vector<S>{{"", std::nullopt},
                                   {"yield", std::nullopt},
                                   {"ERROR", std::nullopt},
                                   {"a=", std::nullopt},
                                   {"(", K::Punctuation},
                                   {"#", K::Punctuation},
                                   {"::", K::Punctuation},
                                   {"=>", K::Punctuation},
                                   {"->", K::Punctuation},
                                   {"=", K::Operator},
                                   {"..=", K::Operator},
                                   {"#!", K::Operator},
                                   {"_", K::Operator},
                                   {":::", K::Operator}}) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ(hl::simbolo(s.text), s.kind);
  }
  EXPECT_TRUE(hl::empieza_en_mayuscula("Vec"));
  EXPECT_TRUE(hl::empieza_en_mayuscula("Ñu"));
  EXPECT_FALSE(hl::empieza_en_mayuscula("ñu"));
  EXPECT_FALSE(hl::empieza_en_mayuscula("_A"));
  EXPECT_FALSE(hl::empieza_en_mayuscula(""));
  EXPECT_FALSE(hl::empieza_en_mayuscula("\xC2\xAA"));  // below U+00C0
}

TEST(Highlighter, ClassifiersByParentAndField) {
  EXPECT_EQ(hl::rust_kind("x", "raw_string_literal", std::nullopt, "x"), K::String);
  EXPECT_EQ(hl::rust_kind("doc", "block_comment", std::nullopt, "x"), K::Comment);
  EXPECT_EQ(hl::rust_kind("doc", "comment", std::nullopt, "x"), K::Comment);
  EXPECT_EQ(hl::rust_kind("identifier", "generic_function", "function", "f"), K::Function);
  EXPECT_EQ(hl::rust_kind("identifier", "function_signature_item", "name", "f"), K::Function);
  EXPECT_EQ(hl::rust_kind("identifier", "let_declaration", "pattern", "Algo"), K::Type);
  EXPECT_EQ(hl::rust_kind("mutable_specifier", "let_declaration", std::nullopt, "mut"), std::nullopt);
  EXPECT_EQ(hl::python_kind("True", "x", std::nullopt, "True"), K::Keyword);
  EXPECT_EQ(hl::python_kind("true", "x", std::nullopt, "True"), K::Constant);
  EXPECT_EQ(hl::python_kind("identifier", "attribute", "attribute", "Upper"), K::Identifier);
  EXPECT_EQ(hl::python_kind("identifier", "attribute", "object", "Upper"), K::Type);
  EXPECT_EQ(hl::python_kind("identifier", "type", std::nullopt, "int"), K::Type);
  EXPECT_EQ(hl::python_kind("x", "concatenated_string", std::nullopt, "x"), K::String);
}

// Highlighting after edits handed to the cached tree equals a parse of the same text from scratch.
std::string replace(const std::string& text, std::size_t at, std::size_t len, const std::string& with,
                    hl::InputEdit& edit) {
  auto point = [&](const std::string& s, std::size_t byte) {
    hl::Point p;
    for (std::size_t i = 0; i < byte; ++i) {
      if (s[i] == '\n') {
        ++p.row;
        p.column = 0;
      } else {
        ++p.column;
      }
    }
    return p;
  };
  std::string out = text.substr(0, at) + with + text.substr(at + len);
  edit = {at, at + len, at + with.size(), point(text, at), point(text, at + len), point(out, at + with.size())};
  return out;
}

// A text in a parsed language and pieces that random edits put into it.
struct Sample {
  Language language;
  std::string text;
  std::vector<std::string> pieces;
};

// Whether the grammar reads the text without an error. Where it does not, the trees of an
// incremental and of a fresh parse may recover differently, and so may their spans.
bool parses_cleanly(Language language, std::string_view text) {
  const hl::Parser parser = hl::make_ts_parser(language);
  TSTree* tree = ts_parser_parse_string(parser.get(), nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  const bool clean = !ts_node_has_error(ts_tree_root_node(tree));
  ts_tree_delete(tree);
  return clean;
}

// Random edits, several between two requests as keys between two frames. Each step makes a batch
// of any edits, undoes it, then keeps a batch of edits that leave the text readable; at the end the
// kept batches are undone in reverse. Every text the grammar reads cleanly highlights through the
// edited tree exactly as through a fresh parse, including after the tree went through errors.
TEST(Highlighter, IncrementalEqualsFreshOverRandomEdits) {
  const std::vector<Sample> samples = {
      {Language::Rust,
       "use std::io;\n\n/// Doc.\nfn main() {\n    let mut v = Vec::new();\n    v.push(\"a\\nb\");\n"
       "    for x in 0..10 { println!(\"{}\", x); }\n}\n\nstruct P<'a> { r: &'a str }\n",
       {"", "x", "ab", " ", "\n", "7", "{", "}", "(", ")", "\"", "//", "/*", "*/", "'", "r#\"", "fn g() {}", "é", "::",
        ";", "let y = 2;", "0x1F", "Self"}},
      {Language::Python,
       "import os\n\nclass Foo(Base):\n    def run(self, x=1):\n        return f'{x}' + \"\"\"doc\"\"\"\n\n"
       "@deco\ndef g():\n    pass  # hi\n",
       {"", "x", "ab", " ", "\n", "7", "    ", "(", ")", ":", "'", "\"\"\"", "#", "def h():\n    pass\n", "é", "None",
        "\t", "lambda: 0", "[", "]"}},
  };
  std::mt19937 rng(20261214);
  int compared = 0;
  int requests = 0;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(hl::rotulo(sample.language));
    for (int round = 0; round < 6; ++round) {
      std::string text = sample.text;
      hl::invalidate_tree_cache(sample.language);
      (void)highlight(sample.language, text);
      auto request = [&](std::span<const hl::InputEdit> edits) {
        hl::apply_pending_edits(sample.language, edits);
        const Lines incremental = highlight(sample.language, text);
        ++requests;
        expect_covering(text, incremental);
        if (!parses_cleanly(sample.language, text)) return;
        ++compared;
        ASSERT_EQ(incremental, fresh(sample.language, text)) << text;
      };
      struct Undo {
        std::size_t at;
        std::size_t length;
        std::string removed;
      };
      auto random_edit = [&](const std::string& from, Undo& undo, hl::InputEdit& edit) {
        std::size_t at = rng() % (from.size() + 1);
        while (at < from.size() && (static_cast<unsigned char>(from[at]) & 0xC0) == 0x80) ++at;
        std::size_t len = std::min<std::size_t>(rng() % 6, from.size() - at);
        while (at + len < from.size() && (static_cast<unsigned char>(from[at + len]) & 0xC0) == 0x80) ++len;
        const std::string& with = sample.pieces[rng() % sample.pieces.size()];
        undo = {at, with.size(), from.substr(at, len)};
        return replace(from, at, len, with, edit);
      };
      auto undo_batch = [&](const std::vector<Undo>& batch) {
        std::vector<hl::InputEdit> edits;
        for (auto u = batch.rbegin(); u != batch.rend(); ++u) {
          edits.emplace_back();
          text = replace(text, u->at, u->length, u->removed, edits.back());
        }
        request(edits);
      };
      std::vector<std::vector<Undo>> kept;
      for (int step = 0; step < 10; ++step) {
        std::vector<hl::InputEdit> edits;
        std::vector<Undo> batch;
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
          batch.emplace_back();
          edits.emplace_back();
          text = random_edit(text, batch.back(), edits.back());
        }
        request(edits);
        if (HasFatalFailure()) return;
        undo_batch(batch);
        if (HasFatalFailure()) return;

        edits.clear();
        batch.clear();
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
          for (int attempt = 0; attempt < 40; ++attempt) {
            Undo undo;
            hl::InputEdit edit;
            std::string next = random_edit(text, undo, edit);
            if (!parses_cleanly(sample.language, next)) continue;
            text = std::move(next);
            batch.push_back(undo);
            edits.push_back(edit);
            break;
          }
        }
        request(edits);
        if (HasFatalFailure()) return;
        kept.push_back(std::move(batch));
      }
      while (!kept.empty()) {
        undo_batch(kept.back());
        if (HasFatalFailure()) return;
        kept.pop_back();
      }
      ASSERT_EQ(text, sample.text);
    }
  }
  // Most requests must have been checked, or the property says little.
  EXPECT_GT(compared, requests / 2) << compared << " of " << requests;
}

// A window of rows highlighted through the stamped tree equals the same rows of the whole walk of
// that tree, after batches of random edits handed over as they happen, in texts with CR, CR LF and
// ill-formed UTF-8; where the grammar reads the text cleanly, both equal a fresh parse. Edits
// inside one item of a Rust text take the item's parse alone, the others (and those that leave an
// error) a parse of the whole text: both routes must be taken, and an item parse never stands for
// a text with an error.
TEST(Highlighter, RowsOfAWindowEqualTheWholeTreeOverRandomEdits) {
  const std::vector<Sample> samples = {
      {Language::Rust,
       "use std::io;\r\n\r\n/// Doc.\nfn main() {\r    let v = \"a\nb\";\n    /* x\n y */ f(v);\n}\n",
       {"", "x", " ", "\n", "\r", "\r\n", "{", "}", "\"", "//", "/*", "*/", "r#\"", "\xFF", "\xC3", "\xC3\xA9",
        "fn g() {}\n", "'a", "::"}},
      {Language::Rust,
       "fn a(x: u32) -> u32 {\n    let s = \"a\";\n    x + 1\n}\n\nstruct P { r: u8 }\n// note\n"
       "impl P {\n    fn get(&self) -> u8 { self.r }\n}\nfn b() {\n    /* c */ a(2);\n}\n",
       {"", "x", "7", " ", "\n", "y1", " + 2", "let t = 3;", "f(1);", "x", "7", "(", ")", "{", "}", "\"", "/*", "*/",
        "//", "'", ";", "\xC3\xA9", "fn g() {}\n", "r#\""}},
      {Language::Python,
       "import os\r\n\r\nclass Foo(Base):\n    def run(self):\r        return '''a\n\nb'''\n",
       {"", "x", " ", "\n", "\r", "\r\n", "    ", "(", ")", ":", "'", "\"\"\"", "#", "\xFF", "\xE2\x82",
        "def h():\n    pass\n", "\xC3\xB1"}},
  };
  std::mt19937 rng(20261215);
  for (const Sample& sample : samples) {
    SCOPED_TRACE(hl::rotulo(sample.language));
    std::string text = sample.text;
    std::uint64_t sello = 0;
    const hl::ParseCounts before = hl::parse_counts();
    // The last text read without an error, which a text with one goes back to now and then, as
    // typing does, so that edits inside items meet a tree without an error again.
    std::string clean = text;
    for (int step = 0; step < 150; ++step) {
      std::vector<hl::InputEdit> edits;
      if (text != clean && rng() % 4 != 0) {
        std::size_t head = 0;
        while (head < std::min(text.size(), clean.size()) && text[head] == clean[head]) ++head;
        std::size_t tail = 0;
        while (tail < std::min(text.size(), clean.size()) - head &&
               text[text.size() - 1 - tail] == clean[clean.size() - 1 - tail])
          ++tail;
        edits.emplace_back();
        text = replace(text, head, text.size() - head - tail, clean.substr(head, clean.size() - head - tail),
                       edits.back());
      }
      for (int n = edits.empty() ? static_cast<int>(rng() % 4) : 0; n > 0; --n) {
        const std::size_t at = rng() % (text.size() + 1);
        const std::size_t len = std::min<std::size_t>(rng() % 5, text.size() - at);
        edits.emplace_back();
        text = replace(text, at, len, sample.pieces[rng() % sample.pieces.size()], edits.back());
      }
      // Now and then another text takes the thread's tree, or the tree is dropped: the next
      // request must parse afresh rather than edit a tree that is not this text's.
      if (step % 37 == 5) (void)highlight(sample.language, "x = 1\n");
      if (step % 41 == 7) hl::invalidate_tree_cache(sample.language);
      const hl::FuenteTexto source(text);
      const std::uint64_t rows = source.rows();
      const std::uint64_t first = rng() % (rows + 1);
      const std::uint64_t count = rng() % 12;
      SCOPED_TRACE(testing::Message() << "step " << step << " rows " << first << "+" << count << " of " << text);
      const std::uint64_t items = hl::parse_counts().items;
      const Lines window = hl::highlight_rows(sample.language, source, edits, sello, first, count);
      const bool by_items = hl::parse_counts().items != items;
      const std::uint64_t stamp = sello;
      const Lines whole = hl::highlight_rows(sample.language, source, {}, sello, 0, rows);
      ASSERT_EQ(sello, stamp);  // nothing left to parse
      expect_covering(text, whole);
      ASSERT_EQ(window.size(), std::min(count, rows - first));
      for (std::size_t i = 0; i < window.size(); ++i) ASSERT_EQ(window[i], whole[first + i]) << "row " << first + i;
      if (parses_cleanly(sample.language, text)) {
        ASSERT_EQ(whole, fresh(sample.language, text));
        clean = text;
      } else {
        ASSERT_FALSE(by_items);
      }
    }
    const hl::ParseCounts after = hl::parse_counts();
    EXPECT_GT(after.whole, before.whole + 10);
    if (sample.language == Language::Rust) {
      EXPECT_GT(after.items, before.items);
    } else {
      EXPECT_EQ(after.items, before.items);
    }
  }
}

// Which parse an edit in a long Rust file takes, and that the rows after it equal a fresh parse:
// edits inside one item parse that item alone, again and in several items in turn; edits between
// items, at an item's edge, that make more than one item or leave an error parse the whole text,
// after which the items parse alone again.
TEST(Highlighter, EditsInsideAnItemParseThatItemAlone) {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    text += "/// Doc " + n + ".\nfn f" + n + "(v: u32) -> u32 {\n    let total = v * " + n + ";\n    total\n}\n\n";
  }
  // Where function `n`'s first body line starts.
  auto body = [&](int n) { return text.find('\n', text.find("fn f" + std::to_string(n) + "(")) + 1; };
  struct Case {
    const char* name;
    std::function<std::size_t()> at;
    std::size_t length;
    std::string with;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"one key in a body", [&] { return body(100) + 13; }, 0, "x", false},
      {"the same body again", [&] { return body(100) + 14; }, 0, "y", false},
      {"that key taken back", [&] { return body(100) + 14; }, 1, "", false},
      {"a line into another body", [&] { return body(150); }, 0, "    let u = \"s\";\n", false},
      {"a comment's text", [&] { return text.find("/// Doc 120.") + 5; }, 0, "more ", false},
      {"an unclosed brace", [&] { return body(100) + 4; }, 0, "{", true},
      {"the brace closed again", [&] { return body(100) + 4; }, 1, "", true},
      {"a key in a body once more", [&] { return body(100) + 9; }, 0, "z", false},
      {"an unclosed comment", [&] { return body(50) + 4; }, 0, "/*", true},
      {"comment gone", [&] { return body(50) + 4; }, 2, "", true},
      {"an open quote", [&] { return body(60) + 4; }, 0, "\"", true},
      {"quote gone", [&] { return body(60) + 4; }, 1, "", true},
      {"between two items", [&] { return text.find("fn f70("); }, 0, "\n", true},
      {"a body's closing brace", [&] { return text.find("}", body(80)); }, 1, "};", true},
      {"a new item", [&] { return text.find("fn f90("); }, 0, "fn g() {}\n", true},
      {"a body split in two items", [&] { return body(95); }, 0, "}\nfn h() {\n", true},
      {"a key in a body after all", [&] { return body(30) + 8; }, 0, "q", false},
  };
  hl::invalidate_tree_cache(Language::Rust);
  std::uint64_t sello = 0;
  (void)hl::highlight_rows(Language::Rust, hl::FuenteTexto(text), {}, sello, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t at = c.at();
    hl::InputEdit edit;
    text = replace(text, at, c.length, c.with, edit);
    const hl::FuenteTexto source(text);
    const std::uint64_t row = edit.start_position.row;
    const std::uint64_t first = row > 20 ? row - 20 : 0;
    const hl::ParseCounts before = hl::parse_counts();
    const Lines window = hl::highlight_rows(Language::Rust, source, std::span(&edit, 1), sello, first, 40);
    const hl::ParseCounts after = hl::parse_counts();
    EXPECT_EQ(after.whole - before.whole, c.whole ? 1u : 0u);
    EXPECT_EQ(after.items - before.items, c.whole ? 0u : 1u);
    const Lines all = fresh(Language::Rust, text);
    ASSERT_EQ(window, Lines(all.begin() + static_cast<std::ptrdiff_t>(first),
                            all.begin() + static_cast<std::ptrdiff_t>(first + 40)));
  }
  // The whole walk through every item parsed alone since the last whole parse.
  const hl::FuenteTexto source(text);
  EXPECT_EQ(hl::highlight_rows(Language::Rust, source, {}, sello, 0, source.rows()), fresh(Language::Rust, text));
}

// Windows at every offset of a long file, edges inside multi-line comments and strings, against
// the whole walk: the steps over subtrees above a window and the stop below it drop nothing.
TEST(Highlighter, WindowsAcrossALongFile) {
  std::string rust;
  std::string python;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    rust += "/* block " + n + "\n   over two */\nfn f" + n + "(x: u32) -> u32 {\r\n    let s = \"a\n b\";\n    x + " +
            n + "\n}\n\n";
    python += "def f" + n + "(x):\n    \"\"\"doc\n\n    more\"\"\"\r\n    return x + " + n + "  # c\n\n";
  }
  for (const auto& [language, text] :
       std::vector<std::pair<Language, std::string>>{{Language::Rust, rust}, {Language::Python, python}}) {
    SCOPED_TRACE(hl::rotulo(language));
    const hl::FuenteTexto source(text);
    std::uint64_t sello = 0;
    const Lines whole = hl::highlight_rows(language, source, {}, sello, 0, source.rows());
    ASSERT_EQ(whole, highlight(language, text));
    for (std::uint64_t first = 0; first <= source.rows(); first += 3) {
      SCOPED_TRACE(first);
      const Lines window = hl::highlight_rows(language, source, {}, sello, first, 10);
      ASSERT_EQ(window, Lines(whole.begin() + static_cast<std::ptrdiff_t>(first),
                              whole.begin() + static_cast<std::ptrdiff_t>(std::min(whole.size(), first + 10))));
    }
  }
}

TEST(Highlighter, TreeOfAnotherTextIsNotReused) {
  (void)highlight(Language::Rust, "fn a() {}\n");
  // No edits handed over: the cached tree describes another text.
  const std::string other = "let s = \"fn\";\n// x\n";
  EXPECT_EQ(highlight(Language::Rust, other), fresh(Language::Rust, other));
  // An edit past the end of the tree's text drops the tree instead of corrupting it.
  hl::apply_pending_edits(Language::Rust, std::vector<hl::InputEdit>{{500, 600, 500, {9, 0}, {10, 0}, {9, 0}}});
  EXPECT_EQ(highlight(Language::Rust, other), fresh(Language::Rust, other));
}

}  // namespace
