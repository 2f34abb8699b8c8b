// Events in the compact binary form: the nine fields of Evento in declaration
// order, with no framing in front; the previous seven-field layout (EventoV1)
// still decodes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "format/cable.h"
#include "sarpik_core/evento.h"

namespace sarpik_core {

// The previous layout: fields 1 to 7 of Evento, without causa and version.
struct EventoV1 {
  Id id{};
  Clase clase;
  std::uint64_t ts_usec = 0;
  std::string origen;
  std::string resumen;
  std::string detalle;
  Payload payload;

  bool operator==(const EventoV1&) const = default;
};

void escribir(format::cable::Escritor& w, Clase clase);
void escribir(format::cable::Escritor& w, const Payload& payload);
void escribir(format::cable::Escritor& w, const Evento& evento);
void escribir(format::cable::Escritor& w, const EventoV1& evento);

format::cable::Resultado<Clase> leer_clase(format::cable::Lector& r);
format::cable::Resultado<Payload> leer_payload(format::cable::Lector& r);
format::cable::Resultado<Evento> leer_evento(format::cable::Lector& r);
format::cable::Resultado<EventoV1> leer_evento_v1(format::cable::Lector& r);

std::vector<std::uint8_t> a_compacto(const Evento& evento);
std::vector<std::uint8_t> a_compacto(const EventoV1& evento);

}  // namespace sarpik_core
