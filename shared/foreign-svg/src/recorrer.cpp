/*
 * Converts an already-normalised `arbol` tree into the editor's vector node tree and a flat list
 * of path parameters. `importar_a` normalises the bytes, then `recorrer` walks groups depth-first.
 * Through `convertir_path`, each path gets its absolute transform baked into its coordinates, and
 * its fill and stroke paints are mapped by `paint_a_relleno`. A gradient that cannot be kept
 * exactly falls back to the average stop colour and bumps one counter. A filter other than a
 * single even blur bumps another. Both counters travel by reference through the recursion.
 * `aplanar` then gathers the leaf paths in document order.
 */
#include "recorrer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "arbol.h"
#include "base/numeric.h"

namespace foreign_svg {

namespace {

namespace a = arbol;
using varnel_core::capa::OpLocal;
using varnel_core::vector::CapTrazo;
using varnel_core::vector::ComandoPath;
using varnel_core::vector::EstiloTrazo;
using varnel_core::vector::Gradiente;
using varnel_core::vector::JoinTrazo;
using varnel_core::vector::ParamsVector;
using varnel_core::vector::Parada;
using varnel_core::vector::ReglaRelleno;
using varnel_core::vector::Rgba;

// Scales an opacity to an 8-bit alpha through `base::round_cast`; the import tests expect 0.5 to
// give 128.
std::uint8_t alfa_de(float o) { return base::round_cast<std::uint8_t>(o * 255.0f); }

// sqrt(|a·d − b·c|): the scale of lengths under the transform.
double escala(const a::Transform& t) { return std::sqrt(std::fabs(t.a * t.d - t.b * t.c)); }

// Keeps each stop's offset and colour; its alpha is the stop opacity times the paint opacity `o`.
// For example, stop opacity 0.5 under fill-opacity 0.5 gives 0.25, which becomes alpha 64.
std::vector<Parada> convertir_paradas(const std::vector<a::Parada>& ps, float o) {
  std::vector<Parada> r;
  r.reserve(ps.size());
  for (const a::Parada& p : ps) {
    r.push_back({p.offset, Rgba{p.color.r, p.color.g, p.color.b, alfa_de(p.opacidad * o)}});
  }
  return r;
}

// Channel averages of the stops (truncating) with the given alpha.
Rgba promedio(const std::vector<a::Parada>& ps, std::uint8_t alfa) {
  // Sums in `unsigned`, then divides by the stop count, so `ps` must not be empty;
  // `paint_a_relleno` checks this before calling. Red (255,0,0) and blue (0,0,255) give
  // (127,0,127), truncated.
  unsigned r = 0, g = 0, b = 0;
  for (const a::Parada& p : ps) r += p.color.r, g += p.color.g, b += p.color.b;
  const auto n = static_cast<unsigned>(ps.size());
  return {static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n), alfa};
}

// A similarity (rows of equal length, orthogonal) within the tolerance; n1 is the first row's length.
bool similar(const a::Transform& t, double& n1) {
  // The tolerance is 0.1% of the longest row, with a floor of 0.001. For example, `scale(2 1)`
  // gives `n1`=2 and `n2`=1 with a tolerance of 0.002, so it is not similar.
  n1 = std::sqrt(t.a * t.a + t.c * t.c);
  const double n2 = std::sqrt(t.b * t.b + t.d * t.d);
  const double tol = std::max({n1, n2, 1.0}) * 0.001;
  return std::fabs(n1 - n2) <= tol && std::fabs(t.a * t.b + t.c * t.d) <= std::max(n1, 1.0) * tol;
}

// A resolved paint. A gradient paint can fill both members: the average colour as a fallback and
// the exact gradient when one could be kept.
struct Pintura {
  bool tiene_color = false;
  Rgba color{};
  std::optional<Gradiente> gradiente;
};

// `o` is the fill or stroke opacity, `abs` the path's absolute transform, and `contador` counts
// the gradients reduced to their average colour.
Pintura paint_a_relleno(const a::Paint& paint, float o, const a::Transform& abs, std::uint64_t& contador) {
  const std::uint8_t alfa = alfa_de(o);
  Pintura r;
  if (const auto* c = std::get_if<a::Color>(&paint)) {
    r.tiene_color = true;
    r.color = {c->r, c->g, c->b, alfa};
    return r;
  }
  // A pattern yields neither colour nor gradient, so it alone cannot keep a path alive.
  if (std::holds_alternative<a::Patron>(paint)) return r;
  const auto* lin = std::get_if<a::Lineal>(&paint);
  const auto* rad = std::get_if<a::Radial>(&paint);
  const auto& paradas = lin ? lin->paradas : rad->paradas;
  // With no stops there is no fallback colour; the gradient below may still be built.
  if (!paradas.empty()) {
    r.tiene_color = true;
    r.color = promedio(paradas, alfa);
  }
  // The gradient's own transform composed with the path's, so the gradient coordinates land in the
  // same space as the already-transformed segments.
  const a::Transform t = abs * (lin ? lin->transform : rad->transform);
  const auto f = [](double v) { return a::a_f32(v); };
  double n1 = 0;
  // Computed once for both kinds; `n1` also scales the radius of a kept radial gradient.
  const bool es_similar = similar(t, n1);
  if (lin) {
    // Only a pad-spread linear gradient under a similarity keeps its exact end points. For
    // example, `x1`=10 and `x2`=30 under `scale(2)` become 20 and 60. A reflect or repeat spread,
    // or a stretched box, counts one approximation.
    if (es_similar && lin->spread == a::Spread::Pad) {
      r.gradiente = Gradiente::Lineal{f(t.x(lin->x1, lin->y1)), f(t.y(lin->x1, lin->y1)), f(t.x(lin->x2, lin->y2)),
                                      f(t.y(lin->x2, lin->y2)), convertir_paradas(paradas, o)};
    } else {
      ++contador;
    }
    return r;
  }
  // A radial gradient with a non-pad spread, or with its focus more than 0.0001 off the centre,
  // keeps only the average colour.
  if (rad->spread != a::Spread::Pad || std::fabs(rad->fx - rad->cx) > 0.0001 || std::fabs(rad->fy - rad->cy) > 0.0001) {
    ++contador;
    return r;
  }
  if (es_similar) {
    // Under a similarity the centre is mapped and the radius scaled by `n1`. For example,
    // `translate(1 1) scale(2)` with centre (5,5) and r=5 gives (11,11) and r=10.
    r.gradiente = Gradiente::Radial{f(t.x(rad->cx, rad->cy)), f(t.y(rad->cx, rad->cy)), f(rad->r * n1),
                                    convertir_paradas(paradas, o)};
  } else {
    // Otherwise the centre and radius stay in gradient space and the whole matrix is kept. For
    // example, `scale(2 1)` gives {2,0,0,1,0,0}.
    r.gradiente = Gradiente::RadialAfin{f(rad->cx), f(rad->cy), f(rad->r),
                                        {f(t.a), f(t.b), f(t.c), f(t.d), f(t.e), f(t.f)},
                                        convertir_paradas(paradas, o)};
  }
  return r;
}

// Works on a copy of the segments, so the tree is left unchanged. Returns nullopt when the
// transform cannot be applied, when no commands result, or when neither fill nor stroke yields a
// colour.
std::optional<NodoSvg> convertir_path(const a::Path& p, std::uint64_t& gradientes) {
  std::vector<a::Segmento> datos = p.datos;
  if (!p.abs.identidad() && !a::transformar(datos, p.abs)) return std::nullopt;
  ParamsVector v;
  v.path.reserve(datos.size());
  const auto f = [](double x) { return a::a_f32(x); };
  // The current point, needed to raise quadratics to cubics; it starts at the origin.
  double px = 0, py = 0;
  for (const a::Segmento& s : datos) {
    if (const auto* m = std::get_if<a::seg::Mover>(&s)) {
      v.path.emplace_back(ComandoPath::MoverA{f(m->x), f(m->y)});
      px = m->x, py = m->y;
    } else if (const auto* l = std::get_if<a::seg::Linea>(&s)) {
      v.path.emplace_back(ComandoPath::LineaA{f(l->x), f(l->y)});
      px = l->x, py = l->y;
    } else if (const auto* q = std::get_if<a::seg::Cuad>(&s)) {
      // Each cubic control point lies two thirds of the way from an end point toward the quadratic
      // control. For example, `M0 0 Q3 3 6 0` gives controls (2,2) and (4,2).
      v.path.emplace_back(ComandoPath::CurvaA{f(px + 2.0 / 3.0 * (q->x1 - px)), f(py + 2.0 / 3.0 * (q->y1 - py)),
                                              f(q->x + 2.0 / 3.0 * (q->x1 - q->x)),
                                              f(q->y + 2.0 / 3.0 * (q->y1 - q->y)), f(q->x), f(q->y)});
      px = q->x, py = q->y;
    } else if (const auto* c = std::get_if<a::seg::Cubica>(&s)) {
      v.path.emplace_back(ComandoPath::CurvaA{f(c->x1), f(c->y1), f(c->x2), f(c->y2), f(c->x), f(c->y)});
      px = c->x, py = c->y;
    } else {
      // Every remaining segment kind is written as a close.
      v.path.emplace_back(ComandoPath::Cerrar{});
    }
  }
  if (v.path.empty()) return std::nullopt;

  bool color_relleno = false;
  if (p.relleno) {
    // The fill's gradient, if kept, is stored next to the average colour; the fill rule is set
    // whenever a fill exists.
    Pintura r = paint_a_relleno(p.relleno->paint, p.relleno->opacidad, p.abs, gradientes);
    color_relleno = r.tiene_color;
    if (r.tiene_color) v.relleno = r.color;
    v.gradiente = std::move(r.gradiente);
    v.regla = p.relleno->par_impar ? ReglaRelleno::ParImpar : ReglaRelleno::NoCero;
  }
  bool color_trazo = false;
  if (p.trazo) {
    // Lengths scale by sqrt|det|, so stroke width 3 under `scale(2)` becomes 6.
    const double s = escala(p.abs);
    v.ancho_trazo = f(s * p.trazo->ancho);
    // Only the stroke's flat colour is stored on `v`; the gradient this call may build is not
    // kept.
    const Pintura r = paint_a_relleno(p.trazo->paint, p.trazo->opacidad, p.abs, gradientes);
    color_trazo = r.tiene_color;
    if (r.tiene_color) v.trazo = r.color;
    EstiloTrazo e;
    e.cap = p.trazo->cap == a::Cap::Round    ? CapTrazo::Redondo
            : p.trazo->cap == a::Cap::Square ? CapTrazo::Cuadrado
                                             : CapTrazo::Plano;
    e.join = p.trazo->join == a::Join::Round   ? JoinTrazo::Redondo
             : p.trazo->join == a::Join::Bevel ? JoinTrazo::Bisel
                                               : JoinTrazo::Punta;
    // Dashes scale like the width. For example, "1, 2 3" under `scale(2)` arrives as 2 4 6 2 4 6.
    if (p.trazo->guiones) {
      for (const float g : *p.trazo->guiones) e.guiones.push_back(f(g * s));
    }
    // The style is stored only when it differs from butt caps, miter joins and no dashes, so a
    // plain stroke leaves `estilo` empty.
    if (e.join != JoinTrazo::Punta || e.cap != CapTrazo::Plano || p.trazo->guiones) v.estilo = std::move(e);
  }
  // For example, `fill="none"` with no stroke, or a pattern fill, drops the path.
  if (!color_relleno && !color_trazo) return std::nullopt;
  return NodoSvg::Path{std::move(v)};
}

// Recurses into each subgroup first; a group whose conversion is empty is dropped, so nested empty
// groups vanish entirely.
std::vector<NodoSvg> recorrer(const a::Grupo& grupo, std::uint64_t& gradientes, std::uint64_t& filtros) {
  std::vector<NodoSvg> out;
  for (const a::Nodo& hijo : grupo.hijos) {
    if (const auto* g = std::get_if<a::Grupo>(&hijo)) {
      std::vector<NodoSvg> hijos = recorrer(*g, gradientes, filtros);
      if (hijos.empty()) continue;
      // An empty id means the group has no name.
      NodoSvg::Grupo nuevo{g->id.empty() ? std::nullopt : std::optional<std::string>(g->id), std::move(hijos),
                           g->opacidad};
      std::vector<OpLocal> efectos;
      for (const a::Filtro& filtro : g->filtros) {
        // Only a filter made of exactly one primitive, a blur with equal deviations within 0.001,
        // becomes an effect. Its value is 2·stdDeviation·scale, so deviation 2 under `scale(3)`
        // gives `Blur{12}`. Any other filter is counted and dropped, and the group is kept
        // unfiltered.
        const a::Blur* blur =
            filtro.primitivas.size() == 1 ? std::get_if<a::Blur>(&filtro.primitivas[0]) : nullptr;
        if (blur && std::fabs(blur->sx - blur->sy) <= 0.001) {
          efectos.push_back(OpLocal::Blur{a::a_f32(2 * blur->sx * escala(g->abs))});
        } else {
          ++filtros;
        }
      }
      if (efectos.empty()) {
        out.emplace_back(std::move(nuevo));
      } else {
        // All of a group's effects go into one wrapper, in the group's filter order.
        out.emplace_back(NodoSvg::Filtrado{std::move(efectos), Caja<NodoSvg>(NodoSvg(std::move(nuevo)))});
      }
    } else if (const auto* p = std::get_if<a::Path>(&hijo)) {
      // Children that are neither groups nor paths are skipped.
      if (auto nodo = convertir_path(*p, gradientes)) out.push_back(std::move(*nodo));
    }
  }
  return out;
}

}  // namespace

