/*
 * Checks the format tokenizers against expected highlight spans. ColouredSpans runs a table of
 * small inputs and compares only the spans whose kind is not Plain, so it does not pin how
 * whitespace is split. DiffLinesAreOneSpan compares diff output in full. AlwaysCoverEveryLine
 * feeds one awkward text to every tokenizer and checks that the spans tile each line. Each
 * Tokenizer wraps a call that takes only the text, binding the extra flag of toml or the Sintaxis
 * passed to tokenizar.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brisole_widget_text_editor_highlight/highlight.h"
#include "brisole_widget_text_editor_highlight/sintaxis.h"

namespace {

namespace hl = brisole_widget_text_editor_core::highlight;
namespace sx = brisole_widget_text_editor_core::sintaxis;
using hl::Span;
using K = hl::TokenKind;
using Spans = std::vector<Span>;
using Tokenizer = std::function<hl::Lines(std::string_view)>;

// Drops Plain spans but keeps every line, so a line with nothing coloured shows up as an empty
// vector rather than vanishing.
hl::Lines coloured(const hl::Lines& lines) {
  hl::Lines out;
  for (const Spans& line : lines) {
    Spans kept;
    for (const Span& s : line) {
      if (s.kind != K::Plain) kept.push_back(s);
    }
    out.push_back(kept);
  }
  return out;
}

struct Case {
  const char* name;
  Tokenizer tokenize;
  std::string text;
  hl::Lines want;  // coloured spans per line
};

const Tokenizer kJson = sx::json::json;
const Tokenizer kRon = sx::ron::ron;
// The same toml function with its flag set serves INI, where the cases below show ";" starting a
// comment.
const Tokenizer kToml = [](std::string_view t) { return sx::toml(t, false); };
const Tokenizer kIni = [](std::string_view t) { return sx::toml(t, true); };
const Tokenizer kYaml = sx::yaml;
const Tokenizer kMarkdown = sx::markdown;
const Tokenizer kMarcado = sx::marcado;
const Tokenizer kCss = sx::css;
const Tokenizer kDiff = sx::diff;

// Each expected list has one entry per line; columns are zero-based with an exclusive end, e.g.
// {1, 4, Function} is the quoted key "a" in the first case.
TEST(Formatos, ColouredSpans) {
  // Several cases pin edge behaviour: in TOML "; c" leaves the semicolon uncoloured while INI
  // makes all of " ; c" a comment; a YAML colon with no space after it, as in "ratio:2", makes no
  // key; "#" inside a word is no YAML comment; an unclosed "[a" still colours as a TOML header;
  // and an empty line inside a Markdown fence still gets a zero-width String span.
  const std::vector<Case> cases = {
      {"json keys",
       kJson,
       "{\"a\": 1, \"b\" : \"c\"}",
       {{{0, 1, K::Punctuation},
         {1, 4, K::Function},
         {4, 5, K::Operator},
         {6, 7, K::Constant},
         {7, 8, K::Punctuation},
         {9, 12, K::Function},
         {13, 14, K::Operator},
         {15, 18, K::String},
         {18, 19, K::Punctuation}}}},
      {"json comments",
       kJson,
       "// x\n/* y */ null",
       {{{0, 4, K::Comment}}, {{0, 7, K::Comment}, {8, 12, K::Constant}}}},
      {"ron fields",
       kRon,
       "Point(x: 1, y: Foo)",
       {{{0, 5, K::Function},
         {5, 6, K::Punctuation},
         {6, 7, K::Function},
         {7, 8, K::Operator},
         {9, 10, K::Constant},
         {10, 11, K::Punctuation},
         {12, 13, K::Function},
         {13, 14, K::Operator},
         {15, 18, K::Type},
         {18, 19, K::Punctuation}}}},
      {"toml key line",
       kToml,
       "  name = \"x\" # c",
       {{{0, 7, K::Function}, {7, 8, K::Operator}, {9, 12, K::String}, {13, 16, K::Comment}}}},
      {"toml header",
       kToml,
       "[server] # c\n[a",
       {{{0, 8, K::Type}, {9, 12, K::Comment}}, {{0, 2, K::Type}}}},
      {"toml date and words",
       kToml,
       "date = 1979-05-27T07:32:00Z\nx = [true, no-1]",
       {{{0, 5, K::Function}, {5, 6, K::Operator}, {7, 27, K::Constant}},
        {{0, 2, K::Function},
         {2, 3, K::Operator},
         {4, 5, K::Punctuation},
         {5, 9, K::Constant},
         {9, 10, K::Punctuation},
         {11, 15, K::Identifier},
         {15, 16, K::Punctuation}}}},
      {"ini semicolon", kIni, " ; c", {{{1, 4, K::Comment}}}},
      {"toml semicolon", kToml, "; c", {{{2, 3, K::Identifier}}}},
      {"yaml sequence key",
       kYaml,
       "- key: yes",
       {{{0, 1, K::Punctuation}, {2, 5, K::Function}, {5, 6, K::Operator}, {7, 10, K::Constant}}}},
      {"yaml no key", kYaml, "ratio:2", {{{6, 7, K::Constant}}}},
      {"yaml hash inside word", kYaml, "a#b", {{}}},
      {"yaml comment after space",
       kYaml,
       "a: 1 # c\n  # d",
       {{{0, 1, K::Function}, {1, 2, K::Operator}, {3, 4, K::Constant}, {5, 8, K::Comment}},
        {{2, 5, K::Comment}}}},
      {"yaml document markers",
       kYaml,
       "---\n... x",
       {{{0, 3, K::Punctuation}}, {{0, 5, K::Punctuation}}}},
      {"yaml nested markers",
       kYaml,
       "- - &a x\n-",
       {{{0, 1, K::Punctuation}, {2, 3, K::Punctuation}, {4, 6, K::Type}},
        {{0, 1, K::Punctuation}}}},
      {"markdown fence",
       kMarkdown,
       "```\n# not\n\n```\n# t",
       {{{0, 3, K::Comment}},
        {{0, 5, K::String}},
        {{0, 0, K::String}},
        {{0, 3, K::Comment}},
        {{0, 3, K::Keyword}}}},
      {"markdown markers",
       kMarkdown,
       "- item\n1. one\n+++\n---\n> q",
       {{{0, 1, K::Punctuation}},
        {{0, 2, K::Punctuation}},
        {},
        {{0, 3, K::Punctuation}},
        {{0, 3, K::Comment}}}},
      {"markdown inline",
       kMarkdown,
       "a **b** c\n[t](u) `x` |\n`open",
       {{{2, 7, K::Type}},
        {{0, 3, K::Function}, {3, 6, K::String}, {7, 10, K::String}, {11, 12, K::Punctuation}},
        {{0, 5, K::String}}}},
      {"html entities", kMarcado, "&amp; &nbsp_is_too_long;", {{{0, 5, K::Constant}}}},
      {"html tag",
       kMarcado,
       "<a href=\"x\">t</a>",
       {{{0, 1, K::Punctuation},
         {1, 2, K::Keyword},
         {3, 7, K::Function},
         {7, 8, K::Operator},
         {8, 11, K::String},
         {11, 12, K::Punctuation},
         {13, 15, K::Punctuation},
         {15, 16, K::Keyword},
         {16, 17, K::Punctuation}}}},
      {"html comment across lines",
       kMarcado,
       "<!-- x\ny\nz --> <b",
       {{{0, 6, K::Comment}},
        {{0, 1, K::Comment}},
        {{0, 5, K::Comment}, {6, 7, K::Punctuation}, {7, 8, K::Keyword}}}},
      {"html tag across lines",
       kMarcado,
       "<p\nclass=a>",
       {{{0, 1, K::Punctuation}, {1, 2, K::Keyword}},
        {{0, 5, K::Function}, {5, 6, K::Operator}, {6, 7, K::Function}, {7, 8, K::Punctuation}}}},
      {"css rule",
       kCss,
       "a:hover { color: #fff; }",
       {{{0, 1, K::Type},
         {1, 2, K::Punctuation},
         {2, 7, K::Type},
         {8, 9, K::Punctuation},
         {10, 15, K::Function},
         {15, 16, K::Punctuation},
         {17, 21, K::Constant},
         {21, 22, K::Punctuation},
         {23, 24, K::Punctuation}}}},
      {"css block across lines",
       kCss,
       ".a {\n  margin : 10px;\n}\n#id",
       {{{0, 2, K::Type}, {3, 4, K::Punctuation}},
        {{2, 8, K::Function},
         {9, 10, K::Punctuation},
         {11, 15, K::Constant},
         {15, 16, K::Punctuation}},
        {{0, 1, K::Punctuation}},
        {{0, 3, K::Type}}}},
      {"css comments",
       kCss,
       "/*/ a\n/* b\nc */ @media // c",
       {{{0, 3, K::Comment}, {4, 5, K::Type}},
        {{0, 4, K::Comment}},
        {{0, 4, K::Comment}, {5, 11, K::Keyword}, {12, 16, K::Comment}}}},
  };
  // SCOPED_TRACE tags any failure with the case name, since all cases run inside one test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(coloured(c.tokenize(c.text)), c.want);
  }
}

