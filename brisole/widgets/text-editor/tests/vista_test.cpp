/*
 * Tests the view-side state of `EditorState`: folds (toggle, fold all, reveal, and rescuing a
 * caret hidden by a fold), sticky lines, guard lines and caret snapping, wrap-map caching keyed on
 * column count and revision, and four scroll operations. Each test builds its state with
 * `con_texto` or `set_text`, then calls these methods directly instead of through keys.
 */
#include <gtest/gtest.h>

#include <vector>

#include "brisole_widget_text_editor/state.h"
#include "helpers.h"

namespace {

using namespace prueba;
namespace st = brisole_widget_text_editor::state;

TEST(Folds, ToggleFoldAllRevealAndRescue) {
  EditorState e = con_texto("a:\n  b\n  c\nd", {2, 1});
  EXPECT_TRUE(e.alternar_pliegue(0));
  EXPECT_TRUE(e.esta_plegado(0));
  EXPECT_EQ(e.tramos_plegados(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 2}}));
  EXPECT_EQ(e.cursor.caret, (Position{0, 0}));  // rescued out of the fold
  EXPECT_TRUE(e.alternar_pliegue(0));
  EXPECT_FALSE(e.esta_plegado(0));
  EXPECT_FALSE(e.alternar_pliegue(3));

  EditorState n = con_texto("a\n b\n  c\n  d\n e\n f\ng", {0, 0});  // folds (0, 5) and (1, 3)
  n.plegar_todo();
  // Fold (1, 3) lies inside (0, 5), so folding all records only the outer header. The two
  // side-by-side folds in `s` are both recorded.
  EXPECT_EQ(n.plegados, (std::vector<std::uint64_t>{0}));
  EditorState s = con_texto("a\n b\n c\nd\n e\nf", {0, 0});  // folds (0, 2) and (3, 4)
  s.plegar_todo();
  EXPECT_EQ(s.plegados, (std::vector<std::uint64_t>{0, 3}));

  EditorState r = con_texto("a\n b\n c\n d\ne", {0, 0});
  r.alternar_pliegue(0);
  r.revelar(0);
  EXPECT_TRUE(r.esta_plegado(0));  // a header is not hidden by its own fold
  r.revelar(2);
  EXPECT_FALSE(r.esta_plegado(0));
  r.alternar_pliegue(0);
  r.cursor.set_caret(r.buffer, 3, 0);
  r.revelar_caret();
  EXPECT_TRUE(r.plegados.empty());
  // A stale header hides nothing.
  r.plegados = {4};
  EXPECT_TRUE(r.tramos_plegados().empty());
}