// Looks through any depth of `Filtrado` wrappers and recurses into groups. Every other node is
// read as a `Path`, and its `params.clone()` is appended, so `out` follows document order.
void aplanar(const std::vector<NodoSvg>& nodos, std::vector<ParamsVector>& out) {
  for (const NodoSvg& n : nodos) {
    const NodoSvg* actual = &n;
    while (const auto* f = std::get_if<NodoSvg::Filtrado>(actual)) actual = &*f->hijo;
    if (const auto* g = std::get_if<NodoSvg::Grupo>(actual)) {
      aplanar(g->hijos, out);
    } else {
      out.push_back(std::get<NodoSvg::Path>(*actual).params.clone());
    }
  }
}

// On a normalisation failure, returns false with the reason from `normalizar` and leaves `out`
// untouched. Otherwise, `out` is reset first so its counters start from its defaults.
bool importar_a(std::string_view bytes, SvgImportado& out, std::string& motivo) {
  a::Arbol arbol;
  if (!a::normalizar(bytes, arbol, motivo)) return false;
  out = SvgImportado{};
  out.nodos = recorrer(arbol.raiz, out.gradientes_aproximados, out.filtros_descartados);
  aplanar(out.nodos, out.paths);
  // Sizes are rounded up and saturated. For example, 100.2 gives 101, and 1e12 gives 4294967295.
  out.ancho = base::saturate_cast<std::uint32_t>(std::ceil(arbol.ancho));
  out.alto = base::saturate_cast<std::uint32_t>(std::ceil(arbol.alto));
  return true;
}

}  // namespace foreign_svg
