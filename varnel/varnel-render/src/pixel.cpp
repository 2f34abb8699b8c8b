/*
 * Per-pixel colour adjustments on interleaved RGBA8 buffers. Operations whose result channel
 * depends on that channel alone are turned by tabla_por_canal into one 256-entry table and applied
 * byte by byte. Saturation and hue go through rgb_a_hsl and hsl_a_rgb for each pixel.
 * ajustar_rgb_inplace chooses between the two paths and writes only the colour bytes.
 */
#include "varnel_render/pixel.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace varnel_render::pixel {

namespace {

using varnel_core::capa::OpLocal;

constexpr float kEps = 1.1920929e-7f;
constexpr float kMinimo = 0.000001f;

float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
std::uint8_t round8(float x) { return base::unit_to_u8(x); }
float unidad(std::uint8_t c) { return static_cast<float>(c) / 255.0f; }

using Tabla = std::array<std::uint8_t, 256>;

template <class F>
Tabla tabla_de(F&& f) {
  Tabla t;
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = f(static_cast<std::uint8_t>(c));
  return t;
}

// The operations whose result channel depends on that channel alone, as a
// table over the 256 byte values (the same numbers, computed once per call).
std::optional<Tabla> tabla_por_canal(const OpLocal& op) {
  if (std::holds_alternative<OpLocal::Invertir>(op)) {
    return tabla_de([](std::uint8_t c) { return static_cast<std::uint8_t>(255 - c); });
  }
  if (const auto* b = std::get_if<OpLocal::Brillo>(&op)) {
    return tabla_de([&](std::uint8_t c) { return round8(unidad(c) + b->delta); });
  }
  if (const auto* k = std::get_if<OpLocal::Contraste>(&op)) {
    return tabla_de([&](std::uint8_t c) { return round8((unidad(c) - 0.5f) * k->factor + 0.5f); });
  }
  if (const auto* n = std::get_if<OpLocal::Niveles>(&op)) {
    // The range is kept at least kMinimo, so a white point at or below the black point does not
    // divide by zero, and a gamma at or below kEps counts as 1. Example: negro 0.2 and blanco 0.8
    // send byte 128 (0.502) to (0.502 − 0.2) / 0.6 ≈ 0.503 before rounding.
    const float r = std::max(n->blanco - n->negro, kMinimo);
    const float p = n->gamma > kEps ? 1.0f / n->gamma : 1.0f;
    return tabla_de([&](std::uint8_t c) { return round8(std::pow(clamp01((unidad(c) - n->negro) / r), p)); });
  }
  if (const auto* c = std::get_if<OpLocal::Curvas>(&op)) return lut_curva(c->puntos);
  return std::nullopt;
}

}  // namespace

Hsl rgb_a_hsl(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) {
  const float r = unidad(r8), g = unidad(g8), b = unidad(b8);
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  const float d = mx - mn;
  Hsl hsl;
  hsl.l = (mx + mn) * 0.5f;
  if (std::fabs(d) < kMinimo) return hsl;
  float h;
  // Finds the maximum channel within kMinimo; for red, adding 6 when g < b keeps the hue
  // non-negative. Example: (255, 0, 0) gives h 0, l 0.5, s 1.
  if (std::fabs(mx - r) < kMinimo) {
    h = (g - b) / d + (g < b ? 6.0f : 0.0f);
  } else if (std::fabs(mx - g) < kMinimo) {
    h = (b - r) / d + 2.0f;
  } else {
    h = (r - g) / d + 4.0f;
  }
  hsl.h = h / 6.0f;
  hsl.s = hsl.l < 0.5f ? d / (mx + mn) : d / ((2.0f - mx) - mn);
  return hsl;
}

std::array<std::uint8_t, 3> hsl_a_rgb(float h, float s, float l) {
  if (std::fabs(s) < kMinimo) {
    const std::uint8_t v = round8(l);
    return {v, v, v};
  }
  const float q = l < 0.5f ? (s + 1.0f) * l : (s + l) - s * l;
  const float p = 2.0f * l - q;
  constexpr float kTercio = 1.0f / 3.0f, kSexto = 1.0f / 6.0f, kDosTercios = 2.0f / 3.0f;
  // One wrap by a whole period is enough for the hues in [0, 1] passed here, since a third either
  // way stays within [−1/3, 4/3]. Example: h 0, s 1, l 0.5 give q 1 and p 0; red samples t = 1/3 →
  // 255, green t = 0 → 0, blue t = 2/3 → 0.
  const auto canal = [&](float t) {
    if (t < 0.0f) {
      t += 1.0f;
    } else if (t > 1.0f) {
      t -= 1.0f;
    }
    float v;
    if (t < kSexto) {
      v = (q - p) * 6.0f * t + p;
    } else if (t < 0.5f) {
      v = q;
    } else if (t < kDosTercios) {
      v = (kDosTercios - t) * (q - p) * 6.0f + p;
    } else {
      v = p;
    }
    return round8(v);
  };
  return {canal(h + kTercio), canal(h), canal(h - kTercio)};
}

