/*
 * Tests row geometry for the editor view: wrap widths and cut columns, folds hiding line ranges,
 * mapping between positions and visual rows, scrolling, and pointer hits. A Disposicion is built
 * by chaining con_pliegues and con_ajuste onto a plain layout, and every visible row is checked to
 * map back to itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/geometria.h"

namespace {

using brisole_widget_text_editor_core::buffer::Buffer;
namespace g = brisole_widget_text_editor::geometria;
using Cols = std::vector<std::uint64_t>;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

g::Disposicion layout(std::uint64_t lineas, float alto = 10.0f) {
  g::Disposicion d;
  d.lineas = lineas;
  d.alto_fila = alto;
  return d;
}

// construir yields nothing when no line needs wrapping or the width is 0, and then this returns
// nullptr.
std::shared_ptr<const g::MapaAjuste> map_of(const Buffer& buf, std::uint64_t cols) {
  auto m = g::MapaAjuste::construir(cols, buf.len_lines(), buf.line_lens(), buf);
  return m ? std::make_shared<const g::MapaAjuste>(std::move(*m)) : nullptr;
}

// Default metrics give 8 columns for 60 px and 80 for 600; 20 px gives none, and so does 600 px
// with a char width of 0.01.
TEST(Geometria, WrapWidthAndCuts) {
  g::EditorMetrics m;
  EXPECT_EQ(g::ancho_ajuste_cols(20.0f, m), std::nullopt);
  EXPECT_EQ(g::ancho_ajuste_cols(60.0f, m), 8u);
  EXPECT_EQ(g::ancho_ajuste_cols(600.0f, m), 80u);
  m.char_width = 0.01f;
  EXPECT_EQ(g::ancho_ajuste_cols(600.0f, m), std::nullopt);

  struct Case {
    const char* name;
    std::string line;
    std::uint64_t cols;
    Cols want;
  };
  // Cuts are the columns where new rows start: "hello world foo" at 8 breaks after each space, at
  // 6 and 12; the hard-cut case's space at column 8 fills a row of its own, and eight letters more
  // end at 17.
  const std::vector<Case> cases = {
      {"breaks after spaces", "hello world foo", 8, {6, 12}},
      {"hard cuts", "abcdefghijklmnopqrst", 8, {8, 16}},
      {"exact fit", "abcdefgh\n", 8, {}},
      {"trailing CR LF not counted", "abcdefgh\r\n", 8, {}},
      {"space first in window gives a one-char row", "abcdefgh ijklmnopqrs", 8, {8, 9, 17}},
      {"no-break space is white space", "abc\xC2\xA0" "defghij", 6, {4, 10}},
      {"zero columns cuts nothing", "abcdef", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g::cortes_de_linea(c.line, c.cols), c.want);
  }
  const Buffer fits = Buffer::from_str("abcdefgh\r\nxy");
  EXPECT_FALSE(g::MapaAjuste::construir(8, fits.len_lines(), fits.line_lens(), fits).has_value());
  EXPECT_FALSE(g::MapaAjuste::construir(0, fits.len_lines(), fits.line_lens(), fits).has_value());
}

TEST(Geometria, RowText) {
  // Column 2 of añb is byte 3 since ñ takes two bytes, and a column past the end gives the length
  // 4; row text drops the line break and stops at the optional end column.
  EXPECT_EQ(g::byte_de_columna("añb", 2), 3u);
  EXPECT_EQ(g::byte_de_columna("añb", 9), 4u);
  EXPECT_EQ(g::texto_de_fila("hello world\r\n", {0, 0, std::nullopt}), "hello world");
  EXPECT_EQ(g::texto_de_fila("hello world\r\n", {0, 6, std::nullopt}), "world");
  EXPECT_EQ(g::texto_de_fila("héllo world", {0, 1, 3}), "él");
}

TEST(Geometria, CleaningFolds) {
  const g::Disposicion d = layout(10);
  struct Case {
    const char* name;
    Pairs in;
    Pairs want;
  };
  const std::vector<Case> cases = {
      {"dropped", {{0, 3}, {5, 2}, {10, 12}}, {}},
      {"clamped to last line", {{9, 12}}, {{9, 9}}},
      {"adjacent merge", {{5, 6}, {2, 4}}, {{2, 6}}},
      {"overlapping merge", {{2, 4}, {4, 7}}, {{2, 7}}},
      {"separate stay", {{2, 3}, {5, 6}}, {{2, 3}, {5, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.con_pliegues(c.in).pliegues, c.want);
  }
}

TEST(Geometria, FoldedRowsWithoutWrap) {
  const g::Disposicion d = layout(10).con_pliegues({{2, 4}});
  EXPECT_EQ(d.filas(), 7u);
  EXPECT_EQ(d.fila_de_pos(3, 5), 1u);
  EXPECT_EQ(d.fila_de_pos(6, 0), 3u);
  EXPECT_EQ(d.fila_de_pos(99, 0), 6u);
  EXPECT_EQ(d.linea_de_fila(2), (g::FilaVisual{5, 0, std::nullopt}));
  EXPECT_EQ(d.linea_de_fila(1), (g::FilaVisual{1, 0, std::nullopt}));
  EXPECT_EQ(d.linea_de_fila(50), (g::FilaVisual{9, 0, std::nullopt}));
  EXPECT_TRUE(d.esta_oculta(4));
  EXPECT_FALSE(d.esta_oculta(5));
  EXPECT_EQ(d.pliegue_que_oculta(2), (std::pair<std::uint64_t, std::uint64_t>{2, 4}));
  // Every visible row maps to a line and back.
  for (std::uint64_t r = 0; r < d.filas(); ++r) {
    SCOPED_TRACE(r);
    const auto f = d.linea_de_fila(r);
    EXPECT_EQ(d.fila_de_pos(f.linea, f.desde), r);
  }
  const g::Disposicion empty = layout(0);
  // With no lines there is still one row, and every lookup clamps to it.
  EXPECT_EQ(empty.filas(), 1u);
  EXPECT_EQ(empty.linea_de_fila(3), (g::FilaVisual{0, 0, std::nullopt}));
  EXPECT_EQ(empty.fila_de_pos(3, 3), 0u);
}

TEST(Geometria, WrappedAndFoldedRows) {
  const Buffer buf = Buffer::from_str("a\nhello world foo\nb\nc\nd\nx y z w v\n");
  const auto mapa = map_of(buf, 8);
  ASSERT_NE(mapa, nullptr);
  const g::Disposicion d = layout(buf.len_lines()).con_ajuste(mapa);
  ASSERT_NE(d.mapa, nullptr);
  EXPECT_EQ(d.filas(), 10u);  // 7 lines, line 1 in three rows, line 5 in two
  EXPECT_EQ(d.fila_de_pos(1, 5), 1u);
  EXPECT_EQ(d.fila_de_pos(1, 6), 2u);
  EXPECT_EQ(d.fila_de_pos(1, 40), 3u);
  EXPECT_EQ(d.linea_de_fila(2), (g::FilaVisual{1, 6, 12}));
  EXPECT_EQ(d.linea_de_fila(3), (g::FilaVisual{1, 12, std::nullopt}));
  EXPECT_EQ(d.linea_de_fila(4), (g::FilaVisual{2, 0, std::nullopt}));

  // Folding the wrapped line away hides its three rows behind line 0.
  const g::Disposicion f = d.con_pliegues({{1, 2}});
  EXPECT_EQ(f.filas(), 6u);
  EXPECT_EQ(f.fila_de_pos(1, 9), 0u);
  EXPECT_EQ(f.linea_de_fila(1), (g::FilaVisual{3, 0, std::nullopt}));
  for (std::uint64_t r = 0; r < f.filas(); ++r) {
    SCOPED_TRACE(r);
    const auto v = f.linea_de_fila(r);
    EXPECT_EQ(f.fila_de_pos(v.linea, v.desde), r);
  }
  // A map built for another line count is ignored.
  EXPECT_EQ(layout(3).con_ajuste(mapa).mapa, nullptr);
}

TEST(Geometria, ScrollAndViewport) {
  const g::Disposicion d16 = layout(10, 16.8f);
  EXPECT_EQ(d16.fila_en_y(2.0f * 16.8f), 2u);
  EXPECT_EQ(d16.fila_en_y(-3.0f), 0u);
  EXPECT_EQ(d16.fila_en_y(1e9f), 9u);

  const g::Disposicion d = layout(100, 10.0f);
  g::Viewport v;
  EXPECT_EQ(v.filas_completas(d), 200u);
  EXPECT_EQ(v.filas_a_materializar(d), 202u);
  EXPECT_FLOAT_EQ(v.max_y(d), 0.0f);  // 100 rows fit in the 200 assumed
  EXPECT_EQ(g::Viewport::por_lineas(0, {}).alto, 16.8f);

  v.alto = 100.0f;
  v.margen = 2;
  // A 100 px view over 1000 px of rows can scroll to 900; y 305 splits into row 30 and 5 px into
  // it, and the first drawn row is shifted up by those 5 px.
  EXPECT_FLOAT_EQ(v.max_y(d), 900.0f);
  v.desplazamiento = g::Desplazamiento::desde_y(d, 305.0f, 3.0f);
  EXPECT_EQ(v.desplazamiento, (g::Desplazamiento{30, 5.0f, 3.0f}));
  EXPECT_EQ(g::Desplazamiento::desde_y(d, std::nanf(""), 3.0f), (g::Desplazamiento{0, 0.0f, 3.0f}));
  EXPECT_EQ(v.desplazar_y(d, -1000.0f), (g::Desplazamiento{0, 0.0f, 3.0f}));
  // Far up clamps to the top, and far down to row 90, which is max_y over the row height.
  EXPECT_EQ(v.desplazar_y(d, 5000.0f), (g::Desplazamiento{90, 0.0f, 3.0f}));
  const auto [first, end, shift] = v.rango_visible(d);
  EXPECT_EQ(first, 30u);
  EXPECT_EQ(end, 42u);
  EXPECT_FLOAT_EQ(shift, -5.0f);

  struct Case {
    const char* name;
    std::uint64_t row;
    g::Desplazamiento want;
  };
  // With margen 2, row 10 above the view puts row 8 on top, and row 60 below it puts 53 on top, so
  // the ten visible rows end at 62 with two after 60.
  const std::vector<Case> cases = {
      {"inside stays", 34, {30, 5.0f, 3.0f}},
      {"above: two rows below the top", 10, {8, 0.0f, 3.0f}},
      {"below: bottom two rows above the bottom", 60, {53, 0.0f, 3.0f}},
      {"past the end clamps to max_y", 500, {90, 0.0f, 3.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(v.asegurar_fila_visible(d, c.row), c.want);
  }
}

TEST(Geometria, PointerToPosition) {
  const Buffer buf = Buffer::from_str("a\nhello world foo\nb");
  const g::Disposicion d = layout(buf.len_lines()).con_ajuste(map_of(buf, 8));
  const g::Monoespaciada mono(5.0f);
  g::Viewport v;
  v.alto = 100.0f;
  using Pos = std::pair<std::uint64_t, std::uint64_t>;
  struct Case {
    const char* name;
    float x, y;
    Pos want;
  };
  const std::vector<Case> cases = {
      {"above the text start", 3.0f, 6.0f, {0, 0}},
      {"left of the text start on a wrapped row", 2.0f, 7.0f + 25.0f, {1, 6}},
      {"nearest boundary", 10.0f + 7.6f, 7.0f + 15.0f, {1, 2}},
      {"past a wrapped row's end caps at its next start", 200.0f, 7.0f + 15.0f, {1, 6}},
      {"past the last row of a line is not capped", 200.0f, 7.0f + 35.0f, {1, 50}},
      {"below everything", 10.0f, 900.0f, {2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(v.pos_en(d, buf, mono, c.x, c.y), c.want);
  }
  EXPECT_EQ(mono.columna_en_x("", -1.0f), 0u);
  // A negative x gives column 0, and a huge x saturates at UINT64_MAX.
  EXPECT_EQ(mono.columna_en_x("", 1e30f), UINT64_MAX);
}

}  // namespace
