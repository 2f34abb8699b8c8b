// The compact binary form: records are their fields in order with no names,
// counts and integers are LEB128 varints, variant choices are their index.
// Escritor appends values to one growable byte list; Lector reads them back
// from untrusted bytes, checking every length against what remains.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/blake3.h"

namespace format::cable {

// The BLAKE3 digest of the bytes: the content hash of tiles, buffers and objects.
base::Hash32 hash(std::span<const std::uint8_t> bytes);

// What went wrong while reading; the kind alone decides the error's text.
enum class Fallo : std::uint8_t {
  FinInesperado,         // the input ends before a value is complete
  VarintLargo,           // a varint longer than its width allows
  BoolInvalido,          // a boolean byte other than 0 or 1
  OpcionInvalida,        // an optional value's tag other than 0 or 1
  Utf8Invalido,          // a text that is not UTF-8
  VarianteFueraDeRango,  // a variant index its type does not have
  LongitudInvalida,      // a fixed-size byte string (a UUID) of another length
  ProfundidadExcedida,   // values nested deeper than the reader allows
};

struct Error {
  Fallo fallo = Fallo::FinInesperado;
  // What the reader expected ("struct Capa", "enum OpLocal", ...), for diagnostics only.
  std::string_view esperado;

  std::string texto() const;
  bool operator==(const Error& otro) const { return fallo == otro.fallo; }
};

template <class T>
using Resultado = std::expected<T, Error>;

// Appends encoded values to a byte list.
class Escritor {
 public:
  void byte(std::uint8_t valor) { datos_.push_back(valor); }
  void boolean(bool valor) { datos_.push_back(valor ? 1 : 0); }
  // Unsigned integers of 16, 32 and 64 bits and every length or count.
  void varint(std::uint64_t valor);
  // Signed integers of 16, 32 and 64 bits: zigzag (0, -1, 1, -2 -> 0, 1, 2, 3), then the varint.
  void zigzag(std::int64_t valor) {
    varint((static_cast<std::uint64_t>(valor) << 1) ^ static_cast<std::uint64_t>(valor >> 63));
  }
  // A variant index.
  void variante(std::uint32_t indice) { varint(indice); }
  // IEEE 754, little-endian.
  void f32(float valor);
  // Length then UTF-8 bytes; the caller guarantees the text is UTF-8.
  void texto(std::string_view valor);
  // Length then bytes.
  void bytes(std::span<const std::uint8_t> valor);
  // Bytes as they are, without a length: fixed arrays such as content hashes.
  void crudos(std::span<const std::uint8_t> valor) { datos_.insert(datos_.end(), valor.begin(), valor.end()); }
  // A UUID: a byte string of length 16.
  void uuid(const std::array<std::uint8_t, 16>& valor) { bytes(valor); }

  // Tag 0, or tag 1 and the value.
  template <class T, class Escribir>
  void opcion(const std::optional<T>& valor, Escribir&& escribir) {
    boolean(valor.has_value());
    if (valor) escribir(*this, *valor);
  }
  // Element count, then each element.
  template <class Lista, class Escribir>
  void lista(const Lista& elementos, Escribir&& escribir) {
    varint(std::size(elementos));
    for (const auto& e : elementos) escribir(*this, e);
  }

  const std::vector<std::uint8_t>& datos() const& { return datos_; }
  std::vector<std::uint8_t> datos() && { return std::move(datos_); }

 private:
  std::vector<std::uint8_t> datos_;
};

// Reads encoded values from bytes that may be hostile. Nothing is allocated
// from a length or count before it has been checked against the bytes left.
class Lector {
 public:
  static constexpr std::size_t kProfundidadMaxima = 64;

  explicit Lector(std::span<const std::uint8_t> datos, std::size_t profundidad_maxima = kProfundidadMaxima)
      : datos_(datos), profundidad_maxima_(profundidad_maxima) {}

