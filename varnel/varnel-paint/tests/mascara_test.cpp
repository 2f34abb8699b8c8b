#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "varnel_paint/mascara.h"

namespace vp = varnel_paint;

namespace {

using Bytes = std::vector<std::uint8_t>;
const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A mask from a picture: '#' is 255, '.' is 0.
Bytes dibujo(const std::vector<std::string>& filas) {
  Bytes m;
  for (const auto& f : filas)
    for (char c : f) m.push_back(c == '#' ? 255 : 0);
  return m;
}

TEST(Combinar, Modos) {
  struct Caso {
    Bytes a, b;
    std::uint8_t modo;
    Bytes esperado;
  };
  const std::vector<Caso> casos = {
      {{1}, {5, 6, 7}, 0, {5, 6, 7}},                       // replace ignores a, keeps b's length
      {{10, 200, 3}, {20, 100}, 1, {20, 200}},              // add: max, shorter length
      {{255, 255, 200, 0}, {255, 128, 0, 77}, 2, {0, 127, 200, 0}},
      {{10, 200}, {20, 100, 9}, 3, {10, 100}},              // intersect: min
      {{255, 255, 200}, {255, 128, 0}, 7, {0, 127, 200}},   // any other mode subtracts
      {{255, 100}, {1, 254}, 255, {254, 0}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.modo));
    EXPECT_EQ(vp::combinar_mascaras(c.a, c.b, c.modo), c.esperado);
  }
  // Subtract rounds a * (255 - b) / 255 to nearest for every pair.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const double exacto = a * (255.0 - b) / 255.0;
      const Bytes r = vp::combinar_mascaras(Bytes{static_cast<std::uint8_t>(a)}, Bytes{static_cast<std::uint8_t>(b)}, 2);
      ASSERT_LE(std::abs(r[0] - exacto), 0.5) << a << " " << b;
    }
}

TEST(Trasladar, DesplazaYLlenaConCero) {
  const Bytes m = dibujo({"#..", ".#.", "..#"});
  EXPECT_EQ(*vp::trasladar_mascara(m, 3, 3, 1, -1), dibujo({"..#", "...", "..."}));
  EXPECT_EQ(*vp::trasladar_mascara(m, 3, 3, -1, 1), dibujo({"...", "...", "#.."}));
  EXPECT_EQ(*vp::trasladar_mascara(m, 3, 3, 1, 0), dibujo({".#.", "..#", "..."}));
  EXPECT_EQ(*vp::trasladar_mascara(m, 3, 3, 0, 0), m);
  for (auto [dx, dy] : {std::pair{3, 0}, {0, -3}, {kMin, 0}, {kMax, kMax}, {kMin, kMin}})
    EXPECT_EQ(*vp::trasladar_mascara(m, 3, 3, dx, dy), Bytes(9, 0)) << dx << "," << dy;
  EXPECT_FALSE(vp::trasladar_mascara(m, 3, 4, 0, 0));
}

// The feather written as its definition: every byte of each (2r + 1) window, clamped.
Bytes desenfocar_plano(const Bytes& m, std::uint32_t w, std::uint32_t h, std::int64_t r) {
  Bytes fila(m.size()), out(m.size());
  const std::uint64_t n = static_cast<std::uint64_t>(2 * r + 1);
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint64_t s = 0;
      for (std::int64_t k = x - r; k <= x + r; ++k) s += m[y * w + std::clamp<std::int64_t>(k, 0, w - 1)];
      fila[y * w + x] = static_cast<std::uint8_t>(s / n);
    }
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint64_t s = 0;
      for (std::int64_t k = y - r; k <= y + r; ++k) s += fila[std::clamp<std::int64_t>(k, 0, h - 1) * w + x];
      out[y * w + x] = static_cast<std::uint8_t>(s / n);
    }
  return out;
}

// Grow or shrink written as its definition.
Bytes morfologia_plana(const Bytes& m, std::uint32_t w, std::uint32_t h, std::int64_t radio) {
  const std::int64_t r = std::abs(radio);
  auto pick = [&](std::uint8_t a, std::uint8_t b) { return radio > 0 ? std::max(a, b) : std::min(a, b); };
  Bytes fila(m.size()), out(m.size());
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t v = m[y * w + x];
      for (std::int64_t k = x - r; k <= x + r; ++k) v = pick(v, m[y * w + std::clamp<std::int64_t>(k, 0, w - 1)]);
      fila[y * w + x] = v;
    }
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t v = fila[y * w + x];
      for (std::int64_t k = y - r; k <= y + r; ++k) v = pick(v, fila[std::clamp<std::int64_t>(k, 0, h - 1) * w + x]);
      out[y * w + x] = v;
    }
  return out;
}

