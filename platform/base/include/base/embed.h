// Bytes linked into the program at build time (fonts, catalogs, shaders); see
// varnel_embed() in cmake/Varnel.cmake.
#pragma once

#include <cstdint>
#include <span>

// Declares the accessor for the bytes embedded under `symbol`, at namespace scope.
#define BASE_EMBEDDED(symbol, accessor)                                    \
  extern "C" const std::uint8_t symbol##_begin[];                          \
  extern "C" const std::uint8_t symbol##_end[];                            \
  inline std::span<const std::uint8_t> accessor() {                        \
    return {symbol##_begin, static_cast<std::size_t>(symbol##_end - symbol##_begin)}; \
  }
