/*
 * Editing and transform helpers for a vector path. Points are converted between view and canvas
 * coordinates from a fit-to-view scale times zoom, and can be snapped to a grid. Single commands
 * can be toggled between line and curve, or have anchors and controls moved while the neighbouring
 * handles follow. Stroke cap, join and dashes are cycled on a style created on demand. For a
 * transform box, puntos_transform lays out the handles in canvas space, golpe_transform hit-tests
 * a pointer against them, and escala_por_asa and angulo_por_arrastre turn a drag into new scale or
 * angle; transformar_path then bakes the result into the path's coordinates.
 */
#include "varnel_ops/vectores.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "varnel_core/trazado.h"

namespace varnel_ops {

namespace {

namespace path = varnel_core::vector::path;
using varnel_core::vector::ComandoPath;
using varnel_core::vector::EstiloTrazo;
using P = std::pair<double, double>;

// The end point of a command; nothing for Cerrar.
std::optional<std::pair<float, float>> fin(const ComandoPath& c) {
  if (const auto* m = std::get_if<path::MoverA>(&c)) return std::pair{m->x, m->y};
  if (const auto* l = std::get_if<path::LineaA>(&c)) return std::pair{l->x, l->y};
  if (const auto* k = std::get_if<path::CurvaA>(&c)) return std::pair{k->x, k->y};
  return std::nullopt;
}

EstiloTrazo& estilo(ParamsVector& v) {
  // Created on demand so the cycling functions always have a style to change.
  if (!v.estilo) v.estilo = EstiloTrazo{};
  return *v.estilo;
}

P rotar(double a, double u, double w) { return {u * std::cos(a) - w * std::sin(a), u * std::sin(a) + w * std::cos(a)}; }

P en_lienzo(const GeometriaTransform& g, double lx, double ly) {
  // Order is scale in the box's frame, then rotate, then translate by centre plus offset;
  // transformar_path applies the same map.
  const P r = rotar(g.angulo, g.escala.first * lx, g.escala.second * ly);
  return {g.centro.first + g.desplazamiento.first + r.first, g.centro.second + g.desplazamiento.second + r.second};
}

double dist2(P a, P b) {
  const double dx = a.first - b.first, dy = a.second - b.second;
  return dx * dx + dy * dy;
}

}  // namespace

double escala_vista(float vw, float vh, std::uint32_t cw, std::uint32_t ch, float zoom) {
  // The smaller ratio fits the whole canvas inside the view.
  const double a = double{vw} / double(cw), b = double{vh} / double(ch);
  double m = std::min(a, b);
  if (std::isnan(m)) m = a;
  return double{zoom} * m;
}

std::pair<double, double> vista_a_lienzo(float x, float y, float vw, float vh, std::uint32_t cw, std::uint32_t ch,
                                         float zoom, std::pair<float, float> pan) {
  const double s = escala_vista(vw, vh, cw, ch, zoom);
  // Centres the scaled canvas in the view, then shifts it by the pan; an 800-wide view, a 400-wide
  // canvas and s = 2 give ox = 0 plus the pan.
  const double ox = (double{vw} - double(cw) * s) / 2.0 + double{pan.first};
  const double oy = (double{vh} - double(ch) * s) / 2.0 + double{pan.second};
  // Inverts the view mapping: subtract the offset, divide by the scale.
  return {(double{x} - ox) / s, (double{y} - oy) / s};
}

float ajustar_a_grilla(float c, std::optional<float> grilla) {
  // The !(g > 0) form also rejects a NaN grid, along with zero and negative sizes.
  if (!grilla || !(*grilla > 0.0f)) return c;
  // Rounds to the nearest multiple, with halves away from zero; 13 with a grid of 5 gives 15, and
  // −7.5 gives −10.
  return std::round(c / *grilla) * *grilla;
}

void alternar_curva(ParamsVector& v, std::size_t indice) {
  if (indice >= v.path.size()) return;
  ComandoPath& c = v.path[indice];
  if (const auto* k = std::get_if<path::CurvaA>(&c)) {
    // Curve to line keeps the end point and drops both controls.
    c = path::LineaA{k->x, k->y};
    return;
  }
  const auto* l = std::get_if<path::LineaA>(&c);
  // Only a LineaA with a previous command can become a curve; the first command has no start
  // point.
  if (l == nullptr || indice == 0) return;
  const auto previo = fin(v.path[indice - 1]);
  // A previous Cerrar has no end point, so the line is left unchanged.
  if (!previo) return;
  const auto [px, py] = *previo;
  const float ex = l->x, ey = l->y;
  // Controls at 1/3 and 2/3 along the line keep the shape straight; (0,0)→(3,6) gets controls
  // (1,2) and (2,4).
  c = path::CurvaA{px + (ex - px) / 3.0f, py + (ey - py) / 3.0f, px + 2.0f * (ex - px) / 3.0f,
                   py + 2.0f * (ey - py) / 3.0f, ex, ey};
}

void mover_ancla(ParamsVector& v, std::size_t indice, float qx, float qy) {
  if (indice >= v.path.size()) return;
  float mx = 0, my = 0;
  ComandoPath& c = v.path[indice];
  if (auto* m = std::get_if<path::MoverA>(&c)) {
    mx = qx - m->x, my = qy - m->y;
    m->x = qx, m->y = qy;
  } else if (auto* l = std::get_if<path::LineaA>(&c)) {
    mx = qx - l->x, my = qy - l->y;
    l->x = qx, l->y = qy;
  } else if (auto* k = std::get_if<path::CurvaA>(&c)) {
    mx = qx - k->x, my = qy - k->y;
    // The incoming control moves with the anchor, so its handle keeps the same offset.
    k->c2x += mx, k->c2y += my;
    k->x = qx, k->y = qy;
  } else {
    return;
  }
  // The next curve's outgoing control moves by the same amount; a Cerrar at indice has already
  // returned, so nothing moves.
  if (indice + 1 < v.path.size()) {
    if (auto* sig = std::get_if<path::CurvaA>(&v.path[indice + 1])) {
      sig->c1x += mx;
      sig->c1y += my;
    }
  }
}

void mover_control(ParamsVector& v, std::size_t indice, bool primero, float qx, float qy) {
  if (indice >= v.path.size()) return;
  auto* k = std::get_if<path::CurvaA>(&v.path[indice]);
  // Only curves have controls; primero picks c1 over c2.
  if (k == nullptr) return;
  (primero ? k->c1x : k->c2x) = qx;
  (primero ? k->c1y : k->c2y) = qy;
}

void ciclar_cap(ParamsVector& v) {
  using varnel_core::vector::CapTrazo;
  EstiloTrazo& e = estilo(v);
  // Cycles Plano → Redondo → Cuadrado → Plano; any other value also goes to Plano.
  e.cap = e.cap == CapTrazo::Plano ? CapTrazo::Redondo : e.cap == CapTrazo::Redondo ? CapTrazo::Cuadrado : CapTrazo::Plano;
}

void ciclar_join(ParamsVector& v) {
  using varnel_core::vector::JoinTrazo;
  EstiloTrazo& e = estilo(v);
  // Cycles Punta → Redondo → Bisel → Punta; any other value also goes to Punta.
  e.join = e.join == JoinTrazo::Punta ? JoinTrazo::Redondo : e.join == JoinTrazo::Redondo ? JoinTrazo::Bisel : JoinTrazo::Punta;
}

void alternar_guiones(ParamsVector& v) {
  EstiloTrazo& e = estilo(v);
  if (e.guiones.empty()) {
    // An empty pattern gets a fixed two-entry dash; any existing pattern is cleared, so repeated
    // calls toggle.
    e.guiones = {12.0f, 7.0f};
  } else {
    e.guiones.clear();
  }
}

std::array<float, 4> bbox_path(const ParamsVector& v) {
  const auto anclas = varnel_core::vector::puntos_ancla(v);
  // With no anchors, a unit box at the origin.
  if (anclas.empty()) return {0, 0, 1, 1};
  float x0 = anclas[0].x, y0 = anclas[0].y, x1 = x0, y1 = y0;
  for (const auto& a : anclas) {
    x0 = std::min(x0, a.x), y0 = std::min(y0, a.y);
    x1 = std::max(x1, a.x), y1 = std::max(y1, a.y);
  }
  // Each side is at least 1 unit, so a single point or a straight line still gives a box with
  // area.
  if (x1 - x0 < 1.0f) x1 = x0 + 1.0f;
  if (y1 - y0 < 1.0f) y1 = y0 + 1.0f;
  return {x0, y0, x1, y1};
}

PuntosTransform puntos_transform(const GeometriaTransform& g, double k) {
  // Half extents of the untransformed box, used as local handle offsets.
  const double hw = (g.caja[2] - g.caja[0]) / 2.0, hh = (g.caja[3] - g.caja[1]) / 2.0;
  // Eight handles row by row, top to bottom in y-down order, skipping the centre: 0–2 top, 3–4
  // sides, 5–7 bottom.
  static constexpr int kSignos[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  PuntosTransform p;
  for (std::size_t i = 0; i < 8; ++i) {
    const P local{kSignos[i][0] * hw, kSignos[i][1] * hh};
    p.asas[i] = Asa{en_lienzo(g, local.first, local.second), local};
  }
  // Handles 0, 2, 7, 5 trace the corners around the box in order.
  p.esquinas = {p.asas[0].punto, p.asas[2].punto, p.asas[7].punto, p.asas[5].punto};
  p.base_rotacion = p.asas[1].punto;
  // The rotation handle sits 26·k beyond the top-middle handle along the rotated up direction; at
  // angle 0 it is straight above, at y − 26k.
  p.rotacion = {p.base_rotacion.first + 26.0 * k * std::sin(g.angulo),
                p.base_rotacion.second - 26.0 * k * std::cos(g.angulo)};
  return p;
}

GolpeTransform golpe_transform(const GeometriaTransform& g, std::pair<double, double> p, double r, double k) {
  const PuntosTransform pt = puntos_transform(g, k);
  const double r2 = r * r;
  // The rotation handle is tested first, so it wins where it overlaps a box handle.
  if (dist2(p, pt.rotacion) <= r2) return {GolpeTransform::Tipo::Rotar, 0};
  std::optional<std::size_t> mejor;
  double mejor_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < 8; ++i) {
    const double d = dist2(p, pt.asas[i].punto);
    // The nearest handle within r wins; on equal distance the lower index is kept.
    if (d <= r2 && d < mejor_d) {
      mejor = i;
      mejor_d = d;
    }
  }
  if (mejor) return {GolpeTransform::Tipo::Asa, *mejor};
  const double hw = (g.caja[2] - g.caja[0]) / 2.0, hh = (g.caja[3] - g.caja[1]) / 2.0;
  const double qx = p.first - g.centro.first - g.desplazamiento.first;
  const double qy = p.second - g.centro.second - g.desplazamiento.second;
  const double c = std::cos(g.angulo), s = std::sin(g.angulo);
  // The pointer is rotated back into the box frame and divided by the scale before comparing with
  // the half extents; a zero scale turns the test false.
  if (std::fabs((qx * c + qy * s) / g.escala.first) <= hw && std::fabs((qy * c - qx * s) / g.escala.second) <= hh) {
    return {GolpeTransform::Tipo::Dentro, 0};
  }
  // A default GolpeTransform when nothing was hit.
  return {};
}

std::pair<double, double> escala_por_asa(const GeometriaTransform& g, std::pair<double, double> local,
                                         std::pair<double, double> inicio, std::pair<double, double> e) {
  // The dragged point, start plus delta, relative to the box's moved centre.
  const double fx = inicio.first + e.first - g.centro.first - g.desplazamiento.first;
  const double fy = inicio.second + e.second - g.centro.second - g.desplazamiento.second;
  const double c = std::cos(g.angulo), s = std::sin(g.angulo);
  // Rotated by −angle into the box frame.
  const double u = fx * c + fy * s, w = fy * c - fx * s;
  std::pair<double, double> escala = g.escala;
  // The new scale is local distance over the handle's local offset; an edge handle with offset 0
  // on one axis keeps that axis. Handle (50, 0) dragged to u = 100 gives scale x = 2, and crossing
  // the centre makes it negative.
  if (std::fabs(local.first) > 1e-6) escala.first = u / local.first;
  if (std::fabs(local.second) > 1e-6) escala.second = w / local.second;
  return escala;
}

double angulo_por_arrastre(const GeometriaTransform& g, double angulo0, std::pair<double, double> inicio,
                           std::pair<double, double> e) {
  const double cx = g.centro.first + g.desplazamiento.first, cy = g.centro.second + g.desplazamiento.second;
  // The angle grows by how far the pointer swept around the moved centre; the result is not
  // wrapped into any range.
  return angulo0 + std::atan2(inicio.second + e.second - cy, inicio.first + e.first - cx) -
         std::atan2(inicio.second - cy, inicio.first - cx);
}

bool transform_cambia(const GeometriaTransform& g) {
  // Written so that a NaN anywhere counts as a change.
  return !(g.desplazamiento.first == 0.0 && g.desplazamiento.second == 0.0) ||
         std::fabs(g.escala.first - 1.0) > 1e-6 || std::fabs(g.escala.second - 1.0) > 1e-6 ||
         std::fabs(g.angulo) > 1e-6 || std::isnan(g.escala.first) || std::isnan(g.escala.second) ||
         std::isnan(g.angulo);
}

void transformar_path(ParamsVector& v, const GeometriaTransform& g) {
  // The affine map's coefficients in double precision, applied in single precision.
  const double c = std::cos(g.angulo), s = std::sin(g.angulo);
  // Columns of the matrix rotation × scale: (a, b) for local x, (cc, d) for local y.
  const float a = static_cast<float>(c * g.escala.first), b = static_cast<float>(s * g.escala.first);
  const float cc = static_cast<float>(-s * g.escala.second), d = static_cast<float>(c * g.escala.second);
  const float ox = static_cast<float>(g.centro.first), oy = static_cast<float>(g.centro.second);
  const float tx = static_cast<float>(g.centro.first + g.desplazamiento.first);
  const float ty = static_cast<float>(g.centro.second + g.desplazamiento.second);
  // Measures each point from the centre, applies the matrix, then adds the centre plus offset,
  // matching en_lienzo.
  const auto mapa = [&](float& x, float& y) {
    const float u = x - ox, w = y - oy;
    x = a * u + cc * w + tx;
    y = b * u + d * w + ty;
  };
  // Cerrar has no coordinates and passes through unchanged.
  for (ComandoPath& cmd : v.path) {
    if (auto* m = std::get_if<path::MoverA>(&cmd)) {
      mapa(m->x, m->y);
    } else if (auto* l = std::get_if<path::LineaA>(&cmd)) {
      mapa(l->x, l->y);
    } else if (auto* k = std::get_if<path::CurvaA>(&cmd)) {
      mapa(k->c1x, k->c1y);
      mapa(k->c2x, k->c2y);
      mapa(k->x, k->y);
    }
  }
}

}  // namespace varnel_ops
