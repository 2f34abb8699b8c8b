/*
 * Drives `importar_svg` end to end. Small helpers wrap a body in an SVG root, import it while
 * failing the test on refusal, and pick the single flattened path. The cases cover path grammar,
 * arc approximation, transforms, stroke styles, inheritance and the style-sheet cascade, content
 * that is dropped, groups and blurs, gradients, use and symbols, document size, refusal of hostile
 * input, and an export-then-import round trip. The last test draws the imported paths with cairo
 * and compares them pixel by pixel with rsvg-convert's rendering of the same text.
 */
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "comun.h"
#include "foreign_svg/exportar.h"
#include "foreign_svg/importar.h"

namespace {

using namespace foreign_svg;
using prueba::carpeta_de_prueba;
using prueba::hay_rsvg;
using prueba::Superficie;
using varnel_core::capa::OpLocal;
using varnel_core::vector::CapTrazo;
using varnel_core::vector::ComandoPath;
using varnel_core::vector::EstiloTrazo;
using varnel_core::vector::Gradiente;
using varnel_core::vector::JoinTrazo;
using varnel_core::vector::ParamsVector;
using varnel_core::vector::Parada;
using varnel_core::vector::ReglaRelleno;
using varnel_core::vector::Rgba;
using P = ComandoPath;

// The root declares the SVG and xlink namespaces. Without other attributes it gets a 100×100 size,
// so bodies always have a valid canvas.
std::string svg(const std::string& cuerpo, const std::string& atributos = "width=\"100\" height=\"100\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + atributos +
         ">" + cuerpo + "</svg>";
}

// On refusal the failure is recorded with the error text, and an empty result is returned so the
// test can keep checking its other expectations.
SvgImportado importar(const std::string& texto) {
  auto r = importar_svg(texto);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().texto());
  return r ? std::move(*r) : SvgImportado{};
}

// Expects exactly one flattened path. Otherwise it returns a static empty value, so callers can
// read fields without indexing past the end.
const ParamsVector& unico_path(const SvgImportado& r) {
  static const ParamsVector vacio;
  EXPECT_EQ(r.paths.size(), 1u);
  return r.paths.empty() ? vacio : r.paths[0];
}

TEST(ImportarSvg, FilledRectangleWithFillOpacity) {
  // A rect becomes a move to (x,y) and three lines clockwise, then a close: x=1, width 10 gives
  // 11, and y=2, height 5 gives 7. `fill-opacity` 0.5 gives alpha 128.
  const auto r = importar(svg("<rect x=\"1\" y=\"2\" width=\"10\" height=\"5\" fill=\"#ff8000\" fill-opacity=\"0.5\"/>"));
  ASSERT_EQ(r.nodos.size(), 1u);
  // A top-level shape is a plain `Path` node, not wrapped in a group.
  ASSERT_TRUE(std::holds_alternative<NodoSvg::Path>(r.nodos[0]));
  const ParamsVector& p = unico_path(r);
  EXPECT_EQ(p.path, (std::vector<ComandoPath>{P::MoverA{1, 2}, P::LineaA{11, 2}, P::LineaA{11, 7}, P::LineaA{1, 7},
                                              P::Cerrar{}}));
  EXPECT_EQ(p.relleno, (Rgba{255, 128, 0, 128}));
  EXPECT_FALSE(p.trazo);
  EXPECT_EQ(p.ancho_trazo, 0);
  EXPECT_EQ(p.regla, ReglaRelleno::NoCero);
  // The tree leaf and the flattened copy carry the same parameters.
  EXPECT_EQ(std::get<NodoSvg::Path>(r.nodos[0]).params, p);
}

