/*
 * Checks `tokenizar` against expected highlight spans for many syntax descriptors, plus its
 * helpers and the sizes of some descriptors' word lists. Single-line cases compare only the
 * non-Plain spans of the first line, so gaps and whitespace do not matter there. One test checks
 * that Plain spans fill every gap of a line exactly. The cross-line cases check the tokenizer
 * state carried between lines: open strings and comments, empty lines, CRLF and empty input. The
 * helper test checks `buscar`, `clasificar` and `decode` on their edge inputs.
 */
#include "brisole_widget_text_editor_highlight/sintaxis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisole_widget_text_editor_highlight/highlight.h"

namespace {

namespace hl = brisole_widget_text_editor_core::highlight;
namespace sx = brisole_widget_text_editor_core::sintaxis;
using hl::Span;
using K = hl::TokenKind;
using Spans = std::vector<Span>;

// Non-Plain spans of one line, for cases where only the coloured runs matter.
Spans coloured(const Spans& spans) {
  // Keeps the spans in their original order, so the result can be compared against an ordered
  // `want` list.
  Spans out;
  for (const Span& s : spans) {
    if (s.kind != K::Plain) out.push_back(s);
  }
  return out;
}

// One single-line case: the descriptor is held by pointer because the descriptors are shared
// constants.
struct LineCase {
  const char* name;
  const sx::Sintaxis* sintaxis;
  std::string text;
  Spans want;  // coloured spans of the first line
};

// Whitespace between tokens is left out of `want` because `coloured` drops Plain spans. For
// example, "let s" expects only {0,3} and {4,5}.
TEST(Tokenizar, SingleLines) {
  const std::vector<LineCase> cases = {
      {"rust line",
       &sx::RUST,
       "let s = 'a\\'b'; // c",
       {{0, 3, K::Keyword},
        {4, 5, K::Identifier},
        {6, 7, K::Operator},
        {8, 14, K::String},
        {14, 15, K::Punctuation},
        {16, 20, K::Comment}}},
      {"directive",
       &sx::C,
       "#include <a>",
       {{0, 8, K::Keyword}, {9, 10, K::Operator}, {10, 11, K::Identifier}, {11, 12, K::Operator}}},
      {"directive after spaces", &sx::C, "  #define", {{2, 9, K::Keyword}}},
      {"hash after code",
       &sx::C,
       "x = 1; #if",
       {{0, 1, K::Identifier},
        {2, 3, K::Operator},
        {4, 5, K::Constant},
        {5, 6, K::Punctuation},
        {7, 8, K::Operator},
        {8, 10, K::Keyword}}},
      {"leading fraction", &sx::C, ".5", {{0, 2, K::Constant}}},
      {"member digit",
       &sx::C,
       "a.5",
       {{0, 1, K::Identifier}, {1, 2, K::Operator}, {2, 3, K::Constant}}},
      {"range", &sx::C, "1..2", {{0, 1, K::Constant}, {1, 2, K::Operator}, {2, 4, K::Constant}}},
      {"number runs",
       &sx::C,
       "0xFF 1e5 1.5 123abc -1",
       {{0, 4, K::Constant},
        {5, 8, K::Constant},
        {9, 12, K::Constant},
        {13, 19, K::Constant},
        {20, 21, K::Operator},
        {21, 22, K::Constant}}},
      {"capital type", &sx::JAVA, "Foo", {{0, 3, K::Type}}},
      {"call beats capital", &sx::JAVA, "Foo  (", {{0, 3, K::Function}, {5, 6, K::Punctuation}}},
      {"tab before paren", &sx::JAVA, "foo\t(", {{0, 3, K::Identifier}, {4, 5, K::Punctuation}}},
      {"listed type", &sx::JAVA, "String", {{0, 6, K::Type}}},
      {"plain identifier", &sx::JAVA, "foo", {{0, 3, K::Identifier}}},
      {"non-ASCII capital", &sx::JAVA, "\xc3\x89t\xc3\xa9", {{0, 3, K::Type}}},
      {"any case upper", &sx::SQL, "SELECT", {{0, 6, K::Keyword}}},
      {"any case lower", &sx::SQL, "select", {{0, 6, K::Keyword}}},
      {"any case mixed", &sx::SQL, "Select", {{0, 6, K::Keyword}}},
      {"exact case", &sx::C, "NULL null", {{0, 4, K::Constant}, {5, 9, K::Identifier}}},
      {"decorator", &sx::PYTHON, "@property", {{0, 9, K::Function}}},
      {"matmul",
       &sx::PYTHON,
       "a @ b",
       {{0, 1, K::Identifier}, {2, 3, K::Operator}, {4, 5, K::Identifier}}},
      {"suffix", &sx::RUBY, "empty?", {{0, 6, K::Identifier}}},
      {"suffixed keyword", &sx::RUBY, "defined?", {{0, 8, K::Keyword}}},
      {"sigil", &sx::JS, "$el", {{0, 3, K::Identifier}}},
      {"closed block comment",
       &sx::C,
       "a /* b */ c",
       {{0, 1, K::Identifier}, {2, 9, K::Comment}, {10, 11, K::Identifier}}},
      {"second prefix", &sx::PHP, "x # y", {{0, 1, K::Identifier}, {2, 5, K::Comment}}},
      {"prefix with space", &sx::BATCH, "rem x", {{0, 5, K::Comment}}},
      {"prefix past line end", &sx::BATCH, "rem", {{0, 3, K::Identifier}}},
      {"tex command",
       &sx::TEX,
       "\\begin{x} % c",
       {{0, 6, K::Keyword},
        {6, 7, K::Punctuation},
        {7, 8, K::Identifier},
        {8, 9, K::Punctuation},
        {10, 13, K::Comment}}},
      {"entry with non-body chars never matches",
       &sx::CLOJURE,
       "->",
       {{0, 1, K::Operator}, {1, 2, K::Operator}}},
      {"trailing backslash", &sx::C, "\"a\\", {{0, 3, K::String}}},
      {"columns are characters",
       &sx::C,
       "\xc3\xa9 = \"\xe2\x82\xac\"",
       {{0, 1, K::Identifier}, {2, 3, K::Operator}, {4, 7, K::String}}},
  };
  // SCOPED_TRACE puts the case name in any failure message, so one loop can cover every
  // descriptor.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const hl::Lines got = sx::tokenizar(c.text, *c.sintaxis);
    // Fatal check, so that `got[0]` is never read from an empty result.
    ASSERT_FALSE(got.empty());
    // Only the first line is checked; the cross-line behaviour is covered separately.
    EXPECT_EQ(coloured(got[0]), c.want);
  }
}

