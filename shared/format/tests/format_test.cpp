/*
 * Tests the cable writer and reader directly. It covers varint encodings and the overflow limits
 * of each width, and the byte layout of scalars, texts, uuids, variants, options and lists. It
 * also covers each failure kind the reader reports, the nesting-depth limit, the label that
 * Esperando attaches to errors, UTF-8 validation, the pinned hash of empty input, and Objeto's
 * serialized bytes.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "format/cable.h"
#include "format/tipos.h"

namespace {

using namespace format::cable;
using Bytes = std::vector<std::uint8_t>;

// Runs a callback on a fresh Escritor and returns the bytes it wrote.
Bytes escrito(auto&& escribir) {
  Escritor e;
  escribir(e);
  return std::move(e).datos();
}

TEST(Cable, Varints) {
  struct Caso {
    std::uint64_t valor;
    Bytes bytes;
  };
  // Varints hold seven bits per byte, lowest group first, with the high bit set on every byte but
  // the last. For example, 300 is 0b100101100, so the first byte is 0x2C | 0x80 = AC and the
  // second is 300 >> 7 = 2.
  const std::vector<Caso> casos = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {800, {0xA0, 0x06}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {std::numeric_limits<std::uint64_t>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.valor);
    EXPECT_EQ(escrito([&](Escritor& e) { e.varint(caso.valor); }), caso.bytes);
    // Decoding must consume exactly the encoded bytes and leave nothing over.
    Lector l(caso.bytes);
    EXPECT_EQ(l.varint64(), caso.valor);
    EXPECT_EQ(l.restantes(), 0u);
  }
}

TEST(Cable, VarintWidths) {
  struct Caso {
    const char* nombre;
    Bytes bytes;
    int ancho;  // 16, 32 or 64
    std::optional<std::uint64_t> valor;
    Fallo fallo = Fallo::VarintLargo;
  };
  // The last byte of each width may hold only the bits still left: 32 - 28 = 4 bits allow 0x0F in
  // the fifth byte, 64 - 63 = 1 allows 0x01 in the tenth, and 16 - 14 = 2 allow 0x03 in the third.
  // Non-minimal encodings of zero are accepted.
  const std::vector<Caso> casos = {
      {"u32 fifth byte 15", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 32, 0xFFFFFFFF},
      {"u32 fifth byte 16", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, 32, std::nullopt},
      {"u32 sixth byte", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 32, std::nullopt},
      {"u32 non-minimal zero", {0x80, 0x80, 0x00}, 32, 0},
      {"u64 tenth byte 1", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 64, 1ull << 63},
      {"u64 tenth byte 2", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}, 64, std::nullopt},
      {"u64 eleventh byte", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 64, std::nullopt},
      {"u16 third byte 3", {0xFF, 0xFF, 0x03}, 16, 0xFFFF},
      {"u16 third byte 4", {0xFF, 0xFF, 0x04}, 16, std::nullopt},
      {"ends inside", {0x80, 0x80}, 32, std::nullopt, Fallo::FinInesperado},
      {"empty", {}, 64, std::nullopt, Fallo::FinInesperado},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lector l(caso.bytes);
    // Widens the 16- and 32-bit results so that all three widths can be compared through one
    // Resultado type.
    auto ancho = [](auto r) -> Resultado<std::uint64_t> {
      if (!r) return std::unexpected(r.error());
      return std::uint64_t{*r};
    };
    Resultado<std::uint64_t> r = caso.ancho == 16 ? ancho(l.varint16())
                                 : caso.ancho == 32 ? ancho(l.varint32())
                                                    : l.varint64();
    if (caso.valor) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, *caso.valor);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().fallo, caso.fallo);
    }
  }
}

TEST(Cable, ScalarsAndStrings) {
  const Bytes b = escrito([](Escritor& e) {
    e.boolean(true);
    e.byte(0xAB);
    e.f32(1.0f);
    e.f32(-0.5f);
    e.texto("añ");
    e.bytes(Bytes{1, 2});
    e.uuid({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    e.variante(26);
    e.opcion(std::optional<float>{}, [](Escritor& e, float v) { e.f32(v); });
    e.opcion(std::optional<std::uint8_t>{7}, [](Escritor& e, std::uint8_t v) { e.byte(v); });
    e.lista(Bytes{5, 6}, [](Escritor& e, std::uint8_t v) { e.byte(v); });
  });
  // f32 is little-endian IEEE 754, so 1.0f is 00 00 80 3F. texto and bytes carry a varint length,
  // uuid carries a length byte 0x10 before its 16 bytes, and options carry a 00 or 01 tag.
  const Bytes esperado = {0x01, 0xAB, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x03, 0x61, 0xC3, 0xB1,
                          0x02, 0x01, 0x02, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                          0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x1A, 0x00, 0x01, 0x07, 0x02, 0x05, 0x06};
  ASSERT_EQ(b, esperado);

  Lector l(b);
  EXPECT_EQ(l.boolean(), true);
  EXPECT_EQ(l.byte(), 0xAB);
  EXPECT_EQ(l.f32(), 1.0f);
  EXPECT_EQ(l.f32(), -0.5f);
  EXPECT_EQ(l.texto(), "añ");
  EXPECT_EQ(l.bytes(), (Bytes{1, 2}));
  EXPECT_EQ(l.uuid()->at(15), 15);
  // variante takes the number of variants, and 26 is in range for a count of 27.
  EXPECT_EQ(l.variante(27), 26u);
  auto byte = [](Lector& l) { return l.byte(); };
  EXPECT_EQ(*l.opcional(byte), std::optional<std::uint8_t>{});
  EXPECT_EQ(*l.opcional(byte), std::optional<std::uint8_t>{7});
  EXPECT_EQ(l.lista(byte), (Bytes{5, 6}));
  EXPECT_EQ(l.restantes(), 0u);
  // cuenta takes an element size: a count of 2 fits the 8 remaining bytes at 4 bytes each, whereas
  // 5 bytes each needs 10 and fails in ReaderFailures.
  EXPECT_EQ(Lector(Bytes{0x02, 0, 0, 0, 0, 0, 0, 0, 0}).cuenta(4), 2u);
}

// Drops a read's value and keeps its success or failure.
template <class T>
Resultado<void> hecho(Resultado<T> r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

TEST(Cable, ReaderFailures) {
  auto byte = [](Lector& l) { return l.byte(); };
  struct Caso {
    const char* nombre;
    Bytes bytes;
    std::function<Resultado<void>(Lector&)> leer;
    Fallo fallo;
  };
  // Lengths and counts larger than the remaining input fail as FinInesperado, even when the length
  // varint itself is ten bytes long. Variant indices run from 0 to count - 1, so 0x1B, which is
  // 27, is out of range for a count of 27.
  const std::vector<Caso> casos = {
      {"bool 2", {0x02}, [](Lector& l) { return hecho(l.boolean()); }, Fallo::BoolInvalido},
      {"option tag 2", {0x02, 0x00}, [&](Lector& l) { return hecho(l.opcional(byte)); }, Fallo::OpcionInvalida},
      {"variant index at the count", {0x1B}, [](Lector& l) { return hecho(l.variante(27)); },
       Fallo::VarianteFueraDeRango},
      {"variant index too long", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, [](Lector& l) { return hecho(l.variante(3)); },
       Fallo::VarintLargo},
      {"uuid length 15", Bytes(16, 0x0F), [](Lector& l) { return hecho(l.uuid()); }, Fallo::LongitudInvalida},
      {"uuid length 17", Bytes(18, 0x11), [](Lector& l) { return hecho(l.uuid()); }, Fallo::LongitudInvalida},
      {"uuid cut short", {0x10, 0x00}, [](Lector& l) { return hecho(l.uuid()); }, Fallo::FinInesperado},
      {"invalid UTF-8", {0x01, 0xFF}, [](Lector& l) { return hecho(l.texto()); }, Fallo::Utf8Invalido},
      {"text longer than the input", {0x05, 0x61}, [](Lector& l) { return hecho(l.texto()); },
       Fallo::FinInesperado},
      {"huge text length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       [](Lector& l) { return hecho(l.texto()); }, Fallo::FinInesperado},
      {"huge byte string", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}, [](Lector& l) { return hecho(l.bytes()); },
       Fallo::FinInesperado},
      {"count beyond the input", {0x03, 0x01, 0x02}, [&](Lector& l) { return hecho(l.lista(byte)); },
       Fallo::FinInesperado},
      {"count of 5-byte elements in 8 bytes", {0x02, 0, 0, 0, 0, 0, 0, 0, 0},
       [](Lector& l) { return hecho(l.cuenta(5)); }, Fallo::FinInesperado},
      {"f32 cut short", {0x00, 0x00, 0x80}, [](Lector& l) { return hecho(l.f32()); }, Fallo::FinInesperado},
      {"fixed array cut short", Bytes(31, 0), [](Lector& l) { return hecho(l.fijos<32>()); },
       Fallo::FinInesperado},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lector l(caso.bytes);
    auto r = caso.leer(l);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().fallo, caso.fallo);
  }
}

TEST(Cable, Depth) {
  // The depth limit here is 2: a third entrar fails, and salir frees one level so that entrar
  // succeeds again.
  Lector l(Bytes{0x00}, 2);
  ASSERT_TRUE(l.entrar());
  ASSERT_TRUE(l.entrar());
  EXPECT_EQ(l.entrar().error().fallo, Fallo::ProfundidadExcedida);
  l.salir();
  EXPECT_TRUE(l.entrar());
}

TEST(Cable, ErrorsNameWhatWasExpected) {
  // Esperando labels errors only while it is in scope; once the scope ends, the label is empty
  // again.
  Lector l(Bytes{});
  {
    Lector::Esperando e(l, "struct Capa");
    EXPECT_EQ(l.byte().error().esperado, "struct Capa");
  }
  EXPECT_EQ(l.byte().error().esperado, "");
  EXPECT_FALSE((Error{Fallo::FinInesperado, {}}.texto().empty()));
}

TEST(Cable, Utf8) {
  struct Caso {
    const char* nombre;
    Bytes bytes;
    bool valido;
  };
  // Overlong forms, surrogates, code points above U+10FFFF, lead bytes F5 and up, truncated
  // sequences and bad continuation bytes must all be rejected.
  const std::vector<Caso> casos = {
      {"ascii", {0x61, 0x00, 0x7F}, true},
      {"two bytes", {0xC3, 0xB1}, true},
      {"three bytes", {0xE2, 0x88, 0x92}, true},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, true},
      {"largest", {0xF4, 0x8F, 0xBF, 0xBF}, true},
      {"lone continuation", {0x80}, false},
      {"overlong two", {0xC0, 0xAF}, false},
      {"overlong three", {0xE0, 0x80, 0xAF}, false},
      {"overlong four", {0xF0, 0x80, 0x80, 0xAF}, false},
      {"surrogate", {0xED, 0xA0, 0x80}, false},
      {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, false},
      {"F5", {0xF5, 0x80, 0x80, 0x80}, false},
      {"cut short", {0xE2, 0x88}, false},
      {"bad continuation", {0xE2, 0x28, 0xA1}, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(utf8_valido(caso.bytes), caso.valido);
  }
}

TEST(Cable, HashIsBlake3) {
  // Pins the digest of empty input to a fixed value.
  EXPECT_EQ(base::hex(hash({})), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

TEST(Objeto, Serializar) {
  base::Hash32 a;
  a.fill(0xAA);
  format::tipos::Objeto o{{1, 2, 3}, {a}};
  // The bytes are: length 3, the three payload bytes, count 1, then the 32 raw hash bytes with no
  // prefix.
  Bytes esperado = {0x03, 0x01, 0x02, 0x03, 0x01};
  esperado.insert(esperado.end(), 32, 0xAA);
  EXPECT_EQ(o.serializar(), esperado);
  // An empty object serializes as two zero-length prefixes.
  EXPECT_EQ(format::tipos::Objeto{}.serializar(), (Bytes{0x00, 0x00}));
}

}  // namespace