  Resultado<std::uint8_t> byte();
  Resultado<bool> boolean();
  Resultado<std::uint16_t> varint16();
  Resultado<std::uint32_t> varint32();
  Resultado<std::uint64_t> varint64();
  // Zigzag varints of 16, 32 and 64 bits, with the widths of their unsigned forms.
  Resultado<std::int16_t> zigzag16();
  Resultado<std::int32_t> zigzag32();
  Resultado<std::int64_t> zigzag64();
  Resultado<float> f32();
  Resultado<std::string> texto();
  Resultado<std::vector<std::uint8_t>> bytes();
  Resultado<std::array<std::uint8_t, 16>> uuid();
  // n bytes as they are.
  Resultado<std::span<const std::uint8_t>> crudos(std::size_t n);
  template <std::size_t N>
  Resultado<std::array<std::uint8_t, N>> fijos() {
    auto leidos = crudos(N);
    if (!leidos) return std::unexpected(leidos.error());
    // Zeroed only for GCC 12 at -O2, which cannot see the N bytes read overwrite all of it (-Wmaybe-uninitialized).
    std::array<std::uint8_t, N> valor{};
    std::copy(leidos->begin(), leidos->end(), valor.begin());
    return valor;
  }
  // A variant index below `cantidad`.
  Resultado<std::uint32_t> variante(std::uint32_t cantidad);
  // An optional value's tag: whether a value follows.
  Resultado<bool> opcion();
  // A list's element count, refused when the bytes left could not hold that
  // many elements of at least `minimo` bytes each.
  Resultado<std::size_t> cuenta(std::size_t minimo = 1);

  // Optional value: the tag, then the value read by `leer` when present.
  template <class Leer>
  auto opcional(Leer&& leer) -> Resultado<std::optional<typename std::invoke_result_t<Leer, Lector&>::value_type>> {
    using T = typename std::invoke_result_t<Leer, Lector&>::value_type;
    auto hay = opcion();
    if (!hay) return std::unexpected(hay.error());
    if (!*hay) return std::optional<T>{};
    auto valor = leer(*this);
    if (!valor) return std::unexpected(valor.error());
    return std::optional<T>{std::move(*valor)};
  }
  // List: the count (checked against `minimo` bytes per element), then the elements.
  // The list grows element by element; it is never sized from the count.
  template <class Leer>
  auto lista(Leer&& leer, std::size_t minimo = 1)
      -> Resultado<std::vector<typename std::invoke_result_t<Leer, Lector&>::value_type>> {
    using T = typename std::invoke_result_t<Leer, Lector&>::value_type;
    auto n = cuenta(minimo);
    if (!n) return std::unexpected(n.error());
    std::vector<T> elementos;
    for (std::size_t i = 0; i < *n; ++i) {
      auto e = leer(*this);
      if (!e) return std::unexpected(e.error());
      elementos.push_back(std::move(*e));
    }
    return elementos;
  }

  // Names what the reader expects until the guard ends, for diagnostics.
  class Esperando {
   public:
    Esperando(Lector& lector, std::string_view que) : lector_(lector), antes_(lector.esperado_) {
      lector.esperado_ = que;
    }
    ~Esperando() { lector_.esperado_ = antes_; }
    Esperando(const Esperando&) = delete;
    Esperando& operator=(const Esperando&) = delete;

   private:
    Lector& lector_;
    std::string_view antes_;
  };

  // Recursive readers call entrar before reading a nested value and salir after
  // it; entrar fails past the depth limit, so hostile nesting cannot exhaust the stack.
  Resultado<void> entrar();
  void salir() { --profundidad_; }

  std::size_t restantes() const { return datos_.size() - posicion_; }
  std::size_t posicion() const { return posicion_; }

  Error error(Fallo fallo) const { return Error{fallo, esperado_}; }

 private:
  Resultado<std::uint64_t> varint_de(unsigned bytes_maximos, std::uint8_t ultimo_maximo);

  std::span<const std::uint8_t> datos_;
  std::size_t posicion_ = 0;
  std::size_t profundidad_ = 0;
  std::size_t profundidad_maxima_;
  std::string_view esperado_;
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool utf8_valido(std::span<const std::uint8_t> bytes);

}  // namespace format::cable
