// Helpers shared by the application tests: a start-up with no window, no GPU,
// the mock provider and captured standard-error lines, and temporary folders.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pixel_dulsa_mock/pixel_dulsa_mock.h"
#include "varnel/carga.h"

namespace prueba {

namespace fs = std::filesystem;

// The root is VARNEL_TEST_ARTIFACTS, or the system temp folder under varnel_app. The folder is
// removed and made again, so each call returns it empty and wipes what an earlier call of the same
// name left.
inline fs::path carpeta_temporal(const std::string& nombre) {
  const char* a = std::getenv("VARNEL_TEST_ARTIFACTS");
  fs::path p = (a ? fs::path(a) : fs::temp_directory_path() / "varnel_app") / nombre;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// Creates missing parent folders, then writes in binary so the bytes land as given.
inline void escribir(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void escribir(const fs::path& p, const std::string& texto) {
  escribir(p, std::vector<std::uint8_t>(texto.begin(), texto.end()));
}

// Feeds inicializar_con; avisos receives each standard-error line in order.
struct Arranque {
  std::vector<std::string> avisos;
  varnel::carga::Arranque a;
  explicit Arranque(std::optional<fs::path> argumento = std::nullopt,
                    std::optional<fs::path> directorio = std::nullopt) {
    a.argumento = std::move(argumento);
    // With no directory given, the "vacia" folder is emptied again on each construction, so the
    // walk finds nothing.
    a.directorio = directorio ? directorio : std::optional(carpeta_temporal("vacia"));
    a.gpu = false;
    a.proveedor = [] {
      auto mock = std::make_unique<pixel_dulsa_mock::ProveedorMock>();
      std::string texto = "mock " + mock->model_id().texto();
      return pixel_dulsa_daemon::Eleccion{std::move(mock), std::move(texto)};
    };
    // Captures this, so lines go to this object's avisos.
    a.aviso = [this](std::string_view l) { avisos.emplace_back(l); };
  }
  varnel::model::Model iniciar() { return varnel::carga::inicializar_con(a); }
};

inline bool hay_imagemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

}  // namespace prueba
