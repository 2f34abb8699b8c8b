// The round dab in its span form and its plain reference form, and the stroke of dabs.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "interno.h"

namespace varnel_paint {

using interno::isqrt;
using interno::Ventana;

namespace {

// Coverage of a pixel off the hard core at squared distance d2 (steps 3 and 4 of the dab):
// absent when the pixel is skipped (beyond the rim, or soft coverage <= 0). A NaN coverage
// (NaN hardness) is not skipped; the painting and erasing rules turn it into 0.
inline std::optional<float> cobertura(std::uint64_t d2, float r, float r_in, bool suave) {
  const float dist = std::sqrt(static_cast<float>(d2));
  if (dist > r) return std::nullopt;
  if (!suave || dist <= r_in) return 1.0f;
  float c = (r - dist) / (r - r_in);
  if (c < 0.0f) c = 0.0f;
  if (c > 1.0f) c = 1.0f;
  if (c <= 0.0f) return std::nullopt;
  return c;
}

// Scratch of one value per |dx| for a row, on the stack for ordinary radii.
template <class T>
class Fila {
 public:
  explicit Fila(std::size_t n) {
    if (n > pila_.size()) monton_.resize(n);
    datos_ = n > pila_.size() ? monton_.data() : pila_.data();
  }
  T& operator[](std::size_t i) { return datos_[i]; }

 private:
  std::array<T, 1024> pila_;
  std::vector<T> monton_;
  T* datos_;
};

}  // namespace

Resultado<void> estampar_disco(std::span<std::uint8_t> buffer, std::uint32_t ancho,
                               std::uint32_t alto, std::int32_t cx, std::int32_t cy,
                               std::int32_t radio, Rgba color, bool borrar, float dureza,
                               Recorte recorte) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok) return ok;
  if (radio < 0) return {};
  const Ventana v = interno::ventana(recorte, ancho, alto);
  if (v.vacia()) return {};
  const std::uint32_t A = color[3];
  if (!borrar && A == 0) return {};  // every effective alpha is 0

  const std::int64_t R = radio;
  const std::int64_t R2 = R * R;
  const float r = static_cast<float>(radio);
  const float r_in = dureza * r;
  const bool suave = radio != 0 && !(dureza >= 1.0f);

  // E: the largest squared distance inside the hard core, -1 for no core.
  std::int64_t E = R2;
  if (suave) {
    if (!(r_in >= 0.0f)) {
      E = -1;
    } else {
      std::int64_t lo = 0, hi = R2;
      while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (std::sqrt(static_cast<float>(mid)) <= r_in) lo = mid; else hi = mid - 1;
      }
      E = lo;
    }
  }

  const std::int64_t ancho64 = ancho;
  std::uint8_t* const pixeles = buffer.data();
  std::uint32_t palabra;
  std::memcpy(&palabra, color.data(), 4);

  // One row's ring values by |dx|: effective alpha when painting, 1 - c when erasing.
  const std::size_t max_k = static_cast<std::size_t>(std::min<std::int64_t>(R + 1, v.x1 - v.x0));
  Fila<std::uint8_t> alfa(borrar ? 0 : max_k);
  Fila<float> resto(borrar ? max_k : 0);

  const std::int64_t dy_desde = std::max(-R, v.y0 - cy), dy_hasta = std::min(R, v.y1 - 1 - cy);
  for (std::int64_t dy = dy_desde; dy <= dy_hasta; ++dy) {
    const std::int64_t y = cy + dy;
    const std::int64_t dy2 = dy * dy;
    const std::int64_t s = static_cast<std::int64_t>(isqrt(static_cast<std::uint64_t>(R2 - dy2)));
    const std::int64_t lo = std::max(cx - s, v.x0), hi = std::min(cx + s + 1, v.x1);
    if (lo >= hi) continue;
    std::int64_t kl = cx, kh = cx;  // the core columns [kl, kh), empty when kl == kh
    if (E >= dy2) {
      const std::int64_t cs = static_cast<std::int64_t>(isqrt(static_cast<std::uint64_t>(E - dy2)));
      kl = cx - cs;
      kh = cx + cs + 1;
    }
    std::uint8_t* const fila = pixeles + static_cast<std::size_t>(y * ancho64) * 4;

    // The hard core, all coverage 1.
    const std::int64_t n0 = std::max(kl, lo), n1 = std::min(kh, hi);
    if (n0 < n1) {
      std::uint8_t* p = fila + n0 * 4;
      const std::int64_t n = n1 - n0;
      if (borrar) {
        for (std::int64_t i = 0; i < n; ++i) p[i * 4 + 3] = 0;
      } else if (A == 255) {
        for (std::int64_t i = 0; i < n; ++i) std::memcpy(p + i * 4, &palabra, 4);
      } else {
        for (std::int64_t i = 0; i < n; ++i)
          interno::src_over_tabla(p + i * 4, color[0], color[1], color[2], A);
      }
    }

    // The ring left and right of the core, through the coverage rule.
    const std::int64_t l0 = lo, l1 = std::min(kl, hi);
    const std::int64_t d0 = std::max(kh, lo), d1 = hi;
    if (l0 >= l1 && d0 >= d1) continue;
    std::int64_t ka = std::numeric_limits<std::int64_t>::max(), kb = -1;
    if (l0 < l1) ka = std::min(ka, cx - (l1 - 1)), kb = std::max(kb, cx - l0);
    if (d0 < d1) ka = std::min(ka, d0 - cx), kb = std::max(kb, d1 - 1 - cx);
    for (std::int64_t k = ka; k <= kb; ++k) {
      const auto c = cobertura(static_cast<std::uint64_t>(k * k + dy2), r, r_in, suave);
      const std::size_t i = static_cast<std::size_t>(k - ka);
      if (borrar) resto[i] = c ? 1.0f - *c : 1.0f;
      else alfa[i] = c ? base::round_cast<std::uint8_t>(*c * static_cast<float>(A)) : 0;
    }
    auto pinta = [&](std::int64_t x0, std::int64_t x1, std::int64_t signo) {
      for (std::int64_t x = x0; x < x1; ++x) {
        std::uint8_t* p = fila + x * 4;
        const std::size_t i = static_cast<std::size_t>(signo * (x - cx) - ka);
        if (borrar) p[3] = base::saturate_cast<std::uint8_t>(resto[i] * static_cast<float>(p[3]));
        else interno::src_over_tabla(p, color[0], color[1], color[2], alfa[i]);
      }
    };
    pinta(l0, l1, -1);
    pinta(d0, d1, 1);
  }
  return {};
}

