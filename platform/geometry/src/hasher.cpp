/*
 * Computes a 64-bit hash of bytes, either in one call through hash64 or fed in pieces to a
 * Hasher64 and read with finish. write folds each full 32-byte block into four lanes and keeps any
 * remainder in a buffer, so how the input is split across calls does not change the result. finish
 * reads the state without changing it: it mixes the lanes, or the seed alone for short input, adds
 * the total length, folds in the buffered tail in 8-, 4- and 1-byte steps and scrambles the bits
 * at the end.
 */
#include "geometry/hasher.h"

namespace geometry {

namespace {

constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t P3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t P5 = 0x27D4EB2F165667C5ULL;

// memcpy allows reads at unaligned positions in the input or buffer; the value follows the
// machine's byte order.
inline std::uint64_t read64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint32_t read32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
  acc += input * P2;
  acc = std::rotl(acc, 31);
  return acc * P1;
}
inline std::uint64_t merge(std::uint64_t acc, std::uint64_t val) {
  acc ^= round(0, val);
  return acc * P1 + P4;
}

}  // namespace

Hasher64::Hasher64(std::uint64_t seed)
    : seed_(seed), acc_{seed + P1 + P2, seed + P2, seed, seed - P1} {}

void Hasher64::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  total_ += size;
  // Fewer than 32 bytes so far: just append them. The size check keeps memcpy from being called
  // with zero bytes.
  if (buffered_ + size < 32) {
    if (size > 0) std::memcpy(buffer_.data() + buffered_, p, size);
    buffered_ += size;
    return;
  }
  // A partial block is completed from the new data first, so blocks reach the lanes in input
  // order.
  if (buffered_ > 0) {
    std::size_t take = 32 - buffered_;
    std::memcpy(buffer_.data() + buffered_, p, take);
    for (int i = 0; i < 4; ++i) acc_[i] = round(acc_[i], read64(buffer_.data() + 8 * i));
    p += take;
    size -= take;
    buffered_ = 0;
  }
  while (size >= 32) {
    for (int i = 0; i < 4; ++i) acc_[i] = round(acc_[i], read64(p + 8 * i));
    p += 32;
    size -= 32;
  }
  if (size > 0) std::memcpy(buffer_.data(), p, size);
  buffered_ = size;
}

std::uint64_t Hasher64::finish() const {
  std::uint64_t h;
  // The lanes hold data only once a full block was seen; shorter inputs start from the seed, which
  // is why it is kept apart.
  if (total_ >= 32) {
    h = std::rotl(acc_[0], 1) + std::rotl(acc_[1], 7) + std::rotl(acc_[2], 12) +
        std::rotl(acc_[3], 18);
    for (int i = 0; i < 4; ++i) h = merge(h, acc_[i]);
  } else {
    h = seed_ + P5;
  }
  h += total_;
  const std::uint8_t* p = buffer_.data();
  std::size_t left = buffered_;
  while (left >= 8) {
    h ^= round(0, read64(p));
    h = std::rotl(h, 27) * P1 + P4;
    p += 8;
    left -= 8;
  }
  if (left >= 4) {
    h ^= static_cast<std::uint64_t>(read32(p)) * P1;
    h = std::rotl(h, 23) * P2 + P3;
    p += 4;
    left -= 4;
  }
  while (left > 0) {
    h ^= (*p) * P5;
    h = std::rotl(h, 11) * P1;
    ++p;
    --left;
  }
  h ^= h >> 33;
  h *= P2;
  h ^= h >> 29;
  h *= P3;
  h ^= h >> 32;
  return h;
}

std::uint64_t hash64(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
  Hasher64 h(seed);
  h.write(bytes);
  return h.finish();
}

}  // namespace geometry
