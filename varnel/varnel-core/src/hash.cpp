/*
 * Pairs byte buffers with their hash. `AnexadorConHash` feeds each appended piece to an
 * incremental hasher, and `terminar` moves the bytes and the final hash into a `BufferConHash`.
 */
#include "varnel_core/hash.h"

#include "base/memoria.h"

namespace varnel_core {

BufferConHash::BufferConHash(std::vector<std::uint8_t> bytes) : hash_(hash_bytes(bytes)), bytes_(std::move(bytes)) {}

std::pair<base::Hash32, std::vector<std::uint8_t>> BufferConHash::soltar() && {
  std::pair<base::Hash32, std::vector<std::uint8_t>> par{hash_, std::move(bytes_)};
  bytes_.clear();
  // After the bytes are moved out, the object holds no bytes and the hash of empty input, so hash
  // and bytes still match.
  hash_ = hash_bytes({});
  return par;
}

AnexadorConHash::AnexadorConHash(std::size_t capacidad) {
  bytes_.reserve(capacidad);
  base::poblar(bytes_.data(), bytes_.capacity());
}

void AnexadorConHash::anexar(std::span<const std::uint8_t> pieza) {
  const std::size_t antes = bytes_.size();
  bytes_.insert(bytes_.end(), pieza.begin(), pieza.end());
  // Only the bytes just appended are hashed, so each byte reaches the hasher once, in append
  // order.
  hasher_.update(std::span<const std::uint8_t>(bytes_).subspan(antes));
}

BufferConHash AnexadorConHash::terminar() && { return BufferConHash(hasher_.finalize(), std::move(bytes_)); }

}  // namespace varnel_core
