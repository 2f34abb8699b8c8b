// The toolkit's fast 64-bit hasher with a fixed seed (the xxHash64 algorithm,
// our own code): equal inputs give equal values in every run, so subtree
// hashes and scene fingerprints can be compared across frames.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace geometry {

static_assert(std::endian::native == std::endian::little,
              "hash inputs are fed as little-endian bytes");

class Hasher64 {
 public:
  static constexpr std::uint64_t kDefaultSeed = 0x6272697365'6c65ULL;

  explicit Hasher64(std::uint64_t seed = kDefaultSeed);

  void write(const void* data, std::size_t size);
  void write(std::span<const std::uint8_t> bytes) { write(bytes.data(), bytes.size()); }
  void write(std::string_view text) { write(text.data(), text.size()); }
  void write_u8(std::uint8_t v) { write(&v, 1); }
  void write_u32(std::uint32_t v) { write(&v, 4); }
  void write_u64(std::uint64_t v) { write(&v, 8); }
  // Floats are hashed by their bit patterns: 0.0 and -0.0 differ, NaNs are stable.
  void write_f32(float v) { write_u32(std::bit_cast<std::uint32_t>(v)); }
  void write_f64(double v) { write_u64(std::bit_cast<std::uint64_t>(v)); }
  // A sequence length, so that ([a], [b, c]) and ([a, b], [c]) hash differently.
  void write_len(std::size_t n) { write_u64(static_cast<std::uint64_t>(n)); }

  // The hash of everything written so far; the hasher can go on afterwards.
  std::uint64_t finish() const;

 private:
  std::uint64_t seed_;
  std::uint64_t acc_[4];
  std::array<std::uint8_t, 32> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_ = 0;
};

// One-shot hash of bytes with the given seed.
std::uint64_t hash64(std::span<const std::uint8_t> bytes,
                     std::uint64_t seed = Hasher64::kDefaultSeed);

}  // namespace geometry
