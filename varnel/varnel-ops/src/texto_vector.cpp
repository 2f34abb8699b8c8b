/*
 * Turns text into vector outlines. For each character the font's contour callbacks drive a
 * GlifoBuilder through the Receptor adapter. The builder maps every glyph-unit point either onto a
 * straight baseline (Recta) or along a guide path flattened to a polyline with cumulative lengths
 * (Guiada), and raises quadratics to cubics before mapping. dibujar gathers one glyph's commands,
 * appends them to the output path and advances the pen that the placement reads. Both entry points
 * return a fixed fill style, with an empty path if the font does not open.
 */
#include "varnel_ops/texto_vector.h"

#include <algorithm>
#include <cmath>

#include "fuente.h"

namespace varnel_ops {
namespace {

namespace vec = varnel_core::vector;

// 2/3 as the f32 that raises a quadratic's control point to a cubic's.
constexpr float kDosTercios = 0.6666667f;

// Forwards each contour callback unchanged to the builder; it holds a reference, so the builder
// must outlive it.
class Receptor final : public fuente::Receptor {
 public:
  explicit Receptor(GlifoBuilder& b) : b_(b) {}
  void mover(float x, float y) override { b_.mover(x, y); }
  void linea(float x, float y) override { b_.linea(x, y); }
  void cuadratica(float qx, float qy, float x, float y) override { b_.cuadratica(qx, qy, x, y); }
  void cubica(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    b_.cubica(c1x, c1y, c2x, c2y, x, y);
  }
  void cerrar() override { b_.cerrar(); }

