/*
 * Tests the binary encoding of documents, layers and their parts. Hand-written hex examples pin
 * the exact bytes each encoder writes, and the decoders must read those bytes back. Single bytes
 * are then corrupted so that each reader reports its own failure kind. A fixed sample is also cut
 * short at every length, and seeded random documents must survive an encode, decode and re-encode
 * unchanged. The last two tests check the object form, with its list of referenced hashes and its
 * fingerprint, and check that a hashed buffer's hash does not depend on how its bytes were
 * appended.
 */
#include <cctype>
#include <functional>

#include <gtest/gtest.h>

#include "fijos.h"

#include "aleatorio.h"
#include "varnel_core/binario.h"
#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"

namespace {

using namespace varnel_core::capa;
using namespace varnel_core::vector;
using namespace varnel_core::binario;
using format::cable::Fallo;
using varnel_core::lienzo::Lienzo;
using Bytes = std::vector<std::uint8_t>;

// "0A 1B ..." to bytes; spaces are ignored.
Bytes hex(std::string_view texto) {
  Bytes b;
  // Digits map to 0 to 9. Letters are upper-cased and then A maps to 10, so a and A both give 10.
  auto valor = [](char c) { return std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10; };
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == ' ') continue;
    // A character and the one after it form one byte, so digits must come in pairs. That lets
    // adjacent literals joined without a space, such as "... 61" "11 ...", still split into 0x61
    // and 0x11.
    b.push_back(static_cast<std::uint8_t>(valor(texto[i]) << 4 | valor(texto[i + 1])));
    ++i;
  }
  return b;
}

using varnel_core::prueba::h;

// The example layer: id 00 01 … 0F, name "a", content 32 bytes 11, everything else default.
Capa capa_ejemplo() {
  Capa c = Capa::raster("a", h(0x11));
  for (std::uint8_t i = 0; i < 16; ++i) c.id.bytes[i] = i;
  return c;
}

// Layout by offset: byte 0 is 0x10, the id length 16; bytes 1 to 16 are the id; bytes 17 and 18
// are the name's length 1 and 'a'; bytes 19 to 50 are the content; byte 51 is the blend mode;
// bytes 52 to 55 hold 1.0f little-endian; byte 56 is the mask tag; byte 57 is visible; byte 59 is
// the class; byte 60 is the parent tag; byte 61 is clipping.
const char* const kCapaEjemplo =
    "10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 01 61"
    "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11"
    "00 00 00 80 3F 00 01 00 00 00 00";

