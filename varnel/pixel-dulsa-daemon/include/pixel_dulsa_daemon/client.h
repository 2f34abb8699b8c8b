// The blocking client of the local AI daemon: one connection per request, to a
// daemon of the same user only, within time limits.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "pixel_dulsa_core/pixel_dulsa_core.h"
#include "pixel_dulsa_daemon/wire.h"

namespace pixel_dulsa_daemon::client {

// Bounds the connect and each whole send or receive of a connecting or ping round trip.
inline constexpr std::chrono::milliseconds kLimiteConexion{1000};
// The same bound for an operation, which may run a model.
inline constexpr std::chrono::milliseconds kLimiteAplicar{60000};

// One request and one reply over a fresh connection. Every failure to connect,
// to check the peer, to send or to receive is Backend "conexión a {ruta}: {texto}".
std::expected<wire::Response, pixel_dulsa_core::Error> round_trip(
    const std::filesystem::path& ruta, const wire::Request& request,
    std::chrono::milliseconds limite = kLimiteConexion);

// An error reply's own text, or "respuesta del daemon pixel-dulsa inesperada", as Backend.
pixel_dulsa_core::Error inesperada(wire::Response respuesta);

class ClienteBloqueante final : public pixel_dulsa_core::Proveedor {
 public:
  // Asks the daemon at `ruta` for its model identity.
  static std::expected<ClienteBloqueante, pixel_dulsa_core::Error> conectar(
      const std::filesystem::path& ruta, std::chrono::milliseconds limite_aplicar = kLimiteAplicar);

  std::expected<void, pixel_dulsa_core::Error> ping() const;

  const pixel_dulsa_core::ModelId& model_id() const override { return model; }
  // An image reply of another size than the operation implies is refused.
  std::expected<pixel_dulsa_core::Imagen, pixel_dulsa_core::Error> aplicar(
      const pixel_dulsa_core::OpPixel& op, std::optional<pixel_dulsa_core::Imagen> entrada) override;

  const std::filesystem::path& ruta() const { return ruta_; }

 private:
  ClienteBloqueante(std::filesystem::path ruta, pixel_dulsa_core::ModelId id, std::chrono::milliseconds limite)
      : ruta_(std::move(ruta)), model(std::move(id)), limite_aplicar_(limite) {}

  std::filesystem::path ruta_;
  pixel_dulsa_core::ModelId model;
  std::chrono::milliseconds limite_aplicar_;
};

}  // namespace pixel_dulsa_daemon::client