TEST(ImportarSvg, PathGrammar) {
  struct Caso {
    const char* d;
    std::vector<ComandoPath> path;
  };
  // Relative l/h/v/H/V move from the current point: from (1,2), "l 3 4" reaches (4,6), then h to
  // (9,6) and v to (9,0). Extra pairs after m are relative lines. S or t with no previous curve
  // use the current point as the reflected control. "T12 0" reflects (3,3) about (6,0) to (9,-3),
  // giving controls (8,-2) and (10,-2). A zero-radius arc becomes a line.
  const std::vector<Caso> casos = {
      {"M0 0 Q3 3 6 0", {P::MoverA{0, 0}, P::CurvaA{2, 2, 4, 2, 6, 0}}},
      {"M 1,2 l 3 4 h 5 v -6 H 0 V 1 z", {P::MoverA{1, 2}, P::LineaA{4, 6}, P::LineaA{9, 6}, P::LineaA{9, 0},
                                          P::LineaA{0, 0}, P::LineaA{0, 1}, P::Cerrar{}}},
      {"m1 1 2 0 0 2z", {P::MoverA{1, 1}, P::LineaA{3, 1}, P::LineaA{3, 3}, P::Cerrar{}}},
      {"M0,0L10-5.5.5", {P::MoverA{0, 0}, P::LineaA{10, -5.5f}}},  // ".5" after "-5.5" stays unread: odd count
      {"M0 0 C1 1 2 1 3 0 S5 -1 6 0", {P::MoverA{0, 0}, P::CurvaA{1, 1, 2, 1, 3, 0}, P::CurvaA{4, -1, 5, -1, 6, 0}}},
      {"M0 0 S1 1 2 0", {P::MoverA{0, 0}, P::CurvaA{0, 0, 1, 1, 2, 0}}},
      {"M0 0 Q3 3 6 0 T12 0", {P::MoverA{0, 0}, P::CurvaA{2, 2, 4, 2, 6, 0}, P::CurvaA{8, -2, 10, -2, 12, 0}}},
      {"M0 0 t6 0", {P::MoverA{0, 0}, P::CurvaA{0, 0, 2, 0, 6, 0}}},
      {"M1 1 L2 2 x L3 3", {P::MoverA{1, 1}, P::LineaA{2, 2}}},  // an error keeps what was read
      {"L1 1 M2 2", {}},                                       // data must start with a move
      {"M1e1 2E-1", {P::MoverA{10, 0.2f}}},
      {"M0 0 A5 5 0 0 0 0 0", {P::MoverA{0, 0}}},  // an arc to its own start draws nothing
      {"M0 0 A0 5 0 0 1 4 4", {P::MoverA{0, 0}, P::LineaA{4, 4}}},
      {"M0 0 Z M 5 5 z", {P::MoverA{0, 0}, P::Cerrar{}, P::MoverA{5, 5}, P::Cerrar{}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.d);
    // Each path carries a stroke, so a path whose fill resolved to nothing would still be kept.
    const auto r = importar(svg(std::string("<path d=\"") + caso.d + "\" stroke=\"red\"/>"));
    // An empty expectation means no path at all, as when the data does not begin with a move.
    if (caso.path.empty()) {
      EXPECT_TRUE(r.paths.empty());
      continue;
    }
    ASSERT_EQ(r.paths.size(), 1u);
    // Compared one command at a time, so a failure names the index that differs.
    ASSERT_EQ(r.paths[0].path.size(), caso.path.size());
    for (std::size_t i = 0; i < caso.path.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(r.paths[0].path[i], caso.path[i]);
    }
  }
}

// A point of a cubic at t, for checking arcs against the circle they approximate.
std::pair<double, double> en_curva(double x0, double y0, const P::CurvaA& c, double t) {
  // The cubic's Bernstein form, with `u = 1 − t`.
  const double u = 1 - t;
  return {u * u * u * x0 + 3 * u * u * t * c.c1x + 3 * u * t * t * c.c2x + t * t * t * c.x,
          u * u * u * y0 + 3 * u * u * t * c.c1y + 3 * u * t * t * c.c2y + t * t * t * c.y};
}

TEST(ImportarSvg, ArcsBecomeCubicsOnTheEllipse) {
  struct Caso {
    const char* d;
    double cx, cy, rx, ry;
    std::size_t curvas;
  };
  // Each case gives the ellipse's centre and radii and the expected number of cubics: a quarter
  // turn takes one, a half takes two, three quarters take three. In the fourth case, radius 1
  // cannot span 20 units, so it grows to 10 around (10,0).
  const std::vector<Caso> casos = {
      {"M10 0 A10 10 0 0 1 -10 0", 0, 0, 10, 10, 2},           // half circle through the bottom (y down)
      {"M10 0 A10 10 0 1 0 0 10", 0, 0, 10, 10, 3},            // the long way round
      {"M10 0 a10 10 0 0 1 -10 10", 0, 0, 10, 10, 1},          // a quarter, relative
      {"M0 0 A1 1 0 0 1 20 0", 10, 0, 10, 10, 2},              // radii scaled up to reach the end
      {"M20 10 A20 10 0 0 1 0 20", 0, 10, 20, 10, 1},           // an ellipse quarter
      {"M10 0A10 10 0 010 10", 0, 0, 10, 10, 1},             // flags written together
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.d);
    const auto r = importar(svg(std::string("<path d=\"") + caso.d + "\" stroke=\"red\"/>"));
    ASSERT_EQ(r.paths.size(), 1u);
    const auto& path = r.paths[0].path;
    ASSERT_EQ(path.size(), 1 + caso.curvas);
    auto inicio = std::get<P::MoverA>(path[0]);
    double x0 = inicio.x, y0 = inicio.y;
    for (std::size_t i = 1; i < path.size(); ++i) {
      const auto& c = std::get<P::CurvaA>(path[i]);
      // Steps of 0.125 are exact in binary, so t lands on 1.0 and nine samples are taken per
      // cubic.
      for (double t = 0; t <= 1.0; t += 0.125) {
        const auto [x, y] = en_curva(x0, y0, c, t);
        const double dx = (x - caso.cx) / caso.rx, dy = (y - caso.cy) / caso.ry;
        // Each sample, normalised by the radii, must lie within 0.2% of the unit circle.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1.0, 0.002);
      }
      // The next cubic starts where this one ended.
      x0 = c.x, y0 = c.y;
    }
  }
}

TEST(ImportarSvg, TransformsScaleGeometryAndStrokes) {
  // `scale(2)` doubles the coordinates and the width, so stroke width 3 becomes 6. A group without
  // an id has no name and opacity 1, and default caps and joins leave `estilo` empty.
  const auto r = importar(svg("<g transform=\"scale(2)\"><path d=\"M1 1 L3 1\" fill=\"none\" stroke=\"#00f\" stroke-width=\"3\"/></g>"));
  ASSERT_EQ(r.nodos.size(), 1u);
  const auto& g = std::get<NodoSvg::Grupo>(r.nodos[0]);
  EXPECT_FALSE(g.nombre);
  EXPECT_EQ(g.opacidad, 1);
  const ParamsVector& p = unico_path(r);
  EXPECT_EQ(p.path, (std::vector<ComandoPath>{P::MoverA{2, 2}, P::LineaA{6, 2}}));
  EXPECT_EQ(p.ancho_trazo, 6);
  EXPECT_EQ(p.trazo, (Rgba{0, 0, 255, 255}));
  EXPECT_FALSE(p.relleno);
  EXPECT_FALSE(p.estilo);

  // Nested transforms compose: translate after rotate after the viewBox scale.
  const auto n = importar(svg("<g transform=\"translate(10 0)\"><g transform=\"rotate(90)\">"
                              "<rect width=\"2\" height=\"1\" fill=\"red\"/></g></g>",
                              "width=\"200\" height=\"200\" viewBox=\"0 0 100 100\""));
  const ParamsVector& q = unico_path(n);
  ASSERT_EQ(q.path.size(), 5u);
  // The rect's commands are a move to (0,0), a line to (2,0), then the far corner (2,1) at index
  // 2.
  const auto esquina = std::get<P::LineaA>(q.path[2]);  // (2, 1) → rotate (-1, 2) → (9, 2) → (18, 4)
  EXPECT_NEAR(esquina.x, 18, 1e-5);
  EXPECT_NEAR(esquina.y, 4, 1e-5);
}

TEST(ImportarSvg, StrokeStyle) {
  struct Caso {
    const char* atributos;
    std::optional<EstiloTrazo> estilo;
  };
  // Everything runs under `scale(2)`, so dashes double and the odd list "1, 2 3" arrives repeated
  // as 2 4 6 2 4 6. "miter-clip" lands on the default miter, so there is no style. A negative dash
  // or "none" gives no dashes, which with default caps and joins means no style either.
  const std::vector<Caso> casos = {
      {"", std::nullopt},
      {"stroke-linejoin=\"miter-clip\"", std::nullopt},
      {"stroke-linecap=\"round\"", EstiloTrazo{CapTrazo::Redondo, JoinTrazo::Punta, {}}},
      {"stroke-linejoin=\"bevel\" stroke-linecap=\"square\"", EstiloTrazo{CapTrazo::Cuadrado, JoinTrazo::Bisel, {}}},
      {"style=\"stroke-linejoin: round\"", EstiloTrazo{CapTrazo::Plano, JoinTrazo::Redondo, {}}},
      {"stroke-dasharray=\"1, 2 3\"", EstiloTrazo{CapTrazo::Plano, JoinTrazo::Punta, {2, 4, 6, 2, 4, 6}}},
      {"stroke-dasharray=\"1 -2\"", std::nullopt},
      {"stroke-dasharray=\"none\"", std::nullopt},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.atributos);
    const auto r = importar(svg(std::string("<g transform=\"scale(2)\"><path d=\"M0 0 L5 5\" stroke=\"red\" ") +
                                caso.atributos + "/></g>"));
    EXPECT_EQ(unico_path(r).estilo, caso.estilo);
  }
}

