#include <algorithm>

#include "base/fatal.h"
#include "varnel_render/compositor.h"
#include "varnel_render/pixel.h"

namespace varnel_render {

namespace {
float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
}  // namespace

namespace detalle {

void aplicar_ajuste_region(std::span<float> acc, const varnel_core::capa::OpLocal& op, float opacidad,
                           Mascara8 mascara, const float* clip, std::size_t ancho_region) {
  // The kernels see the composite rounded to 8 bits; the mix goes back onto the unrounded values.
  std::vector<std::uint8_t> q = cuantizar(acc);
  if (!pixel::ajustar_rgb_inplace(q, op)) return;
  const float e = clamp01(opacidad);
  const std::size_t n = acc.size() / 4;
  const std::size_t filas = ancho_region == 0 ? 0 : n / ancho_region;
  for (std::size_t y = 0; y < filas; ++y) {
    const std::uint8_t* m = mascara.datos ? mascara.datos + mascara.paso * y : nullptr;
    for (std::size_t x = 0; x < ancho_region; ++x) {
      const std::size_t i = y * ancho_region + x;
      // (mask / 255) * e * clip, leaving out the factors that are absent.
      float f = m ? static_cast<float>(m[x]) / 255.0f * e : e;
      if (clip) f = f * clip[i];
      if (f <= 0.0f) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        float& a = acc[4 * i + k];
        a = clamp01(static_cast<float>(q[4 * i + k]) / 255.0f * f + a * (1.0f - f));
      }
    }
  }
}

}  // namespace detalle

void aplicar_ajuste(std::span<float> acc, const varnel_core::capa::OpLocal& op, float opacidad,
                    std::optional<std::span<const std::uint8_t>> mascara, std::optional<std::span<const float>> clip) {
  const std::size_t n = acc.size() / 4;
  if ((mascara && mascara->size() < n) || (clip && clip->size() < n)) {
    base::fatal("aplicar_ajuste: máscara o clip más cortos que la región");
  }
  // Contiguous region-sized lists: one row as wide as the whole list.
  detalle::aplicar_ajuste_region(acc, op, opacidad, {mascara ? mascara->data() : nullptr, n},
                                 clip ? clip->data() : nullptr, n);
}

}  // namespace varnel_render
