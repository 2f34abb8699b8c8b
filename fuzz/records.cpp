// Decodes arbitrary bytes as each suite record kind, the first byte choosing
// the kind. Whatever decodes must encode to bytes that decode to the same record.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

#include "format/agente.h"
#include "format/asistente.h"
#include "format/concesion_tejido.h"
#include "format/firma.h"
#include "format/grafo.h"
#include "format/marcos.h"
#include "format/recado.h"
#include "format/tipos.h"
#include "format/unidad.h"

namespace {

// Decodes the bytes as T and, if that works, encodes and decodes again; aborts if an accepted
// value cannot be encoded, or the second decode fails or differs from the first.
template <class T>
void ida_y_vuelta(std::span<const std::uint8_t> datos) {
  auto r = T::deserializar(datos);
  if (!r) return;
  auto bytes = r->serializar();
  if (!bytes) std::abort();
  auto otra = T::deserializar(*bytes);
  if (!otra || !(*otra == *r)) std::abort();
}

// The same round trip, but judged by the bytes the second decode encodes to.
void asistente(std::span<const std::uint8_t> datos) {
  auto r = format::cable::MensajeAsistente::deserializar(datos);
  if (!r) return;
  auto bytes = r->serializar();
  if (!bytes) std::abort();
  auto otra = format::cable::MensajeAsistente::deserializar(*bytes);
  // A NaN proposal value never compares equal; its bytes must still survive.
  if (!otra || otra->serializar() != bytes) std::abort();
}

// The input cut into chunks at every 0xFF byte and fed to one reassembler.
void puente(std::span<const std::uint8_t> datos) {
  // 4096 bytes of room for a reassembled message; a completion reporting a longer length aborts.
  std::vector<std::uint8_t> destino(4096);
  format::cable::ArmadorPuente armador;
  std::size_t desde = 0;
  // The loop runs to i == size so the chunk after the last 0xFF is fed too: bytes 41 FF 42 give
  // chunks {41} and {42}, and a trailing FF or two FFs in a row give an empty chunk.
  for (std::size_t i = 0; i <= datos.size(); ++i) {
    if (i < datos.size() && datos[i] != 0xFF) continue;
    auto r = armador.absorber(datos.subspan(desde, i - desde), destino);
    if (auto* c = std::get_if<format::cable::Completo>(&r); c && c->largo > destino.size()) std::abort();
    // Skips the 0xFF separator itself.
    desde = i + 1;
  }
  // A request that reads must write back its leading bytes; only the e.n bytes written are
  // compared, so input past the request may remain.
  if (auto s = format::cable::leer_solicitud_puente(datos)) {
    std::vector<std::uint8_t> buf(datos.size());
    auto e = format::cable::escribir_solicitud_puente(buf, *s);
    if (!e.ok || !std::equal(buf.begin(), buf.begin() + e.n, datos.begin())) std::abort();
  }
  // A response must rewrite the whole input byte for byte, with nothing left over.
  if (auto r = format::cable::leer_respuesta_puente(datos)) {
    std::vector<std::uint8_t> buf(datos.size());
    auto e = format::cable::escribir_respuesta_puente(buf, *r);
    if (!e.ok || e.n != datos.size() || buf != std::vector<std::uint8_t>(datos.begin(), datos.end())) std::abort();
  }
}

void celdas(std::span<const std::uint8_t> datos) {
  auto r = format::grafo::deserializar_celdas(datos);
  if (!r) return;
  auto bytes = format::grafo::serializar_celdas(*r);
  if (!bytes || format::grafo::deserializar_celdas(*bytes) != r) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte only picks the kind; the rest is the record's bytes.
  const std::span<const std::uint8_t> datos(data + 1, size - 1);
  using namespace format;
  // Taking it modulo 18 maps every first byte onto one of the eighteen cases, 0 to 17.
  switch (data[0] % 18) {
    case 0: ida_y_vuelta<tipos::Canal>(datos); break;
    case 1: ida_y_vuelta<tipos::Objeto>(datos); break;
    case 2: ida_y_vuelta<tipos::Manifiesto>(datos); break;
    case 3: ida_y_vuelta<tipos::SuperBloque>(datos); break;
    case 4: ida_y_vuelta<tipos::Configuracion>(datos); break;
    case 5: ida_y_vuelta<tipos::ManifiestoFirmado>(datos); break;
    case 6: ida_y_vuelta<grafo::Arbol>(datos); break;
    case 7: ida_y_vuelta<grafo::ValorConflictuado>(datos); break;
    case 8: celdas(datos); break;
    case 9: ida_y_vuelta<firma::CuadernoFirmado>(datos); break;
    case 10: ida_y_vuelta<firma::OverlayRevocacion>(datos); break;
    case 11: ida_y_vuelta<firma::ConcesionCapacidad>(datos); break;
    case 12: ida_y_vuelta<recado::Recado>(datos); break;
    case 13: ida_y_vuelta<agente::ConcesionAgente>(datos); break;
    case 14: ida_y_vuelta<unidad::ConcesionUnidad>(datos); break;
    case 15: ida_y_vuelta<concesion_tejido::ConcesionTejido>(datos); break;
    case 16: asistente(datos); break;
    case 17: puente(datos); break;
  }
  return 0;
}
