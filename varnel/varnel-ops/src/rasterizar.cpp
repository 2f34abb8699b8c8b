/*
 * Rasterizes one vector record into a straight RGBA8 buffer of width × height through a Cairo
 * ARGB32 image surface. The path is checked once, then filled with a solid colour or gradient and
 * stroked on top with OVER, being rebuilt for each and bounded to the canvas plus a margin when
 * Cairo could not hold its coordinates. Finally the premultiplied surface is unpacked into the
 * output. A zero dimension returns an empty buffer; every later check that fails returns the fully
 * transparent one.
 */
#include "varnel_ops/rasterizar.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "geometry/path.h"
#include "scene/bounds.h"

namespace varnel_ops {
namespace {

namespace vec = varnel_core::vector;
using Bytes = std::vector<std::uint8_t>;

// Deleters that let unique_ptr destroy the Cairo objects on every return path.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternFree {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternFree>;

bool finito(float v) { return std::isfinite(v); }

// A path that draws nothing (no segment, only moves, or a coordinate that is
// not finite, which the rasterizer cannot place) is no path.
bool path_dibujable(const std::vector<vec::ComandoPath>& path) {
  // Set only by a line or curve; a path of moves and closes alone draws nothing.
  bool segmento = false;
  for (const vec::ComandoPath& c : path) {
    if (const auto* m = std::get_if<vec::path::MoverA>(&c)) {
      if (!finito(m->x) || !finito(m->y)) return false;
    } else if (const auto* l = std::get_if<vec::path::LineaA>(&c)) {
      if (!finito(l->x) || !finito(l->y)) return false;
      segmento = true;
    } else if (const auto* k = std::get_if<vec::path::CurvaA>(&c)) {
      for (float f : {k->c1x, k->c1y, k->c2x, k->c2y, k->x, k->y}) {
        if (!finito(f)) return false;
      }
      segmento = true;
    }
  }
  return segmento;
}

// Builds the path on the canvas. Coordinates past the range Cairo holds are
// bounded first, keeping the pixels of the canvas grown by `alcance`.
void construir_path(cairo_t* cr, const std::vector<vec::ComandoPath>& path, std::uint32_t ancho, std::uint32_t alto,
                    double alcance) {
  cairo_new_path(cr);
  geometry::BezPath p;
  bool abierto = false;
  for (const vec::ComandoPath& c : path) {
    if (const auto* m = std::get_if<vec::path::MoverA>(&c)) {
      p.move_to({m->x, m->y});
      abierto = true;
    } else if (const auto* l = std::get_if<vec::path::LineaA>(&c)) {
      // Cairo starts a sub-path at a line with no current point.
      if (abierto) p.line_to({l->x, l->y});
      else p.move_to({l->x, l->y}), abierto = true;
    } else if (const auto* k = std::get_if<vec::path::CurvaA>(&c)) {
      // A curve with no current point starts its sub-path at its first control point.
      if (!abierto) p.move_to({k->c1x, k->c1y}), abierto = true;
      p.curve_to({k->c1x, k->c1y}, {k->c2x, k->c2y}, {k->x, k->y});
    } else if (abierto) {
      // Any other command closes the current sub-path, and is dropped when no point has been
      // placed yet.
      p.close_path();
    }
  }
  if (!scene::within_cairo_range(p)) {
    // The margin alcance keeps geometry just outside the canvas, such as a stroke's outer half,
    // from being cut where it would still show.
    p = scene::bound_path(p, {-alcance, -alcance, ancho + alcance, alto + alcance});
  }
  for (const geometry::PathEl& el : p.elements()) {
    switch (el.verb) {
      case geometry::Verb::Move: cairo_move_to(cr, el.p[0].x, el.p[0].y); break;
      case geometry::Verb::Line: cairo_line_to(cr, el.p[0].x, el.p[0].y); break;
      case geometry::Verb::Cubic:
        cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
        break;
      case geometry::Verb::Close: cairo_close_path(cr); break;
      case geometry::Verb::Quad: break;
    }
  }
}

void poner_color(cairo_t* cr, const vec::Rgba& c) {
  cairo_set_source_rgba(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0);
}

// Absent when the gradient cannot be drawn: no stops, a radius that is not
// positive, a coordinate that is not finite or a matrix with no inverse.
Pattern patron_gradiente(const vec::Gradiente& g) {
  const std::vector<vec::Parada>& paradas = g.paradas();
  if (paradas.empty()) return nullptr;
  Pattern p;
  if (const auto* l = std::get_if<vec::Gradiente::Lineal>(&g)) {
    if (!finito(l->x0) || !finito(l->y0) || !finito(l->x1) || !finito(l->y1)) return nullptr;
    p.reset(cairo_pattern_create_linear(l->x0, l->y0, l->x1, l->y1));
  } else if (const auto* r = std::get_if<vec::Gradiente::Radial>(&g)) {
    if (!finito(r->cx) || !finito(r->cy) || !(r->r > 0) || !finito(r->r)) return nullptr;
    // The circle starts at radius 0 at the same centre, so stop 0 is the centre colour and the
    // last stop lies at r.
    p.reset(cairo_pattern_create_radial(r->cx, r->cy, 0, r->cx, r->cy, r->r));
  } else {
    const auto& a = std::get<vec::Gradiente::RadialAfin>(g);
    if (!finito(a.cx) || !finito(a.cy) || !(a.r > 0) || !finito(a.r)) return nullptr;
    const auto& m = a.matriz;
    if (!std::all_of(m.begin(), m.end(), finito)) return nullptr;
    // The record maps gradient space onto the canvas; a pattern matrix maps the canvas into the pattern.
    cairo_matrix_t mat;
    cairo_matrix_init(&mat, m[0], m[1], m[2], m[3], m[4], m[5]);
    // A matrix with no inverse, e.g. one scaling x by 0, yields no pattern.
    if (cairo_matrix_invert(&mat) != CAIRO_STATUS_SUCCESS) return nullptr;
    p.reset(cairo_pattern_create_radial(a.cx, a.cy, 0, a.cx, a.cy, a.r));
    cairo_pattern_set_matrix(p.get(), &mat);
  }
  for (const vec::Parada& s : paradas) {
    // Offsets are clamped to 0–1; a non-finite one is placed at 0.
    const double offset = std::isfinite(s.offset) ? std::clamp(static_cast<double>(s.offset), 0.0, 1.0) : 0.0;
    cairo_pattern_add_color_stop_rgba(p.get(), offset, s.color[0] / 255.0, s.color[1] / 255.0,
                                      s.color[2] / 255.0, s.color[3] / 255.0);
  }
  // PAD repeats the end colours beyond the first and last stops instead of leaving those areas
  // transparent.
  cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
  // Cairo records errors in the pattern itself; a failed pattern is treated like an undrawable
  // gradient.
  if (cairo_pattern_status(p.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return p;
}

// A usable dash pattern: an even count of finite, non-negative lengths that do not all vanish.
bool guiones_usables(const std::vector<float>& g) {
  // {4, 2} is usable; {4} is odd, {0, 0} sums to 0 and {4, -1} holds a negative length, so each
  // leaves the stroke solid.
  if (g.size() < 2 || g.size() % 2 != 0) return false;
  double suma = 0;
  for (float d : g) {
    if (!finito(d) || d < 0) return false;
    suma += d;
  }
  return suma > 0 && std::isfinite(suma);
}

// Plano and any unlisted value give a butt cap.
cairo_line_cap_t cap(vec::CapTrazo c) {
  switch (c) {
    case vec::CapTrazo::Redondo: return CAIRO_LINE_CAP_ROUND;
    case vec::CapTrazo::Cuadrado: return CAIRO_LINE_CAP_SQUARE;
    case vec::CapTrazo::Plano: break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

// Punta and any unlisted value give a miter join.
cairo_line_join_t join(vec::JoinTrazo j) {
  switch (j) {
    case vec::JoinTrazo::Redondo: return CAIRO_LINE_JOIN_ROUND;
    case vec::JoinTrazo::Bisel: return CAIRO_LINE_JOIN_BEVEL;
    case vec::JoinTrazo::Punta: break;
  }
  return CAIRO_LINE_JOIN_MITER;
}

// Premultiplied native-endian ARGB32 rows to straight RGBA8: c = trunc(c / (A / 255) + 0.5), clamped.
void a_rgba_recto(const std::uint8_t* datos, int stride, std::uint32_t ancho, std::uint32_t alto, Bytes& out) {
  for (std::uint32_t y = 0; y < alto; ++y) {
    // Rows are read at Cairo's stride, which may exceed width × 4, and written packed at width ×
    // 4.
    const auto* fila = reinterpret_cast<const std::uint32_t*>(datos + static_cast<std::size_t>(y) * stride);
    std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * ancho * 4;
    for (std::uint32_t x = 0; x < ancho; ++x, o += 4) {
      const std::uint32_t px = fila[x];
      // Each pixel is one native-endian 32-bit word with alpha in the top byte, then red, green,
      // blue, so shifting unpacks it on either byte order.
      const std::uint8_t a = static_cast<std::uint8_t>(px >> 24);
      const std::uint8_t c[3] = {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8),
                                 static_cast<std::uint8_t>(px)};
      if (a == 255) {
        o[0] = c[0], o[1] = c[1], o[2] = c[2];
      } else if (a == 0) {
        o[0] = o[1] = o[2] = 0;
      } else {
        // Un-premultiply with rounding: alpha 128 and stored 64 give 64 / 0.502 + 0.5 = 128.0 →
        // 128; the clamp covers a stored channel above its alpha.
        const double f = a / 255.0;
        for (int i = 0; i < 3; ++i) o[i] = static_cast<std::uint8_t>(std::clamp(std::trunc(c[i] / f + 0.5), 0.0, 255.0));
      }
      o[3] = a;
    }
  }
}

}  // namespace

Bytes rasterizar_vector(const vec::ParamsVector& v, std::uint32_t ancho, std::uint32_t alto) {
  // Zero area returns an empty buffer; every later early return gives this transparent buffer of
  // width × height × 4.
  if (ancho == 0 || alto == 0) return {};
  Bytes out(static_cast<std::size_t>(ancho) * alto * 4, 0);
  // Larger sizes are not drawn and stay transparent.
  if (ancho > 32767 || alto > 32767) return out;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(ancho), static_cast<int>(alto)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return out;
  if (!path_dibujable(v.path)) return out;

  std::unique_ptr<cairo_t, ContextFree> ctx(cairo_create(surface.get()));
  cairo_t* cr = ctx.get();
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

  Pattern gradiente = v.gradiente ? patron_gradiente(*v.gradiente) : nullptr;
  // A gradient that cannot be drawn suppresses the fill entirely; it does not fall back to the
  // solid relleno colour.
  const bool relleno = v.gradiente ? gradiente != nullptr : v.relleno.has_value();
  if (relleno) {
    if (gradiente) {
      cairo_set_source(cr, gradiente.get());
    } else {
      poner_color(cr, *v.relleno);
    }
    cairo_set_fill_rule(cr, v.regla == vec::ReglaRelleno::ParImpar ? CAIRO_FILL_RULE_EVEN_ODD
                                                                    : CAIRO_FILL_RULE_WINDING);
    // The fill needs only a 1-pixel margin past the canvas.
    construir_path(cr, v.path, ancho, alto, 1.0);
    cairo_fill(cr);
  }

  // A stroke needs a colour and a positive finite width; without a style it is butt-capped and
  // miter-joined.
  if (v.trazo && v.ancho_trazo > 0 && finito(v.ancho_trazo)) {
    poner_color(cr, *v.trazo);
    cairo_set_line_width(cr, v.ancho_trazo);
    cairo_set_miter_limit(cr, 4);
    cairo_set_line_cap(cr, v.estilo ? cap(v.estilo->cap) : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, v.estilo ? join(v.estilo->join) : CAIRO_LINE_JOIN_MITER);
    if (v.estilo && guiones_usables(v.estilo->guiones)) {
      std::vector<double> g(v.estilo->guiones.begin(), v.estilo->guiones.end());
      // Dash lengths are copied to doubles for Cairo and start at offset 0.
      cairo_set_dash(cr, g.data(), static_cast<int>(g.size()), 0);
    }
    // The path is rebuilt because cairo_fill clears it, now with the wider margin the stroke can
    // reach.
    construir_path(cr, v.path, ancho, alto, v.ancho_trazo * 2.0 + 2.0);  // half the width × the miter limit 4
    cairo_stroke(cr);
  }

  // Flushing puts all pending drawing into the surface memory before its bytes are read.
  cairo_surface_flush(surface.get());
  a_rgba_recto(cairo_image_surface_get_data(surface.get()), cairo_image_surface_get_stride(surface.get()), ancho,
               alto, out);
  return out;
}

}  // namespace varnel_ops
