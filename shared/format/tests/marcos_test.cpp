/*
 * Checks the wire framing helpers: the fixed-size cable and bridge headers, splitting a message
 * into bridge chunks and rebuilding it with ArmadorPuente, the length-prefixed bridge request and
 * response bodies, the 512-byte-padded record frame, and the MensajeAsistente codec. Writers must
 * report the size they need and leave a too-small buffer untouched. Readers are run against
 * hand-written byte strings, truncations and out-of-range fields. The reassembly tests feed chunks
 * to one ArmadorPuente in chosen orders, then check each returned Absorcion and whether a
 * reassembly is still active.
 */
#include <numeric>
#include <string>

#include <gtest/gtest.h>

#include "bytes.h"

#include "format/asistente.h"
#include "format/marcos.h"

namespace {

using namespace format::cable;
using format_prueba::Bytes;
using format_prueba::hex;
using format_prueba::operator+;

// Deterministic filler where byte i is the low 8 bits of i*7 + i/251, so a chunk payload placed at
// the wrong offset shows up as a content mismatch.
Bytes secuencia(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

TEST(Marcos, Cabeceras) {
  // The 13th byte is prefilled with 0xEE so the test can prove that nothing is written past the
  // 12-byte header.
  Bytes buf(13, 0xEE);
  EXPECT_EQ(escribir_cabecera_cable(buf, 9, 0x0102030405060708), (Escrito{true, 12}));
  // Layout: two fixed bytes, then the 9 as a big-endian u16, then the 64-bit id as big-endian.
  EXPECT_EQ(buf, hex("41 53 00 09 01 02 03 04 05 06 07 08 ee"));
  Bytes corto(11, 0xEE);
  // One byte short: the result is false with the needed size 12, and the buffer is left as it was.
  EXPECT_EQ(escribir_cabecera_cable(corto, 9, 1), (Escrito{false, 12}));
  EXPECT_EQ(corto, Bytes(11, 0xEE));

  Bytes p(16);
  EXPECT_EQ(escribir_cabecera_puente(p, 2, 0xA1A2A3A4A5A6A7A8, 0x0102, 0x0040), (Escrito{true, 16}));
  // The 16-byte bridge header holds two fixed bytes, the kind as a big-endian u16, the id as a
  // big-endian u64, then the index (0x0102) and the count (0x0040) as big-endian u16s, in the
  // argument order kind, id, index, count.
  EXPECT_EQ(p, hex("50 52 00 02 a1 a2 a3 a4 a5 a6 a7 a8 01 02 00 40"));
  Bytes pc(15);
  EXPECT_EQ(escribir_cabecera_puente(pc, 2, 1, 0, 1), (Escrito{false, 16}));
}

TEST(Marcos, Trocear) {
  struct Caso {
    std::size_t largo;
    std::optional<std::vector<std::size_t>> cargas;
  };
  // A chunk carries at most 1400 payload bytes and a message splits into at most 64 chunks, so
  // 89600 = 64 × 1400 is the largest accepted length and 89601 is refused. An empty message still
  // yields one chunk with an empty payload.
  const std::vector<Caso> casos = {
      {0, std::vector<std::size_t>{0}},
      {1, std::vector<std::size_t>{1}},
      {1400, std::vector<std::size_t>{1400}},
      {1401, std::vector<std::size_t>{1400, 1}},
      {89600, std::vector<std::size_t>(64, 1400)},
      {89601, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.largo);
    const Bytes datos = secuencia(c.largo);
    auto trozos = trocear_puente(3, 77, datos);
    ASSERT_EQ(trozos.has_value(), c.cargas.has_value());
    if (!trozos) continue;
    ASSERT_EQ(trozos->size(), c.cargas->size());
    Bytes junto;
    for (std::size_t i = 0; i < trozos->size(); ++i) {
      const Bytes& t = (*trozos)[i];
      ASSERT_EQ(t.size(), 16 + (*c.cargas)[i]);
      Bytes cabecera(16);
      // Each chunk's first 16 bytes must equal a freshly written header with index i and count
      // equal to the total number of chunks.
      escribir_cabecera_puente(cabecera, 3, 77, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(trozos->size()));
      EXPECT_EQ(Bytes(t.begin(), t.begin() + 16), cabecera);
      junto.insert(junto.end(), t.begin() + 16, t.end());
    }
    EXPECT_EQ(junto, datos);

    // And rebuilt into a destination of exactly the message's length.
    ArmadorPuente a;
    // The destination is exactly the message length, so a full reassembly needs no spare room.
    Bytes destino(c.largo);
    for (std::size_t i = 0; i < trozos->size(); ++i) {
      auto r = a.absorber((*trozos)[i], destino);
      if (i + 1 < trozos->size()) {
        EXPECT_EQ(r, Absorcion{Incompleto{}});
      } else {
        EXPECT_EQ(r, Absorcion{(Completo{3, 77, c.largo})});
      }
    }
    EXPECT_EQ(destino, datos);
    // Once Completo is returned, the armador no longer holds an active reassembly.
    EXPECT_FALSE(a.activo);
  }
}

TEST(Marcos, Armador) {
  const Bytes datos = secuencia(3000);
  // 3000 bytes split as 1400 + 1400 + 200, giving three chunks.
  const auto trozos = *trocear_puente(1, 5, datos);
  ASSERT_EQ(trozos.size(), 3u);
  const Absorcion descartado = Descartado{}, incompleto = Incompleto{};
  // This destination is shared by the sections below; every Completo rewrites all 3000 bytes.
  Bytes destino(3000);

  {
    SCOPED_TRACE("chunk 1 first, then twice");
    ArmadorPuente a;
    // Only chunk 0 can start a reassembly, so chunk 1 arriving first is discarded and nothing
    // becomes active.
    EXPECT_EQ(a.absorber(trozos[1], destino), descartado);
    EXPECT_FALSE(a.activo);
    EXPECT_EQ(a.absorber(trozos[0], destino), incompleto);
    EXPECT_EQ(a.absorber(trozos[1], destino), incompleto);
    // A repeat of the chunk just absorbed is discarded and also abandons the reassembly, so the
    // next message must begin again from chunk 0.
    EXPECT_EQ(a.absorber(trozos[1], destino), descartado);
    EXPECT_FALSE(a.activo);
    // Chunk 0 restarts, and the message still completes.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(a.absorber(trozos[i], destino), incompleto);
    EXPECT_EQ(a.absorber(trozos[2], destino), Absorcion{(Completo{1, 5, 3000})});
    EXPECT_EQ(destino, datos);
  }
  {
    SCOPED_TRACE("foreign chunks leave a reassembly alone");
    ArmadorPuente a;
    EXPECT_EQ(a.absorber(trozos[0], destino), incompleto);
    // Each mutation stops the chunk from looking like a bridge chunk: kind 0 or 4, kind 0x0101, a
    // changed first fixed byte, or 15 bytes (shorter than the header). Such chunks are discarded
    // but leave the active reassembly running, unlike the mismatches further down.
    for (auto romper : std::vector<std::function<void(Bytes&)>>{
             [](Bytes& t) { t[3] = 0; }, [](Bytes& t) { t[3] = 4; }, [](Bytes& t) { t[2] = 1; },
             [](Bytes& t) { t[0] = 'Q'; }, [](Bytes& t) { t.resize(15); }}) {
      Bytes t = trozos[1];
      romper(t);
      EXPECT_EQ(a.absorber(t, destino), descartado);
      EXPECT_TRUE(a.activo);
    }
    EXPECT_EQ(a.absorber(trozos[1], destino), incompleto);
  }
  {
    SCOPED_TRACE("a bad count abandons it");
    // Counts 0 and 65 fall outside the 1..64 range that trocear_puente can produce.
    for (std::uint16_t cuenta : {0, 65}) {
      ArmadorPuente a;
      EXPECT_EQ(a.absorber(trozos[0], destino), incompleto);
      Bytes t = trozos[1];
      // Bytes 14–15 hold the chunk count in big-endian order.
      t[14] = static_cast<std::uint8_t>(cuenta >> 8);
      t[15] = static_cast<std::uint8_t>(cuenta);
      EXPECT_EQ(a.absorber(t, destino), descartado);
      EXPECT_FALSE(a.activo);
      // The reassembly was abandoned, so the genuine chunk 1 cannot start a new one.
      EXPECT_EQ(a.absorber(trozos[1], destino), descartado);
    }
  }
  {
    SCOPED_TRACE("mismatched id, kind or count");
    // These changes flip the id's low byte, set the kind to 2 (a kind these tests accept
    // elsewhere), or set the count to 4. Each chunk is still well-formed but disagrees with chunk
    // 0, so the reassembly is dropped.
    for (auto cambiar : std::vector<std::function<void(Bytes&)>>{
             [](Bytes& t) { t[11] ^= 1; }, [](Bytes& t) { t[3] = 2; }, [](Bytes& t) { t[15] = 4; }}) {
      ArmadorPuente a;
      EXPECT_EQ(a.absorber(trozos[0], destino), incompleto);
      Bytes t = trozos[1];
      cambiar(t);
      EXPECT_EQ(a.absorber(t, destino), descartado);
      EXPECT_FALSE(a.activo);
    }
  }
  {
    SCOPED_TRACE("destination one byte short");
    ArmadorPuente a;
    Bytes corto(2999);
    // 1400 + 1400 = 2800 bytes fit in 2999, so space is checked per chunk rather than from the
    // count. The third chunk's 200 bytes would reach 3000, which gives SinEspacio and ends the
    // reassembly.
    EXPECT_EQ(a.absorber(trozos[0], corto), incompleto);
    EXPECT_EQ(a.absorber(trozos[1], corto), incompleto);
    EXPECT_EQ(a.absorber(trozos[2], corto), Absorcion{SinEspacio{}});
    EXPECT_FALSE(a.activo);
  }
  {
    SCOPED_TRACE("one chunk");
    ArmadorPuente a;
    const auto uno = *trocear_puente(2, 9, hex("aa bb cc"));
    // A one-chunk message completes at once and reports its 3-byte length; a destination larger
    // than needed is accepted.
    EXPECT_EQ(a.absorber(uno[0], destino), Absorcion{(Completo{2, 9, 3})});
  }
}

TEST(Marcos, Solicitud) {
  const Bytes cuerpo = hex("c0 ff ee");
  const SolicitudPuente s{5, "ab", "\xC3\xA9", cuerpo};
  // Layout: a class byte, then text_a as a big-endian u16 length plus bytes, then text_b the same
  // way, then the body, which takes the rest with no length field.
  const Bytes bytes = hex("05 00 02 61 62 00 02 c3 a9 c0 ff ee");
  Bytes buf(bytes.size());
  EXPECT_EQ(escribir_solicitud_puente(buf, s), (Escrito{true, bytes.size()}));
  EXPECT_EQ(buf, bytes);
  Bytes corto(bytes.size() - 1, 0x77);
  EXPECT_EQ(escribir_solicitud_puente(corto, s), (Escrito{false, bytes.size()}));
  EXPECT_EQ(corto, Bytes(bytes.size() - 1, 0x77));

  auto leida = leer_solicitud_puente(bytes);
  ASSERT_TRUE(leida.has_value());
  EXPECT_EQ(leida->clase, 5);
  EXPECT_EQ(leida->texto_a, "ab");
  EXPECT_EQ(leida->texto_b, "\xC3\xA9");
  EXPECT_EQ(Bytes(leida->cuerpo.begin(), leida->cuerpo.end()), cuerpo);
  // The body is a span into the input at offset 1 + 2 + 2 + 2 + 2 = 9.
  EXPECT_EQ(leida->cuerpo.data(), bytes.data() + 9);  // a view, not a copy

  struct Caso {
    const char* nombre;
    Bytes bytes;
    bool valida;
  };
  // Five bytes (a class and two lengths) is the minimum. Classes outside 1..5 are refused, and
  // each length must fit in what remains. Both texts must be valid UTF-8, while the body is not
  // checked.
  const std::vector<Caso> casos = {
      {"empty body", hex("01 00 00 00 00"), true},
      {"four bytes", hex("01 00 00 00"), false},
      {"class 0", hex("00 00 00 00 00"), false},
      {"class 6", hex("06 00 00 00 00"), false},
      {"second length one past", hex("01 00 01 61 00 02 62"), false},
      {"second length exact", hex("01 00 01 61 00 01 62"), true},
      {"first length past", hex("01 00 04 61 62 63 64"), false},
      {"bad utf-8 a", hex("01 00 01 ff 00 00"), false},
      {"bad utf-8 b", hex("01 00 00 00 01 c0"), false},
      {"bad utf-8 body allowed", hex("01 00 00 00 00 ff"), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(leer_solicitud_puente(c.bytes).has_value(), c.valida);
  }

  const std::string largo(65536, 'x');
  // A 65536-byte text cannot fit a u16 length, so the writer reports size 0: the message cannot be
  // encoded at all, which differs from a buffer that is too small.
  EXPECT_EQ(escribir_solicitud_puente(buf, {1, largo, "", {}}), (Escrito{false, 0}));
  EXPECT_EQ(escribir_solicitud_puente(buf, {1, "", largo, {}}), (Escrito{false, 0}));
}

TEST(Marcos, Respuesta) {
  const Bytes cuerpo = hex("01 02");
  const RespuestaPuente r{0x1234, "ok", cuerpo};
  // Layout: the code as a big-endian u16, then the text as a u16 length plus bytes, then the body
  // as the rest.
  const Bytes bytes = hex("12 34 00 02 6f 6b 01 02");
  Bytes buf(bytes.size());
  EXPECT_EQ(escribir_respuesta_puente(buf, r), (Escrito{true, 8}));
  EXPECT_EQ(buf, bytes);
  Bytes corto(7, 0);
  EXPECT_EQ(escribir_respuesta_puente(corto, r), (Escrito{false, 8}));
  EXPECT_EQ(corto, Bytes(7, 0));

  auto leida = leer_respuesta_puente(bytes);
  ASSERT_TRUE(leida.has_value());
  EXPECT_EQ(leida->codigo, 0x1234);
  EXPECT_EQ(leida->texto, "ok");
  EXPECT_EQ(Bytes(leida->cuerpo.begin(), leida->cuerpo.end()), cuerpo);
  // These inputs are shorter than the 4-byte minimum, declare length 2 with only 1 byte, or hold a
  // lone 0x80 that is not valid UTF-8. Exactly four zero bytes decode as an empty text and an
  // empty body.
  EXPECT_FALSE(leer_respuesta_puente(hex("00 00 00")).has_value());
  EXPECT_FALSE(leer_respuesta_puente(hex("00 00 00 02 6f")).has_value());
  EXPECT_FALSE(leer_respuesta_puente(hex("00 00 00 01 80")).has_value());
  EXPECT_TRUE(leer_respuesta_puente(hex("00 00 00 00")).has_value());

  const std::string maximo(65535, 'y');
  Bytes grande(4 + 65535);
  // 65535 is the largest text, and its length is written as ff ff.
  EXPECT_EQ(escribir_respuesta_puente(grande, {1, maximo, {}}), (Escrito{true, grande.size()}));
  EXPECT_EQ(Bytes(grande.begin(), grande.begin() + 4), hex("00 01 ff ff"));
  EXPECT_EQ(escribir_respuesta_puente(grande, {1, maximo + "y", {}}), (Escrito{false, 0}));
}

TEST(Marcos, Registro) {
  struct Caso {
    std::size_t largo;
    std::size_t marco;
  };
  // Frame: a 4-byte little-endian length, the data, then zeros up to the next multiple of 512. 4 +
  // 508 = 512 fills one block, 509 spills into 1024, and an empty input still takes one 512-byte
  // block.
  for (const Caso& c : std::vector<Caso>{{0, 512}, {1, 512}, {508, 512}, {509, 1024}, {1020, 1024}, {1021, 1536}}) {
    SCOPED_TRACE(c.largo);
    const Bytes datos = secuencia(c.largo);
    const Bytes m = componer_registro(datos);
    ASSERT_EQ(m.size(), c.marco);
    EXPECT_EQ(m[0] | m[1] << 8 | m[2] << 16 | m[3] << 24, static_cast<int>(c.largo));
    EXPECT_EQ(Bytes(m.begin() + 4, m.begin() + 4 + static_cast<std::ptrdiff_t>(c.largo)), datos);
    EXPECT_TRUE(std::all_of(m.begin() + 4 + static_cast<std::ptrdiff_t>(c.largo), m.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
  const Bytes m = componer_registro(Bytes(300, 1));
  // 300 = 0x012c is written little-endian as 2c 01 00 00, followed by the data.
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 5), hex("2c 01 00 00 01"));
}

TEST(Asistente, Codificacion) {
  const std::array<std::uint8_t, 32> h = [] {
    std::array<std::uint8_t, 32> a;
    a.fill(0x4E);
    return a;
  }();
  const MensajeAsistente propuesta{MensajeAsistente::Propuesta{300, {AccionPropuesta::Notar{h}}, "hi", 1.0f}};
  // 01 selects Propuesta. ac 02 is varint 300 (low seven bits 0x2c with the continuation bit, then
  // 300 >> 7 = 2). Next comes one action-variant byte and its 32-byte hash, then "hi" with length
  // 02, then 1.0f as a little-endian IEEE 754 float.
  const Bytes pb = hex("01 ac 02 01") + Bytes(h.begin(), h.end()) + hex("02 68 69 00 00 80 3f");
  EXPECT_EQ(propuesta.serializar(), pb);
  // Bytes after a complete message are ignored.
  EXPECT_EQ(MensajeAsistente::deserializar(pb + hex("ff ff")), propuesta);

  const std::vector<MensajeAsistente> mensajes = {
      propuesta,
      {MensajeAsistente::Consulta{1, "q", Contexto{{"a", "", "\xC3\xB1"}, std::nullopt, h}}},
      {MensajeAsistente::Propuesta{2, {AccionPropuesta::CambiarConfiguracion{70000}}, "", -0.5f}},
      {MensajeAsistente::Propuesta{3, {AccionPropuesta::LanzarApp{h}}, "l", 2.0f}},
      {MensajeAsistente::Propuesta{4, {AccionPropuesta::InstalarApp{"app"}}, "i", 0.0f}},
      {MensajeAsistente::Error{5, "fallo"}},
  };
  for (std::size_t i = 0; i < mensajes.size(); ++i) {
    SCOPED_TRACE(i);
    auto b = mensajes[i].serializar();
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(MensajeAsistente::deserializar(*b), mensajes[i]);
    // Every proper prefix must fail with FinInesperado specifically, not with some other Fallo.
    for (std::size_t n = 0; n < b->size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(MensajeAsistente::deserializar(std::span(*b).first(n)).error().fallo, Fallo::FinInesperado);
    }
  }
  // Index 2 is Error; here its id is 0 and its text is empty.
  EXPECT_EQ(MensajeAsistente::deserializar(hex("02 00 00")), (MensajeAsistente{MensajeAsistente::Error{0, ""}}));

  struct Caso {
    const char* nombre;
    Bytes bytes;
    Fallo fallo;
  };
  // Each case breaks one rule: message index 3 and action index 4 are out of range, a presence
  // byte is 2, a text is a lone ff, or a varint runs to ten bytes. ff ff ff ff 10 sets bit 32 (ff
  // ff ff ff 0f is already 0xFFFFFFFF), which is too wide for the 32-bit field read after action
  // index 0.
  const std::vector<Caso> casos = {
      {"message index 3", hex("03 00 00"), Fallo::VarianteFueraDeRango},
      {"action index 4", hex("01 00 04 00 00 00 00 00"), Fallo::VarianteFueraDeRango},
      {"option byte 2", hex("00 00 00 00 02 00"), Fallo::OpcionInvalida},
      {"bad utf-8", hex("02 00 01 ff"), Fallo::Utf8Invalido},
      {"long varint", hex("02 ff ff ff ff ff ff ff ff ff 02 00"), Fallo::VarintLargo},
      {"u32 code too wide", hex("01 00 00 ff ff ff ff 10"), Fallo::VarintLargo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto r = MensajeAsistente::deserializar(c.bytes);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().fallo, c.fallo);
  }
}

}  // namespace
