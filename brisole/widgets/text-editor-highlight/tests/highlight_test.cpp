/*
 * Tests the highlight helpers that need no parser: splitting text into lines, turning each line
 * into one Plain span measured in characters, filling the gaps between classified spans, and
 * choosing a Language from a raw value, a cell tag or a file name. Most tests are tables of cases
 * checked in a loop, with SCOPED_TRACE naming the case that fails. No test depends on state left
 * by another.
 */
#include "brisole_widget_text_editor_highlight/highlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hl = brisole_widget_text_editor_core::highlight;
using hl::Language;
using hl::Span;
using K = hl::TokenKind;
using Spans = std::vector<Span>;

// Only LF ends a line, and a CR right before it goes with it. A lone CR, VT, FF or U+0085 stays
// inside the line. A trailing LF yields a last empty line, and empty text still yields one line.
TEST(Highlight, LineDivisionAtLfOnly) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"a\n", {"a", ""}},
      {"x\r\ny", {"x", "y"}},
      {"x\r", {"x\r"}},
      {"a\rb\n\n", {"a\rb", "", ""}},
      {"\r\n", {"", ""}},
      {"a\vb\fc\xc2\x85"
       "d",
       {"a\vb\fc\xc2\x85"
        "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = hl::iterate_lines(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines);
  }
}

// Span ends count characters, not bytes. The first line's five bytes make two characters, so its
// span ends at 2.
TEST(Highlight, PlainLinesCountCharacters) {
  EXPECT_EQ(hl::plain_lines(""), (hl::Lines{{Span{0, 0, K::Plain}}}));
  EXPECT_EQ(hl::plain_lines("a\n"), (hl::Lines{{Span{0, 1, K::Plain}}, {Span{0, 0, K::Plain}}}));
  // Two characters of two and three bytes, and a lone continuation byte counted as one.
  EXPECT_EQ(hl::plain_lines("\xc3\xa9\xe2\x82\xac\n\x80"),
            (hl::Lines{{Span{0, 2, K::Plain}}, {Span{0, 1, K::Plain}}}));
}

// The first span is cut to start where the one before it ended: {3,6} becomes {4,6}. A span lying
// wholly inside an earlier one is dropped. Gaps up to len become Plain, and a span running past
// len is kept as given. A zero-width span at column 0 is absorbed, while the one at 8 stays.
TEST(Highlight, FillGaps) {
  struct Case {
    const char* name;
    Spans in;
    std::size_t len;
    Spans out;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 4, {{0, 4, K::Plain}}},
      {"overlap and zero width",
       {{2, 4, K::Keyword}, {3, 6, K::String}, {8, 8, K::Type}},
       10,
       {{0, 2, K::Plain},
        {2, 4, K::Keyword},
        {4, 6, K::String},
        {6, 8, K::Plain},
        {8, 8, K::Type},
        {8, 10, K::Plain}}},
      {"inside dropped",
       {{2, 6, K::String}, {3, 4, K::Comment}},
       6,
       {{0, 2, K::Plain}, {2, 6, K::String}}},
      {"past the end kept", {{0, 9, K::Comment}}, 5, {{0, 9, K::Comment}}},
      // An empty line inside a multi-line token: the zero-width span adds nothing, yet the line
      // keeps one span.
      {"empty line under a token", {{0, 0, K::String}}, 0, {{0, 0, K::Plain}}},
      {"zero width at 0 of a line", {{0, 0, K::String}}, 3, {{0, 3, K::Plain}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hl::fill_gaps(c.in, c.len), c.out);
  }
}

TEST(Language, Labels) {
  EXPECT_EQ(hl::rotulo(static_cast<Language>(8)), "C++");
  EXPECT_EQ(hl::rotulo(static_cast<Language>(30)), "C#");
  EXPECT_EQ(hl::rotulo(static_cast<Language>(0)), "Text");
  EXPECT_EQ(hl::rotulo(static_cast<Language>(55)), "Crystal");
  EXPECT_EQ(hl::rotulo(Language::Terraform), "Terraform");
}

// Tags match ignoring ASCII case, and some tags map to a related language. An unknown tag, a
// non-ASCII tag or one with trailing space gives Text.
TEST(Language, FromCellLanguage) {
  struct Case {
    std::string tag;
    Language want;
  };
  const std::vector<Case> cases = {
      {"", Language::Text},        {"RS", Language::Rust},       {"Rs", Language::Rust},
      {"rS", Language::Rust},      {"wgsl", Language::Cpp},      {"mm", Language::C},
      {"bzl", Language::Python},   {"lock", Language::Toml},     {"npmrc", Language::Ini},
      {"org", Language::Markdown}, {"just", Language::Make},     {"gradle.kts", Language::Xml},
      {"kts", Language::Kotlin},   {"vue", Language::Html},      {"cr", Language::Crystal},
      {"text", Language::Text},    {"\xc3\x89", Language::Text}, {"rs ", Language::Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(hl::from_cell_language(c.tag), c.want);
  }
}

// Whole names such as Makefile or PKGBUILD are checked first. Some of them keep their language
// with one more suffix, though Rakefile.rb goes by its extension. Only the last extension counts,
// without regard to case, and only from the final path part. A name made only of leading dots plus
// a word (".rs", ".vimrc") gives Text, while "...rs" and a bare "rs" give Rust.
TEST(Language, FromFileName) {
  struct Case {
    std::string name;
    Language want;
  };
  const std::vector<Case> cases = {
      {"", Language::Text},
      {"Makefile", Language::Make},
      {"GNUmakefile", Language::Make},
      {"Justfile", Language::Make},
      {"Rakefile", Language::Make},
      {"Makefile.in", Language::Make},
      {"makefile.am", Language::Make},
      {"Rakefile.rb", Language::Ruby},
      {"Justfile.x", Language::Text},
      {"Containerfile.prod", Language::Dockerfile},
      {"Dockerfile.dev", Language::Dockerfile},
      {"Dockerfile", Language::Dockerfile},
      {"x.containerfile", Language::Dockerfile},
      {"foo.dockerfile", Language::Dockerfile},
      {".env", Language::Ini},
      {".env.local", Language::Text},
      {".zshenv", Language::Shell},
      {".zshenv.x", Language::Text},
      {"PKGBUILD", Language::Shell},
      {"CMakeLists.txt", Language::CMake},
      {"...rs", Language::Rust},
      {".", Language::Text},
      {"..", Language::Text},
      {"a.", Language::Text},
      {"lib.RS", Language::Rust},
      {"README.md", Language::Markdown},
      {"x.H", Language::C},
      {"a.b.py", Language::Python},
      {"vimrc", Language::VimScript},
      {"rs", Language::Rust},
      {".vimrc", Language::Text},
      {".rs", Language::Text},
      {"a.tar.gz", Language::Text},
      {"build.gradle.kts", Language::Kotlin},
      {"dir.d/main.go", Language::Go},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hl::from_file_name(c.name), c.want);
  }
}

}  // namespace
