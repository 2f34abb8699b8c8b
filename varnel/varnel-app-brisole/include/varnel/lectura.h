// Reading a picture file whole, safely against other processes: what is read
// cannot change or shrink under the readers while they parse it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace varnel::lectura {

// Pictures are read whole; anything larger than this is not a picture we can hold.
inline constexpr std::uintmax_t kBytesMaximos = std::uintmax_t{2} << 30;
// Below this a heap buffer costs less than a mapping.
inline constexpr std::size_t kBytesParaMapear = std::size_t{1} << 20;

// Closes a descriptor when it leaves scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& o) noexcept;
  Descriptor& operator=(Descriptor&& o) noexcept;
  ~Descriptor();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A file's bytes, read whole: a plain buffer for a small file; for a large
// one a read-only mapping, either of the file itself while a read lease
// makes every other process that opens it for writing, or truncates it, wait
// until the lease is let go with the mapping, or of a sealed memory file of
// our own holding a copy of it (when no lease can be had: a file of another
// user, one already open for writing, a file system without leases). A
// mapping of a file that could shrink under us would end the program at the
// first read past its new end.
class Contenido {
 public:
  Contenido() = default;
  explicit Contenido(std::vector<std::uint8_t> bytes) : buffer_(std::move(bytes)) {}
  Contenido(const Contenido&) = delete;
  Contenido& operator=(const Contenido&) = delete;
  Contenido(Contenido&& o) noexcept;
  Contenido& operator=(Contenido&&) = delete;
  ~Contenido();

  // Maps `largo` bytes of `fd` (which the caller keeps and closes), every
  // page at once with `poblar`, else each when it is first read.
  static std::optional<Contenido> mapear(int fd, std::size_t largo, bool poblar);
  // Maps `largo` bytes of the file whose read lease `arrendado` holds; the
  // descriptor, and with it the lease, is taken over only when the mapping is made.
  static std::optional<Contenido> mapear_arrendado(Descriptor& arrendado, std::size_t largo);

  std::span<const std::uint8_t> bytes() const;
  // Whether the bytes are the file's own pages, read where they lie under a lease.
  bool en_su_sitio() const { return arrendado_.fd() >= 0; }

 private:
  std::vector<std::uint8_t> buffer_;
  void* mapa_ = nullptr;
  std::size_t largo_ = 0;
  Descriptor arrendado_;
};

// The regular file's bytes; none when it cannot be read whole, is larger than
// kBytesMaximos, or changes its size while it is opened.
std::optional<Contenido> leer_archivo(const std::filesystem::path& ruta);

}  // namespace varnel::lectura