 private:
  GlifoBuilder& b_;
};

float escala(const fuente::Cara& cara, float tamano) {
  const std::uint32_t upem = cara.unidades_por_em();
  // Units-per-em of 0 is treated as 1 to avoid dividing by zero.
  return tamano / static_cast<float>(upem == 0 ? 1 : upem);
}

// Appends the glyph's outline to the path; the pen advances by the glyph's advance, or by
// 0.3 × size for a character the font does not map.
void dibujar(const fuente::Cara& cara, char32_t c, float tamano, float escala, float& pen, GlifoBuilder& b,
             std::vector<vec::ComandoPath>& path) {
  const std::uint32_t g = cara.glifo(c);
  if (g == 0) {
    pen += 0.3f * tamano;
    return;
  }
  // The builder is reused across glyphs, so its commands are cleared first and only this glyph's
  // commands get appended.
  b.comandos().clear();
  Receptor r(b);
  cara.contorno(g, r);
  path.insert(path.end(), b.comandos().begin(), b.comandos().end());
  // The advance is in font units and is scaled; it is in the same pixel units as the
  // unmapped-glyph step above.
  pen += cara.avance(g).value_or(0.0f) * escala;
}

// The guide as one polyline: 16 points per cubic, Cerrar back to the subpath start.
std::vector<std::pair<float, float>> polilinea(const std::vector<vec::ComandoPath>& guia) {
  std::vector<std::pair<float, float>> p;
  // (cx, cy) is the current point that starts a curve; (sx, sy) is the subpath start that Cerrar
  // returns to.
  float cx = 0, cy = 0, sx = 0, sy = 0;
  for (const vec::ComandoPath& c : guia) {
    if (const auto* m = std::get_if<vec::path::MoverA>(&c)) {
      p.emplace_back(m->x, m->y);
      sx = m->x, sy = m->y;
    } else if (const auto* l = std::get_if<vec::path::LineaA>(&c)) {
      p.emplace_back(l->x, l->y);
    } else if (const auto* k = std::get_if<vec::path::CurvaA>(&c)) {
      for (int i = 1; i <= 16; ++i) {
        // Samples t = 1/16 … 1 only, since the curve's start was already emitted by the previous
        // command.
        const float t = static_cast<float>(i) / 16.0f;
        const float u = 1.0f - t;
        // Cubic Bernstein weights for start, both controls and end.
        const float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
        p.emplace_back(a * cx + b * k->c1x + d * k->c2x + e * k->x, a * cy + b * k->c1y + d * k->c2y + e * k->y);
      }
      // The last sample is replaced by the exact end point so float drift does not carry into the
      // next segment.
      p.back() = {k->x, k->y};
    } else {
      // Cerrar adds a point back at the subpath start, which is (0, 0) if no MoverA came before.
      p.emplace_back(sx, sy);
    }
    if (!p.empty()) cx = p.back().first, cy = p.back().second;
  }
  return p;
}

}  // namespace

std::pair<float, float> GlifoBuilder::mapear(float x, float y) const {
  if (const auto* r = std::get_if<Recta>(&colocacion_)) {
    // The font's y grows upward and the canvas's downward, hence the subtraction; with pen 10 and
    // escala 0.5, x = 100 maps to 60.
    return {r->pen + x * r->escala, r->base - y * r->escala};
  }
  const Guiada& g = std::get<Guiada>(colocacion_);
  // u is the glyph's height above the guide, in pixels.
  const float u = y * g.escala;
  // A guide of fewer than two points has no direction, so every point falls onto x = 0 at its
  // height.
  if (g.puntos.size() < 2) return {0.0f, -u};
  const float total = g.longitudes.back();
  // Distance along the guide is clamped, so anything past the end piles up at the guide's final
  // point.
  const float d = std::clamp(g.pen + x * g.escala, 0.0f, total);
  // A linear scan finds the segment containing d; it stops at the last segment, which then absorbs
  // d = total.
  std::size_t i = 0;
  while (i + 2 < g.puntos.size() && g.longitudes[i + 1] < d) ++i;
  const auto [x0, y0] = g.puntos[i];
  const auto [x1, y1] = g.puntos[i + 1];
  // The 1e-6 floor keeps zero-length segments (repeated points) from dividing by zero.
  const float t = std::clamp((d - g.longitudes[i]) / std::max(g.longitudes[i + 1] - g.longitudes[i], 1e-6f), 0.0f, 1.0f);
  const float px = x0 + t * (x1 - x0), py = y0 + t * (y1 - y0);
  const float largo = std::max(std::hypot(x1 - x0, y1 - y0), 1e-6f);
  const float tx = (x1 - x0) / largo, ty = (y1 - y0) / largo;
  // Offset along the normal (ty, −tx): for a guide running in +x, a positive height moves toward
  // smaller y, upward on the canvas, as in Recta.
  return {px + ty * u, py - tx * u};
}

void GlifoBuilder::mover(float x, float y) {
  const auto [mx, my] = mapear(x, y);
  comandos_.emplace_back(vec::path::MoverA{mx, my});
  // Stores the unmapped glyph-unit point, since cuadratica raises the degree before mapping.
  ultimo_x_ = x, ultimo_y_ = y;
}

void GlifoBuilder::linea(float x, float y) {
  const auto [mx, my] = mapear(x, y);
  comandos_.emplace_back(vec::path::LineaA{mx, my});
  ultimo_x_ = x, ultimo_y_ = y;
}

void GlifoBuilder::cuadratica(float qx, float qy, float x, float y) {
  // Degree elevation: each cubic control lies 2/3 of the way from an end toward q; start (0,0), q
  // (3,3), end (6,0) give (2,2) and (4,2).
  const float c1x = ultimo_x_ + kDosTercios * (qx - ultimo_x_), c1y = ultimo_y_ + kDosTercios * (qy - ultimo_y_);
  const float c2x = x + kDosTercios * (qx - x), c2y = y + kDosTercios * (qy - y);
  // Only the three points are mapped, so along a curved guide the bent glyph curve is
  // approximated.
  cubica(c1x, c1y, c2x, c2y, x, y);
}

void GlifoBuilder::cubica(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const auto [ax, ay] = mapear(c1x, c1y);
  const auto [bx, by] = mapear(c2x, c2y);
  const auto [mx, my] = mapear(x, y);
  comandos_.emplace_back(vec::path::CurvaA{ax, ay, bx, by, mx, my});
  ultimo_x_ = x, ultimo_y_ = y;
}

void GlifoBuilder::cerrar() { comandos_.emplace_back(vec::path::Cerrar{}); }

vec::ParamsVector estilo_texto() {
  vec::ParamsVector v;
  // Dark opaque fill with the non-zero rule and no stroke width.
  v.relleno = vec::Rgba{20, 20, 20, 255};
  v.regla = vec::ReglaRelleno::NoCero;
  v.ancho_trazo = 0;
  return v;
}

vec::ParamsVector texto_a_vector(std::string_view texto, float tamano, std::span<const std::uint8_t> bytes) {
  vec::ParamsVector v = estilo_texto();
  const std::optional<fuente::Cara> cara = fuente::Cara::abrir(bytes);
  // A font that fails to open still yields the style, with an empty path.
  if (!cara) return v;
  const float s = escala(*cara, tamano);
  float pen = 0;
  GlifoBuilder b(GlifoBuilder::Recta{pen, s, tamano});
  for (char32_t c : fuente::caracteres(texto)) dibujar(*cara, c, tamano, s, pen, b, v.path);
  return v;
}

vec::ParamsVector texto_sobre_path(std::string_view texto, float tamano, std::span<const std::uint8_t> bytes,
                                   const std::vector<vec::ComandoPath>& guia) {
  vec::ParamsVector v = estilo_texto();
  const std::vector<std::pair<float, float>> puntos = polilinea(guia);
  std::vector<float> longitudes;
  longitudes.reserve(puntos.size());
  // longitudes[k] is the polyline length from the first point to point k, e.g. points (0,0),
  // (3,4), (3,10) give 0, 5, 11.
  for (std::size_t k = 0; k < puntos.size(); ++k) {
    longitudes.push_back(k == 0 ? 0.0f
                                : longitudes.back() + std::hypot(puntos[k].first - puntos[k - 1].first,
                                                                 puntos[k].second - puntos[k - 1].second));
  }
  const float total = longitudes.empty() ? 0.0f : longitudes.back();
  const std::optional<fuente::Cara> cara = fuente::Cara::abrir(bytes);
  if (!cara) return v;
  const float s = escala(*cara, tamano);
  float pen = 0;
  GlifoBuilder b(GlifoBuilder::Guiada{pen, s, puntos, longitudes});
  for (char32_t c : fuente::caracteres(texto)) {
    // Stops once the pen passes the guide's end; a glyph that begins before the end may still
    // reach past it and be clamped there.
    if (pen > total) break;
    dibujar(*cara, c, tamano, s, pen, b, v.path);
  }
  return v;
}

}  // namespace varnel_ops
