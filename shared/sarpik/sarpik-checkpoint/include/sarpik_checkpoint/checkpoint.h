// Provenance: a checkpoint says a program saved an object with a given content
// hash, perhaps following an earlier checkpoint, made by a person or an AI. It
// travels as an event of class Checkpoint, or as an entry of a signed thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "format/cable.h"
#include "fork_proof/log.h"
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

  // The compact form; empty should encoding ever fail (it cannot for these records).
  std::vector<std::uint8_t> canonizar() const;
  // Bytes after the record are ignored.
  static format::cable::Resultado<Registro> desde_carga(std::span<const std::uint8_t> bytes);

  bool operator==(const Registro&) const = default;
};

// Why a thread could not be read: its signed log failed verification, or an
// entry's bytes are not a Registro.
struct ErrorHilo {
  enum class Tipo { Log, Carga };
  Tipo tipo = Tipo::Log;
  fork_proof::FalloVerificacion log = fork_proof::FalloVerificacion::Indice;  // for Log
  format::cable::Error carga;                                                  // for Carga

  std::string texto() const;
};

// Appends the record's compact form as one entry of the writer's log.
void registrar(fork_proof::Escritor& escritor, const Registro& registro);

// Verifies the whole log against the writer keys the caller trusts, then
// decodes every entry in log order: the thread is read whole or not at all.
std::expected<std::vector<Registro>, ErrorHilo> leer_hilo(
    const fork_proof::LogFirmado& log, std::span<const fork_proof::ClavePublica> claves);
// leer_hilo, then the event of every Checkpoint entry; proposals are skipped.
std::expected<std::vector<sarpik_core::Evento>, ErrorHilo> eventos_del_hilo(
    const fork_proof::LogFirmado& log, std::span<const fork_proof::ClavePublica> claves);

void escribir(format::cable::Escritor& w, const Checkpoint& c);
void escribir(format::cable::Escritor& w, const Propuesta& p);
void escribir(format::cable::Escritor& w, const Registro& r);

// 64 lower-case hexadecimal digits, two per byte in byte order.
std::string hex(const Id& id);

}  // namespace sarpik_checkpoint
