/*
 * Tests escribir_imagen, which encodes an RGBA8 buffer of a given width and height to a file as
 * PNG, JPEG or WebP, chosen by a format number and a quality byte, and returns success or an error
 * carrying a message and an al_crear flag. Each test works in its own folder from carpeta and
 * reads results back through leer, escribir and entradas. Decoders, turbojpeg calls and a
 * reference encoder check three things: PNG and WebP round-trip exactly, JPEG quality is clamped,
 * and the colour stored under transparent pixels is encoded. Further cases check that the target
 * is replaced in place with its permissions, that failures leave it unchanged with no stray files,
 * and that a symlink at the target is replaced rather than followed.
 */
#include "varnel_render/codificar.h"

#include <gtest/gtest.h>

#include "imagenes_prueba.h"

namespace varnel_render {
namespace {

using namespace prueba;

TEST(Codificar, PngYWebpDecodificanExactamenteLaImagen) {
  const fs::path dir = carpeta("exactos");
  const Bytes img = imagen_prueba();
  // Format 0 is PNG and 2 is WebP. At quality 0 both must decode to byte-identical RGBA, so the
  // WebP output here carries no loss.
  for (std::uint8_t formato : {0, 2}) {
    SCOPED_TRACE(int(formato));
    const fs::path ruta = dir / (formato == 0 ? "a.png" : "a.webp");
    auto r = escribir_imagen(ruta, img, 7, 5, formato, 0);
    ASSERT_TRUE(r.has_value()) << r.error().mensaje;
    const Bytes archivo = leer(ruta);
    EXPECT_EQ(formato == 0 ? decodificar_png(archivo) : decodificar_webp(archivo), img);
  }
}

TEST(Codificar, FormatosPorNumero) {
  const fs::path dir = carpeta("formatos");
  const Bytes img = imagen_prueba();
  struct Caso {
    std::uint8_t formato;
    std::string firma;
    std::size_t desde;
  };
  // Each case checks a container signature at its offset. PNG and JPEG begin at byte 0, while
  // WebP's tag sits at byte 8, after the RIFF tag and size. Format 255, outside the named numbers,
  // must also produce WebP.
  for (const auto& caso : {Caso{0, "\x89PNG", 0}, Caso{1, "\xFF\xD8\xFF", 0}, Caso{2, "WEBP", 8}, Caso{255, "WEBP", 8}}) {
    SCOPED_TRACE(int(caso.formato));
    const fs::path ruta = dir / ("f" + std::to_string(caso.formato));
    ASSERT_TRUE(escribir_imagen(ruta, img, 7, 5, caso.formato, 90).has_value());
    const Bytes b = leer(ruta);
    // Keeps the substring below from reading past a short file.
    ASSERT_GE(b.size(), caso.desde + caso.firma.size());
    EXPECT_EQ(std::string(b.begin() + caso.desde, b.begin() + caso.desde + caso.firma.size()), caso.firma);
  }
}

// The first quantization table (luminance) of a baseline JPEG: 64 bytes after its DQT header.
Bytes tabla_luminancia(const Bytes& j) {
  // The 5 skipped bytes are the FF DB marker, the 2-byte segment length and the precision/table-id
  // byte, so 8-bit entries are assumed. If no marker fits, the result is empty and the comparisons
  // below fail.
  for (std::size_t i = 0; i + 5 + 64 <= j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == 0xDB) return Bytes(j.begin() + i + 5, j.begin() + i + 5 + 64);
  return {};
}

TEST(Codificar, CalidadJpeg) {
  // calidad_jpeg clamps into 1..100: 0 becomes 1, 200 becomes 100, and in-range values pass
  // through.
  EXPECT_EQ(calidad_jpeg(0), 1);
  EXPECT_EQ(calidad_jpeg(1), 1);
  EXPECT_EQ(calidad_jpeg(57), 57);
  EXPECT_EQ(calidad_jpeg(100), 100);
  EXPECT_EQ(calidad_jpeg(200), 100);

  // Quality 1 saturates every entry at 255 (quality 2 leaves one at 250);
  // quality 100 makes every entry 1 (quality 99 leaves some at 2).
  const fs::path dir = carpeta("calidad");
  struct Caso {
    std::uint8_t calidad;
    std::uint8_t todas;
  };
  // Qualities 0 and 200 go through the clamp, so they must give exactly the tables of qualities 1
  // and 100.
  for (auto [calidad, todas] : {Caso{0, 255}, Caso{200, 1}, Caso{100, 1}}) {
    SCOPED_TRACE(int(calidad));
    ASSERT_TRUE(escribir_imagen(dir / "q.jpg", imagen_prueba(), 7, 5, 1, calidad).has_value());
    EXPECT_EQ(tabla_luminancia(leer(dir / "q.jpg")), Bytes(64, todas));
  }
  // Here the second field is the value the table must not be uniformly filled with.
  for (auto [calidad, no_todas] : {Caso{2, 255}, Caso{99, 1}}) {
    SCOPED_TRACE(int(calidad));
    ASSERT_TRUE(escribir_imagen(dir / "q.jpg", imagen_prueba(), 7, 5, 1, calidad).has_value());
    EXPECT_NE(tabla_luminancia(leer(dir / "q.jpg")), Bytes(64, no_todas));
  }
}

TEST(Codificar, JpegMuestraElColorGuardadoBajoLaTransparencia) {
  const fs::path dir = carpeta("jpeg_alfa");
  Bytes img;
  // Every pixel is red with alpha 0. Output near red means the encoder kept the stored colour
  // instead of blending with a background or zeroing transparent pixels.
  for (int i = 0; i < 16 * 16; ++i) img.insert(img.end(), {200, 10, 10, 0});
  ASSERT_TRUE(escribir_imagen(dir / "t.jpg", img, 16, 16, 1, 100).has_value());
  const Bytes j = leer(dir / "t.jpg");
  tjhandle tj = tjInitDecompress();
  Bytes rgb(16 * 16 * 3);
  // Pitch 0 means tightly packed rows. The 3-unit tolerance allows for JPEG rounding and colour
  // conversion even at quality 100.
  ASSERT_EQ(tjDecompress2(tj, j.data(), j.size(), rgb.data(), 16, 0, 16, TJPF_RGB, 0), 0);
  tjDestroy(tj);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    EXPECT_NEAR(rgb[i], 200, 3);
    EXPECT_NEAR(rgb[i + 1], 10, 3);
    EXPECT_NEAR(rgb[i + 2], 10, 3);
  }
}

// The reference JPEG: the image with its alpha dropped into an RGB copy, then encoded.
Bytes jpeg_desde_rgb(const Bytes& rgba, int ancho, int alto, int calidad) {
  Bytes rgb;
  // Copies the first three bytes of each 4-byte pixel, dropping alpha.
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  tjhandle tj = tjInitCompress();
  unsigned char* salida = nullptr;
  unsigned long largo = 0;
  // 4:2:0 subsampling at the same quality. escribir_imagen must match this output byte for byte,
  // so these are the settings it is required to use.
  EXPECT_EQ(tjCompress2(tj, rgb.data(), ancho, 0, alto, TJPF_RGB, &salida, &largo, TJSAMP_420, calidad, 0), 0);
  Bytes j(salida, salida + largo);
  tjFree(salida);
  tjDestroy(tj);
  return j;
}

TEST(Codificar, JpegDesdeFilasRgbaIgualAlDeUnaCopiaRgb) {
  const fs::path dir = carpeta("jpeg_rgba");
  // Linear congruential generator seeded at 99. Its state carries across cases, so each image
  // differs but is reproducible, and only the top 8 bits of each step are kept.
  std::uint32_t x = 99;
  // Sizes around the 16-pixel blocks; the encoder's buffer is kept between calls, so the order matters too.
  struct Caso {
    int ancho, alto, calidad;
  };
  // 1x1, 7x5 and 17x33 leave partial 16-pixel blocks, and 300x200 runs before the smaller 17x33
  // and 64x64.
  for (const auto& caso : {Caso{1, 1, 90}, Caso{7, 5, 1}, Caso{300, 200, 100}, Caso{17, 33, 57}, Caso{64, 64, 90}}) {
    SCOPED_TRACE(std::to_string(caso.ancho) + "x" + std::to_string(caso.alto));
    Bytes img(std::size_t(caso.ancho) * caso.alto * 4);
    for (auto& b : img) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    ASSERT_TRUE(escribir_imagen(dir / "r.jpg", img, caso.ancho, caso.alto, 1, static_cast<std::uint8_t>(caso.calidad)));
    EXPECT_EQ(leer(dir / "r.jpg"), jpeg_desde_rgb(img, caso.ancho, caso.alto, caso.calidad));
  }
}

TEST(Codificar, ArchivoExistenteSeReemplazaConSusPermisos) {
  const fs::path dir = carpeta("reemplazo");
  // A 100000-byte placeholder, far larger than the new PNG, so leftover tail bytes would break the
  // decode below.
  escribir(dir / "x.png", Bytes(100000, 0xAB));
  // Owner read/write only: the replacement must end with exactly these permissions.
  fs::permissions(dir / "x.png", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(escribir_imagen(dir / "x.png", imagen_prueba(), 7, 5, 0, 0).has_value());
  EXPECT_EQ(decodificar_png(leer(dir / "x.png")), imagen_prueba());
  EXPECT_EQ(fs::status(dir / "x.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Only the target remains, so no temporary file is left beside it.
  EXPECT_EQ(entradas(dir), std::vector<std::string>{"x.png"});
}

TEST(Codificar, FallosDejanElDestinoIntacto) {
  const fs::path dir = carpeta("fallos");
  const Bytes previo = {1, 2, 3, 4, 5};
  escribir(dir / "previo.webp", previo);
  fs::create_directory(dir / "carpeta.png");

  // WebP holds at most 16383 pixels a side: the encoder fails after the temporary file exists.
  auto r = escribir_imagen(dir / "previo.webp", imagen_prueba(16384, 1), 16384, 1, 2, 0);
  ASSERT_FALSE(r.has_value());
  // al_crear is false because encoding failed, not the creation of the file.
  EXPECT_FALSE(r.error().al_crear);
  EXPECT_EQ(leer(dir / "previo.webp"), previo);

  // A missing parent folder fails the creation step, and the message is the system text for
  // ENOENT.
  r = escribir_imagen(dir / "no" / "existe.png", imagen_prueba(), 7, 5, 0, 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().al_crear);
  EXPECT_EQ(r.error().mensaje, "No such file or directory");

  // A folder at the target cannot be replaced by a file.
  r = escribir_imagen(dir / "carpeta.png", imagen_prueba(), 7, 5, 0, 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().al_crear);
  // The directory survives the failed write.
  EXPECT_TRUE(fs::is_directory(dir / "carpeta.png"));

  // None of the three failures leaves a temporary file behind.
  EXPECT_EQ(entradas(dir), (std::vector<std::string>{"carpeta.png", "previo.webp"}));
}

TEST(Codificar, EscrituraSinSeguirEnlaces) {
  const fs::path dir = carpeta("enlace");
  escribir(dir / "ajeno", Bytes{7, 7, 7});
  // salida.png becomes a symlink to ajeno.
  fs::create_symlink(dir / "ajeno", dir / "salida.png");
  ASSERT_TRUE(escribir_imagen(dir / "salida.png", imagen_prueba(), 7, 5, 0, 0).has_value());
  // The link itself is replaced; the file it pointed to is untouched.
  EXPECT_FALSE(fs::is_symlink(dir / "salida.png"));
  EXPECT_EQ(leer(dir / "ajeno"), (Bytes{7, 7, 7}));
}

}  // namespace
}  // namespace varnel_render
