/*
 * Clone and heal brushes over RGBA8 canvas buffers. A dab is a disc of radius radio around (cx,
 * cy) that copies the pixel found at offset (dx, dy) in the source buffer, weighted by a hardness
 * falloff and by source alpha, and blends it over the destination inside the clip window. Healing
 * runs the disc twice: first to measure the mean colour difference between destination and source,
 * then to stamp source colours shifted by it. A stroke segment becomes a row of dab centres about
 * one pixel apart, keeping only those whose disc can reach the window. Symmetry, rectangle growth,
 * mask bounds and coverage splitting are separate helpers.
 */
#include "varnel_ops/pintura.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/numeric.h"

namespace varnel_ops {

namespace {

// 64-bit fields so negative offsets and centres far off the canvas cannot overflow.
struct Zona {
  std::int64_t x0, y0, x1, y1;  // x1, y1 exclusive
};

// The destination window: the canvas cut by the clip (whose far corner is clamped to the canvas).
Zona zona_destino(std::uint32_t ancho, std::uint32_t alto, const Recorte& recorte) {
  // The clip's near corner is used as given and only its far corner is clamped to the canvas.
  if (!recorte) return {0, 0, ancho, alto};
  return {recorte->x0, recorte->y0, std::min<std::int64_t>(recorte->x1, ancho),
          std::min<std::int64_t>(recorte->y1, alto)};
}

float peso_disco(float d, float r, float dureza) {
  if (dureza >= 1.0f || r == 0.0f || d <= dureza * r) return 1.0f;
  return std::clamp((r - d) / (r - dureza * r), 0.0f, 1.0f);
}

// Calls f(destination index, source index, weight) for every pixel pair of the dab.
template <class F>
void recorrer_dab(std::uint32_t ancho, std::uint32_t alto, std::int64_t cx, std::int64_t cy, std::int32_t dx,
                  std::int32_t dy, std::int32_t radio, float dureza, const Recorte& recorte, F&& f) {
  // A negative radius acts as 0, a single-pixel dab.
  const std::int64_t r = std::max(radio, 0);
  const Zona z = zona_destino(ancho, alto, recorte);
  // The offsets are clipped to the window first, so only pixels inside it are visited; the far
  // edges are exclusive, hence the −1.
  const std::int64_t j0 = std::max(-r, z.y0 - cy), j1 = std::min(r, z.y1 - 1 - cy);
  const std::int64_t i0 = std::max(-r, z.x0 - cx), i1 = std::min(r, z.x1 - 1 - cx);
  const float rf = static_cast<float>(r);
  for (std::int64_t j = j0; j <= j1; ++j) {
    const std::int64_t y = cy + j, sy = y + dy;
    // A source pixel off the canvas contributes nothing and its destination pixel is left as it
    // is.
    if (sy < 0 || sy >= alto) continue;
    for (std::int64_t i = i0; i <= i1; ++i) {
      const float d = std::sqrt(static_cast<float>(i * i + j * j));
      if (d > rf) continue;
      const float w = peso_disco(d, rf, dureza);
      if (w <= 0.0f) continue;
      const std::int64_t x = cx + i, sx = x + dx;
      if (sx < 0 || sx >= ancho) continue;
      // Pixel indices are multiplied by 4 to give byte offsets of the RGBA pixels.
      f(static_cast<std::size_t>(y * ancho + x) * 4, static_cast<std::size_t>(sy * ancho + sx) * 4, w);
    }
  }
}

// Non-premultiplied source-over: the result alpha is w + da(1 − w), and colour is the
// alpha-weighted mix divided by it, so over a transparent pixel with w 0.5 the colour is exactly s
// and the alpha is 127.5 before base::to_u8.
void mezclar(std::uint8_t* d, const float* s, float w) {
  const float da = static_cast<float>(d[3]) / 255.0f;
  const float out = (1.0f - w) * da + w;
  // out is zero only when both w and the destination alpha are zero; returning avoids a division
  // by zero.
  if (out <= 0.0f) return;
  for (int c = 0; c < 3; ++c) d[c] = base::to_u8((static_cast<float>(d[c]) * da * (1.0f - w) + s[c] * w) / out);
  d[3] = base::to_u8(out * 255.0f);
}

// Both buffers must be exactly canvas-sized RGBA and non-empty.
bool tamanos_validos(std::size_t a, std::size_t b, std::uint32_t ancho, std::uint32_t alto) {
  const std::size_t n = std::size_t{ancho} * alto * 4;
  return a == n && b == n && n != 0;
}

void dab(std::span<std::uint8_t> destino, std::span<const std::uint8_t> fuente, std::uint32_t ancho,
         std::uint32_t alto, std::int64_t cx, std::int64_t cy, std::int32_t dx, std::int32_t dy, std::int32_t radio,
         float dureza, const Recorte& recorte, bool sanar) {
  double corrimiento[3] = {0, 0, 0};
  if (sanar) {
    double suma_d[3] = {0, 0, 0}, suma_f[3] = {0, 0, 0};
    std::size_t n_d = 0, n_f = 0;
    // This pass ignores the weight and only averages pixels with nonzero alpha, so transparent
    // areas do not pull either mean toward black.
    recorrer_dab(ancho, alto, cx, cy, dx, dy, radio, dureza, recorte, [&](std::size_t di, std::size_t fi, float) {
      if (destino[di + 3] != 0) {
        for (int c = 0; c < 3; ++c) suma_d[c] += destino[di + c];
        ++n_d;
      }
      if (fuente[fi + 3] != 0) {
        for (int c = 0; c < 3; ++c) suma_f[c] += fuente[fi + c];
        ++n_f;
      }
    });
    // If either side has no visible pixel under the disc the offset stays zero and healing acts as
    // a plain clone.
    if (n_d != 0 && n_f != 0) {
      // A destination red mean of 120 against a source red mean of 100 adds 20 to every source
      // red, clamped to 0..255.
      for (int c = 0; c < 3; ++c) corrimiento[c] = suma_d[c] / double(n_d) - suma_f[c] / double(n_f);
    }
  }
  recorrer_dab(ancho, alto, cx, cy, dx, dy, radio, dureza, recorte, [&](std::size_t di, std::size_t fi, float w) {
    // Source alpha scales the weight, so transparent source pixels leave the destination
    // untouched.
    w *= static_cast<float>(fuente[fi + 3]) / 255.0f;
    if (w <= 0.0f) return;
    float s[3];
    for (int c = 0; c < 3; ++c) {
      s[c] = sanar ? static_cast<float>(std::clamp(fuente[fi + c] + corrimiento[c], 0.0, 255.0))
                   : static_cast<float>(fuente[fi + c]);
    }
    mezclar(destino.data() + di, s, w);
  });
}

}  // namespace

// Each pair is (flip x, flip y) for punto_espejado: 1 adds a mirror across x, 2 across y, 3 both
// plus the point mirrored on both axes; any other value gives only the unmirrored point.
std::vector<std::pair<bool, bool>> ejes_simetria(std::uint8_t simetria) {
  switch (simetria) {
    case 1: return {{false, false}, {true, false}};
    case 2: return {{false, false}, {false, true}};
    case 3: return {{false, false}, {true, false}, {false, true}, {true, true}};
    default: return {{false, false}};
  }
}

std::pair<std::int32_t, std::int32_t> punto_espejado(std::int32_t x, std::int32_t y, std::pair<bool, bool> eje,
                                                     std::uint32_t ancho, std::uint32_t alto) {
  // In 64 bits and saturated: a pointer far off the canvas mirrors far off the other side.
  const auto sat = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // Mirroring maps x to ancho − 1 − x: with ancho 100, x 10 becomes 89.
  return {eje.first ? sat(std::int64_t{ancho} - 1 - x) : x, eje.second ? sat(std::int64_t{alto} - 1 - y) : y};
}

void estampar_clon(std::span<std::uint8_t> destino, std::span<const std::uint8_t> fuente, std::uint32_t ancho,
                   std::uint32_t alto, std::int32_t cx, std::int32_t cy, std::int32_t dx, std::int32_t dy,
                   std::int32_t radio, float dureza, Recorte recorte) {
  // Buffers of the wrong size make the call do nothing.
  if (!tamanos_validos(destino.size(), fuente.size(), ancho, alto)) return;
  dab(destino, fuente, ancho, alto, cx, cy, dx, dy, radio, dureza, recorte, false);
}

void estampar_sanar(std::span<std::uint8_t> destino, std::span<const std::uint8_t> fuente, std::uint32_t ancho,
                    std::uint32_t alto, std::int32_t cx, std::int32_t cy, std::int32_t dx, std::int32_t dy,
                    std::int32_t radio, float dureza, Recorte recorte) {
  if (!tamanos_validos(destino.size(), fuente.size(), ancho, alto)) return;
  dab(destino, fuente, ancho, alto, cx, cy, dx, dy, radio, dureza, recorte, true);
}

// n is the larger axis extent, at least 1, so centres i = 0..n include both ends and lie about one
// pixel apart: (0,0) to (10,4) gives n 10, with i 5 at (5,2). Only centres whose disc can reach
// the zone are returned, found by binary search rather than by testing every i.
std::vector<std::pair<std::int64_t, std::int64_t>> centros_segmento_clon(std::int32_t x0, std::int32_t y0,
                                                                         std::int32_t x1, std::int32_t y1,
                                                                         std::int32_t radio, const Rectangulo& zona) {
  std::vector<std::pair<std::int64_t, std::int64_t>> centros;
  const std::int64_t r = std::max(radio, 0);
  if (zona.x0 >= zona.x1 || zona.y0 >= zona.y1) return centros;
  const std::int64_t ex = std::int64_t{x1} - x0, ey = std::int64_t{y1} - y0;
  const std::int64_t n = std::max({ex < 0 ? -ex : ex, ey < 0 ? -ey : ey, std::int64_t{1}});
  const float nf = static_cast<float>(n), exf = static_cast<float>(ex), eyf = static_cast<float>(ey);
  const auto centro = [&](std::int64_t i, std::int32_t origen, float extension) {
    return base::round_cast<std::int64_t>(static_cast<float>(origen) + static_cast<float>(i) * extension / nf);
  };
  // Each coordinate is monotonic in i: the dabs that can reach the zone form one run.
  const auto tramo = [&](std::int32_t origen, float extension, bool crece, std::int64_t lo, std::int64_t hi) {
    const auto g = [&](std::int64_t i) { return crece ? centro(i, origen, extension) : -centro(i, origen, extension); };
    // A decreasing coordinate is negated so the same increasing search serves both directions.
    const std::int64_t glo = crece ? lo : -hi, ghi = crece ? hi : -lo;
    std::int64_t a = 0, b = n + 1;
    // First i in [0, n+1) whose coordinate reaches the low bound.
    while (a < b) {
      const std::int64_t m = a + (b - a) / 2;
      if (g(m) >= glo) b = m; else a = m + 1;
    }
    const std::int64_t primero = a;
    a = 0, b = n + 1;
    // First i past the high bound; the one before it is the last i in range, and the run is empty
    // when it comes before primero.
    while (a < b) {
      const std::int64_t m = a + (b - a) / 2;
      if (g(m) > ghi) b = m; else a = m + 1;
    }
    return std::pair<std::int64_t, std::int64_t>{primero, a - 1};
  };
  const auto tx = tramo(x0, exf, ex >= 0, std::int64_t{zona.x0} - r, std::int64_t{zona.x1} - 1 + r);
  const auto ty = tramo(y0, eyf, ey >= 0, std::int64_t{zona.y0} - r, std::int64_t{zona.y1} - 1 + r);
  // Both runs are contiguous, so their overlap is the contiguous run of dabs that can reach the
  // zone in both axes.
  for (std::int64_t i = std::max(tx.first, ty.first); i <= std::min(tx.second, ty.second); ++i) {
    centros.emplace_back(centro(i, x0, exf), centro(i, y0, eyf));
  }
  return centros;
}

void trazar_segmento_clon(std::span<std::uint8_t> destino, std::span<const std::uint8_t> fuente,
                          std::uint32_t ancho, std::uint32_t alto, std::int32_t x0, std::int32_t y0,
                          std::int32_t x1, std::int32_t y1, std::int32_t dx, std::int32_t dy, std::int32_t radio,
                          float dureza, Recorte recorte, bool sanar) {
  // Here a negative radius draws nothing, whereas the single-dab functions treat it as 0.
  if (!tamanos_validos(destino.size(), fuente.size(), ancho, alto) || radio < 0) return;
  const Zona z = zona_destino(ancho, alto, recorte);
  if (z.x0 >= z.x1 || z.y0 >= z.y1) return;
  const Rectangulo zona{static_cast<std::uint32_t>(z.x0), static_cast<std::uint32_t>(z.y0),
                        static_cast<std::uint32_t>(z.x1), static_cast<std::uint32_t>(z.y1)};
  for (const auto& [cx, cy] : centros_segmento_clon(x0, y0, x1, y1, radio, zona)) {
    // Dabs run in order on the buffer as it stands, so each healing dab measures a destination
    // already changed by the dabs before it.
    dab(destino, fuente, ancho, alto, cx, cy, dx, dy, radio, dureza, recorte, sanar);
  }
}

// Grows each side by n and clamps to the canvas; a negative n shrinks: (5,5,10,10) grown by 8 on a
// 100×100 canvas gives (0,0,18,18), and a rectangle left empty gives nothing.
std::optional<RectI32> expandir_rect(const RectI32& r, std::int32_t n, std::uint32_t ancho, std::uint32_t alto) {
  const std::int64_t w = ancho, h = alto;
  const auto x0 = std::clamp<std::int64_t>(std::int64_t{r.x0} - n, 0, w);
  const auto x1 = std::clamp<std::int64_t>(std::int64_t{r.x1} + n, 0, w);
  const auto y0 = std::clamp<std::int64_t>(std::int64_t{r.y0} - n, 0, h);
  const auto y1 = std::clamp<std::int64_t>(std::int64_t{r.y1} + n, 0, h);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return RectI32{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                 static_cast<std::int32_t>(y1)};
}

std::optional<Rectangulo> bbox_de_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                          std::uint32_t alto) {
  // A zero-sized canvas is rejected before the mask is measured.
  if (ancho == 0 || alto == 0) return std::nullopt;
  return medir_mascara(mascara, ancho, alto).caja;
}

// Pixels with coverage of 128 or more move to the cut and are cleared in the rest, so 128 counts
// and 127 does not; pixels past the shorter of the two inputs stay in the rest.
std::pair<Bytes, Bytes> separar_por_cobertura(std::span<const std::uint8_t> rgba,
                                              std::span<const std::uint8_t> cobertura) {
  Bytes corte(rgba.size(), 0);
  Bytes resto(rgba.begin(), rgba.end());
  const std::size_t n = std::min(rgba.size() / 4, cobertura.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (cobertura[i] < 128) continue;
    std::copy_n(rgba.data() + i * 4, 4, corte.data() + i * 4);
    std::fill_n(resto.data() + i * 4, 4, 0);
  }
  return {std::move(corte), std::move(resto)};
}

}  // namespace varnel_ops
