// The fabric grant: a signed statement that one party may use every name a
// pattern covers during a time window. Patterns are "*", "prefix.*" or one
// exact dotted name, and work on bytes.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/blake3.h"
#include "format/cable.h"

namespace format::concesion_tejido {

using B32 = std::array<std::uint8_t, 32>;
using B64 = std::array<std::uint8_t, 64>;

struct ErrorConcesion {
  enum class Tipo : std::uint8_t { VersionDesconocida, VentanaVacia, PatronInvalido, Codificacion };
  Tipo tipo = Tipo::Codificacion;
  std::uint8_t version = 0;  // the version byte found, for VersionDesconocida only

  static ErrorConcesion version_desconocida(std::uint8_t v) { return {Tipo::VersionDesconocida, v}; }
  static ErrorConcesion ventana_vacia() { return {Tipo::VentanaVacia}; }
  static ErrorConcesion patron_invalido() { return {Tipo::PatronInvalido}; }
  static ErrorConcesion codificacion() { return {Tipo::Codificacion}; }
  bool operator==(const ErrorConcesion&) const = default;
};

template <class T>
using Resultado = std::expected<T, ErrorConcesion>;

struct CuerpoConcesion {
  static constexpr std::uint8_t kVersion = 1;

  std::uint8_t version = kVersion;
  B32 sujeto{};
  std::string patron;
  std::uint64_t desde = 0;  // the grant applies at desde <= ahora < hasta
  std::uint64_t hasta = 0;
  B32 clave{};

  bool operator==(const CuerpoConcesion&) const = default;
  // BLAKE3 of the body's encoding.
  Resultado<base::Hash32> id() const;
  // Version, then window, then pattern; the first failure wins.
  Resultado<void> validar() const;
  // Subject, window and pattern coverage; neither the version nor the pattern's form.
  bool permite(const B32& sujeto, std::string_view nombre, std::uint64_t ahora) const;
  static void codificar(cable::Escritor& e, const CuerpoConcesion& r);
  static cable::Resultado<CuerpoConcesion> decodificar(cable::Lector& l);
};

struct ConcesionTejido {
  CuerpoConcesion cuerpo;
  B64 firma{};

  bool operator==(const ConcesionTejido&) const = default;
  // Writes the grant unchanged, without checks.
  Resultado<std::vector<std::uint8_t>> serializar() const;
  // Decodes (any failure is Codificacion), then validates the body.
  static Resultado<ConcesionTejido> deserializar(std::span<const std::uint8_t> bytes);
  Resultado<base::Hash32> id() const { return cuerpo.id(); }
  static void codificar(cable::Escritor& e, const ConcesionTejido& r);
  static cable::Resultado<ConcesionTejido> decodificar(cable::Lector& l);
};

// Whether `patron` covers `nombre`; the pattern need not be well formed.
bool patron_cubre(std::string_view patron, std::string_view nombre);
bool patron_bien_formado(std::string_view patron);

}  // namespace format::concesion_tejido
