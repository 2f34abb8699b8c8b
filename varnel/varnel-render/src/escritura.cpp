/*
 * Writes a file atomically. crear opens an exclusive temporary file beside the destination,
 * escribir batches bytes through a kBuffer-byte buffer, and confirmar flushes, syncs, closes and
 * renames it over the destination, then syncs the folder. Until the rename the destination is
 * untouched, and destroying the object closes and unlinks the temporary. The first failure is
 * latched and reported by later calls.
 */
#include "varnel_render/escritura.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/uuid.h"

namespace varnel_render {
namespace {

std::string texto_errno(int e) { return std::error_code(e, std::generic_category()).message(); }

}  // namespace

ArchivoNuevo::ArchivoNuevo(int fd, std::filesystem::path temporal, std::filesystem::path destino)
    : fd_(fd), temporal_(std::move(temporal)), destino_(std::move(destino)) {
  buffer_.reserve(kBuffer);
}

// The moved-from object is left with fd -1 and an empty path, so its destructor neither closes nor
// unlinks what this one now owns.
ArchivoNuevo::ArchivoNuevo(ArchivoNuevo&& otro) noexcept
    : fd_(std::exchange(otro.fd_, -1)),
      temporal_(std::move(otro.temporal_)),
      destino_(std::move(otro.destino_)),
      buffer_(std::move(otro.buffer_)),
      fallido_(otro.fallido_),
      error_(std::move(otro.error_)) {
  otro.temporal_.clear();
}

ArchivoNuevo::~ArchivoNuevo() { descartar(); }

void ArchivoNuevo::descartar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporal_.empty()) ::unlink(temporal_.c_str());
  temporal_.clear();
}

std::expected<ArchivoNuevo, ErrorEscritura> ArchivoNuevo::crear(const std::filesystem::path& destino) {
  const std::filesystem::path carpeta = destino.has_parent_path() ? destino.parent_path() : std::filesystem::path(".");
  const std::string base = destino.filename().string();
  // A path with no file part, such as one ending in a separator, fails with EISDIR as a creation
  // error.
  if (base.empty() || base == "." || base == "..")
    return std::unexpected(ErrorEscritura{true, texto_errno(EISDIR)});
  // A random name, created exclusively: an existing file or link is never opened.
  for (int intento = 0; intento < 16; ++intento) {
    // A hidden name .base.XXXXXXXX.tmp from eight characters of a random UUID; a collision
    // retries, up to 16 names.
    std::filesystem::path temporal = carpeta / ("." + base + "." + base::Uuid::v4().text().substr(0, 8) + ".tmp");
    int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // A replaced file keeps its permissions: a private file stays private.
      struct stat previo;
      if (::stat(destino.c_str(), &previo) == 0 && S_ISREG(previo.st_mode)) ::fchmod(fd, previo.st_mode & 07777);
      return ArchivoNuevo(fd, std::move(temporal), destino);
    }
    if (errno != EEXIST) return std::unexpected(ErrorEscritura{true, texto_errno(errno)});
  }
  return std::unexpected(ErrorEscritura{true, texto_errno(EEXIST)});
}

// Only the first error is stored. The function returns false so callers can return its result
// directly.
bool ArchivoNuevo::fallar(int e, bool al_crear) {
  if (!fallido_) error_ = ErrorEscritura{al_crear, texto_errno(e)};
  fallido_ = true;
  return false;
}

bool ArchivoNuevo::vaciar() {
  std::size_t hecho = 0;
  while (hecho < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + hecho, buffer_.size() - hecho);
    if (n < 0) {
      // An interrupted write is retried, and a short write continues from where it stopped.
      if (errno == EINTR) continue;
      return fallar(errno, false);
    }
    hecho += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool ArchivoNuevo::escribir(std::span<const std::uint8_t> bytes) {
  if (fallido_ || fd_ < 0) return false;
  if (buffer_.empty() && bytes.size() >= kBuffer) {
    // Large blocks go straight to the file, not through the buffer.
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fallar(errno, false);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
  }
  while (!bytes.empty()) {
    // The buffer is filled up to kBuffer and flushed whenever it becomes full, so it never holds
    // more than kBuffer bytes.
    std::size_t cabe = std::min(kBuffer - buffer_.size(), bytes.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cabe));
    bytes = bytes.subspan(cabe);
    if (buffer_.size() == kBuffer && !vaciar()) return false;
  }
  return true;
}

std::expected<void, ErrorEscritura> ArchivoNuevo::confirmar() {
  if (fallido_ || fd_ < 0) return std::unexpected(error_);
  if (!vaciar()) return std::unexpected(error_);
  if (::fsync(fd_) != 0) {
    fallar(errno, false);
    return std::unexpected(error_);
  }
  // fd_ is cleared before close, so a failed close is not repeated by descartar, which still
  // unlinks the temporary.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    fallar(errno, false);
    return std::unexpected(error_);
  }
  if (::rename(temporal_.c_str(), destino_.c_str()) != 0) {
    // A failed rename counts as a creation error, which error_de_escritura turns into an Io error.
    fallar(errno, true);
    return std::unexpected(error_);
  }
  // Emptying the path keeps the destructor from unlinking the file just renamed into place.
  temporal_.clear();
  // The rename itself reaches the disk with the folder.
  const std::filesystem::path carpeta = destino_.has_parent_path() ? destino_.parent_path() : std::filesystem::path(".");
  int dir = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::expected<void, ErrorEscritura> escribir_archivo(const std::filesystem::path& ruta, std::span<const std::uint8_t> bytes) {
  auto archivo = ArchivoNuevo::crear(ruta);
  if (!archivo) return std::unexpected(archivo.error());
  // The result is not checked here: a failure is latched, and confirmar returns it.
  archivo->escribir(bytes);
  return archivo->confirmar();
}

}  // namespace varnel_render
