// The suite's signed records: signed roots, signed pairs of 32-byte values,
// key revocations gathered in an overlay and capability grants. They are only
// encoded here; the byte strings that get signed are built in format::grafo.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/cable.h"
#include "format/registro.h"

namespace format::firma {

using B32 = std::array<std::uint8_t, 32>;
using B64 = std::array<std::uint8_t, 64>;

// Held only inside format::tipos::Canal; 1 to 10 varint bytes plus 96.
struct RaizFirmada {
  std::uint64_t numero = 0;
  B32 raiz{};
  B64 firma{};

  bool operator==(const RaizFirmada&) const = default;
  static void codificar(cable::Escritor& e, const RaizFirmada& r);
  static cable::Resultado<RaizFirmada> decodificar(cable::Lector& l);
};

// Always 128 bytes on the wire.
struct CuadernoFirmado {
  B32 hash{};
  B32 clave{};
  B64 firma{};

  bool operator==(const CuadernoFirmado&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<CuadernoFirmado> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const CuadernoFirmado& r);
  static cable::Resultado<CuadernoFirmado> decodificar(cable::Lector& l);
};

// One signature on a revocation; always 96 bytes.
struct FirmaRevocacion {
  B32 clave{};
  B64 firma{};

  bool operator==(const FirmaRevocacion&) const = default;
  static void codificar(cable::Escritor& e, const FirmaRevocacion& r);
  static cable::Resultado<FirmaRevocacion> decodificar(cable::Lector& l);
};

// Its first four fields are the inputs of grafo::mensaje_revocacion_clave.
struct RevocacionFirmada {
  B32 clave{};
  std::uint8_t codigo = 0;
  std::uint64_t numero = 0;
  std::optional<std::uint64_t> numero_opcional;
  std::vector<FirmaRevocacion> firmas;

  bool operator==(const RevocacionFirmada&) const = default;
  static void codificar(cable::Escritor& e, const RevocacionFirmada& r);
  static cable::Resultado<RevocacionFirmada> decodificar(cable::Lector& l);
};

struct OverlayRevocacion {
  static constexpr std::uint32_t kVersion = 1;
  std::uint32_t version = kVersion;
  std::vector<RevocacionFirmada> revocaciones;

  bool operator==(const OverlayRevocacion&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<OverlayRevocacion> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const OverlayRevocacion& r);
  static cable::Resultado<OverlayRevocacion> decodificar(cable::Lector& l);
};

// Its first two fields are the inputs of grafo::mensaje_capacidad.
struct ConcesionCapacidad {
  B32 sujeto{};
  std::uint32_t capacidad = 0;
  B32 clave{};
  B64 firma{};

  bool operator==(const ConcesionCapacidad&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<ConcesionCapacidad> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const ConcesionCapacidad& r);
  static cable::Resultado<ConcesionCapacidad> decodificar(cable::Lector& l);
};

}  // namespace format::firma
