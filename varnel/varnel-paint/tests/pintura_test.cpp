#include <cmath>
#include <cstdint>
#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "varnel_paint/pintura.h"

namespace vp = varnel_paint;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a buffer from a picture: one character per pixel, each mapped to a colour.
Bytes dibujo(const std::vector<std::string>& filas, std::map<char, vp::Rgba> colores) {
  Bytes b;
  for (const auto& fila : filas)
    for (char c : fila) {
      const auto& rgba = colores.at(c);
      b.insert(b.end(), rgba.begin(), rgba.end());
    }
  return b;
}

vp::Rgba pixel(const Bytes& b, std::uint32_t ancho, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * ancho + x) * 4;
  return {b[i], b[i + 1], b[i + 2], b[i + 3]};
}

const vp::Rgba kBlanco{255, 255, 255, 255};
const vp::Rgba kNegro{0, 0, 0, 255};
const vp::Rgba kGris{250, 250, 250, 255};  // 15 from white in the channel-sum metric
const vp::Rgba kRojo{255, 0, 0, 255};

const std::vector<std::string> kIslas = {
    "..#..",
    "..#..",
    "###.#",
    ".,...",
    "..#..",
};
const std::map<char, vp::Rgba> kPaleta = {{'.', kBlanco}, {',', kGris}, {'#', kNegro}};

TEST(Relleno, RegionConexaYTolerancia) {
  const Bytes b = dibujo(kIslas, kPaleta);
  struct Caso {
    std::uint32_t x, y, tolerancia;
    vp::Recorte recorte;
    std::vector<std::string> esperado;  // 'R' where the fill colour lands; absent when empty
  };
  const std::vector<Caso> casos = {
      // 4-connected white region, the grey pixel outside tolerance 0 stays.
      {0, 0, 0, {}, {"RR#..", "RR#..", "###.#", ".,...", "..#.."}},
      // Tolerance 15 lets the grey in; diagonal gaps never connect.
      {4, 4, 15, {}, {"..#RR", "..#RR", "###R#", "RRRRR", "RR#RR"}},
      // Tolerance 1020 floods everything connected through any colour.
      {0, 0, 1020, {}, {"RRRRR", "RRRRR", "RRRRR", "RRRRR", "RRRRR"}},
      // The clip stops the walk; pixels outside it are not reached.
      {3, 3, 15, vp::Rectangulo{0, 3, 4, 5}, {"..#..", "..#..", "###.#", "RRRR.", "RR#R."}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(testing::Message() << caso.x << "," << caso.y << " tol " << caso.tolerancia);
    auto r = vp::flood_fill(b, 5, 5, caso.x, caso.y, kRojo, caso.tolerancia, caso.recorte);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->has_value());
    for (std::uint32_t y = 0; y < 5; ++y)
      for (std::uint32_t x = 0; x < 5; ++x) {
        const char e = caso.esperado[y][x];
        EXPECT_EQ(pixel(**r, 5, x, y), e == 'R' ? kRojo : pixel(b, 5, x, y)) << x << "," << y;
      }
  }
}

TEST(Relleno, CasosSinResultado) {
  const Bytes b = dibujo(kIslas, kPaleta);
  // Filling a region that already has the colour changes nothing.
  EXPECT_EQ(*vp::flood_fill(b, 5, 5, 0, 0, kBlanco, 0, {}), std::nullopt);
  // Seeds outside the clip or the buffer.
  EXPECT_EQ(*vp::flood_fill(b, 5, 5, 0, 0, kRojo, 0, vp::Rectangulo{1, 1, 5, 5}), std::nullopt);
  EXPECT_EQ(*vp::flood_fill(b, 5, 5, 5, 0, kRojo, 0, {}), std::nullopt);
  EXPECT_EQ(*vp::flood_fill(b, 5, 5, 2, 2, kRojo, 0, vp::Rectangulo{2, 2, 2, 5}), std::nullopt);
  // Similarity is measured against the seed, not the neighbour it was reached from: a ramp
  // of steps of 10 stops at the first pixel more than 25 from the seed.
  Bytes rampa;
  for (int x = 0; x < 6; ++x) {
    const auto v = static_cast<std::uint8_t>(10 * x);
    rampa.insert(rampa.end(), {v, 0, 0, 255});
  }
  auto r = vp::flood_fill(rampa, 6, 1, 0, 0, {0, 0, 255, 255}, 25, {});
  for (std::uint32_t x = 0; x < 6; ++x)
    EXPECT_EQ(pixel(**r, 6, x, 0)[2], x <= 2 ? 255 : 0) << x;
  // Short slices are errors.
  EXPECT_FALSE(vp::flood_fill(std::span(b).first(99), 5, 5, 0, 0, kRojo, 0, {}));
  EXPECT_FALSE(vp::flood_fill(b, 5, 6, 0, 0, kRojo, 0, {}));
}

