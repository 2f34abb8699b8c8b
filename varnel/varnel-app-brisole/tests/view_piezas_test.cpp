// The layers panel's pieces: the header, one layer's row, the histogram and the curve editor.
#include <gtest/gtest.h>

#include <array>
#include <concepts>
#include <string>
#include <type_traits>

#include "brisole_text/typesetter.h"
#include "brisole_widget_text_input/medir.h"
#include "varnel/view/capas.h"
#include "varnel/view/tema.h"
#include "view_kit.h"

namespace {

using namespace view_kit;
namespace capas = varnel::view::capas;
namespace model = varnel::model;
namespace capa = varnel_core::capa;
using capa::Capa;

const varnel::view::Theme kT = varnel::view::dark_theme();

// The header text joins its parts with " · " in a fixed order: name, canvas size, layer count,
// text provider, then the tool after "⌨" and the status last.
TEST(Header, TextParts) {
  model::Model m;
  m.lienzo.ancho = 640;
  m.lienzo.alto = 480;
  m.lienzo.capas.push_back(Capa::raster("a", hash_de(1)));
  m.lienzo.capas.push_back(Capa::raster("b", hash_de(2)));
  m.proveedor_texto = "mock";
  m.estado = "listo";
  m.herramienta = model::Herramienta::Degrade;
  EXPECT_EQ(capas::texto_header(m), "varnel · 640×480 · 2 capas · IA: mock · ⌨ degradé · listo");

  struct Caso {
    float zoom;
    std::optional<model::Rgba> color;
    std::string vista, color_texto;
  };
  // A zoom of 1.00005 or 0.99995 adds no view segment, so the header treats zoom that close to 1
  // as 100%. A zoom of 0.5 adds " · vista 50%" between the provider and the tool. A picked colour
  // of {255, 0, 16, 128} appears as "#FF0010 α=128": red, green and blue as two upper-case hex
  // digits each, then alpha in decimal, placed between the tool and the status.
  const std::vector<Caso> casos = {
      {1.00005f, std::nullopt, "", ""},
      {0.99995f, std::nullopt, "", ""},
      {0.5f, std::nullopt, " · vista 50%", ""},
      {1.5f, std::nullopt, " · vista 150%", ""},
      {1.0f, model::Rgba{255, 0, 16, 128}, "", " · 🎨 #FF0010 α=128"},
  };
  for (const Caso& c : casos) {
    m.zoom = c.zoom;
    m.color = c.color;
    EXPECT_EQ(capas::texto_header(m),
              "varnel · 640×480 · 2 capas · IA: mock" + c.vista + " · ⌨ degradé" + c.color_texto + " · listo");
  }
  // Each index is cast straight to Herramienta, so this table must follow the enum's order entry
  // for entry.
  const std::array<std::string_view, model::kHerramientas> nombres = {
      "mover", "cuentagotas", "marco", "balde", "pincel", "borrador", "degradé",
      "varita", "lazo", "lazo poligonal", "texto", "clonar", "sanar", "pluma"};
  // Clearing the colour and setting zoom to 1 removes both optional segments, so each tool name is
  // followed directly by " · listo".
  m.color.reset();
  m.zoom = 1;
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    m.herramienta = static_cast<model::Herramienta>(i);
    EXPECT_NE(capas::texto_header(m).find(" · ⌨ " + std::string(nombres[i]) + " · listo"), std::string::npos);
  }

  // The header view is a 28 px bar on the theme surface with 12 px left padding and centred items.
  // Its text is 12 px in the muted colour, and nothing in it can be clicked.
  const bc::View h = capas::header(kT, m);
  EXPECT_EQ(tk::height_px(h), 28.0f);
  EXPECT_EQ(tk::background_of(h), kT.surface);
  EXPECT_EQ(h.style().padding.left, bc::LengthPercent(12.0f));
  EXPECT_EQ(h.style().align_items, bc::AlignItems::Center);
  const bc::View* t = tk::find_text_containing(h, "varnel · ");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text()->size, 12.0f);
  EXPECT_EQ(t->text()->color, kT.text_muted);
  EXPECT_TRUE(tk::clickables(h).empty());
}

