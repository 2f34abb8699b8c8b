#include "varnel_ops/booleano.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace varnel_ops {
namespace {

namespace vec = varnel_core::vector;
namespace cl = ClipperLib;

// Clipper works on integers: 1/65536 pixel keeps canvas coordinates far inside its 62-bit range.
constexpr double kEscala = 65536.0;
constexpr double kLimite = 4.0e18 / kEscala;

bool contiene(const Anillo& anillo, double tx, double ty) {
  bool dentro = false;
  double x0 = anillo.back().first, y0 = anillo.back().second;
  for (const auto& [x1, y1] : anillo) {
    if ((y0 > ty) != (y1 > ty) && tx < (ty - y1) * (x0 - x1) / (y0 - y1) + x1) dentro = !dentro;
    x0 = x1;
    y0 = y1;
  }
  return dentro;
}

void cerrar(Anillo& a) {
  if (!a.empty() && a.front() != a.back()) a.push_back(a.front());
}

cl::cInt a_entero(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<cl::cInt>(std::llround(std::clamp(v, -kLimite, kLimite) * kEscala));
}

cl::Path a_clipper(const Anillo& a, bool exterior) {
  cl::Path p;
  p.reserve(a.size());
  for (const auto& [x, y] : a) p.push_back(cl::IntPoint(a_entero(x), a_entero(y)));
  if (p.size() > 1 && p.front() == p.back()) p.pop_back();
  // Exteriors and holes of opposite orientations, so that the nonzero rule gives the union of the
  // polygons with their holes removed.
  if (p.size() > 2 && cl::Orientation(p) != exterior) cl::ReversePath(p);
  return p;
}

cl::Paths a_clipper(const MultiPoligono& mp) {
  cl::Paths r;
  for (const Poligono& p : mp) {
    r.push_back(a_clipper(p.exterior, true));
    for (const Anillo& h : p.interiores) r.push_back(a_clipper(h, false));
  }
  return r;
}

Anillo desde_clipper(const cl::Path& p) {
  Anillo a;
  a.reserve(p.size());
  for (const cl::IntPoint& q : p) a.emplace_back(static_cast<double>(q.X) / kEscala, static_cast<double>(q.Y) / kEscala);
  if (a.size() > 1 && a.front() == a.back()) a.pop_back();
  return a;
}

// Polygon by polygon: an exterior, then its holes; polygons nested in a hole follow their container.
void recoger(const cl::PolyNode& exterior, std::vector<Anillo>& anillos) {
  anillos.push_back(desde_clipper(exterior.Contour));
  for (const cl::PolyNode* hueco : exterior.Childs) anillos.push_back(desde_clipper(hueco->Contour));
  for (const cl::PolyNode* hueco : exterior.Childs) {
    for (const cl::PolyNode* dentro : hueco->Childs) recoger(*dentro, anillos);
  }
}

}  // namespace

MultiPoligono anillos_a_multipolygon(const std::vector<Anillo>& anillos) {
  std::vector<const Anillo*> kept;
  for (const Anillo& a : anillos) {
    if (a.size() > 2) kept.push_back(&a);
  }
  const std::size_t n = kept.size();
  std::vector<std::size_t> prof(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto [tx, ty] = kept[i]->front();
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i && contiene(*kept[j], tx, ty)) ++prof[i];
    }
  }
  MultiPoligono mp;
  std::vector<std::size_t> poligono_de(n, SIZE_MAX);
  for (std::size_t i = 0; i < n; ++i) {
    if (prof[i] % 2 != 0) continue;
    poligono_de[i] = mp.size();
    mp.push_back(Poligono{*kept[i], {}});
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (prof[i] % 2 == 0) continue;
    const auto [tx, ty] = kept[i]->front();
    std::size_t padre = SIZE_MAX;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || !contiene(*kept[j], tx, ty)) continue;
      if (padre == SIZE_MAX || prof[j] >= prof[padre]) padre = j;
    }
    if (padre != SIZE_MAX && prof[padre] % 2 == 0) mp[poligono_de[padre]].interiores.push_back(*kept[i]);
  }
  for (Poligono& p : mp) {
    cerrar(p.exterior);
    for (Anillo& h : p.interiores) cerrar(h);
  }
  return mp;
}

vec::ParamsVector clip_vectorial(const vec::ParamsVector& a, const vec::ParamsVector& b, bool intersecar) {
  const MultiPoligono ma = anillos_a_multipolygon(vec::aplanar(a, vec::kSegmentosPorCurva));
  const MultiPoligono mb = anillos_a_multipolygon(vec::aplanar(b, vec::kSegmentosPorCurva));
  std::vector<Anillo> anillos;
  try {
    cl::Clipper clipper;
    clipper.AddPaths(a_clipper(ma), cl::ptSubject, true);
    clipper.AddPaths(a_clipper(mb), cl::ptClip, true);
    cl::PolyTree arbol;
    clipper.Execute(intersecar ? cl::ctIntersection : cl::ctDifference, arbol, cl::pftNonZero, cl::pftNonZero);
    for (const cl::PolyNode* exterior : arbol.Childs) recoger(*exterior, anillos);
  } catch (const cl::clipperException&) {
    // Coordinates are clamped into range before they reach Clipper; should it still refuse, the
    // result is empty rather than an exception leaving the library.
    anillos.clear();
  }
  vec::ParamsVector r = vec::desde_anillos(anillos, a);
  // The result keeps a's own fill rule; holes come back in the opposite orientation.
  r.regla = a.regla;
  return r;
}

}  // namespace varnel_ops
