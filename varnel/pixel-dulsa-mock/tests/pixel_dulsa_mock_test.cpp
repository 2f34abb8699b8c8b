/*
 * GoogleTest checks for ProveedorMock: its identity, and the refusal of missing or size-mismatched
 * input by every operation that takes an input. They also check the exact output bytes of each
 * operation on small images, including zero-size and oversize cases. The helpers build inputs
 * through Imagen::nueva and run each operation on a fresh mock.
 */
#include <gtest/gtest.h>

#include "base/blake3.h"
#include "pixel_dulsa_mock/pixel_dulsa_mock.h"

namespace pdc = pixel_dulsa_core;
using pdc::Imagen;
using pdc::OpPixel;
using pixel_dulsa_mock::ProveedorMock;

namespace {

Imagen imagen(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> bytes) {
  // Built through nueva, so a fixture whose bytes disagree with its sizes fails the test instead
  // of reaching the mock.
  auto img = Imagen::nueva(ancho, alto, std::move(bytes));
  EXPECT_TRUE(img.has_value());
  return std::move(*img);
}

Imagen aplicar(const OpPixel& op, std::optional<Imagen> entrada) {
  ProveedorMock mock;
  auto r = mock.aplicar(op, std::move(entrada));
  // On failure the error is recorded and an empty Imagen is returned, so the test goes on to its
  // own checks.
  EXPECT_TRUE(r.has_value()) << r.error().texto();
  return r ? std::move(*r) : Imagen{};
}

std::uint8_t alfa(const Imagen& img, std::uint32_t x, std::uint32_t y) {
  // Row-major RGBA, with alpha at offset 3 of each 4-byte pixel.
  return img.bytes[(std::size_t{y} * img.ancho + x) * 4 + 3];
}

}  // namespace

TEST(ProveedorMock, IdentityAndMissingInput) {
  const ProveedorMock mock = ProveedorMock::nuevo();
  EXPECT_EQ(mock.model_id().nombre, "pixel-dulsa-mock-v0");
  EXPECT_EQ(mock.model_id().texto(), "pixel-dulsa-mock-v0");
  EXPECT_FALSE(mock.model_id().atestacion.has_value());

  const std::vector<OpPixel> ops = {OpPixel::Segmentar{}, OpPixel::Inpaint{"p"}, OpPixel::Restyle{"s"},
                                    OpPixel::Escalar{2}, OpPixel::Profundidad{}};
  for (const auto& op : ops) {
    SCOPED_TRACE(op.nombre());
    ProveedorMock m;
    auto r = m.aplicar(op, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().texto(), "op requiere imagen de entrada y no se proporcionó");
    // An image whose bytes do not match its sizes is refused, not read past its end.
    auto rota = m.aplicar(op, Imagen{{1, 2, 3}, 1, 1});
    ASSERT_FALSE(rota.has_value());
    EXPECT_EQ(rota.error(), pdc::Error(pdc::Error::DimensionInvalida{1, 1, 4, 3}));
  }
}

TEST(ProveedorMock, SegmentarCutsACentredDisc) {
  const Imagen out = aplicar(OpPixel::Segmentar{"gato"}, imagen(9, 9, std::vector<std::uint8_t>(9 * 9 * 4, 0x40)));
  ASSERT_EQ(out.bytes.size(), 9u * 9u * 4u);
  EXPECT_EQ(alfa(out, 7, 4), 255);  // r = 3 from the centre (4, 4)
  EXPECT_EQ(alfa(out, 7, 5), 0);
  EXPECT_EQ(alfa(out, 4, 4), 255);
  EXPECT_EQ(alfa(out, 0, 0), 0);
  EXPECT_EQ(out.bytes[0], 0x40);  // colour kept under a cleared alpha
  // A zero side gives an empty result from an empty input.
  EXPECT_EQ(aplicar(OpPixel::Segmentar{}, imagen(0, 3, {})).bytes.size(), 0u);
  // 3 × 2: r = 0, centre (1, 1); only that pixel is kept.
  const Imagen chica = aplicar(OpPixel::Segmentar{}, imagen(3, 2, std::vector<std::uint8_t>(24, 9)));
  EXPECT_EQ(base::hex(chica.bytes), "09090900090909000909090009090900090909ff09090900");
}

TEST(ProveedorMock, InpaintFillsTransparentPixelsWithTheFlooredMean) {
  const Imagen out = aplicar(OpPixel::Inpaint{}, imagen(3, 1, {1, 0, 0, 255, 2, 0, 9, 10, 7, 7, 7, 0}));
  EXPECT_EQ(base::hex(out.bytes), "010000ff0200090a010004ff");
  const std::vector<std::uint8_t> transparente = {5, 6, 7, 0, 8, 9, 10, 0};
  // No visible pixel means no mean, so the bytes come back unchanged, transparent alpha included.
  EXPECT_EQ(aplicar(OpPixel::Inpaint{}, imagen(2, 1, transparente)).bytes, transparente);
}