// Each case pairs an encoder's output with the expected hex. SCOPED_TRACE names any case whose
// bytes differ.
TEST(Binario, ByteExactExamples) {
  const Rgba c{0x11, 0x22, 0x33, 0xFF};
  Capa con_mascara = capa_ejemplo();
  con_mascara.mascara = h(0x22);
  ParamsVector con_estilo = ParamsVector::linea(0, 0, 0, 0, c, 1);
  con_estilo.estilo = EstiloTrazo{CapTrazo::Redondo, JoinTrazo::Bisel, {}};
  Capa compuesta = capa_ejemplo();
  compuesta.origen = OrigenCapa::Compuesta{{}, OpCompuesta{OpCompuesta::Booleano{OpBooleano::Diferencia}},
                                           Frescura::Stale};

  struct Caso {
    const char* nombre;
    Bytes codificado;
    Bytes esperado;
  };
  const std::vector<Caso> casos = {
      {"empty 800x600 document", codificar(Lienzo{800, 600, {}}), hex("A0 06 D8 04 00")},
      {"the 62-byte layer", codificar(capa_ejemplo()), hex(kCapaEjemplo)},
      {"a layer with a mask", codificar(con_mascara),
       hex("10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 01 61"
           "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11"
           "00 00 00 80 3F 01"
           "22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22"
           "01 00 00 00 00")},
      {"Niveles", codificar(OpLocal(OpLocal::Niveles{0.0f, 1.0f, 0.5f})), hex("03 00 00 00 00 00 00 80 3F 00 00 00 3F")},
      {"Curvas", codificar(OpLocal::curvas_identidad()), hex("0A 02 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 80 3F")},
      {"composite origin", codificar(compuesta.origen), hex("02 00 00 02 01")},
      {"rectangle", codificar(ParamsVector::rectangulo(0, 0, 10, 5, c)),
       hex("05 00 00 00 00 00 00 00 00 00 01 00 00 20 41 00 00 00 00 01 00 00 20 41 00 00 A0 40"
           "01 00 00 00 00 00 00 A0 40 03 01 11 22 33 FF 00 01 00 00 00 00 00 00")},
      {"rounded rectangle", codificar(ParamsVector::rect_redondeado(0, 0, 40, 10, 100, c)),
       hex("0A 00 00 00 A0 40 00 00 00 00 01 00 00 0C 42 00 00 00 00 02 B3 0B 17 42 00 00 00 00 00 00 20 42 D5 44 0F 40"
           "00 00 20 42 00 00 A0 40 01 00 00 20 42 00 00 A0 40 02 00 00 20 42 96 5D F8 40 B3 0B 17 42 00 00 20 41 00 00"
           "0C 42 00 00 20 41 01 00 00 A0 40 00 00 20 41 02 D5 44 0F 40 00 00 20 41 00 00 00 00 96 5D F8 40 00 00 00 00"
           "00 00 A0 40 01 00 00 00 00 00 00 A0 40 02 00 00 00 00 D5 44 0F 40 D5 44 0F 40 00 00 00 00 00 00 A0 40 00 00"
           "00 00 03 01 11 22 33 FF 00 01 00 00 00 00 00 00")},
      {"style with empty dashes", codificar(con_estilo),
       hex("02 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 01 01 11 22 33 FF 00 00 80 3F 01 01 02 00")},
      {"gradient", codificar(Gradiente::lineal(0, 0, 1, 0, {1, 2, 3, 4}, {5, 6, 7, 8})),
       hex("00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00 02 00 00 00 00 01 02 03 04 00 00 80 3F 05 06 07 08")},
      {"text", codificar(ParamsTexto{"hé", 12.0f, {1, 2, 3, 4}, 300, 7}),
       hex("03 68 C3 A9 00 00 40 41 01 02 03 04 AC 02 07")},
      {"IA transformation", codificar(TransformacionPixel(TransformacionPixel::Ia{"m", "p", {9}})),
       hex("01 01 6D 01 01 70 01 09")},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(caso.codificado, caso.esperado);
  }
  EXPECT_EQ(codificar(capa_ejemplo()).size(), 62u);
}

TEST(Binario, DecodingTheExamples) {
  // Width 1, height 2 and one layer; the example layer's bytes follow.
  Bytes doc = hex("01 02 01");
  const Bytes capa = hex(kCapaEjemplo);
  doc.insert(doc.end(), capa.begin(), capa.end());
  format::cable::Lector l(doc);
  auto lienzo = leer_lienzo(l);
  ASSERT_TRUE(lienzo);
  EXPECT_EQ(*lienzo, (Lienzo{1, 2, {capa_ejemplo()}}));

  // Trailing bytes are ignored; the first four bytes alone are not a document.
  using varnel_core::lienzo::lienzo_desde_objeto;
  EXPECT_EQ(lienzo_desde_objeto({hex("A0 06 D8 04 00 FF FF 07"), {}}), (Lienzo{800, 600, {}}));
  auto corto = lienzo_desde_objeto({hex("A0 06 D8 04"), {}});
  ASSERT_FALSE(corto);
  EXPECT_EQ(corto.error().cable.fallo, Fallo::FinInesperado);
  // The document error's text is the wire error's text with "formato cable: " in front.
  EXPECT_EQ(corto.error().texto(), "formato cable: " + corto.error().cable.texto());
}

// Replaces `n` bytes at `en` of the example layer's encoding.
Bytes capa_con(std::size_t en, Bytes nuevos, std::size_t n = 1) {
  Bytes b = hex(kCapaEjemplo);
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(en), b.begin() + static_cast<std::ptrdiff_t>(en + n));
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(en), nuevos.begin(), nuevos.end());
  return b;
}

