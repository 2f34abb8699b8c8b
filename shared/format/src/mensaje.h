// Pieces of the fixed-layout signed messages.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "base/fatal.h"
#include "format/registro.h"

namespace format::mensaje {

// A u32 length, then the bytes. A longer text would need a wider length field,
// and a wrapped length would let two different grants sign the same bytes.
inline void texto(registro::Bytes& m, std::string_view t) {
  if (t.size() > std::numeric_limits<std::uint32_t>::max()) base::fatal("mensaje firmado: texto de 4 GiB o más");
  registro::le(m, t.size(), 4);
  m.insert(m.end(), t.begin(), t.end());
}

// 0x00, or 0x01 and the number as 8 bytes.
inline void opcional(registro::Bytes& m, std::optional<std::uint64_t> n) {
  m.push_back(n ? 1 : 0);
  if (n) registro::le(m, *n, 8);
}

}  // namespace format::mensaje
