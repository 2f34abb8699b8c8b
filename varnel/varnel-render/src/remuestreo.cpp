/*
 * Resamples and blurs RGBA8 buffers, each as two separable passes. redimensionar_lanczos3 gets
 * each axis's tap ranges and normalised Lanczos-3 weights from pesos, filters rows into a float
 * buffer, then filters that buffer's columns into bytes. desenfoque_gaussiano builds one
 * normalised Gaussian kernel, blurs rows into floats and then columns back into the input.
 */
#include "varnel_render/remuestreo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnel_render {
namespace {

// The limit at zero is 1; returning it avoids dividing zero by zero.
double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// For each output position: the first input index and the normalised weights.
struct Pesos {
  std::vector<std::uint32_t> inicio;
  std::vector<std::uint32_t> cuantos;
  // Offset in w of each output's weights; w holds every output's weights back to back, cuantos of
  // them each.
  std::vector<std::size_t> desde;
  std::vector<float> w;
};

Pesos pesos(std::uint32_t entrada, std::uint32_t salida) {
  Pesos p;
  const double razon = double(entrada) / double(salida);
  // When shrinking, the kernel is stretched by the ratio so it spans 3 × razon input pixels each
  // side and averages away detail finer than an output pixel. Example: 100 to 50 gives razon 2 and
  // soporte 6; output 0 is centred at 1.0, its taps running from floor(−5), clamped to 0, to
  // ceil(7) = 7.
  const double escala = std::max(razon, 1.0);
  const double soporte = 3.0 * escala;
  for (std::uint32_t o = 0; o < salida; ++o) {
    const double centro = (o + 0.5) * razon;
    const auto izq = static_cast<std::int64_t>(std::floor(centro - soporte));
    const auto der = static_cast<std::int64_t>(std::ceil(centro + soporte));
    // Taps past the edges are dropped, not mirrored; b is at least a + 1 so every output has a
    // tap, and the renormalising below makes the kept weights sum to 1 so a flat input stays flat.
    const std::int64_t a = std::clamp<std::int64_t>(izq, 0, entrada - 1);
    const std::int64_t b = std::clamp<std::int64_t>(der, a + 1, entrada);
    p.inicio.push_back(static_cast<std::uint32_t>(a));
    p.cuantos.push_back(static_cast<std::uint32_t>(b - a));
    p.desde.push_back(p.w.size());
    double suma = 0;
    const std::size_t base = p.w.size();
    for (std::int64_t i = a; i < b; ++i) {
      const double v = lanczos3((double(i) + 0.5 - centro) / escala);
      p.w.push_back(static_cast<float>(v));
      suma += v;
    }
    // A zero sum leaves the weights as computed.
    if (suma != 0) {
      for (std::size_t k = base; k < p.w.size(); ++k) p.w[k] = static_cast<float>(p.w[k] / suma);
    }
  }
  return p;
}

}  // namespace

std::vector<std::uint8_t> redimensionar_lanczos3(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                                 std::uint32_t alto, std::uint32_t nuevo_ancho,
                                                 std::uint32_t nuevo_alto) {
  if (ancho == 0 || alto == 0 || nuevo_ancho == 0 || nuevo_alto == 0) return {};
  if (rgba.size() / 4 / ancho < alto) return {};
  const Pesos ph = pesos(ancho, nuevo_ancho);
  const Pesos pv = pesos(alto, nuevo_alto);
  // Horizontal pass into floats (nuevo_ancho × alto), then vertical into bytes.
  std::vector<float> medio(std::size_t{nuevo_ancho} * alto * 4);
  for (std::uint32_t y = 0; y < alto; ++y) {
    const std::uint8_t* fila = rgba.data() + std::size_t{y} * ancho * 4;
    float* o = medio.data() + std::size_t{y} * nuevo_ancho * 4;
    for (std::uint32_t x = 0; x < nuevo_ancho; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const float* w = ph.w.data() + ph.desde[x];
      const std::uint8_t* s = fila + std::size_t{ph.inicio[x]} * 4;
      for (std::uint32_t k = 0; k < ph.cuantos[x]; ++k) {
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * s[k * 4 + c];
      }
      std::copy(acc, acc + 4, o + std::size_t{x} * 4);
    }
  }
  std::vector<std::uint8_t> salida(std::size_t{nuevo_ancho} * nuevo_alto * 4);
  for (std::uint32_t y = 0; y < nuevo_alto; ++y) {
    const float* w = pv.w.data() + pv.desde[y];
    std::uint8_t* o = salida.data() + std::size_t{y} * nuevo_ancho * 4;
    for (std::size_t i = 0; i < std::size_t{nuevo_ancho} * 4; ++i) {
      float acc = 0;
      for (std::uint32_t k = 0; k < pv.cuantos[y]; ++k) {
        acc += w[k] * medio[(std::size_t{pv.inicio[y]} + k) * nuevo_ancho * 4 + i];
      }
      // The intermediate is never rounded, so negative lobes and overshoot survive the first pass;
      // only here is each value rounded and clamped to 0..255.
      o[i] = static_cast<std::uint8_t>(std::clamp(std::lround(acc), 0L, 255L));
    }
  }
  return salida;
}

void desenfoque_gaussiano(std::span<std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto, float sigma) {
  // !(sigma > 0) also turns away NaN; a buffer with fewer than ancho × alto pixels is left
  // unchanged.
  if (!(sigma > 0) || ancho == 0 || alto == 0 || rgba.size() / 4 / ancho < alto) return;
  // The radius is 3σ rounded up and capped at 4096, so the kernel has at most 8193 taps; σ = 1
  // gives radius 3 and 7 taps.
  const auto radio = static_cast<std::int64_t>(std::min(std::ceil(3.0 * sigma), 4096.0));
  std::vector<float> k(static_cast<std::size_t>(2 * radio + 1));
  double suma = 0;
  for (std::int64_t i = -radio; i <= radio; ++i) {
    const double v = std::exp(-(double(i) * i) / (2.0 * double(sigma) * sigma));
    k[static_cast<std::size_t>(i + radio)] = static_cast<float>(v);
    suma += v;
  }
  // Normalising makes the truncated kernel sum to 1, so a flat area keeps its value.
  for (float& v : k) v = static_cast<float>(v / suma);
  std::vector<float> tmp(std::size_t{ancho} * alto * 4);
  const std::int64_t w = ancho, h = alto;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (std::int64_t i = -radio; i <= radio; ++i) {
        // Positions past an edge reuse the nearest edge pixel.
        const std::int64_t sx = std::clamp<std::int64_t>(x + i, 0, w - 1);
        const std::uint8_t* s = rgba.data() + (y * w + sx) * 4;
        const float kv = k[static_cast<std::size_t>(i + radio)];
        for (int c = 0; c < 4; ++c) acc[c] += kv * s[c];
      }
      std::copy(acc, acc + 4, tmp.data() + (y * w + x) * 4);
    }
  }
  // This pass reads only tmp, so it can write its results straight back into rgba.
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (std::int64_t i = -radio; i <= radio; ++i) {
        const std::int64_t sy = std::clamp<std::int64_t>(y + i, 0, h - 1);
        const float kv = k[static_cast<std::size_t>(i + radio)];
        for (int c = 0; c < 4; ++c) acc[c] += kv * tmp[(sy * w + x) * 4 + c];
      }
      for (int c = 0; c < 4; ++c) {
        rgba[(y * w + x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
      }
    }
  }
}

}  // namespace varnel_render
