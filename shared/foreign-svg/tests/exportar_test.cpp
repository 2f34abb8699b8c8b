/*
 * Checks `exportar_svg` and `exportar_svg_arbol` by exact text comparison. The cases cover number
 * formatting through `fmt_f`, path attributes, gradient and filter definitions, group names and
 * opacity, and non-finite values. Further tests cover the background job, and whether
 * rsvg-convert's rendering of exported shapes shows the expected colours at chosen pixels.
 * `triangulo` and `kInicio10` supply the shared shape and the 10×10 header most expectations start
 * with.
 */
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "comun.h"
#include "foreign_svg/exportar.h"
#include "varnel_core/trazado.h"

namespace {

using namespace foreign_svg;
using prueba::carpeta_de_prueba;
using prueba::hay_rsvg;
using prueba::Superficie;
using varnel_core::capa::OpLocal;
using varnel_core::vector::ComandoPath;
using varnel_core::vector::Gradiente;
using varnel_core::vector::ParamsVector;
using varnel_core::vector::ReglaRelleno;
using varnel_core::vector::Rgba;
using P = ComandoPath;

const Rgba kRojo{255, 0, 0, 255};
const char* const kInicio10 =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">\n";

// A closed triangle filled with the given colour, with no stroke, gradient or style.
ParamsVector triangulo(Rgba relleno) {
  ParamsVector v;
  v.path = {P::MoverA{0, 0}, P::LineaA{10, 0}, P::LineaA{10, 10}, P::Cerrar{}};
  v.relleno = relleno;
  return v;
}

TEST(FmtF, NumberFormat) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Caso {
    float x;
    const char* texto;
  };
  const std::vector<Caso> casos = {
      {3.0f, "3"},       {-0.0f, "0"},          {-7.0f, "-7"},     {0.5f, "0.5"},      {1.23456f, "1.2346"},
      {2.00001f, "2"},   {0.00001f, "0"},       {-0.00001f, "-0"}, {1.5f, "1.5"},      {2.25f, "2.25"},
      {100.0f, "100"},   {0.33333f, "0.3333"},  {-2.5f, "-2.5"},   {16777216.0f, "16777216"},
      // Past the 64-bit range, the float's exact value (it reads back as the same float).
      {1e20f, "100000002004087734272"}, {-1e20f, "-100000002004087734272"}, {9223372036854775808.0f, "9223372036854775808"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
      {9223371487098961920.0f, "9223371487098961920"},  // the largest float below 2^63
      {nan, "0"},        {inf, "0"},            {-inf, "0"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    // `SCOPED_TRACE` labels each failure with the expected text.
    EXPECT_EQ(fmt_f(caso.x), caso.texto);
  }
}

TEST(ExportarSvg, EmptyDocumentIsTheSvgLinesOnly) {
  // The `viewBox` repeats the width and height, and no `defs` block appears when nothing needs
  // one.
  EXPECT_EQ(exportar_svg({}, 640, 480),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" viewBox=\"0 0 640 480\">\n"
            "</svg>\n");
}

TEST(ExportarSvg, PathAttributes) {
  // Alpha 128 is written as `fill-opacity` 128/255, which is 0.5020, and an alpha of 255 writes no
  // opacity attribute.
  ParamsVector transparente = triangulo({0, 255, 16, 128});
  transparente.regla = ReglaRelleno::ParImpar;
  transparente.trazo = Rgba{1, 2, 3, 255};
  transparente.ancho_trazo = 1.5f;

  ParamsVector sin_ancho = triangulo(kRojo);
  sin_ancho.trazo = Rgba{1, 2, 3, 100};
  // A zero-width stroke is left out entirely, colour included.
  sin_ancho.ancho_trazo = 0;

  // The expected text shows this call giving a move and a line, with the last argument as stroke
  // width and no fill, hence `fill="none"`.
  ParamsVector solo_trazo = ParamsVector::linea(0.25f, 1, 2, 3, Rgba{255, 255, 255, 51}, 2);

  // Even a path with no commands and no colour is still written, with an empty `d`.
  ParamsVector vacio;

  ParamsVector curva = triangulo(kRojo);
  curva.path = {P::MoverA{0, 0}, P::CurvaA{1, 2, 3, 4, 5.125f, 6}};

  struct Caso {
    const char* nombre;
    ParamsVector forma;
    const char* linea;
  };
  const std::vector<Caso> casos = {
      {"opaque red fill", triangulo(kRojo), "  <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"#ff0000\"/>\n"},
      {"alpha 128, even-odd, opaque stroke", transparente,
       "  <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"#00ff10\" fill-opacity=\"0.5020\" fill-rule=\"evenodd\""
       " stroke=\"#010203\" stroke-width=\"1.5\"/>\n"},
      {"stroke of width 0 is not written", sin_ancho,
       "  <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"#ff0000\"/>\n"},
      {"stroke only", solo_trazo,
       "  <path d=\"M 0.25 1 L 2 3\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.2000\""
       " stroke-width=\"2\"/>\n"},
      {"empty path", vacio, "  <path d=\"\" fill=\"none\"/>\n"},
      {"curve", curva,
       "  <path d=\"M 0 0 C 1 2 3 4 5.125 6\" fill=\"#ff0000\"/>\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(exportar_svg({caso.forma}, 10, 10), std::string(kInicio10) + caso.linea + "</svg>\n");
  }
}

// Gradient ids take the path's index in the list, so the plain second path leaves no `g1`. All
// definitions precede the paths, opaque stops write no `stop-opacity`, and `RadialAfin` writes its
// six matrix numbers in order as `gradientTransform`.
TEST(ExportarSvg, GradientsTakeThePathsNumber) {
  ParamsVector lineal = triangulo(kRojo);
  lineal.gradiente = Gradiente::lineal(0, 0, 10, 0.5f, Rgba{255, 0, 0, 255}, Rgba{0, 0, 255, 128});
  lineal.regla = ReglaRelleno::ParImpar;
  ParamsVector radial = triangulo(kRojo);
  radial.gradiente = Gradiente::radial(5, 5, 2.5f, Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 255});
  // With the flat colour removed, the radial path still fills through its gradient.
  radial.relleno.reset();
  ParamsVector afin = triangulo(kRojo);
  afin.gradiente = Gradiente::RadialAfin{1, 2, 3, {2, 0, 0, 0.5f, 10, -1}, {{0.25f, Rgba{16, 32, 48, 0}}}};

  EXPECT_EQ(exportar_svg({lineal, triangulo(kRojo), radial, afin}, 10, 10),
            std::string(kInicio10) +
                "  <defs>\n"
                "    <linearGradient id=\"g0\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0.5\">\n"
                "      <stop offset=\"0\" stop-color=\"#ff0000\"/>\n"
                "      <stop offset=\"1\" stop-color=\"#0000ff\" stop-opacity=\"0.5020\"/>\n"
                "    </linearGradient>\n"
                "    <radialGradient id=\"g2\" gradientUnits=\"userSpaceOnUse\" cx=\"5\" cy=\"5\" r=\"2.5\">\n"
                "      <stop offset=\"0\" stop-color=\"#000000\"/>\n"
                "      <stop offset=\"1\" stop-color=\"#ffffff\"/>\n"
                "    </radialGradient>\n"
                "    <radialGradient id=\"g3\" gradientUnits=\"userSpaceOnUse\" cx=\"1\" cy=\"2\" r=\"3\""
                " gradientTransform=\"matrix(2 0 0 0.5 10 -1)\">\n"
                "      <stop offset=\"0.25\" stop-color=\"#102030\" stop-opacity=\"0.0000\"/>\n"
                "    </radialGradient>\n"
                "  </defs>\n"
                "  <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"url(#g0)\" fill-rule=\"evenodd\"/>\n"
                "  <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"#ff0000\"/>\n"
                "  <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"url(#g2)\"/>\n"
                "  <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"url(#g3)\"/>\n"
                "</svg>\n");
}

// The cases show that <, &, " and > are escaped as entities while the apostrophe stays. Opacity
// that rounds to 1 at four decimals, or is NaN, writes no attribute, while infinity writes 0.
// Malformed UTF-8 is dropped from names while valid sequences are kept.
TEST(ExportarSvg, GroupsNamesAndOpacity) {
  struct Caso {
    const char* nombre;
    std::optional<std::string> id;
    float opacidad;
    const char* apertura;
  };
  const std::vector<Caso> casos = {
      {"escaped name", "a<b & \"c\"", 1.0f, "  <g id=\"a&lt;b &amp; &quot;c&quot;\">\n"},
      {"apostrophe and greater-than", "it's > x", 1.0f, "  <g id=\"it's &gt; x\">\n"},
      {"no name, opacity 0.99995", std::nullopt, 0.99995f, "  <g>\n"},
      {"opacity 0.5", std::nullopt, 0.5f, "  <g opacity=\"0.5000\">\n"},
      {"NaN opacity writes none", std::nullopt, std::nanf(""), "  <g>\n"},
      {"infinite opacity writes 0", std::nullopt, std::numeric_limits<float>::infinity(),
       "  <g opacity=\"0\">\n"},
      {"control characters: tab, LF, CR kept as references, others dropped",
       std::string("a\tb\nc\rd\x01" "e\x1f" "f\x7f"), 1.0f, "  <g id=\"a&#9;b&#10;c&#13;de\x66\x7f\">\n"},
      {"malformed UTF-8 dropped, valid kept", std::string("\xc3\xa9\xff\xc3(\xed\xa0\x80z\xef\xbf\xbe"), 1.0f,
       "  <g id=\"\xc3\xa9(z\">\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Each case wraps the same triangle, so only the `<g>` opening line varies.
    const NodoSvg grupo = NodoSvg::Grupo{caso.id, {NodoSvg::Path{triangulo(kRojo)}}, caso.opacidad};
    EXPECT_EQ(exportar_svg_arbol({grupo}, 10, 10),
              std::string(kInicio10) + caso.apertura +
                  "    <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"#ff0000\"/>\n"
                  "  </g>\n"
                  "</svg>\n");
  }
}

// Each effect becomes its own nested `<g filter>`, outermost first, with ids f0, f1, f2 counted
// across effects. A blur's value is halved into `stdDeviation`, so 4 gives 2 and 3 gives 1.5. The
// filter region is the whole canvas in user space.
TEST(ExportarSvg, FilteredNodesNestOneWrapperPerEffect) {
  const NodoSvg hoja = NodoSvg::Path{triangulo(kRojo)};
  const NodoSvg filtrado =
      NodoSvg::Filtrado{{OpLocal::Blur{4}, OpLocal::Invertir{}, OpLocal::Blur{3}}, Caja<NodoSvg>(hoja)};
  const NodoSvg grupo = NodoSvg::Grupo{"capa", {filtrado, hoja}, 1};
  EXPECT_EQ(exportar_svg_arbol({grupo}, 30, 20),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\" viewBox=\"0 0 30 20\">\n"
            "  <defs>\n"
            "    <filter id=\"f0\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"30\" height=\"20\">\n"
            "      <feGaussianBlur stdDeviation=\"2\"/>\n"
            "    </filter>\n"
            "    <filter id=\"f2\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"30\" height=\"20\">\n"
            "      <feGaussianBlur stdDeviation=\"1.5\"/>\n"
            "    </filter>\n"
            "  </defs>\n"
            "  <g id=\"capa\">\n"
            "    <g filter=\"url(#f0)\">\n"
            "      <g filter=\"url(#f1)\">\n"
            "        <g filter=\"url(#f2)\">\n"
            "          <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"#ff0000\"/>\n"
            "        </g>\n"
            "      </g>\n"
            "    </g>\n"
            "    <path d=\"M 0 0 L 10 0 L 10 10 Z\" fill=\"#ff0000\"/>\n"
            "  </g>\n"
            "</svg>\n");
}

// NaN and infinite coordinates become 0, and so does an infinite stroke width, yet the stroke is
// still written.
TEST(ExportarSvg, NonFiniteNumbersAreWrittenAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ParamsVector v;
  v.path = {P::MoverA{nan, 1}, P::LineaA{std::numeric_limits<float>::infinity(), 2}};
  v.trazo = kRojo;
  v.ancho_trazo = std::numeric_limits<float>::infinity();
  EXPECT_EQ(exportar_svg({v}, 10, 10), std::string(kInicio10) +
                                           "  <path d=\"M 0 1 L 0 2\" fill=\"none\" stroke=\"#ff0000\""
                                           " stroke-width=\"0\"/>\n</svg>\n");
}

// Reads the whole file as bytes, so the check below compares exact contents.
std::string leer(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The job is given two shapes, the output path, toast value 7 and a 10×10 size. The report counts
// the shapes as vectors.
TEST(TrabajoSvg, WritesTheFileOnAWorkerThreadAndReports) {
  const auto dir = carpeta_de_prueba("trabajo");
  TrabajoSvg trabajo{{triangulo(kRojo), ParamsVector::elipse(5, 5, 2, 2, kRojo)}, dir / "salida.svg", 7, 10, 10};
  const std::string esperado = exportar_svg(trabajo.formas, 10, 10);
  {
    // The stale text is longer than the export, so equality afterwards shows the file was
    // truncated, not overwritten in place.
    std::ofstream(dir / "salida.svg") << "stale text longer than nothing at all, to be truncated" << esperado;
  }
  std::promise<TrabajoTerminado> promesa;
  auto futuro = promesa.get_future();
  {
    // Leaving the scope destroys the `jthread`, which joins, so the worker has finished before the
    // file is read.
    auto hilo = lanzar_trabajo(trabajo, [&](TrabajoTerminado r) { promesa.set_value(std::move(r)); });
  }
  const TrabajoTerminado r = futuro.get();
  EXPECT_EQ(r, (TrabajoTerminado{false, "💾 SVG → " + (dir / "salida.svg").string() + " (2 vectores)", 7}));
  EXPECT_EQ(leer(dir / "salida.svg"), esperado);

  trabajo.ruta = dir / "no-such-folder" / "x.svg";
  // A missing folder makes the open fail, and the report carries the system's error text.
  EXPECT_EQ(ejecutar_trabajo(trabajo), (TrabajoTerminado{true, "export SVG falló: No such file or directory", 7}));
}

// Renders an 80×80 export with rsvg-convert and probes pixels. Flat areas must match exactly, and
// gradient probes within 8. In the black-to-white gradient from x=50 to 80, the pixel centre at
// 65.5 expects 15.5/30·255 ≈ 132, at 51.5 about 13, and at 79.5 about 251.
TEST(ExportarSvg, ReferenceRendererAgreesWithTheShapes) {
  if (!hay_rsvg()) GTEST_SKIP() << "rsvg-convert is not installed; reference rendering skipped";
  const auto dir = carpeta_de_prueba("referencia");
  ParamsVector fondo = ParamsVector::rectangulo(0, 0, 40, 40, Rgba{0, 0, 255, 255});
  ParamsVector circulo = ParamsVector::elipse(30, 30, 6, 6, Rgba{0, 255, 0, 255});
  // The probe at (7,73) lies inside the inner rectangle and expects full transparency, so the
  // combined shape has a hole there.
  const ParamsVector agujereado = varnel_core::vector::combinar_con(
      ParamsVector::rectangulo(0, 66, 14, 14, Rgba{255, 255, 0, 255}),
      ParamsVector::rectangulo(4, 70, 6, 6, kRojo), true);
  // A width-4 stroke along y=60 covers y 58–62, so (40,60) is red and (40,65) is empty.
  ParamsVector linea = ParamsVector::linea(2, 60, 78, 60, Rgba{255, 0, 0, 255}, 4);
  ParamsVector degradado = ParamsVector::rectangulo(50, 0, 30, 40, kRojo);
  degradado.gradiente = Gradiente::lineal(50, 0, 80, 0, Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 255});
  const std::string texto = exportar_svg({fondo, circulo, linea, degradado, agujereado}, 80, 80);
  std::ofstream(dir / "formas.svg") << texto;
  const std::string orden = "rsvg-convert -o '" + (dir / "formas.png").string() + "' '" +
                            (dir / "formas.svg").string() + "'";
  ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
  // `Superficie` owns the loaded PNG and destroys it at scope end.
  const Superficie ref{cairo_image_surface_create_from_png((dir / "formas.png").c_str())};
  ASSERT_TRUE(ref.ok());
  struct Sonda {
    int x, y;
    Rgba color;
    int tolerancia;
  };
  const std::vector<Sonda> sondas = {
      {5, 5, {0, 0, 255, 255}, 0},      {30, 30, {0, 255, 0, 255}, 0},  {38, 38, {0, 0, 255, 255}, 0},
      {40, 60, {255, 0, 0, 255}, 0},    {40, 65, {0, 0, 0, 0}, 0},      {45, 20, {0, 0, 0, 0}, 0},
      {51, 20, {13, 13, 13, 255}, 8},   {65, 20, {132, 132, 132, 255}, 8}, {79, 20, {251, 251, 251, 255}, 8},
      {2, 68, {255, 255, 0, 255}, 0},   {7, 73, {0, 0, 0, 0}, 0},       {12, 78, {255, 255, 0, 255}, 0},
  };
  for (const Sonda& s : sondas) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    const Rgba p = ref.pixel(s.x, s.y);
    // `Rgba` indexes channels 0–3 as r, g, b, a.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[c], s.color[c], s.tolerancia) << "channel " << c;
  }
}

}  // namespace
