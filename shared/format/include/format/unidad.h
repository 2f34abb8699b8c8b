// The unit grant: a unit's name, permissions and a validity window, with the
// exact bytes its signature covers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "format/cable.h"
#include "format/registro.h"

namespace format::unidad {

struct ConcesionUnidad {
  std::string unidad;
  std::uint32_t permisos = 0;
  std::uint64_t desde = 0;
  std::optional<std::uint64_t> hasta;
  std::array<std::uint8_t, 32> clave{};
  std::array<std::uint8_t, 64> firma{};

  bool operator==(const ConcesionUnidad&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<ConcesionUnidad> deserializar(std::span<const std::uint8_t> bytes);
  registro::Bytes mensaje() const;
  static void codificar(cable::Escritor& e, const ConcesionUnidad& r);
  static cable::Resultado<ConcesionUnidad> decodificar(cable::Lector& l);
};

// Fixed layout, little-endian; `clave` and `firma` are not part of it.
registro::Bytes mensaje_concesion_unidad(std::string_view unidad, std::uint32_t permisos, std::uint64_t desde,
                                         std::optional<std::uint64_t> hasta);

}  // namespace format::unidad
