/*
 * Edits and analyses vector paths stored as a sequence of `MoverA`, `LineaA`, `CurvaA` (a cubic
 * curve with two control points) and `Cerrar` commands. Editing helpers add, remove or split
 * vertices, translate, merge or reverse paths, and every command index they take or return is a
 * position in `v.path`. `segmento_mas_cercano` returns a command index and a curve parameter that
 * `insertar_vertice_en_segmento` accepts directly. `aplanar` and `desde_anillos` convert between
 * paths and point rings, with curves sampled into straight pieces.
 */
#include "varnel_core/trazado.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace varnel_core::vector {

namespace {

using P = ComandoPath;

struct Punto {
  float x = 0, y = 0;
};

// The command's point; Cerrar has none.
std::optional<Punto> punto_de(const ComandoPath& c) {
  if (const auto* m = std::get_if<P::MoverA>(&c)) return Punto{m->x, m->y};
  if (const auto* l = std::get_if<P::LineaA>(&c)) return Punto{l->x, l->y};
  if (const auto* k = std::get_if<P::CurvaA>(&c)) return Punto{k->x, k->y};
  return std::nullopt;
}

bool es_cerrar(const ComandoPath& c) { return std::holds_alternative<P::Cerrar>(c); }

// At t = 0 this gives a and at t = 1 gives b; lerp(2, 10, 0.25) = 8 * 0.25 + 2 = 4.
float lerp(float a, float b, float t) { return (b - a) * t + a; }
Punto lerp(Punto a, Punto b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

float distancia(float px, float py, float qx, float qy) {
  const float dx = px - qx;
  const float dy = py - qy;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void cerrar_path(ParamsVector& v) {
  // An empty path stays empty and a path already ending in `Cerrar` is not closed twice.
  if (v.path.empty() || es_cerrar(v.path.back())) return;
  v.path.emplace_back(P::Cerrar{});
}

void agregar_vertice(ParamsVector& v, float x, float y) {
  // The first vertex of a path with no point-bearing command becomes a `MoverA`; every later one
  // becomes a `LineaA` from the current end.
  const bool hay_punto = std::any_of(v.path.begin(), v.path.end(),
                                     [](const ComandoPath& c) { return !es_cerrar(c); });
  const ComandoPath nuevo = hay_punto ? ComandoPath{P::LineaA{x, y}} : ComandoPath{P::MoverA{x, y}};
  // In a closed path the vertex goes before the trailing `Cerrar`: [MoverA, LineaA, Cerrar]
  // becomes [MoverA, LineaA, LineaA(x, y), Cerrar], so the path stays closed.
  if (!v.path.empty() && es_cerrar(v.path.back())) {
    v.path.insert(v.path.end() - 1, nuevo);
  } else {
    v.path.push_back(nuevo);
  }
}

void eliminar_vertice(ParamsVector& v, std::size_t indice) {
  // Indices out of range and `Cerrar` entries are ignored.
  if (indice >= v.path.size() || es_cerrar(v.path[indice])) return;
  v.path.erase(v.path.begin() + static_cast<std::ptrdiff_t>(indice));
}

std::vector<Ancla> puntos_ancla(const ParamsVector& v) {
  std::vector<Ancla> anclas;
  for (std::size_t i = 0; i < v.path.size(); ++i) {
    // Each anchor keeps its command index, so indices skip over `Cerrar` entries and can be passed
    // back to `eliminar_vertice`.
    if (const auto p = punto_de(v.path[i])) anclas.push_back({i, p->x, p->y});
  }
  return anclas;
}

std::vector<Control> puntos_control(const ParamsVector& v) {
  std::vector<Control> controles;
  for (std::size_t i = 0; i < v.path.size(); ++i) {
    if (const auto* k = std::get_if<P::CurvaA>(&v.path[i])) {
      // Each curve gives two entries: `true` marks its first control point and `false` its second.
      controles.push_back({i, true, k->c1x, k->c1y});
      controles.push_back({i, false, k->c2x, k->c2y});
    }
  }
  return controles;
}

std::optional<SegmentoCercano> segmento_mas_cercano(const ParamsVector& v, float x, float y) {
  std::optional<SegmentoCercano> mejor;
  // `actual` is the pen position; a segment met before any `MoverA` has no start point and yields
  // no candidate.
  std::optional<Punto> actual;
  for (std::size_t i = 0; i < v.path.size(); ++i) {
    const ComandoPath& c = v.path[i];
    std::optional<SegmentoCercano> candidato;
    if (const auto* m = std::get_if<P::MoverA>(&c)) {
      actual = Punto{m->x, m->y};
    } else if (const auto* l = std::get_if<P::LineaA>(&c)) {
      if (actual) {
        const Punto a = *actual;
        const float dx = l->x - a.x;
        const float dy = l->y - a.y;
        // Projects the query onto the segment: for a = (0,0), end (10,0) and query (4,3), `largo`
        // is 100, t = 40 / 100 = 0.4, the nearest point is (4,0) and the distance is 3.
        const float largo = dx * dx + dy * dy;
        float t = 0;
        // A NaN projection clamps to 0 like a degenerate segment.
        if (!(largo <= 1e-12f)) {
          t = ((x - a.x) * dx + (y - a.y) * dy) / largo;
          t = t >= 0 ? std::min(t, 1.0f) : 0.0f;
        }
        candidato = SegmentoCercano{i, t, distancia(x, y, a.x + t * dx, a.y + t * dy)};
      }
      actual = Punto{l->x, l->y};
    } else if (const auto* k = std::get_if<P::CurvaA>(&c)) {
      if (actual) {
        const Punto a = *actual;
        SegmentoCercano s{i, 0, 0};
        bool primero = true;
        // The curve is sampled at 33 evenly spaced t values (step 1/32), so the distance is to the
        // nearest sample rather than the exact curve; ties keep the earlier sample.
        for (int j = 0; j <= 32; ++j) {
          const float t = static_cast<float>(j) * 0.03125f;
          const float u = 1.0f - t;
          // Bernstein form of the cubic: u³·P0 + 3tu²·C1 + 3t²u·C2 + t³·P3.
          const float bx = ((3 * t * u * u * k->c1x + u * u * u * a.x) + 3 * t * t * u * k->c2x) + t * t * t * k->x;
          const float by = ((3 * t * u * u * k->c1y + u * u * u * a.y) + 3 * t * t * u * k->c2y) + t * t * t * k->y;
          const float d = distancia(x, y, bx, by);
          if (primero || d < s.distancia) {
            s.t = t;
            s.distancia = d;
            primero = false;
          }
        }
        candidato = s;
      }
      actual = Punto{k->x, k->y};
    }
    // Strict comparison keeps the earlier segment on ties; the result's index is the command that
    // ends the segment.
    if (candidato && (!mejor || candidato->distancia < mejor->distancia)) mejor = candidato;
  }
  return mejor;
}

void insertar_vertice_en_segmento(ParamsVector& v, std::size_t indice, float t) {
  // Index 0 has no previous point, and t at an endpoint, outside (0,1) or NaN would only duplicate
  // a vertex, so all of these are no-ops.
  if (indice < 1 || !(t > 0.0f && t < 1.0f) || indice >= v.path.size()) return;
  const auto previo = punto_de(v.path[indice - 1]);
  // The previous command must carry a point; a `Cerrar` just before the segment makes this a
  // no-op.
  if (!previo) return;
  const Punto p0 = *previo;
  const auto pos = v.path.begin() + static_cast<std::ptrdiff_t>(indice);
  if (const auto* l = std::get_if<P::LineaA>(&v.path[indice])) {
    // A line is split by inserting the point at t before it: from (0,0) to (10,0) at t = 0.25 the
    // new vertex is (2.5,0), and the original command still ends at (10,0).
    const Punto m = lerp(p0, Punto{l->x, l->y}, t);
    v.path.insert(pos, P::LineaA{m.x, m.y});
  } else if (const auto* k = std::get_if<P::CurvaA>(&v.path[indice])) {
    const Punto p1{k->c1x, k->c1y}, p2{k->c2x, k->c2y}, p3{k->x, k->y};
    // De Casteljau subdivision: the first half keeps controls a and ab and ends at s, the second
    // uses bc and c and ends at p3, so the drawn shape is unchanged.
    const Punto a = lerp(p0, p1, t);
    const Punto b = lerp(p1, p2, t);
    const Punto c = lerp(p2, p3, t);
    const Punto ab = lerp(a, b, t);
    const Punto bc = lerp(b, c, t);
    const Punto s = lerp(ab, bc, t);
    v.path[indice] = P::CurvaA{a.x, a.y, ab.x, ab.y, s.x, s.y};
    v.path.insert(v.path.begin() + static_cast<std::ptrdiff_t>(indice) + 1,
                  P::CurvaA{bc.x, bc.y, c.x, c.y, p3.x, p3.y});
  }
}

void trasladar(ParamsVector& v, float dx, float dy) {
  for (ComandoPath& c : v.path) {
    // Anchors and both control points of curves all move by (dx, dy); `Cerrar` has no coordinates.
    if (auto* m = std::get_if<P::MoverA>(&c)) {
      m->x += dx, m->y += dy;
    } else if (auto* l = std::get_if<P::LineaA>(&c)) {
      l->x += dx, l->y += dy;
    } else if (auto* k = std::get_if<P::CurvaA>(&c)) {
      k->c1x += dx, k->c1y += dy;
      k->c2x += dx, k->c2y += dy;
      k->x += dx, k->y += dy;
    }
  }
}

ParamsVector combinar_con(const ParamsVector& v, const ParamsVector& otro, bool excluir) {
  // The result keeps v's style and appends otro's commands after v's own; `excluir` chooses
  // even-odd filling so areas covered by both paths are left empty, otherwise non-zero filling is
  // used.
  ParamsVector r = v.clone();
  r.path.reserve(v.path.size() + otro.path.size());
  r.path.insert(r.path.end(), otro.path.begin(), otro.path.end());
  r.regla = excluir ? ReglaRelleno::ParImpar : ReglaRelleno::NoCero;
  return r;
}

// Takes the style fields from `estilo` but builds the path afresh with an even-odd rule; rings of
// two points or fewer are skipped, and a ring of 4 points becomes 5 commands (MoverA, three
// LineaA, Cerrar).
ParamsVector desde_anillos(const std::vector<Anillo>& anillos, const ParamsVector& estilo) {
  ParamsVector r;
  r.relleno = estilo.relleno;
  r.gradiente = estilo.gradiente;
  r.regla = ReglaRelleno::ParImpar;
  r.trazo = estilo.trazo;
  r.ancho_trazo = estilo.ancho_trazo;
  r.estilo = estilo.estilo;
  std::size_t total = 0;
  for (const Anillo& a : anillos) {
    if (a.size() > 2) total += a.size() + 1;
  }
  r.path.reserve(total);
  for (const Anillo& a : anillos) {
    if (a.size() <= 2) continue;
    r.path.emplace_back(P::MoverA{static_cast<float>(a[0].first), static_cast<float>(a[0].second)});
    for (std::size_t i = 1; i < a.size(); ++i) {
      r.path.emplace_back(P::LineaA{static_cast<float>(a[i].first), static_cast<float>(a[i].second)});
    }
    r.path.emplace_back(P::Cerrar{});
  }
  return r;
}

void invertir_orientacion(ParamsVector& v) {
  const std::vector<ComandoPath>& path = v.path;
  const std::size_t n = path.size();
  std::vector<ComandoPath> salida;
  salida.reserve(n);
  std::size_t i = 0;
  // Commands before the first `MoverA` are copied unchanged; after this loop `i` is either at the
  // end or at a `MoverA`, which is what `std::get` below requires.
  for (; i < n && !std::holds_alternative<P::MoverA>(path[i]); ++i) salida.push_back(path[i]);

  std::vector<Punto> puntos;
  while (i < n) {
    const auto& mover = std::get<P::MoverA>(path[i]);
    const Punto inicio{mover.x, mover.y};
    std::size_t fin = i + 1;
    while (fin < n && !std::holds_alternative<P::MoverA>(path[fin])) ++fin;

    // A Cerrar before the subpath's end splits it into runs; a run after a
    // Cerrar starts where drawing continues, at the subpath's start point.
    std::size_t k = i + 1;
    bool primera = true;
    // Each run is reversed in place: [MoverA A, LineaA B, LineaA C, Cerrar] yields [MoverA C,
    // LineaA B, LineaA A, Cerrar].
    do {
      std::size_t corte = k;
      while (corte < fin && !es_cerrar(path[corte])) ++corte;
      const bool cerrada = corte < fin;
      // An empty run after the first one, such as two `Cerrar` in a row, emits no `MoverA`, only
      // its `Cerrar`.
      if (primera || corte > k) {
        puntos.assign(1, inicio);
        for (std::size_t j = k; j < corte; ++j) puntos.push_back(*punto_de(path[j]));
        salida.emplace_back(P::MoverA{puntos.back().x, puntos.back().y});
        for (std::size_t j = corte; j > k; --j) {
          // The destination is the point before command j-1 in the run, and curve controls are
          // swapped so the same curve is traced backwards.
          const Punto destino = puntos[j - 1 - k];
          if (const auto* c = std::get_if<P::CurvaA>(&path[j - 1])) {
            salida.emplace_back(P::CurvaA{c->c2x, c->c2y, c->c1x, c->c1y, destino.x, destino.y});
          } else {
            salida.emplace_back(P::LineaA{destino.x, destino.y});
          }
        }
      }
      if (cerrada) salida.emplace_back(P::Cerrar{});
      primera = false;
      // Moves past the `Cerrar` so the next run starts after it.
      k = cerrada ? corte + 1 : corte;
    } while (k < fin);
    i = fin;
  }
  v.path = std::move(salida);
}

std::vector<Anillo> aplanar(const ParamsVector& v, std::uint32_t segmentos_por_curva) {
  // Zero segments are treated as one, which turns each curve into its straight chord.
  const std::uint32_t n = segmentos_por_curva == 0 ? 1 : segmentos_por_curva;
  std::vector<Anillo> anillos;
  Anillo anillo;
  double ax = 0, ay = 0;          // current point
  double sx = 0, sy = 0;          // subpath start
  auto emitir = [&] {
    // Rings of two points or fewer enclose no area and are dropped; a ring is emitted at each
    // `MoverA`, at each `Cerrar` and at the end of the path.
    if (anillo.size() > 2) anillos.push_back(std::move(anillo));
    anillo.clear();
  };
  for (const ComandoPath& c : v.path) {
    if (const auto* m = std::get_if<P::MoverA>(&c)) {
      emitir();
      ax = sx = m->x;
      ay = sy = m->y;
      anillo.emplace_back(ax, ay);
    } else if (const auto* l = std::get_if<P::LineaA>(&c)) {
      ax = l->x;
      ay = l->y;
      anillo.emplace_back(ax, ay);
    } else if (const auto* k = std::get_if<P::CurvaA>(&c)) {
      const double c1x = k->c1x, c1y = k->c1y, c2x = k->c2x, c2y = k->c2y, ex = k->x, ey = k->y;
      anillo.reserve(anillo.size() + n);
      // Sampling starts at i = 1 because the curve's start is already the ring's last point; with
      // n = 4 the samples fall at s = 0.25, 0.5, 0.75 and 1.
      for (std::uint32_t i = 1; i <= n; ++i) {
        const double s = static_cast<double>(i) / n;
        const double u = 1 - s;
        anillo.emplace_back(s * s * s * ex + (3 * u * s * s * c2x + (3 * u * u * s * c1x + u * u * u * ax)),
                            s * s * s * ey + (3 * u * s * s * c2y + (3 * u * u * s * c1y + u * u * u * ay)));
      }
      ax = ex;
      ay = ey;
    } else {
      // `Cerrar` ends the ring without repeating its first point and returns the pen to the
      // subpath's start.
      emitir();
      ax = sx;
      ay = sy;
    }
  }
  emitir();
  return anillos;
}

}  // namespace varnel_core::vector
