/*
 * Tests the per-pixel colour adjustments, checking exact output bytes and alpha handling.
 * ajustar_rgb_inplace applies an OpLocal to an RGBA8 buffer in place. The tests also cover the HSL
 * conversions it relies on, the 256-entry curve tables built from control points, and
 * aplicar_ajuste, which blends an adjustment onto a float pixel through opacity, mask and clip
 * factors. The fixed-seed random buffer from aleatorio makes each run see the same bytes.
 */
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "varnel_render/compositor.h"
#include "varnel_render/pixel.h"

namespace {

using namespace varnel_render;
using namespace varnel_render::pixel;
using varnel_core::capa::OpLocal;

// Each byte is the low 8 bits of one mt19937 output, so the same seed always gives the same
// buffer.
std::vector<std::uint8_t> aleatorio(std::size_t n, std::uint32_t semilla) {
  std::mt19937 rng(semilla);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

TEST(Ajustes, IdentitiesAndFixedPoints) {
  // This is 2003 bytes: 500 whole RGBA pixels plus 3 extra bytes.
  const auto original = aleatorio(4 * 500 + 3, 1);  // a trailing partial pixel stays
  struct Caso {
    const char* nombre;
    OpLocal op;
  };
  // Each of these parameter sets is expected to leave the bytes unchanged; hue 360 is one full
  // turn.
  for (const Caso& c : std::vector<Caso>{{"brightness 0", OpLocal::Brillo{0.0f}},
                                         {"contrast 1", OpLocal::Contraste{1.0f}},
                                         {"levels 0 1 1", OpLocal::Niveles{0.0f, 1.0f, 1.0f}},
                                         {"identity curve", OpLocal::curvas_identidad()},
                                         {"hue 0", OpLocal::Tonalidad{0.0f}},
                                         {"hue 360", OpLocal::Tonalidad{360.0f}}}) {
    SCOPED_TRACE(c.nombre);
    auto b = original;
    EXPECT_TRUE(ajustar_rgb_inplace(b, c.op));
    if (std::holds_alternative<OpLocal::Tonalidad>(c.op)) {
      // HSL round trips move a channel by at most one step.
      for (std::size_t i = 0; i < b.size(); ++i) ASSERT_LE(std::abs(b[i] - original[i]), 1) << i;
    } else {
      EXPECT_EQ(b, original);
    }
  }
  auto b = original;
  EXPECT_TRUE(ajustar_rgb_inplace(b, OpLocal::Invertir{}));
  // The condition i+3<size stops at index 1999, so only the 500 whole pixels are checked: colour
  // bytes become 255-x and alpha bytes keep their value.
  for (std::size_t i = 0; i + 3 < b.size(); ++i) {
    ASSERT_EQ(b[i], i % 4 == 3 ? original[i] : 255 - original[i]);
  }
  EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 3, b.end()), std::vector<std::uint8_t>(original.end() - 3, original.end()));
  // Inverting twice restores the original, extra bytes included.
  ajustar_rgb_inplace(b, OpLocal::Invertir{});
  EXPECT_EQ(b, original);

  std::vector<std::uint8_t> vacio;
  // An empty buffer still counts as success.
  EXPECT_TRUE(ajustar_rgb_inplace(vacio, OpLocal::Invertir{}));
  for (const OpLocal& op : {OpLocal{OpLocal::Blur{3}}, OpLocal{OpLocal::Opacidad{0.5f}},
                            OpLocal{OpLocal::EspejarHorizontal{}}, OpLocal{OpLocal::EspejarVertical{}}}) {
    auto c = original;
    // Blur, opacity and the mirrors are not per-pixel colour operations: they are refused with
    // false and the buffer is left untouched.
    EXPECT_FALSE(ajustar_rgb_inplace(c, op));
    EXPECT_EQ(c, original);
  }
}

