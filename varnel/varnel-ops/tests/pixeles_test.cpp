/*
 * Checks the local pixel operations on straight RGBA8 buffers laid out row by row, four bytes per
 * pixel. aplicar_op_local takes an OpLocal, the bytes, the width and the height, checks the byte
 * count against width × height × 4, and returns new bytes or an Error. Blur sizing is split into
 * sigma_de_radio and taps_gaussianos. booleano combines two buffers by alpha, sombra builds a
 * shifted, tinted and optionally blurred copy, and aplicar_transformacion runs only local
 * transformations.
 */
#include "varnel_ops/pixeles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using varnel_ops::Bytes;
using varnel_ops::Error;
using varnel_ops::OpLocal;

// Expected values are worked by hand from p = (200, 100, 50, 128). brillo 0.2 adds 0.2 × 255 = 51
// to each colour channel (200 → 251). contraste 1.5 pushes channels away from mid-grey (200 → 236,
// 50 → 11). opacidad scales only alpha: 128 × 2 = 256 clamps to 255, and 128 × 0.5 = 64.
TEST(OpLocal, PixelesCalculadosAMano) {
  struct Caso {
    const char* nombre;
    OpLocal op;
    Bytes entrada;  // one or more pixels in a row
    Bytes esperado;
  };
  const Bytes p = {200, 100, 50, 128};
  // Niveles with gamma 2 raises each channel to the power 1/2: √(200 / 255) × 255 ≈ 226. Black and
  // white both at 0.5 make a step, 127 → 0 and 128 → 255. Saturation 0 gives 125 = (200 + 50) / 2,
  // and a ±120° hue turn sends pure red to green or blue.
  const std::vector<Caso> casos = {
      {"invertir", OpLocal::Invertir{}, p, {55, 155, 205, 128}},
      {"brillo", OpLocal::Brillo{0.2f}, p, {251, 151, 101, 128}},
      {"brillo satura", OpLocal::Brillo{-1.0f}, p, {0, 0, 0, 128}},
      {"contraste", OpLocal::Contraste{1.5f}, p, {236, 86, 11, 128}},
      {"niveles raiz", OpLocal::Niveles{0.0f, 1.0f, 2.0f}, p, {226, 160, 113, 128}},
      {"niveles escalon", OpLocal::Niveles{0.5f, 0.5f, 1.0f}, {127, 128, 0, 7}, {0, 255, 0, 7}},
      {"niveles gamma nula es lineal", OpLocal::Niveles{0.0f, 1.0f, 0.0f}, p, p},
      {"niveles gamma negativa es lineal", OpLocal::Niveles{0.0f, 1.0f, -3.0f}, p, p},
      {"opacidad doble", OpLocal::Opacidad{2.0f}, p, {200, 100, 50, 255}},
      {"opacidad media", OpLocal::Opacidad{0.5f}, p, {200, 100, 50, 64}},
      {"saturacion cero", OpLocal::Saturacion{0.0f}, p, {125, 125, 125, 128}},
      {"saturacion gris", OpLocal::Saturacion{3.0f}, {90, 90, 90, 1}, {90, 90, 90, 1}},
      {"tonalidad 120", OpLocal::Tonalidad{120.0f}, {255, 0, 0, 255}, {0, 255, 0, 255}},
      {"tonalidad -120", OpLocal::Tonalidad{-120.0f}, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"tonalidad gris", OpLocal::Tonalidad{77.0f}, {90, 90, 90, 1}, {90, 90, 90, 1}},
      {"espejo horizontal", OpLocal::EspejarHorizontal{}, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
      {"curva inversa", OpLocal::Curvas{{{0.0f, 1.0f}, {1.0f, 0.0f}}}, p, {55, 155, 205, 128}},
      {"curva identidad", OpLocal::curvas_identidad(), p, p},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case is one row: the width is the byte count over four and the height is 1.
    const auto r = varnel_ops::aplicar_op_local(c.op, c.entrada, static_cast<std::uint32_t>(c.entrada.size() / 4), 1);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.esperado);
  }
}

