#include "varnel_ops/rasterizar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

namespace vec = varnel_core::vector;
using varnel_ops::rasterizar_vector;
using Px = std::array<std::uint8_t, 4>;

Px pixel(const std::vector<std::uint8_t>& b, std::uint32_t ancho, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * ancho + x) * 4;
  return {b[i], b[i + 1], b[i + 2], b[i + 3]};
}

std::vector<vec::ComandoPath> cuadrado(float x, float y, float lado, bool horario = true) {
  if (horario) return {vec::path::MoverA{x, y}, vec::path::LineaA{x + lado, y}, vec::path::LineaA{x + lado, y + lado},
                       vec::path::LineaA{x, y + lado}, vec::path::Cerrar{}};
  return {vec::path::MoverA{x, y}, vec::path::LineaA{x, y + lado}, vec::path::LineaA{x + lado, y + lado},
          vec::path::LineaA{x + lado, y}, vec::path::Cerrar{}};
}

TEST(RasterizarVector, EmptyPathOrSize) {
  vec::ParamsVector v;
  v.relleno = vec::Rgba{255, 0, 0, 255};
  EXPECT_EQ(rasterizar_vector(v, 7, 5), std::vector<std::uint8_t>(7 * 5 * 4, 0));
  v.path = {vec::path::MoverA{1, 1}};
  EXPECT_EQ(rasterizar_vector(v, 7, 5), std::vector<std::uint8_t>(7 * 5 * 4, 0));
  v.path = cuadrado(0, 0, 5);
  EXPECT_TRUE(rasterizar_vector(v, 0, 5).empty());
  EXPECT_TRUE(rasterizar_vector(v, 5, 0).empty());
  // Beyond what the rasterizer accepts: transparent, not a failure.
  EXPECT_EQ(rasterizar_vector(v, 40000, 1), std::vector<std::uint8_t>(40000 * 4, 0));
  // A coordinate that is not finite leaves the shape undrawn.
  v.path = cuadrado(0, 0, 5);
  v.path[2] = vec::path::LineaA{std::numeric_limits<float>::quiet_NaN(), 3};
  EXPECT_EQ(rasterizar_vector(v, 7, 5), std::vector<std::uint8_t>(7 * 5 * 4, 0));
}

TEST(RasterizarVector, SolidFillIsStraightAlpha) {
  vec::ParamsVector v;
  v.path = {vec::path::MoverA{10.5f, 2}, vec::path::LineaA{20, 2}, vec::path::LineaA{20, 8},
            vec::path::LineaA{10.5f, 8}, vec::path::Cerrar{}};
  v.relleno = vec::Rgba{255, 0, 0, 255};
  const auto b = rasterizar_vector(v, 24, 10);
  EXPECT_EQ(pixel(b, 24, 15, 5), (Px{255, 0, 0, 255}));
  const Px borde = pixel(b, 24, 10, 5);
  EXPECT_EQ(borde[0], 255);
  EXPECT_EQ(borde[1], 0);
  EXPECT_NEAR(borde[3], 128, 2);
  EXPECT_EQ(pixel(b, 24, 9, 5), (Px{0, 0, 0, 0}));
  EXPECT_EQ(pixel(b, 24, 15, 1), (Px{0, 0, 0, 0}));

  // A translucent colour keeps its channels through the premultiplied surface.
  v.relleno = vec::Rgba{200, 100, 50, 128};
  const auto t = rasterizar_vector(v, 24, 10);
  const Px p = pixel(t, 24, 15, 5);
  EXPECT_EQ(p[3], 128);
  EXPECT_NEAR(p[0], 200, 1);
  EXPECT_NEAR(p[1], 100, 1);
  EXPECT_NEAR(p[2], 50, 1);
}

TEST(RasterizarVector, FillRules) {
  vec::ParamsVector v;
  v.path = cuadrado(0, 0, 20);
  const auto interior = cuadrado(5, 5, 10);
  v.path.insert(v.path.end(), interior.begin(), interior.end());
  v.relleno = vec::Rgba{0, 0, 255, 255};
  v.regla = vec::ReglaRelleno::ParImpar;
  auto b = rasterizar_vector(v, 20, 20);
  EXPECT_EQ(pixel(b, 20, 2, 2), (Px{0, 0, 255, 255}));
  EXPECT_EQ(pixel(b, 20, 10, 10), (Px{0, 0, 0, 0}));
  v.regla = vec::ReglaRelleno::NoCero;
  b = rasterizar_vector(v, 20, 20);
  EXPECT_EQ(pixel(b, 20, 10, 10), (Px{0, 0, 255, 255}));
  // Drawn the other way round, the inner square cancels under the winding rule too.
  v.path = cuadrado(0, 0, 20);
  const auto inverso = cuadrado(5, 5, 10, false);
  v.path.insert(v.path.end(), inverso.begin(), inverso.end());
  b = rasterizar_vector(v, 20, 20);
  EXPECT_EQ(pixel(b, 20, 10, 10), (Px{0, 0, 0, 0}));
}

