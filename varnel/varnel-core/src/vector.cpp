/*
 * Builds gradients and ready-made vector shapes. Each shape helper turns its geometry into a path
 * of `MoverA`, `LineaA`, `CurvaA` and `Cerrar` commands. Filled shapes get their colour through
 * `relleno_de`, which leaves every other style field at its default. `linea` instead sets a stroke
 * and no fill. Polygons, regular polygons and stars all go through `poligono`.
 */
#include "varnel_core/vector.h"

#include <algorithm>
#include <cmath>

namespace varnel_core::vector {

Gradiente Gradiente::lineal(float x0, float y0, float x1, float y1, Rgba desde, Rgba hasta) {
  // Two-stop gradients put `desde` at offset 0 and `hasta` at offset 1.
  return Lineal{x0, y0, x1, y1, {{0.0f, desde}, {1.0f, hasta}}};
}

Gradiente Gradiente::radial(float cx, float cy, float r, Rgba desde, Rgba hasta) {
  return Radial{cx, cy, r, {{0.0f, desde}, {1.0f, hasta}}};
}

const std::vector<Parada>& Gradiente::paradas() const {
  // Both gradient alternatives have a `paradas` field, so the visitor returns a reference to the
  // one held.
  return std::visit([](const auto& g) -> const std::vector<Parada>& { return g.paradas; },
                    static_cast<const variant&>(*this));
}

namespace {

ParamsVector relleno_de(std::vector<ComandoPath> path, Rgba relleno) {
  ParamsVector p;
  p.path = std::move(path);
  p.relleno = relleno;
  return p;
}

}  // namespace

ParamsVector ParamsVector::rectangulo(float x, float y, float w, float h, Rgba relleno) {
  // Corners in order (x,y), (x+w,y), (x+w,y+h), (x,y+h), then closed.
  return relleno_de({path::MoverA{x, y}, path::LineaA{x + w, y}, path::LineaA{x + w, y + h},
                     path::LineaA{x, y + h}, path::Cerrar{}},
                    relleno);
}

ParamsVector ParamsVector::rect_redondeado(float x, float y, float w, float h, float radio, Rgba relleno) {
  // fmin ignores a NaN operand and fmax turns a NaN chain into 0.
  const float r = std::fmax(std::fmin(std::fmin(radio, w * 0.5f), h * 0.5f), 0.0f);
  const float X1 = x + w;
  const float Y1 = y + h;
  const float m = 0.44771522f * r;  // 1 − 0.5522848 of the radius, from the corner
  // Each edge stops r short of a corner, and a quarter curve whose control points sit m from the
  // corner bridges it to the next edge.
  return relleno_de({path::MoverA{x + r, y},
                     path::LineaA{X1 - r, y},
                     path::CurvaA{X1 - m, y, X1, y + m, X1, y + r},
                     path::LineaA{X1, Y1 - r},
                     path::CurvaA{X1, Y1 - m, X1 - m, Y1, X1 - r, Y1},
                     path::LineaA{x + r, Y1},
                     path::CurvaA{x + m, Y1, x, Y1 - m, x, Y1 - r},
                     path::LineaA{x, y + r},
                     path::CurvaA{x, y + m, x + m, y, x + r, y},
                     path::Cerrar{}},
                    relleno);
}

ParamsVector ParamsVector::elipse(float cx, float cy, float rx, float ry, Rgba relleno) {
  // The usual constant for approximating a quarter circle with one cubic curve; four quarters
  // start and end at the rightmost point (cx + rx, cy).
  const float k = 0.5522848f;
  const float kx = k * rx;
  const float ky = k * ry;
  return relleno_de({path::MoverA{cx + rx, cy},
                     path::CurvaA{cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry},
                     path::CurvaA{cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy},
                     path::CurvaA{cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry},
                     path::CurvaA{cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy},
                     path::Cerrar{}},
                    relleno);
}

ParamsVector ParamsVector::linea(float x0, float y0, float x1, float y1, Rgba trazo, float ancho) {
  ParamsVector p;
  // An open two-point path with a stroke and no `Cerrar`; a width of 0.2 is raised to 0.5.
  p.path = {path::MoverA{x0, y0}, path::LineaA{x1, y1}};
  p.trazo = trazo;
  // A NaN width fails the comparison and becomes the minimum too.
  p.ancho_trazo = ancho > 0.5f ? ancho : 0.5f;
  return p;
}

ParamsVector ParamsVector::poligono(const std::vector<std::pair<float, float>>& puntos, Rgba relleno) {
  std::vector<ComandoPath> path;
  // Empty input gives an empty path; a single point gives only `MoverA` and `Cerrar`.
  if (!puntos.empty()) {
    path.reserve(puntos.size() + 1);
    path.push_back(path::MoverA{puntos[0].first, puntos[0].second});
    for (std::size_t i = 1; i < puntos.size(); ++i) path.push_back(path::LineaA{puntos[i].first, puntos[i].second});
    path.push_back(path::Cerrar{});
  }
  return relleno_de(std::move(path), relleno);
}

ParamsVector ParamsVector::poligono_regular(float cx, float cy, float radio, std::uint32_t lados, Rgba relleno) {
  // Fewer than 3 sides are raised to 3; vertices are 2π/n apart starting at angle −π/2, so with n
  // = 4 they fall at −90°, 0°, 90° and 180° around the centre.
  const std::uint32_t n = std::max<std::uint32_t>(lados, 3);
  const float step = 6.2831855f / static_cast<float>(n);
  std::vector<std::pair<float, float>> puntos;
  puntos.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float theta = static_cast<float>(i) * step - 1.5707964f;
    puntos.emplace_back(cx + radio * std::cos(theta), cy + radio * std::sin(theta));
  }
  return poligono(puntos, relleno);
}

ParamsVector ParamsVector::estrella(float cx, float cy, float radio_ext, float radio_int, std::uint32_t puntas,
                                    Rgba relleno) {
  // At least 2 points; 2p vertices alternate between outer radius (even i) and inner radius (odd
  // i), π/p apart, so 5 points give 10 vertices 36° apart, and 2p is computed in 64 bits so a huge
  // count cannot wrap.
  const std::uint32_t p = std::max<std::uint32_t>(puntas, 2);
  const float step = 3.1415927f / static_cast<float>(p);
  std::vector<std::pair<float, float>> puntos;
  puntos.reserve(std::size_t{2} * p);
  for (std::uint64_t i = 0; i < std::uint64_t{2} * p; ++i) {
    const float theta = static_cast<float>(i) * step - 1.5707964f;
    const float radio = i % 2 == 0 ? radio_ext : radio_int;
    puntos.emplace_back(cx + radio * std::cos(theta), cy + radio * std::sin(theta));
  }
  return poligono(puntos, relleno);
}

}  // namespace varnel_core::vector
