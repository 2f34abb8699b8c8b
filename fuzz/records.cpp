// Decodes arbitrary bytes as each suite record kind, the first byte choosing
// the kind. Whatever decodes must encode to bytes that decode to the same record.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "format/agente.h"
#include "format/concesion_tejido.h"
#include "format/firma.h"
#include "format/grafo.h"
#include "format/recado.h"
#include "format/tipos.h"
#include "format/unidad.h"

namespace {

template <class T>
void ida_y_vuelta(std::span<const std::uint8_t> datos) {
  auto r = T::deserializar(datos);
  if (!r) return;
  auto bytes = r->serializar();
  if (!bytes) std::abort();
  auto otra = T::deserializar(*bytes);
  if (!otra || !(*otra == *r)) std::abort();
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
  const std::span<const std::uint8_t> datos(data + 1, size - 1);
  using namespace format;
  switch (data[0] % 16) {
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
  }
  return 0;
}