TEST(Ajustes, ContrastLevelsAndSaturation) {
  std::vector<std::uint8_t> rampa;
  // Builds 256 grey pixels with value i in every colour channel and alpha 77.
  for (int i = 0; i < 256; ++i) rampa.insert(rampa.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 77});
  auto b = rampa;
  ajustar_rgb_inplace(b, OpLocal::Contraste{0.0f});
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], i % 4 == 3 ? 77 : 128);

  b = rampa;
  // With black and white both at 0.5, the result is a threshold. 127/255 is about 0.498, so it
  // maps to 0, and 128/255 is about 0.502, so it maps to 255.
  ajustar_rgb_inplace(b, OpLocal::Niveles{0.5f, 0.5f, 1.0f});
  for (int i = 0; i < 256; ++i) ASSERT_EQ(b[4 * i], i <= 127 ? 0 : 255) << i;
  b = rampa;
  ajustar_rgb_inplace(b, OpLocal::Niveles{0.0f, 1.0f, 0.0f});  // gamma 0 means no gamma
  EXPECT_EQ(b, rampa);
  b = rampa;
  ajustar_rgb_inplace(b, OpLocal::Niveles{0.0f, 1.0f, 2.0f});  // sqrt(64/255) = 0.50097 -> 128
  EXPECT_EQ(b[4 * 64], 128);

  // Greys are unchanged by any saturation factor.
  b = rampa;
  ajustar_rgb_inplace(b, OpLocal::Saturacion{3.0f});
  EXPECT_EQ(b, rampa);
  // Factor 0: grey at the pixel's HSL lightness.
  std::vector<std::uint8_t> color = {255, 0, 0, 9, 200, 100, 50, 255, 10, 20, 250, 0};
  ajustar_rgb_inplace(color, OpLocal::Saturacion{0.0f});
  // Lightness is (max+min)/2. Red gives 255/2=127.5, which rounds to 128; (200,100,50) gives 125;
  // (10,20,250) gives 130. Alpha is kept, including 0.
  EXPECT_EQ(color, (std::vector<std::uint8_t>{128, 128, 128, 9, 125, 125, 125, 255, 130, 130, 130, 0}));
}

TEST(Ajustes, HslConversions) {
  struct Caso {
    float h, s, l;
    std::array<std::uint8_t, 3> rgb;
  };
  // Worked case for the last row: q = l+s-l*s = 0.875, giving 223, and p = 2l-q = 0.625, giving
  // 159. The grey row is 0.25*255=63.75, which rounds to 64.
  for (const Caso& c : std::vector<Caso>{{0.0f, 1.0f, 0.5f, {255, 0, 0}},
                                         {1.0f / 3.0f, 1.0f, 0.5f, {0, 255, 0}},
                                         {2.0f / 3.0f, 1.0f, 0.5f, {0, 0, 255}},
                                         {0.5f, 0.0f, 0.25f, {64, 64, 64}},
                                         {1.0f / 6.0f, 1.0f, 0.25f, {128, 128, 0}},
                                         {0.0f, 0.5f, 0.75f, {223, 159, 159}}}) {
    SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.l);
    EXPECT_EQ(hsl_a_rgb(c.h, c.s, c.l), c.rgb);
  }
  // Pure blue sits at four sixths of the turn, with full saturation and mid lightness.
  const Hsl azul = rgb_a_hsl(0, 0, 255);
  EXPECT_FLOAT_EQ(azul.h, 4.0f / 6.0f);
  EXPECT_FLOAT_EQ(azul.s, 1.0f);
  EXPECT_FLOAT_EQ(azul.l, 0.5f);
  // Blue above red: g < b adds a full turn before dividing.
  EXPECT_FLOAT_EQ(rgb_a_hsl(255, 0, 128).h, ((0.0f - 128.0f / 255.0f) / 1.0f + 6.0f) / 6.0f);
}

