/*
 * Makes random version 4 UUIDs from getrandom and converts them to and from the 36-character
 * hyphenated text, two hexadecimal digits per byte.
 */
#include "base/uuid.h"

#include <sys/random.h>

#include <cerrno>

#include "base/fatal.h"
#include "hex_digit.h"

namespace base {

Uuid Uuid::v4() {
  Uuid id;
  std::size_t filled = 0;
  while (filled < id.bytes.size()) {
    // getrandom may return fewer bytes than asked, so the loop keeps filling until all 16 are set.
    ssize_t got = getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal("base: the kernel gave no random bytes for a UUID");
    }
    filled += static_cast<std::size_t>(got);
  }
  // Byte 6's high nibble becomes 4, the version, and byte 8's top two bits become 10, the variant.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
  return id;
}

namespace {
bool is_hyphen_position(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }
}  // namespace

// After the length check, digits are read in pairs and any hyphen outside offsets 8, 13, 18 and 23
// fails as a non-digit; that yields 4+2+2+2+6 = 16 bytes.
std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Uuid id;
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (is_hyphen_position(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = detail::hex_digit(text[i]);
    int lo = detail::hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id.bytes[out++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return id;
}

std::string Uuid::text() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

bool Uuid::is_nil() const {
  for (auto b : bytes)
    if (b != 0) return false;
  return true;
}

}  // namespace base
