// The round dab in its span form and its plain reference form, and the stroke of dabs.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "interno.h"

namespace varnel_paint {

using interno::cobertura;
using interno::isqrt;
using interno::Ventana;

namespace {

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

// The ring values of one row for |dx| = ka .. ka + n - 1: the effective painting alpha, or
// 1 - c for the eraser (1 for a skipped pixel, which leaves its alpha as it was).
void anillo(std::int64_t ka, std::size_t n, std::int64_t dy2, float r, float r_in, bool suave,
            std::uint32_t A, bool borrar, std::uint8_t* alfa, float* resto) {
  std::size_t i = 0;
#ifdef __SSE2__
  // Four |dx| at a time while dx^2 + dy^2 fits a 32-bit lane; the same IEEE operations as
  // the scalar rule, with NaN kept where the scalar comparisons keep it. The last group may
  // run up to three lanes past n: the scratch has room for them and nobody reads them.
  const std::size_t n4 = (n + 3) & ~std::size_t{3};
  const std::int64_t k_max = ka + static_cast<std::int64_t>(n4);
  if (k_max * k_max + dy2 < (std::int64_t{1} << 31)) {
    const __m128 vr = _mm_set1_ps(r), vr_in = _mm_set1_ps(r_in), cero = _mm_setzero_ps();
    const __m128 uno = _mm_set1_ps(1.0f), medio = _mm_set1_ps(0.5f);
    const __m128 vA = _mm_set1_ps(static_cast<float>(A)), ancho = _mm_set1_ps(r - r_in);
    const __m128 todo_duro = suave ? cero : _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128i vdy2 = _mm_set1_epi32(static_cast<std::int32_t>(dy2));
    for (; i < n4; i += 4) {
      const __m128i k = _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(ka + static_cast<std::int64_t>(i))),
                                      _mm_setr_epi32(0, 1, 2, 3));
      const __m128i k02 = _mm_mul_epu32(k, k);
      const __m128i k13 = _mm_mul_epu32(_mm_srli_epi64(k, 32), _mm_srli_epi64(k, 32));
      const __m128i k2 = _mm_unpacklo_epi32(_mm_shuffle_epi32(k02, _MM_SHUFFLE(0, 0, 2, 0)),
                                            _mm_shuffle_epi32(k13, _MM_SHUFFLE(0, 0, 2, 0)));
      const __m128 dist = _mm_sqrt_ps(_mm_cvtepi32_ps(_mm_add_epi32(k2, vdy2)));
      const __m128 fuera = _mm_cmpgt_ps(dist, vr);
      const __m128 nucleo = _mm_or_ps(todo_duro, _mm_cmple_ps(dist, vr_in));
      __m128 c = _mm_div_ps(_mm_sub_ps(vr, dist), ancho);
      c = _mm_andnot_ps(_mm_cmplt_ps(c, cero), c);                     // c < 0 -> 0
      const __m128 sobre = _mm_cmpgt_ps(c, uno);                       // c > 1 -> 1
      c = _mm_or_ps(_mm_and_ps(sobre, uno), _mm_andnot_ps(sobre, c));
      const __m128 nula = _mm_andnot_ps(nucleo, _mm_cmple_ps(c, cero)); // soft coverage <= 0
      c = _mm_or_ps(_mm_and_ps(nucleo, uno), _mm_andnot_ps(nucleo, c));
      const __m128 salta = _mm_or_ps(fuera, nula);
      if (borrar) {
        const __m128 om = _mm_sub_ps(uno, c);
        _mm_storeu_ps(resto + i, _mm_or_ps(_mm_and_ps(salta, uno), _mm_andnot_ps(salta, om)));
      } else {
        // Round half away from zero of c * A in [0, 255]; NaN gives 0.
        __m128 v = _mm_mul_ps(c, vA);
        v = _mm_and_ps(_mm_cmpge_ps(v, cero), v);
        const __m128i t = _mm_cvttps_epi32(v);
        const __m128 sube = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(t)), medio);
        __m128i a = _mm_sub_epi32(t, _mm_castps_si128(sube));
        a = _mm_andnot_si128(_mm_castps_si128(salta), a);
        a = _mm_packs_epi32(a, a);
        a = _mm_packus_epi16(a, a);
        const std::uint32_t cuatro = static_cast<std::uint32_t>(_mm_cvtsi128_si32(a));
        std::memcpy(alfa + i, &cuatro, 4);
      }
    }
  }
#endif
  for (; i < n; ++i) {
    const std::int64_t k = ka + static_cast<std::int64_t>(i);
    const auto c = cobertura(static_cast<std::uint64_t>(k * k + dy2), r, r_in, suave);
    if (borrar) resto[i] = c ? 1.0f - *c : 1.0f;
    else alfa[i] = c ? base::round_cast<std::uint8_t>(*c * static_cast<float>(A)) : 0;
  }
}

