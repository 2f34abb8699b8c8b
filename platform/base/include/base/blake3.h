// BLAKE3 content hashes: the 32-byte digest that names every pixel buffer,
// tile and encoded object, and its hexadecimal text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base {

// A 32-byte digest. std::array compares bytewise, unsigned, first byte first,
// which is the order every map keyed by hashes uses.
using Hash32 = std::array<std::uint8_t, 32>;

// Unkeyed BLAKE3 of the bytes, in one call.
Hash32 blake3(std::span<const std::uint8_t> bytes);
Hash32 blake3(std::string_view bytes);

// Incremental BLAKE3: feed bytes in pieces, then take the digest.
class Blake3 {
 public:
  Blake3();
  Blake3(const Blake3&);
  Blake3& operator=(const Blake3&);
  ~Blake3();

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  Hash32 finalize() const;

 private:
  alignas(8) std::array<std::uint8_t, 1912> state_;
};

// Lower-case hexadecimal text, two digits per byte in byte order.
std::string hex(std::span<const std::uint8_t> bytes);

// Reads 64 hexadecimal digits of either case; nothing on any other text.
std::optional<Hash32> hash_from_hex(std::string_view text);

}  // namespace base
