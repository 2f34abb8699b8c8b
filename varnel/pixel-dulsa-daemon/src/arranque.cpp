/*
 * Chooses the AI provider at start-up. ruta_socket trusts $XDG_RUNTIME_DIR only when it is an
 * absolute, private directory owned by this user. elegir_proveedor tries the daemon there once and
 * falls back to the mock.
 */
#include "pixel_dulsa_daemon/arranque.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "pixel_dulsa_daemon/client.h"
#include "pixel_dulsa_mock/pixel_dulsa_mock.h"

namespace pixel_dulsa_daemon {

std::optional<std::filesystem::path> ruta_socket() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative value is refused.
  if (xdg == nullptr || xdg[0] != '/') return std::nullopt;
  struct stat st {};
  if (::stat(xdg, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  // The 07777 mask keeps the setuid, setgid and sticky bits, so the mode must be exactly 0700.
  if (st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) return std::nullopt;
  return std::filesystem::path(xdg) / "pixel-dulsa.sock";
}

Eleccion elegir_proveedor(const std::optional<std::filesystem::path>& ruta) {
  if (ruta) {
    // When the connect fails, its error is dropped and the mock below serves.
    if (auto cliente = client::ClienteBloqueante::conectar(*ruta)) {
      auto p = std::make_unique<client::ClienteBloqueante>(std::move(*cliente));
      std::string texto = "daemon " + p->model_id().texto() + " @ " + ruta->string();
      return {std::move(p), std::move(texto)};
    }
  }
  auto mock = std::make_unique<pixel_dulsa_mock::ProveedorMock>();
  std::string texto = "mock " + mock->model_id().texto();
  return {std::move(mock), std::move(texto)};
}

}  // namespace pixel_dulsa_daemon
