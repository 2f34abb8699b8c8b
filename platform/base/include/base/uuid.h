// UUID version 4: the identity of layers, commands and events.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // 122 random bits from the kernel, version 4 and variant 10 set.
  static Uuid v4();
  // Reads the hyphenated 8-4-4-4-12 form, hexadecimal digits of either case.
  static std::optional<Uuid> parse(std::string_view text);

  // Hyphenated lower-case text, 36 characters.
  std::string text() const;
  bool is_nil() const;

  // Bytewise, unsigned, first byte first.
  auto operator<=>(const Uuid&) const = default;
};

}  // namespace base

template <>
struct std::hash<base::Uuid> {
  std::size_t operator()(const base::Uuid& id) const noexcept {
    std::uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) a = a << 8 | id.bytes[i];
    for (int i = 8; i < 16; ++i) b = b << 8 | id.bytes[i];
    return static_cast<std::size_t>(a ^ (b * 0x9e3779b97f4a7c15ULL));
  }
};
