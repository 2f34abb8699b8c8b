/*
 * Tests the PSD export job escribir_archivo_psd. It is run once on another thread through
 * std::async, and that run is checked for its result text and toast, the file size, and the
 * composite pixel. It is then run directly with failing inputs, each of which must report an error
 * and leave the target folder exactly as it was. Each test starts from an emptied artefacts
 * folder.
 */
#include "foreign_psd/trabajo.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "oraculo.h"
#include "varnel_core/capa.h"

namespace foreign_psd::export_ {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The folder is wiped and recreated, so files from earlier runs cannot upset the directory listing
// checked below.
fs::path carpeta(const char* nombre) {
  fs::path p = oraculo::carpeta_artefactos() / "trabajo" / nombre;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A 1×1 canvas with one raster layer of RGBA 11 22 33 44; toast 77 lets the tests check that the
// id is handed back.
TrabajoPsd trabajo_de_un_pixel(const fs::path& ruta) {
  TrabajoPsd t;
  t.lienzo.ancho = 1, t.lienzo.alto = 1;
  t.lienzo.apilar(varnel_core::capa::Capa::raster("a", t.almacen.insertar({0x11, 0x22, 0x33, 0x44})));
  t.ruta = ruta;
  t.toast = 77;
  t.capas = 1;
  return t;
}

TEST(TrabajoPsd, EnUnHiloEscribeElArchivoYAvisa) {
  const fs::path dir = carpeta("exito");
  auto futuro = std::async(std::launch::async, escribir_archivo_psd, trabajo_de_un_pixel(dir / "uno.psd"));
  const TrabajoTerminado fin = futuro.get();
  EXPECT_EQ(fin, (TrabajoTerminado{false, "💾 PSD → " + (dir / "uno.psd").string() + " (1 capas)", 77}));
  const Bytes psd = oraculo::leer(dir / "uno.psd");
  // With one pixel and three channels, the raw composite is the last three bytes.
  ASSERT_EQ(psd.size(), 135u);
  // The composite of one opaque-enough pixel: its colour as composed.
  EXPECT_EQ(Bytes(psd.end() - 3, psd.end()), (Bytes{0x11, 0x22, 0x33}));
}

TEST(TrabajoPsd, FallosDejanElDestinoComoEstaba) {
  const fs::path dir = carpeta("fallos");
  const Bytes previo = {1, 2, 3};
  oraculo::escribir(dir / "previo.psd", previo);

  TrabajoPsd grupo = trabajo_de_un_pixel(dir / "previo.psd");
  // A group whose buffer is not in the store makes the export fail.
  grupo.lienzo.apilar(varnel_core::capa::Capa::grupo("Grupo 1"));
  EXPECT_EQ(escribir_archivo_psd(std::move(grupo)),
            (TrabajoTerminado{true, "export PSD falló: falta el buffer de la capa 'Grupo 1' en el almacén", 77}));

  TrabajoPsd degenerado = trabajo_de_un_pixel(dir / "previo.psd");
  degenerado.lienzo.ancho = 0;
  EXPECT_EQ(escribir_archivo_psd(std::move(degenerado)).texto, "export PSD falló: lienzo degenerado: 0×1");

  // A missing parent folder reports the system's error text.
  EXPECT_EQ(escribir_archivo_psd(trabajo_de_un_pixel(dir / "no" / "hay.psd")),
            (TrabajoTerminado{true, "export PSD falló: No such file or directory", 77}));

  // The earlier content survives, and no other file is left in the folder.
  EXPECT_EQ(oraculo::leer(dir / "previo.psd"), previo);
  std::vector<std::string> entradas;
  for (const auto& e : fs::directory_iterator(dir)) entradas.push_back(e.path().filename().string());
  EXPECT_EQ(entradas, std::vector<std::string>{"previo.psd"});
}

}  // namespace
}  // namespace foreign_psd::export_