TEST(Relleno, GrandeSinRecursion) {
  // A serpentine one pixel wide: a recursive fill would nest once per pixel.
  const std::uint32_t w = 301, h = 301;
  Bytes b(std::size_t{w} * h * 4, 255);
  for (std::uint32_t y = 1; y < h; y += 2)
    for (std::uint32_t x = 0; x < w; ++x)
      if (!((y / 2) % 2 == 0 ? x == w - 1 : x == 0)) std::copy_n(kNegro.begin(), 4, &b[(std::size_t{y} * w + x) * 4]);
  auto r = vp::flood_fill(b, w, h, 0, 0, kRojo, 0, {});
  ASSERT_TRUE(r && r->has_value());
  EXPECT_EQ(pixel(**r, w, 0, h - 1), kRojo);
  EXPECT_EQ(pixel(**r, w, 5, 1), kNegro);
}

TEST(Varita, ContiguaYGlobal) {
  const Bytes b = dibujo(kIslas, kPaleta);
  auto contigua = vp::flood_mascara(b, 5, 5, 0, 0, 0);
  auto global = vp::mascara_por_color_global(b, 5, 5, 0, 0, 0);
  ASSERT_TRUE(contigua && contigua->has_value());
  ASSERT_TRUE(global && global->has_value());
  const char* conexa = "xx...xx...........................";
  for (std::size_t i = 0; i < 25; ++i) {
    EXPECT_EQ((**contigua)[i], conexa[i] == 'x' ? 255 : 0) << i;
    EXPECT_EQ((**global)[i], pixel(b, 5, i % 5, i / 5) == kBlanco ? 255 : 0) << i;
  }
  // The seed is always selected, even on a pixel unlike all its neighbours.
  auto sola = vp::flood_mascara(b, 5, 5, 1, 3, 0);
  EXPECT_EQ((**sola)[16], 255);
  EXPECT_EQ(std::count(sola->value().begin(), sola->value().end(), 255), 1);
  EXPECT_EQ(*vp::flood_mascara(b, 5, 5, 0, 5, 0), std::nullopt);
  EXPECT_EQ(*vp::mascara_por_color_global(b, 5, 5, 5, 0, 0), std::nullopt);
  EXPECT_FALSE(vp::mascara_por_color_global(std::span(b).first(10), 5, 5, 0, 0, 0));
}

TEST(Gradiente, ProyeccionSobreElSegmento) {
  const Bytes base(8 * 1 * 4, 0);
  // From the centre of pixel 1 to the centre of pixel 5: t = (x - 1) / 4.
  auto r = vp::rellenar_gradiente(base, 8, 1, 1.5f, 0.5f, 5.5f, 0.5f, {10, 20, 30, 200}, {});
  ASSERT_TRUE(r);
  const std::uint8_t alfas[8] = {200, 200, 150, 100, 50, 0, 0, 0};
  for (std::uint32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(pixel(*r, 8, x, 0)[3], alfas[x]) << x;
    if (alfas[x]) {
      EXPECT_EQ(pixel(*r, 8, x, 0)[0], 10);
    }
  }
  // Coinciding points give the whole clip the colour at its own alpha, and nothing outside.
  const Bytes fondo(4 * 3 * 4, 0);
  auto p = vp::rellenar_gradiente(fondo, 4, 3, 2, 2, 2, 2, {1, 2, 3, 77}, vp::Rectangulo{1, 1, 9, 9});
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(pixel(*p, 4, x, y), ((x >= 1 && y >= 1) ? vp::Rgba{1, 2, 3, 77} : vp::Rgba{0, 0, 0, 0}));
  // NaN positions give alpha 0 everywhere: nothing changes. A short slice is an error.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(*vp::rellenar_gradiente(fondo, 4, 3, nan, 0, 1, 1, {1, 2, 3, 255}, {}), fondo);
  EXPECT_FALSE(vp::rellenar_gradiente(fondo, 4, 4, 0, 0, 1, 1, {1, 2, 3, 255}, {}));
}