std::array<std::uint8_t, 256> lut_curva(const std::vector<std::pair<float, float>>& puntos) {
  Tabla identidad;
  for (int i = 0; i < 256; ++i) identidad[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::vector<std::pair<float, float>> p;
  p.reserve(puntos.size());
  // A NaN coordinate counts as 0: sorting with NaN has no defined order.
  auto finito = [](float v) { return std::isnan(v) ? 0.0f : clamp01(v); };
  for (const auto& [x, y] : puntos) p.emplace_back(finito(x), finito(y));
  if (p.size() < 2) return identidad;
  // The stable sort keeps the given order among equal x, so the loop below keeps the first point
  // of each near-duplicate group.
  std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<float> x, y;
  for (const auto& [px, py] : p) {
    if (!x.empty() && std::fabs(px - x.back()) < kMinimo) continue;
    x.push_back(px);
    y.push_back(py);
  }
  const std::size_t n = x.size();
  if (n < 2) return identidad;
  // d is each segment's secant slope; m is each point's tangent: the one-sided secant at the ends,
  // the mean of the neighbouring secants inside.
  std::vector<float> d(n - 1), m(n);
  for (std::size_t k = 0; k + 1 < n; ++k) d[k] = (y[k + 1] - y[k]) / std::max(x[k + 1] - x[k], kMinimo);
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  for (std::size_t k = 1; k + 1 < n; ++k) m[k] = (d[k - 1] + d[k]) * 0.5f;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    // A flat segment gets zero tangents at both ends so it stays flat; tangent-to-secant ratios
    // with a² + b² above 9 are scaled back onto that circle, which keeps the segment from
    // overshooting its end values.
    if (std::fabs(d[k]) < 1e-12f) {
      m[k] = 0.0f;
      m[k + 1] = 0.0f;
      continue;
    }
    const float a = m[k] / d[k];
    const float b = m[k + 1] / d[k];
    if (a * a + b * b > 9.0f) {
      const float tau = 3.0f / std::sqrt(a * a + b * b);
      m[k] = d[k] * (a * tau);
      m[k + 1] = d[k] * (b * tau);
    }
  }
  Tabla tabla;
  for (int i = 0; i < 256; ++i) {
    const float u = static_cast<float>(i) / 255.0f;
    float v;
    if (u <= x[0]) {
      v = y[0];
    } else if (u >= x[n - 1]) {
      v = y[n - 1];
    } else {
      std::size_t k = 0;
      while (k + 2 < n && u > x[k + 1]) ++k;
      const float h = std::max(x[k + 1] - x[k], kMinimo);
      const float t = clamp01((u - x[k]) / h);
      const float t2 = t * t, t3 = t2 * t;
      v = y[k] * (2.0f * t3 - 3.0f * t2 + 1.0f) + h * m[k] * (t3 - 2.0f * t2 + t) + y[k + 1] * (3.0f * t2 - 2.0f * t3) +
          h * m[k + 1] * (t3 - t2);
    }
    tabla[static_cast<std::size_t>(i)] = round8(v);
  }
  return tabla;
}

bool ajustar_rgb_inplace(std::span<std::uint8_t> rgba, const varnel_core::capa::OpLocal& op) {
  // A trailing partial pixel is left untouched, and only bytes 0 to 2 of each pixel are written,
  // so alpha is kept.
  const std::size_t enteros = rgba.size() / 4 * 4;
  if (const auto tabla = tabla_por_canal(op)) {
    for (std::size_t i = 0; i < enteros; i += 4) {
      rgba[i] = (*tabla)[rgba[i]];
      rgba[i + 1] = (*tabla)[rgba[i + 1]];
      rgba[i + 2] = (*tabla)[rgba[i + 2]];
    }
    return true;
  }
  if (const auto* s = std::get_if<OpLocal::Saturacion>(&op)) {
    for (std::size_t i = 0; i < enteros; i += 4) {
      const Hsl c = rgb_a_hsl(rgba[i], rgba[i + 1], rgba[i + 2]);
      const auto rgb = hsl_a_rgb(c.h, clamp01(clamp01(c.s) * s->factor), std::min(c.l, 1.0f));
      std::copy(rgb.begin(), rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }
  if (const auto* t = std::get_if<OpLocal::Tonalidad>(&op)) {
    for (std::size_t i = 0; i < enteros; i += 4) {
      const Hsl c = rgb_a_hsl(rgba[i], rgba[i + 1], rgba[i + 2]);
      // fmod keeps its argument's sign, so a negative shifted hue is moved up by one into [0, 1).
      float h = std::fmod(c.h + t->grados / 360.0f, 1.0f);
      if (h < 0.0f) h += 1.0f;
      const auto rgb = hsl_a_rgb(h, clamp01(c.s), std::min(c.l, 1.0f));
      std::copy(rgb.begin(), rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }
  return false;
}

}  // namespace varnel_render::pixel
