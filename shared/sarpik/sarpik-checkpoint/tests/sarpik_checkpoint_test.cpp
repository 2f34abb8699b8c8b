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

struct Carpeta {
  fs::path ruta;
  Carpeta() {
    char plantilla[] = "/tmp/sarpik-checkpoint-test-XXXXXX";
    ruta = ::mkdtemp(plantilla);
  }
  ~Carpeta() { fs::remove_all(ruta); }
};

fs::path archivo(const fs::path& carpeta, const std::string& nombre, const std::string& texto,
                 mode_t modo) {
  fs::path p = carpeta / nombre;
  std::ofstream(p) << texto;
  ::chmod(p.c_str(), modo);
  return p;
}

const std::string kHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

TEST(Semilla, ReadOnlyFromAPrivateSettingFile) {
  Carpeta c;
  auto buena = sarpik_checkpoint::leer_semilla(archivo(c.ruta, "buena", " " + kHex + "\n", 0600));
  ASSERT_TRUE(buena.has_value()) << buena.error().texto;
  EXPECT_EQ(base::hex(*buena), kHex);
  EXPECT_TRUE(sarpik_checkpoint::leer_semilla(archivo(c.ruta, "solo", kHex, 0400)).has_value());

  fs::create_symlink(c.ruta / "buena", c.ruta / "enlace");
  struct Caso {
    const char* nombre;
    fs::path ruta;
  };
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
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(*primera, fork_proof::Semilla{});
  auto segunda = sarpik_checkpoint::semilla_del_almacen(p);
  ASSERT_TRUE(segunda.has_value());
  EXPECT_EQ(*segunda, *primera);

  auto otra = sarpik_checkpoint::semilla_del_almacen(c.ruta / "otra");
  ASSERT_TRUE(otra.has_value());
  EXPECT_NE(*otra, *primera);

  // An existing file that others can read is refused, not silently used.
  ::chmod(p.c_str(), 0644);
  EXPECT_FALSE(sarpik_checkpoint::semilla_del_almacen(p).has_value());
  EXPECT_FALSE(sarpik_checkpoint::semilla_del_almacen(c.ruta / "no" / "carpeta").has_value());
}

using sarpik_checkpoint::Autor;
using sarpik_checkpoint::Checkpoint;
using sarpik_core::Clase;
using sarpik_core::Evento;
using sarpik_core::Payload;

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

Checkpoint lienzo(Autor autor, std::optional<sarpik_checkpoint::Id> padre = std::nullopt) {
  return Checkpoint{"varnel", "lienzo", "exportado", relleno(0xAB), padre, 1'700'000'000'000'000,
                    std::move(autor)};
}

TEST(Checkpoint, ToEventLeavesTheAuthorOut) {
  const Evento ia = lienzo(Autor{Autor::Ia{"modelo"}}).a_evento();
  const Evento humano = lienzo(Autor{}).a_evento();
  EXPECT_EQ(ia, humano);
  EXPECT_EQ(ia.clase, Clase::Checkpoint);
  EXPECT_EQ(ia.origen, "varnel");
  EXPECT_EQ(ia.detalle, "lienzo");
  EXPECT_EQ(ia.resumen, "exportado");
  EXPECT_EQ(ia.version, 1);
  EXPECT_EQ(ia.causa, std::nullopt);
  EXPECT_EQ(ia.id, ia.calcular_id_v1());
  EXPECT_EQ(ia.payload, (Payload{Payload::Archivo{repetir("ab", 32), std::nullopt}}));

  const Evento con_padre = lienzo(Autor{}, relleno(0x01)).a_evento();
  EXPECT_EQ(con_padre.payload,
            (Payload{Payload::Archivo{repetir("ab", 32), repetir("01", 32)}}));
}

TEST(Checkpoint, FromEventAndBack) {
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
  EXPECT_EQ(leido->a_evento(), Checkpoint::desde_evento(original.a_evento())->a_evento());

  // Cause and version are not examined.
  EXPECT_EQ(Checkpoint::desde_evento(original.a_evento().con_causa(relleno(9))), esperado);
}

TEST(Checkpoint, FromEventRejectsAnythingElse) {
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

}  // namespace