TEST(OpLocal, TonalidadCompletaYEspejosDevuelvenLaEntrada) {
  Bytes img;
  for (int i = 0; i < 64; ++i) {
    img.insert(img.end(), {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i * 3),
                           static_cast<std::uint8_t>(i * 7 % 256), static_cast<std::uint8_t>(i)});
  }
  // A full 360° turn returns the input, give or take one unit per channel of rounding.
  const auto vuelta = varnel_ops::aplicar_op_local(OpLocal::Tonalidad{360.0f}, img, 8, 8);
  ASSERT_TRUE(vuelta.has_value());
  for (std::size_t i = 0; i < img.size(); ++i) EXPECT_NEAR((*vuelta)[i], img[i], 1) << i;

  for (const OpLocal& espejo : {OpLocal{OpLocal::EspejarHorizontal{}}, OpLocal{OpLocal::EspejarVertical{}}}) {
    const auto una = varnel_ops::aplicar_op_local(espejo, img, 8, 8);
    ASSERT_TRUE(una.has_value());
    EXPECT_NE(*una, img);
    EXPECT_EQ(varnel_ops::aplicar_op_local(espejo, *una, 8, 8), img);
  }
  // A one-pixel-wide image is its own horizontal mirror.
  EXPECT_EQ(varnel_ops::aplicar_op_local(OpLocal::EspejarHorizontal{}, img, 1, 64), img);
  // Rows move whole under the vertical mirror.
  const auto v = varnel_ops::aplicar_op_local(OpLocal::EspejarVertical{}, img, 8, 8);
  // With 8 pixels per row a row is 32 bytes, so the output's first row must equal the input's last
  // row.
  EXPECT_TRUE(std::equal(v->begin(), v->begin() + 32, img.end() - 32));
}

TEST(OpLocal, TamanoDelBufferSeCompruebaEn64Bits) {
  const Bytes corto(396, 0);
  // 10 × 10 × 4 = 400 bytes are expected and 396 are given, so the call is refused with both sizes
  // in the error.
  EXPECT_EQ(varnel_ops::aplicar_op_local(OpLocal::Invertir{}, corto, 10, 10),
            (std::unexpected(Error{Error::TamanoBuffer{400, 396}})));
  // 2^31 × 2 × 4 overflows 32 bits to 0: an empty buffer must still be refused.
  const auto r = varnel_ops::aplicar_op_local(OpLocal::Invertir{}, Bytes{}, 1u << 31, 2);
  ASSERT_FALSE(r.has_value());
  // 2^31 × 2 × 4 = 2^34 fits only in 64 bits; the reported expectation shows the product was not
  // truncated.
  EXPECT_EQ(std::get<Error::TamanoBuffer>(r.error()).esperado, std::size_t{1} << 34);
  EXPECT_EQ(varnel_ops::aplicar_op_local(OpLocal::Invertir{}, Bytes{}, 0, 5), Bytes{});
}

TEST(Blur, SigmaYTaps) {
  // The tap count is 3 for sigma 0.8 and 25 for sigma 4. Sigma 0 still gets 3 taps, a huge sigma
  // is capped at kTapsMaximos, and infinity falls back to 3.
  EXPECT_EQ(varnel_ops::taps_gaussianos(0.8f), 3u);
  EXPECT_EQ(varnel_ops::taps_gaussianos(4.0f), 25u);
  EXPECT_EQ(varnel_ops::taps_gaussianos(0.0f), 3u);
  EXPECT_EQ(varnel_ops::taps_gaussianos(1e30f), varnel_ops::kTapsMaximos);
  EXPECT_EQ(varnel_ops::taps_gaussianos(std::numeric_limits<float>::infinity()), 3u);
  // Sigma is half the radius (8 → 4); zero, negative, NaN and infinite radii all give the floor of
  // 0.8.
  EXPECT_FLOAT_EQ(varnel_ops::sigma_de_radio(8.0f), 4.0f);
  EXPECT_FLOAT_EQ(varnel_ops::sigma_de_radio(0.0f), 0.8f);
  EXPECT_FLOAT_EQ(varnel_ops::sigma_de_radio(-2.0f), 0.8f);
  EXPECT_FLOAT_EQ(varnel_ops::sigma_de_radio(std::nanf("")), 0.8f);
  EXPECT_FLOAT_EQ(varnel_ops::sigma_de_radio(std::numeric_limits<float>::infinity()), 0.8f);
}

Bytes punto_blanco(std::uint32_t lado) {
  Bytes img(std::size_t{lado} * lado * 4, 0);
  // Byte offset of the centre pixel (lado/2, lado/2); all four bytes are set to 255, giving opaque
  // white on transparent black.
  const std::size_t c = (std::size_t{lado / 2} * lado + lado / 2) * 4;
  std::fill_n(img.begin() + static_cast<std::ptrdiff_t>(c), 4, 255);
  return img;
}

