// Content objects: an encoded payload plus the hashes of the objects and
// buffers it refers to. An object is named by the hash of its encoding.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/blake3.h"

namespace format::tipos {

struct Objeto {
  std::vector<std::uint8_t> bytes;
  std::vector<base::Hash32> refs;

  bool operator==(const Objeto&) const = default;

  // The payload's length and bytes, then the reference count and 32 bytes per
  // reference; no version byte. Fails only with "objeto :: serializacion fallida".
  std::expected<std::vector<std::uint8_t>, std::string> serializar() const;
};

}  // namespace format::tipos
