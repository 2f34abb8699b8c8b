// The plain per-pixel compositing formulas. Written for reading, not speed:
// every optimised path is tested against these.
#include <cmath>
#include <cstring>

#include "base/fatal.h"
#include "formulas.h"
#include "varnel_render/fusion.h"

namespace varnel_render {

namespace {

// NaN passes through, since both comparisons are false for it.
float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace

// Blends one channel of source s over backdrop d, leaving alpha out; it serves every mode that
// fundir_buffer_referencia sends here instead of to mezclar_color.
float mezclar_canal(ModoFusion modo, float s, float d) {
  switch (modo) {
    case ModoFusion::Normal: return s;
    case ModoFusion::Multiplicar: return s * d;
    case ModoFusion::Pantalla: return 1.0f - (1.0f - s) * (1.0f - d);
    case ModoFusion::Superponer:
      // Superponer branches on d, while LuzFuerte below uses the same two formulas but branches on
      // s.
      if (d < 0.5f) return 2.0f * s * d;
      return 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
    case ModoFusion::Aclarar: return std::max(s, d);
    case ModoFusion::Oscurecer: return std::min(s, d);
    case ModoFusion::Diferencia: return std::fabs(s - d);
    case ModoFusion::Aditivo: return clamp01(s + d);
    case ModoFusion::SubExpQuemado:
      // Below kEps the quotient would blow up, so the limit value is returned instead of dividing;
      // SobreExpAclarado, LuzViva and Division guard the same way.
      if (s <= kEps) return 0.0f;
      return clamp01(1.0f - (1.0f - d) / s);
    case ModoFusion::SubLinealQuemado: return clamp01(s + d - 1.0f);
    case ModoFusion::SobreExpAclarado:
      if (s >= 1.0f - kEps) return 1.0f;
      return clamp01(d / (1.0f - s));
    case ModoFusion::LuzFuerte:
      if (s < 0.5f) return 2.0f * s * d;
      return 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
    case ModoFusion::LuzSuave: {
      if (s <= 0.5f) return clamp01(d - (1.0f - 2.0f * s) * d * (1.0f - d));
      // The cubic and the square root meet at d = 0.25: ((16·0.25 − 12)·0.25 + 4)·0.25 = 0.5 =
      // √0.25.
      const float g = d <= 0.25f ? ((16.0f * d - 12.0f) * d + 4.0f) * d : std::sqrt(d);
      return clamp01(d + (2.0f * s - 1.0f) * (g - d));
    }
    // Burns with t = 2s below 0.5 and dodges with t = 2s − 1 above; for example, s = 0.75 gives t
    // = 0.5 and returns clamp01(2d).
    case ModoFusion::LuzViva:
      if (s < 0.5f) {
        const float t = 2.0f * s;
        if (t <= kEps) return 0.0f;
        return clamp01(1.0f - (1.0f - d) / t);
      } else {
        const float t = 2.0f * s - 1.0f;
        if (t >= 1.0f - kEps) return 1.0f;
        return clamp01(d / (1.0f - t));
      }
    case ModoFusion::LuzLineal: return clamp01(d + 2.0f * s - 1.0f);
    case ModoFusion::LuzPunto:
      if (s < 0.5f) return std::min(d, 2.0f * s);
      return std::max(d, 2.0f * s - 1.0f);
    // The result is only ever 0 or 1: s = 0.4 and d = 0.6 give 1, and s = 0.4 and d = 0.5 give 0.
    case ModoFusion::MezclaDura: return s + d >= 1.0f ? 1.0f : 0.0f;
    case ModoFusion::Exclusion: return clamp01(s + d - 2.0f * s * d);
    case ModoFusion::Resta: return clamp01(d - s);
    case ModoFusion::Division:
      if (s <= kEps) return 1.0f;
      return clamp01(d / s);
    case ModoFusion::HslTono:
    case ModoFusion::HslSaturacion:
    case ModoFusion::HslColor:
    case ModoFusion::HslLuminosidad: base::fatal("HSL atendido arriba");
    case ModoFusion::ColorMasOscuro:
    case ModoFusion::ColorMasClaro: base::fatal("comparativos atendidos arriba");
    case ModoFusion::Disolver: base::fatal("dissolve atendido en rama propia de fundir_capa");
  }
  // Reached only by a value outside the listed enumerators.
  base::fatal("modo de fusión fuera de rango");
}

// These forward to formulas.h, so callers here run exactly the steps the optimised kernels inline.
float lum(const Rgb& c) { return formulas::lum(c); }
float sat(const Rgb& c) { return formulas::sat(c); }
Rgb clip_color(const Rgb& c) { return formulas::clip_color(c); }
Rgb set_lum(const Rgb& c, float l) { return formulas::set_lum(c, l); }
Rgb set_sat(const Rgb& c, float s) { return formulas::set_sat(c, s); }
Rgb mezclar_color(ModoFusion modo, const Rgb& s, const Rgb& d) { return formulas::mezclar_color(modo, s, d); }
float umbral_dissolve(std::uint64_t semilla, std::uint64_t g) { return formulas::umbral_dissolve(semilla, g); }

// Packs the id's first eight bytes little-endian: bytes[7] is shifted in first and ends highest,
// and bytes[0] lands in the low eight bits.
std::uint64_t semilla_dissolve(const varnel_core::capa::Capa& capa) {
  std::uint64_t semilla = 0;
  for (int i = 7; i >= 0; --i) semilla = (semilla << 8) | capa.id.bytes[static_cast<std::size_t>(i)];
  return semilla;
}

// Region pixels are visited row-major, ancho_region = x1 − x0 to a row. Non-dissolve pixels blend
// to b and then composite over the backdrop. Example: a = 0.5 and da = 1 give oa = 1 and a colour
// of 0.5·b + 0.5·d.
std::vector<float> fundir_buffer_referencia(std::span<float> acc, std::span<const float> fuente,
                                            const varnel_core::capa::Capa& capa,
                                            std::optional<std::span<const std::uint8_t>> mascara,
                                            std::optional<std::span<const float>> clip, const Ventana& region) {
  const std::size_t n = region.pixeles();
  std::vector<float> cov(n, 0.0f);
  const float op = clamp01(capa.opacidad);
  const std::uint32_t ancho_region = region.x1 - region.x0;
  const std::uint64_t semilla = semilla_dissolve(capa);
  for (std::size_t i = 0; i < n; ++i) {
    float* d = &acc[4 * i];
    const float* s = &fuente[4 * i];
    const float m = mascara ? static_cast<float>((*mascara)[i]) / 255.0f : 1.0f;
    const float c = clip ? (*clip)[i] : 1.0f;
    const float a = s[3] * op * m * c;
    if (capa.modo == ModoFusion::Disolver) {
      // The same global index the optimised path builds from g0 + i, so both pick the same pixels.
      const std::uint64_t col = i % ancho_region, fila = i / ancho_region;
      const std::uint64_t g = (region.y0 + fila) * region.ancho + (region.x0 + col);
      if (a > umbral_dissolve(semilla, g)) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 1.0f;
        cov[i] = 1.0f;
      }
      continue;
    }
    cov[i] = a;
    Rgb b;
    // Every mode ordered at or after HslTono, except Disolver (handled above), needs all three
    // channels at once.
    if (capa.modo >= ModoFusion::HslTono) {
      b = mezclar_color(capa.modo, {s[0], s[1], s[2]}, {d[0], d[1], d[2]});
    } else {
      for (int k = 0; k < 3; ++k) b[k] = mezclar_canal(capa.modo, s[k], d[k]);
    }
    const float da = d[3];
    const float oa = (1.0f - a) * da + a;
    // If the output alpha is at most kEps the colour is set to zero instead of dividing by it.
    for (int k = 0; k < 3; ++k) d[k] = oa > kEps ? (b[k] * a + (d[k] * da) * (1.0f - a)) / oa : 0.0f;
    d[3] = oa;
  }
  return cov;
}

}  // namespace varnel_render
