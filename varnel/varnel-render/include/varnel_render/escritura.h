// Writing a file without ever leaving a half-written one where the user's
// file was: the bytes go to a fresh temporary file beside the target, which
// replaces the target by rename only once it is whole and on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace varnel_render {

// A failure with the operating system's text; `al_crear` tells a file that
// could not be created or put in place from one that could not be written.
struct ErrorEscritura {
  bool al_crear = false;
  std::string mensaje;
};

class ArchivoNuevo {
 public:
  static constexpr std::size_t kBuffer = 8192;

  // Creates the temporary file exclusively (never through an existing name or link).
  static std::expected<ArchivoNuevo, ErrorEscritura> crear(const std::filesystem::path& destino);

  ArchivoNuevo(ArchivoNuevo&& otro) noexcept;
  ArchivoNuevo& operator=(ArchivoNuevo&&) = delete;
  ArchivoNuevo(const ArchivoNuevo&) = delete;
  // Removes the temporary file unless it was put in place.
  ~ArchivoNuevo();

  // Through an 8192-byte buffer; false once any write has failed (see error()).
  bool escribir(std::span<const std::uint8_t> bytes);
  // Flushes, syncs and renames over the target. On failure the target is untouched.
  std::expected<void, ErrorEscritura> confirmar();

  const ErrorEscritura& error() const { return error_; }
  const std::filesystem::path& temporal() const { return temporal_; }

 private:
  ArchivoNuevo(int fd, std::filesystem::path temporal, std::filesystem::path destino);
  bool vaciar();
  bool fallar(int errno_, bool al_crear);
  void descartar();

  int fd_ = -1;
  std::filesystem::path temporal_;
  std::filesystem::path destino_;
  std::vector<std::uint8_t> buffer_;
  bool fallido_ = false;
  ErrorEscritura error_;
};

// The whole of bytes to ruta, by way of an ArchivoNuevo.
std::expected<void, ErrorEscritura> escribir_archivo(const std::filesystem::path& ruta, std::span<const std::uint8_t> bytes);

}  // namespace varnel_render
