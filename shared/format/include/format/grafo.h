// Records of the suite's content graph: trees of named entries pointing at
// objects by hash, conflicted values (n+1 sides against n bases), flat cell
// lists, and the exact byte strings the suite signs for four kinds of statement.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/cable.h"
#include "format/registro.h"
#include "format/tipos.h"

namespace format::grafo {

using B32 = std::array<std::uint8_t, 32>;

enum class ModoEntrada : std::uint8_t { Archivo, Ejecutable, Enlace, Arbol, Submodulo };
inline constexpr std::uint32_t kModosEntrada = 5;

struct EntradaArbol {
  std::string nombre;
  ModoEntrada modo = ModoEntrada::Archivo;
  B32 hash{};

  bool operator==(const EntradaArbol&) const = default;
  static void codificar(cable::Escritor& e, const EntradaArbol& r);
  static cable::Resultado<EntradaArbol> decodificar(cable::Lector& l);
};

struct Arbol {
  static constexpr std::uint32_t kVersion = 1;
  std::uint32_t version = kVersion;
  std::vector<EntradaArbol> entradas;

  bool operator==(const Arbol&) const = default;
  // Writes the entries in the order held; only objeto_arbol sorts.
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<Arbol> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const Arbol& r);
  static cable::Resultado<Arbol> decodificar(cable::Lector& l);
};

// Always 33 bytes on the wire.
struct TerminoConflicto {
  ModoEntrada modo = ModoEntrada::Archivo;
  B32 hash{};

  bool operator==(const TerminoConflicto&) const = default;
  static void codificar(cable::Escritor& e, const TerminoConflicto& r);
  static cable::Resultado<TerminoConflicto> decodificar(cable::Lector& l);
};

using Termino = std::optional<TerminoConflicto>;

// Invariant when read: lados.size() == bases.size() + 1. An absent term is a
// side or base without an entry; one side and no bases is a plain value.
struct ValorConflictuado {
  static constexpr std::uint32_t kVersion = 1;
  std::uint32_t version = kVersion;
  std::vector<Termino> lados;
  std::vector<Termino> bases;

  bool operator==(const ValorConflictuado&) const = default;
  // `base` is the single base; `a` and `b` the two sides in that order.
  static ValorConflictuado de_tres(Termino base, Termino a, Termino b);
  bool impar() const { return lados.size() == bases.size() + 1; }
  // Checks nothing: a value that breaks the invariant is written as it is.
  registro::Resultado<registro::Bytes> serializar() const;
  static registro::Resultado<ValorConflictuado> deserializar(std::span<const std::uint8_t> bytes);
  static void codificar(cable::Escritor& e, const ValorConflictuado& r);
  static cable::Resultado<ValorConflictuado> decodificar(cable::Lector& l);
};

struct CeldaFesk {
  std::uint32_t numero = 0;
  B32 hash{};
  std::optional<B32> hash_opcional;
  std::optional<std::int32_t> entero_opcional;
  bool marca = false;

  bool operator==(const CeldaFesk&) const = default;
  static void codificar(cable::Escritor& e, const CeldaFesk& r);
  static cable::Resultado<CeldaFesk> decodificar(cable::Lector& l);
};

// The entries sorted stably by name (bytewise, a prefix first), one reference per entry.
registro::Resultado<tipos::Objeto> objeto_arbol(std::vector<EntradaArbol> entradas);
// References: the present sides' hashes, then the present bases'.
registro::Resultado<tipos::Objeto> objeto_conflicto(const ValorConflictuado& valor);

registro::Resultado<registro::Bytes> serializar_celdas(std::span<const CeldaFesk> celdas);
registro::Resultado<std::vector<CeldaFesk>> deserializar_celdas(std::span<const std::uint8_t> bytes);

// Signed messages: fixed-width little-endian integers, no varints.
registro::Bytes mensaje_a_firmar(std::span<const std::uint8_t> datos, std::uint64_t n, const B32& h);
std::array<std::uint8_t, 36> mensaje_capacidad(const B32& k, std::uint32_t c);
registro::Bytes mensaje_rotacion_clave(const B32& a, const B32& b, std::uint64_t n);
registro::Bytes mensaje_revocacion_clave(const B32& k, std::uint8_t c, std::uint64_t n,
                                         std::optional<std::uint64_t> m);

}  // namespace format::grafo
