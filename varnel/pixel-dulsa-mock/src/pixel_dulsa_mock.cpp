/*
 * Carries out each pixel operation of ProveedorMock deterministically on RGBA images of four bytes
 * per pixel. aplicar dispatches on the variant held by OpPixel. Generar draws from its prompt and
 * ignores any input. Every other operation needs an input whose byte count equals width × height ×
 * 4, checked before any pass indexes pixels. segmentar, inpaint, restyle and profundidad rewrite
 * the image in place, while generar and escalar allocate a new one and refuse results above
 * kBytesMaximos. Prompt and style keys come from fnv1a64, so equal text gives equal output.
 */
#include "pixel_dulsa_mock/pixel_dulsa_mock.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pixel_dulsa_mock {

namespace pdc = pixel_dulsa_core;
using pdc::Imagen;
using pdc::OpPixel;

namespace {

// Results must fit a 32-bit byte count; larger ones would exhaust memory.
constexpr std::uint64_t kBytesMaximos = 0xFFFFFFFFull;

std::uint8_t a_byte(float v) {
  // Clamp, then truncate toward zero; NaN becomes 0.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

// Like a_byte but rounds to nearest with halves away from zero, so 127.5 gives 128.
std::uint8_t redondear_byte(float v) {
  if (!(v > 0.0f)) return 0;
  const float r = std::round(v);
  return r >= 255.0f ? 255 : static_cast<std::uint8_t>(r);
}

void segmentar(Imagen& img) {
  if (img.ancho == 0 || img.alto == 0) return;
  // Signed 64-bit so dx and dy can be negative. Radius and centre are whole numbers: 9 × 9 gives r
  // = 3 and centre (4, 4), so (7, 5) is at squared distance 10 > 9 and cleared.
  const std::int64_t r = std::min(img.ancho, img.alto) / 3;
  const std::int64_t cx = img.ancho / 2;
  const std::int64_t cy = img.alto / 2;
  // Starts at the alpha byte of the first pixel and steps by 4, so colour bytes are never touched.
  std::size_t i = 3;
  for (std::int64_t y = 0; y < img.alto; ++y) {
    for (std::int64_t x = 0; x < img.ancho; ++x, i += 4) {
      const std::int64_t dx = x - cx;
      const std::int64_t dy = y - cy;
      img.bytes[i] = dx * dx + dy * dy <= r * r ? 255 : 0;
    }
  }
}

void inpaint(Imagen& img) {
  std::uint64_t suma[3] = {0, 0, 0};
  std::uint64_t cuenta = 0;
  for (std::size_t i = 0; i + 3 < img.bytes.size(); i += 4) {
    // Any nonzero alpha counts as known, partly transparent pixels included; only alpha 0 is
    // filled.
    if (img.bytes[i + 3] == 0) continue;
    for (int c = 0; c < 3; ++c) suma[c] += img.bytes[i + c];
    ++cuenta;
  }
  // With no visible pixel there is no mean, so the image is returned unchanged.
  if (cuenta == 0) return;
  std::uint8_t media[3];
  // Integer division floors: visible pixels 1,0,0 and 2,0,9 give the mean 1,0,4.
  for (int c = 0; c < 3; ++c) media[c] = static_cast<std::uint8_t>(suma[c] / cuenta);
  for (std::size_t i = 0; i + 3 < img.bytes.size(); i += 4) {
    if (img.bytes[i + 3] != 0) continue;
    img.bytes[i] = media[0];
    img.bytes[i + 1] = media[1];
    img.bytes[i + 2] = media[2];
    // Filled pixels become fully opaque.
    img.bytes[i + 3] = 255;
  }
}

// Maps the hue position t, wrapped once into [0, 1], to one channel value between p and q using
// the usual HSL piecewise ramp.
float canal_hsl(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 1.0f / 2.0f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

std::uint8_t canal_a_byte(float v) { return redondear_byte(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

void restyle(Imagen& img, std::string_view estilo) {
  // The hash as a float (nearest), scaled by 2^-64 (exact), keeps only its fraction.
  const float s = std::fmod(static_cast<float>(fnv1a64(estilo)) * 0x1p-64f, 1.0f);
  // Each pixel goes from RGB to HSL, has its hue moved by s, and comes back; alpha is never read
  // or written.
  for (std::size_t i = 0; i + 3 < img.bytes.size(); i += 4) {
    const float r = img.bytes[i] / 255.0f;
    const float g = img.bytes[i + 1] / 255.0f;
    const float b = img.bytes[i + 2] / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    const float l = (max + min) / 2.0f;
    float h = s;
    float sat = 0.0f;
    // A d near zero means a grey with no hue, which keeps saturation 0.
    if (std::fabs(d) >= 1e-6f) {
      float h0;
      if (std::fabs(max - r) < 1e-6f) {
        // Hue is measured in sixths from the largest channel; the +6 keeps a red-dominant hue
        // non-negative when blue exceeds green.
        h0 = (g - b) / d + (g < b ? 6.0f : 0.0f);
      } else if (std::fabs(max - g) < 1e-6f) {
        h0 = (b - r) / d + 2.0f;
      } else {
        h0 = (r - g) / d + 4.0f;
      }
      h = h0 / 6.0f + s;
      sat = l < 0.5f ? d / (max + min) : d / (2.0f - max - min);
    }
    h = std::fmod(h, 1.0f);
    if (h < 0.0f) h += 1.0f;
    // Greys are written back from lightness alone, which reproduces the input value, so a style
    // never tints them. Example: 77,77,77 gives l = 77/255 and returns 77.
    if (std::fabs(sat) < 1e-6f) {
      const std::uint8_t gris = redondear_byte(std::min(l, 1.0f) * 255.0f);
      img.bytes[i] = img.bytes[i + 1] = img.bytes[i + 2] = gris;
      continue;
    }
    // Standard HSL to RGB: q and p bound the channel range, and the three channels sit a third of
    // a turn apart.
    const float q = l < 0.5f ? l * (1.0f + sat) : l + sat - l * sat;
    const float p = 2.0f * l - q;
    img.bytes[i] = canal_a_byte(canal_hsl(p, q, h + 1.0f / 3.0f));
    img.bytes[i + 1] = canal_a_byte(canal_hsl(p, q, h));
    img.bytes[i + 2] = canal_a_byte(canal_hsl(p, q, h - 1.0f / 3.0f));
  }
}

pdc::Error demasiado_grande(const char* op, std::uint64_t ancho, std::uint64_t alto) {
  return pdc::Error::Backend{std::string(op) + ": una imagen de " + std::to_string(ancho) + "×" +
                             std::to_string(alto) + " no cabe en 4 GiB"};
}

std::expected<Imagen, pdc::Error> generar(const OpPixel::Generar& g) {
  // Computed in 64 bits so 65536 × 65536 × 4 = 2^34 does not wrap before the comparison.
  const std::uint64_t total = std::uint64_t{g.ancho} * g.alto * 4;
  if (total > kBytesMaximos) return std::unexpected(demasiado_grande("generar", g.ancho, g.alto));
  Imagen img{std::vector<std::uint8_t>(total), g.ancho, g.alto};
  // Only the low 32 bits of the prompt hash are kept; their three lowest bytes set the colour at
  // the top-left corner.
  const std::uint32_t k = static_cast<std::uint32_t>(fnv1a64(g.prompt));
  const float k0 = static_cast<float>(k & 0xFF);
  const float k1 = static_cast<float>((k >> 8) & 0xFF);
  const float k2 = static_cast<float>((k >> 16) & 0xFF);
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < g.alto; ++y) {
    // A single row or column uses 0 instead of dividing by zero.
    const float v = g.alto < 2 ? 0.0f : static_cast<float>(y) / static_cast<float>(g.alto - 1);
    for (std::uint32_t x = 0; x < g.ancho; ++x, i += 4) {
      const float u = g.ancho < 2 ? 0.0f : static_cast<float>(x) / static_cast<float>(g.ancho - 1);
      // Each channel blends from its key byte at 0 to 255 at 1: red across, green down, blue along
      // the diagonal. Example with k2 = 65 on 2 × 2, pixel (1, 0): w = 0.5, so blue = 127.5 + 32.5
      // = 160.
      const float w = std::min(1.0f, (u + v) / 2.0f);
      img.bytes[i] = a_byte(u * 255.0f + (1.0f - u) * k0);
      img.bytes[i + 1] = a_byte(v * 255.0f + (1.0f - v) * k1);
      img.bytes[i + 2] = a_byte(w * 255.0f + (1.0f - w) * k2);
      img.bytes[i + 3] = 255;
    }
  }
  return img;
}

std::expected<Imagen, pdc::Error> escalar(const Imagen& img, std::uint32_t factor) {
  // A factor of 0 copies the image at its own size.
  const std::uint64_t f = factor == 0 ? 1 : factor;
  const std::uint64_t ancho = img.ancho * f;
  const std::uint64_t alto = img.alto * f;
  if (ancho * alto * 4 > kBytesMaximos) return std::unexpected(demasiado_grande("escalar", ancho, alto));
  Imagen out{std::vector<std::uint8_t>(ancho * alto * 4), static_cast<std::uint32_t>(ancho),
             static_cast<std::uint32_t>(alto)};
  std::size_t o = 0;
  for (std::uint64_t y = 0; y < alto; ++y) {
    // Nearest neighbour: output row y and column x read source row y / f and column x / f, so with
    // factor 3 output columns 3 to 5 all repeat source column 1.
    const std::uint8_t* fila = img.bytes.data() + (y / f) * img.ancho * 4;
    for (std::uint64_t x = 0; x < ancho; ++x, o += 4) {
      std::copy_n(fila + (x / f) * 4, 4, out.bytes.data() + o);
    }
  }
  return out;
}

void profundidad(Imagen& img) {
  if (img.ancho == 0 || img.alto == 0) return;
  const float cx = static_cast<float>(img.ancho) / 2.0f;
  const float cy = static_cast<float>(img.alto) / 2.0f;
  // The centre is at half the sides as floats, and d is the distance to a corner, at least 1.
  // Example 2 × 2: centre (1, 1), d = √2; pixel (0, 0) gives 0, (1, 1) gives 255, and (1, 0) gives
  // round(255 × (1 − 1/√2)) = 75.
  const float d = std::max(1.0f, std::sqrt(cx * cx + cy * cy));
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < img.alto; ++y) {
    const float dy = static_cast<float>(y) - cy;
    for (std::uint32_t x = 0; x < img.ancho; ++x, i += 4) {
      const float dx = static_cast<float>(x) - cx;
      const float m = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / d, 0.0f, 1.0f);
      const std::uint8_t gris = redondear_byte(m * 255.0f);
      // Colour is replaced entirely by the grey, and alpha is made opaque.
      img.bytes[i] = img.bytes[i + 1] = img.bytes[i + 2] = gris;
      img.bytes[i + 3] = 255;
    }
  }
}

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes) {
  // The standard 64-bit FNV offset basis and prime; the multiply wraps modulo 2^64 by unsigned
  // arithmetic.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

ProveedorMock::ProveedorMock() : model_{"pixel-dulsa-mock-v0", std::nullopt} {}

std::expected<Imagen, pdc::Error> ProveedorMock::aplicar(const OpPixel& op, std::optional<Imagen> entrada) {
  // Generar ignores entrada, even when one is given.
  if (const auto* g = std::get_if<OpPixel::Generar>(&op.valor)) return generar(*g);
  if (!entrada) return std::unexpected(pdc::Error::SinEntrada{});
  Imagen img = std::move(*entrada);
  // Every pass indexes by the sizes, so an image built around nueva is checked here.
  const std::uint64_t esperado = std::uint64_t{img.ancho} * img.alto * 4;
  if (img.bytes.size() != esperado) {
    return std::unexpected(pdc::Error::DimensionInvalida{img.ancho, img.alto, esperado, img.bytes.size()});
  }
  // Generar has returned above, and every index without a case of its own runs profundidad.
  // Escalar returns a new image; the others edit img in place.
  switch (op.valor.index()) {
    case 0: segmentar(img); break;
    case 1: inpaint(img); break;
    case 2: restyle(img, std::get<OpPixel::Restyle>(op.valor).estilo); break;
    case 4: return escalar(img, std::get<OpPixel::Escalar>(op.valor).factor);
    default: profundidad(img); break;
  }
  return img;
}

}  // namespace pixel_dulsa_mock
