// Bucket fill, magic wands, linear gradient, moved pixels, free transform, solid buffer.
#include <cmath>
#include <cstring>
#include <vector>

#include "interno.h"

namespace varnel_paint {

using interno::Ventana;
using interno::recorrer_region;

namespace {

// Sum of absolute differences over all four RGBA channels, from 0 to 1020. For example,
// (10,20,30,255) against (12,20,25,255) gives 7.
inline std::uint32_t diferencia(const std::uint8_t* p, const std::uint8_t* s) {
  std::uint32_t suma = 0;
  for (int c = 0; c < 4; ++c) suma += static_cast<std::uint32_t>(p[c] > s[c] ? p[c] - s[c] : s[c] - p[c]);
  return suma;
}

}  // namespace

// Fills the region connected to the seed within the clip with color. Matching reads the unmodified
// input, so earlier writes never extend or cut the region.
Resultado<std::optional<Bytes>> flood_fill(std::span<const std::uint8_t> buffer,
                                           std::uint32_t ancho, std::uint32_t alto,
                                           std::uint32_t x, std::uint32_t y, Rgba color,
                                           std::uint32_t tolerancia, Recorte recorte) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok)
    return std::unexpected(ok.error());
  const Ventana v = interno::ventana(recorte, ancho, alto);
  // A seed outside the clip window returns nullopt.
  if (!v.contiene(x, y)) return std::nullopt;
  const std::uint8_t* entrada = buffer.data();
  const std::size_t semilla = (std::size_t{y} * ancho + x) * 4;
  Bytes salida(buffer.begin(), buffer.end());
  bool cambio = false;
  recorrer_region(
      ancho, alto, v, x, y,
      [&](std::size_t i) { return diferencia(entrada + i * 4, entrada + semilla) <= tolerancia; },
      [&](std::size_t i) {
        std::uint8_t* p = salida.data() + i * 4;
        // Only real changes are counted, so filling a region that already holds color returns
        // nullopt.
        if (std::memcmp(p, color.data(), 4) != 0) {
          std::memcpy(p, color.data(), 4);
          cambio = true;
        }
      });
  if (!cambio) return std::nullopt;
  return salida;
}

// One mask byte per pixel, 255 for each pixel connected to the seed under tolerance. The clip is
// ignored and the whole image is searched.
Resultado<std::optional<Bytes>> flood_mascara(std::span<const std::uint8_t> buffer,
                                              std::uint32_t ancho, std::uint32_t alto,
                                              std::uint32_t x, std::uint32_t y,
                                              std::uint32_t tolerancia) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok)
    return std::unexpected(ok.error());
  // An out-of-range seed gives nullopt.
  if (x >= ancho || y >= alto) return std::nullopt;
  const std::uint8_t* entrada = buffer.data();
  const std::size_t semilla = (std::size_t{y} * ancho + x) * 4;
  Bytes mascara(std::size_t{ancho} * alto, 0);
  recorrer_region(
      ancho, alto, Ventana{0, 0, ancho, alto}, x, y,
      [&](std::size_t i) { return diferencia(entrada + i * 4, entrada + semilla) <= tolerancia; },
      [&](std::size_t i) { mascara[i] = 255; });
  return mascara;
}

// Marks every pixel within tolerance of the seed colour, whether or not it is connected to the
// seed.
Resultado<std::optional<Bytes>> mascara_por_color_global(std::span<const std::uint8_t> buffer,
                                                         std::uint32_t ancho, std::uint32_t alto,
                                                         std::uint32_t x, std::uint32_t y,
                                                         std::uint32_t tolerancia) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok)
    return std::unexpected(ok.error());
  if (x >= ancho || y >= alto) return std::nullopt;
  const std::uint8_t* entrada = buffer.data();
  const std::uint8_t* semilla = entrada + (std::size_t{y} * ancho + x) * 4;
  Bytes mascara(std::size_t{ancho} * alto, 0);
  // i counts pixels, so the input offset is i * 4.
  for (std::size_t i = 0; i < mascara.size(); ++i)
    if (diferencia(entrada + i * 4, semilla) <= tolerancia) mascara[i] = 255;
  return mascara;
}

// Composites color over the buffer, with its alpha scaled by 1 - t. For example, alpha 200 at t =
// 0.5 blends with alpha 100.
Resultado<Bytes> rellenar_gradiente(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                                    std::uint32_t alto, float x0, float y0, float x1, float y1,
                                    Rgba color, Recorte recorte) {
  if (auto ok = interno::exigir_largo(buffer.size(), ancho, alto, 4); !ok)
    return std::unexpected(ok.error());
  Bytes salida(buffer.begin(), buffer.end());
  const Ventana v = interno::ventana(recorte, ancho, alto);
  if (v.vacia()) return salida;
  const interno::Gradiente g(x0, y0, x1, y1);
  const float A = color[3];
  for (std::int64_t y = v.y0; y < v.y1; ++y) {
    for (std::int64_t x = v.x0; x < v.x1; ++x) {
      const float t = g.t(x, y);
      const auto a = base::round_cast<std::uint8_t>((1.0f - t) * A);
      interno::src_over_tabla(salida.data() + static_cast<std::size_t>(y * ancho + x) * 4,
                              color[0], color[1], color[2], a);
    }
  }
  return salida;
}

