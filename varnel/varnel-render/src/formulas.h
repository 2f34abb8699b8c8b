// The colour-triple formulas, inline so both the reference and the optimised
// compositor use the very same steps.
#pragma once

#include "varnel_render/fusion.h"

namespace varnel_render::formulas {

// Internal to each file that includes them: one of those files is compiled for
// AVX2, and its copies must never stand in for another file's.
namespace {

inline float lum(const Rgb& c) { return (0.3f * c[0] + 0.59f * c[1]) + 0.11f * c[2]; }

inline float sat(const Rgb& c) {
  const float mx = c[0] > c[1] ? (c[0] > c[2] ? c[0] : c[2]) : (c[1] > c[2] ? c[1] : c[2]);
  const float mn = c[0] < c[1] ? (c[0] < c[2] ? c[0] : c[2]) : (c[1] < c[2] ? c[1] : c[2]);
  return mx - mn;
}

inline Rgb clip_color(Rgb c) {
  const float l = lum(c);
  const float n = c[0] < c[1] ? (c[0] < c[2] ? c[0] : c[2]) : (c[1] < c[2] ? c[1] : c[2]);
  const float x = c[0] > c[1] ? (c[0] > c[2] ? c[0] : c[2]) : (c[1] > c[2] ? c[1] : c[2]);
  if (n < 0.0f) {
    const float k = l / (l - n);
    for (float& v : c) v = (v - l) * k + l;
  }
  // x is the maximum before the first step, as the formula defines it.
  if (x > 1.0f) {
    const float k = (1.0f - l) / (x - l);
    for (float& v : c) v = (v - l) * k + l;
  }
  return c;
}

inline Rgb set_lum(Rgb c, float l) {
  const float d = l - lum(c);
  for (float& v : c) v = v + d;
  return clip_color(c);
}

inline Rgb set_sat(const Rgb& c, float s) {
  // Stable ascending order of the channel indices: ties keep R, G, B order.
  int lo = 0, mid = 1, hi = 2;
  if (c[mid] < c[lo]) std::swap(lo, mid);
  if (c[hi] < c[mid]) std::swap(mid, hi);
  if (c[mid] < c[lo]) std::swap(lo, mid);
  Rgb r{};
  if (c[hi] > c[lo]) {
    r[mid] = ((c[mid] - c[lo]) * s) / (c[hi] - c[lo]);
    r[hi] = s;
  } else {
    r[mid] = 0.0f;
    r[hi] = 0.0f;
  }
  r[lo] = 0.0f;
  return r;
}

inline Rgb mezclar_color(ModoFusion modo, const Rgb& s, const Rgb& d) {
  switch (modo) {
    case ModoFusion::HslTono: return set_lum(set_sat(s, sat(d)), lum(d));
    case ModoFusion::HslSaturacion: return set_lum(set_sat(d, sat(s)), lum(d));
    case ModoFusion::HslColor: return set_lum(s, lum(d));
    case ModoFusion::HslLuminosidad: return set_lum(d, lum(s));
    case ModoFusion::ColorMasOscuro: return lum(s) < lum(d) ? s : d;
    case ModoFusion::ColorMasClaro: return lum(s) > lum(d) ? s : d;
    default: return d;
  }
}

inline float umbral_dissolve(std::uint64_t semilla, std::uint64_t g) {
  std::uint64_t x = semilla + g * 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x = x ^ (x >> 31);
  return static_cast<float>(x >> 40) / 16777216.0f;
}

}  // namespace

}  // namespace varnel_render::formulas