// Each diff line is coloured whole by its prefix: file headers Keyword, additions String, removals
// Constant, hunk headers Function, index and diff lines Type, context Plain.
TEST(Formatos, DiffLinesAreOneSpan) {
  const hl::Lines got =
      sx::diff("+++ b/file\n+x\n-x\n@@ -1 +1 @@\nindex 1a2b..3c4d\n ctx\n--- a\ndiff x\n");
  // Eight newline-terminated lines give nine entries; the last, empty line comes back as one
  // zero-width Plain span, not as no span.
  const hl::Lines want = {{{0, 10, K::Keyword}},  {{0, 2, K::String}}, {{0, 2, K::Constant}},
                          {{0, 11, K::Function}}, {{0, 16, K::Type}},  {{0, 4, K::Plain}},
                          {{0, 5, K::Keyword}},   {{0, 6, K::Type}},   {{0, 0, K::Plain}}};
  EXPECT_EQ(got, want);
}

// Every tokenizer covers each line of hostile text from column 0 to its end, in order.
TEST(Formatos, AlwaysCoverEveryLine) {
  const std::vector<std::pair<const char*, Tokenizer>> all = {
      {"json", kJson},
      {"ron", kRon},
      {"toml", kToml},
      {"ini", kIni},
      {"yaml", kYaml},
      {"markdown", kMarkdown},
      {"marcado", kMarcado},
      {"css", kCss},
      {"c", [](std::string_view t) { return sx::tokenizar(t, sx::C); }},
      {"python", [](std::string_view t) { return sx::tokenizar(t, sx::PYTHON); }},
  };
  // The text mixes unterminated quotes and comments, stray non-ASCII bytes, Markdown and YAML
  // markers and carriage returns, so a tokenizer that stops early or stays inside a construct
  // would fail.
  const std::string text =
      "\"\\\n'\xff\xc3\n<!--<&;\n/*/*\n```\n- - -\n[a](\n**_\n#{\n\"\"\"\n@\n\r\n\r";
  const auto lines = hl::iterate_lines(text);
  for (const auto& [name, tokenize] : all) {
    SCOPED_TRACE(name);
    const hl::Lines got = tokenize(text);
    // ASSERT ends the whole test on a mismatch, before lines[l] could be read out of range below.
    ASSERT_EQ(got.size(), lines.size());
    for (std::size_t l = 0; l < got.size(); ++l) {
      SCOPED_TRACE(l);
      // An empty span list would leave the line uncovered, so at least one span is required even
      // on empty lines.
      ASSERT_FALSE(got[l].empty());
      std::size_t at = 0;
      for (const Span& s : got[l]) {
        EXPECT_EQ(s.start, at);
        EXPECT_LE(s.start, s.end);
        at = s.end;
      }
      // Coverage must reach at least the character count from char_count; spans may run past it
      // but must not stop short.
      EXPECT_GE(at, hl::char_count(lines[l]));
    }
  }
}

}  // namespace
