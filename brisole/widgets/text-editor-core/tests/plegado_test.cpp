/*
 * Tests indentation-based folding. sangria measures a line's leading width, plegables scans a
 * whole text for folds, and plegable_desde and hay_plegable_en test a single header line of a
 * FuenteBuffer. cadena_de_bloques walks up to the headers that enclose a line, and a randomized
 * test checks the whole-text scan against the per-line one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/plegado.h"

namespace {

using brisole_widget_text_editor_core::buffer::Buffer;
namespace plegado = brisole_widget_text_editor_core::plegado;
using plegado::Pliegue;
using Folds = std::vector<Pliegue>;
using Lines = std::vector<std::uint64_t>;

// Raw lines with their breaks, the form plegables takes.
std::vector<std::string> lines_of(const Buffer& b) {
  std::vector<std::string> out;
  for (std::uint64_t i = 0; i < b.len_lines(); ++i) out.push_back(b.line(i));
  return out;
}

TEST(Plegado, Sangria) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  };
  // Tabs advance to the next multiple of 4, so two spaces then a tab is 4 and a tab then a space
  // is 5; empty or whitespace-only lines have no width, and a vertical tab ends the run.
  const std::vector<Case> cases = {
      {"\tx", 4},       {"  \tx", 4},   {"    \tx", 8}, {"\t x", 5},      {"x", 0},      {"", std::nullopt},
      {"   ", std::nullopt}, {"  \r\n", std::nullopt}, {"\t\n", std::nullopt}, {"  \vx", 2},
      {"\xC2\xA0x", 0},  // a no-break space ends the run and makes the line non-blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plegado::sangria(c.text), c.want);
  }
}

TEST(Plegado, FoldsFromIndentation) {
  struct Case {
    const char* name;
    std::string text;
    Folds want;
  };
  // Each fold is its header and the last line it hides; blank lines inside a fold are included,
  // blank lines after its last indented line are not, and a line no deeper than the one above
  // opens nothing.
  const std::vector<Case> cases = {
      {"nested", "a\n    b\n        c\n    d\ne\n", {{0, 3}, {1, 2}}},
      {"blank inside, blank after", "a\n\n  b\n\n\nc", {{0, 2}}},
      {"same width opens none", "a\nb\n  c", {{1, 2}}},
      {"runs to the end", "a\n  b\n  c\n\n", {{0, 2}}},
      {"blank lines only", "\n  \n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Buffer buf = Buffer::from_str(c.text);
    const plegado::FuenteBuffer src(buf);
    EXPECT_EQ(plegado::plegables(lines_of(buf)), c.want);
    for (const auto& f : c.want) {
      EXPECT_EQ(plegado::plegable_desde(src, f.cabecera), f);
      EXPECT_TRUE(plegado::hay_plegable_en(src, f.cabecera));
      EXPECT_EQ(plegado::plegable_en(c.want, f.cabecera), f);
    }
  }
  const Buffer buf = Buffer::from_str("a\n\n  b\nc");
  const plegado::FuenteBuffer src(buf);
  EXPECT_FALSE(plegado::plegable_desde(src, 1).has_value());  // blank
  EXPECT_FALSE(plegado::plegable_desde(src, 4).has_value());  // past the end
  EXPECT_FALSE(plegado::hay_plegable_en(src, 3));
  EXPECT_FALSE(plegado::hay_plegable_en(src, 9));
  EXPECT_FALSE(plegado::plegable_en({{0, 2}}, 1).has_value());
}

// The one-pass stack and the line-by-line scan must find the same folds on any text.
TEST(Plegado, OnePassAgreesWithLineByLine) {
  // A fixed seed gives the same 200 texts on every run.
  std::mt19937 rng(7);
  const std::vector<std::string> pieces = {"", "  ", "\t", "    ", " \t"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 25);
    for (int i = 0; i < n; ++i) {
      text += pieces[rng() % pieces.size()];
      // About one line in four gets no x, so it stays empty or whitespace only.
      if (rng() % 4 != 0) text += "x";
      text += "\n";
    }
    SCOPED_TRACE(text);
    const Buffer buf = Buffer::from_str(text);
    const plegado::FuenteBuffer src(buf);
    Folds scan;
    for (std::uint64_t i = 0; i < buf.len_lines(); ++i) {
      const auto f = plegado::plegable_desde(src, i);
      EXPECT_EQ(f.has_value(), plegado::hay_plegable_en(src, i));
      if (f) scan.push_back(*f);
    }
    EXPECT_EQ(plegado::plegables(lines_of(buf)), scan);
  }
}

TEST(Plegado, CadenaDeBloques) {
  const Buffer buf = Buffer::from_str("a\n    b\n        c\n    d\ne\n\tf\n\n\t\tg\n");
  const plegado::FuenteBuffer src(buf);
  struct Case {
    const char* name;
    std::uint64_t line;
    std::uint64_t limit;
    Lines want;
  };
  const std::vector<Case> cases = {
      {"inner line", 2, 2000, {0, 1}},
      {"top level line", 4, 2000, {}},
      {"blank line takes the width below, headers above", 6, 2000, {4, 5}},
      {"limit bounds the walk up", 2, 1, {1}},
      {"limit bounds the reference search", 6, 1, {}},
      {"past the end", 50, 2000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plegado::cadena_de_bloques(src, c.line, c.limit), c.want);
  }
}

}  // namespace