Resultado<void> estampar_disco_referencia(std::span<std::uint8_t> buffer, std::uint32_t ancho,
                                          std::uint32_t alto, std::int32_t cx, std::int32_t cy,
                                          std::int32_t radio, Rgba color, bool borrar,
                                          float dureza, Recorte recorte) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok) return ok;
  if (radio < 0) return {};
  const Ventana v = interno::ventana(recorte, ancho, alto);
  if (v.vacia()) return {};
  const std::int64_t R = radio;
  const float r = static_cast<float>(radio);
  const float r_in = dureza * r;
  const bool dura = dureza >= 1.0f || radio < 1;
  // The square -R..R, limited to the clip: the pixels outside it would be dropped anyway.
  for (std::int64_t dy = std::max(-R, v.y0 - cy); dy <= std::min(R, v.y1 - 1 - cy); ++dy) {
    for (std::int64_t dx = std::max(-R, v.x0 - cx); dx <= std::min(R, v.x1 - 1 - cx); ++dx) {
      if (dx * dx + dy * dy > R * R) continue;
      const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      if (dist > r) continue;
      float c = 1.0f;
      if (!dura && !(dist <= r_in)) {
        c = (r - dist) / (r - r_in);
        if (c < 0.0f) c = 0.0f;
        if (c > 1.0f) c = 1.0f;
        if (c <= 0.0f) continue;
      }
      std::uint8_t* p = buffer.data() + static_cast<std::size_t>(((cy + dy) * std::int64_t{ancho} + cx + dx) * 4);
      if (borrar) {
        p[3] = base::saturate_cast<std::uint8_t>((1.0f - c) * static_cast<float>(p[3]));
      } else {
        const auto a = base::round_cast<std::uint8_t>(c * static_cast<float>(color[3]));
        interno::src_over_exacto(p, color[0], color[1], color[2], a);
      }
    }
  }
  return {};
}

Resultado<void> trazar_linea_pincel(std::span<std::uint8_t> buffer, std::uint32_t ancho,
                                    std::uint32_t alto, std::int32_t x0, std::int32_t y0,
                                    std::int32_t x1, std::int32_t y1, std::int32_t radio,
                                    Rgba color, bool borrar, float dureza, Recorte recorte) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok) return ok;
  interno::recorrer_trazo(x0, y0, x1, y1, radio, interno::ventana(recorte, ancho, alto),
                          [&](std::int32_t cx, std::int32_t cy) {
                            (void)estampar_disco(buffer, ancho, alto, cx, cy, radio, color,
                                                 borrar, dureza, recorte);
                          });
  return {};
}

void mezclar_src_over_referencia(std::span<std::uint8_t, 4> pixel, Rgba color) {
  interno::src_over_exacto(pixel.data(), color[0], color[1], color[2], color[3]);
}

}  // namespace varnel_paint
