/*
 * Client side of the daemon protocol. conectar finds the socket through socket_path, connects, and
 * keeps the connection only when the kernel reports that the peer runs under this process's
 * effective user id. Each emitir or registrar call builds one Solicitud. pedir sends it as one
 * frame and decodes one framed Respuesta, and interpretar turns that into success or an Error. The
 * silent variants open a fresh connection for each call and drop every failure.
 */
#include "sarpik_emit/emisor.h"

#include <unistd.h>

#include "sarpik_emit/entorno.h"
#include "sarpik_emit/trama.h"

namespace sarpik_emit {
namespace {

using sarpik_core::proto::Respuesta;
using sarpik_core::proto::Solicitud;

// Transport and decoding failures pass through unchanged, and Listo means success. A daemon Error
// keeps its text behind "daemon: ", so an empty text gives exactly "daemon: ". Any other variant
// is reported as unexpected, naming the request.
std::expected<void, Error> interpretar(std::expected<Respuesta, Error> r, const char* pedido) {
  if (!r) return std::unexpected(r.error());
  if (std::holds_alternative<Respuesta::Listo>(r->valor)) return {};
  if (auto* e = std::get_if<Respuesta::Error>(&r->valor)) {
    return std::unexpected(Error{Error::Tipo::Daemon, "daemon: " + e->texto});
  }
  return std::unexpected(
      Error{Error::Tipo::Inesperada, std::string("respuesta inesperada a ") + pedido});
}

}  // namespace

// An event that already has a cause comes back unchanged; otherwise the cause parsed from
// SARPIK_CAUSE, if there is one, is attached.
sarpik_core::Evento con_causa_heredada(sarpik_core::Evento evento) {
  if (evento.causa) return evento;
  if (auto causa = causa_heredada()) return evento.con_causa(*causa);
  return evento;
}

std::expected<Emisor, socket_local::ErrorIo> Emisor::conectar() {
  auto ruta = socket_path();
  if (!ruta) {
    return std::unexpected(socket_local::ErrorIo{
        socket_local::TipoError::NoEncontrado,
        "sarpik: XDG_RUNTIME_DIR no es una carpeta privada del usuario; no hay socket"});
  }
  auto s = socket_local::UnixStream::connect(*ruta);
  if (!s) return std::unexpected(s.error());
  // A socket in a private folder is normally the user's own daemon; the
  // kernel's word on the peer settles it before any event leaves.
  auto uid = s->uid_del_par();
  if (!uid) return std::unexpected(uid.error());
  if (*uid != ::geteuid()) {
    return std::unexpected(socket_local::ErrorIo{socket_local::TipoError::Rechazado,
                                                 "sarpik: el daemon pertenece a otro usuario"});
  }
  return Emisor(std::move(*s));
}

// One request and one response on the same stream: send and receive failures both become Io, and
// reply bytes that do not decode become Respuesta.
std::expected<Respuesta, Error> Emisor::pedir(const Solicitud& solicitud) {
  const std::vector<std::uint8_t> bytes = sarpik_core::proto::codificar(solicitud);
  if (auto r = trama::enviar(stream_, bytes); !r) {
    return std::unexpected(Error{Error::Tipo::Io, r.error().texto});
  }
  auto cuerpo = trama::recibir(stream_);
  if (!cuerpo) return std::unexpected(Error{Error::Tipo::Io, cuerpo.error().texto});
  auto respuesta = Respuesta::desde_compacto(*cuerpo);
  if (!respuesta) return std::unexpected(Error{Error::Tipo::Respuesta, respuesta.error().texto()});
  return std::move(*respuesta);
}

std::expected<void, Error> Emisor::emitir(const sarpik_core::Evento& evento) {
  return interpretar(pedir(Solicitud{Solicitud::Emitir{con_causa_heredada(evento)}}), "Emitir");
}

std::expected<void, Error> Emisor::registrar(std::span<const std::uint8_t> registro) {
  return interpretar(
      pedir(Solicitud{Solicitud::Registrar{{registro.begin(), registro.end()}}}), "Registrar");
}

// Neither a failed connection nor the daemon's answer reaches the caller.
void emitir_silencioso(const sarpik_core::Evento& evento) {
  auto emisor = Emisor::conectar();
  if (!emisor) return;
  (void)emisor->emitir(evento);
}

void registrar_silencioso(std::span<const std::uint8_t> registro) {
  auto emisor = Emisor::conectar();
  if (!emisor) return;
  (void)emisor->registrar(registro);
}

}  // namespace sarpik_emit
