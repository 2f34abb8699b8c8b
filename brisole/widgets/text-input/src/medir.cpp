/*
 * Measures text for the field with the typesetter: a string's raw width, the width of its first n
 * chars with trailing white space counted, and the reverse map from an x to the nearest char
 * boundary. Metricas carries the family, size and line height used, with presets built by mono and
 * con_zoom. Every width goes through the process-wide measuring typesetter except the *_con_ts
 * variants, which take the caller's typesetter at a fixed 13 px.
 */
#include "brisole_widget_text_input/medir.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "brisole_text/typesetter.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_input {

namespace {

float ancho(brisole_text::Typesetter& ts, std::string_view text, float size,
            const std::optional<std::string>& familia) {
  std::optional<std::string_view> family;
  if (familia) family = *familia;
  return ts.layout(text, size, std::nullopt, 0, 1.2f, false, family, 400.0f, false, false, 0.0f, 0.0f).width();
}

// The first n chars and whether the last of them is white space.
std::pair<std::string_view, bool> prefijo(std::string_view text, std::uint64_t n) {
  const std::size_t end = base::utf8_byte_of_char(text, n);
  const std::string_view p = text.substr(0, end);
  if (p.empty()) return {p, false};
  // Steps back over UTF-8 continuation bytes to the start of the last code point, so a multi-byte
  // space is also recognised.
  std::size_t last = end - 1;
  while (last > 0 && base::is_utf8_continuation(static_cast<unsigned char>(p[last]))) --last;
  return {p, brisole_widget_text_editor_core::unicode::is_white_space(base::decode_utf8(p, last).c)};
}

// The typesetter leaves trailing white space out of a layout's width: measure it in front of a
// "0" instead and take the "0" off again.
template <class Medir>
float con_espacios(std::string_view text, std::uint64_t n, Medir medir) {
  if (n == 0) return 0.0f;
  const auto [p, espacio] = prefijo(text, n);
  if (!espacio) return medir(p);
  std::string con_cero(p);
  con_cero += '0';
  return medir(con_cero) - medir("0");
}

}  // namespace

Metricas Metricas::mono(float size) {
  Metricas m;
  m.familia = "Liberation Mono";
  m.tamano = size;
  // Example: size 13 gives 18.2, rounded to an 18 px line height.
  m.alto_linea = std::round(1.4f * size);
  return m;
}

Metricas Metricas::con_zoom(float zoom) const {
  // Example: a zoom of 4 is clamped to 3, so size 13 becomes 39.
  const float z = std::clamp(zoom, 0.5f, 3.0f);
  Metricas m = *this;
  m.tamano = tamano * z;
  m.alto_linea = std::round(alto_linea * z);
  return m;
}

float medir_crudo(std::string_view text, const Metricas& m) {
  return brisole_text::MEASURE_TS::with(
      [&](brisole_text::Typesetter& ts) { return ancho(ts, text, m.tamano, m.familia); });
}

float prefix_width_m(std::string_view text, std::uint64_t n, const Metricas& m) {
  return con_espacios(text, n, [&](std::string_view s) { return medir_crudo(s, m); });
}

float prefix_width(std::string_view text, std::uint64_t n) { return prefix_width_m(text, n, Metricas{}); }

std::uint64_t col_from_x_pad_m(std::string_view text, float x, float padding, const Metricas& m) {
  const float xp = std::max(x - padding, 0.0f);
  const std::uint64_t c = base::utf8_char_count(text);
  if (c == 0 || !(xp > 0.0f)) return 0;
  // Bisects for the smallest k whose prefix width exceeds xp, which takes prefix widths to grow
  // with k.
  std::uint64_t lo = 1, hi = c;
  std::optional<std::uint64_t> k;
  while (lo <= hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (prefix_width_m(text, mid, m) > xp) {
      k = mid;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  // No prefix goes past xp: the point is right of the whole text, so the caret goes to the end.
  if (!k) return c;
  const float antes = prefix_width_m(text, *k - 1, m);
  const float despues = prefix_width_m(text, *k, m);
  // Picks the nearer boundary around char k. Example: widths 0, 7, 14 and xp = 10 give k = 2; the
  // midpoint 10.5 is beyond 10, so 1 is returned.
  return (antes + despues) * 0.5f > xp ? *k - 1 : *k;
}

// Fixed 13 px in the default family, the size the field's view draws its text at.
float ancho_con_ts(brisole_text::Typesetter& ts, std::string_view text) { return ancho(ts, text, 13.0f, std::nullopt); }

float prefijo_con_ts(brisole_text::Typesetter& ts, std::string_view text, std::uint64_t n) {
  return con_espacios(text, n, [&](std::string_view s) { return ancho_con_ts(ts, s); });
}

}  // namespace brisole_widget_text_input
