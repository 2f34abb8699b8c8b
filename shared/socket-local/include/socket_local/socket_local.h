// The suite's local-socket layer: stream connections to Unix-domain sockets
// with a time limit on every operation, and the error every operation gives
// on a platform that has no such sockets.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace socket_local {

enum class TipoError {
  NoSoportado,    // the platform has no Unix-domain sockets
  NoEncontrado,   // no socket file at the path
  Rechazado,      // nobody listens, or the peer is not who it must be
  TiempoAgotado,  // the operation's time limit ran out
  Cerrado,        // the peer closed the connection
  Otro,
};

struct ErrorIo {
  TipoError tipo = TipoError::Otro;
  std::string texto;
};

// "socket-local: {op} necesita un socket de dominio Unix, que esta plataforma no tiene"
ErrorIo no_hay(std::string_view op);

// A connected stream socket. Every read and write finishes within the
// stream's time limit or fails; writing to a closed peer is an error, never a
// signal. Move-only; the socket closes with the object.
class UnixStream {
 public:
  static constexpr std::chrono::milliseconds kLimitePorDefecto{1000};

  // Connects within the limit; the same limit then bounds each whole
  // escribir_todo and leer_exacto call.
  static std::expected<UnixStream, ErrorIo> connect(
      const std::filesystem::path& ruta, std::chrono::milliseconds limite = kLimitePorDefecto);

  UnixStream(UnixStream&& otro) noexcept;
  UnixStream& operator=(UnixStream&& otro) noexcept;
  UnixStream(const UnixStream&) = delete;
  UnixStream& operator=(const UnixStream&) = delete;
  ~UnixStream();

  std::expected<void, ErrorIo> escribir_todo(std::span<const std::uint8_t> bytes);
  // Fills the whole buffer, or fails (Cerrado when the peer closes first).
  std::expected<void, ErrorIo> leer_exacto(std::span<std::uint8_t> bytes);
  // The user id of the process at the other end, as the kernel reports it.
  std::expected<std::uint32_t, ErrorIo> uid_del_par() const;

 private:
  UnixStream(int fd, std::chrono::milliseconds limite) : fd_(fd), limite_(limite) {}

  int fd_ = -1;
  std::chrono::milliseconds limite_;
};

// The layer as it stands on a platform without Unix-domain sockets: connect
// ignores the path and always fails with no_hay("conectarse a un daemon local").
namespace sin_unix {

struct UnixStream {
  static std::expected<UnixStream, ErrorIo> connect(const std::filesystem::path& ruta);
};

}  // namespace sin_unix

}  // namespace socket_local
