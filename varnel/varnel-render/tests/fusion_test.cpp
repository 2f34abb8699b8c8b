#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/numeric.h"
#include "varnel_render/compositor.h"
#include "varnel_render/fusion.h"

namespace {

using namespace varnel_render;
using varnel_core::capa::Capa;

constexpr float E = kEps;
constexpr float UNO_MENOS_E = 1.0f - kEps;  // 0.99999988

// Each separable mode at points reaching each branch and threshold, values worked by hand.
TEST(Fusion, SeparableBranchesAndThresholds) {
  struct Caso {
    ModoFusion modo;
    float s, d, esperado;
  };
  const std::vector<Caso> casos = {
      {ModoFusion::Normal, 0.25f, 0.75f, 0.25f},
      {ModoFusion::Multiplicar, 0.5f, 0.5f, 0.25f},
      {ModoFusion::Multiplicar, 0.5f, 0.0f, 0.0f},  // over empty: black
      {ModoFusion::Pantalla, 0.5f, 0.5f, 0.75f},
      {ModoFusion::Superponer, 0.5f, 0.25f, 0.25f},    // d < 0.5: 2sd
      {ModoFusion::Superponer, 0.5f, 0.5f, 0.5f},      // d = 0.5 takes the screen side: 1 - 2(0.5)(0.5)
      {ModoFusion::Superponer, 0.25f, 0.75f, 0.625f},  // 1 - 2(0.75)(0.25)
      {ModoFusion::Aclarar, 0.25f, 0.75f, 0.75f},
      {ModoFusion::Oscurecer, 0.25f, 0.75f, 0.25f},
      {ModoFusion::Diferencia, 0.25f, 0.75f, 0.5f},
      {ModoFusion::Aditivo, 0.75f, 0.5f, 1.0f},
      {ModoFusion::SubExpQuemado, 0.0f, 0.5f, 0.0f},
      {ModoFusion::SubExpQuemado, E, 0.5f, 0.0f},  // s <= EPS
      {ModoFusion::SubExpQuemado, 0.5f, 0.75f, 0.5f},
      {ModoFusion::SubExpQuemado, 0.5f, 0.25f, 0.0f},  // clamped from -0.5
      {ModoFusion::SubLinealQuemado, 0.75f, 0.5f, 0.25f},
      {ModoFusion::SubLinealQuemado, 0.25f, 0.5f, 0.0f},
      {ModoFusion::SobreExpAclarado, 1.0f, 0.0f, 1.0f},
      {ModoFusion::SobreExpAclarado, UNO_MENOS_E, 0.0f, 1.0f},  // s >= 1 - EPS
      {ModoFusion::SobreExpAclarado, 0.5f, 0.25f, 0.5f},
      {ModoFusion::SobreExpAclarado, 0.5f, 0.75f, 1.0f},  // clamped from 1.5
      {ModoFusion::LuzFuerte, 0.25f, 0.5f, 0.25f},
      {ModoFusion::LuzFuerte, 0.5f, 0.5f, 0.5f},  // s = 0.5 takes the screen side
      {ModoFusion::LuzFuerte, 0.75f, 0.5f, 0.75f},
      {ModoFusion::LuzSuave, 0.25f, 0.5f, 0.375f},  // 0.5 - 0.5 * 0.5 * 0.5
      {ModoFusion::LuzSuave, 0.5f, 0.5f, 0.5f},     // s = 0.5: the darkening side with factor 0
      {ModoFusion::LuzSuave, 1.0f, 0.25f, 0.5f},  // d <= 0.25: g = ((4 - 12) * 0.25 + 4) * 0.25
      {ModoFusion::LuzSuave, 1.0f, 0.0625f, 0.0625f + (((16.0f * 0.0625f - 12.0f) * 0.0625f + 4.0f) * 0.0625f - 0.0625f)},
      {ModoFusion::LuzSuave, 0.75f, 0.5625f, 0.5625f + 0.5f * (0.75f - 0.5625f)},  // d > 0.25: sqrt
      {ModoFusion::LuzViva, 0.0f, 0.5f, 0.0f},  // t = 0 <= EPS
      {ModoFusion::LuzViva, 0.25f, 0.75f, 0.5f},  // t = 0.5: 1 - 0.25 / 0.5
      {ModoFusion::LuzViva, 0.5f, 0.25f, 0.25f},  // s = 0.5 -> t = 0: d / 1
      {ModoFusion::LuzViva, 1.0f, 0.0f, 1.0f},  // t = 1 >= 1 - EPS
      {ModoFusion::LuzViva, 0.75f, 0.25f, 0.5f},  // t = 0.5: 0.25 / 0.5
      {ModoFusion::LuzLineal, 0.75f, 0.25f, 0.75f},
      {ModoFusion::LuzLineal, 0.25f, 0.25f, 0.0f},
      {ModoFusion::LuzPunto, 0.25f, 0.75f, 0.5f},   // min(d, 2s)
      {ModoFusion::LuzPunto, 0.75f, 0.25f, 0.5f},   // max(d, 2s - 1)
      {ModoFusion::LuzPunto, 0.5f, 0.25f, 0.25f},   // s = 0.5: max(0.25, 0)
      {ModoFusion::MezclaDura, 0.25f, 0.75f, 1.0f},  // s + d exactly 1
      {ModoFusion::MezclaDura, 0.25f, 0.5f, 0.0f},
      {ModoFusion::Exclusion, 0.5f, 0.5f, 0.5f},
      {ModoFusion::Exclusion, 1.0f, 1.0f, 0.0f},
      {ModoFusion::Resta, 0.75f, 0.5f, 0.0f},
      {ModoFusion::Resta, 0.25f, 0.5f, 0.25f},
      {ModoFusion::Division, 0.0f, 0.5f, 1.0f},
      {ModoFusion::Division, E, 0.0f, 1.0f},  // s <= EPS
      {ModoFusion::Division, 0.5f, 0.25f, 0.5f},
      {ModoFusion::Division, 0.25f, 0.5f, 1.0f},  // clamped from 2
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.modo) << " s=" << c.s << " d=" << c.d);
    EXPECT_FLOAT_EQ(mezclar_canal(c.modo, c.s, c.d), c.esperado);
  }
  // Just above the thresholds the formula runs.
  EXPECT_GT(mezclar_canal(ModoFusion::Division, 2 * E, 0.0f), -1.0f);
  EXPECT_EQ(mezclar_canal(ModoFusion::Division, 2 * E, 0.0f), 0.0f);
  EXPECT_EQ(mezclar_canal(ModoFusion::SubExpQuemado, 2 * E, 1.0f), 1.0f);
  EXPECT_EQ(mezclar_canal(ModoFusion::SobreExpAclarado, 1.0f - 2 * E, 0.0f), 0.0f);
}