TEST(ImportarSvg, StyleInheritanceAndColours) {
  struct Caso {
    const char* cuerpo;
    std::optional<Rgba> relleno;
    std::optional<Rgba> trazo;
  };
  // The default fill is opaque black with no stroke, and fill and stroke inherit from groups. The
  // style attribute beats the presentation attribute on the same element. An element's own fill
  // still takes the inherited `fill-opacity`, 255·0.5 → 128. `#11223380` carries alpha 0x80 = 128,
  // `rgba` 0.2 gives 51, and stroke-width 0 drops the stroke.
  const std::vector<Caso> casos = {
      {"<rect width=\"1\" height=\"1\"/>", Rgba{0, 0, 0, 255}, std::nullopt},
      {"<g fill=\"blue\" stroke=\"lime\"><rect width=\"1\" height=\"1\"/></g>", Rgba{0, 0, 255, 255},
       Rgba{0, 255, 0, 255}},
      {"<g style=\"fill:rgb(10, 20, 30)\" fill=\"red\"><rect width=\"1\" height=\"1\"/></g>", Rgba{10, 20, 30, 255},
       std::nullopt},
      {"<g fill=\"red\" fill-opacity=\"0.5\"><rect width=\"1\" height=\"1\" fill=\"#0f0\"/></g>",
       Rgba{0, 255, 0, 128}, std::nullopt},
      {"<g color=\"#123456\"><rect width=\"1\" height=\"1\" fill=\"currentColor\"/></g>", Rgba{0x12, 0x34, 0x56, 255},
       std::nullopt},
      {"<rect width=\"1\" height=\"1\" fill=\"#11223380\"/>", Rgba{0x11, 0x22, 0x33, 128}, std::nullopt},
      {"<rect width=\"1\" height=\"1\" fill=\"url(#nada) #abc\"/>", Rgba{0xaa, 0xbb, 0xcc, 255}, std::nullopt},
      {"<rect width=\"1\" height=\"1\" fill=\"CornflowerBlue\" stroke=\"rgba(255,0,0,0.2)\"/>",
       Rgba{100, 149, 237, 255}, Rgba{255, 0, 0, 51}},
      {"<rect width=\"1\" height=\"1\" fill=\"red\" stroke=\"blue\" stroke-width=\"0\"/>", Rgba{255, 0, 0, 255},
       std::nullopt},
      {"<style>.a{fill:#00f}</style><rect class=\"a\" width=\"1\" height=\"1\"/>", Rgba{0, 0, 255, 255},
       std::nullopt},
      {"<style>rect{fill:red} #x{fill:lime} .a.b{fill:blue; stroke: red}</style>"
       "<rect id=\"x\" class=\" a  b\" fill=\"yellow\" width=\"1\" height=\"1\"/>",
       Rgba{0, 255, 0, 255}, Rgba{255, 0, 0, 255}},
      {"<style>.a{fill:red}</style><rect class=\"a\" style=\"fill:#0f0\" width=\"1\" height=\"1\"/>",
       Rgba{0, 255, 0, 255}, std::nullopt},
      {"<style>/* x{} */ .a{fill:red}</style><rect class=\"a\" fill=\"blue\" width=\"1\" height=\"1\"/>",
       Rgba{255, 0, 0, 255}, std::nullopt},
      {"<style>rect:hover{fill:red} @media print{rect{fill:blue}} .b{fill:red} g + rect{fill:red} g~rect{fill:red}"
       "</style><g><rect class=\"a\" width=\"1\" height=\"1\"/></g>",
       Rgba{0, 0, 0, 255}, std::nullopt},
      {"<style><![CDATA[ g rect, .c { fill: #123456 } ]]></style><rect class=\"c\" width=\"1\" height=\"1\"/>",
       Rgba{0x12, 0x34, 0x56, 255}, std::nullopt},
      {"<g class=\"c\"><rect width=\"1\" height=\"1\"/></g><style>.c { fill: teal }</style>", Rgba{0, 128, 128, 255},
       std::nullopt},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.cuerpo);
    const auto r = importar(svg(caso.cuerpo));
    const ParamsVector& p = unico_path(r);
    EXPECT_EQ(p.relleno, caso.relleno);
    EXPECT_EQ(p.trazo, caso.trazo);
  }
}

// The cascade: important over normal (and over the style attribute), then
// specificity, then order; compound selectors, descendant and child
// combinators, attribute presence and equality.
TEST(ImportarSvg, StyleSheetCascade) {
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    Rgba relleno;
  };
  // `data-k` holds "v w", so equality must match the whole value: `[data-k=v]` does not match.
  const std::string rect = "<rect class=\"a b\" id=\"r\" data-k=\"v w\" width=\"1\" height=\"1\"/>";
  // In every case green is the rule that must win and red a rule that must lose.
  const std::vector<Caso> casos = {
      {"important beats a later rule", "<style>.a{fill:#0f0 !important} .a{fill:red}</style>" + rect, Rgba{0, 255, 0, 255}},
      {"important beats the style attribute",
       "<style>rect{fill:#0f0!important}</style><rect style=\"fill:red\" width=\"1\" height=\"1\"/>",
       Rgba{0, 255, 0, 255}},
      {"important style attribute beats an important rule",
       "<style>#r{fill:red !important}</style><rect id=\"r\" style=\"fill:#0f0 !important\" width=\"1\" height=\"1\"/>",
       Rgba{0, 255, 0, 255}},
      {"among important ones, specificity", "<style>#r{fill:#0f0 !important} .a{fill:red !important}</style>" + rect,
       Rgba{0, 255, 0, 255}},
      {"a more specific earlier rule", "<style>rect.a{fill:#0f0} .a{fill:red} rect{fill:blue}</style>" + rect,
       Rgba{0, 255, 0, 255}},
      {"eleven classes lose to one id",
       "<style>#r{fill:#0f0} .a.a.a.a.a.a.a.a.a.a.a{fill:red}</style>" + rect, Rgba{0, 255, 0, 255}},
      {"compound type.class#id", "<style>rect.a.b#r{fill:#0f0} rect.a.c{fill:red} circle.a{fill:red}</style>" + rect,
       Rgba{0, 255, 0, 255}},
      {"descendant", "<style>g.x rect{fill:#0f0} g.y rect{fill:red}</style><g class=\"x\"><g>" + rect + "</g></g>",
       Rgba{0, 255, 0, 255}},
      {"child", "<style>g.x > rect{fill:red} g>rect{fill:#0f0}</style><g class=\"x\"><g>" + rect + "</g></g>",
       Rgba{0, 255, 0, 255}},
      {"child then descendant",
       "<style>svg > g rect{fill:#0f0} g > g > g rect{fill:red}</style><g><g>" + rect + "</g></g>", Rgba{0, 255, 0, 255}},
      {"attribute presence", "<style>[data-k]{fill:#0f0} [data-z]{fill:red}</style>" + rect, Rgba{0, 255, 0, 255}},
      {"attribute equality", "<style>rect[data-k=\"v w\"]{fill:#0f0} [data-k=v]{fill:red}</style>" + rect,
       Rgba{0, 255, 0, 255}},
      {"attribute weighs as a class", "<style>rect[data-k]{fill:#0f0} .a{fill:red}</style>" + rect, Rgba{0, 255, 0, 255}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto r = importar(svg(caso.cuerpo));
    const ParamsVector& p = unico_path(r);
    EXPECT_EQ(p.relleno, caso.relleno);
  }
}

