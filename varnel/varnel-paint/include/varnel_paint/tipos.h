// Types shared by the painting, mask and buffer-geometry functions: the colour, the clip
// rectangle, the reciprocal table of the 8-bit source-over rule and the error of a caller
// who passes slices or rectangles that do not match their declared dimensions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel_paint {

// Straight-alpha colour: R, G, B, A.
using Rgba = std::array<std::uint8_t, 4>;

// A pixel rectangle, x1 and y1 exclusive.
struct Rectangulo {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  friend bool operator==(const Rectangulo&, const Rectangulo&) = default;
};

// The clip of an operation: absent means the whole buffer. x1 and y1 are clamped to the
// buffer, x0 and y0 are not (a start past the clamped end leaves nothing to do).
using Recorte = std::optional<Rectangulo>;

// RECIPROCOS[n] = ceil(2^32 / n), RECIPROCOS[0] = 0. For every sum S <= 255 * n,
// (S * RECIPROCOS[n]) >> 32 equals S / n, which turns the division of the source-over
// rule into a multiplication.
inline constexpr std::array<std::uint64_t, 256> RECIPROCOS = [] {
  std::array<std::uint64_t, 256> tabla{};
  for (std::uint64_t n = 1; n < 256; ++n) tabla[n] = ((std::uint64_t{1} << 32) + n - 1) / n;
  return tabla;
}();

// What a caller did wrong: nothing was read or written when one of these comes back.
struct Error {
  enum class Tipo : std::uint8_t {
    LargoCorto,       // a slice shorter than its declared dimensions
    RectanguloFuera,  // a rectangle inverted or not inside the buffer
    TamanoExcesivo,   // dimensions whose byte count cannot be addressed
  };
  Tipo tipo = Tipo::LargoCorto;
  std::uint64_t esperado = 0;  // LargoCorto: bytes the dimensions need
  std::uint64_t real = 0;      // LargoCorto: bytes the slice has

  std::string texto() const;
  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace varnel_paint