TEST(Desenfocar, PixelAisladoYBorde) {
  Bytes m(7 * 7, 0);
  m[3 * 7 + 3] = 255;
  const Bytes r = *vp::desenfocar_mascara(m, 7, 7, 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(r[y * 7 + x], (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) ? 28 : 0) << x << "," << y;
  // At the corner the clamped window counts the border byte twice: 170 across, then 113 down.
  Bytes e(5 * 5, 0);
  e[0] = 255;
  const Bytes b = *vp::desenfocar_mascara(e, 5, 5, 1);
  EXPECT_EQ(b[0], 113);
  EXPECT_EQ(b[1], 56);
  EXPECT_EQ(b[5], 56);
  EXPECT_EQ(b[6], 28);
  EXPECT_EQ(b, desenfocar_plano(e, 5, 5, 1));
  // Radius 0 and empty sizes copy; a negative radius gives zeros; a short slice is an error.
  EXPECT_EQ(*vp::desenfocar_mascara(m, 7, 7, 0), m);
  EXPECT_EQ(*vp::desenfocar_mascara(m, 0, 7, 3), m);
  EXPECT_EQ(*vp::desenfocar_mascara(m, 7, 7, -1), Bytes(49, 0));
  EXPECT_EQ(*vp::desenfocar_mascara(m, 7, 7, kMin), Bytes(49, 0));
  EXPECT_FALSE(vp::desenfocar_mascara(m, 7, 8, 1));
}

TEST(Desenfocar, SumasCorridasIgualAVentanaCompleta) {
  std::mt19937 azar(28);
  for (int n = 0; n < 60; ++n) {
    const std::uint32_t w = 1 + azar() % 40, h = 1 + azar() % 40;
    const std::int32_t radios[] = {1, 2, 3, 7, 28, 45, static_cast<std::int32_t>(1 + azar() % 60)};
    const std::int32_t r = radios[n % 7];
    Bytes m(std::size_t{w} * h);
    for (auto& b : m) b = (azar() % 3 == 0) ? 255 : static_cast<std::uint8_t>(azar());
    SCOPED_TRACE(testing::Message() << w << "x" << h << " r " << r);
    ASSERT_EQ(*vp::desenfocar_mascara(m, w, h, r), desenfocar_plano(m, w, h, r));
    ASSERT_EQ(*vp::morfologia_mascara(m, w, h, r), morfologia_plana(m, w, h, r));
    ASSERT_EQ(*vp::morfologia_mascara(m, w, h, -r), morfologia_plana(m, w, h, -r));
  }
  // A radius far beyond the mask: the clamped window counts each border byte about r times,
  // so the corner's 255 becomes 127 across and 63 down; computed in constant time.
  const Bytes m = dibujo({"#..", "...", "..."});
  EXPECT_EQ(*vp::desenfocar_mascara(m, 3, 3, 1000), desenfocar_plano(m, 3, 3, 1000));
  EXPECT_EQ(*vp::desenfocar_mascara(m, 3, 3, kMax), Bytes(9, 63));
  Bytes lleno(9, 255);
  EXPECT_EQ(*vp::desenfocar_mascara(lleno, 3, 3, kMax), lleno);
  EXPECT_EQ(*vp::morfologia_mascara(m, 3, 3, kMax), lleno);
  EXPECT_EQ(*vp::morfologia_mascara(m, 3, 3, kMin), Bytes(9, 0));
}

TEST(Morfologia, CrecerYEncoger) {
  const Bytes bloque = dibujo({".....", ".###.", ".###.", ".###.", "....."});
  EXPECT_EQ(*vp::morfologia_mascara(bloque, 5, 5, -1), dibujo({".....", ".....", "..#..", ".....", "....."}));
  const Bytes punto = dibujo({".....", ".....", "..#..", ".....", "....."});
  EXPECT_EQ(*vp::morfologia_mascara(punto, 5, 5, 1), bloque);
  // The structuring element is a square, and the clamped border repeats edge bytes.
  EXPECT_EQ(*vp::morfologia_mascara(punto, 5, 5, 2), Bytes(25, 255));
  const Bytes esquina = dibujo({"##...", "##...", ".....", ".....", "....."});
  EXPECT_EQ(*vp::morfologia_mascara(esquina, 5, 5, -1), dibujo({"#....", ".....", ".....", ".....", "....."}));
  EXPECT_EQ(*vp::morfologia_mascara(bloque, 5, 5, 0), bloque);
  EXPECT_FALSE(vp::morfologia_mascara(bloque, 5, 6, 1));
}

TEST(Lazo, PoligonoPorParidad) {
  using P = std::pair<std::int32_t, std::int32_t>;
  const std::vector<P> triangulo = {{0, 0}, {10, 0}, {0, 10}};
  const Bytes m = *vp::poligono_a_mascara(triangulo, 12, 12);
  // Row y spans columns 0 .. floor(9.5 - y): crossings at x = 0 and x = 10 - (y + 0.5).
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(m[y * 12 + x], (y < 10 && x <= 9 - y) ? 255 : 0) << x << "," << y;
  // Fewer than three points, or no rows, select nothing.
  const std::vector<P> dos = {{0, 0}, {5, 5}};
  EXPECT_EQ(*vp::poligono_a_mascara(dos, 6, 6), Bytes(36, 0));
  EXPECT_TRUE(vp::poligono_a_mascara(triangulo, 6, 0)->empty());
  // Even-odd: a square inside a square (one path, crossing back) leaves a hole.
  const std::vector<P> anillo = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}};
  const Bytes a = *vp::poligono_a_mascara(anillo, 7, 7);
  EXPECT_EQ(a[3 * 7 + 1], 255);
  EXPECT_EQ(a[3 * 7 + 3], 0);
  // Coordinates at the ends of the range clamp to the canvas.
  const std::vector<P> enorme = {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}};
  EXPECT_EQ(*vp::poligono_a_mascara(enorme, 4, 3), Bytes(12, 255));
  EXPECT_FALSE(vp::poligono_a_mascara(triangulo, 0xffffffffu, 0xffffffffu));
}