// Here Plain spans must fill every gap, so the spans tile columns 0..20 with no holes or overlaps.
TEST(Tokenizar, RustLineIsCoveredExactly) {
  const hl::Lines got = sx::tokenizar("let s = 'a\\'b'; // c", sx::RUST);
  const Spans want = {{0, 3, K::Keyword},  {3, 4, K::Plain},         {4, 5, K::Identifier},
                      {5, 6, K::Plain},    {6, 7, K::Operator},      {7, 8, K::Plain},
                      {8, 14, K::String},  {14, 15, K::Punctuation}, {15, 16, K::Plain},
                      {16, 20, K::Comment}};
  // One line of text gives exactly one inner span list.
  EXPECT_EQ(got, (hl::Lines{want}));
}

TEST(Tokenizar, StateAcrossLines) {
  struct Case {
    const char* name;
    const sx::Sintaxis* sintaxis;
    std::string text;
    hl::Lines want;
  };
  const std::vector<Case> cases = {
      {"triple string",
       &sx::PYTHON,
       "x = \"\"\"a\nb\n\"\"\" y\nz",
       {{{0, 1, K::Identifier},
         {1, 2, K::Plain},
         {2, 3, K::Operator},
         {3, 4, K::Plain},
         {4, 8, K::String}},
        {{0, 1, K::String}},
        {{0, 3, K::String}, {3, 4, K::Plain}, {4, 5, K::Identifier}},
        {{0, 1, K::Identifier}}}},
      {"lua block",
       &sx::LUA,
       "--[[ start\nx\n]] y",
       {{{0, 10, K::Comment}},
        {{0, 1, K::Comment}},
        {{0, 2, K::Comment}, {2, 3, K::Plain}, {3, 4, K::Identifier}}}},
      {"empty line in comment",
       &sx::C,
       "/*\n\n*/",
       {{{0, 2, K::Comment}}, {{0, 0, K::Comment}}, {{0, 2, K::Comment}}}},
      {"unclosed to the end",
       &sx::C,
       "/* a\nb\n",
       {{{0, 4, K::Comment}}, {{0, 1, K::Comment}}, {{0, 0, K::Comment}}}},
      {"single quote string stops at line end",
       &sx::C,
       "\"ab\ncd",
       {{{0, 3, K::String}}, {{0, 2, K::Identifier}}}},
      {"no triple without the flag",
       &sx::C,
       "\"\"\"a\nb",
       {{{0, 2, K::String}, {2, 4, K::String}}, {{0, 1, K::Identifier}}}},
      {"crlf lines", &sx::C, "a\r\nb", {{{0, 1, K::Identifier}}, {{0, 1, K::Identifier}}}},
      {"empty text", &sx::C, "", {{{0, 0, K::Plain}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sx::tokenizar(c.text, *c.sintaxis), c.want);
  }
}

// `buscar` returns the start of the first match at or after the given index. For "abcabc" from 1,
// "abc" is found at 3. An empty needle, a needle longer than the line, or a start past the end
// gives no match. `clasificar` folds case only when its flag is true, so "SELECT" matches "Select"
// only then.
TEST(Tokenizar, Helpers) {
  const std::u32string line = U"abcabc";
  EXPECT_EQ(sx::buscar(line, 1, U"abc"), 3u);
  EXPECT_EQ(sx::buscar(line, 4, U"abc"), std::nullopt);
  EXPECT_EQ(sx::buscar(line, 0, U""), std::nullopt);
  EXPECT_EQ(sx::buscar(line, 0, U"abcabca"), std::nullopt);
  EXPECT_EQ(sx::buscar(line, 99, U"a"), std::nullopt);
  const std::string_view words[] = {"Select", "\xc3\x89t\xc3\xa9"};
  EXPECT_TRUE(sx::clasificar("SELECT", words, true));
  EXPECT_FALSE(sx::clasificar("SELECT", words, false));
  // Only ASCII letters fold: "É" and "é" stay different.
  EXPECT_FALSE(sx::clasificar("\xc3\xa9t\xc3\xa9", words, true));
  // A truncated sequence is one char, as the editor's buffer stores it.
  EXPECT_EQ(sx::decode("a\xc3\xa9\xe2\x82"), (std::u32string{U'a', U'\u00e9', U'\uFFFD'}));
}

// Fixes the exact sizes of the keyword, type and constant lists. Adding or removing a word in one
// of these descriptors makes this test fail until the count here changes too.
TEST(Tokenizar, DescriptorWordLists) {
  struct Case {
    const char* name;
    const sx::Sintaxis* sintaxis;
    std::size_t palabras, tipos, constantes;
  };
  const std::vector<Case> cases = {
      {"RUST", &sx::RUST, 38, 29, 6},
      {"SQL", &sx::SQL, 64, 22, 3},
      {"C", &sx::C, 43, 20, 4},
      {"CLOJURE", &sx::CLOJURE, 44, 0, 3},
      {"ASM", &sx::ASM, 55, 36, 0},
      {"TEX", &sx::TEX, 29, 0, 0},
      {"CRYSTAL", &sx::CRYSTAL, 51, 19, 3},
      {"MAKE", &sx::MAKE, 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sintaxis->palabras_clave.size(), c.palabras);
    EXPECT_EQ(c.sintaxis->tipos.size(), c.tipos);
    EXPECT_EQ(c.sintaxis->constantes.size(), c.constantes);
  }
}

}  // namespace
