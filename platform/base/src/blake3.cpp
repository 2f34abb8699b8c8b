/*
 * Wraps the BLAKE3 C hasher inside the fixed byte buffer of Blake3, so the public header needs no
 * C declarations, and builds the one-shot digests and the hex text on top of it. Every Blake3
 * method reaches the hasher through state_of, which reinterprets that buffer; the constructor
 * initializes it before any update or finalize can run.
 */
#include "base/blake3.h"

#include <cstring>

#include "blake3.h"
#include "hex_digit.h"

namespace base {

// The buffer size is fixed in the header; this fails the build if the C hasher ever outgrows it.
static_assert(sizeof(blake3_hasher) <= 1912, "Blake3 state buffer too small");

namespace {
blake3_hasher* state_of(std::array<std::uint8_t, 1912>& buffer) {
  return reinterpret_cast<blake3_hasher*>(buffer.data());
}
const blake3_hasher* state_of(const std::array<std::uint8_t, 1912>& buffer) {
  return reinterpret_cast<const blake3_hasher*>(buffer.data());
}
}  // namespace

Blake3::Blake3() { blake3_hasher_init(state_of(state_)); }
// The defaulted copy copies the buffer bytewise, so a copy carries the whole hashing state at that
// point.
Blake3::Blake3(const Blake3&) = default;
Blake3& Blake3::operator=(const Blake3&) = default;
Blake3::~Blake3() = default;

void Blake3::update(std::span<const std::uint8_t> bytes) {
  blake3_hasher_update(state_of(state_), bytes.data(), bytes.size());
}

void Blake3::update(std::string_view bytes) {
  blake3_hasher_update(state_of(state_), bytes.data(), bytes.size());
}

// The C finalize reads the hasher without changing it, so this can be called again, or more bytes
// added afterwards.
Hash32 Blake3::finalize() const {
  Hash32 out;
  blake3_hasher_finalize(state_of(state_), out.data(), out.size());
  return out;
}

Hash32 blake3(std::span<const std::uint8_t> bytes) {
  Blake3 hasher;
  hasher.update(bytes);
  return hasher.finalize();
}

Hash32 blake3(std::string_view bytes) {
  Blake3 hasher;
  hasher.update(bytes);
  return hasher.finalize();
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  // Every byte becomes exactly two digits, high nibble first: 0xab gives "ab".
  std::string out(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

std::optional<Hash32> hash_from_hex(std::string_view text) {
  // Only exactly 64 digits are accepted; shorter or longer text fails before any digit is read.
  if (text.size() != 64) return std::nullopt;
  Hash32 out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = detail::hex_digit(text[2 * i]);
    int lo = detail::hex_digit(text[2 * i + 1]);
    // hex_digit reports a non-digit as negative, and that rejects the whole text.
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

}  // namespace base
