// Byte helpers the format tests share: expected bytes written inline as hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace format_prueba {

using Bytes = std::vector<std::uint8_t>;

// Pairs of hex digits; spaces between them are skipped.
inline Bytes hex(std::string_view h) {
  Bytes b;
  auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < h.size(); ++i) {
    if (h[i] == ' ') continue;
    b.push_back(static_cast<std::uint8_t>(nib(h[i]) << 4 | nib(h[i + 1])));
    ++i;
  }
  return b;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace format_prueba