TEST(ImportarSvg, DroppedContent) {
  struct Caso {
    const char* cuerpo;
  };
  // Each body must yield no nodes and no paths. The cases are a fill of none with no stroke, empty
  // groups, images and text, a pattern fill, a zero-width rect, display none on the element or
  // through an ancestor's style, hidden visibility, shapes only inside `defs`, and use references
  // to other files.
  const std::vector<Caso> casos = {
      {"<path d=\"M0 0 L5 5 L0 5 Z\" fill=\"none\"/>"},
      {"<g id=\"vacio\"></g>"},
      {"<g><g/></g>"},
      {"<image width=\"10\" height=\"10\" href=\"foto.png\"/>"},
      {"<text x=\"1\" y=\"10\">hola</text>"},
      {"<rect width=\"10\" height=\"10\" fill=\"url(#p)\"/><defs><pattern id=\"p\"/></defs>"},
      {"<rect width=\"0\" height=\"10\" fill=\"red\"/>"},
      {"<rect width=\"10\" height=\"10\" fill=\"red\" display=\"none\"/>"},
      {"<g style=\"display:none\"><rect width=\"10\" height=\"10\" fill=\"red\"/></g>"},
      {"<rect width=\"10\" height=\"10\" fill=\"red\" visibility=\"hidden\"/>"},
      {"<defs><rect width=\"10\" height=\"10\" fill=\"red\"/></defs>"},
      {"<use href=\"otro.svg#forma\"/>"},
      {"<use xlink:href=\"file:///etc/passwd\"/>"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.cuerpo);
    const auto r = importar(svg(caso.cuerpo));
    EXPECT_TRUE(r.nodos.empty());
    EXPECT_TRUE(r.paths.empty());
  }
}

TEST(ImportarSvg, GroupsNamesOpacityAndBlurs) {
  // Filter "b" is one blur of deviation 2: under `scale(3)` that gives 2·2·3 = 12, and on the bare
  // rect 2·2·1 = 4. "dos" has two primitives and "asim" unequal deviations, so both are counted as
  // discarded and their groups kept unfiltered.
  const auto r = importar(svg(
      "<defs><filter id=\"b\"><feGaussianBlur stdDeviation=\"2\"/></filter>"
      "<filter id=\"dos\"><feGaussianBlur stdDeviation=\"2\"/><feOffset dx=\"1\"/></filter>"
      "<filter id=\"asim\"><feGaussianBlur stdDeviation=\"2 3\"/></filter></defs>"
      "<g id=\"capa\" opacity=\"0.5\" transform=\"scale(3)\" filter=\"url(#b)\"><rect width=\"1\" height=\"1\" fill=\"red\"/></g>"
      "<g filter=\"url(#dos)\"><rect width=\"1\" height=\"1\" fill=\"red\"/></g>"
      "<g filter=\"url(#asim)\"><rect width=\"1\" height=\"1\" fill=\"red\"/></g>"
      "<rect width=\"1\" height=\"1\" fill=\"red\" filter=\"url(#b)\"/>"));
  EXPECT_EQ(r.filtros_descartados, 2u);
  ASSERT_EQ(r.nodos.size(), 4u);
  const auto& f = std::get<NodoSvg::Filtrado>(r.nodos[0]);
  EXPECT_EQ(f.efectos, (std::vector<OpLocal>{OpLocal::Blur{12}}));
  const auto& g = std::get<NodoSvg::Grupo>(*f.hijo);
  EXPECT_EQ(g.nombre, "capa");
  EXPECT_EQ(g.opacidad, 0.5f);
  EXPECT_TRUE(std::holds_alternative<NodoSvg::Grupo>(r.nodos[1]));
  EXPECT_TRUE(std::holds_alternative<NodoSvg::Grupo>(r.nodos[2]));
  // A filtered shape is wrapped in a group of its own.
  EXPECT_EQ(std::get<NodoSvg::Filtrado>(r.nodos[3]).efectos, (std::vector<OpLocal>{OpLocal::Blur{4}}));
  // Filters never drop geometry: all four rects are still flattened.
  EXPECT_EQ(r.paths.size(), 4u);
}

