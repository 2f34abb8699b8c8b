// Notice texts: a small formatter for "{}" and "{:.Nf}" placeholders, since the standard library
// here has no std::format. Numbers with decimals round as printf does (exact value, ties to even).
#pragma once

#include <charconv>
#include <concepts>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace brisole_ui::texto {

// `value` with exactly `decimals` decimals.
inline std::string fijo(double value, int decimals) {
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

template <class T>
std::string como_texto(const T& value, int decimals) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::same_as<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (decimals >= 0) return fijo(static_cast<double>(value), decimals);
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
  } else {
    static_assert(sizeof(T) == 0, "no text form");
  }
}

// Replaces each "{}" (the value as is) or "{:.Nf}" (N decimals) in order.
template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
  const std::function<std::string(int)> parts[] = {[&args](int d) { return como_texto(args, d); }..., nullptr};
  std::string out;
  out.reserve(pattern.size() + 16 * sizeof...(Args));
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      std::size_t close = pattern.find('}', i);
      if (close != std::string_view::npos && next < sizeof...(Args)) {
        std::string_view formato = pattern.substr(i + 1, close - i - 1);
        int decimals = -1;
        if (formato.size() >= 3 && formato[0] == ':' && formato[1] == '.') {
          decimals = 0;
          for (char c : formato.substr(2))
            if (c >= '0' && c <= '9') decimals = decimals * 10 + (c - '0');
        }
        out += parts[next++](decimals);
        i = close;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace brisole_ui::texto
