// The content hash of whole buffers and encoded objects.
#pragma once

#include <cstdint>
#include <span>

#include "base/blake3.h"

namespace varnel_core {

// The BLAKE3 digest of the bytes; the same function as format::cable::hash.
base::Hash32 hash_bytes(std::span<const std::uint8_t> bytes);

}  // namespace varnel_core
