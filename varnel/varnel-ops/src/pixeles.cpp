/*
 * Gaussian blur, mirroring, opacity and colour operations, two-layer boolean combining and drop
 * shadows, all on straight RGBA8 buffers of four bytes per pixel in rows of width × 4. A blur
 * radius becomes a sigma, the sigma an odd tap count and normalized weights, and
 * desenfocar_gaussiano runs a separable horizontal-then-vertical pass that sombra reuses for its
 * soft edge. aplicar_transformacion runs only local operations and answers both AI variants with
 * an error naming the model.
 */
#include "varnel_ops/pixeles.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/numeric.h"
#include "varnel_render/pixel.h"

namespace varnel_ops {

namespace {

// Below this combined alpha a union pixel stays fully transparent instead of dividing colour by a
// near-zero alpha.
constexpr float kEpsUnion = 1.1920929e-7f;


std::uint64_t largo_rgba(std::uint32_t ancho, std::uint32_t alto) {
  return std::uint64_t{ancho} * std::uint64_t{alto} * 4;
}

// Samples exp(-d²/2σ²) at integer offsets d from -k/2 to k/2, then divides by the sum so the
// weights add to 1 and a flat image stays flat; with k odd the centre weight sits at index k/2.
std::vector<float> pesos_gaussianos(float sigma) {
  const std::size_t k = taps_gaussianos(sigma);
  const std::ptrdiff_t medio = static_cast<std::ptrdiff_t>(k / 2);
  std::vector<float> w(k);
  double suma = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const double d = static_cast<double>(static_cast<std::ptrdiff_t>(i) - medio);
    const double v = std::exp(-(d * d) / (2.0 * double{sigma} * double{sigma}));
    w[i] = static_cast<float>(v);
    suma += v;
  }
  for (float& v : w) v = static_cast<float>(v / suma);
  return w;
}

}  // namespace

// Sigma is half the radius, e.g. radius 4 gives 2; a zero, negative or non-finite radius falls
// back to 0.8.
float sigma_de_radio(float radio) {
  if (!std::isfinite(radio)) return 0.8f;
  const float s = std::max(radio * 0.5f, 0.0f);
  return s == 0.0f ? 0.8f : s;
}

// The count grows by about 2 for each 0.3 of sigma above 0.8, at least 3, made odd by the final
// |1: sigma 0.8 gives 3, 1.0 gives 4.33 → 5, 2.0 gives 11. A non-finite sigma counts as 0, and any
// raw value at or past kTapsMaximos, infinity included, returns kTapsMaximos.
std::size_t taps_gaussianos(float sigma) {
  if (!std::isfinite(sigma)) sigma = 0.0f;
  const float bruto = std::max(2.0f * ((sigma - 0.8f) / 0.3f + 1.0f) + 1.0f, 3.0f);
  if (!(bruto < static_cast<float>(kTapsMaximos))) return kTapsMaximos;
  return static_cast<std::size_t>(bruto) | 1u;
}