TEST(Blit, RecortaYCompone) {
  const Bytes base = *vp::buffer_relleno(4, 2, {0, 0, 0, 255});
  // A 8 x 1 source: columns k get red k*30, alpha 255 except column 6 (transparent).
  Bytes origen;
  for (int k = 0; k < 8; ++k)
    origen.insert(origen.end(), {static_cast<std::uint8_t>(k * 30), 0, 0, static_cast<std::uint8_t>(k == 6 ? 0 : 255)});
  auto r = vp::blit_alpha_sobre(base, 4, 2, origen, 8, 1, -5, 1);
  ASSERT_TRUE(r);
  // dx = -5 drops the first five source columns; column 6 is transparent and leaves the base.
  EXPECT_EQ(pixel(*r, 4, 0, 1), (vp::Rgba{150, 0, 0, 255}));
  EXPECT_EQ(pixel(*r, 4, 1, 1), (vp::Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(*r, 4, 2, 1), (vp::Rgba{210, 0, 0, 255}));
  EXPECT_EQ(pixel(*r, 4, 3, 1), (vp::Rgba{0, 0, 0, 255}));
  for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel(*r, 4, x, 0), (vp::Rgba{0, 0, 0, 255}));
  // Translucent over translucent uses the source-over rule.
  const Bytes medio = *vp::buffer_relleno(1, 1, {0, 0, 200, 128});
  const Bytes rojo = *vp::buffer_relleno(1, 1, {255, 0, 0, 128});
  EXPECT_EQ(*vp::blit_alpha_sobre(medio, 1, 1, rojo, 1, 1, 0, 0), (Bytes{170, 0, 65, 191}));
  // Far off the canvas in any direction, and short slices.
  const auto mn = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(*vp::blit_alpha_sobre(base, 4, 2, origen, 8, 1, mn, mn), base);
  EXPECT_EQ(*vp::blit_alpha_sobre(base, 4, 2, origen, 8, 1, 4, 0), base);
  EXPECT_FALSE(vp::blit_alpha_sobre(base, 4, 2, origen, 8, 2, 0, 0));
  EXPECT_FALSE(vp::blit_alpha_sobre(base, 4, 3, origen, 8, 1, 0, 0));
}

TEST(Transformar, IdentidadEscalaYLargo) {
  std::mt19937 azar(3);
  Bytes b(5 * 4 * 4);
  for (auto& v : b) v = static_cast<std::uint8_t>(azar());
  EXPECT_EQ(vp::transformar_afin(b, 5, 4, 0, 0, 1, 1, 0, 0, 0), b);
  // A whole-pixel translation moves pixels exactly.
  const Bytes t = vp::transformar_afin(b, 5, 4, 0, 0, 1, 1, 0, 1, 2);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 5; ++x)
      EXPECT_EQ(pixel(t, 5, x, y), ((x >= 1 && y >= 2) ? pixel(b, 5, x - 1, y - 2) : vp::Rgba{0, 0, 0, 0}));
  // A half turn about the centre maps (x, y) to (4 - x, 3 - y).
  const Bytes g = vp::transformar_afin(b, 5, 4, 2.5, 2, 1, 1, std::numbers::pi, 0, 0);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) EXPECT_EQ(pixel(g, 5, x, y), pixel(b, 5, 4 - x, 3 - y));
  // Scale 0 behaves as 0.001 with the sign of the scale; -0.0 counts as zero.
  EXPECT_EQ(vp::transformar_afin(b, 5, 4, 1, 1, 0, 1, 0, 0, 0), vp::transformar_afin(b, 5, 4, 1, 1, 0.001, 1, 0, 0, 0));
  EXPECT_EQ(vp::transformar_afin(b, 5, 4, 1, 1, -0.0, 1, 0, 0, 0), vp::transformar_afin(b, 5, 4, 1, 1, 0.001, 1, 0, 0, 0));
  EXPECT_EQ(vp::transformar_afin(b, 5, 4, 1, 1, -0.0004, 1, 0, 0, 0), vp::transformar_afin(b, 5, 4, 1, 1, -0.001, 1, 0, 0, 0));
  // Bilinear sampling on straight values: half a pixel over transparency halves every channel.
  const Bytes uno = *vp::buffer_relleno(1, 1, {200, 100, 51, 255});
  EXPECT_EQ(vp::transformar_afin(uno, 1, 1, 0, 0, 1, 1, 0, 0.5, 0), (Bytes{100, 50, 26, 128}));
  // Length mismatch and empty sizes give zeros of the input's length; NaN gives zeros too.
  EXPECT_EQ(vp::transformar_afin(std::span(b).first(79), 5, 4, 0, 0, 1, 1, 0, 0, 0), Bytes(79, 0));
  EXPECT_EQ(vp::transformar_afin(b, 4, 5, 0, 0, 1, 1, 0, 0, 0), b);
  EXPECT_EQ(vp::transformar_afin(b, 0, 20, 0, 0, 1, 1, 0, 0, 0), Bytes(80, 0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(vp::transformar_afin(b, 5, 4, nan, 0, 1, 1, 0, 0, 0), Bytes(80, 0));
  EXPECT_EQ(vp::transformar_afin(b, 5, 4, 0, 0, 1, 1, 0, inf, -inf), Bytes(80, 0));
  EXPECT_EQ(vp::transformar_afin(b, 5, 4, 0, 0, 1e-300, 1e-300, 0, 1e300, 0), Bytes(80, 0));
}

TEST(Relleno, BufferSolido) {
  EXPECT_EQ(*vp::buffer_relleno(2, 1, {1, 2, 3, 4}), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_TRUE(vp::buffer_relleno(0, 7, {1, 2, 3, 4})->empty());
  EXPECT_FALSE(vp::buffer_relleno(0xffffffffu, 0xffffffffu, {}));
}

}  // namespace