TEST(RasterizarVector, GradientReplacesFlatFill) {
  vec::ParamsVector v;
  v.path = cuadrado(0, 0, 100);
  v.relleno = vec::Rgba{0, 255, 0, 255};
  v.gradiente = vec::Gradiente::lineal(0, 0, 100, 0, vec::Rgba{255, 0, 0, 255}, vec::Rgba{0, 0, 255, 255});
  auto b = rasterizar_vector(v, 100, 10);
  Px izq = pixel(b, 100, 0, 5), der = pixel(b, 100, 99, 5), mitad = pixel(b, 100, 50, 5);
  EXPECT_GT(izq[0], 250);
  EXPECT_LT(izq[2], 5);
  EXPECT_GT(der[2], 250);
  EXPECT_LT(der[0], 5);
  EXPECT_NEAR(mitad[0], 127, 4);
  EXPECT_EQ(mitad[1], 0);
  EXPECT_EQ(mitad[3], 255);

  // Pad spread: beyond the end points the end colours continue.
  v.gradiente = vec::Gradiente::lineal(40, 0, 60, 0, vec::Rgba{255, 0, 0, 255}, vec::Rgba{0, 0, 255, 255});
  b = rasterizar_vector(v, 100, 10);
  EXPECT_EQ(pixel(b, 100, 5, 5), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(b, 100, 95, 5), (Px{0, 0, 255, 255}));

  v.gradiente = vec::Gradiente::radial(50, 50, 40, vec::Rgba{255, 255, 255, 255}, vec::Rgba{0, 0, 0, 255});
  b = rasterizar_vector(v, 100, 100);
  EXPECT_GE(pixel(b, 100, 50, 50)[0], 248);
  EXPECT_EQ(pixel(b, 100, 95, 50), (Px{0, 0, 0, 255}));

  // The affine radial gradient: a circle of radius 10 at (5, 5) scaled by 4 and moved by (30, 30)
  // covers the canvas point (50, 50) with its centre colour.
  v.gradiente = vec::Gradiente{vec::Gradiente::RadialAfin{
      5, 5, 10, {4, 0, 0, 4, 30, 30}, {{0, vec::Rgba{255, 255, 255, 255}}, {1, vec::Rgba{0, 0, 0, 255}}}}};
  b = rasterizar_vector(v, 100, 100);
  EXPECT_GE(pixel(b, 100, 50, 50)[0], 248);
  EXPECT_NEAR(pixel(b, 100, 70, 50)[0], 127, 4);
}

