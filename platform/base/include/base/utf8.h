// UTF-8 in and out, shared by every library that turns text into code points or code points into
// text (escapes in message files, key characters, editor columns, tokenizers), so that all of them
// count the chars of a text the same way, malformed bytes included.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Appends the code point `c` as UTF-8. A surrogate or a value past U+10FFFF cannot be written
// as well-formed UTF-8 and becomes U+FFFD, so the output is always valid.
inline void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

inline constexpr bool is_utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at s[i] (i < s.size()), or 0 when it is
// ill-formed: overlong forms, surrogates, values past U+10FFFF and truncated sequences all are.
inline std::size_t utf8_valid_length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n > s.size() - i) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b1 < lo || b1 > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (!is_utf8_continuation(static_cast<unsigned char>(s[i + k]))) return 0;
  return n;
}

// Whether the whole text is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_valid_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

struct Utf8Char {
  char32_t c;        // the scalar value, U+FFFD for an ill-formed sequence
  std::size_t size;  // bytes it takes, at least 1
};

// The char starting at s[i] (i < s.size()). An ill-formed sequence is one U+FFFD that takes its
// first byte and the continuation bytes straight after it: the same char the rope stores for it,
// so columns counted here match the buffer's.
inline Utf8Char decode_utf8(std::string_view s, std::size_t i) {
  const std::size_t n = utf8_valid_length(s, i);
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (n == 0) {
    std::size_t j = i + 1;
    while (j < s.size() && is_utf8_continuation(static_cast<unsigned char>(s[j]))) ++j;
    return {U'\uFFFD', j - i};
  }
  if (n == 1) return {b0, 1};
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {c, n};
}

inline std::u32string decode_utf8_all(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char u = decode_utf8(s, i);
    out.push_back(u.c);
    i += u.size;
  }
  return out;
}

// Chars of `s` as `decode_utf8` reads them.
inline std::size_t utf8_char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    // Fast path: ASCII, and lead bytes of well-formed text, need no full check.
    const auto b = static_cast<unsigned char>(s[i]);
    i += b < 0x80 ? 1 : decode_utf8(s, i).size;
  }
  return n;
}

// Byte offset where char k starts; the byte length when k is at or past the last char.
inline std::size_t utf8_byte_of_char(std::string_view s, std::size_t k) {
  std::size_t i = 0;
  for (; i < s.size() && k > 0; --k) {
    const auto b = static_cast<unsigned char>(s[i]);
    i += b < 0x80 ? 1 : decode_utf8(s, i).size;
  }
  return i;
}

}  // namespace base
