/*
 * Sends one request to the pixel-dulsa daemon over a Unix stream socket and reads back one reply,
 * opening a new connection on every call. round_trip encodes a wire::Request and hands the bytes
 * to intercambiar. intercambiar frames them with a 4-byte little-endian length, checks that the
 * peer runs as this process's user, and reads the reply frame; round_trip then decodes it as a
 * wire::Response. Every failure on that path becomes a pdc::Error::Backend that names the socket.
 * conectar builds a ClienteBloqueante only after learning the model id, and ping and aplicar then
 * reuse its stored path and apply time limit.
 */
#include "pixel_dulsa_daemon/client.h"

#include <unistd.h>

#include <algorithm>

#include "socket_local/socket_local.h"

namespace pixel_dulsa_daemon::client {

namespace pdc = pixel_dulsa_core;
using socket_local::ErrorIo;

namespace {

// Received records grow by this much at a time, so a length that the peer
// never follows with bytes allocates no more than one step ahead.
constexpr std::size_t kPaso = 1u << 20;

std::expected<std::vector<std::uint8_t>, std::string> intercambiar(const std::filesystem::path& ruta,
                                                                   const std::vector<std::uint8_t>& record,
                                                                   std::chrono::milliseconds limite) {
  // The connect itself is bounded by limite.
  auto s = socket_local::UnixStream::connect(ruta, limite);
  if (!s) return std::unexpected(s.error().texto);
  // The folder is private, but the kernel's word on the peer settles who answers
  // before an image leaves this process.
  auto uid = s->uid_del_par();
  if (!uid) return std::unexpected(uid.error().texto);
  if (*uid != ::geteuid()) return std::unexpected(std::string("el daemon pertenece a otro usuario"));

  // Refused before anything is written, so an oversize record sends no frame at all.
  if (record.size() > wire::kTramaMaxima) return std::unexpected(std::string("solicitud demasiado grande"));
  const auto cab = wire::cabecera(static_cast<std::uint32_t>(record.size()));
  if (auto r = s->escribir_todo(cab); !r) return std::unexpected(r.error().texto);
  if (auto r = s->escribir_todo(record); !r) return std::unexpected(r.error().texto);

  std::array<std::uint8_t, 4> largo_bytes{};
  if (auto r = s->leer_exacto(largo_bytes); !r) return std::unexpected(r.error().texto);
  // Little-endian, the same byte order cabecera writes: the bytes 0b 00 00 00 give 11.
  const std::uint32_t largo = std::uint32_t{largo_bytes[0]} | std::uint32_t{largo_bytes[1]} << 8 |
                              std::uint32_t{largo_bytes[2]} << 16 | std::uint32_t{largo_bytes[3]} << 24;
  // Checked before any allocation, so an oversize length allocates nothing.
  if (largo > wire::kTramaMaxima) {
    return std::unexpected("respuesta de " + std::to_string(largo) + " bytes, más de lo admitido");
  }
  std::vector<std::uint8_t> cuerpo;
  // With kPaso at 1 MiB, a 2.5 MiB reply is read as slices of 1 MiB, 1 MiB and 0.5 MiB, each
  // appended to cuerpo before it is filled. A zero length skips the loop and returns an empty
  // body.
  while (cuerpo.size() < largo) {
    const std::size_t antes = cuerpo.size();
    cuerpo.resize(antes + std::min<std::size_t>(kPaso, largo - antes));
    if (auto r = s->leer_exacto(std::span(cuerpo).subspan(antes)); !r) return std::unexpected(r.error().texto);
  }
  return cuerpo;
}

// The socket path is prefixed so the caller can tell a transport or decoding failure from an error
// the daemon itself reported.
pdc::Error backend(const std::filesystem::path& ruta, const std::string& texto) {
  return pdc::Error::Backend{"conexión a " + ruta.string() + ": " + texto};
}

// The size of the image an operation gives back.
std::optional<std::pair<std::uint64_t, std::uint64_t>> tamano_esperado(const pdc::OpPixel& op,
                                                                      const std::optional<pdc::Imagen>& entrada) {
  // Generar sets its own size whatever the input; without an input no size can be predicted, so
  // the caller skips the check.
  if (const auto* g = std::get_if<pdc::OpPixel::Generar>(&op.valor)) return std::pair{g->ancho, g->alto};
  if (!entrada) return std::nullopt;
  std::uint64_t f = 1;
  // Escalar multiplies both sides, with a factor of 0 counted as 1 as the mock does; every other
  // operation keeps the input size. Example: a 3 × 2 input with Escalar{4} is expected back as 12
  // × 8.
  if (const auto* e = std::get_if<pdc::OpPixel::Escalar>(&op.valor)) f = e->factor == 0 ? 1 : e->factor;
  return std::pair{entrada->ancho * f, entrada->alto * f};
}

}  // namespace

// Transport failures and undecodable replies both come back as Backend errors carrying the socket
// path; a well-formed reply of any variant is returned for the caller to check.
std::expected<wire::Response, pdc::Error> round_trip(const std::filesystem::path& ruta, const wire::Request& request,
                                                      std::chrono::milliseconds limite) {
  auto cuerpo = intercambiar(ruta, request.a_compacto(), limite);
  if (!cuerpo) return std::unexpected(backend(ruta, cuerpo.error()));
  auto respuesta = wire::Response::desde_compacto(*cuerpo);
  if (!respuesta) return std::unexpected(backend(ruta, respuesta.error().texto()));
  return std::move(*respuesta);
}

// An Error reply passes the daemon's text through unchanged; any other variant is not the one the
// caller asked for.
pdc::Error inesperada(wire::Response respuesta) {
  if (auto* e = std::get_if<wire::Response::Error>(&respuesta.valor)) return pdc::Error::Backend{std::move(e->texto)};
  return pdc::Error::Backend{"respuesta del daemon pixel-dulsa inesperada"};
}

std::expected<ClienteBloqueante, pdc::Error> ClienteBloqueante::conectar(const std::filesystem::path& ruta,
                                                                         std::chrono::milliseconds limite_aplicar) {
  // Uses round_trip's default time limit; limite_aplicar is only stored here for later aplicar
  // calls.
  auto r = round_trip(ruta, wire::Request{wire::Request::Conectar{}});
  if (!r) return std::unexpected(std::move(r.error()));
  if (auto* m = std::get_if<wire::Response::Modelo>(&r->valor)) {
    return ClienteBloqueante(ruta, std::move(m->id), limite_aplicar);
  }
  return std::unexpected(inesperada(std::move(*r)));
}

std::expected<void, pdc::Error> ClienteBloqueante::ping() const {
  auto r = round_trip(ruta_, wire::Request{wire::Request::Ping{}});
  if (!r) return std::unexpected(std::move(r.error()));
  // A Listo reply is the only success.
  if (std::holds_alternative<wire::Response::Listo>(r->valor)) return {};
  return std::unexpected(inesperada(std::move(*r)));
}

std::expected<pdc::Imagen, pdc::Error> ClienteBloqueante::aplicar(const pdc::OpPixel& op,
                                                                  std::optional<pdc::Imagen> entrada) {
  // Computed before entrada is moved into the request below, since after that entrada has been
  // moved from.
  const auto esperado = tamano_esperado(op, entrada);
  auto r = [&] {
    // The request, and with it the input image, is dropped once sent.
    const wire::Request request{wire::Request::Aplicar{op, std::move(entrada)}};
    return round_trip(ruta_, request, limite_aplicar_);
  }();
  if (!r) return std::unexpected(std::move(r.error()));
  auto* img = std::get_if<wire::Response::Imagen>(&r->valor);
  if (img == nullptr) return std::unexpected(inesperada(std::move(*r)));
  // Without a prediction the size is not checked. Example: Profundidad on a 1 × 1 input expects 1
  // × 1, so a 2 × 2 reply is refused.
  if (esperado && (img->imagen.ancho != esperado->first || img->imagen.alto != esperado->second)) {
    return std::unexpected(pdc::Error::Backend{
        "el daemon devolvió una imagen de " + std::to_string(img->imagen.ancho) + "×" +
        std::to_string(img->imagen.alto) + " y se esperaba " + std::to_string(esperado->first) + "×" +
        std::to_string(esperado->second)});
  }
  return std::move(img->imagen);
}

}  // namespace pixel_dulsa_daemon::client
