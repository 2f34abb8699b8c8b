// How every record of the suite turns into bytes and back: a record reports
// failure as one fixed text, its lower-case name, " :: " and a phrase; reading
// checks decoding first, then the version, then the record's own limits.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/cable.h"

namespace format::registro {

template <class T>
using Resultado = std::expected<T, std::string>;

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kSerializacion = "serializacion fallida";
inline constexpr std::string_view kDeserializacion = "deserializacion fallida";
inline constexpr std::string_view kVersion = "version de format desconocida";

// "<nombre> :: <frase>".
inline std::string texto(std::string_view nombre, std::string_view frase) {
  std::string t;
  t.reserve(nombre.size() + 4 + frase.size());
  t.append(nombre).append(" :: ").append(frase);
  return t;
}

// Encodes one record into a new byte list. Encoding itself cannot fail.
template <class T>
Bytes codificado(const T& registro) {
  cable::Escritor e;
  T::codificar(e, registro);
  return std::move(e).datos();
}

// Decodes one record from the start of the bytes; bytes after it are ignored.
// Every decoding failure, whatever its cause, is the record's single text.
template <class T>
Resultado<T> decodificado(std::span<const std::uint8_t> bytes, std::string_view nombre) {
  cable::Lector l(bytes);
  auto r = T::decodificar(l);
  if (!r) return std::unexpected(texto(nombre, kDeserializacion));
  return std::move(*r);
}

// Reads an optional 32-byte array: a presence byte, then the 32 bytes.
inline cable::Resultado<std::optional<std::array<std::uint8_t, 32>>> opt32(cable::Lector& l) {
  return l.opcional([](cable::Lector& l) { return l.fijos<32>(); });
}

inline void opt32(cable::Escritor& e, const std::optional<std::array<std::uint8_t, 32>>& valor) {
  e.opcion(valor, [](cable::Escritor& e, const std::array<std::uint8_t, 32>& v) { e.crudos(v); });
}

// Appends an unsigned integer as `n` bytes, little-endian: the fixed layout of signed messages.
inline void le(Bytes& destino, std::uint64_t valor, unsigned n) {
  for (unsigned i = 0; i < n; ++i) destino.push_back(static_cast<std::uint8_t>(valor >> (8 * i)));
}

}  // namespace format::registro
