#include "varnel_ops/booleano.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "varnel_ops/rasterizar.h"

namespace {

namespace vec = varnel_core::vector;
using varnel_ops::Anillo;
using varnel_ops::anillos_a_multipolygon;
using varnel_ops::clip_vectorial;

Anillo cuadrado(double x, double y, double lado) { return {{x, y}, {x + lado, y}, {x + lado, y + lado}, {x, y + lado}}; }

Anillo cerrado(Anillo a) {
  a.push_back(a.front());
  return a;
}

// The path's rings as sorted point sets, one per MoverA … Cerrar.
std::vector<std::vector<std::pair<float, float>>> anillos(const vec::ParamsVector& v) {
  std::vector<std::vector<std::pair<float, float>>> r;
  for (const vec::ComandoPath& c : v.path) {
    if (const auto* m = std::get_if<vec::path::MoverA>(&c)) r.push_back({{m->x, m->y}});
    if (const auto* l = std::get_if<vec::path::LineaA>(&c)) r.back().emplace_back(l->x, l->y);
  }
  for (auto& a : r) std::sort(a.begin(), a.end());
  return r;
}


TEST(AnillosAMultipolygon, Nesting) {
  // Rings of one or two points are ignored; nesting alternates exterior and hole.
  const std::vector<Anillo> entrada = {
      {{1, 1}},
      cuadrado(0, 0, 100),
      {{2, 2}, {3, 3}},
      cuadrado(10, 10, 80),  // hole of the outer square
      cuadrado(20, 20, 60),  // inside the hole: a second polygon
      cuadrado(30, 30, 40),  // its hole
      cuadrado(200, 0, 10),  // apart: a third polygon
  };
  const varnel_ops::MultiPoligono mp = anillos_a_multipolygon(entrada);
  ASSERT_EQ(mp.size(), 3u);
  EXPECT_EQ(mp[0], (varnel_ops::Poligono{cerrado(cuadrado(0, 0, 100)), {cerrado(cuadrado(10, 10, 80))}}));
  EXPECT_EQ(mp[1], (varnel_ops::Poligono{cerrado(cuadrado(20, 20, 60)), {cerrado(cuadrado(30, 30, 40))}}));
  EXPECT_EQ(mp[2], (varnel_ops::Poligono{cerrado(cuadrado(200, 0, 10)), {}}));

  EXPECT_TRUE(anillos_a_multipolygon({}).empty());
  EXPECT_TRUE(anillos_a_multipolygon({{{0, 0}, {1, 1}}}).empty());
  // An already closed ring is not closed twice.
  EXPECT_EQ(anillos_a_multipolygon({cerrado(cuadrado(0, 0, 5))})[0].exterior, cerrado(cuadrado(0, 0, 5)));
}

TEST(AnillosAMultipolygon, HoleWhoseDeepestContainerIsAHoleIsDropped) {
  // B and C both lie one deep in A; X lies in A, B and C. Its deepest container, C (the later
  // of the two of depth 1), is a hole, so X is dropped.
  const Anillo a = cuadrado(0, 0, 100), b = cuadrado(10, 10, 50);
  const Anillo c = {{90, 90}, {40, 90}, {40, 40}, {90, 40}};
  const Anillo x = cuadrado(45, 45, 10);
  const varnel_ops::MultiPoligono mp = anillos_a_multipolygon({a, b, c, x});
  ASSERT_EQ(mp.size(), 1u);
  EXPECT_EQ(mp[0].interiores, (std::vector<Anillo>{cerrado(b), cerrado(c)}));
}

vec::ParamsVector forma(std::vector<Anillo> rings, vec::ReglaRelleno regla) {
  vec::ParamsVector estilo;
  estilo.relleno = vec::Rgba{10, 20, 30, 255};
  estilo.trazo = vec::Rgba{1, 2, 3, 4};
  estilo.ancho_trazo = 2.5f;
  estilo.estilo = vec::EstiloTrazo{vec::CapTrazo::Redondo, vec::JoinTrazo::Bisel, {3, 1}};
  estilo.gradiente = vec::Gradiente::lineal(0, 0, 1, 1, vec::Rgba{1, 1, 1, 1}, vec::Rgba{2, 2, 2, 2});
  vec::ParamsVector v = vec::desde_anillos(rings, estilo);
  v.regla = regla;
  return v;
}

TEST(ClipVectorial, IntersectionKeepsTheFirstShapesStyle) {
  const vec::ParamsVector a = forma({cuadrado(0, 0, 10)}, vec::ReglaRelleno::NoCero);
  vec::ParamsVector b = forma({cuadrado(5, 5, 10)}, vec::ReglaRelleno::ParImpar);
  b.relleno = vec::Rgba{99, 99, 99, 99};
  const vec::ParamsVector r = clip_vectorial(a, b, true);
  EXPECT_EQ(anillos(r), (decltype(anillos(r)){{{5, 5}, {5, 10}, {10, 5}, {10, 10}}}));
  EXPECT_EQ(r.path.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<vec::path::Cerrar>(r.path.back()));
  EXPECT_EQ(r.relleno, a.relleno);
  EXPECT_EQ(r.gradiente, a.gradiente);
  EXPECT_EQ(r.regla, vec::ReglaRelleno::NoCero);
  EXPECT_EQ(r.trazo, a.trazo);
  EXPECT_EQ(r.ancho_trazo, a.ancho_trazo);
  EXPECT_EQ(r.estilo, a.estilo);

  // Disjoint shapes intersect to nothing.
  EXPECT_TRUE(clip_vectorial(a, forma({cuadrado(50, 50, 5)}, vec::ReglaRelleno::NoCero), true).path.empty());
}

TEST(ClipVectorial, DifferenceLeavesAHoleUnderBothRules) {
  for (vec::ReglaRelleno regla : {vec::ReglaRelleno::NoCero, vec::ReglaRelleno::ParImpar}) {
    SCOPED_TRACE(static_cast<int>(regla));
    const vec::ParamsVector a = forma({cuadrado(0, 0, 20)}, regla);
    const vec::ParamsVector b = forma({cuadrado(5, 5, 10)}, regla);
    vec::ParamsVector r = clip_vectorial(a, b, false);
    EXPECT_EQ(anillos(r), (decltype(anillos(r)){{{0, 0}, {0, 20}, {20, 0}, {20, 20}}, {{5, 5}, {5, 15}, {15, 5}, {15, 15}}}));
    EXPECT_EQ(r.regla, regla);
    r.gradiente.reset();
    r.trazo.reset();
    const auto px = varnel_ops::rasterizar_vector(r, 20, 20);
    EXPECT_EQ(px[(2 * 20 + 2) * 4 + 3], 255);
    EXPECT_EQ(px[(10 * 20 + 10) * 4 + 3], 0);
  }
}

TEST(ClipVectorial, CurvesAndHolesOfTheInputs) {
  // a: a square with a hole (even-odd); minus b covering the right half leaves a U shape.
  const vec::ParamsVector a = forma({cuadrado(0, 0, 30), cuadrado(10, 10, 10)}, vec::ReglaRelleno::ParImpar);
  const vec::ParamsVector b = forma({cuadrado(15, -5, 40)}, vec::ReglaRelleno::NoCero);
  vec::ParamsVector r = clip_vectorial(a, b, false);
  ASSERT_EQ(anillos(r).size(), 1u);
  EXPECT_EQ(anillos(r)[0].size(), 8u);

  // A circle of radius 10 intersected with itself stays a 4 × 24-point ring.
  const vec::ParamsVector e = vec::ParamsVector::elipse(50, 50, 10, 10, vec::Rgba{0, 0, 0, 255});
  const vec::ParamsVector i = clip_vectorial(e, e, true);
  const auto ri = anillos(i);
  ASSERT_EQ(ri.size(), 1u);
  EXPECT_GE(ri[0].size(), 90u);
  for (auto [x, y] : ri[0]) EXPECT_NEAR(std::hypot(x - 50, y - 50), 10, 0.05);
}

}  // namespace
