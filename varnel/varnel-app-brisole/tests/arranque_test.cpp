// Start-up reading pictures of every size: large files are read where they lie under a lease,
// or copied by the kernel into a memory file of the editor's own when no lease can be had, small
// ones into a buffer; all must give the same document.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "comun.h"
#include "foreign_psd/trabajo.h"
#include "varnel/carga.h"
#include "varnel/compose.h"
#include "varnel/lectura.h"
#include "varnel_render/codificar.h"
#include "varnel_core/hash.h"
#include "varnel_render/compositor.h"

namespace {

using namespace varnel;
namespace fs = std::filesystem;

// Pixels that no compressor shrinks much, so the files keep their size class.
std::vector<std::uint8_t> ruido(std::uint32_t ancho, std::uint32_t alto, std::uint32_t semilla, bool opaco) {
  std::vector<std::uint8_t> px(std::size_t{ancho} * alto * 4);
  std::uint32_t x = semilla * 2654435761u + 1;
  for (std::size_t i = 0; i < px.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    px[i] = static_cast<std::uint8_t>(x >> 24);
    if (opaco && i % 4 == 3) px[i] = 255;
  }
  return px;
}

constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;

void escribir(const fs::path& ruta, std::span<const std::uint8_t> bytes) {
  std::ofstream(ruta, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(LecturaDeArchivos, SmallAndLargeRasterFilesDecodeToTheirPixelsAndBrokenOnesToNothing) {
  const fs::path dir = prueba::carpeta_temporal("lectura-raster");
  struct Caso {
    const char* nombre;
    std::uint32_t ancho, alto;
    bool grande;  // past the size at which the file is read through a memory file
  };
  const Caso casos[] = {{"chica.png", 16, 9, false}, {"grande.png", 700, 500, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto px = ruido(c.ancho, c.alto, c.ancho, false);
    const fs::path ruta = dir / c.nombre;
    ASSERT_TRUE(varnel_render::escribir_imagen(ruta, px, c.ancho, c.alto, 0, 90).has_value());
    EXPECT_EQ(fs::file_size(ruta) >= kMiB, c.grande);

    const auto img = carga::cargar_png(ruta);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->ancho, c.ancho);
    EXPECT_EQ(img->alto, c.alto);
    EXPECT_TRUE(img->rgba == px);

    // The same file cut short: an error, never a crash or a picture of stale bytes.
    auto bytes = leer(ruta);
    bytes.resize(bytes.size() / 2);
    const fs::path cortada = dir / (std::string("cortada-") + c.nombre);
    escribir(cortada, bytes);
    EXPECT_FALSE(carga::cargar_png(cortada).has_value());
  }
  // Not a regular file, or no file at all.
  EXPECT_FALSE(carga::cargar_png(dir).has_value());
  EXPECT_FALSE(carga::cargar_png(dir / "no-existe.png").has_value());
}

// While a large file is read where it lies, nobody can open it for writing (nor truncate it):
// a writer that will not wait is refused, and gets in once the bytes are let go. A file already
// open for writing is copied instead, and what was read survives the file being cut short.
TEST(LecturaDeArchivos, LargeFileReadInPlaceOnlyWhileNobodyCanChangeIt) {
  const fs::path ruta = prueba::carpeta_temporal("lectura-arriendo") / "grande.bin";
  const auto bytes = ruido(1024, 512, 3, false);
  escribir(ruta, bytes);
  ASSERT_GE(fs::file_size(ruta), kMiB);
  const auto iguales = [&](const lectura::Contenido& c) {
    return std::equal(c.bytes().begin(), c.bytes().end(), bytes.begin(), bytes.end());
  };
  {
    auto contenido = lectura::leer_archivo(ruta);
    ASSERT_TRUE(contenido.has_value());
    EXPECT_TRUE(iguales(*contenido));
    if (!contenido->en_su_sitio()) GTEST_SKIP() << "this system grants no file leases: large files are copied";
    errno = 0;
    const int escritor = open(ruta.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(escritor, -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    if (escritor >= 0) close(escritor);
  }
  const int escritor = open(ruta.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(escritor, 0) << "the lease outlived the bytes";
  auto copia = lectura::leer_archivo(ruta);
  ASSERT_TRUE(copia.has_value());
  EXPECT_FALSE(copia->en_su_sitio());
  ASSERT_EQ(ftruncate(escritor, 4096), 0);
  EXPECT_TRUE(iguales(*copia));
  close(escritor);
  // Small files, which are read into a buffer, are never leased.
  escribir(ruta, std::vector<std::uint8_t>(100, 7));
  auto chico = lectura::leer_archivo(ruta);
  ASSERT_TRUE(chico.has_value());
  EXPECT_FALSE(chico->en_su_sitio());
  EXPECT_EQ(chico->bytes().size(), 100u);
}

TEST(LecturaDeArchivos, LargePsdStartsWithEveryLayerAndItsPixels) {
  constexpr std::uint32_t w = 640, h = 480;
  varnel_core::lienzo::Lienzo lienzo{w, h, {}};
  auto almacen = varnel_render::AlmacenEnMemoria::nuevo();
  std::vector<std::vector<std::uint8_t>> capas;
  for (std::uint32_t k = 0; k < 2; ++k) {
    capas.push_back(ruido(w, h, 7 + k, k == 0));
    lienzo.apilar(varnel_core::capa::Capa::raster("capa " + std::to_string(k), almacen.insertar(capas.back())));
  }
  auto bytes = foreign_psd::export_::construir_psd_de_almacen(lienzo, almacen);
  ASSERT_TRUE(bytes.has_value());
  const fs::path ruta = prueba::carpeta_temporal("lectura-psd") / "grande.psd";
  escribir(ruta, *bytes);
  ASSERT_GE(fs::file_size(ruta), kMiB);

  prueba::Arranque arranque(ruta);
  auto m = arranque.iniciar();
  EXPECT_EQ(m.estado, "psd · 2 capas");
  EXPECT_TRUE(arranque.avisos.empty());
  ASSERT_EQ(m.lienzo.capas.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const auto guardados = m.almacen.obtener(m.lienzo.capas[k].contenido);
    ASSERT_TRUE(guardados.has_value());
    const auto& esperados = capas[k];
    EXPECT_TRUE(std::equal(guardados->begin(), guardados->end(), esperados.begin(), esperados.end()));
    // Stored under the hash of its bytes, which the import computed and the store took; its
    // thumbnail, made by the import from the rows it decoded, is the plain average's.
    EXPECT_EQ(m.lienzo.capas[k].contenido, varnel_core::hash_bytes(esperados));
    ASSERT_TRUE(m.thumbs.contains(m.lienzo.capas[k].contenido));
    const auto miniatura = m.thumbs.at(m.lienzo.capas[k].contenido).data->bytes();
    const auto plana = compose::miniatura_rgba_referencia(esperados, w, h);
    EXPECT_TRUE(std::equal(miniatura.begin(), miniatura.end(), plana.begin(), plana.end()));
  }
  EXPECT_EQ(m.almacen.buffers_hasheados, 0u);
  // The start-up composite is the CPU compositor's picture of the document.
  ASSERT_TRUE(m.compuesto);
  const auto cpu = varnel_render::componer(m.lienzo, m.almacen);
  ASSERT_TRUE(cpu.has_value());
  const auto compuesto = m.compuesto->data->bytes();
  EXPECT_TRUE(std::equal(compuesto.begin(), compuesto.end(), cpu->bytes.begin(), cpu->bytes.end()));
}

}  // namespace
