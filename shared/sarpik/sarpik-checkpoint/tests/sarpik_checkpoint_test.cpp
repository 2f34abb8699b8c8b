/*
 * Tests the checkpoint library: reading and creating seed files in a temporary folder, converting
 * checkpoints to events and back, author slugs, the exact compact bytes of thread records and how
 * malformed bytes fail, and reading whole signed threads through fork_proof. Each seed test works
 * in its own folder, removed when the test ends.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"
#include "sarpik_checkpoint/checkpoint.h"
#include "sarpik_checkpoint/semilla.h"

namespace {

namespace fs = std::filesystem;

// Creates a unique folder under /tmp with mkdtemp and removes it with everything inside on
// destruction.
struct Carpeta {
  fs::path ruta;
  Carpeta() {
    char plantilla[] = "/tmp/sarpik-checkpoint-test-XXXXXX";
    ruta = ::mkdtemp(plantilla);
  }
  ~Carpeta() { fs::remove_all(ruta); }
};

// The ofstream temporary is closed at the end of its statement, before chmod sets the exact mode,
// so the final mode does not depend on the umask.
fs::path archivo(const fs::path& carpeta, const std::string& nombre, const std::string& texto,
                 mode_t modo) {
  fs::path p = carpeta / nombre;
  std::ofstream(p) << texto;
  ::chmod(p.c_str(), modo);
  return p;
}

// Bytes 00 to 1f as lower-case hex, the form base::hex gives back.
const std::string kHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

TEST(Semilla, ReadOnlyFromAPrivateSettingFile) {
  Carpeta c;
  // Surrounding white space is accepted, and read-only mode 0400 also passes because only group
  // and other bits are refused.
  auto buena = sarpik_checkpoint::leer_semilla(archivo(c.ruta, "buena", " " + kHex + "\n", 0600));
  ASSERT_TRUE(buena.has_value()) << buena.error().texto;
  EXPECT_EQ(base::hex(*buena), kHex);
  EXPECT_TRUE(sarpik_checkpoint::leer_semilla(archivo(c.ruta, "solo", kHex, 0400)).has_value());

  fs::create_symlink(c.ruta / "buena", c.ruta / "enlace");
  struct Caso {
    const char* nombre;
    fs::path ruta;
  };
  // Every case must fail, and its error text must start with "semilla: " and the path, whatever
  // the reason.
  const std::vector<Caso> casos = {
      {"readable by the group", archivo(c.ruta, "grupo", kHex, 0640)},
      {"readable by everyone", archivo(c.ruta, "todos", kHex, 0644)},
      {"63 digits", archivo(c.ruta, "corta", kHex.substr(1), 0600)},
      {"not hexadecimal", archivo(c.ruta, "texto", std::string(64, 'x'), 0600)},
      {"empty", archivo(c.ruta, "vacia", "", 0600)},
      {"very long", archivo(c.ruta, "larga", std::string(4096, '0'), 0600)},
      {"a link", c.ruta / "enlace"},
      {"a folder", c.ruta},
      {"missing", c.ruta / "no-existe"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    auto r = sarpik_checkpoint::leer_semilla(k.ruta);
    ASSERT_FALSE(r.has_value());
    // rfind at position 0 tests for a prefix.
    EXPECT_EQ(r.error().texto.rfind("semilla: " + k.ruta.string() + ": ", 0), 0u) << r.error().texto;
  }
}

TEST(Semilla, StoreCreatesAPrivateRandomSeedOnce) {
  Carpeta c;
  const fs::path p = c.ruta / "clave";
  auto primera = sarpik_checkpoint::semilla_del_almacen(p);
  ASSERT_TRUE(primera.has_value()) << primera.error().texto;
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The new file is owner read-write only, which is what leer_semilla accepts later.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(*primera, fork_proof::Semilla{});
  // The second call hits an existing file and reads the same seed back instead of writing a new
  // one.
  auto segunda = sarpik_checkpoint::semilla_del_almacen(p);
  ASSERT_TRUE(segunda.has_value());
  EXPECT_EQ(*segunda, *primera);

  auto otra = sarpik_checkpoint::semilla_del_almacen(c.ruta / "otra");
  ASSERT_TRUE(otra.has_value());
  EXPECT_NE(*otra, *primera);

  // An existing file that others can read is refused, not silently used.
  ::chmod(p.c_str(), 0644);
  EXPECT_FALSE(sarpik_checkpoint::semilla_del_almacen(p).has_value());
  // A missing parent folder makes the open fail with an error other than EEXIST, so nothing is
  // created and an error comes back.
  EXPECT_FALSE(sarpik_checkpoint::semilla_del_almacen(c.ruta / "no" / "carpeta").has_value());
}

using sarpik_checkpoint::Autor;
using sarpik_checkpoint::Checkpoint;
using sarpik_core::Clase;
using sarpik_core::Evento;
using sarpik_core::Payload;

// An id with every byte set to b; its hex is the two digits of b repeated 32 times.
sarpik_checkpoint::Id relleno(std::uint8_t b) {
  sarpik_checkpoint::Id id;
  id.fill(b);
  return id;
}

std::string repetir(const std::string& t, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += t;
  return out;
}

// A fixed checkpoint whose id bytes are all 0xAB, so its event id text is "ab" repeated 32 times.
Checkpoint lienzo(Autor autor, std::optional<sarpik_checkpoint::Id> padre = std::nullopt) {
  return Checkpoint{"varnel", "lienzo", "exportado", relleno(0xAB), padre, 1'700'000'000'000'000,
                    std::move(autor)};
}

TEST(Checkpoint, ToEventLeavesTheAuthorOut) {
  // Two checkpoints that differ only in author give equal events, since a_evento does not use the
  // author.
  const Evento ia = lienzo(Autor{Autor::Ia{"modelo"}}).a_evento();
  const Evento humano = lienzo(Autor{}).a_evento();
  EXPECT_EQ(ia, humano);
  EXPECT_EQ(ia.clase, Clase::Checkpoint);
  EXPECT_EQ(ia.origen, "varnel");
  EXPECT_EQ(ia.detalle, "lienzo");
  EXPECT_EQ(ia.resumen, "exportado");
  EXPECT_EQ(ia.version, 1);
  EXPECT_EQ(ia.causa, std::nullopt);
  // The stored id equals the version-1 derivation because Evento::checkpoint builds it without a
  // cause.
  EXPECT_EQ(ia.id, ia.calcular_id_v1());
  EXPECT_EQ(ia.payload, (Payload{Payload::Archivo{repetir("ab", 32), std::nullopt}}));

  const Evento con_padre = lienzo(Autor{}, relleno(0x01)).a_evento();
  EXPECT_EQ(con_padre.payload,
            (Payload{Payload::Archivo{repetir("ab", 32), repetir("01", 32)}}));
}

TEST(Checkpoint, FromEventAndBack) {
  // The round trip keeps every field except the author, which desde_evento always sets to human.
  const Checkpoint original = lienzo(Autor{Autor::Ia{"modelo"}}, relleno(0x5C));
  auto vuelta = Checkpoint::desde_evento(original.a_evento());
  ASSERT_TRUE(vuelta.has_value());
  Checkpoint esperado = original;
  esperado.autor = Autor{};
  EXPECT_EQ(*vuelta, esperado);

  // Upper-case digits read the same; writing gives lower case again.
  Evento mayus = original.a_evento();
  auto& archivo = std::get<Payload::Archivo>(mayus.payload.valor);
  for (char& c : archivo.texto) c = static_cast<char>(std::toupper(c));
  auto leido = Checkpoint::desde_evento(mayus);
  ASSERT_TRUE(leido.has_value());
  EXPECT_EQ(leido->id, original.id);
  // The payload text is part of the compared event, so equality holds only if the upper-case id is
  // written back in lower case.
  EXPECT_EQ(leido->a_evento(), Checkpoint::desde_evento(original.a_evento())->a_evento());

  // Cause and version are not examined.
  EXPECT_EQ(Checkpoint::desde_evento(original.a_evento().con_causa(relleno(9))), esperado);
}

TEST(Checkpoint, FromEventRejectsAnythingElse) {
  // Starts from a valid event with a parent and changes one thing per case; each change must give
  // nullopt.
  const Evento bueno = lienzo(Autor{}, relleno(0x5C)).a_evento();
  const std::string id_hex = std::get<Payload::Archivo>(bueno.payload.valor).texto;
  struct Caso {
    const char* nombre;
    std::function<void(Evento&)> cambiar;
  };
  const std::vector<Caso> casos = {
      {"another class", [](Evento& e) { e.clase = Clase::Captura; }},
      {"payload Estado", [&](Evento& e) { e.payload.valor = Payload::Estado{id_hex, ""}; }},
      {"payload Texto", [&](Evento& e) { e.payload.valor = Payload::Texto{id_hex}; }},
      {"id of 63 digits",
       [&](Evento& e) { std::get<Payload::Archivo>(e.payload.valor).texto.pop_back(); }},
      {"id of 65 digits",
       [&](Evento& e) { std::get<Payload::Archivo>(e.payload.valor).texto += "0"; }},
      {"id with a non-digit",
       [&](Evento& e) { std::get<Payload::Archivo>(e.payload.valor).texto[10] = 'g'; }},
      {"malformed parent, good id",
       [&](Evento& e) { std::get<Payload::Archivo>(e.payload.valor).opcional = "xyz"; }},
      {"empty parent", [&](Evento& e) { std::get<Payload::Archivo>(e.payload.valor).opcional = ""; }},
  };
  // Confirms the unchanged event is accepted, so each failure below comes from its single change.
  ASSERT_TRUE(Checkpoint::desde_evento(bueno).has_value());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Evento e = bueno;
    c.cambiar(e);
    EXPECT_EQ(Checkpoint::desde_evento(e), std::nullopt);
  }
}

TEST(Autor, Slugs) {
  EXPECT_EQ(Autor{}.slug(), "humano");
  EXPECT_EQ(Autor{Autor::Ia{"modelo"}}.slug(), "ia:modelo");
  EXPECT_EQ(Autor{Autor::Ia{""}}.slug(), "ia:");
}

using format::cable::Fallo;
using sarpik_checkpoint::ErrorHilo;
using sarpik_checkpoint::Propuesta;
using sarpik_checkpoint::Registro;
using sarpik_checkpoint::Veredicto;

// A record small enough to spell out byte by byte: one-letter texts, timestamp 300 and author Ia
// "x".
Registro checkpoint_corto() {
  return Registro{Checkpoint{"a", "b", "c", relleno(0x11), std::nullopt, 300, Autor{Autor::Ia{"x"}}}};
}

// A proposal whose verdict list holds 128, which needs two varint bytes, 80 01.
Registro propuesta() {
  return Registro{Propuesta{relleno(0xAA), relleno(0xBB), "x", "", Veredicto{1, {128, 0}}, 5}};
}

TEST(Registro, CompactBytes) {
  struct Caso {
    const char* nombre;
    Registro registro;
    std::string bytes;
  };
  // The proposal case reads as tag 01, 64 hash bytes, "x" as 01 78, the empty text as 00, option
  // 01, value 01, list count 02, 8001 for 128, 00 for 0, and number 05.
  const std::vector<Caso> casos = {
      {"checkpoint", checkpoint_corto(),
       "00" "0161" "0162" "0163" + repetir("11", 32) + "00" "ac02" "01" "0178"},
      {"checkpoint with parent, human",
       Registro{Checkpoint{"", "", "", relleno(0x11), relleno(0x22), 0, Autor{}}},
       "00" "00" "00" "00" + repetir("11", 32) + "01" + repetir("22", 32) + "00" "00"},
      {"proposal", propuesta(),
       "01" + repetir("aa", 32) + repetir("bb", 32) + "0178" "00" "01" "01" "02" "8001" "00" "05"},
      {"proposal without verdict",
       Registro{Propuesta{relleno(0), relleno(0), "", "", std::nullopt, 0}},
       "01" + repetir("00", 64) + "00" "00" "00" "00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case checks both directions: the exact bytes out, then an equal record decoded back.
    const auto bytes = c.registro.canonizar();
    EXPECT_EQ(base::hex(bytes), c.bytes);
    auto vuelta = Registro::desde_carga(bytes);
    ASSERT_TRUE(vuelta.has_value()) << vuelta.error().texto();
    EXPECT_EQ(*vuelta, c.registro);
  }
}

TEST(Registro, MalformedBytesFail) {
  const auto cp = checkpoint_corto().canonizar();
  const auto pr = propuesta().canonizar();
  struct Caso {
    const char* nombre;
    std::vector<std::uint8_t> bytes;
    Fallo fallo;
  };
  // con overwrites one byte of a copy; corto truncates a copy to n bytes.
  auto con = [](std::vector<std::uint8_t> b, std::size_t i, std::uint8_t v) {
    b[i] = v;
    return b;
  };
  auto corto = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(n);
    return b;
  };
  // In the short checkpoint the parent option byte is at offset 39: the record tag, three texts of
  // two bytes each (7 bytes so far), then the 32-byte id.
  const std::size_t padre = 7 + 32;
  // In pr, the record tag and the two hashes take 65 bytes and the texts 01 78 and 00 take 3 more,
  // so 1+64+3 is the verdict option byte, +4 the verdict value and +5 the list count; in cp, size
  // minus 3 is the author tag.
  const std::vector<Caso> casos = {
      {"record tag 2", con(cp, 0, 2), Fallo::VarianteFueraDeRango},
      {"author tag 2", con(cp, cp.size() - 3, 2), Fallo::VarianteFueraDeRango},
      {"parent option byte 2", con(cp, padre, 2), Fallo::OpcionInvalida},
      {"verdict option byte 2", con(pr, 1 + 64 + 3, 2), Fallo::OpcionInvalida},
      {"invalid UTF-8", con(cp, 2, 0xFF), Fallo::Utf8Invalido},
      {"over-long 32-bit verdict value",
       [&] {
         // The inserted bytes form a five-byte varint whose last byte holds bits beyond 32, which
         // a 32-bit read rejects as VarintLargo.
         auto b = pr;
         const std::uint8_t largo[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x1F};
         b[1 + 64 + 4] = 0xFF;
         b.insert(b.begin() + 1 + 64 + 4, largo, largo + 5);
         return b;
       }(),
       Fallo::VarintLargo},
      {"verdict list count beyond the bytes", con(pr, 1 + 64 + 5, 0x7F), Fallo::FinInesperado},
      {"ends inside the id", corto(cp, 20), Fallo::FinInesperado},
      {"ends before the author", corto(cp, cp.size() - 3), Fallo::FinInesperado},
      {"empty", {}, Fallo::FinInesperado},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto r = Registro::desde_carga(c.bytes);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().fallo, c.fallo);
  }
  // A trailing byte after a complete record is ignored, not an error.
  auto con_cola = cp;
  con_cola.push_back(0xFF);
  EXPECT_EQ(Registro::desde_carga(con_cola), checkpoint_corto());
}

// A seed with every byte set to b.
fork_proof::Semilla semilla(std::uint8_t b) {
  fork_proof::Semilla s;
  s.fill(b);
  return s;
}

TEST(Hilo, ReadsWholeThreadsInLogOrder) {
  fork_proof::Escritor w = fork_proof::Escritor::desde_semilla(semilla(1));
  const Checkpoint primero = lienzo(Autor{Autor::Ia{"m"}});
  // The second checkpoint names the first as its parent and gets its own id.
  Checkpoint segundo = lienzo(Autor{}, primero.id);
  segundo.id = relleno(0xCD);
  sarpik_checkpoint::registrar(w, Registro{primero});
  sarpik_checkpoint::registrar(w, propuesta());
  sarpik_checkpoint::registrar(w, Registro{segundo});
  const fork_proof::ClavePublica clave = w.clave_publica();
  const std::span<const fork_proof::ClavePublica> claves(&clave, 1);

  auto registros = sarpik_checkpoint::leer_hilo(w.log(), claves);
  ASSERT_TRUE(registros.has_value()) << registros.error().texto();
  EXPECT_EQ(*registros, (std::vector<Registro>{Registro{primero}, propuesta(), Registro{segundo}}));

  auto eventos = sarpik_checkpoint::eventos_del_hilo(w.log(), claves);
  ASSERT_TRUE(eventos.has_value());
  // The proposal in the middle gives no event, so only the two checkpoints appear, in log order.
  EXPECT_EQ(*eventos, (std::vector<Evento>{primero.a_evento(), segundo.a_evento()}));

  fork_proof::Escritor vacio = fork_proof::Escritor::desde_semilla(semilla(1));
  // A writer with no entries gives an empty list, not an error.
  EXPECT_EQ(sarpik_checkpoint::leer_hilo(vacio.log(), claves), std::vector<Registro>{});
}

TEST(Hilo, FailsWholeOnABadLogOrABadEntry) {
  fork_proof::Escritor w = fork_proof::Escritor::desde_semilla(semilla(1));
  sarpik_checkpoint::registrar(w, checkpoint_corto());
  sarpik_checkpoint::registrar(w, checkpoint_corto());
  const fork_proof::ClavePublica clave = w.clave_publica();
  const std::span<const fork_proof::ClavePublica> claves(&clave, 1);

  // Entry 1 is pointed at a wrong previous hash and signed again, so its signature holds and only
  // the chain check can fail.
  fork_proof::LogFirmado roto = w.log();
  roto.entradas[1].previo = relleno(7);
  roto.entradas[1].firma = w.firmar_mensaje(roto.entradas[1].hash());
  auto r = sarpik_checkpoint::leer_hilo(roto, claves);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().tipo, ErrorHilo::Tipo::Log);
  EXPECT_EQ(r.error().log, fork_proof::FalloVerificacion::Cadena);
  EXPECT_EQ(r.error().texto(), "hilo: log firmado inválido: cadena");
  EXPECT_FALSE(sarpik_checkpoint::eventos_del_hilo(roto, claves).has_value());

  // A log written with a different seed fails the signature check against the first writer's key.
  fork_proof::Escritor ajeno = fork_proof::Escritor::desde_semilla(semilla(2));
  sarpik_checkpoint::registrar(ajeno, checkpoint_corto());
  auto a = sarpik_checkpoint::leer_hilo(ajeno.log(), claves);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().tipo, ErrorHilo::Tipo::Log);
  EXPECT_EQ(a.error().log, fork_proof::FalloVerificacion::Firma);

  // A copy of the writer gets the one-byte entry 05, a record tag outside 0 and 1, so the log
  // verifies but decoding that entry fails the whole thread.
  fork_proof::Escritor con_basura = w;
  con_basura.anexar({0x05});
  sarpik_checkpoint::registrar(con_basura, checkpoint_corto());
  auto b = sarpik_checkpoint::leer_hilo(con_basura.log(), claves);
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(b.error().tipo, ErrorHilo::Tipo::Carga);
  EXPECT_EQ(b.error().carga.fallo, Fallo::VarianteFueraDeRango);
  EXPECT_EQ(b.error().texto().rfind("hilo: una entrada no es un registro: ", 0), 0u);
  EXPECT_FALSE(sarpik_checkpoint::eventos_del_hilo(con_basura.log(), claves).has_value());
}

}  // namespace
