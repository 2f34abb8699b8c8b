/*
 * Checks that exporting a canvas composites it, writes the file and returns the same composite as
 * componer. Formato 0 is read back as PNG and formato 2 as WebP. Documento builds each canvas from
 * one raster layer whose pixels live in an in-memory store. The helpers from imagenes_prueba.h
 * make folders, read, write and list files, and decode the written output. A failed export must
 * leave the target path and the folder exactly as they were.
 */
#include "varnel_render/exportar.h"

#include <gtest/gtest.h>

#include "imagenes_prueba.h"
#include "varnel_core/capa.h"
#include "varnel_render/almacen.h"

namespace varnel_render {
namespace {

using namespace prueba;

// Exporting a document: the composite goes to the file, errors keep the disk as it was.
struct Documento {
  // The store keeps pixel buffers. insertar returns the hash that the raster layer uses to find
  // its buffer again.
  AlmacenEnMemoria almacen = AlmacenEnMemoria::nuevo();
  varnel_core::lienzo::Lienzo lienzo;
  Documento(std::uint32_t ancho, std::uint32_t alto) {
    lienzo.ancho = ancho, lienzo.alto = alto;
    // The test image matches the canvas size, so the composite is that image alone.
    lienzo.apilar(varnel_core::capa::Capa::raster("imagen", almacen.insertar(imagen_prueba(ancho, alto))));
  }
};

TEST(Exportar, ElArchivoDecodificaAlCompuestoDevuelto) {
  const fs::path dir = carpeta("exportar");
  Documento d(7, 5);
  auto compuesto = componer(d.lienzo, d.almacen);
  ASSERT_TRUE(compuesto.has_value());
  for (std::uint8_t formato : {0, 2}) {
    SCOPED_TRACE(int(formato));
    const fs::path ruta = dir / ("doc" + std::to_string(formato));
    auto r = exportar(d.lienzo, d.almacen, ruta, formato, 0);
    ASSERT_TRUE(r.has_value()) << r.error().texto();
    EXPECT_EQ(*r, *compuesto);
    const Bytes archivo = leer(ruta);
    // The decoded file must equal the composite's bytes exactly.
    EXPECT_EQ(formato == 0 ? decodificar_png(archivo) : decodificar_webp(archivo), compuesto->bytes);
  }
}

TEST(Exportar, DestinoReutilizadoIgualAlNuevo) {
  const fs::path dir = carpeta("exportar_en");
  ImagenRgba8 destino;
  // A larger canvas first, then a smaller one, then the first again: the bytes follow each canvas.
  for (auto [ancho, alto] : {std::pair{9u, 6u}, std::pair{3u, 2u}, std::pair{9u, 6u}}) {
    Documento d(ancho, alto);
    auto r = exportar_en(d.lienzo, d.almacen, dir / "doc.png", 0, 0, destino);
    ASSERT_TRUE(r.has_value()) << r.error().texto();
    EXPECT_EQ(destino, componer(d.lienzo, d.almacen).value());
    EXPECT_EQ(decodificar_png(leer(dir / "doc.png")), destino.bytes);
  }
}

TEST(Exportar, ErroresDejanElDiscoComoEstaba) {
  const fs::path dir = carpeta("exportar_errores");
  const Bytes previo = {9, 9, 9};
  escribir(dir / "previo.png", previo);

  // A missing buffer is the compositor's error and creates no file.
  Documento roto(2, 2);
  // A default Hash32 was never inserted into this store, so compositing cannot find the buffer.
  roto.lienzo.apilar(varnel_core::capa::Capa::raster("perdida", base::Hash32{}));
  for (const char* nombre : {"nuevo.png", "previo.png"}) {
    SCOPED_TRACE(nombre);
    auto r = exportar(roto.lienzo, roto.almacen, dir / nombre, 0, 0);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(std::holds_alternative<Error::BufferFaltante>(r.error()));
  }
  EXPECT_FALSE(fs::exists(dir / "nuevo.png"));
  EXPECT_EQ(leer(dir / "previo.png"), previo);

  Documento d(3, 2);
  auto r = exportar(d.lienzo, d.almacen, dir / "no" / "hay.png", 0, 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto(), "io export: No such file or directory");

  // 16384 is one pixel over the WebP side limit. The target is the existing file, which must
  // survive, and entradas shows no other file was left in the folder.
  Documento ancho(16384, 1);
  r = exportar(ancho.lienzo, ancho.almacen, dir / "previo.png", 2, 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto(), "guardar imagen falló: WebP admite hasta 16383 píxeles por lado");
  EXPECT_EQ(leer(dir / "previo.png"), previo);
  EXPECT_EQ(entradas(dir), std::vector<std::string>{"previo.png"});
}

}  // namespace
}  // namespace varnel_render
