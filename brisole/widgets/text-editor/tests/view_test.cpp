/*
 * Tests the view helpers. `spans_de_fila`, `styled_de_fila` and `runs_de_fila` cut per-line data
 * down to one visual row. `with_alpha` and the default palette are checked, along with
 * `sangria_efectiva`'s indentation depth. `Ventana`, a window of rows over a `Disposicion`, is
 * checked on wrapped and folded layouts. The `envuelta` helper builds a one-line layout cut into
 * rows at a column count, so that rows can be tested without an editor.
 */
#include "brisole_widget_text_editor/view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

using namespace prueba;
namespace vw = brisole_widget_text_editor::view;
namespace g = brisole_widget_text_editor::geometria;
using brisole_widget_text_editor_core::highlight::Span;
using brisole_widget_text_editor_core::highlight::TokenKind;

// A one-line layout whose line is cut into rows at the given columns.
g::Disposicion envuelta(const std::string& linea, std::uint64_t columnas) {
  const auto buf = brisole_widget_text_editor_core::buffer::Buffer::from_str(linea);
  g::Disposicion d;
  d.lineas = buf.len_lines();
  d.reindexar();
  // The built map is copied into a shared const pointer. When `construir` yields nothing, the
  // layout is given nullptr instead.
  auto mapa = g::MapaAjuste::construir(columnas, buf.len_lines(), buf.line_lens(), buf);
  return d.con_ajuste(mapa ? std::make_shared<const g::MapaAjuste>(*mapa) : nullptr);
}

TEST(RowCutting, WholeLineIsBorrowedOtherwiseClipped) {
  const std::vector<Span> spans = {{2, 5, TokenKind::Keyword}, {8, 14, TokenKind::String}, {12, 20, TokenKind::Type}};
  // A row with start 0 and no end covers the whole line, so the result borrows the caller's vector
  // (same address) instead of copying it.
  const auto whole = vw::spans_de_fila(spans, g::FilaVisual{0, 0, std::nullopt});
  EXPECT_TRUE(whole.es_prestada());
  EXPECT_EQ(&whole.lista(), &spans);
  // Row [0, 10) keeps {2, 5}, cuts {8, 14} to {8, 10} and drops {12, 20}. Row [10, end) drops {2,
  // 5} and shifts the others by 10: {8, 14} becomes {0, 4} and {12, 20} becomes {2, 10}.
  EXPECT_EQ(vw::spans_de_fila(spans, {0, 0, 10}).lista(),
            (std::vector<Span>{{2, 5, TokenKind::Keyword}, {8, 10, TokenKind::String}}));
  EXPECT_EQ(vw::spans_de_fila(spans, {0, 10, std::nullopt}).lista(),
            (std::vector<Span>{{0, 4, TokenKind::String}, {2, 10, TokenKind::Type}}));

  std::vector<vw::StyledSpan> styled(1);
  styled[0].start = 3;
  styled[0].end = 12;
  styled[0].texto = "t";
  styled[0].peso = 7;
  EXPECT_TRUE(vw::styled_de_fila(styled, {0, 0, std::nullopt}).es_prestada());
  // Span [3, 12) in row [5, 10) becomes [0, 5), keeping its text and weight.
  const auto cut = vw::styled_de_fila(styled, {0, 5, 10}).lista();
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].start, 0u);
  EXPECT_EQ(cut[0].end, 5u);
  EXPECT_EQ(cut[0].texto, "t");
  EXPECT_EQ(cut[0].peso, 7u);

  // Columns become bytes before clipping: columns 3 to 6 of seven two-byte chars are bytes 6 to 12.
  const std::string e7 = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\r\n";
  const std::vector<vw::RunBytes> runs = {{0, 14, {1, 2, 3, 4}}};
  EXPECT_TRUE(vw::runs_de_fila(runs, e7, {0, 0, std::nullopt}).es_prestada());
  // Bytes 6 to 12 are clipped from run [0, 14) and rebased to the row start, giving [0, 6). A run
  // [0, 4) ends before byte 6, so nothing of it remains.
  const auto r = vw::runs_de_fila(runs, e7, {0, 3, 6}).lista();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (vw::RunBytes{0, 6, {1, 2, 3, 4}}));
  EXPECT_TRUE(vw::runs_de_fila({{0, 4, {}}}, e7, {0, 3, 6}).lista().empty());
}

