// Start-up reading pictures of every size: large files are copied by the kernel into a memory
// file of the editor's own, small ones into a buffer; both must give the same document.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "comun.h"
#include "foreign_psd/trabajo.h"
#include "varnel/carga.h"
#include "varnel_render/codificar.h"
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
  }
  // The start-up composite is the CPU compositor's picture of the document.
  ASSERT_TRUE(m.compuesto);
  const auto cpu = varnel_render::componer(m.lienzo, m.almacen);
  ASSERT_TRUE(cpu.has_value());
  const auto compuesto = m.compuesto->data->bytes();
  EXPECT_TRUE(std::equal(compuesto.begin(), compuesto.end(), cpu->bytes.begin(), cpu->bytes.end()));
}

}  // namespace
