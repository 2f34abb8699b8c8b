/*
 * Checks the record codecs of the tipos, grafo and firma modules and the cable zigzag varint. Each
 * record is built by hand and compared with its exact encoding, then passed through ida_y_vuelta,
 * which feeds the decoder every truncation and an extended copy. Failures are strings of the form
 * "<record> :: <reason>". The tests pin which reason wins when several apply: a version-2 record
 * that decodes fully reports the version, while a truncated one reports the decoding failure.
 * Signed-message byte layouts, hashes that leave out the signature, tree ordering and the conflict
 * side/base rules are covered too.
 */
#include <functional>
#include <numeric>
#include <string>

#include <gtest/gtest.h>

#include "bytes.h"

#include "format/cable.h"
#include "format/firma.h"
#include "format/grafo.h"
#include "format/tipos.h"

namespace {

using namespace format;
using format_prueba::Bytes;
using format_prueba::hex;
using format_prueba::operator+;

// Builds an N-byte array with every byte set to v; it fills hashes, keys and signatures whose
// content does not matter, only their position.
template <std::size_t N>
std::array<std::uint8_t, N> lleno(std::uint8_t v) {
  std::array<std::uint8_t, N> a;
  a.fill(v);
  return a;
}

template <std::size_t N>
Bytes b(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

// Every proper prefix fails with the decoding text; the whole reads back equal,
// and so does the whole followed by extra bytes.
template <class T>
void ida_y_vuelta(const T& registro, const Bytes& bytes, const std::string& nombre) {
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    // Prefix n is always shorter than the full record.
    auto r = T::deserializar(std::span(bytes).first(n));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), nombre + " :: deserializacion fallida");
  }
  EXPECT_EQ(T::deserializar(bytes), registro);
  // The decoder stops at the end of the record and ignores the trailing bytes.
  EXPECT_EQ(T::deserializar(bytes + hex("ff 02 00")), registro);
}

