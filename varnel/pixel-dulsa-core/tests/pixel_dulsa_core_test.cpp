/*
 * Checks the exact compact bytes of every operation variant and that each decodes back to the same
 * value. It also checks that malformed records fail as Codificacion errors and that trailing bytes
 * are ignored. Further tests cover Imagen::nueva's length check, including the 64-bit product, the
 * error display texts, and the name of an operation and whether it needs an input image.
 */
#include <gtest/gtest.h>

#include "base/blake3.h"
#include "pixel_dulsa_core/pixel_dulsa_core.h"

namespace pdc = pixel_dulsa_core;
using pdc::OpPixel;

namespace {

// Turns each pair of hex digits into one byte; a lone final digit is dropped, because the loop
// needs i + 1 < size, and an empty string gives no bytes.
std::vector<std::uint8_t> de_hex(std::string_view h) {
  std::vector<std::uint8_t> v;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    v.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  }
  return v;
}

}  // namespace

TEST(OpPixelRecord, EncodesEachVariantExactlyAndReadsItBack) {
  struct Caso {
    OpPixel op;
    const char* hex;
  };
  const std::vector<Caso> casos = {
      {OpPixel::Profundidad{}, "05"},
      {OpPixel::Escalar{2}, "0402"},
      {OpPixel::Segmentar{std::nullopt}, "0000"},
      {OpPixel::Inpaint{"x"}, "01010178"},
      {OpPixel::Generar{"abc", 300, 2}, "0303616263ac0202"},
      {OpPixel::Restyle{""}, "0200"},
      {OpPixel::Segmentar{"ñ"}, "000102c3b1"},
      {OpPixel::Escalar{0xFFFFFFFFu}, "04ffffffff0f"},
  };
  // Each case must encode to exactly its hex and decode back to an equal operation.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.hex);
    const auto bytes = pdc::codificar_op(c.op);
    EXPECT_EQ(base::hex(bytes), c.hex);
    auto leida = pdc::decodificar_op(bytes);
    ASSERT_TRUE(leida.has_value()) << leida.error().texto();
    EXPECT_EQ(*leida, c.op);
  }
}

TEST(OpPixelRecord, RefusesMalformedRecordsAndIgnoresTrailingBytes) {
  struct Caso {
    const char* hex;
    bool valido;
  };
  const std::vector<Caso> casos = {
      {"06", false},             // variant index out of range
      {"0002", false},           // option byte 2
      {"05ff", true},            // trailing byte ignored
      {"", false},               // empty
      {"0301", false},           // text ends early
      {"0301ff0101", false},     // text not UTF-8
      {"04ffffffff1f", false},   // u32 fifth byte above 15
      {"04ffffffffff01", false}, // u32 longer than 5 bytes
      {"03", false},             // fields missing
      {"0300ac", false},         // varint ends early
      {"02ffffffffffffffffff02", false},  // length's 10th byte above 1
  };
  // Every rejected record must be a Codificacion error whose text starts with "formato cable: ";
  // rfind at position 0 checks that prefix.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.hex);
    auto r = pdc::decodificar_op(de_hex(c.hex));
    EXPECT_EQ(r.has_value(), c.valido);
    if (!r) {
      ASSERT_TRUE(std::holds_alternative<pdc::Error::Codificacion>(r.error().valor));
      EXPECT_EQ(r.error().texto().rfind("formato cable: ", 0), 0u) << r.error().texto();
    }
  }
  // A valid record followed by one more byte still decodes to just that operation.
  EXPECT_EQ(*pdc::decodificar_op(de_hex("05ff")), OpPixel{OpPixel::Profundidad{}});
}

TEST(Imagen, NuevaChecksTheLengthIn64Bits) {
  auto mala = pdc::Imagen::nueva(2, 2, std::vector<std::uint8_t>(15));
  ASSERT_FALSE(mala.has_value());
  // 2 × 2 × 4 means 16 bytes were expected and 15 arrived.
  EXPECT_EQ(mala.error(), pdc::Error(pdc::Error::DimensionInvalida{2, 2, 16, 15}));
  EXPECT_EQ(mala.error().texto(), "dimensión inválida: 2×2 debe ser 16 bytes, vinieron 15");

  // 65536 × 65536 × 4 overflows 32 bits to 0; an empty buffer must still be refused.
  auto desbordada = pdc::Imagen::nueva(65536, 65536, {});
  ASSERT_FALSE(desbordada.has_value());
  EXPECT_EQ(desbordada.error(), pdc::Error(pdc::Error::DimensionInvalida{65536, 65536, 17179869184ull, 0}));

  auto buena = pdc::Imagen::nueva(1, 2, std::vector<std::uint8_t>(8, 7));
  ASSERT_TRUE(buena.has_value());
  EXPECT_EQ(buena->ancho, 1u);
  EXPECT_EQ(buena->alto, 2u);
  // A zero dimension gives 0 expected bytes, so an empty buffer is accepted.
  EXPECT_TRUE(pdc::Imagen::nueva(0, 5, {}).has_value());
}

TEST(Error, DisplayTexts) {
  struct Caso {
    pdc::Error error;
    const char* texto;
  };
  const std::vector<Caso> casos = {
      {pdc::Error::OpNoSoportada{"escalar", "m1"}, "op 'escalar' no soportada por el modelo m1"},
      {pdc::Error::SinEntrada{}, "op requiere imagen de entrada y no se proporcionó"},
      {pdc::Error::Backend{"caído"}, "backend de pixel-dulsa: caído"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(c.error.texto(), c.texto);
  }
  // Generar is the only operation that needs no input image.
  EXPECT_EQ(OpPixel{OpPixel::Generar{}}.nombre(), std::string("generar"));
  EXPECT_FALSE(OpPixel{OpPixel::Generar{}}.requiere_entrada());
  EXPECT_TRUE(OpPixel{OpPixel::Profundidad{}}.requiere_entrada());
}