// Markers come before the name in this order: "↳" for clipping, "⬡" for a vector and "🎭" for a
// mask. Opacity appears with two decimals and the blend mode by name.
TEST(FilaCapa, Labels) {
  Capa forma = Capa::vector("forma", hash_de(3), {});
  forma.clipping = true;
  forma.mascara = hash_de(4);
  forma.opacidad = 0.5f;
  forma.modo = capa::ModoFusion::Multiplicar;
  EXPECT_EQ(capas::etiqueta_fila(forma), "↳ ⬡ 🎭 forma  ·  vector  ·  α 0.50  ·  multiplicar");

  Capa r = Capa::raster("fondo", hash_de(1));
  EXPECT_EQ(capas::etiqueta_fila(r), "fondo  ·  raster");
  // Hiding the opacity uses a tolerance, not the rounded text: 0.9995 is hidden, but 0.998 is
  // shown even though two decimals print it as "α 1.00".
  r.opacidad = 0.9995f;
  EXPECT_EQ(capas::etiqueta_fila(r), "fondo  ·  raster");
  r.opacidad = 0.998f;
  EXPECT_EQ(capas::etiqueta_fila(r), "fondo  ·  raster  ·  α 1.00");
  r.opacidad = 1;
  r.modo = capa::ModoFusion::Disolver;
  EXPECT_EQ(capas::etiqueta_fila(r), "fondo  ·  raster  ·  disolver");

  // A derived layer shows its operation's name. It gets " · stale" unless its origin's frescura is
  // Fresca, and a newly built derived layer carries the suffix.
  Capa d = Capa::derivada("b", r.id, capa::TransformacionPixel::Local{capa::OpLocal::Brillo{0.1f}}, hash_de(2));
  EXPECT_EQ(capas::etiqueta_fila(d), "b  ·  brillo · stale");
  std::get<capa::OrigenCapa::Derivada>(d.origen).frescura = capa::Frescura::Fresca;
  EXPECT_EQ(capas::etiqueta_fila(d), "b  ·  brillo");

  // A composite shows the boolean symbol and its number of sources, here "×2" for r and d. It
  // gains " · stale" only after its frescura is set to Stale.
  Capa k = Capa::compuesta("u", {r.id, d.id}, capa::OpBooleano::Union, hash_de(5));
  EXPECT_EQ(capas::etiqueta_fila(k), "u  ·  booleano ∪ ×2");
  std::get<capa::OrigenCapa::Compuesta>(k.origen).frescura = capa::Frescura::Stale;
  EXPECT_EQ(capas::etiqueta_fila(k), "u  ·  booleano ∪ ×2 · stale");

  // A vector derived from another shows its kind, not its origin.
  Capa vd = Capa::vector("v", hash_de(6), {});
  vd.origen = std::get<capa::OrigenCapa::Derivada>(d.origen);
  EXPECT_EQ(capas::etiqueta_fila(vd), "⬡ v  ·  vector");
  EXPECT_EQ(capas::etiqueta_fila(Capa::grupo("g")), "📁 g  ·  grupo");
  EXPECT_EQ(capas::etiqueta_fila(Capa::ajuste("a", capa::OpLocal::Invertir{})), "◫ a  ·  ajuste");

  // Entry 0 is the empty name, which is why a layer whose mode is left as built shows no mode
  // segment. Each index is cast to ModoFusion, so the order must match the enum.
  const std::array<std::string_view, 27> modos = {
      "", "multiplicar", "pantalla", "superponer", "aclarar", "oscurecer", "diferencia", "aditivo",
      "subexp-quemado", "sublineal-quemado", "sobreexp-aclarado", "luz-fuerte", "luz-suave", "luz-viva",
      "luz-lineal", "luz-punto", "mezcla-dura", "exclusión", "resta", "división", "hsl-tono", "hsl-saturación",
      "hsl-color", "hsl-luminosidad", "color-más-oscuro", "color-más-claro", "disolver"};
  for (std::size_t i = 0; i < modos.size(); ++i) {
    EXPECT_EQ(capas::nombre_modo(static_cast<capa::ModoFusion>(i)), modos[i]);
  }
}