// Source-over of the colour onto n pixels at p, pixel i with alpha alfas[i * Paso] (Paso 0
// for one alpha, -1 for a run read backwards).
template <int Paso>
void mezclar_tramo(std::uint8_t* p, const std::uint8_t* alfas, std::size_t n, const Rgba& color) {
  std::size_t i = 0;
#ifdef __SSE2__
  // Four pixels at a time. Every product below is under 2^16, so 16-bit multiplies are exact
  // (also on 32-bit lanes whose high halves are 0), and floor(x / 255) is
  // (x + 1 + (x >> 8)) >> 8 for every x <= 65025.
  const __m128i cero = _mm_setzero_si128();
  const __m128i ff = _mm_set1_epi32(0xff), c255 = _mm_set1_epi32(255), uno = _mm_set1_epi32(1);
  const __m128i cr = _mm_set1_epi32(color[0]), cg = _mm_set1_epi32(color[1]),
                cb = _mm_set1_epi32(color[2]);
  const __m128i color16 = _mm_setr_epi16(color[0], color[1], color[2], 0, color[0], color[1], color[2], 0);
  const __m128i c255_16 = _mm_set1_epi16(255), uno16 = _mm_set1_epi16(1);
  const __m128i alfa_llena = _mm_set1_epi32(static_cast<std::int32_t>(0xff000000u));
  for (; i + 4 <= n; i += 4) {
    std::uint8_t* q = p + i * 4;
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    std::uint32_t a4;
    if constexpr (Paso == 0) {
      a4 = alfas[0] * 0x01010101u;
    } else if constexpr (Paso == 1) {
      std::memcpy(&a4, alfas + i, 4);
    } else {
      std::memcpy(&a4, alfas - static_cast<std::ptrdiff_t>(i) - 3, 4);
      a4 = __builtin_bswap32(a4);
    }
    const __m128i a8 = _mm_cvtsi32_si128(static_cast<std::int32_t>(a4));
    const __m128i d = _mm_srli_epi32(px, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, c255)) == 0xffff) {
      // Opaque destinations: u = 255 - a and o = 255, each channel floor(S / 255) with
      // S = C a + c (255 - a) <= 65025 in 16-bit lanes; alpha stays 255 (a = 0 keeps the pixel).
      const __m128i a_rep = _mm_unpacklo_epi16(_mm_unpacklo_epi8(a8, a8), _mm_unpacklo_epi8(a8, a8));
      auto mitad = [&](__m128i destino, __m128i a16) {
        const __m128i s = _mm_add_epi16(_mm_mullo_epi16(color16, a16),
                                        _mm_mullo_epi16(destino, _mm_sub_epi16(c255_16, a16)));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s, uno16), _mm_srli_epi16(s, 8)), 8);
      };
      const __m128i bajo = mitad(_mm_unpacklo_epi8(px, cero), _mm_unpacklo_epi8(a_rep, cero));
      const __m128i alto = mitad(_mm_unpackhi_epi8(px, cero), _mm_unpackhi_epi8(a_rep, cero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_or_si128(_mm_packus_epi16(bajo, alto), alfa_llena));
      continue;
    }
    // Any destination: the division by o is a float division truncated. The sum S <= 255 * o
    // has a quotient that is an integer (exact in f32) or at least 1/255 below the next one,
    // far above f32's rounding there, so the truncation equals the table's
    // floor(S * RECIPROCOS[o] / 2^32).
    const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(a8, cero), cero);
    const __m128i x = _mm_mullo_epi16(d, _mm_sub_epi32(c255, a));
    const __m128i u = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, uno), _mm_srli_epi32(x, 8)), 8);
    const __m128i o = _mm_add_epi32(a, u);
    const __m128 of = _mm_cvtepi32_ps(o);
    auto canal = [&](__m128i destino, __m128i fuente) {
      const __m128i suma = _mm_add_epi32(_mm_mullo_epi16(fuente, a), _mm_mullo_epi16(destino, u));
      return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(suma), of));
    };
    const __m128i r = canal(_mm_and_si128(px, ff), cr);
    const __m128i g = canal(_mm_and_si128(_mm_srli_epi32(px, 8), ff), cg);
    const __m128i b = canal(_mm_and_si128(_mm_srli_epi32(px, 16), ff), cb);
    __m128i res = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                               _mm_or_si128(_mm_slli_epi32(b, 16), _mm_slli_epi32(o, 24)));
    const __m128i queda = _mm_cmpeq_epi32(a, cero);  // alpha 0 leaves the pixel (and o may be 0)
    res = _mm_or_si128(_mm_and_si128(queda, px), _mm_andnot_si128(queda, res));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), res);
  }
