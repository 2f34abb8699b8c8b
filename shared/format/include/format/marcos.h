// Byte-level framing of the suite's protocols: the 12-byte "AS" wire header,
// bridge messages cut into numbered "PR" chunks and rebuilt, the bridge
// request and response bodies, and the 512-byte-aligned record frame.
// Headers and bodies are big-endian; the record frame's length is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace format::cable {

inline constexpr std::size_t kCabeceraCable = 12;
inline constexpr std::size_t kCabeceraPuente = 16;
inline constexpr std::size_t kTrozoMaximo = 1400;     // payload bytes per bridge chunk
inline constexpr std::uint16_t kTrozosMaximos = 64;   // chunks per bridge message
inline constexpr std::size_t kBloqueRegistro = 512;

// The result of writing into a caller's buffer: ok with the bytes written;
// not ok with the size needed (nothing written); not ok with 0 when a text
// exceeds its 16-bit length.
struct Escrito {
  bool ok = false;
  std::size_t n = 0;
  bool operator==(const Escrito&) const = default;
};

Escrito escribir_cabecera_cable(std::span<std::uint8_t> buffer, std::uint8_t tipo, std::uint64_t valor);
Escrito escribir_cabecera_puente(std::span<std::uint8_t> buffer, std::uint8_t tipo, std::uint64_t id,
                                 std::uint16_t indice, std::uint16_t cuenta);

// Views into the bytes read; the writers take the same shape.
struct SolicitudPuente {
  std::uint8_t clase = 1;  // the reader accepts 1 to 5
  std::string_view texto_a;
  std::string_view texto_b;
  std::span<const std::uint8_t> cuerpo;
};

struct RespuestaPuente {
  std::uint16_t codigo = 0;
  std::string_view texto;
  std::span<const std::uint8_t> cuerpo;
};

Escrito escribir_solicitud_puente(std::span<std::uint8_t> buffer, const SolicitudPuente& s);
Escrito escribir_respuesta_puente(std::span<std::uint8_t> buffer, const RespuestaPuente& r);
std::optional<SolicitudPuente> leer_solicitud_puente(std::span<const std::uint8_t> bytes);
std::optional<RespuestaPuente> leer_respuesta_puente(std::span<const std::uint8_t> bytes);

// The chunks of one bridge message in index order, or nothing past 64 chunks.
// An empty message is one chunk of header only.
std::optional<std::vector<std::vector<std::uint8_t>>> trocear_puente(std::uint8_t tipo, std::uint64_t id,
                                                                     std::span<const std::uint8_t> datos);

struct Descartado {
  bool operator==(const Descartado&) const = default;
};
struct Incompleto {
  bool operator==(const Incompleto&) const = default;
};
struct Completo {
  std::uint8_t tipo = 0;
  std::uint64_t id = 0;
  std::size_t largo = 0;  // the message is the first `largo` bytes of the destination
  bool operator==(const Completo&) const = default;
};
struct SinEspacio {
  bool operator==(const SinEspacio&) const = default;
};
using Absorcion = std::variant<Descartado, Incompleto, Completo, SinEspacio>;

// The reassembly state of one incoming chunk stream. Idle, only chunk 0 is
// taken; assembling, only chunk `siguiente` of the same kind, id and count.
// The payload goes straight into the caller's destination, which must stay
// the same for all chunks of one message.
struct ArmadorPuente {
  std::uint64_t id = 0;
  std::size_t largo = 0;
  std::uint16_t siguiente = 0;
  std::uint16_t cuenta = 0;
  std::uint8_t tipo = 0;
  bool activo = false;

  Absorcion absorber(std::span<const std::uint8_t> trozo, std::span<std::uint8_t> destino);
};

// The payload's u32 little-endian length, the payload, zeros to the next
// multiple of 512 bytes; never shorter than 512.
std::vector<std::uint8_t> componer_registro(std::span<const std::uint8_t> datos);

}  // namespace format::cable