Bytes desenfocar_gaussiano(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto,
                           float sigma) {
  if (!std::isfinite(sigma) || sigma <= 0.0f) sigma = 0.8f;
  Bytes salida(rgba.size());
  // A zero dimension or a buffer of the wrong length returns the output buffer as created, with
  // nothing blurred into it, rather than an error.
  if (ancho == 0 || alto == 0 || rgba.size() != largo_rgba(ancho, alto)) return salida;
  const std::vector<float> w = pesos_gaussianos(sigma);
  const std::size_t k = w.size();
  const std::ptrdiff_t medio = static_cast<std::ptrdiff_t>(k / 2);
  const std::size_t fila = std::size_t{ancho} * 4;
  const std::ptrdiff_t ultima_x = static_cast<std::ptrdiff_t>(ancho) - 1;
  const std::ptrdiff_t ultima_y = static_cast<std::ptrdiff_t>(alto) - 1;

  // Horizontally blurred rows are kept in a ring of k slots: the rows one output
  // row needs are at most k consecutive source rows.
  std::vector<float> anillo(std::min<std::size_t>(k, alto) * fila);
  // Which source row each slot holds, -1 for none; row y lives in slot y % slots. With alto below
  // k every row has its own slot, so nothing is evicted.
  std::vector<std::ptrdiff_t> en_ranura(std::min<std::size_t>(k, alto), -1);
  // Returns the horizontally blurred row y as floats, computing it only when its slot holds
  // another row; columns past either edge are clamped, repeating the border pixel.
  const auto fila_horizontal = [&](std::ptrdiff_t y) -> const float* {
    const std::size_t ranura = static_cast<std::size_t>(y) % en_ranura.size();
    float* destino = anillo.data() + ranura * fila;
    if (en_ranura[ranura] == y) return destino;
    en_ranura[ranura] = y;
    const std::uint8_t* origen = rgba.data() + static_cast<std::size_t>(y) * fila;
    for (std::ptrdiff_t x = 0; x <= ultima_x; ++x) {
      float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
      for (std::size_t j = 0; j < k; ++j) {
        const std::ptrdiff_t sx = std::clamp(x + static_cast<std::ptrdiff_t>(j) - medio, std::ptrdiff_t{0}, ultima_x);
        const std::uint8_t* p = origen + sx * 4;
        a0 += w[j] * p[0];
        a1 += w[j] * p[1];
        a2 += w[j] * p[2];
        a3 += w[j] * p[3];
      }
      float* d = destino + x * 4;
      d[0] = a0;
      d[1] = a1;
      d[2] = a2;
      d[3] = a3;
    }
    return destino;
  };

  std::vector<float> acumulado(fila);
  std::vector<const float*> filas(k);
  // All k row pointers are fetched before any is read: the clamped rows y-k/2..y+k/2 span at most
  // k consecutive indices, so they sit in distinct slots and none overwrites another within one
  // output row.
  for (std::ptrdiff_t y = 0; y <= ultima_y; ++y) {
    std::fill(acumulado.begin(), acumulado.end(), 0.0f);
    for (std::size_t j = 0; j < k; ++j) {
      filas[j] = fila_horizontal(std::clamp(y + static_cast<std::ptrdiff_t>(j) - medio, std::ptrdiff_t{0}, ultima_y));
    }
    for (std::size_t j = 0; j < k; ++j) {
      const float peso = w[j];
      const float* h = filas[j];
      for (std::size_t i = 0; i < fila; ++i) acumulado[i] += peso * h[i];
    }
    std::uint8_t* d = salida.data() + static_cast<std::size_t>(y) * fila;
    for (std::size_t i = 0; i < fila; ++i) d[i] = base::to_u8(acumulado[i]);
  }
  return salida;
}

std::expected<Bytes, Error> aplicar_op_local(const OpLocal& op, std::span<const std::uint8_t> rgba,
                                             std::uint32_t ancho, std::uint32_t alto) {
  const std::uint64_t esperado = largo_rgba(ancho, alto);
  // Unlike desenfocar_gaussiano, a length mismatch is an error here; a zero-area canvas with an
  // empty buffer returns an empty result.
  if (rgba.size() != esperado) {
    return std::unexpected(Error::TamanoBuffer{static_cast<std::size_t>(esperado), rgba.size()});
  }
  if (esperado == 0) return Bytes{};
  if (const auto* b = std::get_if<OpLocal::Blur>(&op)) {
    return desenfocar_gaussiano(rgba, ancho, alto, sigma_de_radio(b->radio));
  }
  if (std::holds_alternative<OpLocal::EspejarHorizontal>(op)) {
    Bytes salida(rgba.size());
    const std::size_t fila = std::size_t{ancho} * 4;
    for (std::size_t y = 0; y < alto; ++y) {
      const std::uint8_t* o = rgba.data() + y * fila;
      std::uint8_t* d = salida.data() + y * fila;
      // Output pixel x takes source pixel ancho-1-x, so in a width-4 row pixel 0 gets pixel 3;
      // alpha moves with its colour.
      for (std::size_t x = 0; x < ancho; ++x) std::copy_n(o + (ancho - 1 - x) * 4, 4, d + x * 4);
    }
    return salida;
  }
  if (std::holds_alternative<OpLocal::EspejarVertical>(op)) {
    Bytes salida(rgba.size());
    const std::size_t fila = std::size_t{ancho} * 4;
    for (std::size_t y = 0; y < alto; ++y) {
      std::copy_n(rgba.data() + (alto - 1 - y) * fila, fila, salida.data() + y * fila);
    }
    return salida;
  }
  Bytes salida(rgba.begin(), rgba.end());
  if (const auto* o = std::get_if<OpLocal::Opacidad>(&op)) {
    // Built once for all 256 alpha values: alpha a becomes unit_to_u8(a/255 × factor). Only every
    // fourth byte, the alpha, is rewritten.
    std::array<std::uint8_t, 256> tabla;
    for (int a = 0; a < 256; ++a) {
      tabla[static_cast<std::size_t>(a)] = base::unit_to_u8(static_cast<float>(a) / 255.0f * o->factor);
    }
    for (std::size_t i = 3; i < salida.size(); i += 4) salida[i] = tabla[salida[i]];
    return salida;
  }
  // The colour operations: the same f32 formulas as the compositor's adjustment
  // kernel, whose tables and HSL round trip this reuses.
  varnel_render::pixel::ajustar_rgb_inplace(salida, op);
  return salida;
}

