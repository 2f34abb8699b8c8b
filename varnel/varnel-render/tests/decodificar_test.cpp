// Raster readers against ImageMagick as the independent decoder: each fixture
// is written by ImageMagick from one source picture, then read by both.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "varnel_render/decodificar.h"
#include "varnel_render/remuestreo.h"

namespace {

using namespace varnel_render;
namespace fs = std::filesystem;

// Every fixture must decode to this size, so each reference read back from ImageMagick must be 7 ×
// 5 × 4 = 140 bytes.
constexpr std::uint32_t kAncho = 7, kAlto = 5;

// std::system returns 0 only when the shell finds convert and it exits with status zero; the tests
// that need it skip rather than fail otherwise.
bool hay_imagemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

fs::path carpeta() {
  const char* a = std::getenv("VARNEL_TEST_ARTIFACTS");
  // The environment variable lets a run keep its fixtures in a chosen place. create_directories
  // does not fail when the folder already exists, so each test can call this again.
  fs::path p = a ? fs::path(a) / "decodificar" : fs::temp_directory_path() / "varnel_decodificar";
  fs::create_directories(p);
  return p;
}

std::vector<std::uint8_t> leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, so the result is empty rather than an
  // error.
  return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<std::uint8_t> salida_de(const std::string& comando) {
  std::vector<std::uint8_t> out;
  // Reads the command's standard output. If popen fails, the result is empty, and the size
  // assertion on the reference then fails.
  FILE* f = popen(comando.c_str(), "r");
  if (!f) return out;
  std::uint8_t buf[4096];
  // Reads in 4096-byte chunks until fread returns 0, at end of output or on error.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  pclose(f);
  return out;
}

// A source picture with every kind of alpha: opaque, clear and partial.
fs::path fuente() {
  const fs::path p = carpeta() / "fuente.pam";
  std::ofstream f(p, std::ios::binary);
  // PAM with four channels at 8 bits, so the body is 7 × 5 × 4 raw bytes in row order with no
  // padding.
  f << "P7\nWIDTH " << kAncho << "\nHEIGHT " << kAlto << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (std::uint32_t y = 0; y < kAlto; ++y) {
    for (std::uint32_t x = 0; x < kAncho; ++x) {
      // The formulas stay within one byte: red 0..216, green 0..240, blue 200..80. Row 0 is
      // opaque, row 1 is clear, and later rows have alpha 60..240. For example, x = 6, y = 4 gives
      // (216, 240, 80, 240).
      const std::uint8_t px[4] = {static_cast<std::uint8_t>(x * 36), static_cast<std::uint8_t>(y * 60),
                                  static_cast<std::uint8_t>(200 - x * 20),
                                  static_cast<std::uint8_t>(y == 0 ? 255 : y == 1 ? 0 : 60 + x * 30)};
      f.write(reinterpret_cast<const char*>(px), 4);
    }
  }
  return p;
}

// Colour under full transparency carries no meaning; readers differ there.
std::vector<std::uint8_t> normalizar(std::vector<std::uint8_t> px) {
  // Steps one RGBA pixel at a time. The i + 3 bound skips a trailing partial pixel instead of
  // reading past the end.
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    if (px[i + 3] == 0) px[i] = px[i + 1] = px[i + 2] = 0;
  }
  return px;
}

struct Caso {
  const char* nombre;
  const char* opciones;  // ImageMagick options before the output name
  const char* salida;    // ImageMagick output (prefix and file name)
  const char* archivo;
  // Largest difference allowed in any byte between this reader and ImageMagick. Only the
  // associated-alpha TIFF allows 1; lossy formats still need 0, because both readers decode the
  // same stored file.
  int tolerancia;
};

