#include "varnel_ops/pintura.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using varnel_ops::Bytes;
using varnel_ops::Rectangulo;

Bytes solido(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
  Bytes b(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < b.size(); i += 4) std::copy(c.begin(), c.end(), b.begin() + static_cast<std::ptrdiff_t>(i));
  return b;
}

const std::uint8_t* px(const Bytes& b, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
  return b.data() + (std::size_t{y} * w + x) * 4;
}

TEST(Pintura, EjesDeSimetria) {
  using E = std::vector<std::pair<bool, bool>>;
  EXPECT_EQ(varnel_ops::ejes_simetria(0), (E{{false, false}}));
  EXPECT_EQ(varnel_ops::ejes_simetria(1), (E{{false, false}, {true, false}}));
  EXPECT_EQ(varnel_ops::ejes_simetria(2), (E{{false, false}, {false, true}}));
  EXPECT_EQ(varnel_ops::ejes_simetria(4), (E{{false, false}}));
  EXPECT_EQ(varnel_ops::ejes_simetria(255), (E{{false, false}}));
  // On a 100 × 80 canvas a dab at (10, 5) is repeated at (89, 5), (10, 74), (89, 74).
  std::vector<std::pair<std::int32_t, std::int32_t>> puntos;
  for (const auto& eje : varnel_ops::ejes_simetria(3)) puntos.push_back(varnel_ops::punto_espejado(10, 5, eje, 100, 80));
  EXPECT_EQ(puntos, (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 5}, {89, 5}, {10, 74}, {89, 74}}));
  EXPECT_EQ(varnel_ops::punto_espejado(INT32_MIN, 0, {true, false}, 100, 80).first, INT32_MAX);
}

TEST(Pintura, ClonCopiaYRespetaBordesYRecorte) {
  const std::uint32_t w = 8, h = 8;
  Bytes fuente = solido(w, h, {0, 0, 0, 0});
  std::copy_n(Bytes{200, 100, 50, 255}.begin(), 4, fuente.begin() + (1 * w + 6) * 4);
  // Radius 0 on a transparent destination copies the one source pixel exactly.
  Bytes destino = solido(w, h, {0, 0, 0, 0});
  varnel_ops::estampar_clon(destino, fuente, w, h, 2, 3, 4, -2, 0, 0.3f, std::nullopt);
  EXPECT_EQ(Bytes(px(destino, w, 2, 3), px(destino, w, 2, 3) + 4), (Bytes{200, 100, 50, 255}));
  // An opaque source over an opaque destination at full weight replaces it.
  Bytes opaco = solido(w, h, {9, 9, 9, 255});
  Bytes copia = solido(w, h, {77, 66, 55, 255});
  varnel_ops::estampar_clon(opaco, copia, w, h, 4, 4, 1, 1, 2, 1.0f, std::nullopt);
  EXPECT_EQ(Bytes(px(opaco, w, 4, 4), px(opaco, w, 4, 4) + 4), (Bytes{77, 66, 55, 255}));
  EXPECT_EQ(px(opaco, w, 4, 7)[0], 9);  // outside the disc
  // A source offset off the canvas paints nothing there.
  Bytes intacto = solido(w, h, {9, 9, 9, 255});
  varnel_ops::estampar_clon(intacto, copia, w, h, 4, 4, 100, 0, 3, 1.0f, std::nullopt);
  EXPECT_EQ(intacto, solido(w, h, {9, 9, 9, 255}));
  // The clip limits destinations, not sources.
  Bytes recortado = solido(w, h, {9, 9, 9, 255});
  varnel_ops::estampar_clon(recortado, copia, w, h, 4, 4, 0, 0, 3, 1.0f, Rectangulo{4, 0, 8, 8});
  EXPECT_EQ(px(recortado, w, 3, 4)[0], 9);
  EXPECT_EQ(px(recortado, w, 4, 4)[0], 77);
}