TEST(ImportarSvg, Gradients) {
  // The base stops go red to blue at half opacity, so every average is (127,0,127) and the second
  // stop has alpha 128. "caja" uses bounding-box units and "usuario" user space. "refleja" has a
  // reflect spread, "foco" an off-centre focus, "uno" a single stop, and the two "ciclo" gradients
  // reference each other.
  const std::string defs =
      "<defs>"
      "<linearGradient id=\"base\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
      "<stop offset=\"100%\" stop-color=\"#0000ff\" stop-opacity=\"0.5\"/></linearGradient>"
      "<linearGradient id=\"caja\" href=\"#base\"/>"
      "<linearGradient id=\"usuario\" xlink:href=\"#base\" gradientUnits=\"userSpaceOnUse\" x1=\"10\" y1=\"0\" x2=\"30\" y2=\"0\"/>"
      "<linearGradient id=\"refleja\" href=\"#base\" spreadMethod=\"reflect\"/>"
      "<radialGradient id=\"radial\" href=\"#base\" gradientUnits=\"userSpaceOnUse\" cx=\"5\" cy=\"5\" r=\"5\"/>"
      "<radialGradient id=\"foco\" href=\"#base\" fx=\"0.2\"/>"
      "<linearGradient id=\"uno\"><stop offset=\"0.3\" stop-color=\"#00ff00\" stop-opacity=\"0.5\"/></linearGradient>"
      "<linearGradient id=\"ciclo1\" href=\"#ciclo2\"/><linearGradient id=\"ciclo2\" href=\"#ciclo1\"/>"
      "</defs>";
  const std::vector<Parada> paradas = {{0, Rgba{255, 0, 0, 255}}, {1, Rgba{0, 0, 255, 128}}};
  struct Caso {
    const char* nombre;
    std::string forma;
    std::optional<Gradiente> gradiente;
    std::optional<Rgba> relleno;
    std::uint64_t aproximados;
  };
  // On the 40×40 rect at (10,20) the box is a uniform scale, so (0,0)→(1,0) maps to
  // (10,20)→(50,20). On a 40×10 rect the box is stretched and only counted. A single stop gives a
  // plain colour with no gradient and no count. The href loop leaves no fill, and the red stroke
  // keeps the path.
  const std::vector<Caso> casos = {
      {"bounding box units fold the box into the end points",
       "<rect x=\"10\" y=\"20\" width=\"40\" height=\"40\" fill=\"url(#caja)\"/>",
       Gradiente::Lineal{10, 20, 50, 20, paradas}, Rgba{127, 0, 127, 255}, 0},
      {"user space under a uniform scale", "<g transform=\"scale(2)\"><rect width=\"40\" height=\"10\" fill=\"url(#usuario)\"/></g>",
       Gradiente::Lineal{20, 0, 60, 0, paradas}, Rgba{127, 0, 127, 255}, 0},
      {"reflect spread becomes the average colour",
       "<rect width=\"40\" height=\"10\" fill=\"url(#refleja)\" fill-opacity=\"0.5\"/>", std::nullopt,
       Rgba{127, 0, 127, 128}, 1},
      {"bounding box under a non-uniform box is not similar", "<rect width=\"40\" height=\"10\" fill=\"url(#caja)\"/>",
       std::nullopt, Rgba{127, 0, 127, 255}, 1},
      {"radial, uniform scale", "<g transform=\"translate(1 1) scale(2)\"><rect width=\"10\" height=\"10\" fill=\"url(#radial)\"/></g>",
       Gradiente::Radial{11, 11, 10, paradas}, Rgba{127, 0, 127, 255}, 0},
      {"radial under a non-uniform scale keeps its matrix",
       "<g transform=\"scale(2 1)\"><rect width=\"10\" height=\"10\" fill=\"url(#radial)\"/></g>",
       Gradiente::RadialAfin{5, 5, 5, {2, 0, 0, 1, 0, 0}, paradas}, Rgba{127, 0, 127, 255}, 0},
      {"off-centre focus", "<rect width=\"10\" height=\"10\" fill=\"url(#foco)\"/>", std::nullopt,
       Rgba{127, 0, 127, 255}, 1},
      {"one stop is a colour", "<rect width=\"10\" height=\"10\" fill=\"url(#uno)\"/>", std::nullopt,
       Rgba{0, 255, 0, 128}, 0},
      {"href loop ends without stops", "<rect width=\"10\" height=\"10\" fill=\"url(#ciclo1)\" stroke=\"red\"/>",
       std::nullopt, std::nullopt, 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The counter is per import, so each case's `aproximados` is that case alone.
    const auto r = importar(svg(defs + caso.forma));
    const ParamsVector& p = unico_path(r);
    EXPECT_EQ(p.gradiente, caso.gradiente);
    EXPECT_EQ(p.relleno, caso.relleno);
    EXPECT_EQ(r.gradientes_aproximados, caso.aproximados);
  }
}

TEST(ImportarSvg, UseAndSymbols) {
  // A use element becomes a group named by its own id, and its x and y move the copy: the 2×2 rect
  // at the origin starts at (5,6). The symbol's 0 0 10 10 view maps onto 20×20 at x=50, so its
  // (10,10) corner lands on (70,20).
  const auto r = importar(svg(
      "<defs><rect id=\"r\" width=\"2\" height=\"2\"/>"
      "<symbol id=\"s\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"blue\"/></symbol></defs>"
      "<use id=\"copia\" href=\"#r\" x=\"5\" y=\"6\" fill=\"red\"/>"
      "<use href=\"#s\" x=\"50\" width=\"20\" height=\"20\"/>"));
  ASSERT_EQ(r.nodos.size(), 2u);
  EXPECT_EQ(std::get<NodoSvg::Grupo>(r.nodos[0]).nombre, "copia");
  ASSERT_EQ(r.paths.size(), 2u);
  EXPECT_EQ(r.paths[0].relleno, (Rgba{255, 0, 0, 255}));  // inherited from the use element
  EXPECT_EQ(r.paths[0].path[0], P(P::MoverA{5, 6}));
  EXPECT_EQ(r.paths[1].path[2], P(P::LineaA{70, 20}));
}

TEST(ImportarSvg, SizeAndUnits) {
  struct Caso {
    const char* atributos;
    std::uint32_t ancho, alto;
  };
  // Sizes round up: 100.2 gives 101, and a viewBox alone gives 30.5 → 31. No size at all gives
  // 100×100. 1in is 96 px and 10mm is 37.8 → 38. 50% of the viewBox's 300 is 150, and 1e12
  // saturates to the 32-bit maximum.
  const std::vector<Caso> casos = {
      {"width=\"100.2\" height=\"50\"", 101, 50},
      {"viewBox=\"0 0 30.5 20\"", 31, 20},
      {"", 100, 100},
      {"width=\"1in\" height=\"10mm\"", 96, 38},
      {"width=\"50%\" height=\"100%\" viewBox=\"0 0 300 200\"", 150, 200},
      {"width=\"1e12\" height=\"3\"", 4294967295u, 3},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.atributos);
    const auto r = importar(svg("", caso.atributos));
    EXPECT_EQ(r.ancho, caso.ancho);
    EXPECT_EQ(r.alto, caso.alto);
  }
}