// Depth is found by following each layer's padre through the map built by mapa_padres.
TEST(FilaCapa, DepthWalk) {
  Capa g1 = Capa::grupo("g1");
  Capa g2 = Capa::grupo("g2");
  g2.padre = g1.id;
  Capa hoja = Capa::raster("h", hash_de(1));
  hoja.padre = g2.id;
  Capa huerfana = Capa::raster("o", hash_de(2));
  // A parent id that no layer has still counts as one level; the walk stops there.
  huerfana.padre = base::Uuid::v4();  // names no layer: still one level
  Capa a = Capa::grupo("a");
  Capa b = Capa::grupo("b");
  a.padre = b.id;
  b.padre = a.id;
  model::Model m;
  for (const Capa& c : {g1, g2, hoja, huerfana, a, b}) m.lienzo.capas.push_back(c);
  const auto padres = capas::mapa_padres(m.lienzo);
  EXPECT_EQ(capas::profundidad(padres, g1), 0u);
  EXPECT_EQ(capas::profundidad(padres, g2), 1u);
  EXPECT_EQ(capas::profundidad(padres, hoja), 2u);
  EXPECT_EQ(capas::profundidad(padres, huerfana), 1u);
  // a and b name each other as parent. The walk stops at 65 steps instead of looping forever, so
  // both layers in the cycle report 65.
  EXPECT_EQ(capas::profundidad(padres, a), 65u);

  const bc::View panel = capas::panel_capas(kT, m);
  // Rows run top to bottom: b, a, huerfana, hoja, g2, g1 after the title.
  ASSERT_EQ(panel.children().size(), 7u);
  const bc::View& fila_hoja = panel.children()[4];
  // A row's first child is an indent spacer 14 px per level wide: hoja at depth 2 gives 2 × 14 =
  // 28.
  EXPECT_EQ(tk::width_px(fila_hoja.children()[0]), 28.0f);
  EXPECT_EQ(tk::height_px(fila_hoja.children()[0]), 24.0f);
  // Row 1 is b, which is in the cycle, so its spacer is 65 × 14 = 910 px wide.
  EXPECT_EQ(tk::width_px(panel.children()[1].children()[0]), 65.0f * 14.0f);
  EXPECT_EQ(tk::width_px(panel.children()[6].children()[0]), 24.0f);  // depth 0: the thumbnail first
}

// ---- Histogram and curve editor ----

model::Histograma vacio() { return model::Histograma{}; }

// The painter draws nothing when every bin is zero, when the histogram is absent, or when the rect
// has zero width or height.
TEST(Histograma, EdgeCases) {
  model::Model m;
  m.histograma = vacio();
  EXPECT_TRUE(tk::record_painter(capas::vista_histograma(m), {0, 0, 256, 100}).empty());

  (*m.histograma)[0][10] = 50;
  (*m.histograma)[1][10] = 50;
  (*m.histograma)[2][10] = 50;
  EXPECT_TRUE(tk::record_painter(capas::vista_histograma(m), {0, 0, 0, 100}).empty());
  EXPECT_TRUE(tk::record_painter(capas::vista_histograma(m), {0, 0, 256, 0}).empty());

  // One bin holding every pixel: one full-height bar per channel, red then green then blue.
  const auto r = tk::record_painter(capas::vista_histograma(m), {5, 7, 256, 100});
  ASSERT_EQ(r.size(), 3u);
  const std::array<scene::Color, 3> colores = {rgba(220, 60, 60, 180), rgba(60, 200, 80, 180), rgba(80, 120, 230, 180)};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].kind, tk::Recorded::Kind::Fill);
    EXPECT_EQ(r[i].color, colores[i]);
    EXPECT_EQ(r[i].bounds(), (std::array<double, 4>{15, 7, 16, 107}));
  }

  // 128 px wide: every bar 1 px wide at half-pixel steps.
  (*m.histograma)[0][11] = 25;
  const auto estrecho = tk::record_painter(capas::vista_histograma(m), {0, 0, 128, 100});
  ASSERT_EQ(estrecho.size(), 4u);
  EXPECT_EQ(estrecho[1].bounds(), (std::array<double, 4>{5.5, 50, 6.5, 100}));

  model::Model sin;
  EXPECT_TRUE(tk::record_painter(capas::vista_histograma(sin), {0, 0, 256, 100}).empty());
}