TEST(ProveedorMock, RestyleShiftsHueByTheStyleKey) {
  // Opaque red, green-ish, violet and two greys; alpha varies to show it is kept.
  const std::vector<std::uint8_t> entrada = {255, 0, 0, 255, 10, 200, 30, 128, 100, 50, 200, 1,
                                             0,   0, 0, 9,   77, 77,  77, 0};
  struct Caso {
    const char* estilo;
    const char* hex;
  };
  // An empty style and "oleo" give different hue shifts, while both greys and every alpha byte
  // come back as they went in.
  const std::vector<Caso> casos = {
      {"", "c700ffff c8b20a80 32b7c801 00000009 4d4d4d00"},
      {"oleo", "ff9600ff 0ac88e80 bc32c801 00000009 4d4d4d00"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estilo);
    std::string esperado(c.hex);
    std::erase(esperado, ' ');
    const Imagen out = aplicar(OpPixel::Restyle{c.estilo}, imagen(5, 1, entrada));
    EXPECT_EQ(base::hex(out.bytes), esperado);
    // The same style gives the same bytes again.
    EXPECT_EQ(aplicar(OpPixel::Restyle{c.estilo}, imagen(5, 1, entrada)).bytes, out.bytes);
  }
}

TEST(ProveedorMock, GenerarDrawsAPromptKeyedGradient) {
  // FNV-1a("abc") = e71fa2190541574b: k0 = 0x4b, k1 = 0x57, k2 = 0x41.
  struct Caso {
    std::uint32_t ancho, alto;
    const char* hex;
  };
  // 1 × 1 is the top-left corner only, so its colour is the three key bytes; the far corner of 2 ×
  // 2 and of 3 × 2 is all 255.
  const std::vector<Caso> casos = {
      {1, 1, "4b5741ff"},
      {2, 2, "4b5741ffff57a0ff4bffa0ffffffffff"},
      {3, 2, "4b5741ffa55770ffff57a0ff4bffa0ffa5ffcfffffffffff"},
      {0, 7, ""},
      {4, 0, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.ancho) + "x" + std::to_string(c.alto));
    // Any input is ignored.
    const Imagen out = aplicar(OpPixel::Generar{"abc", c.ancho, c.alto}, imagen(1, 1, {1, 2, 3, 4}));
    EXPECT_EQ(out.ancho, c.ancho);
    EXPECT_EQ(out.alto, c.alto);
    EXPECT_EQ(base::hex(out.bytes), c.hex);
  }
  ProveedorMock mock;
  // 65536 × 65536 × 4 = 2^34 bytes, over the 32-bit cap, so generar refuses before allocating.
  auto enorme = mock.aplicar(OpPixel::Generar{"x", 65536, 65536}, std::nullopt);
  ASSERT_FALSE(enorme.has_value());
  EXPECT_TRUE(std::holds_alternative<pdc::Error::Backend>(enorme.error().valor));
}

TEST(ProveedorMock, EscalarRepeatsPixelsInBlocks) {
  const std::vector<std::uint8_t> dos = {1, 2, 3, 4, 5, 6, 7, 8};
  // Factor 0 is treated as 1 and returns the same 2 × 1 image.
  const Imagen igual = aplicar(OpPixel::Escalar{0}, imagen(2, 1, dos));
  EXPECT_EQ(igual.ancho, 2u);
  EXPECT_EQ(igual.alto, 1u);
  EXPECT_EQ(igual.bytes, dos);

  const Imagen triple = aplicar(OpPixel::Escalar{3}, imagen(2, 1, dos));
  EXPECT_EQ(triple.ancho, 6u);
  EXPECT_EQ(triple.alto, 3u);
  // One output row repeats each source pixel three times, and the three rows are identical.
  const std::string fila = "010203040102030401020304050607080506070805060708";
  EXPECT_EQ(base::hex(triple.bytes), fila + fila + fila);

  ProveedorMock mock;
  // The scaled size is beyond the cap, so the mock refuses it as a Backend error.
  auto enorme = mock.aplicar(OpPixel::Escalar{0xFFFFFFFFu}, imagen(2, 1, dos));
  ASSERT_FALSE(enorme.has_value());
  EXPECT_TRUE(std::holds_alternative<pdc::Error::Backend>(enorme.error().valor));
}

TEST(ProveedorMock, ProfundidadIsARadialGreyRamp) {
  const Imagen out = aplicar(OpPixel::Profundidad{}, imagen(2, 2, std::vector<std::uint8_t>(16, 3)));
  // Traced: centre (1, 1), d = √2. The corner (0, 0) is at distance d and gets 0, the pixel at the
  // centre gets 255, and the two at distance 1 get 75.
  EXPECT_EQ(base::hex(out.bytes), "000000ff4b4b4bff4b4b4bffffffffff");
  // No pixels, so the early return leaves the empty bytes as they are.
  EXPECT_EQ(aplicar(OpPixel::Profundidad{}, imagen(0, 0, {})).bytes.size(), 0u);
  // 1 × 1: centre (0.5, 0.5), D = 1 → m = 1 − √0.5.
  EXPECT_EQ(base::hex(aplicar(OpPixel::Profundidad{}, imagen(1, 1, {0, 0, 0, 0})).bytes), "4b4b4bff");
}
