// The messages between the editor and the local AI daemon, and how they travel
// on a stream: a 4-byte little-endian length, then one compact record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/cable.h"
#include "pixel_dulsa_core/pixel_dulsa_core.h"

namespace pixel_dulsa_daemon::wire {

struct Request {
  // Asks for the model identity.
  struct Conectar {
    bool operator==(const Conectar&) const = default;
  };
  // Asks for an acknowledgement.
  struct Ping {
    bool operator==(const Ping&) const = default;
  };
  struct Aplicar {
    pixel_dulsa_core::OpPixel op;
    std::optional<pixel_dulsa_core::Imagen> entrada;
    bool operator==(const Aplicar&) const = default;
  };
  using Valor = std::variant<Conectar, Ping, Aplicar>;
  Valor valor;

  std::vector<std::uint8_t> a_compacto() const;
  static format::cable::Resultado<Request> desde_compacto(std::span<const std::uint8_t> bytes);
  bool operator==(const Request&) const = default;
};

struct Response {
  struct Modelo {
    pixel_dulsa_core::ModelId id;
    bool operator==(const Modelo&) const = default;
  };
  struct Listo {
    bool operator==(const Listo&) const = default;
  };
  struct Imagen {
    pixel_dulsa_core::Imagen imagen;
    bool operator==(const Imagen&) const = default;
  };
  struct Error {
    std::string texto;
    bool operator==(const Error&) const = default;
  };
  using Valor = std::variant<Modelo, Listo, Imagen, Error>;
  Valor valor;

  std::vector<std::uint8_t> a_compacto() const;
  static format::cable::Resultado<Response> desde_compacto(std::span<const std::uint8_t> bytes);
  bool operator==(const Response&) const = default;
};

// The biggest record either side accepts: a 16384 × 16384 image with room to spare.
inline constexpr std::uint32_t kTramaMaxima = 0x48000000u;

// The frame header of a record of that many bytes.
std::array<std::uint8_t, 4> cabecera(std::uint32_t largo);

}  // namespace pixel_dulsa_daemon::wire
