/*
 * Builds and edits per-pixel selection masks, one byte per pixel stored row by row for a canvas of
 * ancho × alto. Rectangles are clipped to the canvas and filled with 255. A new mask is combined
 * with the current selection in a mode picked from the alt and shift keys. A mask can be measured
 * for its pixel count and bounding box, inverted, or turned into a four-byte-per-pixel tint
 * overlay. Finally, a mask's coverage can be used to clear, fill or scale the alpha of an RGBA
 * image, each working on a copy.
 */
#include "varnel_ops/seleccion.h"

#include <algorithm>
#include <cstring>

#include "varnel_paint/mascara.h"

namespace varnel_ops {

ModoSeleccion modo_de_teclas(bool alt, bool shift) {
  // Alt counts 2 and shift counts 1, giving 0–3; alt without shift yields the enumerator whose
  // value is 2, so this depends on the enum's numbering.
  return static_cast<ModoSeleccion>(2 * static_cast<int>(alt) + static_cast<int>(shift));
}

std::string_view sufijo_modo(ModoSeleccion modo) {
  switch (modo) {
    case ModoSeleccion::Reemplazar: return "";
    case ModoSeleccion::Sumar: return " (+)";
    case ModoSeleccion::Restar: return " (−)";
    case ModoSeleccion::Intersecar: return " (∩)";
  }
  // Reached only for a value outside the four enumerators, such as one cast from an out-of-range
  // integer.
  return "";
}

Rectangulo recortar_a_lienzo(const Rectangulo& r, std::uint32_t ancho, std::uint32_t alto) {
  // Each coordinate is clamped on its own and corners are never reordered; {5, 5, 300, 50} on a
  // 200 × 100 canvas becomes {5, 5, 200, 50}.
  return {std::min(r.x0, ancho), std::min(r.y0, alto), std::min(r.x1, ancho), std::min(r.y1, alto)};
}

bool rect_usable(const Rectangulo& r, std::uint32_t ancho, std::uint32_t alto) {
  // False whenever x0 ≥ ancho or y0 ≥ alto, because the far edge is clamped to at most the canvas
  // size first.
  return r.x0 < std::min(r.x1, ancho) && r.y0 < std::min(r.y1, alto);
}

Bytes mascara_de_rect(const Rectangulo& r, std::uint32_t ancho, std::uint32_t alto) {
  Bytes m(std::size_t{ancho} * alto, 0);
  const std::uint32_t x1 = std::min(ancho, r.x1), y1 = std::min(alto, r.y1);
  // An empty horizontal span returns the all-zero mask; an empty vertical span needs no check,
  // since the row loop then never runs.
  if (r.x0 >= x1) return m;
  for (std::uint32_t y = r.y0; y < y1; ++y) {
    // Each row fills x1 − x0 bytes starting at the row's x0; {2, 1, 5, 3} on width 10 sets bytes
    // 12–14 and 22–24.
    std::fill_n(m.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * ancho + r.x0), x1 - r.x0, 255);
  }
  return m;
}

Bytes combinar_seleccion(std::optional<Bytes> actual, Bytes nueva, ModoSeleccion modo, std::uint32_t ancho,
                         std::uint32_t alto) {
  // Replacing ignores the current selection entirely, present or not.
  if (modo == ModoSeleccion::Reemplazar) return nueva;
  // With no current selection, an all-zero mask of canvas size stands in, and the mode's numeric
  // value is passed through as a byte.
  const Bytes a = actual ? std::move(*actual) : Bytes(std::size_t{ancho} * alto, 0);
  return varnel_paint::combinar_mascaras(a, nueva, static_cast<std::uint8_t>(modo));
}

Medida medir_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho, std::uint32_t alto) {
  Medida m;
  // Counts every non-zero byte in the span, including bytes past the last full row that the box
  // scan skips.
  m.cuenta = static_cast<std::size_t>(std::count_if(mascara.begin(), mascara.end(), [](std::uint8_t b) { return b != 0; }));
  // The box starts inverted (min at the far edge, max at 0), so the first non-zero row sets it.
  std::uint32_t x0 = ancho, y0 = alto, x1 = 0, y1 = 0;
  // Only complete rows present in the span are scanned; a zero width yields no rows instead of
  // dividing by zero.
  const std::size_t filas = ancho == 0 ? 0 : std::min<std::size_t>(alto, mascara.size() / ancho);
  for (std::size_t y = 0; y < filas; ++y) {
    const std::uint8_t* fila = mascara.data() + y * ancho;
    const std::uint8_t* fin = fila + ancho;
    const std::uint8_t* primero = std::find_if(fila, fin, [](std::uint8_t b) { return b != 0; });
    if (primero == fin) continue;
    // Scanning back from the row end cannot pass primero, since that byte is known to be non-zero.
    const std::uint8_t* ultimo = fin;
    while (*(ultimo - 1) == 0) --ultimo;
    x0 = std::min(x0, static_cast<std::uint32_t>(primero - fila));
    x1 = std::max(x1, static_cast<std::uint32_t>(ultimo - fila));
    y0 = std::min(y0, static_cast<std::uint32_t>(y));
    // Rows are visited in ascending order, so the last hit row + 1 is the half-open bottom edge.
    y1 = static_cast<std::uint32_t>(y + 1);
  }
  // x0 < x1 holds only if some row had a non-zero byte; an empty mask leaves caja as it was
  // default-constructed.
  if (x0 < x1) m.caja = Rectangulo{x0, y0, x1, y1};
  return m;
}