TEST(Blur, RadioCeroDesenfocaConSigma08) {
  // Three taps of weights 0.239, 0.522, 0.239 in each direction.
  const Bytes img = punto_blanco(5);
  const auto r = varnel_ops::aplicar_op_local(OpLocal::Blur{0.0f}, img, 5, 5);
  ASSERT_TRUE(r.has_value());
  const auto en = [&](int x, int y) { return (*r)[static_cast<std::size_t>((y * 5 + x) * 4 + 3)]; };
  // The weights multiply across directions. At the centre 255 × 0.522 × 0.522 ≈ 69.48 gives 69.
  // Beside it 255 × 0.522 × 0.239 ≈ 31.8 gives 32, and diagonally 255 × 0.239² ≈ 14.6 gives 15.
  // Two pixels away the value is 0, since three taps reach only one neighbour.
  EXPECT_EQ(en(2, 2), 69);
  EXPECT_EQ(en(1, 2), 32);
  EXPECT_EQ(en(2, 3), 32);
  EXPECT_EQ(en(1, 1), 15);
  EXPECT_EQ(en(0, 2), 0);
  // All four channels are blurred alike.
  EXPECT_EQ((*r)[(2 * 5 + 2) * 4], 69);
}

TEST(Blur, RadiosExtremosTerminan) {
  const Bytes img = punto_blanco(9);
  for (float radio : {1e30f, std::numeric_limits<float>::infinity(), std::nanf(""), 8.0f}) {
    SCOPED_TRACE(radio);
    const auto r = varnel_ops::aplicar_op_local(OpLocal::Blur{radio}, img, 9, 9);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), img.size());
  }
  // A uniform image stays uniform whatever the kernel.
  const Bytes gris(16 * 3 * 4, 77);
  EXPECT_EQ(varnel_ops::aplicar_op_local(OpLocal::Blur{6.0f}, gris, 16, 3), gris);
}

