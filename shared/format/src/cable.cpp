/*
 * Provides the suite's primitive wire encoding. Escritor appends varints of 7 bits per byte,
 * little-endian f32 values, and length-prefixed text and bytes. Lector reads the same forms from a
 * span by advancing a cursor. It caps each varint at its type's width and checks every declared
 * length against the remaining bytes before taking them. It also rejects bool and option bytes
 * other than 0 and 1, invalid UTF-8 and nesting past its depth limit. Each failure is an Error
 * carrying a Fallo, and Error::texto turns that into a fixed Spanish phrase.
 */
#include "format/cable.h"

#include <bit>
#include <cstring>

namespace format::cable {

base::Hash32 hash(std::span<const std::uint8_t> bytes) { return base::blake3(bytes); }

std::string Error::texto() const {
  switch (fallo) {
    case Fallo::FinInesperado: return "los datos terminan antes de completar un valor";
    case Fallo::VarintLargo: return "varint más largo de lo que su tipo permite";
    case Fallo::BoolInvalido: return "booleano distinto de 0 y 1";
    case Fallo::OpcionInvalida: return "etiqueta de opción distinta de 0 y 1";
    case Fallo::Utf8Invalido: return "texto que no es UTF-8 válido";
    case Fallo::VarianteFueraDeRango: return "índice de variante fuera de rango";
    case Fallo::LongitudInvalida: return "longitud de bytes fija incorrecta";
    case Fallo::ProfundidadExcedida: return "valores anidados demasiado hondo";
  }
  return {};
}

// Low 7 bits first, high bit set on every byte but the last; at most 10 bytes for 64 bits.
// Example: 300 becomes 0xAC 0x02.
void Escritor::varint(std::uint64_t valor) {
  // Built in a small local buffer and appended at once.
  std::uint8_t buf[10];
  std::size_t n = 0;
  while (valor >= 0x80) {
    buf[n++] = static_cast<std::uint8_t>(valor | 0x80);
    valor >>= 7;
  }
  buf[n++] = static_cast<std::uint8_t>(valor);
  datos_.insert(datos_.end(), buf, buf + n);
}

// The float's bit pattern is written little-endian whatever the host byte order is.
void Escritor::f32(float valor) {
  const auto bits = std::bit_cast<std::uint32_t>(valor);
  const std::uint8_t le[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                              static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  datos_.insert(datos_.end(), le, le + 4);
}

// The length prefix counts bytes, not characters.
void Escritor::texto(std::string_view valor) {
  varint(valor.size());
  datos_.insert(datos_.end(), valor.begin(), valor.end());
}

void Escritor::bytes(std::span<const std::uint8_t> valor) {
  varint(valor.size());
  crudos(valor);
}

// Fails at the end without moving the cursor; every other read builds on this or on crudos.
Resultado<std::uint8_t> Lector::byte() {
  if (posicion_ >= datos_.size()) return std::unexpected(error(Fallo::FinInesperado));
  return datos_[posicion_++];
}

Resultado<bool> Lector::boolean() {
  auto b = byte();
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return std::unexpected(error(Fallo::BoolInvalido));
  return *b == 1;
}

// Accumulates 7 bits per byte. The last permitted byte is taken whole and must not exceed
// ultimo_maximo, which holds exactly the bits the width has left and has no continuation bit.
// varint16 uses 3 bytes and 0x03 (7+7+2 bits), varint32 uses 5 and 0x0f (28+4), and varint64 uses
// 10 and 0x01 (63+1).
Resultado<std::uint64_t> Lector::varint_de(unsigned bytes_maximos, std::uint8_t ultimo_maximo) {
  std::uint64_t valor = 0;
  for (unsigned i = 0; i < bytes_maximos; ++i) {
    auto b = byte();
    if (!b) return std::unexpected(b.error());
    if (i + 1 == bytes_maximos) {
      // The last byte may carry only the bits the width has left, and no continuation.
      if (*b > ultimo_maximo) return std::unexpected(error(Fallo::VarintLargo));
      return valor | std::uint64_t{*b} << (7 * i);
    }
    valor |= std::uint64_t{*b & 0x7fu} << (7 * i);
    if ((*b & 0x80) == 0) return valor;
  }
  return std::unexpected(error(Fallo::VarintLargo));
}

Resultado<std::uint16_t> Lector::varint16() {
  auto v = varint_de(3, 0x03);
  if (!v) return std::unexpected(v.error());
  return static_cast<std::uint16_t>(*v);
}

Resultado<std::uint32_t> Lector::varint32() {
  auto v = varint_de(5, 0x0f);
  if (!v) return std::unexpected(v.error());
  return static_cast<std::uint32_t>(*v);
}

Resultado<std::uint64_t> Lector::varint64() { return varint_de(10, 0x01); }

namespace {

// ~(n & 1) + 1 is 0 for even n and all ones for odd n, so odd values flip to negatives: 3 gives
// -2, 4 gives 2.
std::int64_t desde_zigzag(std::uint64_t n) {
  return static_cast<std::int64_t>((n >> 1) ^ (~(n & 1) + 1));
}

}  // namespace

// A varint16 value is at most 65535, so the decoded value always lies between -32768 and 32767 and
// the cast loses nothing.
Resultado<std::int16_t> Lector::zigzag16() {
  auto n = varint16();
  if (!n) return std::unexpected(n.error());
  return static_cast<std::int16_t>(desde_zigzag(*n));
}

Resultado<std::int32_t> Lector::zigzag32() {
  auto n = varint32();
  if (!n) return std::unexpected(n.error());
  return static_cast<std::int32_t>(desde_zigzag(*n));
}

Resultado<std::int64_t> Lector::zigzag64() {
  auto n = varint64();
  if (!n) return std::unexpected(n.error());
  return desde_zigzag(*n);
}

Resultado<float> Lector::f32() {
  auto b = crudos(4);
  if (!b) return std::unexpected(b.error());
  const std::uint32_t bits = std::uint32_t{(*b)[0]} | std::uint32_t{(*b)[1]} << 8 | std::uint32_t{(*b)[2]} << 16 |
                             std::uint32_t{(*b)[3]} << 24;
  return std::bit_cast<float>(bits);
}

// Returns a view into the input rather than a copy, so it is valid only while the input lives; on
// failure the cursor stays put.
Resultado<std::span<const std::uint8_t>> Lector::crudos(std::size_t n) {
  if (n > restantes()) return std::unexpected(error(Fallo::FinInesperado));
  auto trozo = datos_.subspan(posicion_, n);
  posicion_ += n;
  return trozo;
}

Resultado<std::vector<std::uint8_t>> Lector::bytes() {
  auto n = varint64();
  if (!n) return std::unexpected(n.error());
  // The length is compared as a 64-bit value before the cast to size_t, so a huge prefix fails
  // here instead of being truncated.
  if (*n > restantes()) return std::unexpected(error(Fallo::FinInesperado));
  auto trozo = crudos(static_cast<std::size_t>(*n));
  if (!trozo) return std::unexpected(trozo.error());
  return std::vector<std::uint8_t>(trozo->begin(), trozo->end());
}

Resultado<std::string> Lector::texto() {
  auto n = varint64();
  if (!n) return std::unexpected(n.error());
  if (*n > restantes()) return std::unexpected(error(Fallo::FinInesperado));
  auto trozo = crudos(static_cast<std::size_t>(*n));
  if (!trozo) return std::unexpected(trozo.error());
  if (!utf8_valido(*trozo)) return std::unexpected(error(Fallo::Utf8Invalido));
  return std::string(trozo->begin(), trozo->end());
}

// Requires a length prefix of exactly 16; any other length is LongitudInvalida even when enough
// bytes follow.
Resultado<std::array<std::uint8_t, 16>> Lector::uuid() {
  auto n = varint64();
  if (!n) return std::unexpected(n.error());
  if (*n != 16) return std::unexpected(error(Fallo::LongitudInvalida));
  return fijos<16>();
}

Resultado<std::uint32_t> Lector::variante(std::uint32_t cantidad) {
  auto i = varint32();
  if (!i) return std::unexpected(i.error());
  if (*i >= cantidad) return std::unexpected(error(Fallo::VarianteFueraDeRango));
  return *i;
}

Resultado<bool> Lector::opcion() {
  auto b = byte();
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return std::unexpected(error(Fallo::OpcionInvalida));
  return *b == 1;
}

// Rejects a count whose elements, each at least minimo bytes, could not fit in what remains,
// before any element is read. Example: with 10 bytes left and minimo 4, a count of 3 fails (3 >
// 10/4) and 2 passes. A minimo of 0 skips the check.
Resultado<std::size_t> Lector::cuenta(std::size_t minimo) {
  auto n = varint64();
  if (!n) return std::unexpected(n.error());
  if (minimo > 0 && *n > restantes() / minimo) return std::unexpected(error(Fallo::FinInesperado));
  return static_cast<std::size_t>(*n);
}

Resultado<void> Lector::entrar() {
  // Fails once the depth reaches profundidad_maxima_, before incrementing.
  if (profundidad_ >= profundidad_maxima_) return std::unexpected(error(Fallo::ProfundidadExcedida));
  ++profundidad_;
  return {};
}

// Accepts only well-formed UTF-8. Lead bytes 0x80 to 0xC1 and 0xF5 and up are refused. The second
// byte's range narrows after E0, ED, F0 and F4, which rules out overlong forms, surrogates and
// code points past U+10FFFF. For example, ED A0 80 fails because A0 is above 9F.
bool utf8_valido(std::span<const std::uint8_t> b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    std::uint8_t bajo = 0x80, alto = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) bajo = 0xA0;       // overlong
      else if (c == 0xED) alto = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) bajo = 0x90;       // overlong
      else if (c == 0xF4) alto = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // Catches a sequence cut off by the end of the data before any of its continuation bytes are
    // indexed.
    if (b.size() - i < n) return false;
    if (b[i + 1] < bajo || b[i + 1] > alto) return false;
    for (std::size_t k = 2; k < n; ++k)
      if (b[i + k] < 0x80 || b[i + k] > 0xBF) return false;
    i += n;
  }
  return true;
}

}  // namespace format::cable
