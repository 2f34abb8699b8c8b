/*
 * Rasterizes a text parameter set into a straight-alpha RGBA buffer of ancho × alto, using the
 * embedded font unless font bytes are given. The text is split at '\n'. For each line, the
 * baseline is rounded once and each character's glyph bitmap is composited at the current pen,
 * which then moves by the scaled advance. Lines are spaced by the font's ascender, descender and
 * line gap scaled to the size. Empty text, a zero-area buffer or a font that fails to open all
 * return the fully transparent buffer.
 */
#include "varnel_ops/texto.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "fuente.h"
#include "texto_con_fuente.h"
#include "text/embedded.h"

namespace varnel_ops::texto {
namespace {

namespace vec = varnel_core::vector;

// One coverage value k of colour c composited over a straight-alpha pixel, in f32.
void componer(std::uint8_t* d, std::uint8_t k, const vec::Rgba& c) {
  // The effective opacity is the glyph coverage times the colour's own alpha, both taken to 0–1.
  const float a = static_cast<float>(k) / 255.0f * (static_cast<float>(c[3]) / 255.0f);
  if (a <= 0) return;
  const float da = static_cast<float>(d[3]) / 255.0f;
  // Source-over alpha: a = 0.5 over da = 0.5 gives 0.75.
  const float out = a + da * (1.0f - a);
  if (out <= 0) return;
  for (int i = 0; i < 3; ++i) {
    // Straight alpha, so the blended colour is divided by the result alpha rather than kept
    // premultiplied.
    const float v = (a * static_cast<float>(c[i]) + (1.0f - a) * da * static_cast<float>(d[i])) / out;
    d[i] = base::round_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  }
  d[3] = base::round_cast<std::uint8_t>(std::clamp(out * 255.0f, 0.0f, 255.0f));
}

}  // namespace

std::vector<std::uint8_t> rasterizar_texto(const vec::ParamsTexto& p, std::uint32_t ancho, std::uint32_t alto) {
  // Default entry point, using the embedded font's bytes.
  return rasterizar_texto_con(p, ancho, alto, text::embedded::inter_regular());
}

std::vector<std::uint8_t> rasterizar_texto_con(const vec::ParamsTexto& p, std::uint32_t ancho, std::uint32_t alto,
                                               std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(ancho) * alto * 4, 0);
  if (p.texto.empty() || buf.empty()) return buf;
  const std::optional<fuente::Cara> cara = fuente::Cara::abrir(bytes);
  if (!cara) return buf;

  // NaN would pass a plain clamp; it draws at the smallest size.
  const float tam = std::isnan(p.tamano) ? 4.0f : std::clamp(p.tamano, 4.0f, 512.0f);
  const std::uint32_t upem = cara->unidades_por_em();
  // Font units to pixels; a units-per-em of 0 is treated as 1 so the scale stays finite.
  const float s = tam / static_cast<float>(upem == 0 ? 1 : upem);
  // The first baseline lies one scaled ascender below p.y, so p.y marks the top of the first line.
  float base = static_cast<float>(p.y) + static_cast<float>(cara->ascendente()) * s;
  // The line pitch is the scaled combination of ascender, descender and line gap, added to the
  // baseline after each line.
  const float paso =
      static_cast<float>(cara->ascendente() - cara->descendente() + cara->interlineado()) * s;

  const std::int64_t w = ancho, h = alto;
  std::string_view resto = p.texto;
  while (true) {
    const std::size_t fin = resto.find('\n');
    const std::string_view linea = resto.substr(0, fin);
    // Rounded once per line, so every glyph on a line shares one integer baseline.
    const std::int32_t fila = base::round_cast<std::int32_t>(base);
    float pen = static_cast<float>(p.x);
    for (char32_t c : fuente::caracteres(linea)) {
      const std::uint32_t g = cara->glifo(c);
      const std::optional<fuente::Bitmap> bm = cara->rasterizar(g, tam);
      if (bm && bm->ancho >= 1 && bm->alto >= 1) {
        // 64-bit arithmetic keeps pen and offset sums from overflowing before the bounds checks.
        const std::int64_t izq = std::int64_t{base::round_cast<std::int32_t>(pen)} + bm->xmin;
        // Treats ymin + alto as the glyph top above the baseline and turns it into a downward
        // canvas row.
        const std::int64_t arriba = std::int64_t{fila} - (std::int64_t{bm->ymin} + bm->alto);
        for (std::uint32_t r = 0; r < bm->alto; ++r) {
          const std::int64_t y = arriba + r;
          // Rows and columns off the canvas are skipped one pixel at a time, so glyphs partly
          // outside still draw their visible part.
          if (y < 0 || y >= h) continue;
          for (std::uint32_t col = 0; col < bm->ancho; ++col) {
            const std::int64_t x = izq + col;
            const std::uint8_t k = bm->cobertura[static_cast<std::size_t>(r) * bm->ancho + col];
            if (k == 0 || x < 0 || x >= w) continue;
            componer(buf.data() + (static_cast<std::size_t>(y) * ancho + static_cast<std::size_t>(x)) * 4, k, p.color);
          }
        }
      }
      // The pen moves even when no bitmap was drawn, as for a space; an unknown advance counts as
      // 0, and the pen stays unrounded across glyphs.
      pen += cara->avance(g).value_or(0.0f) * s;
    }
    base += paso;
    // A trailing '\n' yields one more, empty line before the loop ends.
    if (fin == std::string_view::npos) break;
    resto.remove_prefix(fin + 1);
  }
  return buf;
}

}  // namespace varnel_ops::texto
