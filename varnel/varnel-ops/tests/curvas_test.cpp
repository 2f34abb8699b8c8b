/*
 * Checks the curve-editor helpers, which work on points in the unit square. curva_press turns an
 * editor pixel into the index of a grabbed or newly inserted point. curva_arrastrar moves one
 * point by a pixel delta. ajustar_parametro changes one field of an OpLocal, and only when the
 * parameter belongs to that kind of operation.
 */
#include "varnel_ops/curvas.h"

#include <gtest/gtest.h>

namespace {

using varnel_core::capa::OpLocal;
using varnel_ops::ParametroDerivada;
using varnel_ops::PuntosCurva;

TEST(Curvas, PressAgarraOInserta) {
  // Pixel (x, y) of an ancho × alto editor maps to (x / ancho, 1 − y / alto), so (102, 50) becomes
  // (0.51, 0.5).
  PuntosCurva p = {{0, 0}, {0.5f, 0.5f}, {0.55f, 0.5f}, {1, 1}};
  // 200 × 100 editor; (0.51, 0.5) is nearer the second point.
  EXPECT_EQ(varnel_ops::curva_press(p, 102, 50, 200, 100), 1u);
  // Exactly between two points: the lower index.
  EXPECT_EQ(varnel_ops::curva_press(p, 105, 50, 200, 100), 1u);
  EXPECT_EQ(p.size(), 4u);
  // Same x as a point but more than 0.06 away: inserted after it.
  EXPECT_EQ(varnel_ops::curva_press(p, 100, 10, 200, 100), 2u);
  // (100, 10) maps to (0.5, 1 − 10 / 100 = 0.9). Its x ties with point 1, so the new point lands
  // right after it, at index 2.
  EXPECT_EQ(p[2], (std::pair<float, float>{0.5f, 0.9f}));
  // Outside the editor: clamped to the unit square.
  EXPECT_EQ(varnel_ops::curva_press(p, -50, 500, 200, 100), 0u);
  EXPECT_EQ(varnel_ops::curva_press(p, 10, 10, 0, 100), std::nullopt);
}

TEST(Curvas, ArrastreFijaExtremosYAcota) {
  PuntosCurva p = {{0, 0}, {0.5f, 0.5f}, {0.5015f, 0.9f}, {1, 1}};
  PuntosCurva estrecho = {{0, 0}, {0.5f, 0.1f}, {0.5005f, 0.5f}, {0.501f, 0.9f}, {1, 1}};
  EXPECT_TRUE(varnel_ops::curva_arrastrar(p, 0, 50, -1000, 100, 100));
  // A negative pixel dy raises y: 0 + 1000 / 100 = 10, which clamps to 1. The end point ignores
  // its 50-pixel x move.
  EXPECT_EQ(p[0], (std::pair<float, float>{0, 1}));
  EXPECT_TRUE(varnel_ops::curva_arrastrar(p, 3, -50, 0, 100, 100));
  EXPECT_FLOAT_EQ(p[3].first, 1.0f);
  // Neighbours 0.001 apart leave no room: x stays, y still moves.
  EXPECT_TRUE(varnel_ops::curva_arrastrar(estrecho, 2, 30, 10, 100, 100));
  EXPECT_FLOAT_EQ(estrecho[2].first, 0.5005f);
  EXPECT_FLOAT_EQ(estrecho[2].second, 0.4f);
  // With room, a middle point stays 0.001 inside its neighbours.
  EXPECT_TRUE(varnel_ops::curva_arrastrar(p, 1, 30, 0, 100, 100));
  // 0.5 + 30 / 100 = 0.8 would pass the neighbour, so x stops at 0.5015 − 0.001.
  EXPECT_FLOAT_EQ(p[1].first, 0.5005f);
  PuntosCurva q = {{0, 0}, {0.5f, 0.5f}, {1, 1}};
  EXPECT_TRUE(varnel_ops::curva_arrastrar(q, 1, 1000, 0, 100, 100));
  // 0.5 + 1000 / 100 is held at 1 − 0.001 = 0.999 by the pinned last point.
  EXPECT_FLOAT_EQ(q[1].first, 0.999f);
  EXPECT_FALSE(varnel_ops::curva_arrastrar(q, 3, 1, 1, 100, 100));
}

TEST(Curvas, Parametros) {
  OpLocal niveles = OpLocal::Niveles{0, 1, 1};
  // Gamma 1 − 10 = −9 is held at its floor of 0.1.
  EXPECT_TRUE(varnel_ops::ajustar_parametro(niveles, ParametroDerivada::NivelesGamma, -10));
  EXPECT_FLOAT_EQ(std::get<OpLocal::Niveles>(niveles).gamma, 0.1f);
  EXPECT_TRUE(varnel_ops::ajustar_parametro(niveles, ParametroDerivada::NivelesMax, -0.25f));
  EXPECT_FLOAT_EQ(std::get<OpLocal::Niveles>(niveles).blanco, 0.75f);
  OpLocal brillo = OpLocal::Brillo{0.5f};
  EXPECT_FALSE(varnel_ops::ajustar_parametro(brillo, ParametroDerivada::Contraste, 1));
  EXPECT_EQ(brillo, OpLocal{OpLocal::Brillo{0.5f}});
  EXPECT_TRUE(varnel_ops::ajustar_parametro(brillo, ParametroDerivada::Brillo, 0.75f));
  // 0.5 + 0.75 = 1.25 clamps to 1, just as the hue below clamps 170 + 20 = 190 to 180.
  EXPECT_EQ(brillo, OpLocal{OpLocal::Brillo{1.0f}});
  OpLocal tono = OpLocal::Tonalidad{170};
  EXPECT_TRUE(varnel_ops::ajustar_parametro(tono, ParametroDerivada::Tonalidad, 20));
  EXPECT_EQ(tono, OpLocal{OpLocal::Tonalidad{180}});
  EXPECT_EQ(varnel_ops::etiqueta_parametro(ParametroDerivada::Brillo), "p:brillo");
  EXPECT_EQ(varnel_ops::etiqueta_parametro(ParametroDerivada::NivelesGamma), "p:niveles_gamma");
}

}  // namespace
