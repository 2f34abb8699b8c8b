/*
 * Builds the canvas panel: the model's composite and on-canvas guides are copied into a Pintura,
 * and a painter fits that image into the node, applies zoom and pan, and draws the grid, selection
 * overlay and outline, pen handles, polygon lasso and transform box. colocar holds the
 * fit-and-centre arithmetic that places the image. The painter also reports the node rect to
 * viewport each time it paints. Input handlers are chosen by the active tool, or by an active
 * transform, and turn presses and drags on the canvas into model messages.
 */
#include "varnel/view/lienzo.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "brisole_icons/icons.h"
#include "brisole_widget_empty/empty.h"
#include "comun.h"
#include "geometry/path.h"
#include "geometry/shapes.h"
#include "geometry/stroke.h"
#include "varnel/ops/vectores.h"
#include "varnel/viewport.h"
#include "varnel_core/trazado.h"

namespace varnel::view::lienzo {

namespace bc = brisole_compositor;
namespace capa = varnel_core::capa;
using comun::mensaje;
using geometry::Affine;
using geometry::Point;
using model::Herramienta;

// Uses the layer held in capa_pluma; failing that, the active layer is used, but only while the
// pen tool is selected. No layer, or a layer that is not a vector layer, gives empty results.
// Anchors come from puntos_ancla. Handles come from walking the path while tracking the current
// point.
PuntosPluma puntos_pluma(const model::Model& m) {
  std::optional<base::Uuid> id = m.capa_pluma;
  if (!id && m.herramienta == Herramienta::Pluma) id = m.capa_activa;
  if (!id) return {};
  const capa::Capa* c = m.lienzo.capa(*id);
  if (!c) return {};
  const auto* v = std::get_if<capa::ClaseCapa::Vector>(&c->clase);
  if (!v) return {};
  PuntosPluma out;
  for (const auto& a : varnel_core::vector::puntos_ancla(v->params)) out.anclas.emplace_back(a.x, a.y);
  Punto actual{0, 0};
  for (const auto& cmd : v->params.path) {
    namespace path = varnel_core::vector::path;
    if (const auto* mv = std::get_if<path::MoverA>(&cmd)) {
      actual = {mv->x, mv->y};
    } else if (const auto* ln = std::get_if<path::LineaA>(&cmd)) {
      actual = {ln->x, ln->y};
    } else if (const auto* cu = std::get_if<path::CurvaA>(&cmd)) {
      // Each cubic segment gives two handle lines: the first control point joins the segment's
      // start point (the current point before the command), and the second joins its end point.
      out.asas.push_back({{cu->c1x, cu->c1y}, actual});
      out.asas.push_back({{cu->c2x, cu->c2y}, {cu->x, cu->y}});
      actual = {cu->x, cu->y};
    }
  }
  return out;
}

// Fits the image inside the rect keeping its aspect ratio, multiplies by zoom, centres the result,
// then shifts it by pan. Example: a 2000×1000 image in an 800×600 rect at zoom 1 gives s =
// min(0.4, 0.6) = 0.4, an 800×400 image, ox = x + pan.first and oy = y + 100 + pan.second. An
// empty image, or a width or height that is zero or NaN, gives nullopt.
std::optional<Colocacion> colocar(std::uint32_t iw, std::uint32_t ih, float x, float y, float w, float h,
                                  float zoom, std::pair<float, float> pan) {
  if (iw == 0 || ih == 0 || !(w > 0) || !(h > 0)) return std::nullopt;
  const double fw = w, fh = h, diw = iw, dih = ih;
  const double s = static_cast<double>(zoom) * std::min(fw / diw, fh / dih);
  return Colocacion{s, x + (fw - diw * s) / 2 + pan.first, y + (fh - dih * s) / 2 + pan.second};
}

namespace {

using Color = scene::Color;

// What the painter draws, copied out of the model when the view is built.
struct Pintura {
  // The painter owns this copy of the composite, so painting does not touch the model.
  scene::Image compuesto;
  std::optional<scene::Image> overlay;
  bool snap = false;
  float grilla = 0;
  std::optional<model::RectSeleccion> seleccion;
  float zoom = 1;
  std::pair<float, float> pan{};
  std::uint32_t doc_w = 0, doc_h = 0;
  std::vector<model::PuntoImagen> lazo;
  std::optional<model::EstadoTransform> transform;
  PuntosPluma pluma;
};

geometry::Stroke trazo(double ancho) {
  geometry::Stroke s;
  s.width = ancho;
  s.join = geometry::Join::Round;
  s.start_cap = geometry::Cap::Round;
  s.end_cap = geometry::Cap::Round;
  return s;
}

void linea(scene::Scene& sc, Point a, Point b, double ancho, Color c) {
  geometry::BezPath p;
  p.move_to(a);
  p.line_to(b);
  sc.stroke(trazo(ancho), Affine::identity(), c, std::nullopt, p);
}

void cuadrado(scene::Scene& sc, Point centro, double r, Color relleno, Color borde) {
  const geometry::Rect q{centro.x - r, centro.y - r, centro.x + r, centro.y + r};
  sc.fill(geometry::FillRule::NonZero, Affine::identity(), relleno, std::nullopt, q);
  sc.stroke(trazo(1.0), Affine::identity(), borde, std::nullopt, q);
}

void circulo(scene::Scene& sc, Point centro, double r, Color relleno, Color borde) {
  const geometry::Ellipse e{centro, r, r, 0};
  sc.fill(geometry::FillRule::NonZero, Affine::identity(), relleno, std::nullopt, e);
  sc.stroke(trazo(1.0), Affine::identity(), borde, std::nullopt, e);
}

void pintar(const Pintura& p, scene::Scene& sc, bc::NodeRect r) {
  // Records the node rect before any early return, so the rect is stored even when nothing is
  // drawn.
  viewport::lienzo_rect_set({r.x, r.y, r.width, r.height});
  const std::uint32_t iw = p.compuesto.width, ih = p.compuesto.height;
  const auto col = colocar(iw, ih, r.x, r.y, r.width, r.height, p.zoom, p.pan);
  if (!col) return;
  const double s = col->s, ox = col->ox, oy = col->oy;
  // Maps image pixel coordinates to view coordinates; the imagen affine below applies the same
  // mapping to whole images.
  auto vista = [&](double cx, double cy) { return Point{ox + cx * s, oy + cy * s}; };
  const Affine imagen = Affine::translate(ox, oy) * Affine::scale(s);

  const geometry::Rect clip{r.x, r.y, static_cast<double>(r.x) + r.width, static_cast<double>(r.y) + r.height};
  // Clips to the node rect so a zoomed or panned image does not spill over neighbouring panels;
  // the matching pop_layer is at the end.
  sc.push_layer(scene::BlendMode{}, 1.0f, Affine::identity(), clip);

  sc.fill(geometry::FillRule::NonZero, imagen, p.compuesto, std::nullopt, geometry::Rect{0, 0, double(iw), double(ih)});

  // The grid is drawn only while snapping is on, and only if its lines would be at least 6 view
  // pixels apart. A grid of 8 at s = 0.5 is 4 pixels apart, so it is skipped.
  if (p.snap && p.grilla > 0 && p.grilla * s >= 6.0) {
    const Color gris = Color::rgba8(255, 255, 255, 40);
    for (float gx = 0; gx <= static_cast<float>(iw); gx += p.grilla) linea(sc, vista(gx, 0), vista(gx, ih), 1.0, gris);
    for (float gy = 0; gy <= static_cast<float>(ih); gy += p.grilla) linea(sc, vista(0, gy), vista(iw, gy), 1.0, gris);
  }

  if (p.overlay) {
    // The overlay uses the composite's transform but its own size.
    sc.fill(geometry::FillRule::NonZero, imagen, *p.overlay, std::nullopt,
            geometry::Rect{0, 0, double(p.overlay->width), double(p.overlay->height)});
  }

  if (p.seleccion && p.doc_w > 0 && p.doc_h > 0) {
    const Point a = vista(p.seleccion->x0, p.seleccion->y0);
    const Point b = vista(p.seleccion->x1, p.seleccion->y1);
    const geometry::Rect q{a.x, a.y, b.x, b.y};
    // A thick dark stroke under a thin light one keeps the outline visible over both light and
    // dark pixels.
    sc.stroke(trazo(3.0), Affine::identity(), Color::rgba8(0, 0, 0, 220), std::nullopt, q);
    sc.stroke(trazo(1.0), Affine::identity(), Color::rgba8(255, 255, 255, 240), std::nullopt, q);
  }

  for (const LineaAsa& l : p.pluma.asas) {
    const Point c = vista(l.control.first, l.control.second);
    linea(sc, c, vista(l.ancla.first, l.ancla.second), 1.0, Color::rgba8(180, 180, 180, 200));
    circulo(sc, c, 3.5, Color::rgba8(255, 230, 140), Color::rgba8(0, 0, 0, 200));
  }
  for (const Punto& a : p.pluma.anclas) {
    cuadrado(sc, vista(a.first, a.second), 4, Color::rgba8(120, 200, 255), Color::rgba8(0, 0, 0, 220));
  }

  if (!p.lazo.empty()) {
    // Lasso vertices are offset by half a pixel so the lines pass through pixel centres.
    auto vertice = [&](std::size_t i) { return vista(p.lazo[i].first + 0.5, p.lazo[i].second + 0.5); };
    for (std::size_t i = 1; i < p.lazo.size(); ++i) {
      linea(sc, vertice(i - 1), vertice(i), 2.5, Color::rgba8(0, 0, 0, 180));
      linea(sc, vertice(i - 1), vertice(i), 1.0, Color::rgba8(40, 180, 255));
    }
    // The first vertex is drawn larger and in a different colour from the others.
    circulo(sc, vertice(0), 5, Color::rgba8(255, 210, 90), Color::rgba8(0, 0, 0, 220));
    for (std::size_t i = 1; i < p.lazo.size(); ++i) {
      circulo(sc, vertice(i), 3.5, Color::rgba8(40, 180, 255), Color::rgba8(0, 0, 0, 220));
    }
  }

  if (p.transform) {
    // The second argument is 1/s, the size of one view pixel measured in image units.
    const auto pt = ops::vectores::puntos_transform(*p.transform, 1.0 / s);
    geometry::BezPath contorno;
    for (std::size_t i = 0; i < pt.esquinas.size(); ++i) {
      const Point q = vista(pt.esquinas[i].first, pt.esquinas[i].second);
      if (i == 0) {
        contorno.move_to(q);
      } else {
        contorno.line_to(q);
      }
    }
    // Closing the path joins the last corner back to the first, so the outline is a closed loop.
    contorno.close_path();
    sc.stroke(trazo(2.5), Affine::identity(), Color::rgba8(0, 0, 0, 200), std::nullopt, contorno);
    sc.stroke(trazo(1.0), Affine::identity(), Color::rgba8(255, 255, 255, 240), std::nullopt, contorno);
    const Point giro = vista(pt.rotacion.first, pt.rotacion.second);
    // A line runs from the base point to the rotation handle, and the handle is drawn as a square
    // at its end.
    linea(sc, vista(pt.base_rotacion.first, pt.base_rotacion.second), giro, 1.5, Color::rgba8(255, 255, 255, 220));
    cuadrado(sc, giro, 5, Color::rgba8(120, 200, 255), Color::rgba8(0, 0, 0, 220));
    for (const auto& asa : pt.asas) {
      cuadrado(sc, vista(asa.punto.first, asa.punto.second), 4, Color::rgba8(255, 255, 255),
               Color::rgba8(0, 0, 0, 220));
    }
  }

  sc.pop_layer();
}

// Sends the press position together with the node size, so the update step can locate the press
// within the node.
template <class Press>
bc::View&& con_press(bc::View&& v) {
  return std::move(v).on_click_at(
      [](float x, float y, float w, float h) { return mensaje(Press{model::Punto{x, y, w, h}}); });
}

// A drag that knows its press point: the runtime then calls the click-at handler at the press
// itself, so a stroke's press message arrives before its first move.
template <class Arrastrar, class Soltar>
bc::View&& con_arrastre(bc::View&& v) {
  // On the Ended phase, only the release message is sent; the delta that phase carries is dropped.
  return std::move(v).draggable_at([](bc::DragPhase fase, float dx, float dy, float, float) -> bc::OptMsg {
    if (fase == bc::DragPhase::Ended) return mensaje(Soltar{});
    return mensaje(Arrastrar{model::Delta{dx, dy}});
  });
}

// Wraps the view with the press handler first, then the drag handler.
template <class Press, class Arrastrar, class Soltar>
bc::View&& con_gesto(bc::View&& v) {
  return con_arrastre<Arrastrar, Soltar>(con_press<Press>(std::move(v)));
}

// An active transform takes every canvas gesture, whatever tool is selected. Pincel and Borrador
// share one set of messages, as do Clonar and Sanar. A herramienta value not listed in the switch
// leaves the view without handlers.
bc::View&& con_manejadores(bc::View&& v, const model::Model& m) {
  namespace msg = model::msg;
  if (m.transform) return con_gesto<msg::TransformPress, msg::TransformArrastrar, msg::TransformSoltar>(std::move(v));
  switch (m.herramienta) {
    case Herramienta::Mover:
      // The move tool only pans: each drag step sends its delta, and releasing sends nothing.
      return std::move(v).draggable([](bc::DragPhase fase, float dx, float dy) -> bc::OptMsg {
        if (fase == bc::DragPhase::Ended) return std::nullopt;
        return mensaje(msg::Pan{model::Delta{dx, dy}});
      });
    case Herramienta::Cuentagotas:
      return con_press<msg::Cuentagotas>(std::move(v));
    case Herramienta::Marco:
      return con_gesto<msg::MarcoPress, msg::MarcoArrastrar, msg::MarcoSoltar>(std::move(v));
    case Herramienta::Balde:
      return con_press<msg::BaldeClick>(std::move(v));
    case Herramienta::Pincel:
    case Herramienta::Borrador:
      return con_gesto<msg::PincelPress, msg::PincelArrastrar, msg::PincelSoltar>(std::move(v));
    case Herramienta::Degrade:
      return con_gesto<msg::DegradePress, msg::DegradeArrastrar, msg::DegradeSoltar>(std::move(v));
    case Herramienta::Varita:
      return con_press<msg::VaritaClick>(std::move(v));
    case Herramienta::Lazo:
      return con_gesto<msg::LazoPress, msg::LazoArrastrar, msg::LazoSoltar>(std::move(v));
    case Herramienta::LazoPoligonal:
      return con_press<msg::LazoPoligonalClick>(std::move(v));
    case Herramienta::Texto:
      return con_press<msg::TextoClick>(std::move(v));
    case Herramienta::Clonar:
    case Herramienta::Sanar:
      return con_gesto<msg::ClonPress, msg::ClonArrastrar, msg::ClonSoltar>(std::move(v));
    case Herramienta::Pluma:
      return con_gesto<msg::PlumaPress, msg::PlumaArrastrar, msg::PlumaSoltar>(std::move(v));
  }
  return std::move(v);
}

bc::View estado_vacio(const Theme& t) {
  Color icono = t.text_muted;
  // The icon and body text reuse the muted text colour at lower alpha (about 38% and 55%), while
  // the title keeps the colour as is.
  icono.a = 96.0f / 255.0f;
  Color cuerpo = t.text_muted;
  cuerpo.a = 140.0f / 255.0f;
  return brisole_widget_empty::empty_view(brisole_icons::Icon::image, "Sin composición",
                                          "Abrí una imagen (Ctrl+P) o agrega una capa para empezar a pintar.",
                                          {icono, t.text_muted, cuerpo});
}

}  // namespace

View panel_lienzo(const Theme& t, const model::Model& m) {
  bc::View raiz = bc::View::column()
                      .width(bc::percent(1.0f))
                      .height(bc::percent(1.0f))
                      .flex_grow(1)
                      .background(t.background);
  // With no composite, the panel shows only the empty state, with no painter and no input
  // handlers.
  if (!m.compuesto) return std::move(raiz).children(estado_vacio(t));

  Pintura p;
  p.compuesto = *m.compuesto;
  p.overlay = m.overlay_seleccion;
  p.snap = m.snap;
  p.grilla = m.grilla;
  p.seleccion = m.seleccion;
  p.zoom = m.zoom;
  p.pan = m.pan;
  p.doc_w = m.lienzo.ancho;
  p.doc_h = m.lienzo.alto;
  // Only the polygonal lasso's points are copied; without one, lazo stays empty and the painter
  // skips it.
  if (m.lazo_poligonal) p.lazo.assign(m.lazo_poligonal->begin(), m.lazo_poligonal->end());
  p.transform = m.transform;
  p.pluma = puntos_pluma(m);

  bc::View vista = bc::View::row()
                       .width(bc::percent(1.0f))
                       .height(bc::percent(1.0f))
                       .flex_grow(1)
                       .padding(12, 12, 12, 12)
                       .paint_with([p = std::move(p)](scene::Scene& sc, brisole_text::Typesetter&, bc::NodeRect r) {
                         pintar(p, sc, r);
                       });
  // The handlers are attached to the same padded node that paints, so clicks and drags are taken
  // on the canvas area.
  return std::move(raiz).children(con_manejadores(std::move(vista), m));
}

}  // namespace varnel::view::lienzo
