/*
 * Tests the vector-editing helpers: mapping between widget and canvas coordinates, grid snapping,
 * turning path segments into cubics and back, dragging anchors and handles, cycling stroke styles,
 * the anchor bounding box and the free-transform box. The transform tests all start from the 100 ×
 * 50 box built by caja_100x50, so every expected handle, hit, scale, angle and point is worked out
 * from its centre (50, 25). Each test builds its own path or geometry, so the tests do not depend
 * on their order.
 */
#include "varnel_ops/vectores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "varnel_core/trazado.h"

namespace {

namespace vec = varnel_core::vector;
using varnel_ops::GeometriaTransform;
using varnel_ops::GolpeTransform;

TEST(Vectores, VistaYGrilla) {
  // A 100 × 50 canvas in a 200 × 100 widget: scale 2, centred.
  EXPECT_DOUBLE_EQ(varnel_ops::escala_vista(200, 100, 100, 50, 1.0f), 2.0);
  const auto p = varnel_ops::vista_a_lienzo(100, 50, 200, 100, 100, 50, 1.0f, {0, 0});
  EXPECT_DOUBLE_EQ(p.first, 50.0);
  EXPECT_DOUBLE_EQ(p.second, 25.0);
  // The offset of 10 cancels the 10 extra widget pixels, so the press still lands on the canvas
  // centre x 50.
  const auto q = varnel_ops::vista_a_lienzo(110, 50, 200, 100, 100, 50, 1.0f, {10, 0});
  EXPECT_DOUBLE_EQ(q.first, 50.0);
  EXPECT_FLOAT_EQ(varnel_ops::ajustar_a_grilla(21.4f, 16.0f), 16.0f);
  // These values fix snapping to the nearest multiple: 21.4 / 16 is 1.34, which gives 16; 9 / 16
  // is 0.56, which gives 16; −8 / 16 is exactly −0.5, which goes away from zero to −16.
  EXPECT_FLOAT_EQ(varnel_ops::ajustar_a_grilla(9.0f, 16.0f), 16.0f);
  EXPECT_FLOAT_EQ(varnel_ops::ajustar_a_grilla(-8.0f, 16.0f), -16.0f);
  EXPECT_FLOAT_EQ(varnel_ops::ajustar_a_grilla(21.4f, std::nullopt), 21.4f);
  EXPECT_FLOAT_EQ(varnel_ops::ajustar_a_grilla(21.4f, 0.0f), 21.4f);
}

TEST(Vectores, AlternarCurvaYArrastrarAnclas) {
  vec::ParamsVector v;
  v.path = {vec::path::MoverA{0, 0}, vec::path::LineaA{3, 6}, vec::path::Cerrar{}, vec::path::LineaA{9, 9}};
  const vec::ParamsVector original = v;
  varnel_ops::alternar_curva(v, 1);
  // The new control points sit at one and two thirds of the line from (0, 0) to (3, 6).
  EXPECT_EQ(v.path[1], (vec::ComandoPath{vec::path::CurvaA{1, 2, 2, 4, 3, 6}}));
  varnel_ops::alternar_curva(v, 1);
  EXPECT_EQ(v, original);
  // A line that follows a Cerrar is left alone, just like a move or a close.
  for (std::size_t i : {0u, 2u, 3u, 99u}) {  // a move, a close, a line after a close, out of range
    varnel_ops::alternar_curva(v, i);
    EXPECT_EQ(v, original) << i;
  }

  vec::ParamsVector c;
  c.path = {vec::path::MoverA{0, 0}, vec::path::LineaA{10, 0}, vec::path::CurvaA{12, 0, 18, 0, 20, 0}};
  varnel_ops::mover_ancla(c, 1, 10, 5);
  EXPECT_EQ(c.path[1], (vec::ComandoPath{vec::path::LineaA{10, 5}}));
  // Moving an anchor carries the next curve's first handle by the same delta, here from (12, 0) to
  // (12, 5).
  EXPECT_EQ(c.path[2], (vec::ComandoPath{vec::path::CurvaA{12, 5, 18, 0, 20, 0}}));
  varnel_ops::mover_ancla(c, 2, 20, 10);
  // Moving a curve's own end carries its second handle with it, from (18, 0) to (18, 10).
  EXPECT_EQ(c.path[2], (vec::ComandoPath{vec::path::CurvaA{12, 5, 18, 10, 20, 10}}));
  varnel_ops::mover_control(c, 2, true, 1, 1);
  // mover_control sets the handle to an absolute position; it is not shifted by a delta.
  EXPECT_EQ(c.path[2], (vec::ComandoPath{vec::path::CurvaA{1, 1, 18, 10, 20, 10}}));
  varnel_ops::mover_control(c, 1, true, 7, 7);  // a line has no handles
  EXPECT_EQ(c.path[1], (vec::ComandoPath{vec::path::LineaA{10, 5}}));
}

TEST(Vectores, EstiloYCaja) {
  vec::ParamsVector v;
  varnel_ops::ciclar_cap(v);
  // The style is created on demand: estilo is dereferenced here without being set first.
  EXPECT_EQ(v.estilo->cap, vec::CapTrazo::Redondo);
  varnel_ops::ciclar_cap(v);
  varnel_ops::ciclar_cap(v);
  EXPECT_EQ(v.estilo->cap, vec::CapTrazo::Plano);
  varnel_ops::ciclar_join(v);
  EXPECT_EQ(v.estilo->join, vec::JoinTrazo::Redondo);
  varnel_ops::alternar_guiones(v);
  EXPECT_EQ(v.estilo->guiones, (std::vector<float>{12.0f, 7.0f}));
  varnel_ops::alternar_guiones(v);
  EXPECT_TRUE(v.estilo->guiones.empty());

  vec::ParamsVector punto;
  punto.path = {vec::path::MoverA{3, 4}};
  // The box is {x0, y0, x1, y1} and is never narrower or shorter than 1, which is why a lone point
  // and an empty path both get size 1.
  EXPECT_EQ(varnel_ops::bbox_path(punto), (std::array<float, 4>{3, 4, 4, 5}));
  EXPECT_EQ(varnel_ops::bbox_path(vec::ParamsVector{}), (std::array<float, 4>{0, 0, 1, 1}));
  // Control points do not count.
  vec::ParamsVector curva;
  curva.path = {vec::path::MoverA{0, 0}, vec::path::CurvaA{-50, -50, 90, 90, 10, 20}};
  EXPECT_EQ(varnel_ops::bbox_path(curva), (std::array<float, 4>{0, 0, 10, 20}));
}

GeometriaTransform caja_100x50() {
  GeometriaTransform g;
  g.caja = {0, 0, 100, 50};
  g.centro = {50, 25};
  return g;
}

TEST(Transform, AsasYGolpes) {
  GeometriaTransform g = caja_100x50();
  const auto p = varnel_ops::puntos_transform(g, 1.0);
  EXPECT_EQ(p.asas[0].punto, (std::pair<double, double>{0, 0}));
  EXPECT_EQ(p.asas[4].punto, (std::pair<double, double>{100, 25}));
  EXPECT_EQ(p.asas[4].caja, (std::pair<double, double>{50, 0}));
  EXPECT_EQ(p.asas[7].punto, (std::pair<double, double>{100, 50}));
  EXPECT_EQ(p.esquinas[2], p.asas[7].punto);
  EXPECT_DOUBLE_EQ(p.rotacion.first, 50.0);
  // The rotation handle sits 26 pixels above the top-middle handle at (50, 0).
  EXPECT_DOUBLE_EQ(p.rotacion.second, -26.0);

  using T = GolpeTransform::Tipo;
  EXPECT_EQ(varnel_ops::golpe_transform(g, {100 + 11.9, 25}, 12, 1).tipo, T::Asa);
  EXPECT_EQ(varnel_ops::golpe_transform(g, {100 + 11.9, 25}, 12, 1).asa, 4u);
  EXPECT_EQ(varnel_ops::golpe_transform(g, {100 + 12.1, 25}, 12, 1).tipo, T::Nada);
  EXPECT_EQ(varnel_ops::golpe_transform(g, {60, 30}, 12, 1).tipo, T::Dentro);
  // Top-middle and the rotation handle both in reach of a press between them: rotation wins.
  EXPECT_EQ(varnel_ops::golpe_transform(g, {50, -13}, 14, 1).tipo, T::Rotar);
  // Equidistant from two handles: the lower number.
  EXPECT_EQ(varnel_ops::golpe_transform(g, {25, 0}, 30, 1).asa, 0u);
}

TEST(Transform, EscalaRotacionYCambio) {
  GeometriaTransform g = caja_100x50();
  // Middle-right handle dragged 50 pixels right: sx 2, sy untouched.
  EXPECT_EQ(varnel_ops::escala_por_asa(g, {50, 0}, {100, 25}, {50, 0}), (std::pair<double, double>{2, 1}));
  // The bottom-right corner dragged onto the top-left one: a mirror of factor −1.
  const auto espejo = varnel_ops::escala_por_asa(g, {50, 25}, {100, 50}, {-100, -50});
  EXPECT_DOUBLE_EQ(espejo.first, -1.0);
  EXPECT_DOUBLE_EQ(espejo.second, -1.0);
  // The third point is a drag delta. The press vector (0, −26) from the centre is at −π/2, and the
  // press plus the delta, (101, 25), lies at angle 0, so the result is a quarter turn.
  EXPECT_NEAR(varnel_ops::angulo_por_arrastre(g, 0.0, {50, -1}, {51, 26}), std::numbers::pi / 2, 1e-12);

  EXPECT_FALSE(varnel_ops::transform_cambia(g));
  g.desplazamiento = {std::nan(""), 0};
  EXPECT_TRUE(varnel_ops::transform_cambia(g));
  g.desplazamiento = {0, 0};
  g.escala = {1.0000001, 1};
  // A scale this close to 1 counts as no change, whereas a NaN offset counts as a change.
  EXPECT_FALSE(varnel_ops::transform_cambia(g));
  g.angulo = 0.01;
  EXPECT_TRUE(varnel_ops::transform_cambia(g));
}

TEST(Transform, PathTransformado) {
  GeometriaTransform g = caja_100x50();
  g.angulo = std::numbers::pi / 2;
  g.desplazamiento = {10, 0};
  vec::ParamsVector v;
  v.path = {vec::path::MoverA{100, 25}, vec::path::CurvaA{50, 0, 50, 50, 0, 25}, vec::path::Cerrar{}};
  varnel_ops::transformar_path(v, g);
  // (100, 25) is 50 right of the centre: a quarter turn puts it 50 below, then 10 right.
  const auto& m = std::get<vec::path::MoverA>(v.path[0]);
  EXPECT_NEAR(m.x, 60, 1e-4);
  EXPECT_NEAR(m.y, 75, 1e-4);
  const auto& k = std::get<vec::path::CurvaA>(v.path[1]);
  // The first handle (50, 0) lies 25 above the centre; the turn maps (x, y) to (−y, x), giving 25
  // to the right, which is (75, 25), plus 10.
  EXPECT_NEAR(k.c1x, 85, 1e-4);
  EXPECT_NEAR(k.c1y, 25, 1e-4);
  EXPECT_NEAR(k.y, -25, 1e-4);
}

}  // namespace