TEST(RasterizarVector, RefusedGradientLeavesShapeUnfilled) {
  const vec::Rgba rojo{255, 0, 0, 255}, verde{0, 255, 0, 255};
  struct Caso {
    const char* nombre;
    vec::Gradiente g;
  };
  const std::vector<Caso> casos = {
      {"no stops", vec::Gradiente{vec::Gradiente::Lineal{0, 0, 20, 0, {}}}},
      {"zero radius", vec::Gradiente::radial(10, 10, 0, rojo, rojo)},
      {"negative radius", vec::Gradiente::radial(10, 10, -3, rojo, rojo)},
      {"singular matrix", vec::Gradiente{vec::Gradiente::RadialAfin{10, 10, 5, {1, 2, 2, 4, 0, 0}, {{0, rojo}}}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    vec::ParamsVector v;
    v.path = cuadrado(2, 2, 16);
    v.relleno = verde;
    v.gradiente = c.g;
    v.trazo = rojo;
    v.ancho_trazo = 2;
    const auto b = rasterizar_vector(v, 20, 20);
    EXPECT_EQ(pixel(b, 20, 10, 10), (Px{0, 0, 0, 0}));
    EXPECT_EQ(pixel(b, 20, 2, 10), rojo);
  }
}

TEST(RasterizarVector, StrokeWidthStyleAndDashes) {
  const vec::Rgba negro{0, 0, 0, 255};
  vec::ParamsVector v;
  v.path = {vec::path::MoverA{0, 10}, vec::path::LineaA{100, 10}};
  v.trazo = negro;
  v.ancho_trazo = 0;
  EXPECT_EQ(rasterizar_vector(v, 100, 20), std::vector<std::uint8_t>(100 * 20 * 4, 0));

  struct Caso {
    const char* nombre;
    std::vector<float> guiones;
    bool discontinua;
  };
  const std::vector<Caso> casos = {
      {"none", {}, false},         {"one number", {5}, false},        {"odd count", {12, 7, 3}, false},
      {"negative", {12, -7}, false}, {"all zero", {0, 0}, false},     {"twelve seven", {12, 7}, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    v.ancho_trazo = 4;
    v.estilo = vec::EstiloTrazo{vec::CapTrazo::Plano, vec::JoinTrazo::Punta, c.guiones};
    const auto b = rasterizar_vector(v, 100, 20);
    // Dashes cover [0, 12), [19, 31), [38, 50), ...; gaps [12, 19), [31, 38), ...
    for (std::uint32_t x : {3u, 15u, 25u, 34u, 45u, 53u}) {
      const bool hueco = c.discontinua && (x % 19) >= 12;
      EXPECT_EQ(pixel(b, 100, x, 10)[3], hueco ? 0 : 255) << "x=" << x;
    }
    EXPECT_EQ(pixel(b, 100, 50, 13)[3], 0);
  }

  // Caps: butt ends at the end point, square and round reach half the width past it.
  v.path = {vec::path::MoverA{20, 10}, vec::path::LineaA{60, 10}};
  v.ancho_trazo = 8;
  for (auto [cap, pasa] : std::vector<std::pair<vec::CapTrazo, bool>>{
           {vec::CapTrazo::Plano, false}, {vec::CapTrazo::Cuadrado, true}, {vec::CapTrazo::Redondo, true}}) {
    v.estilo = vec::EstiloTrazo{cap, vec::JoinTrazo::Punta, {}};
    const auto b = rasterizar_vector(v, 100, 20);
    EXPECT_EQ(pixel(b, 100, 62, 10)[3], pasa ? 255 : 0);
    // The square cap fills the corner that the round cap leaves out.
    EXPECT_EQ(pixel(b, 100, 63, 13)[3] > 128, cap == vec::CapTrazo::Cuadrado);
  }
}

TEST(RasterizarVector, Joins) {
  // A right-angle corner at (40, 40): the miter reaches the outer corner, bevel and round do not.
  vec::ParamsVector v;
  v.path = {vec::path::MoverA{10, 40}, vec::path::LineaA{40, 40}, vec::path::LineaA{40, 10}};
  v.trazo = vec::Rgba{0, 0, 0, 255};
  v.ancho_trazo = 10;
  for (auto [join, esquina] : std::vector<std::pair<vec::JoinTrazo, bool>>{
           {vec::JoinTrazo::Punta, true}, {vec::JoinTrazo::Bisel, false}, {vec::JoinTrazo::Redondo, false}}) {
    v.estilo = vec::EstiloTrazo{vec::CapTrazo::Plano, join, {}};
    const auto b = rasterizar_vector(v, 60, 60);
    EXPECT_EQ(pixel(b, 60, 44, 44)[3], esquina ? 255 : 0);
  }
  // No style at all: a miter join.
  v.estilo.reset();
  EXPECT_EQ(pixel(rasterizar_vector(v, 60, 60), 60, 44, 44)[3], 255);
}

}  // namespace

namespace {

// Coordinates past the range Cairo holds (about ±8.4 million pixels) draw the
// canvas as the same shape does with its far corner near.
TEST(RasterizarVector, FarCoordinatesDrawTheSameCanvas) {
  auto triangulo = [](float lejos) {
    return std::vector<vec::ComandoPath>{vec::path::MoverA{2, 1}, vec::path::LineaA{2 + lejos, 1 + lejos * 0.37f},
                                         vec::path::CurvaA{lejos, lejos, 2, lejos * 2, 2, 1 + lejos},
                                         vec::path::Cerrar{}};
  };
  for (float lejos : {1e7f, 3e9f, 1e30f}) {
    SCOPED_TRACE(lejos);
    vec::ParamsVector v;
    v.relleno = vec::Rgba{255, 0, 0, 255};
    v.trazo = vec::Rgba{0, 0, 255, 255};
    v.ancho_trazo = 1.5f;
    v.path = triangulo(lejos);
    const auto lejano = rasterizar_vector(v, 16, 16);
    // The curve's piece on the canvas is the same in both: only its far end differs.
    v.path = triangulo(lejos);
    v.path[1] = vec::path::LineaA{2 + 1000, 1 + 370};
    const auto cercano_linea = rasterizar_vector(v, 16, 16);
    for (std::size_t y = 0; y < 16; ++y) {
      for (std::size_t x = 0; x < 16; ++x) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // Left of the curve's far-away arc only the line edge and the x = 2 edge pass through the canvas.
        const Px a = pixel(lejano, 16, x, y), b = pixel(cercano_linea, 16, x, y);
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(a[k], b[k], 2);
      }
    }
  }
}

}  // namespace
