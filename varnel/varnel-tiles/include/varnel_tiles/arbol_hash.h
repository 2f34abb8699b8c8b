// The BLAKE3 hash of a large buffer kept with the chaining values of its
// 16 KiB blocks, so that a new version that differs in a few places is hashed
// again by those blocks only. BLAKE3 is a tree over 1 KiB chunks; a block of
// 16 chunks aligned to 16 chunks is a subtree whose value depends on its bytes
// and position alone. The digest is exactly base::blake3 of the whole buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/blake3.h"

namespace varnel_tiles {

class ArbolHash {
 public:
  static constexpr std::size_t kBloque = 16 * 1024;

  // The hash of the bytes, with the values of their blocks.
  static ArbolHash de(std::span<const std::uint8_t> bytes);

  // The hash of `bytes`, a new version of the buffer this tree was made from
  // (same length), that differs from it only inside the given byte ranges
  // [inicio, fin). Blocks no range touches keep their values unread. A tree of
  // another length hashes everything anew.
  ArbolHash actualizado(std::span<const std::uint8_t> bytes,
                        std::span<const std::pair<std::size_t, std::size_t>> cambios) const;

  const base::Hash32& hash() const { return hash_; }
  std::size_t largo() const { return largo_; }

 private:
  using Cv = std::array<std::uint32_t, 8>;
  // The digest from the block values (and the bytes, for a partial last block).
  void cerrar(std::span<const std::uint8_t> bytes);

  std::size_t largo_ = 0;
  std::vector<Cv> bloques_;  // one per whole 16 KiB block; empty when the buffer is one block or less
  base::Hash32 hash_{};
};

}  // namespace varnel_tiles