// In the rect {10, 20, 200, 100} the grid lines sit at the quarters. Vertical and horizontal lines
// alternate: x = 60, then y = 20 + 100 × 0.75 = 95, and so on.
TEST(EditorCurva, IdentityCurveGridAndPoints) {
  model::Model m;
  const base::Uuid id = base::Uuid::v4();
  const std::vector<std::pair<float, float>> identidad = {{0, 0}, {1, 1}};
  const auto r = tk::record_painter(capas::vista_editor_curva(kT, m, id, identidad), {10, 20, 200, 100});
  // No histogram: grid (6), diagonal, border, curve, then fill and outline per point.
  ASSERT_EQ(r.size(), 6u + 1 + 1 + 1 + 4);
  const auto rejilla = rgba(120, 120, 130, 90);
  const std::array<std::array<double, 4>, 6> lineas = {{{60, 20, 60, 120},
                                                        {10, 95, 210, 95},
                                                        {110, 20, 110, 120},
                                                        {10, 70, 210, 70},
                                                        {160, 20, 160, 120},
                                                        {10, 45, 210, 45}}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(r[i].kind, tk::Recorded::Kind::Stroke);
    EXPECT_EQ(r[i].color, rejilla);
    EXPECT_EQ(r[i].width, 1.0f);
    EXPECT_EQ(r[i].join, geometry::Join::Round);
    EXPECT_EQ(r[i].end_cap, geometry::Cap::Round);
    EXPECT_EQ(r[i].miter_limit, 4.0f);
    EXPECT_EQ(r[i].bounds(), lineas[i]);
  }
  // Next come the diagonal in a stronger grid colour and the border around the whole rect. Then
  // the curve: 2 px wide, in the theme's text colour, sampled at 256 points.
  EXPECT_EQ(r[6].color, rgba(120, 120, 130, 120));
  EXPECT_EQ(r[7].bounds(), (std::array<double, 4>{10, 20, 210, 120}));
  const auto& curva = r[8];
  EXPECT_EQ(curva.color, kT.text);
  EXPECT_EQ(curva.width, 2.0f);
  const auto pts = curva.points();
  ASSERT_EQ(pts.size(), 256u);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // On the diagonal: y falls as x grows.
    EXPECT_NEAR(pts[i].y, 120 - (pts[i].x - 10) / 2, 1e-3);
  }
  // Each point is a fill and an outline 8 px across. Point (0, 0) maps to the bottom-left corner
  // (10, 120), giving bounds 6 to 14 and 116 to 124. Point (1, 1) maps to (210, 20), and its fill
  // is at index 11.
  EXPECT_EQ(r[9].kind, tk::Recorded::Kind::Fill);
  EXPECT_EQ(r[9].color, rgba(240, 240, 245));
  EXPECT_EQ(r[9].bounds(), (std::array<double, 4>{6, 116, 14, 124}));
  EXPECT_EQ(r[10].color, rgba(30, 30, 35));
  EXPECT_EQ(r[11].bounds(), (std::array<double, 4>{206, 16, 214, 24}));
}

// With a histogram, its channels are summed per bin and drawn before the grid. Bin 0 sums to 4,
// the maximum, so it is full height. Bin 255 sums to 2, so it is half height, from y 50 to 100.
TEST(EditorCurva, DraggedPointHistogramAndTinyViews) {
  model::Model m;
  m.histograma = vacio();
  (*m.histograma)[0][0] = 4;
  (*m.histograma)[2][255] = 2;
  // The first field picks point 2 as the dragged one. That point is drawn in orange and 10 px
  // wide; the others stay 8 px.
  m.curva_arrastre = model::CurvaArrastre{2, 0, 0};
  const base::Uuid id = base::Uuid::v4();
  const std::vector<std::pair<float, float>> puntos = {{0, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1, 1}};
  const bc::View v = capas::vista_editor_curva(kT, m, id, puntos);
  const auto r = tk::record_painter(v, {0, 0, 256, 100});
  // Two summed bars first, in the summed-histogram colour.
  ASSERT_EQ(r.size(), 2u + 9 + 8);
  EXPECT_EQ(r[0].color, rgba(150, 150, 160, 60));
  EXPECT_EQ(r[0].bounds(), (std::array<double, 4>{0, 0, 1, 100}));
  EXPECT_EQ(r[1].bounds(), (std::array<double, 4>{255, 50, 256, 100}));
  const auto& arrastrado = r[2 + 9 + 4];
  EXPECT_EQ(arrastrado.color, rgba(255, 200, 80));
  EXPECT_EQ(arrastrado.bounds()[2] - arrastrado.bounds()[0], 10.0);
  for (std::size_t i : {0u, 1u, 3u}) {
    const auto& p = r[2 + 9 + 2 * i];
    EXPECT_EQ(p.color, rgba(240, 240, 245));
    EXPECT_EQ(p.bounds()[2] - p.bounds()[0], 8.0);
  }
  // A view 1 px high or 1 px wide draws nothing at all.
  EXPECT_TRUE(tk::record_painter(v, {0, 0, 256, 1}).empty());
  EXPECT_TRUE(tk::record_painter(v, {0, 0, 1, 100}).empty());

  // Press, drag and release carry the layer id.
  const auto* press = msg_as<model::msg::CurvaPress>(tk::click_at(v, 3, 4, 256, 100));
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->id, id);
  EXPECT_EQ(press->p, (model::Punto{3, 4, 256, 100}));
  const auto* mover = msg_as<model::msg::CurvaArrastrar>(tk::drag_at(v, bc::DragPhase::Moved, 2, -1, 3, 4));
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->id, id);
  EXPECT_EQ(mover->d, (model::Delta{2, -1}));
  const auto* soltar = msg_as<model::msg::CurvaSoltar>(tk::drag_at(v, bc::DragPhase::Ended, 0, 0, 3, 4));
  ASSERT_NE(soltar, nullptr);
  EXPECT_EQ(soltar->id, id);
}

}  // namespace
