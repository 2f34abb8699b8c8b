/*
 * Runs an SVG export job. `ejecutar_trabajo` turns the shapes into text with `exportar_svg`,
 * writes the text to the job's path, and reports success or the file error. `lanzar_trabajo` runs
 * the same work on a `std::jthread` and hands the report to the callback on that worker thread.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foreign_svg/exportar.h"

namespace foreign_svg {

namespace {

// Creates or truncates the file and writes the text; the file system's error text on failure.
std::optional<std::string> escribir(const std::filesystem::path& ruta, const std::string& texto) {
  // "wb" truncates an existing file, so longer stale contents do not survive.
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (!f) return std::strerror(errno);
  std::optional<std::string> error;
  if (std::fwrite(texto.data(), 1, texto.size(), f) != texto.size()) error = std::strerror(errno);
  // A close failure is reported only if the write succeeded, so the first error wins.
  if (std::fclose(f) != 0 && !error) error = std::strerror(errno);
  return error;
}

}  // namespace

TrabajoTerminado ejecutar_trabajo(const TrabajoSvg& trabajo) {
  const std::string texto = exportar_svg(trabajo.formas, trabajo.ancho, trabajo.alto);
  if (const auto error = escribir(trabajo.ruta, texto)) {
    // The first field marks failure; the toast value passes through unchanged.
    return {true, "export SVG falló: " + *error, trabajo.toast};
  }
  return {false,
          "💾 SVG → " + trabajo.ruta.string() + " (" + std::to_string(trabajo.formas.size()) + " vectores)",
          trabajo.toast};
}

std::jthread lanzar_trabajo(TrabajoSvg trabajo, std::function<void(TrabajoTerminado)> terminado) {
  // The lambda owns the moved job and callback. The callback runs on the worker, and the returned
  // `jthread` joins when destroyed.
  return std::jthread([trabajo = std::move(trabajo), terminado = std::move(terminado)] {
    terminado(ejecutar_trabajo(trabajo));
  });
}

}  // namespace foreign_svg
