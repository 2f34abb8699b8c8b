// Helpers shared by the library's sources: size checks, the clip window, the source-over
// rule in both its forms, the integer square root and the stroke spacing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/numeric.h"
#include "varnel_paint/pintura.h"

namespace varnel_paint::interno {

// Bytes of a w x h image of bpp bytes per pixel; absent when the count overflows 64 bits.
inline std::optional<std::uint64_t> bytes_imagen(std::uint64_t w, std::uint64_t h,
                                                 std::uint64_t bpp) {
  std::uint64_t pixeles = 0, bytes = 0;
  if (__builtin_mul_overflow(w, h, &pixeles) || __builtin_mul_overflow(pixeles, bpp, &bytes))
    return std::nullopt;
  return bytes;
}

// Checks that a slice of `real` bytes holds a w x h image of bpp bytes per pixel.
inline Resultado<void> exigir_largo(std::size_t real, std::uint64_t w, std::uint64_t h,
                                    std::uint64_t bpp) {
  auto necesarios = bytes_imagen(w, h, bpp);
  if (!necesarios) return std::unexpected(Error{Error::Tipo::TamanoExcesivo});
  if (real < *necesarios)
    return std::unexpected(Error{Error::Tipo::LargoCorto, *necesarios, real});
  return {};
}

// A buffer of n zero bytes, refused when n cannot be allocated as one vector.
inline Resultado<Bytes> bytes_nuevos(std::optional<std::uint64_t> n) {
  if (!n || *n > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
    return std::unexpected(Error{Error::Tipo::TamanoExcesivo});
  return Bytes(static_cast<std::size_t>(*n), 0);
}

// The columns [x0, x1) and rows [y0, y1) an operation may touch.
struct Ventana {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool vacia() const { return x0 >= x1 || y0 >= y1; }
  bool contiene(std::int64_t x, std::int64_t y) const {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
  }
};

inline Ventana ventana(const Recorte& recorte, std::uint32_t ancho, std::uint32_t alto) {
  if (!recorte) return {0, 0, ancho, alto};
  return {recorte->x0, recorte->y0, std::min(ancho, recorte->x1), std::min(alto, recorte->y1)};
}

// Coverage of a disc pixel off the hard core at squared distance d2 from the centre:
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

// A linear gradient from (x0, y0) to (x1, y1). `t` is where a pixel's centre projects onto it,
// clamped to [0, 1]; 0 everywhere when the two points coincide.
struct Gradiente {
  float x0, y0, dx, dy, L;
  Gradiente(float desde_x, float desde_y, float hasta_x, float hasta_y)
      : x0(desde_x), y0(desde_y), dx(hasta_x - desde_x), dy(hasta_y - desde_y), L(dx * dx + dy * dy) {}
  float t(std::int64_t x, std::int64_t y) const {
    if (L <= 0.0f) return 0.0f;
    float u = ((static_cast<float>(x) + 0.5f - x0) * dx + (static_cast<float>(y) + 0.5f - y0) * dy) / L;
    if (u < 0.0f) u = 0.0f;
    if (u > 1.0f) u = 1.0f;
    return u;
  }
};

// The two ends both forms of the source-over rule share: nothing to add at a = 0, the colour
// itself at a = 255. True when the pixel is done.
inline bool src_over_extremos(std::uint8_t* p, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                              std::uint32_t a) {
  if (a == 0) return true;
  if (a != 255) return false;
  p[0] = static_cast<std::uint8_t>(r);
  p[1] = static_cast<std::uint8_t>(g);
  p[2] = static_cast<std::uint8_t>(b);
  p[3] = 255;
  return true;
}

// The source-over rule with an effective alpha a, division through RECIPROCOS.
inline void src_over_tabla(std::uint8_t* p, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                           std::uint32_t a) {
  if (src_over_extremos(p, r, g, b, a)) return;
  const std::uint32_t u = p[3] * (255 - a) / 255;
  const std::uint32_t o = a + u;
  const std::uint64_t k = RECIPROCOS[o];
  p[0] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(r * a + p[0] * u) * k) >> 32);
  p[1] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(g * a + p[1] * u) * k) >> 32);
  p[2] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(b * a + p[2] * u) * k) >> 32);
  p[3] = static_cast<std::uint8_t>(o);
}

// The same rule with exact integer division.
inline void src_over_exacto(std::uint8_t* p, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                            std::uint32_t a) {
  if (src_over_extremos(p, r, g, b, a)) return;
  const std::uint32_t u = p[3] * (255 - a) / 255;
  const std::uint32_t o = a + u;
  if (o == 0) {
    p[0] = p[1] = p[2] = p[3] = 0;
    return;
  }
  p[0] = static_cast<std::uint8_t>((r * a + p[0] * u) / o);
  p[1] = static_cast<std::uint8_t>((g * a + p[1] * u) / o);
  p[2] = static_cast<std::uint8_t>((b * a + p[2] * u) / o);
  p[3] = static_cast<std::uint8_t>(o);
}