#endif
  for (; i < n; ++i)
    interno::src_over_tabla(p + i * 4, color[0], color[1], color[2],
                            alfas[static_cast<std::ptrdiff_t>(i) * Paso]);
}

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
  Fila<std::uint8_t> alfa(borrar ? 0 : max_k + 3);
  Fila<float> resto(borrar ? max_k + 3 : 0);

  // Rows dy and -dy share their spans and ring values: each |dy| is worked out once and
  // applied to the one or two rows of the clip it stands for.
  const std::int64_t dy_desde = std::max(-R, v.y0 - cy), dy_hasta = std::min(R, v.y1 - 1 - cy);
  if (dy_desde > dy_hasta) return {};
  const std::int64_t ady_desde = dy_desde > 0 ? dy_desde : (dy_hasta < 0 ? -dy_hasta : 0);
  const std::int64_t ady_hasta = std::max(dy_desde < 0 ? -dy_desde : dy_desde, dy_hasta < 0 ? -dy_hasta : dy_hasta);
  for (std::int64_t ady = ady_desde; ady <= ady_hasta; ++ady) {
    const std::int64_t dy2 = ady * ady;
    const std::int64_t s = static_cast<std::int64_t>(isqrt(static_cast<std::uint64_t>(R2 - dy2)));
    const std::int64_t lo = std::max(cx - s, v.x0), hi = std::min(cx + s + 1, v.x1);
    if (lo >= hi) continue;
    std::int64_t kl = cx, kh = cx;  // the core columns [kl, kh), empty when kl == kh
    if (E >= dy2) {
      const std::int64_t cs = static_cast<std::int64_t>(isqrt(static_cast<std::uint64_t>(E - dy2)));
      kl = cx - cs;
      kh = cx + cs + 1;
    }
    const std::int64_t n0 = std::max(kl, lo), n1 = std::min(kh, hi);
    // The ring left and right of the core, through the coverage rule.
    const std::int64_t l0 = lo, l1 = std::min(kl, hi);
    const std::int64_t d0 = std::max(kh, lo), d1 = hi;
    std::int64_t ka = 0, kb = -1;
    if (l0 < l1 || d0 < d1) {
      ka = std::numeric_limits<std::int64_t>::max();
      if (l0 < l1) ka = std::min(ka, cx - (l1 - 1)), kb = std::max(kb, cx - l0);
      if (d0 < d1) ka = std::min(ka, d0 - cx), kb = std::max(kb, d1 - 1 - cx);
      anillo(ka, static_cast<std::size_t>(kb - ka + 1), dy2, r, r_in, suave, A, borrar, &alfa[0],
             &resto[0]);
    }

    auto pinta_fila = [&](std::int64_t y) {
      std::uint8_t* const fila = pixeles + static_cast<std::size_t>(y * ancho64) * 4;
      // The hard core, all coverage 1.
      if (n0 < n1) {
        std::uint8_t* p = fila + n0 * 4;
        const std::int64_t n = n1 - n0;
        if (borrar) {
          for (std::int64_t i = 0; i < n; ++i) p[i * 4 + 3] = 0;
        } else if (A == 255) {
          for (std::int64_t i = 0; i < n; ++i) std::memcpy(p + i * 4, &palabra, 4);
        } else {
          const auto a = static_cast<std::uint8_t>(A);
          mezclar_tramo<0>(p, &a, static_cast<std::size_t>(n), color);
        }
      }
      if (borrar) {
        auto borra = [&](std::int64_t x, std::int64_t k) {
          fila[x * 4 + 3] = base::saturate_cast<std::uint8_t>(
              resto[static_cast<std::size_t>(k - ka)] * static_cast<float>(fila[x * 4 + 3]));
        };
        for (std::int64_t x = l0; x < l1; ++x) borra(x, cx - x);
        for (std::int64_t x = d0; x < d1; ++x) borra(x, x - cx);
      } else {
        if (l0 < l1)
          mezclar_tramo<-1>(fila + l0 * 4, &alfa[static_cast<std::size_t>(cx - l0 - ka)],
                            static_cast<std::size_t>(l1 - l0), color);
        if (d0 < d1)
          mezclar_tramo<1>(fila + d0 * 4, &alfa[static_cast<std::size_t>(d0 - cx - ka)],
                           static_cast<std::size_t>(d1 - d0), color);
      }
    };
    if (-ady >= dy_desde) pinta_fila(cy - ady);
    if (ady != 0 && ady <= dy_hasta) pinta_fila(cy + ady);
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
