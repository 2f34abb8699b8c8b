// Handing events and checkpoint-log records to the local event daemon:
// silently (every failure swallowed, so producing an event never disturbs the
// program) or through a connected client that reports failures.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "sarpik_core/evento.h"
#include "sarpik_core/proto.h"
#include "socket_local/socket_local.h"

namespace sarpik_emit {

struct Error {
  enum class Tipo {
    Io,          // connecting, sending or receiving failed
    Respuesta,   // the response did not decode
    Daemon,      // the daemon refused: "daemon: {its text}"
    Inesperada,  // "respuesta inesperada a Emitir" / "... a Registrar"
  };
  Tipo tipo = Tipo::Io;
  std::string texto;
};

// The event with the inherited cause attached when it has none of its own.
sarpik_core::Evento con_causa_heredada(sarpik_core::Evento evento);

// Connects, sends Emitir (with the inherited cause), reads the response and
// drops every outcome. Ends within a few seconds whatever the peer does.
void emitir_silencioso(const sarpik_core::Evento& evento);
// The same with Registrar and the record bytes.
void registrar_silencioso(std::span<const std::uint8_t> registro);

class Emisor {
 public:
  // Connects to socket_path() and checks that the daemon runs as this user.
  static std::expected<Emisor, socket_local::ErrorIo> conectar();

  // One request, one response.
  std::expected<sarpik_core::proto::Respuesta, Error> pedir(
      const sarpik_core::proto::Solicitud& solicitud);
  std::expected<void, Error> emitir(const sarpik_core::Evento& evento);
  std::expected<void, Error> registrar(std::span<const std::uint8_t> registro);

 private:
  explicit Emisor(socket_local::UnixStream s) : stream_(std::move(s)) {}

  socket_local::UnixStream stream_;
};

}  // namespace sarpik_emit