TEST(ImportarSvg, HostileAndInvalidInputIsRefused) {
  std::string risa = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY lol \"lol\">\n";
  // Each entity lolN expands to ten references to the level below.
  for (int i = 1; i < 10; ++i) {
    risa += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) risa += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    risa += "\">\n";
  }
  risa += "]>\n" + svg("<text>&lol9;</text>");

  std::string profundo;
  // Ten thousand nested groups, far past the 256-level limit.
  for (int i = 0; i < 10000; ++i) profundo += "<g>";
  profundo += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 10000; ++i) profundo += "</g>";

  std::string ancho;
  // One element past the 200000-element limit.
  for (int i = 0; i < 200001; ++i) ancho += "<g/>";

  // Each level repeats the one below ten times: 10^7 instances from a few lines.
  std::string explosion = "<defs><rect id=\"u0\" width=\"1\" height=\"1\"/>";
  for (int i = 1; i <= 7; ++i) {
    explosion += "<g id=\"u" + std::to_string(i) + "\">";
    for (int k = 0; k < 10; ++k) explosion += "<use href=\"#u" + std::to_string(i - 1) + "\"/>";
    explosion += "</g>";
  }
  explosion += "</defs><use href=\"#u7\"/>";

  // Every rule applies to every element: the matching work is bounded.
  std::string reglas = "<style>";
  // Ten thousand universal rules against some 150 elements is about 1.5 million matches.
  for (int i = 0; i < 10000; ++i) reglas += "*{fill:red}";
  reglas += "</style>";
  for (int i = 0; i < 150; ++i) reglas += "<g/>";

  struct Caso {
    const char* nombre;
    std::string texto;
    const char* error;
  };
  // Refusals with a known cause must give the exact text; malformed XML is only checked for the
  // common prefix.
  const std::vector<Caso> casos = {
      {"style sheet too costly", svg(reglas), "svg inválido: hoja de estilo demasiado costosa"},
      {"billion laughs", risa, "svg inválido: el DTD declara entidades"},
      {"use cycle", svg("<g id=\"a\"><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/></g>"),
       "svg inválido: referencia circular en use"},
      {"use of its own ancestor", svg("<g id=\"a\"><rect width=\"1\" height=\"1\"/><use href=\"#a\"/></g>"),
       "svg inválido: referencia circular en use"},
      {"10000-deep nesting", svg(profundo), "svg inválido: anidamiento de más de 256 niveles"},
      {"too many elements", svg(ancho), "svg inválido: más de 200000 elementos"},
      {"exponential use", svg(explosion), "svg inválido: más de 500000 elementos al expandir use"},
      {"not XML", "esto no es xml <", nullptr},
      {"empty", "", nullptr},
      {"other root", "<html/>", "svg inválido: el elemento raíz no es svg"},
      {"zero size", svg("", "width=\"0\" height=\"10\""), "svg inválido: tamaño de dibujo inválido"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto r = importar_svg(caso.texto);
    ASSERT_FALSE(r.has_value());
    if (caso.error) {
      EXPECT_EQ(r.error().texto(), caso.error);
    } else {
      EXPECT_TRUE(r.error().texto().starts_with("svg inválido: ")) << r.error().texto();
    }
  }
  // A doctype without entity declarations is ignored, and nothing it names is fetched.
  const auto r = importar_svg(
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" +
      svg("<rect width=\"1\" height=\"1\"/>"));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->paths.size(), 1u);
}

TEST(ImportarSvg, ExportThenImportRoundTrips) {
  // The elliptic arc is replaced by one cubic whose numbers survive four-decimal text exactly.
  // Stroke alpha 7 is written as 0.0275, and 0.0275·255 = 7.01 reads back as 7. The gradients sit
  // under the identity, a similarity, so they return as exact `Lineal` and `Radial` values.
  ParamsVector rect = ParamsVector::rectangulo(1.5f, 2.25f, 10, 20, Rgba{10, 20, 30, 128});
  ParamsVector elipse = ParamsVector::elipse(50, 40, 8, 4, Rgba{255, 255, 255, 255});
  elipse.path = {P::MoverA{58, 40}, P::CurvaA{58, 42.25f, 54.5f, 44, 50, 44}, P::Cerrar{}};
  elipse.regla = ReglaRelleno::ParImpar;
  elipse.trazo = Rgba{0, 128, 0, 7};
  elipse.ancho_trazo = 2.5f;
  ParamsVector linea = ParamsVector::linea(0, 0, 30, 40, Rgba{1, 2, 3, 255}, 3);
  ParamsVector degradado = ParamsVector::rectangulo(0, 0, 64, 32, Rgba{0, 0, 0, 255});
  degradado.gradiente = Gradiente::lineal(0, 0, 64, 0.5f, Rgba{255, 0, 0, 255}, Rgba{0, 0, 255, 64});
  degradado.relleno.reset();
  ParamsVector radial = ParamsVector::rectangulo(0, 0, 8, 8, Rgba{0, 0, 0, 255});
  radial.gradiente = Gradiente::radial(4, 4, 4.5f, Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 255});
  radial.relleno.reset();

  const std::vector<ParamsVector> formas = {rect, elipse, linea, degradado, radial};
  // Comparison is by index, so the import must keep the export's order.
  const auto r = importar(exportar_svg(formas, 64, 48));
  EXPECT_EQ(r.ancho, 64u);
  EXPECT_EQ(r.alto, 48u);
  ASSERT_EQ(r.paths.size(), formas.size());
  for (std::size_t i = 0; i < formas.size(); ++i) {
    SCOPED_TRACE(i);
    ParamsVector esperado = formas[i];
    // The gradient replaces the flat colour on export; the import keeps the average as one.
    if (esperado.gradiente) esperado.relleno = r.paths[i].relleno;
    EXPECT_EQ(r.paths[i], esperado);
  }

  // Groups, opacity and blurs come back as the same tree under the filter wrapper's group.
  const NodoSvg hoja = NodoSvg::Path{rect};
  // The export wraps the leaf in a filtered `<g>`, and the import reads that `<g>` as a group with
  // a blur. The leaf therefore comes back inside an unnamed group within the `Filtrado`.
  const NodoSvg arbol = NodoSvg::Grupo{"capa", {NodoSvg::Filtrado{{OpLocal::Blur{3}}, Caja<NodoSvg>(hoja)}}, 0.5f};
  const auto t = importar(exportar_svg_arbol({arbol}, 64, 48));
  ASSERT_EQ(t.nodos.size(), 1u);
  const auto& g = std::get<NodoSvg::Grupo>(t.nodos[0]);
  EXPECT_EQ(g.nombre, "capa");
  EXPECT_EQ(g.opacidad, 0.5f);
  ASSERT_EQ(g.hijos.size(), 1u);
  const auto& f = std::get<NodoSvg::Filtrado>(g.hijos[0]);
  EXPECT_EQ(f.efectos, (std::vector<OpLocal>{OpLocal::Blur{3}}));
  EXPECT_EQ(std::get<NodoSvg::Grupo>(*f.hijo).hijos, std::vector<NodoSvg>{hoja});
}

// ---------------------------------------------------------------------------
// Agreement with the reference renderer

void agregar_paradas(cairo_pattern_t* pat, const std::vector<Parada>& ps) {
  // Channels are divided by 255 into cairo's 0–1 range, alpha included.
  for (const Parada& p : ps) {
    cairo_pattern_add_color_stop_rgba(pat, p.offset, p.color[0] / 255.0, p.color[1] / 255.0, p.color[2] / 255.0,
                                      p.color[3] / 255.0);
  }
}

