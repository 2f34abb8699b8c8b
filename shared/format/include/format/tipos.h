// Content objects: an encoded payload plus the hashes of the objects and
// buffers it refers to. An object is named by the hash of its encoding.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/blake3.h"
#include "format/cable.h"
#include "format/firma.h"
#include "format/registro.h"

namespace format::tipos {

struct Objeto {
  std::vector<std::uint8_t> bytes;
  std::vector<base::Hash32> refs;

  bool operator==(const Objeto&) const = default;

  // The payload's length and bytes, then the reference count and 32 bytes per
  // reference; no version byte. Fails only with "objeto :: serializacion fallida".
  std::expected<std::vector<std::uint8_t>, std::string> serializar() const;
  // Fails only with "objeto :: deserializacion fallida".
  static registro::Resultado<Objeto> deserializar(std::span<const std::uint8_t> bytes);
  static cable::Resultado<Objeto> decodificar(cable::Lector& l);
};

using B8 = std::array<std::uint8_t, 8>;
using B20 = std::array<std::uint8_t, 20>;
using B32 = std::array<std::uint8_t, 32>;
using B64 = std::array<std::uint8_t, 64>;
using Opt32 = std::optional<B32>;

struct Canal {
  static constexpr std::uint32_t kVersion = 1;
  static constexpr std::size_t kNombreMaximo = 64;  // bytes

  std::uint32_t version = kVersion;
  std::string nombre;
  B32 campo3{};
  std::vector<firma::RaizFirmada> raices;

  bool operator==(const Canal&) const = default;
  // Refuses a name over 64 bytes before writing anything.
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<Canal> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const Canal& r);
  static cable::Resultado<Canal> decodificar(cable::Lector& l);
};

// Held only inside Manifiesto; campo10 follows the first optional field.
struct EntradaApp {
  std::string campo1;
  B32 campo2{};
  std::uint32_t campo3 = 0;
  std::uint32_t campo4 = 0;
  std::uint32_t campo5 = 0;
  std::uint32_t campo6 = 0;
  std::uint32_t campo7 = 0;
  std::uint32_t campo8 = 0;
  Opt32 campo9;
  std::uint32_t campo10 = 0;
  Opt32 campo11;

  bool operator==(const EntradaApp&) const = default;
  static void codificar(cable::Escritor& e, const EntradaApp& r);
  static cable::Resultado<EntradaApp> decodificar(cable::Lector& l);
};

struct Manifiesto {
  static constexpr std::uint32_t kVersion = 7;

  std::uint32_t version = kVersion;
  std::vector<EntradaApp> entradas;
  Opt32 campo3;
  Opt32 campo4;
  Opt32 campo5;

  bool operator==(const Manifiesto&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<Manifiesto> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const Manifiesto& r);
  static cable::Resultado<Manifiesto> decodificar(cable::Lector& l);
};

// The epoch seal of a sovereign counter; encoded only inside SuperBloque.
struct SelloEpoca {
  static constexpr std::size_t kLargoMensaje = 139;

  std::uint64_t epoca = 0;
  std::uint64_t gastado = 0;
  B32 cabeza{};  // hash of the epoch log's last entry, or its root when it has none
  std::uint64_t entradas = 0;
  B32 ancla{};
  B32 clave_publica{};
  B64 firma{};  // Ed25519 over mensaje()

  bool operator==(const SelloEpoca&) const = default;
  // The fixed-layout bytes the signature covers: every field but `firma`.
  std::array<std::uint8_t, kLargoMensaje> mensaje() const;
  // BLAKE3 of mensaje(); independent of `firma`.
  base::Hash32 hash() const;
  static void codificar(cable::Escritor& e, const SelloEpoca& r);
  static cable::Resultado<SelloEpoca> decodificar(cable::Lector& l);
};

struct SuperBloque {
  B8 campo1{};
  std::uint32_t campo2 = 0;
  std::uint64_t campo3 = 0;
  std::uint64_t campo4 = 0;
  Opt32 campo5;
  Opt32 campo6;
  std::uint64_t campo7 = 0;
  std::uint64_t campo8 = 0;
  std::optional<SelloEpoca> sello;

  bool operator==(const SuperBloque&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<SuperBloque> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const SuperBloque& r);
  static cable::Resultado<SuperBloque> decodificar(cable::Lector& l);
};

struct Configuracion {
  static constexpr std::uint32_t kVersion = 1;

  std::uint32_t version = kVersion;
  std::uint16_t campo2 = 0;
  B20 campo3{};

  bool operator==(const Configuracion&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<Configuracion> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const Configuracion& r);
  static cable::Resultado<Configuracion> decodificar(cable::Lector& l);
};

// Always 128 bytes on the wire.
struct ManifiestoFirmado {
  B32 campo1{};
  B32 campo2{};
  B64 firma{};

  bool operator==(const ManifiestoFirmado&) const = default;
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<ManifiestoFirmado> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const ManifiestoFirmado& r);
  static cable::Resultado<ManifiestoFirmado> decodificar(cable::Lector& l);
};

// Service classes are single-bit flags, bits 8 to 12 of a u32.
std::optional<std::string_view> nombre_de_clase_servicio(std::uint32_t clase);
// Exact, case-sensitive byte comparison.
std::optional<std::uint32_t> clase_servicio_desde_nombre(std::string_view nombre);

}  // namespace format::tipos