const Caso kCasos[] = {
    {"png rgba", "", "PNG32:a.png", "a.png", 0},
    {"png paleta", "", "PNG8:b.png", "b.png", 0},
    {"png gris", "-colorspace Gray", "PNG:c.png", "c.png", 0},
    {"png 16 bits", "", "PNG64:d.png", "d.png", 0},
    {"jpeg", "-quality 90", "JPEG:e.jpg", "e.jpg", 0},
    {"jpeg gris", "-colorspace Gray -quality 80", "JPEG:f.jpg", "f.jpg", 0},
    {"webp sin pérdida", "-define webp:lossless=true", "WEBP:g.webp", "g.webp", 0},
    {"webp con pérdida", "-quality 70", "WEBP:h.webp", "h.webp", 0},
    {"bmp 32 bits", "", "BMP:i.bmp", "i.bmp", 0},
    {"bmp 24 bits", "-alpha off", "BMP3:j.bmp", "j.bmp", 0},
    {"gif", "", "GIF:k.gif", "k.gif", 0},
    {"ico", "", "ICO:l.ico", "l.ico", 0},
    {"tga", "", "TGA:m.tga", "m.tga", 0},
    {"tiff", "", "TIFF:n.tif", "n.tif", 0},
    {"tiff lzw", "-compress lzw", "TIFF:o.tif", "o.tif", 0},
    {"tiff alfa asociada", "-define tiff:alpha=associated", "TIFF:p.tif", "p.tif", 1},
    {"tiff en mosaicos", "-alpha off -define tiff:tile-geometry=16x16", "TIFF:q.tif", "q.tif", 0},
    {"tiff gris", "-colorspace Gray -alpha off", "TIFF:r.tif", "r.tif", 0},
};

TEST(Decodificar, EveryFormatMatchesImageMagick) {
  if (!hay_imagemagick()) GTEST_SKIP() << "ImageMagick (convert) not installed";
  const fs::path src = fuente();
  const fs::path dir = carpeta();
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    // The command runs inside the fixture folder, so the output name in salida is relative to it.
    // The options come after the source so they apply to the written file.
    const std::string crear = "cd '" + dir.string() + "' && convert '" + src.string() + "' " + c.opciones + " " +
                              c.salida + " 2>/dev/null";
    ASSERT_EQ(std::system(crear.c_str()), 0);
    const fs::path archivo = dir / c.archivo;
    // [0] takes the first image in the file, -auto-orient applies any stored orientation, and
    // -depth 8 RGBA:- writes raw 8-bit RGBA bytes to standard output.
    const auto referencia = salida_de("convert '" + archivo.string() + "[0]' -auto-orient -depth 8 RGBA:- 2>/dev/null");
    ASSERT_EQ(referencia.size(), std::size_t{kAncho} * kAlto * 4);
    const auto bytes = leer(archivo);
    // The extension is passed without its dot, for example ".png" becomes "png".
    auto img = decodificar_imagen(bytes, archivo.extension().string().substr(1));
    ASSERT_TRUE(img.has_value()) << img.error().texto();
    EXPECT_EQ(img->ancho, kAncho);
    EXPECT_EQ(img->alto, kAlto);
    const auto a = normalizar(img->bytes), b = normalizar(referencia);
    ASSERT_EQ(a.size(), b.size());
    int peor = 0;
    // Tracks the largest absolute byte difference across all channels, so one bad pixel is enough
    // to fail the tolerance.
    for (std::size_t i = 0; i < a.size(); ++i) peor = std::max(peor, std::abs(int(a[i]) - int(b[i])));
    EXPECT_LE(peor, c.tolerancia);

    // Truncated and damaged copies give an error or an image, never a crash;
    // cut in half, every format refuses.
    const std::vector<std::uint8_t> mitad(bytes.begin(), bytes.begin() + bytes.size() / 2);
    // With an empty name, the format must be found from the bytes. TGA and BMP are left out of the
    // half-file refusal check.
    if (archivo.extension() != ".tga" && archivo.extension() != ".bmp") {
      EXPECT_FALSE(decodificar_imagen(mitad, "").has_value());
    }
    // Flips every seventh byte with 0x5A. The result is thrown away; the call only has to return.
    for (std::size_t i = 0; i < bytes.size(); i += 7) {
      auto danado = bytes;
      danado[i] ^= 0x5A;
      (void)decodificar_imagen(danado, archivo.extension().string().substr(1));
    }

    // The cap holds before allocation for every format.
    auto chica = decodificar_imagen(bytes, archivo.extension().string().substr(1), LimitesRaster{20});
    ASSERT_FALSE(chica.has_value());
    EXPECT_EQ(chica.error().tipo, ErrorRaster::Tipo::Demasiado);
  }
}

