// What the export and import tests share: the folder their files go to and the reference
// renderer's output read back as pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "varnel_core/vector.h"

namespace foreign_svg::prueba {

// A folder for a test's files: under VARNEL_TEST_ARTIFACTS when set (CI keeps it), else the
// system's temporary folder.
inline std::filesystem::path carpeta_de_prueba(const std::string& nombre) {
  const char* base = std::getenv("VARNEL_TEST_ARTIFACTS");
  std::filesystem::path dir = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
  dir /= "foreign_svg_" + nombre;
  std::filesystem::create_directories(dir);
  return dir;
}

inline bool hay_rsvg() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

// An owned image surface read back as straight RGBA (premultiplied ARGB32 underneath).
struct Superficie {
  cairo_surface_t* s = nullptr;
  ~Superficie() {
    if (s) cairo_surface_destroy(s);
  }
  bool ok() const { return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  varnel_core::vector::Rgba pixel(int x, int y) const {
    const unsigned char* datos = cairo_image_surface_get_data(s);
    std::uint32_t v;
    std::memcpy(&v, datos + y * cairo_image_surface_get_stride(s) + x * 4, 4);
    const std::uint32_t a = v >> 24;
    auto canal = [&](int k) -> std::uint8_t {
      return a == 0 ? 0 : static_cast<std::uint8_t>((((v >> k) & 0xFF) * 255 + a / 2) / a);
    };
    return {canal(16), canal(8), canal(0), static_cast<std::uint8_t>(a)};
  }
};

}  // namespace foreign_svg::prueba