TEST(RellenoMascara, RegionYAusencias) {
  const Bytes m = {0, 0, 200, 5, 0, 10, 200, 0, 200, 200, 200, 0};  // 4 x 3
  auto r = vp::flood_fill_mascara(m, 4, 3, 0, 0, 99, 5, {});
  ASSERT_TRUE(r && r->has_value());
  EXPECT_EQ(**r, (Bytes{99, 99, 200, 5, 99, 10, 200, 0, 200, 200, 200, 0}));  // the 200 wall stops it
  EXPECT_EQ(*vp::flood_fill_mascara(m, 4, 3, 2, 0, 200, 0, {}), std::nullopt);  // already valor
  EXPECT_EQ(*vp::flood_fill_mascara(m, 4, 3, 0, 0, 99, 5, vp::Rectangulo{1, 0, 4, 3}), std::nullopt);
  auto c = vp::flood_fill_mascara(m, 4, 3, 1, 0, 99, 5, vp::Rectangulo{1, 0, 2, 2});
  EXPECT_EQ(**c, (Bytes{0, 99, 200, 5, 0, 10, 200, 0, 200, 200, 200, 0}));
  EXPECT_FALSE(vp::flood_fill_mascara(m, 4, 4, 0, 0, 99, 5, {}));
}

TEST(DiscoMascara, DuroYSuave) {
  // valor 0 with hardness 1 clears exactly the disc.
  Bytes m(11 * 11, 255);
  ASSERT_TRUE(vp::estampar_disco_mascara(m, 11, 11, 5, 5, 3, 0, 1.0f, {}));
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x)
      EXPECT_EQ(m[y * 11 + x], ((x - 5) * (x - 5) + (y - 5) * (y - 5) <= 9) ? 0 : 255);
  // Hardness 0: the centre reaches valor, the rim (dist == r) is untouched, between a blend.
  Bytes s(11 * 11, 255);
  ASSERT_TRUE(vp::estampar_disco_mascara(s, 11, 11, 5, 5, 4, 0, 0.0f, {}));
  EXPECT_EQ(s[5 * 11 + 5], 0);
  EXPECT_EQ(s[5 * 11 + 9], 255);
  EXPECT_EQ(s[5 * 11 + 7], 128);  // c = 0.5: round(0.5 * -255 + 255) = 128
  EXPECT_EQ(s[5 * 11 + 6], 64);   // c = 0.75: 63.75 rounds to 64
  // Adding to a selection moves bytes up towards 255.
  Bytes a(5 * 5, 100);
  ASSERT_TRUE(vp::estampar_disco_mascara(a, 5, 5, 2, 2, 2, 255, 0.5f, {}));
  EXPECT_EQ(a[2 * 5 + 2], 255);
  EXPECT_EQ(a[2 * 5 + 3], 255);  // dist 1 <= r_in 1
  EXPECT_EQ(a[2 * 5 + 4], 100);  // rim
  // Radius 0 sets the centre; negative radii and empty clips do nothing.
  Bytes z(9, 7);
  ASSERT_TRUE(vp::estampar_disco_mascara(z, 3, 3, 1, 1, 0, 200, 0.0f, {}));
  EXPECT_EQ(z, (Bytes{7, 7, 7, 7, 200, 7, 7, 7, 7}));
  ASSERT_TRUE(vp::estampar_disco_mascara(z, 3, 3, 1, 1, -1, 0, 1.0f, {}));
  ASSERT_TRUE(vp::estampar_disco_mascara(z, 3, 3, 1, 1, 5, 0, 1.0f, vp::Rectangulo{2, 0, 2, 3}));
  ASSERT_TRUE(vp::estampar_disco_mascara(z, 3, 3, kMin, kMax, kMax, 0, 0.5f, {}));
  EXPECT_EQ(z, (Bytes{7, 7, 7, 7, 200, 7, 7, 7, 7}));
  ASSERT_TRUE(vp::estampar_disco_mascara(z, 3, 3, 1, 1, 1, 9, 1.0f, vp::Rectangulo{1, 1, 9, 9}));
  EXPECT_EQ(z, (Bytes{7, 7, 7, 7, 9, 9, 7, 9, 7}));
  EXPECT_FALSE(vp::estampar_disco_mascara(z, 3, 4, 1, 1, 1, 9, 1.0f, {}));
}