// The failure kind of a read, nothing when it succeeded.
template <class T>
std::optional<Fallo> fallo_de(const format::cable::Resultado<T>& r) {
  if (r) return std::nullopt;
  return r.error().fallo;
}

TEST(Binario, DecodeFailures) {
  auto capa = [](format::cable::Lector& l) { return fallo_de(leer_capa(l)); };
  auto op = [](format::cable::Lector& l) { return fallo_de(leer_op_local(l)); };
  auto origen = [](format::cable::Lector& l) { return fallo_de(leer_origen(l)); };
  auto trans = [](format::cable::Lector& l) { return fallo_de(leer_transformacion(l)); };
  auto clase = [](format::cable::Lector& l) { return fallo_de(leer_clase(l)); };
  auto vec = [](format::cable::Lector& l) { return fallo_de(leer_params_vector(l)); };
  auto lienzo = [](format::cable::Lector& l) { return fallo_de(leer_lienzo(l)); };
  // The example id with its length prefix 0x10. The trailing space lets more hex be appended.
  const std::string uuid = "10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
  struct Caso {
    const char* nombre;
    std::function<std::optional<Fallo>(format::cable::Lector&)> leer;
    Bytes bytes;
    Fallo fallo;
  };
  // In "width fifth byte 16" the fifth varint byte carries bits from 28 up, so 0x10 lands on bit
  // 32 and the width no longer fits. In "point count beyond the bytes", FF FF FF FF 0F stays
  // within 32 bits and asks for 0xFFFFFFFF points, but only two bytes follow.
  const std::vector<Caso> casos = {
      {"ModoFusion 27", capa, capa_con(51, {27}), Fallo::VarianteFueraDeRango},
      {"visible 2", capa, capa_con(57, {2}), Fallo::BoolInvalido},
      {"clipping 2", capa, capa_con(61, {2}), Fallo::BoolInvalido},
      {"mask tag 2", capa, capa_con(56, {2}), Fallo::OpcionInvalida},
      {"parent tag 2", capa, capa_con(60, {2}), Fallo::OpcionInvalida},
      {"UUID of 15 bytes", capa, capa_con(0, {0x0F}), Fallo::LongitudInvalida},
      {"UUID of 17 bytes", capa, capa_con(0, {0x11, 0x00}), Fallo::LongitudInvalida},
      {"invalid UTF-8 name", capa, capa_con(18, {0xC0}), Fallo::Utf8Invalido},
      {"ClaseCapa 5", capa, capa_con(59, {5}), Fallo::VarianteFueraDeRango},
      {"OrigenCapa 3", origen, {3}, Fallo::VarianteFueraDeRango},
      {"Frescura 2", origen, hex("01" + uuid + "00 00 02"), Fallo::VarianteFueraDeRango},
      {"OpCompuesta 1", origen, hex("02 00 01 00 00"), Fallo::VarianteFueraDeRango},
      {"OpBooleano 3", origen, hex("02 00 00 03 00"), Fallo::VarianteFueraDeRango},
      {"TransformacionPixel 3", trans, {3}, Fallo::VarianteFueraDeRango},
      {"prompt tag 2", trans, hex("01 01 6D 02"), Fallo::OpcionInvalida},
      {"OpLocal 11", op, {11}, Fallo::VarianteFueraDeRango},
      {"OpLocal index as a long varint", op, hex("8B 80 80 80 80 00"), Fallo::VarintLargo},
      {"ComandoPath 4", vec, hex("01 04"), Fallo::VarianteFueraDeRango},
      {"Gradiente 3", vec, hex("00 00 01 03"), Fallo::VarianteFueraDeRango},
      {"ReglaRelleno 2", vec, hex("00 00 00 02"), Fallo::VarianteFueraDeRango},
      {"CapTrazo 3", vec, hex("00 00 00 01 00 00 00 00 00 01 03 00 00"), Fallo::VarianteFueraDeRango},
      {"JoinTrazo 3", vec, hex("00 00 00 01 00 00 00 00 00 01 00 03 00"), Fallo::VarianteFueraDeRango},
      {"text x too long", clase, hex("03 00 00 00 00 00 00 00 00 00 FF FF FF FF 1F 00"), Fallo::VarintLargo},
      {"width varint of 6 bytes", lienzo, hex("80 80 80 80 80 00 01 00"), Fallo::VarintLargo},
      {"width fifth byte 16", lienzo, hex("80 80 80 80 10 01 00"), Fallo::VarintLargo},
      {"layer count beyond the bytes", lienzo, hex("01 01 FF FF FF FF FF FF FF FF FF 01"), Fallo::FinInesperado},
      {"point count beyond the bytes", op, hex("0A FF FF FF FF 0F 00 00"), Fallo::FinInesperado},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    format::cable::Lector l(caso.bytes);
    EXPECT_EQ(caso.leer(l), caso.fallo);
  }
}

