/*
 * Reads a store's signing seed from a file, or creates that file with a fresh random seed when it
 * does not exist yet. Reading refuses links, non-regular files, other owners and any group or
 * other permission before looking at the content. Creation writes the seed as hex with a newline,
 * syncs it, and removes the file if any step fails.
 */
#include "sarpik_checkpoint/semilla.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/blake3.h"

namespace sarpik_checkpoint {
namespace {

ErrorSemilla error(const std::filesystem::path& ruta, std::string_view que) {
  return {"semilla: " + ruta.string() + ": " + std::string(que)};
}

// Closes the descriptor and wipes the buffer however the function leaves.
struct Lectura {
  int fd = -1;
  char buf[256] = {};
  ~Lectura() {
    if (fd >= 0) ::close(fd);
    ::explicit_bzero(buf, sizeof(buf));
  }
};

}  // namespace

std::expected<fork_proof::Semilla, ErrorSemilla> leer_semilla(const std::filesystem::path& ruta) {
  Lectura l;
  // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps opening a FIFO from blocking; fstat
  // then refuses it as not a regular file.
  l.fd = ::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (l.fd < 0) return std::unexpected(error(ruta, std::strerror(errno)));
  struct stat st {};
  if (::fstat(l.fd, &st) != 0) return std::unexpected(error(ruta, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(error(ruta, "no es un archivo normal"));
  if (st.st_uid != ::geteuid()) return std::unexpected(error(ruta, "pertenece a otro usuario"));
  // 077 covers every group and other bit, so modes 0600 and 0400 pass while 0640 or 0644 fail.
  if ((st.st_mode & 077) != 0) {
    return std::unexpected(error(ruta, "otros usuarios pueden leerlo (debe tener modo 0600)"));
  }
  std::size_t n = 0;
  for (;;) {
    ssize_t r = ::read(l.fd, l.buf + n, sizeof(l.buf) - n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(error(ruta, std::strerror(errno)));
    if (r == 0) break;
    n += static_cast<std::size_t>(r);
    // A file that fills the whole 256-byte buffer is refused rather than read further.
    if (n == sizeof(l.buf)) return std::unexpected(error(ruta, "demasiado largo"));
  }
  std::string_view t(l.buf, n);
  constexpr std::string_view kBlanco = " \t\r\n";
  const auto ini = t.find_first_not_of(kBlanco);
  // Trims spaces, tabs and line ends on both sides; a blank or empty file leaves an empty view,
  // which then fails the hex parse.
  t = ini == std::string_view::npos ? std::string_view{}
                                    : t.substr(ini, t.find_last_not_of(kBlanco) - ini + 1);
  auto semilla = base::hash_from_hex(t);
  if (!semilla) return std::unexpected(error(ruta, "no contiene 64 dígitos hexadecimales"));
  return *semilla;
}

std::expected<fork_proof::Semilla, ErrorSemilla> semilla_del_almacen(
    const std::filesystem::path& ruta) {
  // O_EXCL makes creation and the existence check one step: if the file already exists, its seed
  // is read with all of leer_semilla's checks instead of being replaced.
  int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return leer_semilla(ruta);
    return std::unexpected(error(ruta, std::strerror(errno)));
  }
  fork_proof::Semilla semilla{};
  std::size_t n = 0;
  bool ok = true;
  while (ok && n < semilla.size()) {
    ssize_t r = ::getrandom(semilla.data() + n, semilla.size() - n, 0);
    if (r > 0) n += static_cast<std::size_t>(r);
    else ok = r < 0 && errno == EINTR;
  }
  std::string texto = ok ? base::hex(semilla) + "\n" : std::string();
  std::string_view resto = texto;
  while (ok && !resto.empty()) {
    ssize_t r = ::write(fd, resto.data(), resto.size());
    if (r > 0) resto.remove_prefix(static_cast<std::size_t>(r));
    else ok = r < 0 && errno == EINTR;
  }
  ok = ok && ::fsync(fd) == 0;
  // errno is kept before close and unlink run, since they can change it.
  const int err = errno;
  ::close(fd);
  ::explicit_bzero(texto.data(), texto.size());
  if (!ok) {
    // A half-written file would fail every later read: leave none behind.
    ::unlink(ruta.c_str());
    ::explicit_bzero(semilla.data(), semilla.size());
    return std::unexpected(error(ruta, std::strerror(err)));
  }
  return semilla;
}

}  // namespace sarpik_checkpoint