// Composites origen over a copy of base at offset (dx, dy), dropping source pixels that fall
// outside base.
Resultado<Bytes> blit_alpha_sobre(std::span<const std::uint8_t> base, std::uint32_t ancho,
                                  std::uint32_t alto, std::span<const std::uint8_t> origen,
                                  std::uint32_t ow, std::uint32_t oh, std::int32_t dx,
                                  std::int32_t dy) {
  if (auto ok = interno::exigir_largo(base.size(), ancho, alto, 4); !ok)
    return std::unexpected(ok.error());
  if (auto ok = interno::exigir_largo(origen.size(), ow, oh, 4); !ok)
    return std::unexpected(ok.error());
  Bytes salida(base.begin(), base.end());
  // Source rows i with 0 <= dy + i < alto, columns k with 0 <= dx + k < ancho.
  const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t{dy});
  const std::int64_t i1 = std::min<std::int64_t>(oh, std::int64_t{alto} - dy);
  const std::int64_t k0 = std::max<std::int64_t>(0, -std::int64_t{dx});
  // Example: dx = -2, ow = 5 and ancho = 10 give k = 2..4, drawn at columns 0..2.
  const std::int64_t k1 = std::min<std::int64_t>(ow, std::int64_t{ancho} - dx);
  for (std::int64_t i = i0; i < i1; ++i) {
    for (std::int64_t k = k0; k < k1; ++k) {
      const std::uint8_t* s = origen.data() + static_cast<std::size_t>((i * ow + k) * 4);
      std::uint8_t* p = salida.data() + static_cast<std::size_t>(((dy + i) * ancho + dx + k) * 4);
      interno::src_over_tabla(p, s[0], s[1], s[2], s[3]);
    }
  }
  return salida;
}

// Inverse mapping: each destination pixel centre is moved back through the translation, rotation
// and scale about (cx, cy) and sampled bilinearly. Samples outside the image read as 0.
Bytes transformar_afin(std::span<const std::uint8_t> buffer, std::uint32_t ancho,
                       std::uint32_t alto, double cx, double cy, double sx, double sy,
                       double angulo, double tx, double ty) {
  Bytes salida(buffer.size(), 0);
  const auto necesarios = interno::bytes_imagen(ancho, alto, 4);
  // A size mismatch or zero dimension returns the all-zero buffer rather than an error.
  if (ancho == 0 || alto == 0 || !necesarios || *necesarios != buffer.size()) return salida;
  // Scales smaller in magnitude than 0.001 are raised to ±0.001, keeping their sign, so the
  // divisions below stay finite.
  auto minima = [](double s) { return std::abs(s) < 0.001 ? (s < 0.0 ? -0.001 : 0.001) : s; };
  sx = minima(sx);
  sy = minima(sy);
  const double sen = std::sin(angulo), cos = std::cos(angulo);
  const std::int64_t w = ancho, h = alto;
  const std::uint8_t* entrada = buffer.data();
  auto muestra = [&](std::int64_t x, std::int64_t y, int canal) -> double {
    if (x < 0 || x >= w || y < 0 || y >= h) return 0.0;
    return entrada[static_cast<std::size_t>((y * w + x) * 4 + canal)];
  };
  // x0 + 1 at the top of the i64 range would overflow; such a sample is outside anyway.
  auto siguiente = [](std::int64_t v) {
    return v == std::numeric_limits<std::int64_t>::max() ? std::int64_t{-1} : v + 1;
  };
  for (std::int64_t j = 0; j < h; ++j) {
    for (std::int64_t i = 0; i < w; ++i) {
      const double vx = static_cast<double>(i) + 0.5 - cx - tx;
      const double vy = static_cast<double>(j) + 0.5 - cy - ty;
      // Rotates the offset by -angulo and divides by the scale, which undoes the forward
      // transform.
      const double xs = (cos * vx + sen * vy) / sx + cx - 0.5;
      const double ys = (cos * vy - sen * vx) / sy + cy - 0.5;
      // saturate_cast keeps huge source coordinates inside the int64 range. Such samples then read
      // as 0 through muestra.
      const auto x0 = base::saturate_cast<std::int64_t>(std::floor(xs));
      const auto y0 = base::saturate_cast<std::int64_t>(std::floor(ys));
      const double fx = xs - static_cast<double>(x0), fy = ys - static_cast<double>(y0);
      const std::int64_t x1 = siguiente(x0), y1 = siguiente(y0);
      std::uint8_t* p = salida.data() + static_cast<std::size_t>((j * w + i) * 4);
      for (int c = 0; c < 4; ++c) {
        const double c00 = muestra(x0, y0, c), c10 = muestra(x1, y0, c);
        const double c01 = muestra(x0, y1, c), c11 = muestra(x1, y1, c);
        // Bilinear blend: fx weights the right column and fy the lower row.
        const double v = (1.0 - fy) * (c00 * (1.0 - fx) + c10 * fx) + fy * (c11 * fx + c01 * (1.0 - fx));
        p[c] = base::round_cast<std::uint8_t>(v);
      }
    }
  }
  return salida;
}

// Every pixel gets the same four bytes. An overflowing size or a failed allocation comes back as
// the error.
Resultado<Bytes> buffer_relleno(std::uint32_t ancho, std::uint32_t alto, Rgba color) {
  auto salida = interno::bytes_nuevos(interno::bytes_imagen(ancho, alto, 4));
  if (!salida) return salida;
  for (std::size_t i = 0; i < salida->size(); i += 4) std::memcpy(salida->data() + i, color.data(), 4);
  return salida;
}

}  // namespace varnel_paint