TEST(DiscoMascara, TrazoIgualADabsUnoAUno) {
  std::mt19937 azar(11);
  auto entre = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(azar); };
  for (int n = 0; n < 200; ++n) {
    const std::uint32_t w = entre(1, 16), h = entre(1, 16);
    const int x0 = entre(-100, 100), y0 = entre(-100, 100), x1 = entre(-100, 100), y1 = entre(-100, 100);
    const int radio = entre(-1, 4);
    const float dureza = entre(0, 1) ? 1.0f : 0.3f;
    const std::uint8_t valor = static_cast<std::uint8_t>(entre(0, 255));
    Bytes rapido(std::size_t{w} * h, 40), plano = rapido;
    ASSERT_TRUE(vp::trazar_linea_mascara(rapido, w, h, x0, y0, x1, y1, radio, valor, dureza, {}));
    std::int64_t pasos = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    if (pasos <= 1) pasos = 1;
    for (std::int64_t i = 0; i <= pasos; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(pasos);
      ASSERT_TRUE(vp::estampar_disco_mascara(
          plano, w, h, static_cast<std::int32_t>(x0 + std::lround(t * static_cast<float>(x1 - x0))),
          static_cast<std::int32_t>(y0 + std::lround(t * static_cast<float>(y1 - y0))), radio, valor, dureza, {}));
    }
    ASSERT_EQ(rapido, plano) << n;
  }
}

TEST(GradienteMascara, HaciaValor) {
  const Bytes m(8, 100);
  // From the centre of column 1 to the centre of column 5: t = (x - 1) / 4.
  EXPECT_EQ(*vp::rellenar_gradiente_mascara(m, 8, 1, 1.5f, 0.5f, 5.5f, 0.5f, 200, {}),
            (Bytes{200, 200, 175, 150, 125, 100, 100, 100}));
  EXPECT_EQ(*vp::rellenar_gradiente_mascara(m, 8, 1, 3, 0, 3, 0, 0, vp::Rectangulo{6, 0, 99, 1}),
            (Bytes{100, 100, 100, 100, 100, 100, 0, 0}));
  EXPECT_FALSE(vp::rellenar_gradiente_mascara(m, 8, 2, 0, 0, 1, 1, 0, {}));
}

}  // namespace
