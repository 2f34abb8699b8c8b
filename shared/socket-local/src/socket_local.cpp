/*
 * POSIX implementation of the local-socket layer. Each socket is non-blocking. connect,
 * escribir_todo and leer_exacto each fix one deadline when called and try the operation. On
 * EINPROGRESS or EAGAIN they wait in esperar, using poll for the time left, so the stream's limit
 * bounds the whole call rather than each chunk. error_errno folds errno values into TipoError, and
 * one UnixStream owns each descriptor, passing it on when moved and closing it when destroyed.
 */
#include "socket_local/socket_local.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace socket_local {
namespace {

using Reloj = std::chrono::steady_clock;

ErrorIo error_errno(std::string_view op, int err) {
  TipoError tipo = TipoError::Otro;
  // ECONNREFUSED is what connecting to a bound socket that nobody listens on gives; EACCES and
  // EAGAIN also count as refused.
  switch (err) {
    case ENOENT: tipo = TipoError::NoEncontrado; break;
    case ECONNREFUSED:
    case EACCES:
    case EAGAIN: tipo = TipoError::Rechazado; break;
    case ETIMEDOUT: tipo = TipoError::TiempoAgotado; break;
    case EPIPE:
    case ECONNRESET: tipo = TipoError::Cerrado; break;
    default: break;
  }
  return {tipo, "socket-local: " + std::string(op) + ": " + std::strerror(err)};
}

ErrorIo error_tiempo(std::string_view op) {
  return {TipoError::TiempoAgotado, "socket-local: " + std::string(op) + ": tiempo agotado"};
}

// Waits until the socket is ready for `eventos` or the deadline passes.
std::expected<void, ErrorIo> esperar(int fd, short eventos, Reloj::time_point fin,
                                     std::string_view op) {
  for (;;) {
    // Rounded up so that, for example, 0.4 ms left becomes a 1 ms poll instead of 0 and an
    // immediate timeout.
    auto resto = std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now()).count();
    if (resto <= 0) return std::unexpected(error_tiempo(op));
    pollfd p{fd, eventos, 0};
    int n = ::poll(&p, 1, static_cast<int>(resto));
    if (n > 0) return {};
    if (n == 0) return std::unexpected(error_tiempo(op));
    // An interrupted poll goes round again with the time left recomputed.
    if (errno != EINTR) return std::unexpected(error_errno(op, errno));
  }
}

}  // namespace

ErrorIo no_hay(std::string_view op) {
  return {TipoError::NoSoportado, "socket-local: " + std::string(op) +
                                      " necesita un socket de dominio Unix, que esta plataforma "
                                      "no tiene"};
}

std::expected<UnixStream, ErrorIo> UnixStream::connect(const std::filesystem::path& ruta,
                                                       std::chrono::milliseconds limite) {
  const std::string& texto = ruta.native();
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  // A path that does not fit, or holds a NUL, would name a different socket.
  if (texto.empty() || texto.size() >= sizeof(dir.sun_path) ||
      texto.find('\0') != std::string::npos) {
    return std::unexpected(ErrorIo{TipoError::Otro, "socket-local: ruta de socket no válida"});
  }
  std::memcpy(dir.sun_path, texto.data(), texto.size());

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(error_errno("socket", errno));
  // The descriptor is wrapped before connecting, so each early return below closes it through the
  // destructor.
  UnixStream s(fd, limite);
  const auto fin = Reloj::now() + limite;
  // A local connect can succeed at once; otherwise only EINPROGRESS means the connection is still
  // pending.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof(dir)) == 0) return s;
  if (errno != EINPROGRESS) return std::unexpected(error_errno("conectar", errno));
  if (auto r = esperar(fd, POLLOUT, fin, "conectar"); !r) return std::unexpected(r.error());
  int err = 0;
  socklen_t len = sizeof(err);
  // Once poll reports the socket writable, SO_ERROR holds the outcome of the pending connect, and
  // 0 means connected.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err != 0) return std::unexpected(error_errno("conectar", err));
  return s;
}

// The source is left holding -1, so its destructor closes nothing.
UnixStream::UnixStream(UnixStream&& otro) noexcept
    : fd_(std::exchange(otro.fd_, -1)), limite_(otro.limite_) {}

UnixStream& UnixStream::operator=(UnixStream&& otro) noexcept {
  if (this != &otro) {
    // Any descriptor this object held is closed before it takes the other's.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(otro.fd_, -1);
    limite_ = otro.limite_;
  }
  return *this;
}

UnixStream::~UnixStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, ErrorIo> UnixStream::escribir_todo(std::span<const std::uint8_t> bytes) {
  const auto fin = Reloj::now() + limite_;
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a peer that went away gives EPIPE here instead of killing the process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (auto r = esperar(fd_, POLLOUT, fin, "enviar"); !r) return r;
      continue;
    }
    // send returning 0 is treated as the peer being gone (EPIPE), which error_errno maps to
    // Cerrado.
    return std::unexpected(error_errno("enviar", n < 0 ? errno : EPIPE));
  }
  return {};
}

std::expected<void, ErrorIo> UnixStream::leer_exacto(std::span<std::uint8_t> bytes) {
  const auto fin = Reloj::now() + limite_;
  while (!bytes.empty()) {
    ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    // recv returning 0 means the peer closed before the buffer was full.
    if (n == 0) {
      return std::unexpected(ErrorIo{TipoError::Cerrado, "socket-local: recibir: conexión cerrada"});
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (auto r = esperar(fd_, POLLIN, fin, "recibir"); !r) return r;
      continue;
    }
    return std::unexpected(error_errno("recibir", errno));
  }
  return {};
}

std::expected<std::uint32_t, ErrorIo> UnixStream::uid_del_par() const {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    return std::unexpected(error_errno("credenciales del par", errno));
  }
  // SO_PEERCRED gives the credentials the kernel holds for the peer; the uid is cast to the
  // layer's fixed-width type.
  return static_cast<std::uint32_t>(cred.uid);
}

namespace sin_unix {

// The path is ignored.
std::expected<UnixStream, ErrorIo> UnixStream::connect(const std::filesystem::path&) {
  return std::unexpected(no_hay("conectarse a un daemon local"));
}

}  // namespace sin_unix

}  // namespace socket_local
