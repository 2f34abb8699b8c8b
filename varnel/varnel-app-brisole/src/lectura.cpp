#include "varnel/lectura.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

namespace varnel::lectura {

namespace fs = std::filesystem;

Descriptor::Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Contenido::Contenido(Contenido&& o) noexcept
    : buffer_(std::move(o.buffer_)),
      mapa_(std::exchange(o.mapa_, nullptr)),
      largo_(std::exchange(o.largo_, 0)),
      arrendado_(std::move(o.arrendado_)) {}

Contenido::~Contenido() {
  // The lease goes only with the mapping.
  if (mapa_ != nullptr) munmap(mapa_, largo_);
  if (arrendado_.fd() >= 0) fcntl(arrendado_.fd(), F_SETLEASE, F_UNLCK);
}

std::optional<Contenido> Contenido::mapear(int fd, std::size_t largo, bool poblar) {
  void* mapa = mmap(nullptr, largo, PROT_READ, MAP_PRIVATE | (poblar ? MAP_POPULATE : 0), fd, 0);
  if (mapa == MAP_FAILED) return std::nullopt;
  Contenido c;
  c.mapa_ = mapa;
  c.largo_ = largo;
  return c;
}

std::optional<Contenido> Contenido::mapear_arrendado(Descriptor& arrendado, std::size_t largo) {
  auto c = mapear(arrendado.fd(), largo, false);
  if (c) c->arrendado_ = std::move(arrendado);
  return c;
}

std::span<const std::uint8_t> Contenido::bytes() const {
  if (mapa_ != nullptr) return {static_cast<const std::uint8_t*>(mapa_), largo_};
  return buffer_;
}

namespace {

// The whole of `f` (`tam` bytes) where it lies, under a read lease (`f` is
// then taken over); none when the lease cannot be had or the file no longer
// has `tam` bytes once it is held.
std::optional<Contenido> arrendar(Descriptor& f, std::size_t tam) {
  // A writer that has to wait for the lease signals its holder: with SIGURG,
  // whose default is to be ignored, rather than SIGIO, whose default ends the
  // program. The writer waits all the same.
  if (fcntl(f.fd(), F_SETSIG, SIGURG) != 0) return std::nullopt;
  if (fcntl(f.fd(), F_SETLEASE, F_RDLCK) != 0) return std::nullopt;
  struct stat st{};
  if (fstat(f.fd(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) == tam) {
    if (auto c = Contenido::mapear_arrendado(f, tam)) return c;
  }
  fcntl(f.fd(), F_SETLEASE, F_UNLCK);
  return std::nullopt;
}

// The whole of `origen` (`tam` bytes) copied by the kernel into a sealed
// memory file of our own; none when any step fails or the file did not have `tam` bytes.
std::optional<Contenido> copiar_a_memoria(int origen, std::size_t tam) {
  Descriptor memoria(memfd_create("varnel-lectura", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (memoria.fd() < 0) return std::nullopt;
  off_t desde = 0;
  std::size_t copiados = 0;
  while (copiados < tam) {
    const ssize_t n = sendfile(memoria.fd(), origen, &desde, tam - copiados);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    copiados += static_cast<std::size_t>(n);
  }
  if (fcntl(memoria.fd(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return std::nullopt;
  }
  return Contenido::mapear(memoria.fd(), tam, true);
}

}  // namespace

std::optional<Contenido> leer_archivo(const fs::path& ruta) {
  std::error_code ec;
  // Only regular files: a fifo or a device would block or never end.
  if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
  const auto tam = fs::file_size(ruta, ec);
  if (ec || tam > kBytesMaximos) return std::nullopt;
  if (tam >= kBytesParaMapear) {
    Descriptor f(open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd() < 0) return std::nullopt;
    struct stat st{};
    // The file may have changed since it was measured: what is read is what it holds now.
    if (fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) != tam) {
      return std::nullopt;
    }
    if (auto c = arrendar(f, static_cast<std::size_t>(tam))) return c;
    if (auto c = copiar_a_memoria(f.fd(), static_cast<std::size_t>(tam))) return c;
  }
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tam));
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(f.gcount()) != bytes.size()) return std::nullopt;
  return Contenido(std::move(bytes));
}

}  // namespace varnel::lectura
