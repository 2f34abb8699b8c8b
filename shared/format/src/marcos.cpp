/*
 * Builds and parses fixed binary frames: a wire header of magic, type and an 8-byte value; bridge
 * chunk headers; bridge requests and replies carrying length-prefixed UTF-8 texts; and
 * length-prefixed records padded to whole blocks. trocear_puente splits large bridge payloads into
 * numbered chunks, and ArmadorPuente::absorber rebuilds them in a caller buffer. The assembler
 * keeps the transfer's type, id, count, next index and length as state across calls. Header and
 * request fields are big-endian, while the record length is written least significant byte first.
 */
#include "format/marcos.h"

#include <algorithm>
#include <limits>

#include "base/fatal.h"
#include "format/cable.h"

namespace format::cable {

namespace {

// Writes the low n bytes of valor, most significant first: valor 0x0102 with n = 2 gives 01 02.
void be(std::uint8_t* destino, std::uint64_t valor, unsigned n) {
  for (unsigned i = 0; i < n; ++i) destino[i] = static_cast<std::uint8_t>(valor >> (8 * (n - 1 - i)));
}

// There is no bounds check, so callers first make sure en + n lies within bytes.
std::uint64_t leer_be(std::span<const std::uint8_t> bytes, std::size_t en, unsigned n) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v = v << 8 | bytes[en + i];
  return v;
}

bool es_utf8(std::string_view t) {
  return utf8_valido(std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
}

// The view points into bytes, so it stays valid only while the caller's buffer lives.
std::string_view como_texto(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Texts carry a 2-byte length, so 65535 is the longest that fits.
constexpr std::size_t kTextoMaximo = std::numeric_limits<std::uint16_t>::max();

// Writes the 2-byte length and the text and returns the position just past them. The caller must
// already have checked that the buffer has room.
std::uint8_t* texto16(std::uint8_t* p, std::string_view t) {
  be(p, t.size(), 2);
  return std::copy(t.begin(), t.end(), p + 2);
}

}  // namespace

Escrito escribir_cabecera_cable(std::span<std::uint8_t> buffer, std::uint8_t tipo, std::uint64_t valor) {
  // When the buffer is too small, nothing is written and the second field tells the caller how
  // many bytes are needed.
  if (buffer.size() < kCabeceraCable) return {false, kCabeceraCable};
  buffer[0] = 'A';
  buffer[1] = 'S';
  buffer[2] = 0;
  buffer[3] = tipo;
  be(&buffer[4], valor, 8);
  return {true, kCabeceraCable};
}

Escrito escribir_cabecera_puente(std::span<std::uint8_t> buffer, std::uint8_t tipo, std::uint64_t id,
                                 std::uint16_t indice, std::uint16_t cuenta) {
  // Layout: "PR", a zero byte, tipo, id at offsets 4 to 11, the index at 12 to 13 and the count at
  // 14 to 15.
  if (buffer.size() < kCabeceraPuente) return {false, kCabeceraPuente};
  buffer[0] = 'P';
  buffer[1] = 'R';
  buffer[2] = 0;
  buffer[3] = tipo;
  be(&buffer[4], id, 8);
  be(&buffer[12], indice, 2);
  be(&buffer[14], cuenta, 2);
  return {true, kCabeceraPuente};
}

Escrito escribir_solicitud_puente(std::span<std::uint8_t> buffer, const SolicitudPuente& s) {
  // An oversized text reports a needed size of 0, since no buffer could hold it, while a short
  // buffer reports the real total.
  if (s.texto_a.size() > kTextoMaximo || s.texto_b.size() > kTextoMaximo) return {false, 0};
  // One class byte plus two 2-byte lengths make the 5: texts "ab" and "c" with a 4-byte body need
  // 12 bytes.
  const std::size_t total = 5 + s.texto_a.size() + s.texto_b.size() + s.cuerpo.size();
  if (buffer.size() < total) return {false, total};
  std::uint8_t* p = buffer.data();
  *p++ = s.clase;
  p = texto16(p, s.texto_a);
  p = texto16(p, s.texto_b);
  std::copy(s.cuerpo.begin(), s.cuerpo.end(), p);
  return {true, total};
}

Escrito escribir_respuesta_puente(std::span<std::uint8_t> buffer, const RespuestaPuente& r) {
  if (r.texto.size() > kTextoMaximo) return {false, 0};
  const std::size_t total = 4 + r.texto.size() + r.cuerpo.size();
  if (buffer.size() < total) return {false, total};
  std::uint8_t* p = buffer.data();
  be(p, r.codigo, 2);
  p = texto16(p + 2, r.texto);
  std::copy(r.cuerpo.begin(), r.cuerpo.end(), p);
  return {true, total};
}

std::optional<SolicitudPuente> leer_solicitud_puente(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 5) return std::nullopt;
  SolicitudPuente s;
  s.clase = bytes[0];
  // Only classes 1 to 5 are accepted. The texts and body returned are views into bytes, not
  // copies.
  if (s.clase < 1 || s.clase > 5) return std::nullopt;
  const std::size_t la = leer_be(bytes, 1, 2);
  // Requiring la + 5 bytes ensures the second length field is present before it is read.
  if (bytes.size() < la + 5) return std::nullopt;
  s.texto_a = como_texto(bytes.subspan(3, la));
  if (!es_utf8(s.texto_a)) return std::nullopt;
  const std::size_t lb = leer_be(bytes, 3 + la, 2);
  if (bytes.size() < 5 + la + lb) return std::nullopt;
  s.texto_b = como_texto(bytes.subspan(5 + la, lb));
  if (!es_utf8(s.texto_b)) return std::nullopt;
  s.cuerpo = bytes.subspan(5 + la + lb);
  return s;
}

std::optional<RespuestaPuente> leer_respuesta_puente(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::nullopt;
  RespuestaPuente r;
  r.codigo = static_cast<std::uint16_t>(leer_be(bytes, 0, 2));
  const std::size_t lt = leer_be(bytes, 2, 2);
  if (bytes.size() < 4 + lt) return std::nullopt;
  r.texto = como_texto(bytes.subspan(4, lt));
  if (!es_utf8(r.texto)) return std::nullopt;
  r.cuerpo = bytes.subspan(4 + lt);
  return r;
}

std::optional<std::vector<std::vector<std::uint8_t>>> trocear_puente(std::uint8_t tipo, std::uint64_t id,
                                                                     std::span<const std::uint8_t> datos) {
  // The count is rounded up, so a payload one byte over kTrozoMaximo gives two chunks. An empty
  // payload still sends one header-only chunk through max(n, 1).
  const std::size_t n = (datos.size() + kTrozoMaximo - 1) / kTrozoMaximo;
  if (n > kTrozosMaximos) return std::nullopt;
  const auto cuenta = static_cast<std::uint16_t>(std::max<std::size_t>(n, 1));
  std::vector<std::vector<std::uint8_t>> trozos;
  trozos.reserve(cuenta);
  for (std::uint16_t i = 0; i < cuenta; ++i) {
    const std::size_t desde = kTrozoMaximo * i;
    const std::size_t p = std::min(datos.size(), desde + kTrozoMaximo) - desde;
    std::vector<std::uint8_t> trozo(kCabeceraPuente + p);
    escribir_cabecera_puente(trozo, tipo, id, i, cuenta);
    std::copy_n(datos.begin() + static_cast<std::ptrdiff_t>(desde), p, trozo.begin() + kCabeceraPuente);
    trozos.push_back(std::move(trozo));
  }
  return trozos;
}

Absorcion ArmadorPuente::absorber(std::span<const std::uint8_t> trozo, std::span<std::uint8_t> destino) {
  // A chunk that is not a bridge chunk at all leaves a reassembly under way alone.
  if (trozo.size() < kCabeceraPuente || trozo[0] != 'P' || trozo[1] != 'R') return Descartado{};
  // Bytes 2 and 3 are read as one number, so only a chunk with byte 2 zero and tipo from 1 to 3
  // gets through.
  const auto clase = leer_be(trozo, 2, 2);
  if (clase < 1 || clase > 3) return Descartado{};
  const auto su_cuenta = static_cast<std::uint16_t>(leer_be(trozo, 14, 2));
  // A bad count also abandons any reassembly under way.
  if (su_cuenta == 0 || su_cuenta > kTrozosMaximos) {
    activo = false;
    return Descartado{};
  }
  const std::uint64_t su_id = leer_be(trozo, 4, 8);
  const auto indice = static_cast<std::uint16_t>(leer_be(trozo, 12, 2));
  const std::uint8_t su_tipo = trozo[3];
  // Index 0 always starts over and drops any partial transfer. Any other chunk must match the
  // active type, id and count and carry exactly the next index, or the transfer is abandoned. With
  // a count of 3, indices 0, 1, 2 give Incompleto, Incompleto, Completo.
  if (indice == 0) {
    activo = true;
    tipo = su_tipo;
    id = su_id;
    cuenta = su_cuenta;
    siguiente = 0;
    largo = 0;
  } else if (!activo || su_tipo != tipo || su_id != id || indice != siguiente || su_cuenta != cuenta) {
    activo = false;
    return Descartado{};
  }
  const auto carga = trozo.subspan(kCabeceraPuente);
  // destino must be the same buffer on every call of one transfer, since each payload is appended
  // at offset largo.
  if (largo + carga.size() > destino.size()) {
    activo = false;
    return SinEspacio{};
  }
  std::copy(carga.begin(), carga.end(), destino.begin() + static_cast<std::ptrdiff_t>(largo));
  largo += carga.size();
  siguiente = static_cast<std::uint16_t>(indice + 1);
  if (siguiente == cuenta) {
    activo = false;
    return Completo{tipo, id, largo};
  }
  return Incompleto{};
}

std::vector<std::uint8_t> componer_registro(std::span<const std::uint8_t> datos) {
  // A payload of 4 GiB or more cannot be framed: its length would wrap and the
  // reader would take a different, shorter record.
  if (datos.size() > std::numeric_limits<std::uint32_t>::max()) base::fatal("registro: carga de 4 GiB o más");
  // The payload follows a 4-byte length, written least significant byte first. The frame is then
  // zero-padded up to the next multiple of kBloqueRegistro, and one already on a block boundary
  // gets no padding.
  const std::size_t usado = 4 + datos.size();
  const std::size_t total = (usado + kBloqueRegistro - 1) / kBloqueRegistro * kBloqueRegistro;
  std::vector<std::uint8_t> marco(total, 0);
  for (unsigned i = 0; i < 4; ++i) marco[i] = static_cast<std::uint8_t>(datos.size() >> (8 * i));
  std::copy(datos.begin(), datos.end(), marco.begin() + 4);
  return marco;
}

}  // namespace format::cable