TEST(Convenciones, Zigzag) {
  struct Caso {
    std::int64_t valor;
    Bytes bytes;
  };
  // Zigzag maps n ≥ 0 to 2n and n < 0 to −2n − 1, then writes a 7-bits-per-byte varint. For
  // example, 64 becomes 128, written 80 01, and INT32_MIN becomes 0xFFFFFFFF, written ff ff ff ff
  // 0f.
  const std::vector<Caso> casos = {
      {0, hex("00")},          {-1, hex("01")},          {1, hex("02")},
      {-2, hex("03")},         {-64, hex("7f")},         {64, hex("80 01")},
      {INT32_MAX, hex("fe ff ff ff 0f")}, {INT32_MIN, hex("ff ff ff ff 0f")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    cable::Escritor e;
    e.zigzag(c.valor);
    EXPECT_EQ(e.datos(), c.bytes);
    // Each encoding is read back by both the 32-bit and the 64-bit reader, and both must agree.
    cable::Lector l32(c.bytes);
    EXPECT_EQ(l32.zigzag32(), c.valor);
    cable::Lector l64(c.bytes);
    EXPECT_EQ(l64.zigzag64(), c.valor);
  }
  const Bytes i16 = hex("ff ff 03");
  cable::Lector l(i16);
  // ff ff 03 = 127 + 127·128 + 3·16384 = 65535, which zigzag-decodes to −32768.
  EXPECT_EQ(l.zigzag16(), INT16_MIN);
  const Bytes i16_largo = hex("ff ff 04");
  cable::Lector largo(i16_largo);
  // ff ff 04 = 81919 does not fit 16 bits, so the read yields nothing.
  EXPECT_FALSE(largo.zigzag16().has_value());
}

TEST(Tipos, Canal) {
  tipos::Canal canal;
  canal.nombre = std::string(64, 'n');
  canal.campo3 = lleno<32>(0xC3);
  canal.raices = {{300, lleno<32>(0xAA), lleno<64>(0xBB)}};
  // Layout: version 01, name length 0x40 = 64 plus the name, campo3 as 32 bytes, root count 01,
  // then one root made of 300 as varint ac 02, a 32-byte value and a 64-byte value.
  const Bytes esperado = hex("01 40") + Bytes(64, 'n') + b(lleno<32>(0xC3)) + hex("01 ac 02") +
                         b(lleno<32>(0xAA)) + b(lleno<64>(0xBB));
  EXPECT_EQ(canal.serializar(), esperado);
  ida_y_vuelta(canal, esperado, "canal");

  // 65 bytes is one past the name limit, so serializar fails.
  canal.nombre.push_back('x');
  EXPECT_EQ(canal.serializar().error(), "canal :: nombre demasiado largo");

  // Hand-made: a 65-byte name; the version is checked before the name.
  const Bytes largo = hex("01 41") + Bytes(65, 'n') + b(lleno<32>(0)) + hex("00");
  // The structure decodes, then the name-length ceiling refuses it.
  EXPECT_EQ(tipos::Canal::deserializar(largo).error(), "canal :: nombre excede el techo");
  Bytes v2 = largo;
  // The same over-long name with version 2 reports the version, so the version check comes before
  // the name ceiling.
  v2[0] = 2;
  EXPECT_EQ(tipos::Canal::deserializar(v2).error(), "canal :: version de format desconocida");
  // A root list that ends early is a decoding failure, not a version one.
  const Bytes corto = hex("02 00") + b(lleno<32>(0)) + hex("02") + hex("00") + Bytes(96, 0);
  EXPECT_EQ(tipos::Canal::deserializar(corto).error(), "canal :: deserializacion fallida");
  // A one-byte name of ff is not valid UTF-8.
  const Bytes utf8 = hex("01 01 ff") + b(lleno<32>(0)) + hex("00");
  EXPECT_EQ(tipos::Canal::deserializar(utf8).error(), "canal :: deserializacion fallida");
}

TEST(Tipos, Objeto) {
  const tipos::Objeto objeto{{1, 2, 3}, {lleno<32>(7), lleno<32>(9)}};
  // A byte list with count 03, then a hash list with count 02.
  const Bytes bytes = hex("03 01 02 03 02") + b(lleno<32>(7)) + b(lleno<32>(9));
  EXPECT_EQ(objeto.serializar(), bytes);
  ida_y_vuelta(objeto, bytes, "objeto");
  // A count far beyond the input is refused without reserving for it.
  EXPECT_EQ(tipos::Objeto::deserializar(hex("00 ff ff ff ff 0f")).error(), "objeto :: deserializacion fallida");
}

TEST(Tipos, Manifiesto) {
  tipos::EntradaApp app;
  app.campo1 = "ab";
  app.campo2 = lleno<32>(0x22);
  app.campo3 = 3;
  app.campo4 = 4;
  app.campo5 = 5;
  app.campo6 = 6;
  app.campo7 = 7;
  app.campo8 = 128;
  app.campo9 = lleno<32>(0x99);
  app.campo10 = 10;
  tipos::Manifiesto m;
  m.entradas = {app};
  m.campo4 = lleno<32>(0x44);
  // Within the entry, campo8 = 128 is the varint 80 01. The final 00 is a presence byte, which is
  // tested below by setting it to 2.
  const Bytes bytes = hex("07 01 02 61 62") + b(lleno<32>(0x22)) + hex("03 04 05 06 07 80 01 01") +
                      b(lleno<32>(0x99)) + hex("0a 00") + hex("00 01") + b(lleno<32>(0x44)) + hex("00");
  EXPECT_EQ(m.serializar(), bytes);
  ida_y_vuelta(m, bytes, "manifiesto");

  // The writer encodes version 1 without complaint; only the reader refuses it.
  m.version = 1;
  auto v1 = m.serializar();
  ASSERT_TRUE(v1.has_value());
  EXPECT_EQ(tipos::Manifiesto::deserializar(*v1).error(), "manifiesto :: version de format desconocida");
  Bytes opcion2 = bytes;
  // A presence byte of 2 is a decoding failure.
  opcion2[bytes.size() - 1] = 2;
  EXPECT_EQ(tipos::Manifiesto::deserializar(opcion2).error(), "manifiesto :: deserializacion fallida");
}

tipos::SelloEpoca sello() {
  return {5, 1000, lleno<32>(0xCA), 12, lleno<32>(0xAC), lleno<32>(0x9B), lleno<64>(0x51)};
}

TEST(Tipos, SelloEpoca) {
  const tipos::SelloEpoca s = sello();
  const auto m = s.mensaje();
  // 139 = 17 + 2 + 8 + 8 + 32 + 8 + 32 + 32. epoca, gastado and entradas are fixed 8-byte
  // little-endian values (1000 is e8 03), and the 17 leading bytes are not pinned here.
  ASSERT_EQ(m.size(), 139u);
  EXPECT_EQ(Bytes(m.begin() + 17, m.begin() + 35), hex("01 00 05 00 00 00 00 00 00 00 e8 03 00 00 00 00 00 00"));
  EXPECT_EQ(Bytes(m.begin() + 35, m.begin() + 67), b(lleno<32>(0xCA)));
  EXPECT_EQ(Bytes(m.begin() + 67, m.begin() + 75), hex("0c 00 00 00 00 00 00 00"));
  EXPECT_EQ(Bytes(m.begin() + 75, m.begin() + 107), b(lleno<32>(0xAC)));
  EXPECT_EQ(Bytes(m.begin() + 107, m.end()), b(lleno<32>(0x9B)));
  // The hash is BLAKE3 over mensaje().
  EXPECT_EQ(s.hash(), base::blake3(m));

  auto otra = s;
  // The signature is not part of mensaje(), so replacing it leaves the hash unchanged.
  otra.firma = lleno<64>(0);
  EXPECT_EQ(otra.hash(), s.hash());
  // Each of the other six fields feeds the hash, so changing any one of them must change it.
  std::vector<std::function<void(tipos::SelloEpoca&)>> cambios = {
      [](auto& x) { x.epoca++; },         [](auto& x) { x.gastado++; },
      [](auto& x) { x.cabeza[31] ^= 1; }, [](auto& x) { x.entradas++; },
      [](auto& x) { x.ancla[0] ^= 1; },   [](auto& x) { x.clave_publica[5] ^= 1; },
  };
  for (std::size_t i = 0; i < cambios.size(); ++i) {
    SCOPED_TRACE(i);
    auto c = s;
    cambios[i](c);
    EXPECT_NE(c.hash(), s.hash());
  }
}

TEST(Tipos, SuperBloque) {
  tipos::SuperBloque sb;
  sb.campo1 = lleno<8>(0x01);
  sb.campo2 = 2;
  sb.campo3 = 3;
  sb.campo4 = 300;
  sb.campo6 = lleno<32>(0x66);
  sb.campo7 = 7;
  sb.campo8 = 8;
  // campo4 = 300 is written as the varint ac 02, and the final 00 marks the sello as absent.
  const Bytes sin_sello = b(lleno<8>(1)) + hex("02 03 ac 02 00 01") + b(lleno<32>(0x66)) + hex("07 08 00");
  EXPECT_EQ(sb.serializar(), sin_sello);
  ida_y_vuelta(sb, sin_sello, "superbloque");

  sb.sello = sello();
  Bytes con_sello = sin_sello;
  // With a sello, the flag becomes 01 and the sello follows in varints: epoca 05, gastado 1000 as
  // e8 07, entradas 0c. This differs from the fixed 8-byte fields of mensaje(), and the signature
  // is included here.
  con_sello.back() = 1;
  con_sello = con_sello + hex("05 e8 07") + b(lleno<32>(0xCA)) + hex("0c") + b(lleno<32>(0xAC)) +
              b(lleno<32>(0x9B)) + b(lleno<64>(0x51));
  EXPECT_EQ(sb.serializar(), con_sello);
  ida_y_vuelta(sb, con_sello, "superbloque");
}

TEST(Tipos, Configuracion) {
  const tipos::Configuracion c{1, 0xFFFF, lleno<20>(0x20)};
  // Version 01, 0xFFFF as the varint ff ff 03, then 20 bytes.
  const Bytes bytes = hex("01 ff ff 03") + b(lleno<20>(0x20));
  EXPECT_EQ(c.serializar(), bytes);
  ida_y_vuelta(c, bytes, "configuracion");
  Bytes ancho = bytes;
  // ff ff 04 = 81919 exceeds 16 bits, so decoding fails.
  ancho[3] = 4;
  EXPECT_EQ(tipos::Configuracion::deserializar(ancho).error(), "configuracion :: deserializacion fallida");
  Bytes v2 = bytes;
  v2[0] = 2;
  EXPECT_EQ(tipos::Configuracion::deserializar(v2).error(), "configuracion :: version de format desconocida");
}

TEST(Tipos, ManifiestoFirmado) {
  const tipos::ManifiestoFirmado m{lleno<32>(1), lleno<32>(2), lleno<64>(3)};
  // Three fixed-size fields, 32 + 32 + 64 = 128 bytes, with no count or version.
  const Bytes bytes = b(lleno<32>(1)) + b(lleno<32>(2)) + b(lleno<64>(3));
  EXPECT_EQ(m.serializar(), bytes);
  ida_y_vuelta(m, bytes, "manifiesto_firmado");
  // Any 128 bytes decode.
  Bytes cualquiera(128);
  std::iota(cualquiera.begin(), cualquiera.end(), 0);
  EXPECT_TRUE(tipos::ManifiestoFirmado::deserializar(cualquiera).has_value());
}

TEST(Tipos, ClasesDeServicio) {
  struct Caso {
    std::uint32_t clase;
    std::optional<std::string_view> nombre;
  };
  // The single bits 0x100 through 0x1000 each have a name. Zero, two bits together (0x300), a
  // lower or higher lone bit, and all bits set have none.
  const std::vector<Caso> casos = {
      {0x100, "dns"},  {0x200, "tls-certs"}, {0x400, "random"},    {0x800, "tz"}, {0x1000, "syslog"},
      {0, std::nullopt}, {0x300, std::nullopt}, {0x80, std::nullopt}, {0x2000, std::nullopt},
      {0xFFFFFFFF, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.clase);
    EXPECT_EQ(tipos::nombre_de_clase_servicio(c.clase), c.nombre);
    if (c.nombre) {
      EXPECT_EQ(tipos::clase_servicio_desde_nombre(*c.nombre), c.clase);
    }
  }
  // Name lookup is exact: it is case-sensitive and does no trimming, and an empty name finds
  // nothing.
  EXPECT_EQ(tipos::clase_servicio_desde_nombre("TZ"), std::nullopt);
  EXPECT_EQ(tipos::clase_servicio_desde_nombre("tz "), std::nullopt);
  EXPECT_EQ(tipos::clase_servicio_desde_nombre(""), std::nullopt);
}

grafo::EntradaArbol entrada(std::string nombre, std::uint8_t h, grafo::ModoEntrada modo = grafo::ModoEntrada::Archivo) {
  return {std::move(nombre), modo, lleno<32>(h)};
}

TEST(Grafo, ObjetoArbol) {
  // An empty tree encodes as version 01 and count 00, with no refs.
  auto vacio = grafo::objeto_arbol({});
  ASSERT_TRUE(vacio.has_value());
  EXPECT_EQ(vacio->bytes, hex("01 00"));
  EXPECT_TRUE(vacio->refs.empty());

  // Stable by unsigned bytes, a prefix first, duplicates kept in input order.
  auto o = grafo::objeto_arbol({entrada("b", 1), entrada("a", 2), entrada("a", 3), entrada("B", 4),
                                entrada("ab", 5), entrada("\xC3\xA9", 6)});
  ASSERT_TRUE(o.has_value());
  // The refs follow the sorted entries: B (0x42) before a (0x61) twice, keeping 2 before 3, then
  // ab after its prefix a, then b, then é, whose lead byte 0xC3 sorts last when compared unsigned.
  EXPECT_EQ(o->refs, (std::vector<base::Hash32>{lleno<32>(4), lleno<32>(2), lleno<32>(3), lleno<32>(5),
                                                 lleno<32>(1), lleno<32>(6)}));
  auto arbol = grafo::Arbol::deserializar(o->bytes);
  ASSERT_TRUE(arbol.has_value());
  std::vector<std::string> nombres;
  for (const auto& e : arbol->entradas) nombres.push_back(e.nombre);
  EXPECT_EQ(nombres, (std::vector<std::string>{"B", "a", "a", "ab", "b", "\xC3\xA9"}));
}

TEST(Grafo, Arbol) {
  const grafo::Arbol arbol{1, {entrada("x", 0xEE, grafo::ModoEntrada::Submodulo), entrada("a", 0x11)}};
  // Version 01 and count 02. x has name length 01, mode 04 for Submodulo, then its hash; a has
  // mode 00 for Archivo.
  const Bytes bytes = hex("01 02 01 78 04") + b(lleno<32>(0xEE)) + hex("01 61 00") + b(lleno<32>(0x11));
  // Written in the order held.
  EXPECT_EQ(arbol.serializar(), bytes);
  ida_y_vuelta(arbol, bytes, "arbol");

  struct Caso {
    const char* nombre;
    Bytes bytes;
    std::string error;
  };
  // Mode 5 is out of range and a lone c0 is invalid UTF-8. A truncated version-2 tree reports the
  // decoding failure, since the structure is read before the version is judged.
  const std::vector<Caso> casos = {
      {"version 2", hex("02 00"), "arbol :: version de format desconocida"},
      {"mode 5", hex("01 01 01 78 05") + b(lleno<32>(0)), "arbol :: deserializacion fallida"},
      {"bad utf-8 name", hex("01 01 01 c0 00") + b(lleno<32>(0)), "arbol :: deserializacion fallida"},
      {"version 2, truncated", hex("02 01 01 78 00"), "arbol :: deserializacion fallida"},
      {"huge count", hex("01 ff ff ff ff 0f"), "arbol :: deserializacion fallida"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(grafo::Arbol::deserializar(c.bytes).error(), c.error);
  }
}

TEST(Grafo, Conflicto) {
  const grafo::TerminoConflicto x{grafo::ModoEntrada::Archivo, lleno<32>(0x0A)};
  const grafo::TerminoConflicto y{grafo::ModoEntrada::Enlace, lleno<32>(0x0B)};
  const grafo::TerminoConflicto z{grafo::ModoEntrada::Arbol, lleno<32>(0x0C)};
  // According to the bytes below, de_tres(x, y, z) makes y and z the two sides and x the single
  // base.
  const auto v = grafo::ValorConflictuado::de_tres(x, y, z);
  // Version 01 and side count 02. Each side is presence 01, then its mode (Enlace 02, Arbol 03),
  // then its hash. Then come base count 01, presence 01, mode 00 for Archivo, and the hash.
  const Bytes bytes = hex("01 02 01 02") + b(lleno<32>(0x0B)) + hex("01 03") + b(lleno<32>(0x0C)) + hex("01 01 00") +
                      b(lleno<32>(0x0A));
  EXPECT_EQ(v.serializar(), bytes);
  ida_y_vuelta(v, bytes, "conflicto");
  auto o = grafo::objeto_conflicto(v);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->bytes, bytes);
  // Refs appear in writing order, sides first, then the base.
  EXPECT_EQ(o->refs, (std::vector<base::Hash32>{lleno<32>(0x0B), lleno<32>(0x0C), lleno<32>(0x0A)}));

  const auto nada = grafo::ValorConflictuado::de_tres(std::nullopt, std::nullopt, std::nullopt);
  auto on = grafo::objeto_conflicto(nada);
  ASSERT_TRUE(on.has_value());
  // Version 01, two absent sides (00 00), then one absent base (01 00); absent terms add no refs.
  EXPECT_EQ(on->bytes, hex("01 02 00 00 01 00"));
  EXPECT_TRUE(on->refs.empty());
  EXPECT_EQ(grafo::ValorConflictuado::deserializar(on->bytes), nada);

  // Two sides, two bases: written as is, refused as an object and on reading.
  const grafo::ValorConflictuado par{1, {y, z}, {x, std::nullopt}};
  // objeto_conflicto refuses two sides with two bases, while de_tres's two sides and one base
  // pass.
  EXPECT_EQ(grafo::objeto_conflicto(par).error(), "conflicto :: invariante impar violado");
  auto escrito = par.serializar();
  ASSERT_TRUE(escrito.has_value());
  // serializar writes the pair without checking it; the reader refuses it.
  EXPECT_EQ(grafo::ValorConflictuado::deserializar(*escrito).error(), "conflicto :: invariante impar violado");

  struct Caso {
    const char* nombre;
    Bytes bytes;
    std::string error;
  };
  // "02 00 00" has zero sides and zero bases, yet it still reports the version, so the version
  // check comes before the side/base check.
  const std::vector<Caso> casos = {
      {"version 2", hex("02 01 00 00"), "conflicto :: version de format desconocida"},
      {"version 2 and even", hex("02 00 00"), "conflicto :: version de format desconocida"},
      {"presence byte 2", hex("01 01 02 00"), "conflicto :: deserializacion fallida"},
      {"mode 5", hex("01 01 01 05") + b(lleno<32>(0)) + hex("00"), "conflicto :: deserializacion fallida"},
      {"empty", {}, "conflicto :: deserializacion fallida"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(grafo::ValorConflictuado::deserializar(c.bytes).error(), c.error);
  }
}

TEST(Grafo, Celdas) {
  const std::vector<grafo::CeldaFesk> celdas = {
      {7, lleno<32>(0x77), std::nullopt, -2, true},
      {128, lleno<32>(0x88), lleno<32>(0x99), std::nullopt, false},
  };
  // Count 02. The first cell is varint 7, a hash, 00 (absent hash), 01 03 (present −2, zigzag 3),
  // and 01 (true). The second is 128 as 80 01, a hash, 01 plus a present hash, 00 (absent number),
  // and 00 (false).
  const Bytes bytes = hex("02 07") + b(lleno<32>(0x77)) + hex("00 01 03 01 80 01") + b(lleno<32>(0x88)) + hex("01") +
                      b(lleno<32>(0x99)) + hex("00 00");
  EXPECT_EQ(grafo::serializar_celdas(celdas), bytes);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(grafo::deserializar_celdas(std::span(bytes).first(n)).error(), "celdas :: deserializacion fallida");
  }
  // A trailing byte after the last cell is ignored.
  EXPECT_EQ(grafo::deserializar_celdas(bytes + hex("05")), celdas);
  Bytes marca = bytes;
  // The final byte is the second cell's boolean, and 2 is refused.
  marca.back() = 2;
  EXPECT_EQ(grafo::deserializar_celdas(marca).error(), "celdas :: deserializacion fallida");
  EXPECT_EQ(grafo::deserializar_celdas(hex("00")), std::vector<grafo::CeldaFesk>{});
}

TEST(Grafo, Mensajes) {
  const auto h = lleno<32>(0x33);
  // The message is the data, then the number as 8-byte little-endian (0x0102 becomes 02 01 00…),
  // then the hash.
  EXPECT_EQ(grafo::mensaje_a_firmar({}, 1, h), hex("01 00 00 00 00 00 00 00") + b(h));
  const Bytes datos = hex("aa bb");
  EXPECT_EQ(grafo::mensaje_a_firmar(datos, 0x0102, h), hex("aa bb 02 01 00 00 00 00 00 00") + b(h));
  // The hash followed by a 4-byte little-endian number.
  EXPECT_EQ(b(grafo::mensaje_capacidad(h, 1)), b(h) + hex("01 00 00 00"));

  const auto rot = grafo::mensaje_rotacion_clave(lleno<32>(1), lleno<32>(2), 0x0A);
  // 91 = 19-byte prefix + 32 + 32 + an 8-byte little-endian number.
  ASSERT_EQ(rot.size(), 91u);
  EXPECT_EQ(Bytes(rot.begin() + 19, rot.end()), b(lleno<32>(1)) + b(lleno<32>(2)) + hex("0a 00 00 00 00 00 00 00"));

  const auto sin = grafo::mensaje_revocacion_clave(lleno<32>(4), 0xFE, 3, std::nullopt);
  // 59 = 17-byte prefix + 32 + 1 (fe) + 8 (3 little-endian) + 1 absence byte.
  ASSERT_EQ(sin.size(), 59u);
  EXPECT_EQ(Bytes(sin.begin() + 17, sin.end()), b(lleno<32>(4)) + hex("fe 03 00 00 00 00 00 00 00 00"));
  const auto con = grafo::mensaje_revocacion_clave(lleno<32>(4), 0xFE, 3, 9);
  ASSERT_EQ(con.size(), 67u);
  // Byte 58 becomes the presence flag 1, and 8 bytes of the little-endian 9 follow, giving 67.
  EXPECT_EQ(con[58], 1);
  EXPECT_EQ(Bytes(con.begin() + 59, con.end()), hex("09 00 00 00 00 00 00 00"));
  // The two signed kinds open with distinct constants.
  EXPECT_NE(Bytes(rot.begin(), rot.begin() + 17), Bytes(sin.begin(), sin.begin() + 17));
}

TEST(Firma, CuadernoYConcesion) {
  const firma::CuadernoFirmado c{lleno<32>(1), lleno<32>(2), lleno<64>(3)};
  const Bytes cb = b(lleno<32>(1)) + b(lleno<32>(2)) + b(lleno<64>(3));
  EXPECT_EQ(c.serializar(), cb);
  ida_y_vuelta(c, cb, "cuaderno_firmado");

  const firma::ConcesionCapacidad g{lleno<32>(5), 300, lleno<32>(6), lleno<64>(7)};
  const Bytes gb = b(lleno<32>(5)) + hex("ac 02") + b(lleno<32>(6)) + b(lleno<64>(7));
  // 32 + 2 (300 as ac 02) + 32 + 64 = 130.
  ASSERT_EQ(gb.size(), 130u);
  EXPECT_EQ(g.serializar(), gb);
  ida_y_vuelta(g, gb, "concesion_capacidad");
  // ff ff ff ff 10 sets bit 32, which is too wide for the number field.
  const Bytes largo = b(lleno<32>(5)) + hex("ff ff ff ff 10") + b(lleno<32>(6)) + b(lleno<64>(7));
  EXPECT_EQ(firma::ConcesionCapacidad::deserializar(largo).error(), "concesion_capacidad :: deserializacion fallida");
}

TEST(Firma, OverlayRevocacion) {
  // An empty overlay is version 01 and count 00.
  EXPECT_EQ(firma::OverlayRevocacion{}.serializar(), hex("01 00"));

  firma::OverlayRevocacion o;
  o.revocaciones = {{lleno<32>(0x0A), 255, 300, std::nullopt, {}},
                    {lleno<32>(0x0B), 0, 1, 2, {{lleno<32>(0x0C), lleno<64>(0x0D)}}}};
  // First entry: a hash, ff (255 stored as one plain byte, where a varint would need ff 01), 300
  // as ac 02, 00 absent, 00 with no signatures. Second entry: 00, 01, 01 02 (present 2), then 01
  // for one hash-plus-64-byte pair.
  const Bytes bytes = hex("01 02") + b(lleno<32>(0x0A)) + hex("ff ac 02 00 00") + b(lleno<32>(0x0B)) +
                      hex("00 01 01 02 01") + b(lleno<32>(0x0C)) + b(lleno<64>(0x0D));
  EXPECT_EQ(o.serializar(), bytes);
  ida_y_vuelta(o, bytes, "overlay_revocacion");

  struct Caso {
    const char* nombre;
    Bytes bytes;
    std::string error;
  };
  // A minimal entry: a zero hash, both numbers 0, an absent option and no signatures.
  const Bytes una = b(lleno<32>(0)) + hex("00 00 00 00");
  const std::vector<Caso> casos = {
      {"version 2", hex("02 00"), "overlay_revocacion :: version de format desconocida"},
      {"three declared, two held", hex("01 03") + una + una, "overlay_revocacion :: deserializacion fallida"},
      {"version 2 and truncated", hex("02 01") + b(lleno<32>(0)), "overlay_revocacion :: deserializacion fallida"},
      {"presence byte 2", hex("01 01") + b(lleno<32>(0)) + hex("00 00 02 00"),
       "overlay_revocacion :: deserializacion fallida"},
      {"huge signature count", hex("01 01") + b(lleno<32>(0)) + hex("00 00 00 ff ff ff ff 0f"),
       "overlay_revocacion :: deserializacion fallida"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(firma::OverlayRevocacion::deserializar(c.bytes).error(), c.error);
  }
}

}  // namespace