// floor(sqrt(n)) for n < 2^63.
inline std::uint64_t isqrt(std::uint64_t n) {
  auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

inline std::int32_t sat_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Calls dab(cx, cy) for the n + 1 dab centres of a stroke segment, n = max(|x1 - x0|,
// |y1 - y0|) and at least 1, centre i at (x0 + R(t * (x1 - x0)), y0 + R(t * (y1 - y0))) with
// t = i / n in f32 and R rounding half away from zero with saturation. Only dabs whose
// centre lies within `radio` of the clip are called: the others cannot touch a pixel. Each
// coordinate is monotonic in i, so those dabs form one run of i found by binary search.
template <class Dab>
void recorrer_trazo(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                    std::int32_t radio, const Ventana& v, Dab&& dab) {
  if (radio < 0 || v.vacia()) return;
  const std::int64_t ex = std::int64_t{x1} - x0, ey = std::int64_t{y1} - y0;
  std::int64_t n = std::max(ex < 0 ? -ex : ex, ey < 0 ? -ey : ey);
  if (n <= 1) n = 1;
  const float nf = static_cast<float>(n), exf = static_cast<float>(ex),
              eyf = static_cast<float>(ey);
  auto centro = [&](std::int64_t i, std::int32_t origen, float extension) {
    const float t = static_cast<float>(i) / nf;
    // The offset is rounded to 64 bits and only the sum saturates to 32: for segments longer
    // than 2^31 pixels a 32-bit offset would pile the far half of the dabs onto one point.
    return sat_i32(origen + base::round_cast<std::int64_t>(t * extension));
  };
  // First and last i whose coordinate lies in [lo, hi]; empty when first > last.
  auto tramo = [&](std::int32_t origen, float extension, bool crece, std::int64_t lo,
                   std::int64_t hi) -> std::pair<std::int64_t, std::int64_t> {
    // The coordinate made nondecreasing in i.
    auto g = [&](std::int64_t i) -> std::int64_t {
      const std::int64_t c = centro(i, origen, extension);
      return crece ? c : -c;
    };
    const std::int64_t glo = crece ? lo : -hi, ghi = crece ? hi : -lo;
    std::int64_t a = 0, b = n + 1;  // first i with g(i) >= glo
    while (a < b) {
      const std::int64_t m = a + (b - a) / 2;
      if (g(m) >= glo) b = m; else a = m + 1;
    }
    const std::int64_t primero = a;
    a = 0, b = n + 1;  // first i with g(i) > ghi
    while (a < b) {
      const std::int64_t m = a + (b - a) / 2;
      if (g(m) > ghi) b = m; else a = m + 1;
    }
    return {primero, a - 1};
  };
  const auto tx = tramo(x0, exf, ex >= 0, v.x0 - radio, v.x1 - 1 + radio);
  const auto ty = tramo(y0, eyf, ey >= 0, v.y0 - radio, v.y1 - 1 + radio);
  const std::int64_t desde = std::max(tx.first, ty.first), hasta = std::min(tx.second, ty.second);
  for (std::int64_t i = desde; i <= hasta; ++i) dab(centro(i, x0, exf), centro(i, y0, eyf));
}

// The 4-connected region of pixels inside `v` that pass `prueba(indice)` (a pure test against
// the seed's value, never against the neighbour a pixel was reached from), walked from the seed
// with an explicit stack: each popped seed is widened into its whole run of the row, every
// pixel of the run is handed once to `marca(indice)`, and the rows above and below get one
// seed per run of unreached passing pixels. A pixel is flagged when pushed, so the stack holds
// at most one entry per pixel, and no pixel is handed over twice. The region is the same as
// a pixel-by-pixel walk's in any order; runs keep the walk along rows, in cache.
template <class Prueba, class Marca>
void recorrer_region(std::uint32_t ancho, std::uint32_t alto, const Ventana& v, std::uint32_t x,
                     std::uint32_t y, Prueba&& prueba, Marca&& marca) {
  const std::int64_t w = ancho;
  enum : std::uint8_t { kEmpujado = 1, kHecho = 2 };
  std::vector<std::uint8_t> estado(static_cast<std::size_t>(std::uint64_t{ancho} * alto), 0);
  std::vector<std::uint64_t> pila;  // (y << 32) | x
  auto indice = [&](std::int64_t px, std::int64_t py) { return static_cast<std::size_t>(py * w + px); };
  if (!prueba(indice(x, y))) return;
  estado[indice(x, y)] = kEmpujado;
  pila.push_back(std::uint64_t{y} << 32 | x);
  while (!pila.empty()) {
    const std::uint64_t e = pila.back();
    pila.pop_back();
    const std::int64_t px = static_cast<std::int64_t>(e & 0xffffffffu);
    const std::int64_t py = static_cast<std::int64_t>(e >> 32);
    if (estado[indice(px, py)] & kHecho) continue;
    // Widen to the whole run; a pixel already done ends it (its run was walked before).
    std::int64_t l = px, r = px;
    while (l - 1 >= v.x0 && !(estado[indice(l - 1, py)] & kHecho) && prueba(indice(l - 1, py))) --l;
    while (r + 1 < v.x1 && !(estado[indice(r + 1, py)] & kHecho) && prueba(indice(r + 1, py))) ++r;
    for (std::int64_t i = l; i <= r; ++i) {
      estado[indice(i, py)] |= kHecho;
      marca(indice(i, py));
    }
    for (const std::int64_t ny : {py - 1, py + 1}) {
      if (ny < v.y0 || ny >= v.y1) continue;
      bool en_tramo = false;
      for (std::int64_t i = l; i <= r; ++i) {
        const std::size_t k = indice(i, ny);
        if (estado[k] != 0 || !prueba(k)) {
          en_tramo = false;
          continue;
        }
        if (!en_tramo) {
          estado[k] = kEmpujado;
          pila.push_back(static_cast<std::uint64_t>(ny) << 32 | static_cast<std::uint64_t>(i));
        }
        en_tramo = true;
      }
    }
  }
}

}  // namespace varnel_paint::interno