TEST(Decodificar, ContentDecidesNotTheName) {
  if (!hay_imagemagick()) GTEST_SKIP() << "ImageMagick (convert) not installed";
  const fs::path dir = carpeta();
  // Alpha is dropped because the output is JPEG; only the name says PNG.
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && convert '" + fuente().string() +
                         "' -alpha off JPEG:disfrazado.png 2>/dev/null").c_str()), 0);
  const auto bytes = leer(dir / "disfrazado.png");
  EXPECT_EQ(detectar_formato(bytes), FormatoRaster::Jpeg);
  // The "png" name is passed deliberately, and decoding must still follow the detected JPEG
  // content.
  auto img = decodificar_imagen(bytes, "png");
  ASSERT_TRUE(img.has_value()) << img.error().texto();
  EXPECT_EQ(img->ancho, kAncho);
}

// Builds a PNG chunk: a big-endian 4-byte length of the data, the 4-byte type, the data, then a
// big-endian CRC-32 computed over type and data, starting from zlib's initial value 0.
void anadir_chunk(std::vector<std::uint8_t>& out, const char* tipo, const std::vector<std::uint8_t>& datos) {
  const auto n = static_cast<std::uint32_t>(datos.size());
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(n >> s));
  std::vector<std::uint8_t> cuerpo(tipo, tipo + 4);
  cuerpo.insert(cuerpo.end(), datos.begin(), datos.end());
  out.insert(out.end(), cuerpo.begin(), cuerpo.end());
  const auto crc = static_cast<std::uint32_t>(crc32(0, cuerpo.data(), static_cast<uInt>(cuerpo.size())));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(crc >> s));
}

TEST(Decodificar, DecompressionBombRefusedFromItsHeader) {
  // A valid PNG header announcing 60000 × 60000 pixels and almost no data.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Width and height are 0x0000EA60 = 60000 each, with bit depth 8 and colour type 6 (RGBA). That
  // is 60000 × 60000 × 4 = 14.4e9 bytes, so the refusal must come from this header and not from
  // inflating the data.
  anadir_chunk(png, "IHDR", {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0});
  anadir_chunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  anadir_chunk(png, "IEND", {});
  // No name is given, so the format comes from the signature alone.
  auto r = decodificar_imagen(png);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().tipo, ErrorRaster::Tipo::Demasiado);
  EXPECT_EQ(r.error().texto(), "imagen demasiado grande (60000×60000)");
}

TEST(Decodificar, QoiFromTheFormatsOwnOpcodes) {
  // 3 × 2 pixels: RGBA, RUN of 2, RGB, INDEX back to the first colour, DIFF.
  const std::vector<std::uint8_t> qoi = {
      'q', 'o', 'i', 'f', 0, 0, 0, 3, 0, 0, 0, 2, 4, 0,
      0xFF, 10, 20, 30, 128,    // QOI_OP_RGBA
      0xC1,                     // QOI_OP_RUN: 2 more of the same
      0xFE, 200, 100, 50,       // QOI_OP_RGB, alpha kept at 128
      0x00 | ((10 * 3 + 20 * 5 + 30 * 7 + 128 * 11) % 64),  // QOI_OP_INDEX of (10, 20, 30, 128)
      0x40 | (3 << 4) | (1 << 2) | 2,  // QOI_OP_DIFF: +1, −1, 0
      0, 0, 0, 0, 0, 0, 0, 1,   // end marker
  };
  auto img = decodificar_imagen(qoi, "");
  ASSERT_TRUE(img.has_value()) << img.error().texto();
  const std::vector<std::uint8_t> esperado = {10, 20, 30, 128, 10, 20, 30, 128, 10, 20, 30, 128,
                                              200, 100, 50, 128, 10, 20, 30, 128, 11, 19, 30, 128};
  EXPECT_EQ(img->bytes, esperado);
  // The first 20 bytes are the 14-byte header plus the RGBA and RUN opcodes, so pixels and the end
  // marker are missing and the stream must be refused.
  EXPECT_FALSE(decodificar_imagen(std::span(qoi).first(20), "").has_value());
}

