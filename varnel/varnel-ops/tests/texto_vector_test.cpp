#include "varnel_ops/texto_vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fuente.h"
#include "text/embedded.h"

namespace {

namespace vec = varnel_core::vector;
using varnel_ops::GlifoBuilder;
using varnel_ops::texto_a_vector;
using varnel_ops::texto_sobre_path;

std::span<const std::uint8_t> inter() { return text::embedded::inter_regular(); }

// Every point of the path, control points included.
std::vector<std::pair<float, float>> puntos(const vec::ParamsVector& v) {
  std::vector<std::pair<float, float>> r;
  for (const vec::ComandoPath& c : v.path) {
    if (const auto* m = std::get_if<vec::path::MoverA>(&c)) r.emplace_back(m->x, m->y);
    if (const auto* l = std::get_if<vec::path::LineaA>(&c)) r.emplace_back(l->x, l->y);
    if (const auto* k = std::get_if<vec::path::CurvaA>(&c)) {
      r.emplace_back(k->c1x, k->c1y);
      r.emplace_back(k->c2x, k->c2y);
      r.emplace_back(k->x, k->y);
    }
  }
  return r;
}

struct Caja {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};
Caja caja(const vec::ParamsVector& v) {
  Caja c;
  for (auto [x, y] : puntos(v)) {
    c.x0 = std::min(c.x0, x), c.y0 = std::min(c.y0, y), c.x1 = std::max(c.x1, x), c.y1 = std::max(c.y1, y);
  }
  return c;
}

void expect_style(const vec::ParamsVector& v) {
  EXPECT_EQ(v.relleno, (vec::Rgba{20, 20, 20, 255}));
  EXPECT_FALSE(v.gradiente);
  EXPECT_EQ(v.regla, vec::ReglaRelleno::NoCero);
  EXPECT_FALSE(v.trazo);
  EXPECT_EQ(v.ancho_trazo, 0);
  EXPECT_FALSE(v.estilo);
}

TEST(GlifoBuilder, StraightMappingAndRaisedQuadratic) {
  float pen = 10, s = 2, base = 100;
  GlifoBuilder b(GlifoBuilder::Recta{pen, s, base});
  b.mover(0, 0);
  b.cuadratica(3, 3, 6, 0);
  pen = 20;  // the builder reads the caller's pen at every event
  b.linea(1, 1);
  b.cubica(1, 2, 3, 4, 5, 6);
  b.cerrar();
  const std::vector<vec::ComandoPath> esperado = {
      vec::path::MoverA{10, 100},
      vec::path::CurvaA{14, 96, 18, 96, 22, 100},
      vec::path::LineaA{22, 98},
      vec::path::CurvaA{22, 96, 26, 92, 30, 88},
      vec::path::Cerrar{},
  };
  EXPECT_EQ(b.comandos(), esperado);
}

TEST(GlifoBuilder, GuidedMapping) {
  // An L-shaped guide: right along y = 0 for 10 pixels, then down for 10.
  const std::vector<std::pair<float, float>> guia = {{0, 0}, {10, 0}, {10, 10}};
  const std::vector<float> largos = {0, 10, 20};
  float pen = 0, s = 1;
  GlifoBuilder b(GlifoBuilder::Guiada{pen, s, guia, largos});
  b.mover(4, 2);    // on the first leg, lifted 2 to the left of travel (up)
  b.linea(15, 2);   // on the second leg, 2 to the left of travel (+x)
  b.linea(30, 0);   // past the end: clamped to the last point
  b.linea(-5, 0);   // before the start: clamped to the first
  b.linea(10, 0);   // exactly at the corner: the first leg's end
  const std::vector<vec::ComandoPath> esperado = {
      vec::path::MoverA{4, -2}, vec::path::LineaA{12, 5}, vec::path::LineaA{10, 10},
      vec::path::LineaA{0, 0},  vec::path::LineaA{10, 0},
  };
  EXPECT_EQ(b.comandos(), esperado);

  // With fewer than two guide points the position is the origin and the tangent +x.
  const std::vector<std::pair<float, float>> uno = {{7, 7}};
  const std::vector<float> cero = {0};
  GlifoBuilder c(GlifoBuilder::Guiada{pen, s, uno, cero});
  c.mover(50, 3);
  EXPECT_EQ(c.comandos(), (std::vector<vec::ComandoPath>{vec::path::MoverA{0, -3}}));
}

TEST(TextoAVector, GlyphPlacement) {
  const vec::ParamsVector vacio = texto_a_vector("", 48, inter());
  EXPECT_TRUE(vacio.path.empty());
  expect_style(vacio);

  // At 2816 pixels Inter's scale is 1: the "A" stands on the baseline y = 2816 and reaches its
  // cap height, 2048 units above.
  const vec::ParamsVector a = texto_a_vector("A", 2816, inter());
  expect_style(a);
  ASSERT_FALSE(a.path.empty());
  EXPECT_TRUE(std::holds_alternative<vec::path::MoverA>(a.path.front()));
  EXPECT_TRUE(std::holds_alternative<vec::path::Cerrar>(a.path.back()));
  const Caja c = caja(a);
  EXPECT_EQ(c.y1, 2816);
  EXPECT_EQ(c.y0, 2816 - 2048);
  EXPECT_GE(c.x0, 0);

  // The same glyph at 28.16 pixels is the same outline scaled by 0.01.
  const auto grande = puntos(a), chico = puntos(texto_a_vector("A", 28.16f, inter()));
  ASSERT_EQ(grande.size(), chico.size());
  for (std::size_t i = 0; i < grande.size(); ++i) {
    EXPECT_NEAR(chico[i].first, grande[i].first * 0.01f, 1e-3);
    EXPECT_NEAR(chico[i].second, grande[i].second * 0.01f, 1e-3);
  }

  // A font that cannot be parsed gives an empty path in the text style.
  const std::vector<std::uint8_t> basura(64, 0x5A);
  const vec::ParamsVector nada = texto_a_vector("A", 48, basura);
  EXPECT_TRUE(nada.path.empty());
  expect_style(nada);
}

TEST(TextoAVector, LineFeedIsAGapOnTheSameLine) {
  const float S = 48;
  const Caja solo = caja(texto_a_vector("A", S, inter()));
  const Caja tras = caja(texto_a_vector("\nA", S, inter()));
  EXPECT_FLOAT_EQ(tras.x0, solo.x0 + 0.3f * S);
  EXPECT_FLOAT_EQ(tras.y0, solo.y0);
  EXPECT_FLOAT_EQ(tras.y1, solo.y1);
  // A space has a glyph without outline: it adds no commands but advances the pen.
  EXPECT_EQ(texto_a_vector(" ", S, inter()).path.size(), 0u);
  EXPECT_GT(caja(texto_a_vector(" A", S, inter())).x0, solo.x0);
}

TEST(TextoSobrePath, StraightGuideMatchesTheBaseline) {
  const float S = 40;
  const std::vector<vec::ComandoPath> guia = {vec::path::MoverA{0, 100}, vec::path::LineaA{1000, 100}};
  const auto recto = puntos(texto_a_vector("Ag", S, inter()));
  const vec::ParamsVector curvo = texto_sobre_path("Ag", S, inter(), guia);
  expect_style(curvo);
  const auto p = puntos(curvo);
  ASSERT_EQ(p.size(), recto.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(p[i].first, recto[i].first, 1e-3);
    EXPECT_NEAR(p[i].second, recto[i].second + 100 - S, 1e-3);
  }
}

TEST(TextoSobrePath, StopsPastTheGuidesEnd) {
  const float S = 48;
  const std::optional<varnel_ops::fuente::Cara> cara = varnel_ops::fuente::Cara::abrir(inter());
  ASSERT_TRUE(cara);
  const float avance = *cara->avance(cara->glifo(U'H')) * S / 2816.0f;
  // Characters start at pen 0, a, 2a, ...; those starting at or before 100 are drawn.
  const std::size_t esperados = static_cast<std::size_t>(std::floor(100.0f / avance)) + 1;

  // A cubic guide whose 16 samples span exactly 100 pixels along a straight line.
  const std::vector<vec::ComandoPath> guia = {vec::path::MoverA{0, 50},
                                              vec::path::CurvaA{100.0f / 3, 50, 200.0f / 3, 50, 100, 50}};
  const std::string texto(12, 'H');
  auto contar = [](const vec::ParamsVector& v) {
    std::size_t n = 0;
    for (const auto& c : v.path) n += std::holds_alternative<vec::path::MoverA>(c);
    return n;
  };
  const std::size_t por_glifo = contar(texto_a_vector("H", S, inter()));
  ASSERT_GT(por_glifo, 0u);
  const vec::ParamsVector r = texto_sobre_path(texto, S, inter(), guia);
  EXPECT_EQ(contar(r), esperados * por_glifo);
  for (auto [x, y] : puntos(r)) EXPECT_LE(x, 100.0f + S);

  // A one-point guide draws only the first character, every point on x = 0.
  const vec::ParamsVector uno = texto_sobre_path("HH", S, inter(), {vec::path::MoverA{30, 30}});
  EXPECT_EQ(contar(uno), por_glifo);
  for (auto [x, y] : puntos(uno)) EXPECT_EQ(x, 0);
  // A font that cannot be parsed: an empty path in the text style.
  const std::vector<std::uint8_t> basura(64, 0x5A);
  const vec::ParamsVector nada = texto_sobre_path("HH", S, basura, guia);
  EXPECT_TRUE(nada.path.empty());
  expect_style(nada);
  // No guide at all: as with one point.
  EXPECT_EQ(contar(texto_sobre_path("HH", S, inter(), {})), por_glifo);
}

TEST(TextoSobrePath, ClosedGuideReturnsToItsStart) {
  // The closing edge counts: a closed 50 × 50 square guide is 200 pixels long.
  const float S = 20;
  const std::optional<varnel_ops::fuente::Cara> cara = varnel_ops::fuente::Cara::abrir(inter());
  ASSERT_TRUE(cara);
  const float avance = *cara->avance(cara->glifo(U'H')) * S / 2816.0f;
  const std::size_t esperados = static_cast<std::size_t>(std::floor(200.0f / avance)) + 1;
  const std::vector<vec::ComandoPath> guia = {vec::path::MoverA{0, 0}, vec::path::LineaA{50, 0},
                                              vec::path::LineaA{50, 50}, vec::path::LineaA{0, 50},
                                              vec::path::Cerrar{}};
  std::size_t n = 0;
  for (const auto& c : texto_sobre_path(std::string(40, 'H'), S, inter(), guia).path) {
    n += std::holds_alternative<vec::path::MoverA>(c);
  }
  std::size_t por_glifo = 0;
  for (const auto& c : texto_a_vector("H", S, inter()).path) por_glifo += std::holds_alternative<vec::path::MoverA>(c);
  EXPECT_EQ(n, esperados * por_glifo);
}

}  // namespace