TEST(Ajustes, CurveTables) {
  std::array<std::uint8_t, 256> identidad;
  for (int i = 0; i < 256; ++i) identidad[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  struct Caso {
    const char* nombre;
    std::vector<std::pair<float, float>> puntos;
  };
  // Every one of these point lists must give the identity table.
  for (const Caso& c : std::vector<Caso>{{"empty", {}},
                                         {"one point", {{0.3f, 0.9f}}},
                                         {"one shared x", {{0.4f, 0.1f}, {0.4f, 0.9f}, {0.4000001f, 0.5f}}},
                                         {"identity", {{0, 0}, {1, 1}}},
                                         {"identity with a point above 1", {{0, 0}, {1.5f, 3.0f}}}}) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(lut_curva(c.puntos), identidad);
  }
  const std::vector<std::pair<float, float>> ordenados = {{0.0f, 0.1f}, {0.3f, 0.5f}, {0.7f, 0.6f}, {1.0f, 0.95f}};
  const std::vector<std::pair<float, float>> invertidos(ordenados.rbegin(), ordenados.rend());
  // Point order does not matter: reversed input gives the same table.
  EXPECT_EQ(lut_curva(invertidos), lut_curva(ordenados));
  const auto t = lut_curva(ordenados);
  EXPECT_EQ(t[0], 26);    // round(0.1 * 255)
  EXPECT_EQ(t[255], 242);  // round(0.95 * 255)

  const auto saturada = lut_curva({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}});
  // A curve that reaches 1 at x=0.5 and stays there must never decrease.
  for (int i = 1; i < 256; ++i) ASSERT_GE(saturada[static_cast<std::size_t>(i)], saturada[static_cast<std::size_t>(i) - 1]) << i;
  EXPECT_EQ(saturada[255], 255);
  // Index 128 is about x=0.502, past the 0.5 point, so it is already at the top.
  EXPECT_EQ(saturada[128], 255);

  // Outside the points' x range the end values hold.
  const auto corta = lut_curva({{0.25f, 0.2f}, {0.75f, 0.8f}});
  // The value 0.2*255 gives 51 and 0.8*255 gives 204.
  EXPECT_EQ(corta[0], 51);
  EXPECT_EQ(corta[255], 204);

  // A NaN coordinate is 0, wherever it stands in the list.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto con_nan = lut_curva({{0.5f, 0.5f}, {nan, nan}, {1.0f, 0.9f}});
  EXPECT_EQ(con_nan, lut_curva({{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.9f}}));
  EXPECT_EQ(lut_curva({{nan, 0.2f}, {0.5f, nan}, {1.0f, 1.0f}}), lut_curva({{0.0f, 0.2f}, {0.5f, 0.0f}, {1.0f, 1.0f}}));
  // With the NaN point taken as (0,0), the table starts at 0.
  EXPECT_EQ(con_nan[0], 0);

  auto b = std::vector<std::uint8_t>{0, 128, 255, 7};
  // The same table applies to R, G and B; alpha 7 is left alone.
  ajustar_rgb_inplace(b, OpLocal::Curvas{ordenados});
  EXPECT_EQ(b, (std::vector<std::uint8_t>{t[0], t[128], t[255], 7}));
}

TEST(AplicarAjuste, MixesRoundedAdjustmentOntoUnroundedComposite) {
  // One pixel at 0.3: rounds to 77 (76.5 up), inverted 178.
  const std::array<float, 4> base = {0.3f, 0.3f, 0.3f, 0.6f};
  std::array<float, 4> lleno = base;
  // Opacity 1 with no mask and no clip replaces the colour with the rounded, inverted value; alpha
  // 0.6 is untouched.
  aplicar_ajuste(lleno, OpLocal::Invertir{}, 1.0f, std::nullopt, std::nullopt);
  EXPECT_EQ(lleno, (std::array<float, 4>{178.0f / 255.0f, 178.0f / 255.0f, 178.0f / 255.0f, 0.6f}));
  std::array<float, 4> mezcla = base;
  const std::array<std::uint8_t, 1> mascara = {51};
  const std::array<float, 1> clip = {0.5f};
  aplicar_ajuste(mezcla, OpLocal::Invertir{}, 0.8f, mascara, clip);
  // The blend factor is mask/255 × opacity × clip, here 0.2×0.8×0.5 = 0.08. It mixes the rounded
  // result with the unrounded 0.3.
  const float f = 51.0f / 255.0f * 0.8f * 0.5f;
  EXPECT_FLOAT_EQ(mezcla[0], 178.0f / 255.0f * f + 0.3f * (1.0f - f));
  EXPECT_EQ(mezcla[3], 0.6f);
  // Zero opacity under a full mask, or a zero mask under full opacity, gives factor 0 and leaves
  // the pixel exactly as it was.
  for (const auto& [opacidad, valor] : {std::pair{0.0f, std::uint8_t{255}}, std::pair{1.0f, std::uint8_t{0}}}) {
    std::array<float, 4> sin_cambio = base;
    const std::array<std::uint8_t, 1> m = {valor};
    aplicar_ajuste(sin_cambio, OpLocal::Invertir{}, opacidad, m, std::nullopt);
    EXPECT_EQ(sin_cambio, base);
  }
}

}  // namespace
