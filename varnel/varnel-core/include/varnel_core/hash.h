// The content hash of whole buffers and encoded objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/blake3.h"

namespace varnel_core {

// The BLAKE3 digest of the bytes; the same function as format::cable::hash.
base::Hash32 hash_bytes(std::span<const std::uint8_t> bytes);

// A buffer with its content hash, taken over exactly its bytes when the value
// was made (here, or by AnexadorConHash as the bytes were appended); the bytes
// cannot change afterwards. A store may therefore take the hash on trust
// instead of hashing the bytes again.
class BufferConHash {
 public:
  // Hashes the bytes.
  explicit BufferConHash(std::vector<std::uint8_t> bytes);

  const base::Hash32& hash() const { return hash_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // The hash and the bytes, taken out together; the value is left empty.
  std::pair<base::Hash32, std::vector<std::uint8_t>> soltar() &&;

 private:
  friend class AnexadorConHash;
  BufferConHash(const base::Hash32& hash, std::vector<std::uint8_t> bytes) : hash_(hash), bytes_(std::move(bytes)) {}

  base::Hash32 hash_;
  std::vector<std::uint8_t> bytes_;
};

// Builds a BufferConHash piece by piece: each piece is hashed as it is
// appended, while it is still in cache, and the buffer grows into memory
// reserved and brought in at once, never zero-filled first.
class AnexadorConHash {
 public:
  // Room for `capacidad` bytes; more may be appended at the cost of a move.
  explicit AnexadorConHash(std::size_t capacidad);
  void anexar(std::span<const std::uint8_t> pieza);
  BufferConHash terminar() &&;

 private:
  std::vector<std::uint8_t> bytes_;
  base::Blake3 hasher_;
};

}  // namespace varnel_core