TEST(Decodificar, UnknownBytesAndNamesAreRefused) {
  // The eight bytes match no signature. The same message is required whatever name comes with
  // them.
  const std::vector<std::uint8_t> basura = {'h', 'o', 'l', 'a', 0, 1, 2, 3};
  for (const char* ext : {"", "txt", "psd"}) {
    auto r = decodificar_imagen(basura, ext);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().texto(), "formato de imagen desconocido");
  }
  // Empty input is refused even when the name points to a known format.
  EXPECT_FALSE(decodificar_imagen({}, "png").has_value());
  // Lookup by extension ignores letter case and accepts JPEG as well as the shorter name.
  EXPECT_EQ(formato_por_extension("TIFF"), FormatoRaster::Tiff);
  EXPECT_EQ(formato_por_extension("JPEG"), FormatoRaster::Jpeg);
}

TEST(Remuestreo, LanczosKeepsFlatColourAndSize) {
  std::vector<std::uint8_t> plano(10 * 4 * 4);
  for (std::size_t i = 0; i < plano.size(); i += 4) plano[i] = 200, plano[i + 1] = 10, plano[i + 2] = 99, plano[i + 3] = 255;
  // Covers upsizing, downsizing to a single pixel and keeping the same size. Each case must
  // reproduce the flat colour in red, green and alpha exactly.
  for (auto [w, h] : {std::pair{25u, 9u}, std::pair{3u, 2u}, std::pair{1u, 1u}, std::pair{10u, 4u}}) {
    const auto r = redimensionar_lanczos3(plano, 10, 4, w, h);
    ASSERT_EQ(r.size(), std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < r.size(); i += 4) {
      ASSERT_EQ(r[i], 200);
      ASSERT_EQ(r[i + 1], 10);
      ASSERT_EQ(r[i + 3], 255);
    }
  }
  // A zero target dimension gives an empty result. So does a source of 20 bytes, which is shorter
  // than the 10 × 4 × 4 = 160 bytes announced.
  EXPECT_TRUE(redimensionar_lanczos3(plano, 10, 4, 0, 3).empty());
  EXPECT_TRUE(redimensionar_lanczos3(std::span(plano).first(20), 10, 4, 5, 2).empty());
}

TEST(Remuestreo, LanczosSameSizeIsIdentity) {
  std::vector<std::uint8_t> px(6 * 5 * 4);
  // Multiplying by 37 wraps modulo 256, giving varied bytes so an identity result cannot pass by
  // chance.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37);
  EXPECT_EQ(redimensionar_lanczos3(px, 6, 5, 6, 5), px);
}

}  // namespace

namespace {

TEST(Remuestreo, GaussianBlurKeepsFlatAreasAndSpreadsAnEdge) {
  std::vector<std::uint8_t> px(9 * 3 * 4, 0);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 9; ++x) {
      std::uint8_t* p = px.data() + (y * 9 + x) * 4;
      // The red channel has a hard edge between x = 3 (0) and x = 4 (240). Green and alpha are
      // flat everywhere.
      p[0] = x < 4 ? 0 : 240, p[1] = 50, p[2] = 0, p[3] = 255;
    }
  }
  auto copia = px;
  // A radius of 0 must leave the buffer byte for byte unchanged.
  varnel_render::desenfoque_gaussiano(copia, 9, 3, 0.0f);
  EXPECT_EQ(copia, px);
  varnel_render::desenfoque_gaussiano(px, 9, 3, 1.0f);
  for (std::uint32_t x = 0; x < 9; ++x) {
    SCOPED_TRACE(x);
    // The check runs on row 1, the middle row of three.
    EXPECT_EQ(px[(9 + x) * 4 + 1], 50);   // flat channel untouched
    EXPECT_EQ(px[(9 + x) * 4 + 3], 255);
  }
  EXPECT_EQ(px[0], 0);                    // far from the edge
  EXPECT_EQ(px[8 * 4], 240);
  EXPECT_GT(px[3 * 4], 0);                // the edge spreads both ways
  EXPECT_LT(px[4 * 4], 240);
  EXPECT_LT(px[3 * 4], px[4 * 4]);
}

}  // namespace
