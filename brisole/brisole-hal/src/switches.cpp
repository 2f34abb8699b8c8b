/*
 * Turns environment switches, read as UTF-8, into typed settings: presence flags, frame counts and
 * millisecond thresholds. It uses strict parsers that accept only plain digits or a plain decimal
 * or exponent float. A small UTF-8 decoder lets values be trimmed of any Unicode whitespace, not
 * just ASCII. The perf, vigia and handle_redraw accessors read their variable once, on first call,
 * and keep that value for the process, so later changes to the environment do not reach them.
 */
#include "brisole_hal/switches.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "base/env.h"
#include "base/utf8.h"

namespace brisole_hal {

std::optional<std::string> read_env(const char* name) { return base::env_utf8(name); }

namespace {

// Decodes the code point at `i`; `len` is its byte length. Only called on valid UTF-8.
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  // Indexes relative to `i` with no bounds check; valid UTF-8 guarantees the continuation bytes
  // that each lead byte announces are present.
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
  std::uint8_t c = b(0);
  if (c < 0x80) {
    len = 1;
    return c;
  }
  // A lead byte below 0xE0 here starts a two-byte sequence; for C3 A1, (0x03 << 6) | 0x21 gives
  // 0xE1.
  if (c < 0xE0) {
    len = 2;
    return (c & 0x1Fu) << 6 | (b(1) & 0x3Fu);
  }
  if (c < 0xF0) {
    len = 3;
    return (c & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
  }
  len = 4;
  return (c & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
}

// Exactly the code points with the Unicode White_Space property, including NEL, no-break space and
// the ideographic space.
bool is_unicode_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds only ASCII A to Z, and only in `a`; `lower` must already be lowercase for a match.
bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool valid_utf8(std::string_view s) { return base::is_valid_utf8(s); }

// Invalid UTF-8 comes back untrimmed, since decode_at requires valid input. The tail loop backs up
// over continuation bytes (10xxxxxx) to the start of the last code point, so a trailing U+3000 (E3
// 80 80) is found two bytes back and removed whole.
std::string_view trim_unicode_space(std::string_view s) {
  if (!valid_utf8(s)) return s;
  while (!s.empty()) {
    std::size_t len;
    if (!is_unicode_space(decode_at(s, 0, len))) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t len;
    if (!is_unicode_space(decode_at(s, start, len))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

// Accepts an optional '+' followed by one or more ASCII digits; spaces, '-', and a lone '+' are
// rejected. Overflow is caught before multiplying: 18446744073709551615 parses, while
// 18446744073709551616 fails because 1844674407370955161 exceeds (max - 6) / 10.
std::optional<std::uint64_t> parse_u64_strict(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<double> parse_f64_strict(std::string_view text) {
  bool negative = false;
  // The sign is stripped here and applied at the end because std::from_chars does not accept a
  // leading '+'.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(text, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

  // Grammar: digits [. digits] | . digits, then an optional exponent; nothing else.
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++int_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  const std::size_t mantissa_end = i;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    std::size_t exp_digits = 0;
    while (i < text.size() && is_digit(text[i])) {
      // Accumulation stops once `exponent` reaches 100000, so long exponent strings cannot
      // overflow it; such magnitudes are already outside double range and the out-of-range branch
      // below settles the result.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i, ++exp_digits;
    }
    if (exp_digits == 0) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars reports out of range for both overflow and underflow; the decimal position of the
  // first nonzero mantissa digit tells them apart. "0.001e-400": the 1 sits at -3, and -3 - 400 is
  // not above 0, so 0.0. "12e400": the 1 sits at 1, and 1 + 400 > 0, so infinity.
  if (res.ec == std::errc::result_out_of_range) {
    // Decimal order of magnitude of the first significant digit decides overflow or underflow.
    long long order = 0;
    bool found = false;
    long long position = static_cast<long long>(int_digits) - 1;
    for (std::size_t k = 0; k < mantissa_end; ++k) {
      if (text[k] == '.') continue;
      if (text[k] != '0') {
        order = position;
        found = true;
        break;
      }
      --position;
    }
    bool overflow = found && order + exponent > 0;
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  // Applying the sign last makes a negative underflow -0.0 and a negative overflow -infinity.
  return sign * value;
}

bool presence_switch(const std::optional<std::string_view>& value) { return value.has_value(); }

// Unset, empty or "0" disables the switch. A count of 2 or more is used. Anything else, including
// "1", "00", " 5" or garbage, falls back to `default_count`.
std::optional<std::uint64_t> frame_count_switch(const std::optional<std::string_view>& value,
                                                std::uint64_t default_count) {
  if (!value || value->empty() || *value == "0") return std::nullopt;
  auto n = parse_u64_strict(*value);
  if (!n || *n < 2) return default_count;
  return n;
}

// Unset, empty or unparseable gives the default; negative, infinite and NaN values parse and are
// returned unchanged.
double threshold_switch(const std::optional<std::string_view>& value, double default_ms) {
  if (!value || value->empty()) return default_ms;
  return parse_f64_strict(*value).value_or(default_ms);
}

namespace {
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}
}  // namespace

namespace perf {
// Function-local static: BRISOLE_PERF is read on the first call only, with 60 as the count when
// the value is set but not usable.
std::optional<std::uint64_t> interval() {
  static const std::optional<std::uint64_t> value = frame_count_switch(view(read_env("BRISOLE_PERF")), 60);
  return value;
}
std::optional<std::uint64_t> boundary_hint() {
  static const std::optional<std::uint64_t> value =
      frame_count_switch(view(read_env("BRISOLE_BOUNDARY_HINT")), 120);
  return value;
}
}  // namespace perf

namespace vigia {
// Read once like the perf switches; later changes to BRISOLE_UI_SLOW_MS are not seen.
double umbral_ms() {
  static const double value = threshold_switch(view(read_env("BRISOLE_UI_SLOW_MS")), 100.0);
  return value;
}
double umbral_view_ms() {
  static const double value =
      threshold_switch(view(read_env("BRISOLE_UI_SLOW_VIEW_MS")), 16.666666666666668);
  return value;
}
}  // namespace vigia

namespace handle_redraw {
namespace {
// Any set value counts as on, including an empty string.
bool presence_of(const char* name) { return presence_switch(view(read_env(name))); }
}  // namespace
bool over_debug() {
  static const bool value = presence_of("BRISOLE_DEBUG_OVER");
  return value;
}
bool over_nocache() {
  static const bool value = presence_of("BRISOLE_OVER_NOCACHE");
  return value;
}
bool over_fullframe() {
  static const bool value = presence_of("BRISOLE_OVER_FULLFRAME");
  return value;
}
bool over_off() {
  static const bool value = presence_of("BRISOLE_OVER_OFF");
  return value;
}
bool skip_habilitado() {
  static const bool value = presence_of("BRISOLE_SKIP");
  return value;
}
}  // namespace handle_redraw

}  // namespace brisole_hal
