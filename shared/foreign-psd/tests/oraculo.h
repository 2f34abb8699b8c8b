// Runs the psd-tools oracle over a file; tests skip when it is missing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace oraculo {

inline std::filesystem::path carpeta_artefactos() {
  const char* env = std::getenv("VARNEL_TEST_ARTIFACTS");
  std::filesystem::path p = env ? env : std::filesystem::temp_directory_path() / "foreign_psd_test";
  std::filesystem::create_directories(p);
  return p;
}

inline void escribir(const std::filesystem::path& ruta, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(ruta, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes `codigo` to `nombre` beside the artifacts and runs it on the file;
// its standard output, with `errores` saying where standard error goes.
// Nothing when python3 is missing or the script exits with 3 (psd-tools is
// not installed).
inline std::optional<std::string> correr_psd_tools(const char* nombre, const char* codigo,
                                                   const std::filesystem::path& psd, const char* errores) {
  if (!std::filesystem::exists("/usr/bin/python3")) return std::nullopt;
  const auto script = carpeta_artefactos() / nombre;
  {
    std::ofstream f(script);
    f << codigo;
  }
  std::string orden = "/usr/bin/python3 '" + script.string() + "' '" + psd.string() + "' " + errores;
  FILE* p = popen(orden.c_str(), "r");
  if (!p) return std::nullopt;
  std::string salida;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) salida.append(buf, n);
  int estado = pclose(p);
  if (WIFEXITED(estado) && WEXITSTATUS(estado) == 3) return std::nullopt;
  return salida;
}

// The text split at each newline; a last newline adds no empty line.
inline std::vector<std::string> lineas_de(const std::string& salida) {
  std::vector<std::string> lineas;
  std::size_t i = 0;
  while (i < salida.size()) {
    std::size_t j = salida.find('\n', i);
    if (j == std::string::npos) j = salida.size();
    lineas.push_back(salida.substr(i, j - i));
    i = j + 1;
  }
  return lineas;
}

// One line per layer, bottom first: name|opacity|blend mode|visible|hex of its
// RGBA pixels over the whole canvas|the names of its groups, outermost first,
// joined by "/"; then "composite|hex of the RGB composite".
// Nothing when python3 or psd-tools is missing.
inline std::optional<std::vector<std::string>> leer_con_psd_tools(const std::filesystem::path& psd) {
  auto salida = correr_psd_tools("psd_tools_oraculo.py", R"(import sys
try:
    from psd_tools import PSDImage
    from PIL import Image
except ImportError:
    sys.exit(3)
psd = PSDImage.open(sys.argv[1])
for layer in psd.descendants():
    if layer.is_group():
        continue
    img = Image.new('RGBA', psd.size, (0, 0, 0, 0))
    px = layer.topil()
    if px is not None:
        img.paste(px.convert('RGBA'), (layer.left, layer.top))
    grupos = []
    padre = layer.parent
    while padre is not None and padre.kind != 'psdimage':
        grupos.insert(0, '%s(%s,%d,%d)' % (padre.name, padre.blend_mode.name, padre.opacity, padre.visible))
        padre = padre.parent
    print('%s|%d|%s|%d|%s|%s' % (layer.name, layer.opacity, layer.blend_mode.name, layer.visible, img.tobytes().hex(), '/'.join(grupos)))
print('composite|%s' % psd.topil().convert('RGB').tobytes().hex())
)", psd, "2>&1");
  if (!salida) return std::nullopt;
  return lineas_de(*salida);
}

// The file's flattened image as psd-tools gives it (RGBA, its white matte
// removed), in hex. Nothing when python3 or psd-tools is missing.
inline std::optional<std::string> compuesta_rgba_con_psd_tools(const std::filesystem::path& psd) {
  auto salida = correr_psd_tools("psd_tools_compuesta.py", R"(import sys
try:
    from psd_tools import PSDImage
except ImportError:
    sys.exit(3)
print(PSDImage.open(sys.argv[1]).topil().convert('RGBA').tobytes().hex())
)", psd, "2>&1");
  if (!salida) return std::nullopt;
  while (!salida->empty() && salida->back() == '\n') salida->pop_back();
  return salida;
}

// Each top-level layer as psd-tools sees it: "name|kind|1 when it has a vector
// mask, else 0". Nothing when python3 or psd-tools is missing.
inline std::optional<std::vector<std::string>> clases_con_psd_tools(const std::filesystem::path& psd) {
  auto salida = correr_psd_tools("psd_tools_clases.py", R"(import sys
try:
    from psd_tools import PSDImage
except ImportError:
    sys.exit(3)
for layer in PSDImage.open(sys.argv[1]):
    print('%s|%s|%d' % (layer.name, layer.kind, layer.has_vector_mask()))
)", psd, "2>/dev/null");
  if (!salida) return std::nullopt;
  return lineas_de(*salida);
}

// Runs a shell command; true when it exits with 0.
inline bool ejecutar(const std::string& orden) {
  int estado = std::system((orden + " >/dev/null 2>&1").c_str());
  return estado != -1 && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

inline std::vector<std::uint8_t> leer(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A layered 8-bit PSD written by ImageMagick: a red composite, an opaque blue
// 6×4 layer "fondo" and a half-transparent green 3×2 layer "verde" at (2, 1).
// Nothing when convert is missing.
inline std::optional<std::vector<std::uint8_t>> psd_de_imagemagick(const std::string& nombre, bool rle) {
  if (!ejecutar("command -v convert")) return std::nullopt;
  const auto ruta = carpeta_artefactos() / nombre;
  std::string orden = "convert -size 6x4 'xc:rgba(255,0,0,1)' \\( -size 6x4 'xc:rgba(0,0,255,1)' -set label fondo \\) "
                      "\\( -size 3x2 'xc:rgba(0,255,0,0.5)' -set label verde -repage +2+1 \\) -depth 8 ";
  orden += rle ? "-compress RLE " : "-compress None ";
  orden += "'" + ruta.string() + "'";
  if (!ejecutar(orden)) return std::nullopt;
  return leer(ruta);
}

inline std::string hex(const std::vector<std::uint8_t>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto x : b) s += d[x >> 4], s += d[x & 15];
  return s;
}

}  // namespace oraculo
