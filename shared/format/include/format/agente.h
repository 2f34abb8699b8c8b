// The agent grant: a resource ("*" for every resource), permissions, the
// agent's name and a validity window, with the exact bytes its signature covers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "format/cable.h"
#include "format/registro.h"

namespace format::agente {

struct ConcesionAgente {
  std::string recurso;
  std::uint32_t permisos = 0;
  std::string agente;
  std::uint64_t desde = 0;                // first instant the grant applies
  std::optional<std::uint64_t> hasta;     // first instant it no longer applies
  std::array<std::uint8_t, 32> clave{};
  std::array<std::uint8_t, 64> firma{};

  bool operator==(const ConcesionAgente&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<ConcesionAgente> deserializar(std::span<const std::uint8_t> bytes);
  // The low eight permission bits when the grant covers `recurso` at `ahora`, else 0.
  std::uint8_t concede(std::string_view recurso, std::uint64_t ahora) const;
  registro::Bytes mensaje() const;
  static void codificar(cable::Escritor& e, const ConcesionAgente& r);
  static cable::Resultado<ConcesionAgente> decodificar(cable::Lector& l);
};

// Fixed layout, little-endian; `clave` and `firma` are not part of it.
registro::Bytes mensaje_concesion_agente(std::string_view recurso, std::uint32_t permisos, std::string_view agente,
                                         std::uint64_t desde, std::optional<std::uint64_t> hasta);

}  // namespace format::agente
