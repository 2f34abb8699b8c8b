/*
 * Tests the canvas panel built from the editor model: the empty state shown without a composite,
 * where and how large the composite is painted for a node rectangle, zoom and pan, the overlays
 * drawn over it (grid, marquee, lasso, pen anchors and handles, transform box), and which press
 * and drag messages the canvas emits for each tool. Most tests build a model with con_compuesto,
 * paint the panel's single child through pintar, and strip the clip layer and picture fill with
 * overlays, so the remaining commands can be checked by index. Painting also stores the canvas
 * rectangle in varnel::viewport, which two tests read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "varnel/view/lienzo.h"
#include "varnel/view/tema.h"
#include "varnel/viewport.h"
#include "varnel_core/capa.h"
#include "view_kit.h"

namespace {

using namespace view_kit;
namespace lienzo = varnel::view::lienzo;
namespace model = varnel::model;
namespace capa = varnel_core::capa;
using Kind = tk::Recorded::Kind;
using model::Herramienta;
using varnel::view::dark_theme;

const varnel::view::Theme kT = dark_theme();

// Builds a model whose canvas size and composite image are both w × h, so the panel paints the
// picture instead of the empty state.
model::Model con_compuesto(std::uint32_t w, std::uint32_t h) {
  model::Model m;
  m.lienzo.ancho = w;
  m.lienzo.alto = h;
  m.compuesto = imagen(w, h);
  return m;
}

// The canvas view is the panel root's first child; at() throws if the root has none.
const bc::View& vista_de(const bc::View& raiz) { return raiz.children().at(0); }

// Builds the panel and records what its canvas child paints inside r, which also stores r as the
// viewport's canvas rectangle.
std::vector<tk::Recorded> pintar(const model::Model& m, bc::NodeRect r) {
  const bc::View raiz = lienzo::panel_lienzo(kT, m);
  return tk::record_painter(vista_de(raiz), r);
}

// The commands between the picture fill and the closing pop: the overlays.
std::vector<tk::Recorded> overlays(const std::vector<tk::Recorded>& r) {
  // A painted canvas records a PushLayer clip, the picture Fill, any overlays, then a PopLayer;
  // the slice skips the first two and the last, so a recording of exactly those three gives an
  // empty vector. A failed expectation here marks the test failed but does not stop the slice.
  EXPECT_GE(r.size(), 3u);
  EXPECT_EQ(r.front().kind, Kind::PushLayer);
  EXPECT_EQ(r.back().kind, Kind::PopLayer);
  return {r.begin() + 2, r.end() - 1};
}

// Horizontal extent of a command's bounds, used to tell dot sizes apart.
double ancho(const tk::Recorded& r) { return r.bounds()[2] - r.bounds()[0]; }

// Without a composite the root still fills the theme background and grows, but its one child only
// shows the two muted messages, the body at alpha 140/255, and has no click or drag handler.
TEST(Lienzo, EmptyStateWithoutComposite) {
  model::Model m;
  const bc::View raiz = lienzo::panel_lienzo(kT, m);
  EXPECT_EQ(tk::background_of(raiz), kT.background);
  EXPECT_EQ(raiz.style().flex_grow, 1.0f);
  ASSERT_EQ(raiz.children().size(), 1u);
  EXPECT_NE(tk::find_by_text(raiz, "Sin composición"), nullptr);
  const bc::View* cuerpo = tk::find_by_text(raiz, "Abrí una imagen (Ctrl+P) o agrega una capa para empezar a pintar.");
  ASSERT_NE(cuerpo, nullptr);
  scene::Color c = kT.text_muted;
  c.a = 140.0f / 255.0f;
  EXPECT_EQ(cuerpo->text()->color, c);
  EXPECT_EQ(tk::find_by_text(raiz, "Sin composición")->text()->color, kT.text_muted);
  EXPECT_TRUE(tk::clickables(raiz).empty());
  EXPECT_EQ(tk::find_if(raiz, [](const bc::View& v) { return tk::has_drag(v); }), nullptr);
  EXPECT_FALSE(tk::click_text(raiz, "Sin composición").has_value());
}

TEST(Lienzo, PlacementAndClip) {
  // Fit scale is min(400/200, 400/100) = 2, so the picture is 400 × 200; centred in the 400 × 400
  // rect at (10, 20) it gives ox = 10 + (400 − 400)/2 = 10 and oy = 20 + (400 − 200)/2 = 120.
  const auto col = lienzo::colocar(200, 100, 10, 20, 400, 400, 1.0f, {0, 0});
  ASSERT_TRUE(col.has_value());
  EXPECT_EQ(col->s, 2.0);
  EXPECT_EQ(col->ox, 10.0);
  EXPECT_EQ(col->oy, 120.0);

  model::Model m = con_compuesto(200, 100);
  const bc::View raiz = lienzo::panel_lienzo(kT, m);
  const bc::View& v = vista_de(raiz);
  EXPECT_EQ(v.style().padding.left, bc::LengthPercent(12.0f));
  EXPECT_FALSE(tk::background_of(v).has_value());
  EXPECT_TRUE(v.children().empty());
  // With no overlays the recording is exactly the clip over the whole rect, the image fill at the
  // placement, and the pop.
  const auto r = tk::record_painter(v, {10, 20, 400, 400});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].kind, Kind::PushLayer);
  EXPECT_EQ(r[0].bounds(), (std::array<double, 4>{10, 20, 410, 420}));
  EXPECT_EQ(r[0].alpha, 1.0f);
  EXPECT_EQ(r[1].kind, Kind::Fill);
  EXPECT_TRUE(r[1].image_brush);
  EXPECT_EQ(r[1].bounds(), (std::array<double, 4>{10, 120, 410, 320}));
  EXPECT_EQ(r[2].kind, Kind::PopLayer);
  // The stored rectangle is the node's x, y, width, height, not the picture's bounds.
  EXPECT_EQ(varnel::viewport::lienzo_rect_get(), (std::optional<varnel::viewport::Rect>{varnel::viewport::Rect{10, 20, 400, 400}}));

  // Zoom and pan, unrounded.
  m.zoom = 1.5f;
  m.pan = {-7.25f, 3.5f};
  // Scale becomes 2 × 1.5 = 3, so the picture is 600 × 300; x = 10 + (400 − 600)/2 − 7.25 = −97.25
  // and y = 20 + (400 − 300)/2 + 3.5 = 73.5, so pan is added in view pixels and no offset is
  // rounded.
  const auto z = pintar(m, {10, 20, 400, 400});
  EXPECT_EQ(z[1].bounds(), (std::array<double, 4>{-97.25, 73.5, 502.75, 373.5}));
}

// A zero-sized composite or a zero-width rectangle paints no command at all, not even the clip,
// yet the rectangle is still stored.
TEST(Lienzo, RecordsTheRectangleEvenWhenItDrawsNothing) {
  model::Model m = con_compuesto(0, 0);
  m.compuesto = scene::Image{std::make_shared<const scene::ImageData>(std::vector<std::uint8_t>{}), 0, 0};
  EXPECT_TRUE(pintar(m, {1, 2, 300, 200}).empty());
  EXPECT_EQ(varnel::viewport::lienzo_rect_get(), (std::optional<varnel::viewport::Rect>{varnel::viewport::Rect{1, 2, 300, 200}}));
  model::Model n = con_compuesto(10, 10);
  EXPECT_TRUE(pintar(n, {5, 6, 0, 200}).empty());
  EXPECT_EQ(varnel::viewport::lienzo_rect_get(), (std::optional<varnel::viewport::Rect>{varnel::viewport::Rect{5, 6, 0, 200}}));
}

TEST(Lienzo, GridThreshold) {
  // Image and rect are both 64, so the fit scale is 1 and the on-screen grid spacing is grilla ×
  // zoom; lines appear only with snap on and a spacing of at least 6 px.
  model::Model m = con_compuesto(64, 64);
  m.snap = true;
  m.grilla = 16;
  m.zoom = 0.3f;  // 16 × 0.3 = 4.8 px
  EXPECT_TRUE(overlays(pintar(m, {0, 0, 64, 64})).empty());
  m.zoom = 0.375f;  // exactly 6 px
  const auto o = overlays(pintar(m, {0, 0, 64, 64}));
  // At zoom 0.375 the picture is 24 px wide, centred at (64 − 24)/2 = 20 on both axes; lines at 0,
  // 16, 32, 48 and 64 give five verticals then five horizontals, each spanning the whole picture.
  ASSERT_EQ(o.size(), 10u);
  const double s = 0.375, ox = (64 - 64 * s) / 2;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(o[i].color, rgba(255, 255, 255, 40));
    EXPECT_EQ(o[i].width, 1.0f);
    EXPECT_EQ(o[i].join, geometry::Join::Round);
    EXPECT_EQ(o[i].start_cap, geometry::Cap::Round);
    EXPECT_EQ(o[i].bounds(), (std::array<double, 4>{ox + 16.0 * i * s, ox, ox + 16.0 * i * s, ox + 64 * s}));
    EXPECT_EQ(o[5 + i].bounds(), (std::array<double, 4>{ox, ox + 16.0 * i * s, ox + 64 * s, ox + 16.0 * i * s}));
  }
  m.snap = false;
  EXPECT_TRUE(overlays(pintar(m, {0, 0, 64, 64})).empty());
}

TEST(Lienzo, MarqueeAndSelectionOverlay) {
  model::Model m = con_compuesto(100, 100);
  m.seleccion = model::RectSeleccion{10, 20, 30, 40};
  m.overlay_seleccion = imagen(100, 100, 90);
  // Over the picture come the selection overlay image, then the marquee as a 3 px dark stroke
  // under a 1 px light one; at scale 1 the marquee bounds equal the selection's coordinates.
  const auto o = overlays(pintar(m, {0, 0, 100, 100}));
  ASSERT_EQ(o.size(), 3u);
  EXPECT_TRUE(o[0].image_brush);
  EXPECT_EQ(o[1].width, 3.0f);
  EXPECT_EQ(o[1].color, rgba(0, 0, 0, 220));
  EXPECT_EQ(o[2].width, 1.0f);
  EXPECT_EQ(o[2].color, rgba(255, 255, 255, 240));
  EXPECT_EQ(o[2].bounds(), (std::array<double, 4>{10, 20, 30, 40}));
  // With a canvas width of 0 only one overlay command is left.
  m.lienzo.ancho = 0;
  EXPECT_EQ(overlays(pintar(m, {0, 0, 100, 100})).size(), 1u);
}

TEST(Lienzo, PolygonLasso) {
  model::Model m = con_compuesto(100, 100);
  m.lazo_poligonal = std::vector<model::PuntoImagen>{{10, 10}};
  // A lone lasso point yields only its vertex dot: a 10 px fill centred on the point shifted by
  // half a pixel, 10.5 ± 5, then its dark outline.
  auto o = overlays(pintar(m, {0, 0, 100, 100}));
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].kind, Kind::Fill);
  EXPECT_EQ(o[0].color, rgba(255, 210, 90));
  EXPECT_EQ(o[0].bounds(), (std::array<double, 4>{5.5, 5.5, 15.5, 15.5}));
  EXPECT_EQ(o[1].color, rgba(0, 0, 0, 220));

  m.lazo_poligonal = std::vector<model::PuntoImagen>{{10, 10}, {50, 10}, {50, 50}};
  // Segments join consecutive points only, with no closing edge back to the first, and use the
  // same +0.5 shift.
  o = overlays(pintar(m, {0, 0, 100, 100}));
  // Two segments, each dark then light, then three vertices filled and outlined.
  ASSERT_EQ(o.size(), 4u + 6u);
  EXPECT_EQ(o[0].width, 2.5f);
  EXPECT_EQ(o[0].color, rgba(0, 0, 0, 180));
  EXPECT_EQ(o[1].width, 1.0f);
  EXPECT_EQ(o[1].color, rgba(40, 180, 255));
  EXPECT_EQ(o[1].bounds(), (std::array<double, 4>{10.5, 10.5, 50.5, 10.5}));
  EXPECT_EQ(o[3].bounds(), (std::array<double, 4>{50.5, 10.5, 50.5, 50.5}));
  // The first vertex dot is 10 px wide, the later ones 7 px.
  EXPECT_EQ(ancho(o[4]), 10.0);
  EXPECT_EQ(o[6].color, rgba(40, 180, 255));
  EXPECT_EQ(ancho(o[6]), 7.0);
  EXPECT_EQ(ancho(o[8]), 7.0);
}

// Adds a vector layer holding the path, makes it active and selects tool h; with a 100 × 100 rect
// the scale is 1.
model::Model con_vector(std::vector<varnel_core::vector::ComandoPath> path, Herramienta h) {
  model::Model m = con_compuesto(100, 100);
  varnel_core::vector::ParamsVector p;
  p.path = std::move(path);
  capa::Capa c = capa::Capa::vector("v", base::Hash32{}, p);
  m.capa_activa = c.id;
  m.lienzo.capas.push_back(std::move(c));
  m.herramienta = h;
  return m;
}

TEST(Lienzo, PenAnchorsAndHandles) {
  namespace path = varnel_core::vector::path;
  model::Model recto = con_vector({path::MoverA{10, 10}, path::LineaA{40, 10}, path::LineaA{40, 40}, path::Cerrar{}},
                                  Herramienta::Pluma);
  // Cerrar adds no anchor and straight segments add no handles, so three anchors; each paints a
  // fill and a dark outline, an 8 px square on the unshifted point, (10, 10) ± 4.
  auto pp = lienzo::puntos_pluma(recto);
  EXPECT_EQ(pp.anclas.size(), 3u);
  EXPECT_TRUE(pp.asas.empty());
  auto o = overlays(pintar(recto, {0, 0, 100, 100}));
  ASSERT_EQ(o.size(), 6u);
  EXPECT_EQ(o[0].color, rgba(120, 200, 255));
  EXPECT_EQ(o[0].bounds(), (std::array<double, 4>{6, 6, 14, 14}));
  EXPECT_EQ(o[1].color, rgba(0, 0, 0, 220));

  // Another tool hides them unless a pen layer is set.
  recto.herramienta = Herramienta::Pincel;
  // Another tool shows no anchors while only capa_activa is set; capa_pluma alone is enough to
  // show them.
  EXPECT_TRUE(lienzo::puntos_pluma(recto).anclas.empty());
  recto.capa_pluma = recto.capa_activa;
  recto.capa_activa.reset();
  EXPECT_EQ(lienzo::puntos_pluma(recto).anclas.size(), 3u);
  // A pen layer that names no layer, or a layer that is not a vector, shows nothing.
  recto.capa_pluma = base::Uuid::v4();
  EXPECT_TRUE(lienzo::puntos_pluma(recto).anclas.empty());
  recto.lienzo.capas.push_back(capa::Capa::raster("r", base::Hash32{}));
  recto.capa_pluma = recto.lienzo.capas.back().id;
  EXPECT_TRUE(lienzo::puntos_pluma(recto).anclas.empty());

  model::Model curva = con_vector({path::MoverA{10, 10}, path::CurvaA{20, 0, 30, 0, 40, 10}}, Herramienta::Pluma);
  // A cubic segment yields two handle lines: its first control point tied to the start anchor, its
  // second tied to the segment's end anchor.
  pp = lienzo::puntos_pluma(curva);
  ASSERT_EQ(pp.asas.size(), 2u);
  EXPECT_EQ(pp.asas[0], (lienzo::LineaAsa{{20, 0}, {10, 10}}));
  EXPECT_EQ(pp.asas[1], (lienzo::LineaAsa{{30, 0}, {40, 10}}));
  o = overlays(pintar(curva, {0, 0, 100, 100}));
  // Per handle line: the line, the dot filled and outlined; then two anchors.
  ASSERT_EQ(o.size(), 6u + 4u);
  EXPECT_EQ(o[0].color, rgba(180, 180, 180, 200));
  EXPECT_EQ(o[0].bounds(), (std::array<double, 4>{10, 0, 20, 10}));
  EXPECT_EQ(o[1].color, rgba(255, 230, 140));
  // Handle dots are 7 px wide, centred on the control point with no half-pixel shift: 20 ± 3.5.
  EXPECT_EQ(o[1].bounds(), (std::array<double, 4>{16.5, -3.5, 23.5, 3.5}));
  EXPECT_EQ(o[2].color, rgba(0, 0, 0, 200));
  EXPECT_EQ(o[6].color, rgba(120, 200, 255));
}

TEST(Lienzo, TransformBoxOrderAndSizes) {
  model::Model m = con_compuesto(100, 100);
  model::EstadoTransform e;
  e.caja = {20, 30, 80, 70};
  e.centro = {50, 50};
  m.transform = e;
  // At s = 2 the box (20, 30)–(80, 70) maps to (40, 60)–(160, 140); commands are the closed box
  // dark then light, one stem, a dot and its outline, then eight handles each filled and outlined.
  const auto o = overlays(pintar(m, {0, 0, 200, 200}));  // s = 2
  ASSERT_EQ(o.size(), 2u + 1u + 2u + 16u);
  EXPECT_EQ(o[0].width, 2.5f);
  EXPECT_EQ(o[0].color, rgba(0, 0, 0, 200));
  EXPECT_EQ(o[0].path.back().verb, scene::PathTag::Close);
  EXPECT_EQ(o[1].width, 1.0f);
  EXPECT_EQ(o[1].color, rgba(255, 255, 255, 240));
  EXPECT_EQ(o[1].bounds(), (std::array<double, 4>{40, 60, 160, 140}));
  const auto tallo = o[2];
  EXPECT_EQ(tallo.width, 1.5f);
  EXPECT_EQ(tallo.color, rgba(255, 255, 255, 220));
  EXPECT_NEAR(tallo.bounds()[3] - tallo.bounds()[1], 26.0, 1e-9);  // view pixels, whatever the zoom
  EXPECT_EQ(o[3].color, rgba(120, 200, 255));
  EXPECT_EQ(ancho(o[3]), 10.0);
  // Handle centres run row by row: three on the top edge, the two side midpoints, three on the
  // bottom edge; each square is 8 px wide.
  const std::array<std::pair<double, double>, 8> asas = {
      {{40, 60}, {100, 60}, {160, 60}, {40, 100}, {160, 100}, {40, 140}, {100, 140}, {160, 140}}};
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& f = o[5 + 2 * i];
    EXPECT_EQ(f.color, rgba(255, 255, 255));
    EXPECT_EQ(f.bounds(), (std::array<double, 4>{asas[i].first - 4, asas[i].second - 4, asas[i].first + 4,
                                                 asas[i].second + 4}));
    EXPECT_EQ(o[6 + 2 * i].color, rgba(0, 0, 0, 220));
  }
}

TEST(Lienzo, HandlersByTool) {
  namespace msg = model::msg;
  using Check = std::function<bool(const bc::OptMsg&)>;
  // Takes a message value only to deduce its type, and returns a check that a handler's result
  // holds that type.
  auto es = [](auto tipo) -> Check {
    using T = decltype(tipo);
    return [](const bc::OptMsg& m) { return msg_as<T>(m) != nullptr; };
  };
  struct Caso {
    Herramienta h;
    Check press;  // empty: no press handler
    Check mover;  // empty: no drag handler
    Check soltar;
  };
  // Mover has no press handler, pans on drag and returns no message on release; click-only tools
  // leave drag and release empty, so those are not exercised.
  const std::vector<Caso> casos = {
      {Herramienta::Mover, {}, es(msg::Pan{}), [](const bc::OptMsg& m) { return !m.has_value(); }},
      {Herramienta::Cuentagotas, es(msg::Cuentagotas{}), {}, {}},
      {Herramienta::Marco, es(msg::MarcoPress{}), es(msg::MarcoArrastrar{}), es(msg::MarcoSoltar{})},
      {Herramienta::Balde, es(msg::BaldeClick{}), {}, {}},
      {Herramienta::Pincel, es(msg::PincelPress{}), es(msg::PincelArrastrar{}), es(msg::PincelSoltar{})},
      {Herramienta::Borrador, es(msg::PincelPress{}), es(msg::PincelArrastrar{}), es(msg::PincelSoltar{})},
      {Herramienta::Degrade, es(msg::DegradePress{}), es(msg::DegradeArrastrar{}), es(msg::DegradeSoltar{})},
      {Herramienta::Varita, es(msg::VaritaClick{}), {}, {}},
      {Herramienta::Lazo, es(msg::LazoPress{}), es(msg::LazoArrastrar{}), es(msg::LazoSoltar{})},
      {Herramienta::LazoPoligonal, es(msg::LazoPoligonalClick{}), {}, {}},
      {Herramienta::Texto, es(msg::TextoClick{}), {}, {}},
      {Herramienta::Clonar, es(msg::ClonPress{}), es(msg::ClonArrastrar{}), es(msg::ClonSoltar{})},
      {Herramienta::Sanar, es(msg::ClonPress{}), es(msg::ClonArrastrar{}), es(msg::ClonSoltar{})},
      {Herramienta::Pluma, es(msg::PlumaPress{}), es(msg::PlumaArrastrar{}), es(msg::PlumaSoltar{})},
  };
  // One case per tool, so a tool added to the model without a row here fails this assertion.
  ASSERT_EQ(casos.size(), model::kHerramientas);
  const auto probar = [](const model::Model& m, const Caso& c) {
    const bc::View raiz = lienzo::panel_lienzo(kT, m);
    const bc::View& v = vista_de(raiz);
    // Whether the click and drag handlers exist must match whether the case gives a check.
    EXPECT_EQ(tk::has_click_at(v), static_cast<bool>(c.press));
    EXPECT_EQ(tk::has_drag(v), static_cast<bool>(c.mover));
    if (c.press) {
      EXPECT_TRUE(c.press(tk::click_at(v, 1, 2, 3, 4)));
    }
    if (c.mover) {
      EXPECT_TRUE(c.mover(tk::drag(v, bc::DragPhase::Moved, 5, 6)));
    }
    if (c.soltar) {
      EXPECT_TRUE(c.soltar(tk::drag(v, bc::DragPhase::Ended, 0, 0)));
    }
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(model::etiqueta(c.h)));
    model::Model m = con_compuesto(10, 10);
    m.herramienta = c.h;
    probar(m, c);
    // An active free transform takes over whatever the tool.
    m.transform = model::EstadoTransform{};
    probar(m, {c.h, es(msg::TransformPress{}), es(msg::TransformArrastrar{}), es(msg::TransformSoltar{})});
  }

  // Payloads pass through unchanged.
  model::Model m = con_compuesto(10, 10);
  m.herramienta = Herramienta::Pincel;
  const bc::View raiz = lienzo::panel_lienzo(kT, m);
  const auto* press = msg_as<msg::PincelPress>(tk::click_at(vista_de(raiz), 1, 2, 3, 4));
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->p, (model::Punto{1, 2, 3, 4}));
  const auto* arr = msg_as<msg::PincelArrastrar>(tk::drag(vista_de(raiz), bc::DragPhase::Moved, 5, -6));
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(arr->d, (model::Delta{5, -6}));
  m.herramienta = Herramienta::Mover;
  const bc::View mover = lienzo::panel_lienzo(kT, m);
  const auto* pan = msg_as<msg::Pan>(tk::drag(vista_de(mover), bc::DragPhase::Moved, 5, -6));
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->d, (model::Delta{5, -6}));
}

}  // namespace
