/*
 * Checks the vector shape constructors: the exact path commands of each basic shape, the fill or
 * stroke they set, the vertex layout of regular polygons and stars, the two-stop gradient
 * constructors, and that clone() copies deeply. Each table-driven test loops its cases under
 * SCOPED_TRACE, so a failure names its case.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "varnel_core/vector.h"

namespace {

using namespace varnel_core::vector;
using P = ComandoPath;

const Rgba kRojo{255, 0, 0, 255};

TEST(Vector, ShapeConstructorsBuildTheListedPaths) {
  // 0.44771522 is 1 − k: with radius 5, a corner's handle sits at 40 − 2.24 = 37.76, which is k·5
  // beyond the tangent point 35.
  const float m5 = 0.44771522f * 5.0f;
  // The usual Bézier constant for a quarter circle; ellipse handles lie k times the radius from
  // each axis point.
  const float k = 0.5522848f;
  struct Caso {
    const char* nombre;
    ParamsVector forma;
    std::vector<ComandoPath> path;
  };
  // The expected paths show the radius rules: 100 is clamped to half the height (5), a negative
  // radius collapses every corner curve onto its end point, and NaN behaves as half the width (2
  // for width 4).
  const std::vector<Caso> casos = {
      {"rectangulo", ParamsVector::rectangulo(0, 0, 10, 5, kRojo),
       {P::MoverA{0, 0}, P::LineaA{10, 0}, P::LineaA{10, 5}, P::LineaA{0, 5}, P::Cerrar{}}},
      {"rect_redondeado radius clamped to half the height",
       ParamsVector::rect_redondeado(0, 0, 40, 10, 100, kRojo),
       {P::MoverA{5, 0}, P::LineaA{35, 0}, P::CurvaA{40 - m5, 0, 40, m5, 40, 5}, P::LineaA{40, 5},
        P::CurvaA{40, 10 - m5, 40 - m5, 10, 35, 10}, P::LineaA{5, 10}, P::CurvaA{m5, 10, 0, 10 - m5, 0, 5},
        P::LineaA{0, 5}, P::CurvaA{0, m5, m5, 0, 5, 0}, P::Cerrar{}}},
      {"rect_redondeado negative radius",
       ParamsVector::rect_redondeado(1, 2, 3, 4, -1, kRojo),
       {P::MoverA{1, 2}, P::LineaA{4, 2}, P::CurvaA{4, 2, 4, 2, 4, 2}, P::LineaA{4, 6},
        P::CurvaA{4, 6, 4, 6, 4, 6}, P::LineaA{1, 6}, P::CurvaA{1, 6, 1, 6, 1, 6}, P::LineaA{1, 2},
        P::CurvaA{1, 2, 1, 2, 1, 2}, P::Cerrar{}}},
      {"rect_redondeado NaN radius takes half the width",
       ParamsVector::rect_redondeado(0, 0, 4, 100, std::numeric_limits<float>::quiet_NaN(), kRojo),
       ParamsVector::rect_redondeado(0, 0, 4, 100, 2, kRojo).path},
      {"elipse", ParamsVector::elipse(10, 20, 4, 2, kRojo),
       {P::MoverA{14, 20}, P::CurvaA{14, 20 + k * 2, 10 + k * 4, 22, 10, 22},
        P::CurvaA{10 - k * 4, 22, 6, 20 + k * 2, 6, 20}, P::CurvaA{6, 20 - k * 2, 10 - k * 4, 18, 10, 18},
        P::CurvaA{10 + k * 4, 18, 14, 20 - k * 2, 14, 20}, P::Cerrar{}}},
      {"linea", ParamsVector::linea(1, 2, 3, 4, kRojo, 3), {P::MoverA{1, 2}, P::LineaA{3, 4}}},
      {"poligono empty", ParamsVector::poligono({}, kRojo), {}},
      {"poligono one point", ParamsVector::poligono({{1, 2}}, kRojo), {P::MoverA{1, 2}, P::Cerrar{}}},
      {"poligono three points", ParamsVector::poligono({{1, 2}, {3, 4}, {5, 6}}, kRojo),
       {P::MoverA{1, 2}, P::LineaA{3, 4}, P::LineaA{5, 6}, P::Cerrar{}}},
  };
  // Whatever the shape, each constructor leaves the nonzero rule, no gradient and no stroke style.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(caso.forma.path, caso.path);
    EXPECT_EQ(caso.forma.regla, ReglaRelleno::NoCero);
    EXPECT_FALSE(caso.forma.gradiente);
    EXPECT_FALSE(caso.forma.estilo);
  }
}

// Closed shapes are filled without a stroke; linea is stroked without a fill.
TEST(Vector, FilledAndStrokedStyles) {
  const ParamsVector r = ParamsVector::rectangulo(0, 0, 1, 1, kRojo);
  EXPECT_EQ(r.relleno, kRojo);
  EXPECT_FALSE(r.trazo);
  EXPECT_EQ(r.ancho_trazo, 0.0f);

  struct Caso {
    float ancho, guardado;
  };
  // Pairs of requested width and stored width: 3 is kept, while 0.2, −4 and NaN are all raised to
  // 0.5.
  for (const Caso& caso : std::vector<Caso>{{0.2f, 0.5f}, {3.0f, 3.0f}, {0.5f, 0.5f}, {-4.0f, 0.5f},
                                            {std::numeric_limits<float>::quiet_NaN(), 0.5f}}) {
    SCOPED_TRACE(caso.ancho);
    const ParamsVector l = ParamsVector::linea(0, 0, 1, 1, kRojo, caso.ancho);
    EXPECT_EQ(l.ancho_trazo, caso.guardado);
    EXPECT_EQ(l.trazo, kRojo);
    EXPECT_FALSE(l.relleno);
  }
}

// Gathers the end points of MoverA and LineaA only, so any curve or Cerrar is skipped.
std::vector<std::pair<float, float>> vertices(const ParamsVector& p) {
  std::vector<std::pair<float, float>> v;
  for (const ComandoPath& c : p.path) {
    if (auto* m = std::get_if<P::MoverA>(&c)) v.emplace_back(m->x, m->y);
    if (auto* l = std::get_if<P::LineaA>(&c)) v.emplace_back(l->x, l->y);
  }
  return v;
}

TEST(Vector, RegularPolygonsAndStars) {
  struct Caso {
    const char* nombre;
    ParamsVector forma;
    std::size_t vertices;
    float radio_impar;
  };
  // Fewer than three sides still yields a triangle, and a one-point star is built with two points:
  // outer and inner vertices alternate, so n points give 2n vertices.
  const std::vector<Caso> casos = {
      {"0 sides", ParamsVector::poligono_regular(50, 50, 10, 0, kRojo), 3, 10},
      {"1 side", ParamsVector::poligono_regular(50, 50, 10, 1, kRojo), 3, 10},
      {"2 sides", ParamsVector::poligono_regular(50, 50, 10, 2, kRojo), 3, 10},
      {"6 sides", ParamsVector::poligono_regular(50, 50, 10, 6, kRojo), 6, 10},
      {"star of 1 point", ParamsVector::estrella(50, 50, 10, 4, 1, kRojo), 4, 4},
      {"star of 5 points", ParamsVector::estrella(50, 50, 10, 4, 5, kRojo), 10, 4},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto v = vertices(caso.forma);
    ASSERT_EQ(v.size(), caso.vertices);
    // One more command than vertices means the outline is straight lines ended by Cerrar.
    ASSERT_EQ(caso.forma.path.size(), caso.vertices + 1);
    EXPECT_TRUE(std::holds_alternative<P::Cerrar>(caso.forma.path.back()));
    // The first vertex lies 10 straight above the centre (50, 50).
    EXPECT_NEAR(v[0].first, 50, 1e-4);
    EXPECT_NEAR(v[0].second, 40, 1e-4);
    // Clockwise on screen with y down: the second vertex lies right of the first.
    EXPECT_GT(v[1].first, 50);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const float radio = std::hypot(v[i].first - 50, v[i].second - 50);
      // Even vertices sit on the outer radius 10; odd ones sit on the inner radius, which is also
      // 10 for polygons.
      EXPECT_NEAR(radio, i % 2 == 0 ? 10 : caso.radio_impar, 1e-4) << i;
    }
  }
}

TEST(Vector, GradientConstructors) {
  const Rgba a{1, 2, 3, 4}, b{5, 6, 7, 8};
  // Each constructor places its two colours as stops at 0 and 1.
  EXPECT_EQ(Gradiente::lineal(0, 1, 2, 3, a, b),
            Gradiente(Gradiente::Lineal{0, 1, 2, 3, {{0.0f, a}, {1.0f, b}}}));
  EXPECT_EQ(Gradiente::radial(4, 5, 6, a, b), Gradiente(Gradiente::Radial{4, 5, 6, {{0.0f, a}, {1.0f, b}}}));
  EXPECT_EQ(Gradiente::radial(4, 5, 6, a, b).paradas().size(), 2u);
}

TEST(Vector, CloneIsDeep) {
  ParamsVector p = ParamsVector::rectangulo(0, 0, 1, 1, kRojo);
  p.gradiente = Gradiente::lineal(0, 0, 1, 1, kRojo, kRojo);
  p.estilo = EstiloTrazo{CapTrazo::Redondo, JoinTrazo::Bisel, {1, 2}};
  // Growing the copy's path and dash list must leave the original's 5 commands and 2 dashes
  // untouched.
  ParamsVector copia = p.clone();
  copia.path.push_back(P::Cerrar{});
  copia.estilo->guiones.push_back(3);
  EXPECT_EQ(p.path.size(), 5u);
  EXPECT_EQ(p.estilo->guiones.size(), 2u);
}

}  // namespace
