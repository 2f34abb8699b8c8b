#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"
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

}  // namespace
