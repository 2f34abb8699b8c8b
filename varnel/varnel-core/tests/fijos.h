// Fixed values the document engine's tests build their layers from.
#pragma once

#include <cstdint>

#include "varnel_core/capa.h"

namespace varnel_core::prueba {

// A hash of 32 equal bytes.
inline capa::Hash32 h(std::uint8_t b) {
  capa::Hash32 x;
  x.fill(b);
  return x;
}

}  // namespace varnel_core::prueba
