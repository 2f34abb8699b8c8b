// The compositor and export error, with the texts the application shows.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "base/blake3.h"

namespace varnel_render {

using base::Hash32;

namespace error {
struct BufferFaltante {
  Hash32 hash{};
  bool operator==(const BufferFaltante&) const = default;
};
struct TamanioRgba {
  Hash32 hash{};
  std::size_t esperado = 0;
  std::size_t encontrado = 0;
  bool operator==(const TamanioRgba&) const = default;
};
struct TamanioMascara {
  Hash32 hash{};
  std::size_t esperado = 0;
  std::size_t encontrado = 0;
  bool operator==(const TamanioMascara&) const = default;
};
struct Imagen {
  std::string mensaje;
  bool operator==(const Imagen&) const = default;
};
struct Io {
  std::string mensaje;
  bool operator==(const Io&) const = default;
};
}  // namespace error

struct Error : std::variant<error::BufferFaltante, error::TamanioRgba, error::TamanioMascara, error::Imagen, error::Io> {
  using BufferFaltante = error::BufferFaltante;
  using TamanioRgba = error::TamanioRgba;
  using TamanioMascara = error::TamanioMascara;
  using Imagen = error::Imagen;
  using Io = error::Io;
  using variant::variant;
  bool operator==(const Error&) const = default;

  std::string texto() const;
};

// A hash as the error texts write it: "[0a, ff, ...]", 32 lower-case byte pairs.
std::string hash_entre_corchetes(const Hash32& hash);

}  // namespace varnel_render