TEST(Pintura, SanarTomaElColorMedioDelDestino) {
  const std::uint32_t w = 16, h = 8;
  // Source texture of 40 and 60 (mean 50) on the left; destination of 100 on the right.
  Bytes b = solido(w, h, {100, 100, 100, 255});
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint8_t v = (x + y) % 2 == 0 ? 40 : 60;
      std::uint8_t* p = b.data() + (std::size_t{y} * w + x) * 4;
      p[0] = p[1] = p[2] = v;
    }
  }
  const Bytes fuente = b;
  Bytes destino = b;
  varnel_ops::estampar_sanar(destino, fuente, w, h, 12, 4, -8, 0, 2, 1.0f, std::nullopt);
  // Texture kept, colour moved to the destination's mean: the 13-pixel disc samples nine 40s
  // and four 60s (mean 46.15), so the shift is 53.85: 40 → 94 and 60 → 114.
  EXPECT_EQ(px(destino, w, 12, 4)[0], 94);
  EXPECT_EQ(px(destino, w, 13, 4)[0], 114);
  // Onto a transparent area the shift is zero: the same as the clone dab.
  Bytes vacio = b, vacio_clon = b;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 8; x < w; ++x) {
      std::fill_n(vacio.data() + (std::size_t{y} * w + x) * 4, 4, 0);
      std::fill_n(vacio_clon.data() + (std::size_t{y} * w + x) * 4, 4, 0);
    }
  }
  const Bytes fuente_vacia = vacio;
  varnel_ops::estampar_sanar(vacio, fuente_vacia, w, h, 12, 4, -8, 0, 2, 0.5f, std::nullopt);
  varnel_ops::estampar_clon(vacio_clon, fuente_vacia, w, h, 12, 4, -8, 0, 2, 0.5f, std::nullopt);
  EXPECT_EQ(vacio, vacio_clon);
}

TEST(Pintura, CentrosDeSegmento) {
  const Rectangulo lienzo{0, 0, 100, 100};
  const auto once = varnel_ops::centros_segmento_clon(0, 0, 10, 4, 3, lienzo);
  ASSERT_EQ(once.size(), 11u);
  for (std::size_t i = 0; i < once.size(); ++i) EXPECT_EQ(once[i].first, static_cast<std::int64_t>(i));
  EXPECT_EQ(once[5].second, 2);
  // A segment of length zero stamps its point twice.
  EXPECT_EQ(varnel_ops::centros_segmento_clon(3, 3, 3, 3, 1, lienzo).size(), 2u);
  // End points far outside: of the 2^32 dabs only those that can reach the canvas are
  // visited (single precision spaces them coarsely out there), at once.
  const auto lejos = varnel_ops::centros_segmento_clon(INT32_MIN, 50, INT32_MAX, 50, 2, lienzo);
  ASSERT_FALSE(lejos.empty());
  EXPECT_LE(lejos.size(), 1000u);
  EXPECT_GE(lejos.front().first, -2);
  EXPECT_LE(lejos.back().first, 101);
  // A far-away stroke through the canvas paints its row without hanging.
  Bytes d = solido(100, 100, {0, 0, 0, 0});
  const Bytes f = solido(100, 100, {5, 6, 7, 255});
  varnel_ops::trazar_segmento_clon(d, f, 100, 100, INT32_MIN, 50, INT32_MAX, 50, 0, 0, 1, 1.0f, std::nullopt, false);
  EXPECT_EQ(px(d, 100, lejos.front().first > 0 ? lejos.front().first : 0, 50)[3], 255);
  EXPECT_EQ(px(d, 100, 50, 20)[3], 0);
  const auto diagonal = varnel_ops::centros_segmento_clon(-1000000, -1000000, 1000000, 1000000, 0, lienzo);
  ASSERT_EQ(diagonal.size(), 100u);
  EXPECT_EQ(diagonal.front(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

TEST(Pintura, RectangulosYSeparacion) {
  using varnel_ops::RectI32;
  EXPECT_EQ(varnel_ops::expandir_rect({10, 10, 20, 20}, 5, 100, 100), (RectI32{5, 5, 25, 25}));
  EXPECT_EQ(varnel_ops::expandir_rect({10, 10, 20, 20}, 50, 100, 30), (RectI32{0, 0, 70, 30}));
  EXPECT_EQ(varnel_ops::expandir_rect({10, 10, 20, 20}, -5, 100, 100), std::nullopt);
  EXPECT_EQ(varnel_ops::expandir_rect({10, 10, 20, 20}, INT32_MIN, 100, 100), std::nullopt);
  EXPECT_EQ(varnel_ops::bbox_de_mascara(Bytes{0, 0, 0, 9}, 2, 2), (Rectangulo{1, 1, 2, 2}));
  EXPECT_EQ(varnel_ops::bbox_de_mascara(Bytes{}, 0, 0), std::nullopt);

  const Bytes capa = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto [corte, resto] = varnel_ops::separar_por_cobertura(capa, Bytes{255, 128, 127});
  EXPECT_EQ(corte, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
  EXPECT_EQ(resto, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12}));
}

}  // namespace