// Draws the imported paths the way the editor's vector layers mean them.
void pintar(cairo_surface_t* s, const std::vector<ParamsVector>& paths) {
  cairo_t* cr = cairo_create(s);
  for (const ParamsVector& p : paths) {
    // Each shape starts a fresh path, so earlier shapes are not filled again.
    cairo_new_path(cr);
    for (const ComandoPath& c : p.path) {
      if (const auto* m = std::get_if<P::MoverA>(&c)) cairo_move_to(cr, m->x, m->y);
      else if (const auto* l = std::get_if<P::LineaA>(&c)) cairo_line_to(cr, l->x, l->y);
      else if (const auto* k = std::get_if<P::CurvaA>(&c)) cairo_curve_to(cr, k->c1x, k->c1y, k->c2x, k->c2y, k->x, k->y);
      else cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, p.regla == ReglaRelleno::ParImpar ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_pattern_t* pat = nullptr;
    // A gradient takes precedence over the flat colour, as on export, where the gradient replaces
    // the flat fill.
    if (p.gradiente) {
      if (const auto* l = std::get_if<Gradiente::Lineal>(&*p.gradiente)) {
        pat = cairo_pattern_create_linear(l->x0, l->y0, l->x1, l->y1);
        agregar_paradas(pat, l->paradas);
      } else if (const auto* r = std::get_if<Gradiente::Radial>(&*p.gradiente)) {
        // The inner circle has radius zero at the same centre, so colour runs outward from the
        // centre.
        pat = cairo_pattern_create_radial(r->cx, r->cy, 0, r->cx, r->cy, r->r);
        agregar_paradas(pat, r->paradas);
      } else {
        const auto& a = std::get<Gradiente::RadialAfin>(*p.gradiente);
        pat = cairo_pattern_create_radial(a.cx, a.cy, 0, a.cx, a.cy, a.r);
        cairo_matrix_t m;
        cairo_matrix_init(&m, a.matriz[0], a.matriz[1], a.matriz[2], a.matriz[3], a.matriz[4], a.matriz[5]);
        // cairo's pattern matrix maps user space into pattern space, so the gradient-to-user
        // matrix is inverted.
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(pat, &m);
        agregar_paradas(pat, a.paradas);
      }
      cairo_set_source(cr, pat);
      // `fill_preserve` keeps the path for the stroke that may follow.
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(pat);
    } else if (p.relleno) {
      const Rgba& c = *p.relleno;
      cairo_set_source_rgba(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0);
      cairo_fill_preserve(cr);
    }
    if (p.trazo && p.ancho_trazo > 0) {
      const Rgba& c = *p.trazo;
      cairo_set_source_rgba(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0);
      cairo_set_line_width(cr, p.ancho_trazo);
      // Matches SVG's default miter limit of 4, since the import does not carry one.
      cairo_set_miter_limit(cr, 4);
      const EstiloTrazo e = p.estilo.value_or(EstiloTrazo{});
      cairo_set_line_cap(cr, e.cap == CapTrazo::Redondo    ? CAIRO_LINE_CAP_ROUND
                             : e.cap == CapTrazo::Cuadrado ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, e.join == JoinTrazo::Redondo ? CAIRO_LINE_JOIN_ROUND
                              : e.join == JoinTrazo::Bisel ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
      std::vector<double> guiones(e.guiones.begin(), e.guiones.end());
      // A count of zero turns dashing off, so lists shorter than two mean solid strokes.
      cairo_set_dash(cr, guiones.data(), guiones.size() >= 2 ? static_cast<int>(guiones.size()) : 0, 0);
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
}

// The same text is drawn twice: by rsvg-convert from the SVG, and by `pintar` from the imported
// paths. The sizes must match the imported width and height.
TEST(ImportarSvg, RasterisedPathsAgreeWithTheReferenceRenderer) {
  if (!hay_rsvg()) GTEST_SKIP() << "rsvg-convert is not installed; reference comparison skipped";
  struct Caso {
    const char* nombre;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"formas", svg("<rect width=\"100\" height=\"100\" fill=\"#eee\"/>"
                     "<rect x=\"5\" y=\"5\" width=\"30\" height=\"20\" rx=\"6\" fill=\"teal\"/>"
                     "<circle cx=\"70\" cy=\"20\" r=\"15\" fill=\"#f80\" stroke=\"#000\" stroke-width=\"3\"/>"
                     "<ellipse cx=\"25\" cy=\"60\" rx=\"20\" ry=\"10\" fill=\"purple\" fill-opacity=\"0.6\"/>"
                     "<polygon points=\"60,50 95,60 75,95\" fill=\"navy\" stroke=\"yellow\" stroke-width=\"4\" stroke-linejoin=\"round\"/>"
                     "<polyline points=\"5,90 20,75 35,90\" fill=\"none\" stroke=\"red\" stroke-width=\"5\" stroke-linecap=\"round\"/>"
                     "<line x1=\"40\" y1=\"5\" x2=\"40\" y2=\"45\" stroke=\"green\" stroke-width=\"4\" stroke-dasharray=\"6 4\"/>")},
      {"transformaciones",
       svg("<g transform=\"translate(50 50)\"><g transform=\"rotate(30) scale(1.5 1)\">"
           "<rect x=\"-20\" y=\"-10\" width=\"40\" height=\"20\" fill=\"#36c\"/></g>"
           "<g transform=\"matrix(1 0 0.5 1 -40 -40)\"><path d=\"M0 0h20v20h-20z\" fill=\"#c33\"/></g></g>",
           "width=\"200\" height=\"200\" viewBox=\"0 0 100 100\"")},
      {"degradados",
       svg("<defs><linearGradient id=\"l\" gradientUnits=\"userSpaceOnUse\" x1=\"5\" x2=\"95\"><stop offset=\"0\" stop-color=\"#f00\"/><stop offset=\"1\" stop-color=\"#00f\"/></linearGradient>"
           "<radialGradient id=\"r\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0\" stop-color=\"#fff\"/>"
           "<stop offset=\"0.6\" stop-color=\"#0a0\" stop-opacity=\"0.8\"/><stop offset=\"1\" stop-color=\"#000\"/></radialGradient>"
           "<linearGradient id=\"u\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"60\" x2=\"0\" y2=\"100\" gradientTransform=\"rotate(10)\">"
           "<stop offset=\"0\" stop-color=\"#ff0\"/><stop offset=\"1\" stop-color=\"#0ff\"/></linearGradient></defs>"
           "<rect x=\"5\" y=\"5\" width=\"90\" height=\"20\" fill=\"url(#l)\"/>"
           "<circle cx=\"30\" cy=\"45\" r=\"15\" fill=\"url(#r)\"/>"
           "<rect x=\"50\" y=\"30\" width=\"40\" height=\"30\" fill=\"url(#r)\"/>"
           "<rect x=\"5\" y=\"65\" width=\"90\" height=\"30\" fill=\"url(#u)\"/>")},
      {"arcos",
       svg("<path d=\"M50 50 L90 50 A40 40 0 0 1 50 90 Z\" fill=\"#e91\"/>"
           "<path d=\"M10 30 a20 10 30 1 0 30 -10\" fill=\"none\" stroke=\"#129\" stroke-width=\"3\"/>"
           "<path d=\"M60 10 q10 -10 20 0 t20 0 M60 30 c5 -10 15 -10 20 0 s15 10 20 0\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>"
           "<path fill-rule=\"evenodd\" d=\"M5 60h40v35H5z M15 70h20v15H15z\" fill=\"#393\"/>")},
      {"hoja de estilo",
       svg("<style type=\"text/css\">.st0{fill:#FF6600;} .st1{fill:none;stroke:#1D1D1B;stroke-width:3;stroke-miterlimit:10;}"
           " .st2{fill:#3AAA35; fill-opacity: .5}</style>"
           "<rect class=\"st0\" x=\"10\" y=\"10\" width=\"40\" height=\"30\"/>"
           "<circle class=\"st1\" cx=\"70\" cy=\"30\" r=\"15\"/>"
           "<path class=\"st2\" d=\"M10 60 L90 60 L50 95 Z\"/>")},
      {"cascada",
       svg("<style>.a{fill:#0c0 !important} .a{fill:red} rect.b{fill:#0c0} .b{fill:red}"
           " g.x > rect.c{fill:#0c0} g rect.c{fill:red} rect[data-k=\"v\"]{fill:#0c0} [data-k]{fill:red}"
           " #d{fill:#0c0} .d.d.d.d.d.d.d.d.d.d.d{fill:red} rect.e{fill:#0c0!important}"
           " g > g rect{stroke:#00f; stroke-width:4} svg > rect{stroke:none}</style>"
           "<rect class=\"a\" x=\"5\" y=\"5\" width=\"25\" height=\"25\"/>"
           "<rect class=\"b\" x=\"35\" y=\"5\" width=\"25\" height=\"25\"/>"
           "<g class=\"x\"><rect class=\"c\" x=\"65\" y=\"5\" width=\"25\" height=\"25\"/></g>"
           "<rect data-k=\"v\" x=\"5\" y=\"35\" width=\"25\" height=\"25\"/>"
           "<rect id=\"d\" class=\"d\" x=\"35\" y=\"35\" width=\"25\" height=\"25\"/>"
           "<rect class=\"e\" style=\"fill:red\" x=\"65\" y=\"35\" width=\"25\" height=\"25\"/>"
           "<g><g><rect x=\"10\" y=\"70\" width=\"80\" height=\"20\" fill=\"#ff0\"/></g></g>")},
      {"use",
       svg("<defs><g id=\"flor\"><circle r=\"8\" fill=\"#c0c\"/><rect x=\"-3\" y=\"-3\" width=\"6\" height=\"6\"/></g>"
           "<symbol id=\"s\" viewBox=\"0 0 10 10\"><path d=\"M0 0L10 0L5 10z\"/></symbol></defs>"
           "<use href=\"#flor\" x=\"20\" y=\"20\"/><use xlink:href=\"#flor\" transform=\"translate(60 20) scale(1.5)\" fill=\"#08f\"/>"
           "<g style=\"fill: #f44; stroke: #222; stroke-width: 2\"><use href=\"#s\" x=\"10\" y=\"50\" width=\"40\" height=\"40\"/></g>")},
  };
  const auto dir = carpeta_de_prueba("importar");
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto r = importar(caso.texto);
    ASSERT_FALSE(r.paths.empty());
    const auto svg_ruta = dir / (std::string(caso.nombre) + ".svg");
    const auto png_ruta = dir / (std::string(caso.nombre) + ".png");
    std::ofstream(svg_ruta) << caso.texto;
    const std::string orden = "rsvg-convert -o '" + png_ruta.string() + "' '" + svg_ruta.string() + "'";
    ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
    Superficie ref{cairo_image_surface_create_from_png(png_ruta.c_str())};
    ASSERT_EQ(cairo_surface_status(ref.s), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(ref.s), h = cairo_image_surface_get_height(ref.s);
    ASSERT_EQ(w, static_cast<int>(r.ancho));
    ASSERT_EQ(h, static_cast<int>(r.alto));
    // A fresh ARGB32 surface starts cleared, so unpainted pixels compare as transparent.
    Superficie nuestra{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)};
    pintar(nuestra.s, r.paths);
    // Flushes cairo's drawing before the pixel data is read back.
    cairo_surface_flush(nuestra.s);

    // Probe every third pixel away from edges: where the reference is flat around
    // the pixel, both renderings must agree.
    int comparados = 0, distintos = 0;
    // The grid starts three pixels from each edge in steps of three, so the ±2 neighbourhood stays
    // inside the image. On a 100×100 image that is 32×32 candidates.
    for (int y = 3; y < h - 3; y += 3) {
      for (int x = 3; x < w - 3; x += 3) {
        const Rgba centro = ref.pixel(x, y);
        bool plano = true;
        for (int dy = -2; dy <= 2 && plano; ++dy) {
          for (int dx = -2; dx <= 2 && plano; ++dx) {
            const Rgba v = ref.pixel(x + dx, y + dy);
            // A pixel counts as flat when every channel of all 25 neighbours is within 12 of the
            // centre. This keeps antialiased edges, where the two renderers may differ, out of the
            // comparison.
            for (int c = 0; c < 4; ++c) plano = plano && std::abs(v[c] - centro[c]) <= 12;
          }
        }
        if (!plano) continue;
        ++comparados;
        const Rgba v = nuestra.pixel(x, y);
        bool igual = true;
        for (int c = 0; c < 4; ++c) igual = igual && std::abs(v[c] - centro[c]) <= 8;
        // Only the first five mismatches are printed; the total is checked below.
        if (!igual && ++distintos <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << int(v[0]) << " " << int(v[1]) << " "
                        << int(v[2]) << " " << int(v[3]) << ", reference " << int(centro[0]) << " " << int(centro[1])
                        << " " << int(centro[2]) << " " << int(centro[3]);
        }
      }
    }
    EXPECT_EQ(distintos, 0);
    // Over 100 compared pixels ensures the flatness filter did not skip nearly everything.
    EXPECT_GT(comparados, 100);
  }
}

}  // namespace