TEST(Folds, StickyLines) {
  EditorState e = con_texto("a\n b\n  c\n   d\n", {0, 0});
  EXPECT_EQ(e.lineas_pegajosas(3, 1), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(e.lineas_pegajosas(3, 5), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_TRUE(e.lineas_pegajosas(3, 0).empty());
}

TEST(Guards, SetAndSnap) {
  EditorState e = con_texto("a\nb\nc\nd", {0, 0});
  e.set_guard_lines({5, 2, 5});
  // The guard lines are stored sorted with duplicates removed.
  EXPECT_EQ(e.guard_lines, (std::vector<std::uint64_t>{2, 5}));
  EXPECT_TRUE(e.is_guard_line(5));
  EXPECT_FALSE(e.is_guard_line(3));

  struct Case {
    std::vector<std::uint64_t> guards;
    std::int8_t dir;
    std::uint64_t want;
  };
  const std::vector<Case> cases = {
      {{1, 2}, 0, 3}, {{1, 2}, 1, 3}, {{1, 2}, -1, 0}, {{0, 1, 2, 3}, 0, 1}, {{1, 2, 3}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EditorState f = con_texto("a\nb\nc\nd", {1, 0});
    f.set_guard_lines(c.guards);
    f.snap_off_guards(c.dir);
    EXPECT_EQ(f.cursor.caret.line, c.want);
  }
  // The preferred column survives the snap.
  EditorState g = con_texto("a\nbbbbbbbbbb\nccc\nd", {1, 8});
  g.cursor.anchor = Position{0, 0};
  g.set_guard_lines({1});
  g.snap_off_guards(1);
  EXPECT_EQ(g.cursor.caret, (Position{2, 3}));
  EXPECT_EQ(g.cursor.preferred_col, 8u);
  EXPECT_FALSE(g.cursor.anchor);
  g.set_diagnostics({st::Diagnostic{0, 0, 1, 2, "x"}});
  EXPECT_EQ(g.diagnostics.size(), 1u);
}

TEST(Wrap, MapRebuiltOnlyWhenItsKeyChanges) {
  EditorState e;
  e.set_text("una linea bastante larga para cortar\ncorta");
  e.preparar_ajuste(56.0f, st::kMetricasPorDefecto);
  // With wrap off, no key is stored.
  EXPECT_FALSE(e.clave_ajuste);  // wrap off
  e.set_ajuste(true);
  e.scroll_offset.second = 30.0f;
  e.preparar_ajuste(20.0f, st::kMetricasPorDefecto);
  EXPECT_FALSE(e.mapa_ajuste);
  // At 20 px no map is built, yet the second scroll offset is still reset to 0.
  EXPECT_EQ(e.scroll_offset.second, 0.0f);  // reset even when too narrow
  e.preparar_ajuste(56.0f, st::kMetricasPorDefecto);
  ASSERT_TRUE(e.mapa_ajuste);
  EXPECT_EQ(e.clave_ajuste->columnas, 8u);
  const auto* built = e.mapa_ajuste.get();
  e.preparar_ajuste(56.0f, st::kMetricasPorDefecto);
  // The same width at the same revision reuses the map (same pointer). A typed key bumps the
  // revision, which forces a rebuild.
  EXPECT_EQ(e.mapa_ajuste.get(), built);
  e.apply_key(tecla("x"));
  e.preparar_ajuste(56.0f, st::kMetricasPorDefecto);
  EXPECT_NE(e.mapa_ajuste.get(), built);
  EXPECT_EQ(e.clave_ajuste->revision, e.revision);
  EXPECT_GT(e.disposicion(st::kMetricasPorDefecto).filas_visibles(), 2u);
  // The toggle returns false because wrap is now off, and both the map and its key are cleared.
  EXPECT_FALSE(e.alternar_ajuste());
  EXPECT_FALSE(e.mapa_ajuste);
  EXPECT_FALSE(e.clave_ajuste);
}

TEST(Scroll, FourOperations) {
  EditorState e;
  e.set_text("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  e.scroll_row = 2;
  // `scroll_by` clamps to [0, 9], the last line index of a ten-line text.
  e.scroll_by(-5);
  EXPECT_EQ(e.scroll_row, 0u);
  e.scroll_by(100);
  EXPECT_EQ(e.scroll_row, 9u);

  EditorState f;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "l\n";
  f.set_text(text);
  f.cursor.set_caret(f.buffer, 25, 0);
  f.scroll_row = 0;
  f.ensure_caret_visible(10);
  EXPECT_EQ(f.scroll_row, 16u);
  f.cursor.set_caret(f.buffer, 3, 0);
  f.scroll_row = 5;
  f.ensure_caret_visible(10);
  EXPECT_EQ(f.scroll_row, 3u);
  f.ensure_caret_visible(0);
  EXPECT_EQ(f.scroll_row, 3u);

  st::Viewport v;
  v.alto = 16.8f * 5;
  v.ancho = 400.0f;
  // Two rows of 16.8 px plus 3 px gives row 2, with the leftover 3 px kept in
  // `scroll_offset.first`.
  f.desplazar_px(v, 16.8f * 2 + 3.0f);
  EXPECT_EQ(f.scroll_row, 2u);
  EXPECT_NEAR(f.scroll_offset.first, 3.0f, 0.01f);
  f.cursor.set_caret(f.buffer, 30, 0);
  f.asegurar_caret_visible(v);
  EXPECT_GE(f.scroll_row + 5, 31u);
  EXPECT_LE(f.scroll_row, 30u);
  EXPECT_EQ(f.linea_o_nada(0), "l\n");
  EXPECT_FALSE(f.linea_o_nada(41));
}

}  // namespace
