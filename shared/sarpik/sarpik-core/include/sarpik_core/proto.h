// The records exchanged with the suite's local event daemon: the requests a
// client sends, the two responses a client tells apart, and the subscription
// filter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/cable.h"
#include "sarpik_core/evento.h"

namespace sarpik_core::proto {

struct Filtro {
  std::vector<Clase> clases;                  // empty: every class
  std::optional<std::string> prefijo_origen;  // absent: every origin

  bool deja_pasar(const Evento& evento) const;
  bool operator==(const Filtro&) const = default;
};

struct Solicitud {
  struct Emitir {
    Evento evento;
    bool operator==(const Emitir&) const = default;
  };
  struct Numero {
    std::uint32_t numero = 0;
    bool operator==(const Numero&) const = default;
  };
  struct PorClase {
    Clase clase;
    std::uint32_t numero = 0;
    bool operator==(const PorClase&) const = default;
  };
  struct Buscar {
    std::string texto;
    std::uint32_t numero = 0;
    bool operator==(const Buscar&) const = default;
  };
  struct Vacia4 {
    bool operator==(const Vacia4&) const = default;
  };
  struct Vacia5 {
    bool operator==(const Vacia5&) const = default;
  };
  // The compact form of a checkpoint-log record.
  struct Registrar {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Registrar&) const = default;
  };
  struct Suscribir {
    Filtro filtro;
    bool operator==(const Suscribir&) const = default;
  };

  // The alternative's position is the request's tag.
  std::variant<Emitir, Numero, PorClase, Buscar, Vacia4, Vacia5, Registrar, Suscribir> valor;

  bool operator==(const Solicitud&) const = default;
};

// The response as this client sees it. The daemon defines the full record;
// the client tells only Listo (tag 0) and Error (tag 1, then its text) apart
// from the daemon's six other responses (tags 2 to 7), whose fields it never
// reads.
struct Respuesta {
  struct Listo {
    bool operator==(const Listo&) const = default;
  };
  struct Error {
    std::string texto;
    bool operator==(const Error&) const = default;
  };
  struct Otra {
    std::uint32_t etiqueta = 0;
    bool operator==(const Otra&) const = default;
  };
  static constexpr std::uint32_t kVariantes = 8;

  std::variant<Listo, Error, Otra> valor;

  static format::cable::Resultado<Respuesta> desde_compacto(std::span<const std::uint8_t> bytes);
  bool operator==(const Respuesta&) const = default;
};

void escribir(format::cable::Escritor& w, const Filtro& filtro);
void escribir(format::cable::Escritor& w, const Solicitud& solicitud);
// One request's record: its tag, then its fields.
std::vector<std::uint8_t> codificar(const Solicitud& solicitud);

}  // namespace sarpik_core::proto
