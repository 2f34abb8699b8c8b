/*
 * Tests that pin the event core to exact bytes. The id hash inputs are written out by hand and
 * checked against stored digests, and payload hash framing is checked by byte strings. Other tests
 * cover origin parsing, search casing and the slug table, then subscription filters, compact
 * encoding round trips and the fallback to the previous layout. The last ones cover errors on
 * damaged input, request bytes and response decoding. Most tests run a table of cases, with
 * SCOPED_TRACE naming the failing one.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"
#include "sarpik_core/compacto.h"
#include "sarpik_core/evento.h"
#include "sarpik_core/proto.h"

namespace {

using sarpik_core::Clase;
using sarpik_core::Evento;
using sarpik_core::Id;
using sarpik_core::Payload;
using sarpik_core::proto::Filtro;
using sarpik_core::proto::Respuesta;
using sarpik_core::proto::Solicitud;
using format::cable::Fallo;

// Reads pairs of hex digits of either case without validating them; a trailing odd digit is
// dropped.
std::vector<std::uint8_t> de_hex(std::string_view h) {
  std::vector<std::uint8_t> out;
  auto v = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(v(h[i]) << 4 | v(h[i + 1])));
  }
  return out;
}

// An id whose 32 bytes all equal b.
Id relleno(std::uint8_t b) {
  Id id;
  id.fill(b);
  return id;
}

// The 64-digit text stored as the checkpoint's payload text.
const std::string kHexId = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Detail is "lienzo" and summary "exportado", following checkpoint's parameter order; this is the
// event the hand-written inputs below describe.
Evento ejemplo() {
  return Evento::checkpoint("varnel", "lienzo", "exportado", kHexId, std::nullopt,
                            0x0102030405060708ULL);
}

// The id inputs, written out by hand: class byte, time u64 BE, the three free
// texts with u64 BE lengths, then the payload bytes (and for version 2 the
// leading 02 and the cause with its length). Digests taken with b3sum.
constexpr const char* kEntradaV1 =
    "04" "0102030405060708"
    "0000000000000006" "7661726e656c"
    "0000000000000009" "6578706f727461646f"
    "0000000000000006" "6c69656e7a6f"
    "03" "3030303130323033303430353036303730383039306130623063306430653066"
    "3130313131323133313431353136313731383139316131623163316431653166" "00" "00";
// kIdV1 is the digest of kEntradaV1; kIdV2 is the digest of the version-2 input built in the next
// test.
constexpr const char* kIdV1 = "918e811b3164dbdf703a257addd4cb272f9a01239faf3acf2f0131df477ee878";
constexpr const char* kIdV2 = "644cabb5085b041fab3d63b79b3d89fc7a4c5900a459f17735cfc86142e517f6";

TEST(Evento, CheckpointUsesTheVersionOneId) {
  const Evento e = ejemplo();
  EXPECT_EQ(e.clase, Clase::Checkpoint);
  EXPECT_EQ(e.origen, "varnel");
  EXPECT_EQ(e.detalle, "lienzo");
  EXPECT_EQ(e.resumen, "exportado");
  EXPECT_EQ(e.payload.valor.index(), 3u);
  EXPECT_EQ(e.causa, std::nullopt);
  EXPECT_EQ(e.version, 1);
  // The first check ties the stored digest to the hand-written input, and the second ties
  // calcular_id_v1 to that same input.
  EXPECT_EQ(base::hex(base::blake3(de_hex(kEntradaV1))), kIdV1);
  EXPECT_EQ(e.id_hex(), kIdV1);
}

TEST(Evento, WithCauseUsesTheVersionTwoId) {
  const Evento e = ejemplo();
  const Evento c = e.con_causa(relleno(0xCC));
  // The version-2 input is 02, then the whole v1 input, then the length 32 as 00..20, then 32
  // bytes of 0xCC.
  std::string entrada_v2 = std::string("02") + kEntradaV1 + "0000000000000020" + std::string(64, 'c');
  EXPECT_EQ(base::hex(base::blake3(de_hex(entrada_v2))), kIdV2);
  EXPECT_EQ(c.id_hex(), kIdV2);
  EXPECT_EQ(c.version, 2);
  EXPECT_EQ(c.causa, relleno(0xCC));
  EXPECT_NE(c.id, e.id);
  // Applying con_causa to an event that already has a cause gives an equal event, because the id
  // is rebuilt from the body and the cause only.
  EXPECT_EQ(c.con_causa(relleno(0xCC)), c);  // same cause twice, same id
  // The version-1 id does not cover the cause.
  EXPECT_EQ(c.calcular_id_v1(), e.id);
  // Replacing the cause changes the id but leaves the body fields as they were.
  const Evento otra = c.con_causa(relleno(0xDD));
  EXPECT_EQ(otra.causa, relleno(0xDD));
  EXPECT_NE(otra.id, c.id);
  EXPECT_EQ(otra.resumen, e.resumen);
  EXPECT_EQ(otra.ts_usec, e.ts_usec);
}

TEST(Payload, IdBytesSeparateTextsByZero) {
  struct Caso {
    const char* nombre;
    Payload payload;
    const char* bytes;
  };
  // The paired Estado cases differ only in where the 0 separator falls, and the last two Archivo
  // cases differ only in the presence byte.
  const std::vector<Caso> casos = {
      {"Vacio", {Payload::Vacio{}}, "00"},
      {"Texto", {Payload::Texto{"ab"}}, "016162"},
      {"Estado ab/c", {Payload::Estado{"ab", "c"}}, "0261620063"},
      {"Estado a/bc", {Payload::Estado{"a", "bc"}}, "0261006263"},
      {"Archivo without parent", {Payload::Archivo{"x", std::nullopt}}, "03780000"},
      {"Archivo with parent", {Payload::Archivo{"x", "y"}}, "0378000179"},
      {"Archivo with empty parent", {Payload::Archivo{"x", ""}}, "03780001"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    base::Blake3 h;
    c.payload.hash_en(h);
    // Hashing the expected bytes directly must give the same digest as hash_en.
    EXPECT_EQ(h.finalize(), base::blake3(de_hex(c.bytes)));
  }
}

TEST(Evento, EveryFieldOfTheContentMovesTheId) {
  Evento base_ev = ejemplo();
  // An Estado payload is used so the first change below can move its split point.
  base_ev.payload.valor = Payload::Estado{"ab", "c"};
  base_ev.id = base_ev.calcular_id_v1();
  // Each change keeps the joined text the same and only moves a boundary, so only the length
  // prefixes or the 0 separator can tell the two events apart.
  std::vector<std::pair<const char*, std::function<void(Evento&)>>> cambios = {
      {"payload texts split elsewhere", [](Evento& e) { e.payload.valor = Payload::Estado{"a", "bc"}; }},
      {"free texts split elsewhere",
       [](Evento& e) {
         e.resumen = "exportadol";
         e.detalle = "ienzo";
       }},
      {"origin into summary",
       [](Evento& e) {
         e.origen = "varne";
         e.resumen = "lexportado";
       }},
      {"class", [](Evento& e) { e.clase = Clase::Clip; }},
      {"time", [](Evento& e) { e.ts_usec += 1; }},
  };
  for (auto& [nombre, cambiar] : cambios) {
    SCOPED_TRACE(nombre);
    Evento e = base_ev;
    cambiar(e);
    EXPECT_NE(e.calcular_id_v1(), base_ev.id);
  }
}

TEST(Origen, ForeignHostsAndCleanOrigins) {
  struct Caso {
    const char* origen;
    std::optional<std::string> host;
    const char* limpio;
    bool ajeno;
  };
  // "var@pc/x" is not foreign because the '@' is not first, and "@" alone is foreign with no host
  // and an empty clean origin.
  const std::vector<Caso> casos = {
      {"@pc/varnel", "pc", "varnel", true},
      {"@pc", std::nullopt, "pc", true},
      {"varnel", std::nullopt, "varnel", false},
      {"@/x", "", "x", true},
      {"@pc/a/b", "pc", "a/b", true},
      {"@", std::nullopt, "", true},
      {"", std::nullopt, "", false},
      {"var@pc/x", std::nullopt, "var@pc/x", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.origen);
    Evento e = ejemplo();
    e.origen = c.origen;
    EXPECT_EQ(sarpik_core::host_ajeno(c.origen), c.host);
    EXPECT_EQ(e.host_ajeno(), c.host);
    EXPECT_EQ(sarpik_core::origen_limpio(c.origen), c.limpio);
    EXPECT_EQ(e.origen_limpio(), c.limpio);
    EXPECT_EQ(e.es_ajeno(), c.ajeno);
    EXPECT_EQ(sarpik_core::es_ajeno(e), c.ajeno);
  }
}

TEST(Evento, CoincideLowerCasesTheFieldsOnly) {
  Evento e = ejemplo();
  // Mixed and accented capitals check that lower-casing is full Unicode rather than ASCII only.
  e.resumen = "Exportado ÁRBOL";
  e.detalle = "LIENZO";
  e.origen = "@PC/Varnel";
  struct Caso {
    const char* consulta;
    bool coincide;
  };
  // "@pc/var" matches because the origin lowers to "@pc/varnel"; the upper-case queries fail
  // because the query itself is not lowered.
  const std::vector<Caso> casos = {
      {"", true},          {"lienzo", true}, {"árbol", true},  {"@pc/var", true},
      {"exportado á", true}, {"Lienzo", false}, {"LIENZO", false}, {"ÁRBOL", false},
      {"nada", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.consulta);
    EXPECT_EQ(e.coincide(c.consulta), c.coincide);
  }
  e.resumen = "ΟΔΟΣ";  // final sigma lower-cases to ς
  EXPECT_TRUE(e.coincide("οδος"));
}

TEST(Clase, SlugsAreExactAndInIndexOrder) {
  const auto& slugs = Clase::slugs();
  // Thirteen classes; each slug must map back to its own index and to itself.
  ASSERT_EQ(slugs.size(), 13u);
  EXPECT_EQ(slugs[3], "checkpoint");
  EXPECT_EQ(slugs[12], "energia");
  for (std::size_t i = 0; i < slugs.size(); ++i) {
    SCOPED_TRACE(slugs[i]);
    auto c = Clase::desde_slug(slugs[i]);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->indice(), i);
    EXPECT_EQ(c->slug(), slugs[i]);
    EXPECT_EQ(Clase::de_slug(slugs[i]), c);
  }
  // Matching is exact: case, a trailing space, an accent and the empty text are all rejected.
  for (const char* malo : {"Clip", "CLIP", "clip ", "", "notificación"}) {
    SCOPED_TRACE(malo);
    EXPECT_EQ(Clase::desde_slug(malo), std::nullopt);
    EXPECT_EQ(Clase::de_slug(malo), std::nullopt);
  }
  EXPECT_EQ(Clase::desde_slug("clip"), Clase(Clase::Clip));
}

TEST(Filtro, DejaPasar) {
  auto evento = [](Clase clase, const char* origen) {
    Evento e = ejemplo();
    e.clase = clase;
    e.origen = origen;
    return e;
  };
  // A default filter has no classes and no prefix, so it passes everything.
  const Filtro todo;
  // Initialised as {classes, prefix}.
  const Filtro varnel{{Clase::Checkpoint, Clase::Captura}, "varnel"};
  const Filtro largo{{}, "varnel-editor"};
  // A present but empty prefix still passes every origin.
  const Filtro vacio{{}, ""};
  struct Caso {
    const char* nombre;
    const Filtro& filtro;
    Evento evento;
    bool pasa;
  };
  // The relayed case fails because filtering uses the raw origin, not origen_limpio.
  const std::vector<Caso> casos = {
      {"no classes, no prefix", todo, evento(Clase::Energia, "@x/y"), true},
      {"listed class and prefix", varnel, evento(Clase::Checkpoint, "varnel"), true},
      {"origin longer than the prefix", varnel, evento(Clase::Captura, "varnel-2"), true},
      {"class not listed", varnel, evento(Clase::Clip, "varnel"), false},
      {"relayed from another host", varnel, evento(Clase::Checkpoint, "@pc/varnel"), false},
      {"prefix differs in case", varnel, evento(Clase::Checkpoint, "Varnel"), false},
      {"prefix longer than the origin", largo, evento(Clase::Checkpoint, "varnel"), false},
      {"empty prefix", vacio, evento(Clase::Checkpoint, ""), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(c.filtro.deja_pasar(c.evento), c.pasa);
  }
}

// Hex of a byte vector, to compare encodings as text.
std::string hex(const std::vector<std::uint8_t>& b) { return base::hex(b); }

TEST(Compacto, CheckpointEventBytes) {
  // Time 300 encodes as the varint ac 02: the low seven bits 0x2C get the continuation bit (0xAC),
  // then 300 >> 7 = 2. The 64-digit id text gets length byte 40.
  const Evento e = Evento::checkpoint("varnel", "lienzo", "exportado", kHexId, std::nullopt, 300);
  const std::string esperado = e.id_hex() +
                               "03"                      // clase Checkpoint
                               "ac02"                    // ts_usec 300
                               "06" "7661726e656c"       // origen
                               "09" "6578706f727461646f" // resumen
                               "06" "6c69656e7a6f"       // detalle
                               "03" "40" +               // Archivo, id text
                               base::hex(std::span(reinterpret_cast<const std::uint8_t*>(kHexId.data()), 64)) +
                               "00"   // no parent
                               "00"   // no cause
                               "01";  // version 1
  EXPECT_EQ(hex(sarpik_core::a_compacto(e)), esperado);

  const Evento c = e.con_causa(relleno(0xEE));
  const std::string con_causa = hex(sarpik_core::a_compacto(c));
  // The last 68 digits are 34 bytes: the cause-present byte 01, the 32 cause bytes, and version
  // 02.
  EXPECT_EQ(con_causa.substr(con_causa.size() - 68), "01" + std::string(64, 'e') + "02");
}

TEST(Compacto, RoundTripsEveryPayload) {
  const std::vector<Payload> payloads = {
      {Payload::Vacio{}},
      {Payload::Texto{"ñandú"}},
      {Payload::Estado{"", "b"}},
      {Payload::Archivo{"x", std::nullopt}},
      {Payload::Archivo{"x", "y"}},
  };
  for (const Payload& p : payloads) {
    SCOPED_TRACE(p.valor.index());
    Evento e = ejemplo();
    e.clase = Clase::Energia;
    // The largest time gives the longest varint.
    e.ts_usec = ~std::uint64_t{0};
    e.payload = p;
    e.id = e.calcular_id_v1();
    // Every payload is checked both as a version-1 event and as a version-2 event with a cause.
    for (const Evento& x : {e, e.con_causa(relleno(1))}) {
      auto bytes = sarpik_core::a_compacto(x);
      auto vuelta = Evento::desde_compacto(bytes);
      ASSERT_TRUE(vuelta.has_value()) << vuelta.error().texto();
      EXPECT_EQ(*vuelta, x);
    }
  }
}

TEST(Compacto, PreviousLayoutAndTrailingBytes) {
  // The aggregate order is id, class, time, origin, summary, detail, payload; the bytes are 32 ×
  // 77, Clip 02, time 05, three one-letter texts with length 01, then Texto tag 01 and "t".
  sarpik_core::EventoV1 v1{relleno(0x77), Clase::Clip, 5, "o", "r", "d", {Payload::Texto{"t"}}};
  const auto bytes = sarpik_core::a_compacto(v1);
  EXPECT_EQ(hex(bytes), std::string(64, '7') + "02" "05" "016f" "0172" "0164" "01" "0174");
  // These bytes end where the current layout expects the cause option, so the current read fails
  // and the fallback reads them.
  auto e = Evento::desde_compacto(bytes);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->version, 1);
  EXPECT_EQ(e->causa, std::nullopt);
  EXPECT_EQ(e->id, relleno(0x77));  // kept, not recomputed
  EXPECT_EQ(e->clase, Clase::Clip);
  EXPECT_EQ(e->payload, v1.payload);

  Evento actual = ejemplo().con_causa(relleno(3));
  auto con_cola = sarpik_core::a_compacto(actual);
  // Extra bytes after the version byte do not stop the current layout from reading.
  con_cola.insert(con_cola.end(), {0xFF, 0x00, 0x13});
  EXPECT_EQ(Evento::desde_compacto(con_cola), actual);

  // A bad cause tag fails the current layout; the previous one then reads the
  // seven fields and ignores the rest.
  auto mala_opcion = sarpik_core::a_compacto(actual);
  // Counting from the end, 34 bytes back is the cause-present byte (that byte, 32 cause bytes,
  // then the version).
  mala_opcion[mala_opcion.size() - 34] = 2;
  auto leido = Evento::desde_compacto(mala_opcion);
  ASSERT_TRUE(leido.has_value());
  EXPECT_EQ(leido->version, 1);
  EXPECT_EQ(leido->causa, std::nullopt);
  EXPECT_EQ(leido->id, actual.id);
}

TEST(Compacto, MalformedEventsFail) {
  const auto bueno = sarpik_core::a_compacto(ejemplo());
  // Offsets into the encoding: the class byte follows the 32 id bytes.
  const std::size_t clase = 32;
  const std::size_t ts = 9;  // 0x0102030405060708 takes nine varint bytes
  // Class byte at 32, time at 33 to 41 and the origin's length byte at 42, so this is 43, the
  // first origin text byte.
  const std::size_t origen = clase + 1 + ts + 1;
  // From the end come three one-byte fields (no parent, no cause, version) and the 64 text bytes,
  // so the text's length byte sits 68 bytes back and the tag 69 bytes back.
  const std::size_t payload = bueno.size() - 2 - 2 - 64 - 1;  // tag before the 64-digit text
  struct Caso {
    const char* nombre;
    std::function<void(std::vector<std::uint8_t>&)> cambiar;
    Fallo fallo;
  };
  // Every case also fails the previous layout, so desde_compacto reports the current layout's
  // error; size − 3 is the parent option byte.
  const std::vector<Caso> casos = {
      {"class index 13", [&](auto& b) { b[clase] = 13; }, Fallo::VarianteFueraDeRango},
      {"payload tag 4", [&](auto& b) { b[payload] = 4; }, Fallo::VarianteFueraDeRango},
      {"parent option byte 2", [&](auto& b) { b[b.size() - 3] = 2; }, Fallo::OpcionInvalida},
      {"invalid UTF-8 in origen", [&](auto& b) { b[origen + 2] = 0xFF; }, Fallo::Utf8Invalido},
      {"ends inside the id", [](auto& b) { b.resize(20); }, Fallo::FinInesperado},
      {"ends inside the payload", [&](auto& b) { b.resize(payload + 10); }, Fallo::FinInesperado},
      {"empty", [](auto& b) { b.clear(); }, Fallo::FinInesperado},
      {"over-long time varint",
       [&](auto& b) {
         // Ten bytes replace the nine time bytes; the last byte carries bits beyond 64, which must
         // fail as an over-long varint.
         std::vector<std::uint8_t> largo(10, 0xFF);
         largo.back() = 0x02;
         b.erase(b.begin() + clase + 1, b.begin() + clase + 1 + ts);
         b.insert(b.begin() + clase + 1, largo.begin(), largo.end());
       },
       Fallo::VarintLargo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto b = bueno;
    c.cambiar(b);
    auto r = Evento::desde_compacto(b);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().fallo, c.fallo);
  }
}

TEST(Solicitud, CompactBytes) {
  const Evento e = ejemplo();
  struct Caso {
    const char* nombre;
    Solicitud solicitud;
    std::string bytes;
  };
  // Worked examples: Numero 300 is 01 ac02; Buscar "ab" with 128 is 03, length 02, 6162, then 80
  // 01; Suscribir with Checkpoint and Energia and "var" is 07, list length 02, 03 0c, present 01,
  // length 03, 766172.
  const std::vector<Caso> casos = {
      {"Emitir", {Solicitud::Emitir{e}}, "00" + hex(sarpik_core::a_compacto(e))},
      {"Numero 300", {Solicitud::Numero{300}}, "01ac02"},
      {"PorClase", {Solicitud::PorClase{Clase::Checkpoint, 5}}, "020305"},
      {"Buscar", {Solicitud::Buscar{"ab", 128}}, "030261628001"},
      {"Vacia4", {Solicitud::Vacia4{}}, "04"},
      {"Vacia5", {Solicitud::Vacia5{}}, "05"},
      {"Registrar", {Solicitud::Registrar{{0x01, 0xFF}}}, "060201ff"},
      {"Suscribir, empty filter", {Solicitud::Suscribir{}}, "070000"},
      {"Suscribir, classes and prefix",
       {Solicitud::Suscribir{Filtro{{Clase::Checkpoint, Clase::Energia}, "var"}}},
       "0702030c0103766172"},
      {"Suscribir, empty prefix", {Solicitud::Suscribir{Filtro{{}, ""}}}, "07000100"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(hex(sarpik_core::proto::codificar(c.solicitud)), c.bytes);
  }
}

TEST(Respuesta, TellsListoAndErrorFromTheRest) {
  struct Caso {
    const char* nombre;
    std::vector<std::uint8_t> bytes;
    std::optional<Respuesta> respuesta;
  };
  // Bytes after Listo are ignored; tag 7 is still accepted as Otra while 8 is out of range.
  const std::vector<Caso> casos = {
      {"Listo", {0x00}, Respuesta{Respuesta::Listo{}}},
      {"Listo with trailing bytes", {0x00, 0x09}, Respuesta{Respuesta::Listo{}}},
      {"Error", {0x01, 0x03, 'm', 'a', 'l'}, Respuesta{Respuesta::Error{"mal"}}},
      {"Error, empty text", {0x01, 0x00}, Respuesta{Respuesta::Error{""}}},
      {"another response", {0x02, 0x55}, Respuesta{Respuesta::Otra{2}}},
      {"the last tag", {0x07}, Respuesta{Respuesta::Otra{7}}},
      {"tag out of range", {0x08}, std::nullopt},
      {"Error cut short", {0x01, 0x05, 'a'}, std::nullopt},
      {"Error not UTF-8", {0x01, 0x01, 0xC0}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto r = Respuesta::desde_compacto(c.bytes);
    ASSERT_EQ(r.has_value(), c.respuesta.has_value());
    if (r) {
      EXPECT_EQ(*r, *c.respuesta);
    }
  }
}

}  // namespace
