// The buffer source the compositors read pixels through. Static dispatch: a
// source is any type with `obtener`, and optionally `region` (a crop it can
// answer without the whole buffer); a source without `region` answers nothing
// there and callers crop `obtener`.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/blake3.h"
#include "varnel_render/ventana.h"

namespace varnel_render {

template <class F>
concept FuenteBuffers = requires(const F& fuente, const base::Hash32& hash) {
  { fuente.obtener(hash) } -> std::convertible_to<std::optional<std::span<const std::uint8_t>>>;
};

// The source's crop of the buffer, or nothing when it has no `region`.
template <FuenteBuffers F>
std::optional<std::vector<std::uint8_t>> region_fuente(const F& fuente, const base::Hash32& hash,
                                                       const Ventana& ventana, std::size_t bpp) {
  if constexpr (requires { { fuente.region(hash, ventana, bpp) } -> std::convertible_to<std::optional<std::vector<std::uint8_t>>>; }) {
    return fuente.region(hash, ventana, bpp);
  } else {
    return std::nullopt;
  }
}

}  // namespace varnel_render
