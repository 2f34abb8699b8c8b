// Files, folders and decoders shared by the export tests.
#pragma once

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varnel_render::prueba {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Each call clears and recreates the folder under "codificar", so a test starts with it empty. The
// base is VARNEL_TEST_ARTIFACTS when that variable is set, and the system temporary directory
// otherwise.
inline fs::path carpeta(const char* nombre) {
  const char* env = std::getenv("VARNEL_TEST_ARTIFACTS");
  fs::path p = fs::path(env ? env : fs::temp_directory_path().string()) / "codificar" / nombre;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector.
inline Bytes leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void escribir(const fs::path& ruta, const Bytes& b) {
  std::ofstream f(ruta, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Every entry of the folder: a failed write leaves no temporary file behind.
inline std::vector<std::string> entradas(const fs::path& dir) {
  std::vector<std::string> n;
  // Names are sorted so that a comparison does not depend on the order the directory lists them
  // in.
  for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

// A 7×5 image with every alpha class, including colour under zero alpha.
inline Bytes imagen_prueba(std::uint32_t ancho = 7, std::uint32_t alto = 5) {
  Bytes b(std::size_t{ancho} * alto * 4);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
  // Alpha is 0 on every third pixel; elsewhere it is p*29 cut to one byte. For example, p=1 gives
  // 29 and p=10 gives 290&0xFF=34. The colour bytes come from the pattern above and stay as they
  // are.
  for (std::size_t p = 0; p < std::size_t{ancho} * alto; ++p) b[p * 4 + 3] = static_cast<std::uint8_t>(p % 3 == 0 ? 0 : p * 29);
  return b;
}

inline Bytes decodificar_png(const Bytes& archivo) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, archivo.data(), archivo.size())) return {};
  // The format is set after the header is read, so the buffer size and the output are always 4
  // bytes per pixel, whatever the file stores.
  img.format = PNG_FORMAT_RGBA;
  Bytes px(PNG_IMAGE_SIZE(img));
  // A stride of 0 means tightly packed rows. Any failure in either step returns an empty vector.
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
  return px;
}

inline Bytes decodificar_webp(const Bytes& archivo) {
  int w = 0, h = 0;
  std::uint8_t* p = WebPDecodeRGBA(archivo.data(), archivo.size(), &w, &h);
  if (!p) return {};
  // The pixels are copied out of libwebp's buffer so that it can be freed with WebPFree. A failed
  // decode returns an empty vector.
  Bytes px(p, p + std::size_t(w) * h * 4);
  WebPFree(p);
  return px;
}

}  // namespace varnel_render::prueba