// Seed 7 gives six random layers. Fixed variants are then written over them so that every class
// and origin kind, a gradient, a dash style, a mask and a parent are all in the sample.
Lienzo muestra() {
  varnel_core::prueba::Aleatorio azar(7);
  Lienzo l = azar.lienzo(6);
  // Make sure every kind and origin shows up.
  l.capas[0].clase = ClaseCapa::Vector{ParamsVector::estrella(1, 2, 3, 4, 5, {1, 2, 3, 4})};
  std::get<ClaseCapa::Vector>(l.capas[0].clase).params.gradiente = Gradiente::RadialAfin{1, 2, 3, {1, 0, 0, 1, 5, 6}, {{0.5f, {9, 9, 9, 9}}}};
  std::get<ClaseCapa::Vector>(l.capas[0].clase).params.estilo = EstiloTrazo{CapTrazo::Cuadrado, JoinTrazo::Redondo, {1, 2}};
  l.capas[1].clase = ClaseCapa::Texto{ParamsTexto{"texto ñ", 10, {1, 2, 3, 4}, 70000, 3}};
  l.capas[2].clase = ClaseCapa::Ajuste{OpLocal::curvas_identidad()};
  l.capas[3].origen = OrigenCapa::Derivada{l.capas[0].id, TransformacionPixel::IaAtestada{"m", "p", {1, 2}, h(3)}, Frescura::Fresca};
  l.capas[4].origen = OrigenCapa::Compuesta{{l.capas[0].id, l.capas[1].id}, OpCompuesta{OpCompuesta::Booleano{OpBooleano::Interseccion}}, Frescura::Stale};
  l.capas[5].mascara = h(4);
  l.capas[5].padre = l.capas[2].id;
  return l;
}

// Each prefix from 0 to size - 1 bytes must fail with end of input. This shows that no shorter
// prefix decodes as a whole document, while the full bytes still decode.
TEST(Binario, EveryTruncationFails) {
  const Lienzo lienzo = muestra();
  const Bytes b = codificar(lienzo);
  // A sample this large makes the loop cross every field kind.
  ASSERT_GT(b.size(), 300u);
  for (std::size_t n = 0; n < b.size(); ++n) {
    SCOPED_TRACE(n);
    auto r = varnel_core::lienzo::lienzo_desde_objeto({Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)), {}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().cable.fallo, Fallo::FinInesperado);
  }
  EXPECT_EQ(varnel_core::lienzo::lienzo_desde_objeto({b, {}}), lienzo);
}

// Seed 99 gives 300 documents of 0 to 7 layers. Decoding must consume every byte, and re-encoding
// must give back the same bytes.
TEST(Binario, RandomDocumentsRoundTrip) {
  varnel_core::prueba::Aleatorio azar(99);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const Lienzo lienzo = azar.lienzo(azar.entero(8));
    const Bytes b = codificar(lienzo);
    format::cable::Lector l(b);
    auto leido = leer_lienzo(l);
    ASSERT_TRUE(leido);
    EXPECT_EQ(l.restantes(), 0u);
    EXPECT_EQ(*leido, lienzo);
    EXPECT_EQ(codificar(*leido), b);
  }
}