TEST(Booleano, Operaciones) {
  struct Caso {
    const char* nombre;
    varnel_ops::OpBooleano op;
    Bytes a, b, esperado;
  };
  using varnel_ops::OpBooleano;
  // Union lays a over b: red 255 × 128 / 255 = 128 and blue 255 × 127 / 255 = 127, with alpha 255.
  // Intersection keeps a's colour at alpha αa × αb / 255 = 51. Difference uses αa × (255 − αb) /
  // 255, which gives 204, or 0 against opaque b.
  const std::vector<Caso> casos = {
      {"union transparente", OpBooleano::Union, {9, 9, 9, 0}, {7, 7, 7, 0}, {0, 0, 0, 0}},
      {"union media sobre opaco", OpBooleano::Union, {255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
      {"interseccion rojo sobre nada", OpBooleano::Interseccion, {255, 0, 0, 255}, {0, 0, 0, 0}, {255, 0, 0, 0}},
      {"interseccion", OpBooleano::Interseccion, {10, 20, 30, 255}, {0, 0, 0, 51}, {10, 20, 30, 51}},
      {"diferencia", OpBooleano::Diferencia, {10, 20, 30, 255}, {0, 0, 0, 51}, {10, 20, 30, 204}},
      {"diferencia total", OpBooleano::Diferencia, {10, 20, 30, 200}, {1, 1, 1, 255}, {10, 20, 30, 0}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(varnel_ops::booleano(c.a, c.b, c.op), c.esperado);
  }
  // Buffers of different length are combined over the shorter one, in whole pixels: 400 and 396
  // give 396, and 7 and 9 give 4.
  EXPECT_EQ(varnel_ops::booleano(Bytes(400, 1), Bytes(396, 1), OpBooleano::Union).size(), 396u);
  EXPECT_EQ(varnel_ops::booleano(Bytes(7, 1), Bytes(9, 1), OpBooleano::Diferencia).size(), 4u);
}

TEST(Sombra, DesplazaTineYDesenfoca) {
  const std::uint32_t lado = 24;
  const Bytes opaco(std::size_t{lado} * lado * 4, 255);
  // An opaque 24 × 24 source shifted by (8, 8) with no blur: the first 8 rows and columns are
  // empty, and the rest take alpha 160 with black channels.
  const auto dura = varnel_ops::sombra(opaco, lado, lado, 8, 8, 0.0f, {0, 0, 0, 160});
  ASSERT_TRUE(dura.has_value());
  for (std::uint32_t y = 0; y < lado; ++y) {
    for (std::uint32_t x = 0; x < lado; ++x) {
      const std::uint8_t* p = dura->data() + (std::size_t{y} * lado + x) * 4;
      const std::uint8_t alfa = (x < 8 || y < 8) ? 0 : 160;
      ASSERT_EQ(p[3], alfa) << x << "," << y;
      ASSERT_EQ(p[0] + p[1] + p[2], 0);
    }
  }
  // Alpha is floor(source × colour / 255): 100 × 160 / 255 = 62.7 → 62.
  const auto media = varnel_ops::sombra(Bytes{9, 9, 9, 100}, 1, 1, 0, 0, -1.0f, {10, 20, 30, 160});
  EXPECT_EQ(media, (Bytes{10, 20, 30, 62}));

  const auto suave = varnel_ops::sombra(opaco, lado, lado, 8, 8, 8.0f, {0, 0, 0, 160});
  ASSERT_TRUE(suave.has_value());
  EXPECT_GT((*suave)[(3 * lado + 3) * 4 + 3], 0);   // the blur spreads into the empty corner
  EXPECT_LT((*suave)[(3 * lado + 3) * 4 + 3], 160);

  // Offsets far beyond the image leave it empty; a short source is refused.
  const auto fuera = varnel_ops::sombra(opaco, lado, lado, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), 0.0f, {0, 0, 0, 255});
  // Offsets at the int32 limits leave an all-zero image of the source's size.
  EXPECT_EQ(*fuera, Bytes(opaco.size(), 0));
  EXPECT_EQ(varnel_ops::sombra(Bytes(396, 0), 10, 10, 8, 8, 8.0f, {0, 0, 0, 160}),
            (std::unexpected(Error{Error::TamanoBuffer{400, 396}})));
}

TEST(Error, TextosDeLasSieteVariantes) {
  base::Hash32 h{};
  // Hash bytes print as two-digit lowercase hex inside brackets, separated by ", ", so 0xab and
  // 0x01 show as ab and 01.
  h[0] = 0xab;
  h[31] = 0x01;
  std::string ceros = "[";
  for (int i = 0; i < 32; ++i) ceros += i == 0 ? "00" : ", 00";
  ceros += "]";
  EXPECT_EQ((Error{Error::BufferFaltante{}}.texto()), "buffer faltante: hash " + ceros);
  const std::string texto_h = (Error{Error::BufferFaltante{h}}.texto());
  EXPECT_TRUE(texto_h.starts_with("buffer faltante: hash [ab, 00, ")) << texto_h;
  EXPECT_TRUE(texto_h.ends_with(", 00, 01]")) << texto_h;
  EXPECT_EQ((Error{Error::TamanoBuffer{400, 396}}.texto()), "tamaño de buffer Rgba8 inválido: esperaba 400, encontré 396");
  const std::string ia = (Error{Error::IaNoLocal{"m1"}}.texto());
  EXPECT_TRUE(ia.starts_with("operación IA 'm1'")) << ia;
  EXPECT_NE(ia.find("pixel-dulsa-daemon"), std::string::npos);
  EXPECT_EQ((Error{Error::Proveedor{"x"}}.texto()), "op IA: el proveedor devolvió un error: x");
  EXPECT_EQ((Error{Error::ParamsIa{"y"}}.texto()), "params de op IA mal formados (cable): y");
  EXPECT_EQ((Error{Error::Dimensiones{512, 320, 2048, 1280}}.texto()),
            "op IA devolvió dimensiones inesperadas: esperaba 512×320, vino 2048×1280");
  EXPECT_EQ((Error{Error::MadresCompuesta{"booleano ∪", 2, 3}}.texto()),
            "la op compuesta 'booleano ∪' pide 2 madres y tiene 3");
}

TEST(Transformacion, IaNoSeEjecutaLocalmente) {
  const varnel_ops::TransformacionPixel ia{varnel_core::capa::TransformacionPixel::Ia{"modelo-x", std::nullopt, {}}};
  // An Ia transformation is refused with IaNoLocal carrying its model name, and no bytes are
  // returned.
  EXPECT_EQ(varnel_ops::aplicar_transformacion(ia, Bytes(4), 1, 1),
            (std::unexpected(Error{Error::IaNoLocal{"modelo-x"}})));
  const varnel_ops::TransformacionPixel local{varnel_core::capa::TransformacionPixel::Local{OpLocal::Invertir{}}};
  // A Local transformation applies its OpLocal. Inverting gives 255 − v per colour channel (0 →
  // 255, 10 → 245, 255 → 0) and keeps alpha 3.
  EXPECT_EQ(varnel_ops::aplicar_transformacion(local, Bytes{0, 10, 255, 3}, 1, 1), (Bytes{255, 245, 0, 3}));
}

}  // namespace