TEST(Fusion, ColourModesTiesAndClipColor) {
  struct Caso {
    const char* nombre;
    ModoFusion modo;
    Rgb s, d, esperado;
  };
  const std::vector<Caso> casos = {
      // Grey source: SetSat of a grey gives 0, SetLum restores d's luminosity as grey.
      {"hue of a grey", ModoFusion::HslTono, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.3f}},
      // Lum(d) = 0.5 grey; SetSat(s = pure red, 0) = 0; -> grey 0.5.
      {"saturation of a grey dest", ModoFusion::HslSaturacion, {1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      // SetLum((1, 0, 0), 0.5): +0.2 -> (1.2, 0.2, 0.2), L 0.5, x 1.2 > 1: k = 0.5 / 0.7.
      {"colour clips above 1", ModoFusion::HslColor, {1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f},
       {(1.2f - 0.5f) * (0.5f / 0.7f) + 0.5f, (0.2f - 0.5f) * (0.5f / 0.7f) + 0.5f, (0.2f - 0.5f) * (0.5f / 0.7f) + 0.5f}},
      // SetLum((0, 1, 1), 0.11): -0.59 -> (-0.59, 0.41, 0.41), n < 0: k = 0.11 / 0.7.
      {"luminosity clips below 0", ModoFusion::HslLuminosidad, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f},
       {0.0f, (0.41f - 0.11f) * (0.11f / 0.7f) + 0.11f, (0.41f - 0.11f) * (0.11f / 0.7f) + 0.11f}},
      {"darker colour: tie keeps d", ModoFusion::ColorMasOscuro, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      {"darker colour", ModoFusion::ColorMasOscuro, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
      {"lighter colour", ModoFusion::ColorMasClaro, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      {"lighter colour: tie keeps d", ModoFusion::ColorMasClaro, {0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f},
       {0.25f, 0.25f, 0.25f}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const Rgb r = mezclar_color(c.modo, c.s, c.d);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], c.esperado[k], 2e-6f) << "channel " << k;
  }
  // Stable order: ties keep R, G, B order, the later channel of a tie is mid/max.
  EXPECT_EQ(set_sat({0.2f, 0.2f, 0.6f}, 0.5f), (Rgb{0.0f, 0.0f, 0.5f}));
  EXPECT_EQ(set_sat({0.6f, 0.6f, 0.2f}, 0.5f), (Rgb{0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(set_sat({0.6f, 0.2f, 0.6f}, 0.5f), (Rgb{0.5f, 0.0f, 0.5f}));
  EXPECT_EQ(set_sat({0.3f, 0.3f, 0.3f}, 0.9f), (Rgb{0.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(lum({1.0f, 1.0f, 1.0f}), (0.3f + 0.59f) + 0.11f);
}

TEST(Fusion, DissolveThresholdIsSplitMix64) {
  // SplitMix64's first output from state 0 is 0xE220A8397B1DCDAF; pixel 1 with seed 0 is that draw.
  EXPECT_EQ(umbral_dissolve(0, 1), static_cast<float>(0xE220A8u) / 16777216.0f);
  EXPECT_EQ(umbral_dissolve(0x9E3779B97F4A7C15ull, 0), static_cast<float>(0xE220A8u) / 16777216.0f);
  Capa capa = Capa::raster("r", {});
  capa.id.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(semilla_dissolve(capa), 0x0807060504030201ull);
}

// Values that sit on or next to every threshold of the formulas.
float valor_sembrado(std::mt19937& rng) {
  static const float kEspeciales[] = {0.0f, E, 2 * E, 0.25f, 0.2499999f, 0.2500001f, 0.5f, 0.4999999f,
                                      0.5000001f, 0.75f, 1.0f - 2 * E, UNO_MENOS_E, 1.0f, 0.5f + E / 2};
  if (rng() % 3 == 0) return kEspeciales[rng() % std::size(kEspeciales)];
  if (rng() % 2 == 0) return static_cast<float>(rng() % 256) / 255.0f;
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
}

// (s, d) pairs on the branch points: EPS, 1 - EPS, s = 0.5, d = 0.5, d = 0.25, s + d = 1.
constexpr std::pair<float, float> kPares[] = {
    {E, 0.0f},   {E, 1.0f},        {2 * E, 0.5f},   {0.0f, 0.0f},       {UNO_MENOS_E, 0.0f}, {UNO_MENOS_E, 0.5f},
    {1.0f, 0.0f}, {1.0f - 2 * E, 0.0f}, {0.5f, 0.5f}, {0.5f, 0.25f},      {0.25f, 0.5f},       {0.75f, 0.25f},
    {0.75f, 0.2500001f}, {0.75f, 0.2499999f}, {0.3f, 0.7f}, {0.5f + E / 2, 0.0f}, {E / 2, 0.25f}, {0.5f, 0.0f},
    {0.4999999f, 1.0f}, {0.5000001f, 0.0f}};

bool mismos_bits(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Bit for bit, except that any NaN equals any NaN: when both operands of an
// operation are NaN the processor returns the first one's sign and payload,
// and the compiler may order the operands of a product or sum either way. No
// byte depends on it: a NaN rounds to 0 and fails every comparison.
bool mismos_bits_o_nan(std::span<const float> a, std::span<const float> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

// The optimised blend equals the reference bit for bit on every mode, with
// and without mask and clip, from float sources and from 8-bit rows read in place.
// The vector widths of the row kernels this processor can run.
std::vector<int> anchos_vector() {
  std::vector<int> bits;
  for (int b : {128, 256, 512}) {
    if (detalle::usar_vectores(b)) bits.push_back(b);
  }
  return bits;
}

// A processor that has a width gets its kernels checked: a dispatch that lost
// the 512- or 256-bit table would pass every comparison on the narrower ones.
TEST(Fusion, EveryWidthTheProcessorRunsIsChecked) {
  const std::vector<int> bits = anchos_vector();
  const auto probado = [&](int b) { return std::find(bits.begin(), bits.end(), b) != bits.end(); };
  EXPECT_TRUE(probado(128));
  EXPECT_EQ(probado(256), __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(probado(512), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                              __builtin_cpu_supports("avx512bw"));
  detalle::usar_vectores(bits.back());
}

// Rows whose pixels all take one side of a formula's branches (opaque
// destination, dark or light source, divide-by-zero guards), so the kernels'
// whole-vector shortcuts run beside the mixed rows.
void filas_uniformes(std::vector<float>& acc, std::vector<float>& fuente, std::uint32_t ancho, std::uint32_t alto,
                     std::mt19937& rng) {
  for (std::uint32_t y = 0; y < alto; ++y) {
    const std::uint32_t tipo = y % 6;
    for (std::size_t i = std::size_t{y} * ancho; i < std::size_t{y + 1} * ancho; ++i) {
      float* d = &acc[4 * i];
      float* s = &fuente[4 * i];
      if (tipo == 0) d[3] = 1.0f, s[3] = rng() % 4 ? 1.0f : s[3];  // opaque over opaque: no division
      if (tipo == 1) d[3] = 1.0f;
      for (int k = 0; k < 3; ++k) {
        if (tipo == 2) s[k] *= 0.5f;                 // every source channel below one half
        if (tipo == 3) s[k] = 0.5f + s[k] * 0.5f;    // every one at or above
        if (tipo == 4) s[k] = rng() % 2 ? 0.0f : E;  // every one at the zero guard
        if (tipo == 5) s[k] = rng() % 2 ? 1.0f : UNO_MENOS_E, d[k] *= 0.25f;
      }
    }
  }
}

TEST(Fusion, OptimisedPathEqualsReferenceOnEveryMode) {
  for (const int bits : anchos_vector()) {
  ASSERT_TRUE(detalle::usar_vectores(bits));
  std::mt19937 rng(1214);
  const std::uint32_t ancho = 37, alto = 19;  // odd width: vector loops have tails
  const Ventana canvas = Ventana::completa(ancho, alto);
  const Ventana region{3, 2, 34, 18, ancho, alto};
  const std::size_t n = region.pixeles();
  for (std::uint32_t modo = 0; modo < varnel_core::capa::kModosFusion; ++modo) {
    for (int variante = 0; variante < 10; ++variante) {
      SCOPED_TRACE(testing::Message() << bits << "-bit kernels, mode " << modo << " variant " << variante);
      Capa capa = Capa::raster("r", {});
      capa.modo = static_cast<ModoFusion>(modo);
      capa.opacidad = variante == 7 ? 1.5f : (variante % 2 ? 1.0f : valor_sembrado(rng));
      const bool con_mascara = variante & 2, con_clip = variante & 4;
      std::vector<float> acc(n * 4), fuente(n * 4), clip(n);
      for (float& v : acc) v = valor_sembrado(rng);
      for (std::size_t i = 0; i < n; ++i) {
        if (rng() % 5 == 0) acc[4 * i + 3] = 0.0f;  // empty destination
        if (rng() % 7 == 0) {
          // s + d = 1 exactly on one channel.
          acc[4 * i] = 0.25f;
        }
      }
      for (float& v : fuente) v = valor_sembrado(rng);
      for (std::size_t i = 0; i < n; ++i) {
        if (rng() % 7 == 0) fuente[4 * i] = 0.75f;
      }
      // Every third pixel puts a threshold pair on one channel with a visible source.
      for (std::size_t i = 0, k = 0; i < n; i += 3, ++k) {
        const auto& [s, d] = kPares[k % std::size(kPares)];
        const std::size_t canal = k / std::size(kPares) % 3;
        fuente[4 * i + canal] = s;
        acc[4 * i + canal] = d;
        fuente[4 * i + 3] = 1.0f;
      }
      if (variante >= 8) filas_uniformes(acc, fuente, region.ancho_region(), region.alto_region(), rng);
      for (float& v : clip) v = variante == 9 ? 1.0f : valor_sembrado(rng);
      std::vector<std::uint8_t> mascara(n);
      for (auto& b : mascara) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 255 * (rng() % 2) : rng());

      const auto m = con_mascara ? std::optional<std::span<const std::uint8_t>>(mascara) : std::nullopt;
      const auto c = con_clip ? std::optional<std::span<const float>>(clip) : std::nullopt;
      auto acc_ref = acc, acc_rapido = acc;
      const auto cov_ref = fundir_buffer_referencia(acc_ref, fuente, capa, m, c, region);
      const auto cov_rapido = fundir_buffer(acc_rapido, fuente, capa, m, c, region);
      EXPECT_TRUE(mismos_bits(acc_ref, acc_rapido));
      EXPECT_TRUE(mismos_bits(cov_ref, cov_rapido));

      // 8-bit source rows and mask rows read in place from canvas-sized buffers.
      std::vector<std::uint8_t> lienzo8(canvas.pixeles() * 4), mascara_lienzo(canvas.pixeles());
      for (auto& b : lienzo8) b = static_cast<std::uint8_t>(rng());
      for (auto& b : mascara_lienzo) b = static_cast<std::uint8_t>(rng());
      if (variante >= 8) {
        // Opaque and transparent source rows over opaque destination rows (the
        // whole-step shortcuts), some destination colours -0 or huge where those must not apply.
        for (std::uint32_t y = 0; y < alto; ++y) {
          for (std::uint32_t x = 0; x < ancho; ++x) {
            if (y % 3 != 2) lienzo8[(y * ancho + x) * 4 + 3] = y % 3 == 0 ? 255 : 0;
            if (y % 4 == 0) mascara_lienzo[y * ancho + x] = 255;
          }
        }
        for (std::size_t i = 0; i < n; ++i) {
          if (i / region.ancho_region() % 2 == 0) acc[4 * i + 3] = 1.0f;
        }
        for (std::size_t i = 0; i < n; i += 29) acc[4 * i + i % 3] = i % 2 ? -0.0f : (i % 4 ? INFINITY : NAN);
      }
      std::vector<float> fuente8(n * 4);
      std::vector<std::uint8_t> mascara_region(n);
      for (std::uint32_t y = region.y0, i = 0; y < region.y1; ++y) {
        for (std::uint32_t x = region.x0; x < region.x1; ++x, ++i) {
          for (int k = 0; k < 4; ++k) fuente8[4 * i + k] = static_cast<float>(lienzo8[(y * ancho + x) * 4 + k]) / 255.0f;
          mascara_region[i] = mascara_lienzo[y * ancho + x];
        }
      }
      auto acc_ref8 = acc, acc_rapido8 = acc;
      const auto m8 = con_mascara ? std::optional<std::span<const std::uint8_t>>(mascara_region) : std::nullopt;
      const auto cov_ref8 = fundir_buffer_referencia(acc_ref8, fuente8, capa, m8, c, region);
      detalle::Cobertura cov_rapido8;
      detalle::fundir_rgba8(
          acc_rapido8, lienzo8.data() + (region.y0 * ancho + region.x0) * 4, ancho * 4, capa,
          {con_mascara ? mascara_lienzo.data() + region.y0 * ancho + region.x0 : nullptr, ancho},
          con_clip ? clip.data() : nullptr, region, cov_rapido8);
      // The NaN and infinite destinations above give operations two NaN operands;
      // which one comes out depends on how the compiler ordered them (clang and GCC differ).
      EXPECT_TRUE(mismos_bits_o_nan(acc_ref8, acc_rapido8));
      EXPECT_TRUE(mismos_bits(cov_ref8, cov_rapido8));

      // Over a fresh accumulator taken as zeros without reading it (it holds garbage).
      if (capa.modo != ModoFusion::Disolver) {
        std::vector<float> ceros(n * 4, 0.0f), basura(n * 4, NAN);
        const auto cov_vacio_ref = fundir_buffer_referencia(ceros, fuente8, capa, m8, c, region);
        detalle::Cobertura cov_vacio;
        detalle::fundir_rgba8(
            basura, lienzo8.data() + (region.y0 * ancho + region.x0) * 4, ancho * 4, capa,
            {con_mascara ? mascara_lienzo.data() + region.y0 * ancho + region.x0 : nullptr, ancho},
            con_clip ? clip.data() : nullptr, region, cov_vacio, true);
        EXPECT_TRUE(mismos_bits(ceros, basura));
        EXPECT_TRUE(mismos_bits(cov_vacio_ref, cov_vacio));
        std::vector<float> ceros_f(n * 4, 0.0f), basura_f(n * 4, NAN);
        const auto cov_ref_f = fundir_buffer_referencia(ceros_f, fuente, capa, m, c, region);
        detalle::fundir_flotante(basura_f, fuente.data(), capa, {con_mascara ? mascara.data() : nullptr, region.ancho_region()},
                                 con_clip ? clip.data() : nullptr, region, cov_vacio, true);
        EXPECT_TRUE(mismos_bits(ceros_f, basura_f));
        EXPECT_TRUE(mismos_bits(cov_ref_f, cov_vacio));
      }
    }
  }
  }
  detalle::usar_vectores(anchos_vector().back());
}

// Every separable mode on every pair of edge values (zeros of both signs, the
// guards, the branch points, values outside 0..1, infinities, NaN, a
// subnormal) from float rows, opaque and half covered over opaque and half
// covered destinations: the clamps, selects and skipped square roots of the
// vector kernels give the reference's bits.
TEST(Fusion, EdgeValuesEqualReferenceOnEveryWidth) {
  const float kBordes[] = {0.0f, -0.0f, E, 0.25f, std::nextafter(0.25f, 1.0f), 0.5f, std::nextafter(0.5f, 0.0f),
                           std::nextafter(0.5f, 1.0f), 0.75f, UNO_MENOS_E, 1.0f, 1.5f, -0.5f, 2.0f, INFINITY,
                           -INFINITY, NAN, 1e-40f};
  const std::size_t nb = std::size(kBordes);
  // One pixel per (s, d) pair, the pair on one channel in turn; the other
  // channels take a quarter and three quarters, which keep every branch live.
  const std::uint32_t ancho = static_cast<std::uint32_t>(nb * nb * 3);
  const Ventana region = Ventana::completa(ancho, 2);
  std::vector<float> fuente(region.pixeles() * 4), acc(region.pixeles() * 4);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t i = 0; i < ancho; ++i) {
      const std::size_t px = std::size_t{y} * ancho + i, canal = i / (nb * nb);
      float* s = &fuente[4 * px];
      float* d = &acc[4 * px];
      s[0] = s[1] = s[2] = 0.75f, d[0] = d[1] = d[2] = 0.25f;
      s[canal] = kBordes[i % (nb * nb) / nb];
      d[canal] = kBordes[i % nb];
      s[3] = y == 0 ? 1.0f : 0.5f;
      d[3] = i % 2 ? 1.0f : 0.5f;
    }
  }
  for (const int bits : anchos_vector()) {
    ASSERT_TRUE(detalle::usar_vectores(bits));
    for (std::uint32_t modo = 0; modo < static_cast<std::uint32_t>(ModoFusion::HslTono); ++modo) {
      SCOPED_TRACE(testing::Message() << bits << "-bit kernels, mode " << modo);
      Capa capa = Capa::raster("r", {});
      capa.modo = static_cast<ModoFusion>(modo);
      auto acc_ref = acc, acc_rapido = acc;
      fundir_buffer_referencia(acc_ref, fuente, capa, std::nullopt, std::nullopt, region);
      fundir_buffer(acc_rapido, fuente, capa, std::nullopt, std::nullopt, region);
      EXPECT_TRUE(mismos_bits_o_nan(acc_ref, acc_rapido));
    }
  }
  detalle::usar_vectores(anchos_vector().back());
}

// A run of layers blended together equals the reference applied layer by
// layer: random modes, opacities, masks, clipping chains and source rows
// (opaque, transparent, mixed), over accumulators with empty, opaque and odd
// values (-0, infinities, NaN), with and without a base coverage coming in,
// rounded to bytes or kept in floats, on widths with and without tails.
TEST(Fusion, RunOfLayersEqualsReferenceLayerByLayer) {
  for (const int bits : anchos_vector()) {
    ASSERT_TRUE(detalle::usar_vectores(bits));
    std::mt19937 rng(4242 + static_cast<unsigned>(bits));
    for (int caso = 0; caso < 120; ++caso) {
      SCOPED_TRACE(testing::Message() << bits << "-bit kernels, case " << caso);
      const std::uint32_t ancho = caso % 4 == 0 ? 300 : 13 + rng() % 150, alto = 1 + rng() % 4;
      const Ventana region{caso % 3 ? 2u : 0u, 1, ancho - (caso % 2), alto + 1, ancho, alto + 2};
      const std::size_t n = region.pixeles(), lienzo_px = std::size_t{ancho} * (alto + 2);
      const std::size_t capas_n = 1 + rng() % 7;
      std::vector<Capa> capas(capas_n, Capa::raster("r", {}));
      std::vector<std::vector<std::uint8_t>> px(capas_n), mascaras(capas_n);
      std::vector<detalle::CapaTramo> tramo(capas_n);
      const bool con_entrada = rng() % 2;
      bool hay_base = con_entrada;
      for (std::size_t c = 0; c < capas_n; ++c) {
        Capa& capa = capas[c];
        capa.modo = static_cast<ModoFusion>(rng() % 3 == 0 ? 0 : rng() % 26);
        const std::uint32_t o = rng() % 5;
        capa.opacidad = o == 0 ? 1.0f : o == 1 ? 0.0f : o == 2 ? 1.5f : valor_sembrado(rng);
        capa.clipping = rng() % 3 == 0;
        px[c].resize(lienzo_px * 4);
        const std::uint32_t tipo = rng() % 4;  // mixed, opaque, transparent, mostly opaque
        for (std::size_t i = 0; i < lienzo_px; ++i) {
          for (int k = 0; k < 3; ++k) px[c][4 * i + k] = static_cast<std::uint8_t>(rng());
          const std::uint8_t a = static_cast<std::uint8_t>(rng());
          px[c][4 * i + 3] = tipo == 0 ? a : tipo == 1 ? 255 : tipo == 2 ? 0 : (i / 16 % 3 ? 255 : a);
        }
        if (rng() % 2) {
          mascaras[c].resize(lienzo_px);
          for (std::size_t i = 0; i < lienzo_px; ++i) {
            mascaras[c][i] = static_cast<std::uint8_t>(i / 8 % 2 ? 255 : rng() % 3 == 0 ? 0 : rng());
          }
        }
        const std::size_t desde = std::size_t{region.y0} * ancho + region.x0;
        tramo[c].fuente = px[c].data() + 4 * desde;
        tramo[c].paso = 4 * std::size_t{ancho};
        tramo[c].mascara = mascaras[c].empty() ? nullptr : mascaras[c].data() + desde;
        tramo[c].paso_mascara = ancho;
        tramo[c].capa = &capa;
        tramo[c].usa_clip = capa.clipping && hay_base;
        tramo[c].es_base = !capa.clipping;
        hay_base = hay_base || tramo[c].es_base;
      }
      const bool vacio = rng() % 4 == 0, a_bytes = rng() % 2;
      std::vector<float> acc(n * 4);
      for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) acc[4 * i + k] = valor_sembrado(rng);
        if (i / 24 % 2) acc[4 * i + 3] = 1.0f;  // opaque stretches
        if (rng() % 9 == 0) acc[4 * i + 3] = 0.0f;
        if (rng() % 31 == 0) acc[4 * i + rng() % 3] = rng() % 3 == 0 ? -0.0f : rng() % 2 ? INFINITY : NAN;
      }
      std::vector<float> entrada(n);
      for (float& v : entrada) v = rng() % 4 == 0 ? 1.0f : valor_sembrado(rng);

      // The reference, one layer after another.
      std::vector<float> acc_ref = vacio ? std::vector<float>(n * 4, 0.0f) : acc;
      std::optional<std::vector<float>> base_ref;
      if (con_entrada) base_ref = entrada;
      for (std::size_t c = 0; c < capas_n; ++c) {
        std::vector<float> fuente(n * 4);
        std::vector<std::uint8_t> mascara(n);
        for (std::uint32_t y = 0, i = 0; y < region.alto_region(); ++y) {
          for (std::uint32_t x = 0; x < region.ancho_region(); ++x, ++i) {
            for (int k = 0; k < 4; ++k) fuente[4 * i + k] = static_cast<float>(tramo[c].fuente[tramo[c].paso * y + 4 * x + k]) / 255.0f;
            if (tramo[c].mascara) mascara[i] = tramo[c].mascara[tramo[c].paso_mascara * y + x];
          }
        }
        const auto m = tramo[c].mascara ? std::optional<std::span<const std::uint8_t>>(mascara) : std::nullopt;
        const auto clip = tramo[c].usa_clip ? std::optional<std::span<const float>>(*base_ref) : std::nullopt;
        auto cov = fundir_buffer_referencia(acc_ref, fuente, capas[c], m, clip, region);
        if (tramo[c].es_base) base_ref = std::move(cov);
      }

      std::vector<float> acc_rapido = vacio ? std::vector<float>(n * 4, NAN) : acc;
      std::vector<float> base(n, -7.0f);
      if (con_entrada) base = entrada;
      std::vector<std::uint8_t> bytes(n * 4, 0xEE);
      const bool cambia_base = std::any_of(tramo.begin(), tramo.end(), [](const auto& t) { return t.es_base; });
      detalle::fundir_tramo(acc_rapido, tramo, con_entrada ? base.data() : nullptr, cambia_base ? base.data() : nullptr, region, vacio,
                            a_bytes ? bytes.data() : nullptr);
      if (a_bytes) {
        std::vector<std::uint8_t> esperado(n * 4);
        for (std::size_t i = 0; i < n * 4; ++i) esperado[i] = base::unit_to_u8(acc_ref[i]);
        EXPECT_EQ(bytes, esperado);
      } else {
        EXPECT_TRUE(mismos_bits_o_nan(acc_ref, acc_rapido));
      }
      if (base_ref) {
        EXPECT_TRUE(mismos_bits(*base_ref, base));
      } else {
        EXPECT_EQ(base, std::vector<float>(n, -7.0f));
      }
    }
  }
  detalle::usar_vectores(anchos_vector().back());
}

// The kernels turn bytes into floats without dividing: every byte value, as
// source alpha and as mask, gives exactly byte / 255.
TEST(Fusion, BytesToFloatsEqualDivisionForEveryValue) {
  for (const int bits : anchos_vector()) {
    SCOPED_TRACE(bits);
    ASSERT_TRUE(detalle::usar_vectores(bits));
    const Ventana r = Ventana::completa(256, 1);
    std::vector<std::uint8_t> fuente(256 * 4, 255), mascara(256, 255);
    for (std::size_t i = 0; i < 256; ++i) fuente[4 * i + 3] = static_cast<std::uint8_t>(i);
    for (int con_mascara = 0; con_mascara < 2; ++con_mascara) {
      std::vector<float> acc(256 * 4, 0.0f);
      detalle::Cobertura cov;
      if (con_mascara) {
        for (std::size_t i = 0; i < 256; ++i) fuente[4 * i + 3] = 255, mascara[i] = static_cast<std::uint8_t>(i);
      }
      detalle::fundir_rgba8(acc, fuente.data(), 256 * 4, Capa::raster("r", {}), {con_mascara ? mascara.data() : nullptr, 256},
                            nullptr, r, cov);
      for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(cov[i]), std::bit_cast<std::uint32_t>(static_cast<float>(i) / 255.0f)) << i;
      }
    }
  }
  detalle::usar_vectores(anchos_vector().back());
}

TEST(Fusion, TinyAlphaStaysAndColourIsZeroed) {
  Capa capa = Capa::raster("r", {});
  const Ventana r = Ventana::completa(1, 1);
  std::vector<float> acc = {0.5f, 0.5f, 0.5f, 0.0f};
  const std::vector<float> fuente = {1.0f, 1.0f, 1.0f, 1e-7f};
  fundir_buffer(acc, fuente, capa, std::nullopt, std::nullopt, r);
  EXPECT_EQ(acc, (std::vector<float>{0.0f, 0.0f, 0.0f, 1e-7f}));
}

TEST(Cuantizar, RoundsHalfAwayClampsAndZeroesNan) {
  for (const int bits : anchos_vector()) {
  SCOPED_TRACE(bits);
  ASSERT_TRUE(detalle::usar_vectores(bits));
  const std::vector<float> v = {-1.0f, 0.0f, 0.5f / 255.0f, 127.5f / 255.0f, 1.0f, 2.0f, NAN, INFINITY, -INFINITY,
                                std::nextafter(0.5f, 0.0f) / 255.0f};
  EXPECT_EQ(cuantizar(v), (std::vector<std::uint8_t>{0, 0, 1, 128, 255, 255, 0, 255, 0, 0}));
  // Every float near every half step agrees with the shared rounding helper.
  std::vector<float> barrido;
  for (int k = 0; k <= 256; ++k) {
    float x = (static_cast<float>(k) - 0.5f) / 255.0f;
    for (int j = 0; j < 6; ++j) x = std::nextafter(x, 0.0f);
    for (int j = 0; j < 12; ++j, x = std::nextafter(x, 2.0f)) barrido.push_back(x);
  }
  const auto q = cuantizar(barrido);
  for (std::size_t i = 0; i < barrido.size(); ++i) ASSERT_EQ(q[i], base::unit_to_u8(barrido[i])) << barrido[i];
  }
  detalle::usar_vectores(anchos_vector().back());
}

}  // namespace