Bytes invertir_mascara(std::span<const std::uint8_t> mascara) {
  Bytes r(mascara.size());
  // Partial coverage flips too: 100 becomes 155, and 0 and 255 swap.
  std::transform(mascara.begin(), mascara.end(), r.begin(), [](std::uint8_t m) { return static_cast<std::uint8_t>(255 - m); });
  return r;
}

Bytes overlay_de_mascara(std::span<const std::uint8_t> mascara) {
  Bytes r(mascara.size() * 4, 0);
  static constexpr std::uint8_t kTinte[4] = {40, 180, 255, 90};
  for (std::size_t i = 0; i < mascara.size(); ++i) {
    // Bytes of 128 or more get the four tint bytes; all other pixels stay zero.
    if (mascara[i] >= 128) std::memcpy(r.data() + i * 4, kTinte, 4);
  }
  return r;
}

namespace {

// Runs `pixel(p, m)` on each pixel of a copy of `rgba` whose coverage m is not 0; the copy, and how
// many pixels `pixel` answered it changed.
template <class Pixel>
std::pair<Bytes, std::size_t> por_cobertura(std::span<const std::uint8_t> rgba, std::span<const std::uint8_t> cobertura,
                                            Pixel pixel) {
  // Works on a copy, so the input span is left untouched.
  Bytes r(rgba.begin(), rgba.end());
  std::size_t cambiados = 0;
  // Stops at whichever is shorter, the whole RGBA pixels or the coverage bytes.
  const std::size_t n = std::min(rgba.size() / 4, cobertura.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned m = cobertura[i];
    if (m == 0) continue;
    if (pixel(r.data() + i * 4, m)) ++cambiados;
  }
  return {std::move(r), cambiados};
}

}  // namespace

std::pair<Bytes, std::size_t> limpiar_por_cobertura(std::span<const std::uint8_t> rgba,
                                                    std::span<const std::uint8_t> cobertura) {
  return por_cobertura(rgba, cobertura, [](std::uint8_t* p, unsigned m) {
    std::uint8_t& a = p[3];
    const std::uint8_t antes = a;
    // Full coverage clears alpha exactly; otherwise alpha is scaled by (255 − m)/255 and
    // truncated, e.g. a = 200, m = 128 gives 200·127/255 = 99.
    a = m == 255 ? 0 : static_cast<std::uint8_t>(unsigned{a} * (255 - m) / 255);
    // Pixels already at alpha 0, or too faint to change, are not counted.
    return a != antes;
  });
}

std::pair<Bytes, std::size_t> rellenar_por_cobertura(std::span<const std::uint8_t> rgba,
                                                     std::span<const std::uint8_t> cobertura, Rgba color) {
  return por_cobertura(rgba, cobertura, [&color](std::uint8_t* p, unsigned m) {
    bool cambio = false;
    for (std::size_t c = 0; c < 4; ++c) {
      // Each channel, alpha included, is a truncated blend weighted by m; with m = 128, colour 255
      // over 0 gives 128.
      const auto v = m == 255 ? color[c] : static_cast<std::uint8_t>((m * color[c] + (255 - m) * p[c]) / 255);
      cambio |= v != p[c];
      p[c] = v;
    }
    return cambio;
  });
}

std::string etiqueta_color_activo(const std::optional<Rgba>& color) {
  // No active colour is labelled with this fixed word instead of a hex code.
  if (!color) return "gris";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string t = "#";
  // Only the first three channels are written, high nibble first, so alpha is ignored; {255, 0,
  // 16, x} gives "#FF0010".
  for (std::size_t c = 0; c < 3; ++c) {
    t += kHex[(*color)[c] >> 4];
    t += kHex[(*color)[c] & 15];
  }
  return t;
}

Bytes aplicar_mascara_a_alfa(std::span<const std::uint8_t> rgba, std::span<const std::uint8_t> mascara) {
  Bytes r(rgba.begin(), rgba.end());
  const std::size_t n = std::min(mascara.size(), rgba.size() / 4);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t& a = r[i * 4 + 3];
    // Alpha is multiplied by mask/255 with truncation; pixels past the mask's length keep their
    // alpha.
    a = static_cast<std::uint8_t>(unsigned{mascara[i]} * a / 255);
  }
  return r;
}

}  // namespace varnel_ops
