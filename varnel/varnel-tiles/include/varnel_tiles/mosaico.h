// A buffer seen as a grid of 256×256 tiles named by content hash, and what the
// tile operations report. Sizes are 64-bit: a 30000×30000 RGBA8 buffer is 3.6 GB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/blake3.h"
#include "format/cable.h"

namespace varnel_tiles {

using base::Hash32;

inline constexpr std::uint32_t kLadoBaldosa = 256;

// The x or y extent of one tile: [inicio, fin).
struct Rect {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Rect&) const = default;
};

struct Mosaico {
  // Row-major, columnas() * filas() entries; none when ancho or alto is 0.
  std::vector<Hash32> baldosas;
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  // 4 for RGBA8, 1 for a mask.
  std::uint8_t bpp = 4;

  bool operator==(const Mosaico&) const = default;

  // In 64 bits, so that a side near 2^32 cannot wrap to 0 tiles; the count always fits.
  std::uint32_t columnas() const { return static_cast<std::uint32_t>((std::uint64_t{ancho} + kLadoBaldosa - 1) / kLadoBaldosa); }
  std::uint32_t filas() const { return static_cast<std::uint32_t>((std::uint64_t{alto} + kLadoBaldosa - 1) / kLadoBaldosa); }
  // columnas() * filas(), without overflow.
  std::size_t cantidad() const { return std::size_t{columnas()} * filas(); }

  // The pixels of tile (tx, ty); the last column and row are narrower when the
  // size is not a multiple of 256.
  Rect rect(std::uint32_t tx, std::uint32_t ty) const;

  // Absent when the geometry (ancho, alto, bpp) differs; otherwise the indices,
  // over the shorter list, at which the tile hashes differ, ascending.
  static std::optional<std::vector<std::size_t>> distintas(const Mosaico& a, const Mosaico& b);

  void escribir(format::cable::Escritor& escritor) const;
  static format::cable::Resultado<Mosaico> leer(format::cable::Lector& lector);
};

// ancho * alto * bpp, saturating at SIZE_MAX (no real buffer is that long).
std::size_t largo_buffer(std::uint32_t ancho, std::uint32_t alto, std::size_t bpp);

namespace error_baldosas {
struct LargoIncorrecto {
  std::size_t esperado = 0;
  std::size_t real = 0;
  bool operator==(const LargoIncorrecto&) const = default;
};
struct BaldosaFaltante {
  Hash32 hash{};
  bool operator==(const BaldosaFaltante&) const = default;
};
struct FueraDeRango {
  std::uint32_t ancho = 0, alto = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const FueraDeRango&) const = default;
};
}  // namespace error_baldosas

struct ErrorBaldosas
    : std::variant<error_baldosas::LargoIncorrecto, error_baldosas::BaldosaFaltante, error_baldosas::FueraDeRango> {
  using LargoIncorrecto = error_baldosas::LargoIncorrecto;
  using BaldosaFaltante = error_baldosas::BaldosaFaltante;
  using FueraDeRango = error_baldosas::FueraDeRango;
  using variant::variant;
  bool operator==(const ErrorBaldosas&) const = default;

  std::string texto() const;
};

}  // namespace varnel_tiles
