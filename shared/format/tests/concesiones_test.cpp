/*
 * Tests the grant and recado types. For recados, agent grants, unit grants and concesion_tejido
 * grants, it checks the exact wire bytes, that every truncated prefix is rejected, that trailing
 * bytes are tolerated, and the order in which validation errors are reported. For recados and
 * tejido grants it also checks that the id changes with each body field but not with the
 * signature. Expected bytes are assembled with hex, lleno and operator+.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "bytes.h"

#include "format/agente.h"
#include "format/concesion_tejido.h"
#include "format/recado.h"
#include "format/unidad.h"

namespace {

using namespace format;
using format_prueba::Bytes;
using format_prueba::hex;
using format_prueba::operator+;

// lleno gives a vector for splicing into expected bytes, while arr gives the std::array type that
// the struct fields hold.
template <std::size_t N>
Bytes lleno(std::uint8_t v) {
  return Bytes(N, v);
}

template <std::size_t N>
std::array<std::uint8_t, N> arr(std::uint8_t v) {
  std::array<std::uint8_t, N> a;
  a.fill(v);
  return a;
}

// A baseline recado whose name "a.b" passes validation and whose numero 300 encodes as the varint
// ac 02.
recado::Recado valido() {
  recado::Recado r;
  r.cuerpo.clave = arr<32>(0x11);
  r.cuerpo.destino.valor = recado::Destino::Nombre{"xy"};
  r.cuerpo.nombre = "a.b";
  r.cuerpo.datos = {0xDE, 0xAD};
  r.cuerpo.numero = 300;
  r.cuerpo.hash_b = arr<32>(0xBB);
  r.firma = arr<64>(0x5F);
  return r;
}

using E = recado::ErrorRecado;

TEST(Recado, Codificacion) {
  const auto r = valido();
  // After the version byte and the 32-byte key come: destination tag 01 with the name xy, the name
  // a.b, two data bytes, numero as ac 02, 00 where hash_a is unset, then 01 before the 32 bytes of
  // hash_b.
  const Bytes bytes = hex("01") + lleno<32>(0x11) + hex("01 02 78 79 03 61 2e 62 02 de ad ac 02 00 01") +
                      lleno<32>(0xBB) + lleno<64>(0x5F);
  EXPECT_EQ(r.serializar(), bytes);
  // A trailing extra byte is ignored rather than treated as an error.
  EXPECT_EQ(recado::Recado::deserializar(bytes + hex("00")), r);
  // Every strict prefix, including the empty one, must fail with the encoding error instead of
  // decoding a partial recado.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(recado::Recado::deserializar(std::span(bytes).first(n)).error(), E::codificacion());
  }
  auto clave = r;
  clave.cuerpo.destino.valor = recado::Destino::Clave{arr<32>(0xCC)};
  auto ninguno = r;
  ninguno.cuerpo.destino.valor = recado::Destino::Ninguno{};
  for (const auto& x : {clave, ninguno}) {
    auto b = x.serializar();
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(recado::Recado::deserializar(*b), x);
  }
  Bytes destino3 = bytes;
  // Index 33 is the destination tag, right after the version byte and the key. 3 lies outside the
  // three destination kinds.
  destino3[33] = 3;
  EXPECT_EQ(recado::Recado::deserializar(destino3).error(), E::codificacion());
}

TEST(Recado, Validacion) {
  struct Caso {
    const char* nombre;
    std::uint8_t version;
    std::uint32_t numero;
    std::string texto;
    std::optional<E> error;
  };
  // Version errors take precedence over numero_cero, which takes precedence over nombre_invalido.
  const std::vector<Caso> casos = {
      {"a.b", 1, 1, "a.b", std::nullopt},
      {"a..b", 1, 1, "a..b", std::nullopt},
      {"a.b.", 1, 1, "a.b.", std::nullopt},
      {"ab", 1, 1, "ab", E::nombre_invalido()},
      {".a", 1, 1, ".a", E::nombre_invalido()},
      {"a.", 1, 1, "a.", E::nombre_invalido()},
      {"empty", 1, 1, "", E::nombre_invalido()},
      {"number 0", 1, 0, "a.b", E::numero_cero()},
      {"number 0, bad name", 1, 0, "ab", E::numero_cero()},
      {"version 2, number 0", 2, 0, "ab", E::version_desconocida(2)},
      {"version 0", 0, 1, "a.b", E::version_desconocida(0)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto r = valido();
    r.cuerpo.version = c.version;
    r.cuerpo.numero = c.numero;
    r.cuerpo.nombre = c.texto;
    auto v = r.cuerpo.validar();
    EXPECT_EQ(v.has_value(), !c.error);
    if (c.error) {
      EXPECT_EQ(v.error(), *c.error);
    }
    // Written without checks, refused on reading with the same error.
    auto b = r.serializar();
    ASSERT_TRUE(b.has_value());
    auto leido = recado::Recado::deserializar(*b);
    if (c.error) {
      EXPECT_EQ(leido.error(), *c.error);
    } else {
      EXPECT_EQ(leido, r);
    }
  }
}

TEST(Recado, Id) {
  const auto r = valido();
  // The id is the hash of the serialized recado with its trailing 64-byte signature removed.
  const auto id = r.id();
  ASSERT_TRUE(id.has_value());
  Bytes cuerpo = *r.serializar();
  cuerpo.resize(cuerpo.size() - 64);
  EXPECT_EQ(*id, cable::hash(cuerpo));
  auto firma = r;
  firma.firma[0] ^= 1;
  EXPECT_EQ(firma.id(), id);
  // Each lambda changes one body field, and each change must alter the id, which shows that every
  // field is inside the hashed bytes.
  std::vector<std::function<void(recado::CuerpoRecado&)>> cambios = {
      [](auto& c) { c.version = 2; },
      [](auto& c) { c.clave[3] ^= 1; },
      [](auto& c) { c.destino.valor = recado::Destino::Ninguno{}; },
      [](auto& c) { c.nombre = "a.c"; },
      [](auto& c) { c.datos.push_back(0); },
      [](auto& c) { c.numero++; },
      [](auto& c) { c.hash_a = arr<32>(0); },
      [](auto& c) { c.hash_b.reset(); },
  };
  for (std::size_t i = 0; i < cambios.size(); ++i) {
    SCOPED_TRACE(i);
    auto c = r;
    cambios[i](c.cuerpo);
    EXPECT_NE(c.id(), id);
  }
}

TEST(Agente, CodificacionYMensaje) {
  const agente::ConcesionAgente g{"doc", 1, "ag", 5, 9, arr<32>(0xC1), arr<64>(0xF1)};
  // The bytes are: text length 3 and doc, permisos 1, length 2 and ag, desde 5, tag 01 and hasta
  // 9, then the key and the signature.
  const Bytes bytes = hex("03 64 6f 63 01 02 61 67 05 01 09") + lleno<32>(0xC1) + lleno<64>(0xF1);
  EXPECT_EQ(g.serializar(), bytes);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(agente::ConcesionAgente::deserializar(std::span(bytes).first(n)).error(),
              "concesion_agente :: deserializacion fallida");
  }
  EXPECT_EQ(agente::ConcesionAgente::deserializar(bytes + hex("01")), g);

  const Bytes m = g.mensaje();
  // The message for empty texts with a hasta is 50 bytes, and doc and ag add 3 + 2 bytes to that.
  ASSERT_EQ(m.size(), 50u + 3 + 2);
  // After the 21-byte leading constant, each text has a 4-byte little-endian length, permisos
  // takes 4 bytes, desde and hasta take 8 each, and a 01 tag marks hasta as present.
  EXPECT_EQ(Bytes(m.begin() + 21, m.end()), hex("03 00 00 00 64 6f 63 01 00 00 00 02 00 00 00 61 67"
                                                "05 00 00 00 00 00 00 00 01 09 00 00 00 00 00 00 00"));
  EXPECT_EQ(agente::mensaje_concesion_agente("", 0, "", 0, std::nullopt).size(), 42u);
  EXPECT_EQ(agente::mensaje_concesion_agente("", 0, "", 0, 1).size(), 50u);
  // The length fields keep the resource and agent texts apart.
  EXPECT_NE(agente::mensaje_concesion_agente("ab", 0, "c", 0, std::nullopt),
            agente::mensaje_concesion_agente("a", 0, "bc", 0, std::nullopt));
}

TEST(Agente, Concede) {
  struct Caso {
    const char* nombre;
    std::string recurso;
    std::optional<std::uint64_t> hasta;
    std::string pedido;
    std::uint64_t ahora;
    std::uint8_t permisos;
  };
  // Only a lone * acts as a wildcard and matches even an empty request. do* is compared literally,
  // and every other resource must match exactly.
  const std::vector<Caso> casos = {
      {"at desde", "doc", 20, "doc", 10, 0xFF},
      {"before desde", "doc", 20, "doc", 9, 0},
      {"last instant", "doc", 20, "doc", 19, 0xFF},
      {"at hasta", "doc", 20, "doc", 20, 0},
      {"no end", "doc", std::nullopt, "doc", UINT64_MAX, 0xFF},
      {"other resource", "doc", std::nullopt, "docs", 10, 0},
      {"wildcard", "*", std::nullopt, "anything", 10, 0xFF},
      {"wildcard, empty ask", "*", std::nullopt, "", 10, 0xFF},
      {"no prefix wildcard", "do*", std::nullopt, "doc", 10, 0},
      {"literal star-suffixed", "do*", std::nullopt, "do*", 10, 0xFF},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The grant gives permissions 0x1FF over the window [10, hasta). Access starts at 10 and ends
    // just before hasta, and a nullopt hasta never ends.
    const agente::ConcesionAgente g{c.recurso, 0x1FF, "ag", 10, c.hasta, {}, {}};
    EXPECT_EQ(g.concede(c.pedido, c.ahora), c.permisos);
  }
}

TEST(Unidad, CodificacionYMensaje) {
  const unidad::ConcesionUnidad u{"u", 1, 300, std::nullopt, arr<32>(0xC2), arr<64>(0xF2)};
  const Bytes bytes = hex("01 75 01 ac 02 00") + lleno<32>(0xC2) + lleno<64>(0xF2);
  EXPECT_EQ(u.serializar(), bytes);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(unidad::ConcesionUnidad::deserializar(std::span(bytes).first(n)).error(),
              "concesion_unidad :: deserializacion fallida");
  }
  EXPECT_EQ(unidad::ConcesionUnidad::deserializar(bytes + hex("07")), u);
  Bytes hasta2 = bytes;
  // Byte 5 is the option tag for hasta. The value 2 means neither absent nor present, so decoding
  // must fail.
  hasta2[5] = 2;
  EXPECT_EQ(unidad::ConcesionUnidad::deserializar(hasta2).error(), "concesion_unidad :: deserializacion fallida");

  const Bytes m = u.mensaje();
  // The message is the 20-byte constant, a 4-byte length plus u, 4-byte permisos, desde 300 as 8
  // bytes starting 2c 01, and one tag byte, for 38 bytes in total.
  ASSERT_EQ(m.size(), 38u);
  EXPECT_EQ(Bytes(m.begin() + 20, m.end()), hex("01 00 00 00 75 01 00 00 00 2c 01 00 00 00 00 00 00 00"));
  EXPECT_EQ(unidad::mensaje_concesion_unidad("", 0, 0, std::nullopt).size(), 37u);
  EXPECT_EQ(unidad::mensaje_concesion_unidad("", 0, 0, 4).size(), 45u);
  // Agent and unit messages open with different constants.
  const Bytes a = agente::mensaje_concesion_agente("", 0, "", 0, std::nullopt);
  EXPECT_NE(Bytes(a.begin(), a.begin() + 20), Bytes(m.begin(), m.begin() + 20));
}

}  // namespace

namespace {

namespace ct = format::concesion_tejido;
using EC = ct::ErrorConcesion;

TEST(Tejido, Patrones) {
  struct Caso {
    std::string patron;
    std::string nombre;
    bool cubre;
  };
  // patron_cubre accepts more than patron_bien_formado does: .* and a.b.* cover names here but are
  // rejected as malformed below. A trailing .* needs at least one character after the dot, and
  // matching is case-sensitive.
  const std::vector<Caso> casos = {
      {"app.*", "app.x", true},  {"app.*", "app.x.y", true}, {"app.*", "app", false},
      {"app.*", "app.", false},  {"app.*", "apps.x", false}, {"app.*", "xapp.x", false},
      {"*", "", true},           {"*", "a.b", true},         {"*", "*", true},
      {"a.b", "a.b", true},      {"a.b", "a.bc", false},     {"a.b", "A.b", false},
      {"a.b.*", "a.b.c", true},  {".*", "..", true},        {".*", ".x", true},
      {"", "", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.patron + " / " + c.nombre);
    EXPECT_EQ(ct::patron_cubre(c.patron, c.nombre), c.cubre);
  }
  for (std::string_view p : {"*", "a.*", "a.b", "a.b.c", "ab.*", "a..b"}) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(ct::patron_bien_formado(p));
  }
  for (std::string_view p : {"", "a", ".*", "a.b.*", "*.*", "a*.*", "ab", ".a", "a.", "a*b.c", "**", "a.b*"}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(ct::patron_bien_formado(p));
  }
}

// A baseline grant for the subject made of 0x5A bytes and the pattern app.*, valid over the window
// [10, 300).
ct::ConcesionTejido concesion() {
  ct::ConcesionTejido g;
  g.cuerpo.sujeto = arr<32>(0x5A);
  g.cuerpo.patron = "app.*";
  g.cuerpo.desde = 10;
  g.cuerpo.hasta = 300;
  g.cuerpo.clave = arr<32>(0xC5);
  g.firma = arr<64>(0xF5);
  return g;
}

TEST(Tejido, Codificacion) {
  const auto g = concesion();
  // The bytes are: version 01, the subject, pattern length 5 and app.*, desde 10 as 0a, hasta 300
  // as ac 02, then the key and the signature.
  const Bytes bytes = hex("01") + lleno<32>(0x5A) + hex("05 61 70 70 2e 2a 0a ac 02") + lleno<32>(0xC5) +
                      lleno<64>(0xF5);
  EXPECT_EQ(g.serializar(), bytes);
  EXPECT_EQ(ct::ConcesionTejido::deserializar(bytes + hex("ff")), g);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ct::ConcesionTejido::deserializar(std::span(bytes).first(n)).error(), EC::codificacion());
  }

  struct Caso {
    const char* nombre;
    std::function<void(ct::CuerpoConcesion&)> cambio;
    EC error;
  };
  // Errors are reported in the order version, window, pattern. A bad pattern with an empty window
  // reports the window, and version 0 takes precedence over an empty window.
  const std::vector<Caso> casos = {
      {"empty window", [](auto& c) { c.hasta = c.desde; }, EC::ventana_vacia()},
      {"reversed window", [](auto& c) { c.hasta = 1; }, EC::ventana_vacia()},
      {"version 0", [](auto& c) { c.version = 0; c.hasta = c.desde; }, EC::version_desconocida(0)},
      {"bad pattern", [](auto& c) { c.patron = "a.b.*"; }, EC::patron_invalido()},
      {"empty window, bad pattern", [](auto& c) { c.patron = ""; c.hasta = 0; }, EC::ventana_vacia()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto x = g;
    c.cambio(x.cuerpo);
    EXPECT_EQ(x.cuerpo.validar().error(), c.error);
    // serializar writes an invalid body without complaint, and deserializar then reports the same
    // error that validar did.
    auto b = x.serializar();
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(ct::ConcesionTejido::deserializar(*b).error(), c.error);
  }
}

TEST(Tejido, PermiteEId) {
  const auto g = concesion();
  const auto& c = g.cuerpo;
  EXPECT_TRUE(c.permite(arr<32>(0x5A), "app.x", 10));
  EXPECT_TRUE(c.permite(arr<32>(0x5A), "app.x", 299));
  // hasta is exclusive, so 300 is refused while 299 is allowed.
  EXPECT_FALSE(c.permite(arr<32>(0x5A), "app.x", 300));
  EXPECT_FALSE(c.permite(arr<32>(0x5A), "app.x", 9));
  EXPECT_FALSE(c.permite(arr<32>(0x5A), "app", 10));
  auto otro = arr<32>(0x5A);
  otro[31] ^= 1;
  // Flipping one bit of the subject is enough to be refused.
  EXPECT_FALSE(c.permite(otro, "app.x", 10));

  const auto id = g.id();
  ASSERT_TRUE(id.has_value());
  auto firma = g;
  firma.firma[63] ^= 1;
  // Flipping a signature byte leaves the id unchanged.
  EXPECT_EQ(firma.id(), id);
  std::vector<std::function<void(ct::CuerpoConcesion&)>> cambios = {
      [](auto& c) { c.version = 2; },      [](auto& c) { c.sujeto[0] ^= 1; }, [](auto& c) { c.patron = "*"; },
      [](auto& c) { c.desde++; },          [](auto& c) { c.hasta++; },        [](auto& c) { c.clave[9] ^= 1; },
  };
  for (std::size_t i = 0; i < cambios.size(); ++i) {
    SCOPED_TRACE(i);
    auto x = g;
    cambios[i](x.cuerpo);
    EXPECT_NE(x.id(), id);
  }
}

}  // namespace
