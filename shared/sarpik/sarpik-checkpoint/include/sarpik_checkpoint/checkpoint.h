// Provenance: a checkpoint says a program saved an object with a given content
// hash, perhaps following an earlier checkpoint, made by a person or an AI. It
// travels as an event of class Checkpoint, or as an entry of a signed thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sarpik_core/evento.h"

namespace sarpik_checkpoint {

using Id = std::array<std::uint8_t, 32>;

struct Autor {
  struct Humano {
    bool operator==(const Humano&) const = default;
  };
  struct Ia {
    std::string nombre;
    bool operator==(const Ia&) const = default;
  };
  std::variant<Humano, Ia> valor;

  // "humano", or "ia:" followed by the AI's name.
  std::string slug() const;
  bool operator==(const Autor&) const = default;
};

struct Checkpoint {
  std::string app;
  std::string tipo;
  std::string etiqueta;
  Id id{};
  std::optional<Id> padre;
  std::uint64_t ts_usec = 0;
  Autor autor;

  // The Checkpoint event: origin app, detail tipo, summary etiqueta, payload
  // Archivo(hex id, hex parent). The author is not carried.
  sarpik_core::Evento a_evento() const;
  // None for anything but a Checkpoint event with payload Archivo whose texts
  // are 64 hexadecimal digits of either case. The author comes back Humano.
  static std::optional<Checkpoint> desde_evento(const sarpik_core::Evento& evento);

  bool operator==(const Checkpoint&) const = default;
};

struct Veredicto {
  std::uint32_t valor = 0;
  std::vector<std::uint64_t> lista;
  bool operator==(const Veredicto&) const = default;
};

struct Propuesta {
  Id hash_a{};
  Id hash_b{};
  std::string texto_a;
  std::string texto_b;
  std::optional<Veredicto> veredicto;
  std::uint64_t numero = 0;
  bool operator==(const Propuesta&) const = default;
};

// One entry of a thread; the alternative's position is its tag.
struct Registro {
  std::variant<Checkpoint, Propuesta> valor;
  bool operator==(const Registro&) const = default;
};

// 64 lower-case hexadecimal digits, two per byte in byte order.
std::string hex(const Id& id);

}  // namespace sarpik_checkpoint
