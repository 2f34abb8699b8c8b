// The start-up choice of AI provider: the local daemon when one of this user
// answers, else the built-in mock, for the whole run.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "pixel_dulsa_core/pixel_dulsa_core.h"

namespace pixel_dulsa_daemon {

// $XDG_RUNTIME_DIR/pixel-dulsa.sock, only when that folder is an absolute path
// to a directory owned by this user with mode 0700. Otherwise none: a socket
// in a shared or relative folder could belong to anyone.
std::optional<std::filesystem::path> ruta_socket();

struct Eleccion {
  std::unique_ptr<pixel_dulsa_core::Proveedor> proveedor;
  // "daemon {modelo} @ {ruta}" or "mock {modelo}".
  std::string texto;
};

// Tries the daemon once at `ruta`; any failure is dropped silently and the mock serves.
Eleccion elegir_proveedor(const std::optional<std::filesystem::path>& ruta);
inline Eleccion elegir_proveedor() { return elegir_proveedor(ruta_socket()); }

}  // namespace pixel_dulsa_daemon