TEST(Palette, WithAlphaAndDefaults) {
  const vw::Color c = vw::with_alpha({1.0f, 0.5f, 0.0f, 1.0f}, 0.5f);
  EXPECT_FLOAT_EQ(c[3], 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(c[1], 128.0f / 255.0f);
  // The alpha factor is clamped to [0, 1]: 7 gives full alpha and −1 gives zero. Expected values
  // are written in 1/255 steps.
  EXPECT_FLOAT_EQ(vw::with_alpha({0, 0, 0, 1.0f}, 7.0f)[3], 1.0f);
  EXPECT_FLOAT_EQ(vw::with_alpha({0, 0, 0, 1.0f}, -1.0f)[3], 0.0f);
  const vw::EditorPalette p = vw::EditorPalette::por_defecto();
  EXPECT_FLOAT_EQ(p.fondo[0], 16.0f / 255.0f);
  EXPECT_FLOAT_EQ(p.aviso[1], 192.0f / 255.0f);
  EXPECT_FLOAT_EQ(p.texto_tenue[2], 170.0f / 255.0f);
  EXPECT_FLOAT_EQ(p.info[3], 1.0f);
}

TEST(Indentation, EffectiveDepth) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t line;
    std::uint64_t want;
  };
  std::string lejos = "        x\n";
  for (int i = 0; i < 65; ++i) lejos += "\n";
  // The cases are consistent with tab stops every 4 columns. "\t  x" reaches 4 at the tab and 6
  // after the spaces; "  \tx" reaches 2 and the tab takes it to 4. A blank line takes the depth of
  // the line above it. That lookback is limited: 65 blank lines back gives 0. A form feed counts
  // as content, and a line past the end takes the depth of the last line.
  const std::vector<Case> cases = {
      {"tab then spaces", "\t  x", 0, 6},
      {"spaces then tab", "  \tx", 0, 4},
      {"blank under indented", "        x\n\n", 1, 8},
      {"too far back", lejos, 65, 0},
      {"form feed is content", "  \x0Cx", 0, 2},
      {"past the end", "  x", 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState e;
    e.set_text(c.text);
    EXPECT_EQ(vw::sangria_efectiva(e, c.line), c.want);
  }
}

TEST(Window, LocateAndSegments) {
  const std::string linea = "aaaaaaaaa bbbbbbbbb ccccccccc";  // rows at 0, 10, 20
  const g::Disposicion d = envuelta(linea, 10);
  ASSERT_EQ(d.filas_visibles(), 3u);
  const vw::Ventana todo{d, 0, 3};
  // An empty column range yields no pieces.
  EXPECT_TRUE(todo.tramos(0, 4, 4).empty());
  // Columns 5 to 25 span all three rows, with columns relative to each row's start. Only the piece
  // where the range ends inside its row carries true.
  EXPECT_EQ(todo.tramos(0, 5, 25), (std::vector<vw::Tramo>{{0, 5, 10, false}, {1, 0, 10, false}, {2, 0, 5, true}}));
  const vw::Ventana media{d, 1, 1};
  // Window row numbers are relative: layout row 1 is row 0 of a window starting there, and the
  // range is clipped to that one row.
  EXPECT_EQ(media.tramos(0, 5, 25), (std::vector<vw::Tramo>{{0, 0, 10, false}}));
  // Column 12 is in layout row 1, so it is window row 0 at offset 2.
  EXPECT_EQ(media.ubicar(0, 12), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  EXPECT_FALSE(media.ubicar(0, 25));  // the row just below the window
  EXPECT_EQ(media.rango_lineas(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(media.fila_de(0).desde, 10u);
  EXPECT_EQ((vw::Ventana{d, 0, 0}.rango_lineas()), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));

  EditorState e = con_texto("a\n b\n c\nd", {0, 0});
  e.alternar_pliegue(0);
  const g::Disposicion f = e.disposicion(brisole_widget_text_editor::state::kMetricasPorDefecto);
  const vw::Ventana w{f, 0, 5};
  EXPECT_FALSE(w.ubicar(1, 0));
  EXPECT_TRUE(w.tramos(2, 0, 1).empty());
  EXPECT_EQ(w.ubicar(3, 1), (std::pair<std::uint64_t, std::uint64_t>{1, 1}));
  EXPECT_EQ(w.linea_de(1), 3u);
}

}  // namespace
