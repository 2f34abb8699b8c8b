// The photo-like test image the export benchmarks encode: smooth gradients and soft shapes with
// sensor-like noise, which is what photographs compress like. Built once per process.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_foto {

// Opaque RGBA8, `ancho` × `alto`; the same pixels for a given size in every run.
inline std::vector<std::uint8_t> hacer(std::uint32_t ancho, std::uint32_t alto) {
  std::vector<std::uint8_t> p(std::size_t{ancho} * alto * 4);
  std::mt19937 rng(7);
  std::normal_distribution<float> ruido(0.0f, 3.0f);
  for (std::uint32_t y = 0; y < alto; ++y)
    for (std::uint32_t x = 0; x < ancho; ++x) {
      float fx = x / float(ancho), fy = y / float(alto);
      float v[3] = {120 + 80 * std::sin(fx * 6.0f + fy * 2.0f), 100 + 60 * std::cos(fy * 5.0f),
                    90 + 70 * std::sin((fx - fy) * 4.0f)};
      std::uint8_t* d = &p[(std::size_t{y} * ancho + x) * 4];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::clamp(v[c] + ruido(rng), 0.0f, 255.0f));
      d[3] = 255;
    }
  return p;
}

inline std::vector<std::uint8_t> hacer(std::uint32_t lado) { return hacer(lado, lado); }

}  // namespace bench_foto
