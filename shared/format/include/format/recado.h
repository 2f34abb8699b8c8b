// The suite's signed queued message: a versioned body (key, destination,
// dotted name, payload, number, two optional hashes) and a 64-byte signature
// that this library carries but neither makes nor checks.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/blake3.h"
#include "format/cable.h"

namespace format::recado {

using B32 = std::array<std::uint8_t, 32>;
using B64 = std::array<std::uint8_t, 64>;

struct ErrorRecado {
  enum class Tipo : std::uint8_t { VersionDesconocida, NumeroCero, NombreInvalido, Codificacion };
  Tipo tipo = Tipo::Codificacion;
  std::uint8_t version = 0;  // the version byte found, for VersionDesconocida only

  static ErrorRecado version_desconocida(std::uint8_t v) { return {Tipo::VersionDesconocida, v}; }
  static ErrorRecado numero_cero() { return {Tipo::NumeroCero}; }
  static ErrorRecado nombre_invalido() { return {Tipo::NombreInvalido}; }
  static ErrorRecado codificacion() { return {Tipo::Codificacion}; }
  bool operator==(const ErrorRecado&) const = default;
};

template <class T>
using Resultado = std::expected<T, ErrorRecado>;

struct Destino {
  struct Clave {
    B32 clave{};
    bool operator==(const Clave&) const = default;
  };
  struct Nombre {
    std::string nombre;
    bool operator==(const Nombre&) const = default;
  };
  struct Ninguno {
    bool operator==(const Ninguno&) const = default;
  };
  std::variant<Clave, Nombre, Ninguno> valor = Ninguno{};

  bool operator==(const Destino&) const = default;
  static void codificar(cable::Escritor& e, const Destino& r);
  static cable::Resultado<Destino> decodificar(cable::Lector& l);
};

struct CuerpoRecado {
  static constexpr std::uint8_t kVersion = 1;

  std::uint8_t version = kVersion;
  B32 clave{};
  Destino destino;
  std::string nombre;  // dotted: text on both sides of the first "."
  std::vector<std::uint8_t> datos;
  std::uint32_t numero = 0;  // never 0 in a valid body
  std::optional<B32> hash_a;
  std::optional<B32> hash_b;

  bool operator==(const CuerpoRecado&) const = default;
  // BLAKE3 of the body's encoding.
  Resultado<base::Hash32> id() const;
  // Version, then number, then name; the first failure wins.
  Resultado<void> validar() const;
  static void codificar(cable::Escritor& e, const CuerpoRecado& r);
  static cable::Resultado<CuerpoRecado> decodificar(cable::Lector& l);
};

struct Recado {
  CuerpoRecado cuerpo;
  B64 firma{};

  bool operator==(const Recado&) const = default;
  // Writes whatever the record holds, without checks.
  Resultado<std::vector<std::uint8_t>> serializar() const;
  // Decodes (any failure is Codificacion), then validates the body.
  static Resultado<Recado> deserializar(std::span<const std::uint8_t> bytes);
  // The body's id: independent of `firma`.
  Resultado<base::Hash32> id() const { return cuerpo.id(); }
  static void codificar(cable::Escritor& e, const Recado& r);
  static cable::Resultado<Recado> decodificar(cable::Lector& l);
};

}  // namespace format::recado