std::expected<Bytes, Error> aplicar_transformacion(const TransformacionPixel& t, std::span<const std::uint8_t> rgba,
                                                   std::uint32_t ancho, std::uint32_t alto) {
  if (const auto* l = std::get_if<TransformacionPixel::Local>(&t)) return aplicar_op_local(l->op, rgba, ancho, alto);
  // Ia and IaAtestada both fail with IaNoLocal carrying their model.
  if (const auto* ia = std::get_if<TransformacionPixel::Ia>(&t)) return std::unexpected(Error::IaNoLocal{ia->modelo});
  return std::unexpected(Error::IaNoLocal{std::get<TransformacionPixel::IaAtestada>(t).modelo});
}

Bytes booleano(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, OpBooleano op) {
  // Only whole pixels present in both inputs are combined; trailing bytes of the longer one are
  // dropped.
  const std::size_t n = std::min(a.size(), b.size()) / 4 * 4;
  Bytes salida(n);
  for (std::size_t i = 0; i < n; i += 4) {
    const float aa = static_cast<float>(a[i + 3]) / 255.0f;
    const float ab = static_cast<float>(b[i + 3]) / 255.0f;
    std::uint8_t* d = salida.data() + i;
    switch (op) {
      case OpBooleano::Union: {
        // a over b: alpha is aa + ab(1 − aa) and colour the alpha-weighted mix divided by it. With
        // aa 0.5 and ab 1, alpha is 1 and each channel is half a, half b.
        const float alfa = aa + ab * (1.0f - aa);
        if (alfa <= kEpsUnion) break;  // stays (0, 0, 0, 0)
        for (std::size_t c = 0; c < 3; ++c) {
          const float v = (static_cast<float>(b[i + c]) * ab * (1.0f - aa) + static_cast<float>(a[i + c]) * aa) / alfa;
          d[c] = base::to_u8(v);
        }
        d[3] = base::to_u8(alfa * 255.0f);
        break;
      }
      case OpBooleano::Interseccion:
      case OpBooleano::Diferencia: {
        // Colour is always a's and only alpha changes: with aa 1 and ab 0.25, intersection gives
        // 0.25 and difference 0.75 before scaling to 255.
        const float alfa = op == OpBooleano::Interseccion ? aa * ab : aa * (1.0f - ab);
        std::copy_n(a.data() + i, 3, d);
        d[3] = base::to_u8(alfa * 255.0f);
        break;
      }
    }
  }
  return salida;
}

std::expected<Bytes, Error> sombra(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto,
                                   std::int32_t dx, std::int32_t dy, float blur, std::array<std::uint8_t, 4> color) {
  const std::uint64_t esperado = largo_rgba(ancho, alto);
  if (rgba.size() != esperado) {
    return std::unexpected(Error::TamanoBuffer{static_cast<std::size_t>(esperado), rgba.size()});
  }
  // Output starts transparent; a pixel whose source, offset by (-dx, -dy), falls outside the
  // canvas stays so. 64-bit coordinates keep the offsets and (sy × w + sx) × 4 from wrapping.
  Bytes salida(rgba.size(), 0);
  const std::int64_t w = ancho, h = alto;
  for (std::int64_t y = 0; y < h; ++y) {
    const std::int64_t sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int64_t sx = x - dx;
      if (sx < 0 || sx >= w) continue;
      const std::uint8_t alfa = rgba[static_cast<std::size_t>((sy * w + sx) * 4 + 3)];
      std::uint8_t* d = salida.data() + (y * w + x) * 4;
      d[0] = color[0];
      d[1] = color[1];
      d[2] = color[2];
      // Shadow alpha is source alpha scaled by the colour's alpha and truncated: 128 × 128 / 255 =
      // 64.
      d[3] = static_cast<std::uint8_t>(unsigned{alfa} * color[3] / 255u);
    }
  }
  // Half the blur value is the sigma, the same mapping sigma_de_radio uses for a positive radius.
  if (std::isfinite(blur) && blur > 0.0f) return desenfocar_gaussiano(salida, ancho, alto, blur * 0.5f);
  return salida;
}

std::array<std::uint8_t, 3> hsl_a_rgb(float h, float s, float l) { return varnel_render::pixel::hsl_a_rgb(h, s, l); }

}  // namespace varnel_ops