TEST(Objeto, RefsAndFingerprint) {
  using varnel_core::lienzo::lienzo_a_objeto;
  Capa a = Capa::raster("a", h(1));
  Capa b = Capa::raster("b", h(1));
  b.mascara = h(2);
  Lienzo dos{4, 4, {a, b}};
  auto objeto = lienzo_a_objeto(dos);
  ASSERT_TRUE(objeto);
  // a and b share h(1), and it is listed once: contents and masks are listed in layer order with
  // repeats dropped.
  EXPECT_EQ(objeto->refs, (std::vector<Hash32>{h(1), h(2)}));
  EXPECT_EQ(objeto->bytes, codificar(dos));

  // Groups and adjustments are left out; text, vector and derived layers are listed.
  Capa grupo = Capa::grupo("g");
  grupo.mascara = h(5);
  Lienzo varias{1, 1, {grupo, Capa::ajuste("aj", OpLocal::Invertir{}), Capa::vector("v", h(6), {}),
                       Capa::derivada("d", a.id, TransformacionPixel::Local{OpLocal::Invertir{}}, h(7)), b}};
  varias.capas[1].contenido = h(8);
  // The group's content is left out but its mask h(5) is kept. The adjustment's content h(8) is
  // skipped, and b adds h(1) and h(2) last.
  EXPECT_EQ(lienzo_a_objeto(varias)->refs, (std::vector<Hash32>{h(5), h(6), h(7), h(1), h(2)}));

  EXPECT_EQ(varnel_core::hash_bytes(objeto->bytes), format::cable::hash(objeto->bytes));
  // The fingerprint is the hash of the encoding, so any encoded change, such as the opacity below,
  // changes it, and a copy keeps it.
  EXPECT_EQ(dos.huella(), varnel_core::hash_bytes(codificar(dos)));
  Lienzo otra = dos;
  otra.capas[1].opacidad = 0.5f;
  EXPECT_NE(otra.huella(), dos.huella());
  EXPECT_EQ(Lienzo(dos).huella(), dos.huella());
}

}  // namespace

namespace {

// A buffer's hash is that of its bytes however it was made: hashed whole, or
// as its pieces were appended (pieces of any size, past the room reserved).
TEST(BufferConHash, HashIsTheBytesHashHoweverMade) {
  Bytes bytes(100000);
  // A pattern that does not repeat every 256 bytes, so misplaced pieces change the hash.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 1000);
  const varnel_core::BufferConHash entero(bytes);
  EXPECT_EQ(entero.hash(), varnel_core::hash_bytes(bytes));
  EXPECT_TRUE(std::equal(entero.bytes().begin(), entero.bytes().end(), bytes.begin(), bytes.end()));
  // Reserves of 0, 1000 and the full size, with piece sizes of 1, 777, 1024 and 16384. Some pieces
  // don't divide 100000, so the last piece is shorter.
  for (std::size_t reserva : {std::size_t{0}, std::size_t{1000}, bytes.size()}) {
    for (std::size_t pieza : {std::size_t{1}, std::size_t{777}, std::size_t{1024}, std::size_t{16384}}) {
      SCOPED_TRACE(std::to_string(reserva) + " " + std::to_string(pieza));
      varnel_core::AnexadorConHash anexador(reserva);
      // An empty append first, which must not change the hash.
      anexador.anexar({});
      for (std::size_t i = 0; i < bytes.size(); i += pieza) {
        anexador.anexar(std::span(bytes).subspan(i, std::min(pieza, bytes.size() - i)));
      }
      const auto hecho = std::move(anexador).terminar();
      EXPECT_EQ(hecho.hash(), entero.hash());
      EXPECT_TRUE(std::equal(hecho.bytes().begin(), hecho.bytes().end(), bytes.begin(), bytes.end()));
    }
  }
  // A buffer with room reserved but no bytes has the hash of empty input.
  EXPECT_EQ(varnel_core::AnexadorConHash(64).terminar().hash(), varnel_core::hash_bytes({}));
  // soltar hands back the hash and the bytes together.
  auto [hash, soltados] = varnel_core::BufferConHash(bytes).soltar();
  EXPECT_EQ(hash, entero.hash());
  EXPECT_TRUE(soltados == bytes);
}

}  // namespace
