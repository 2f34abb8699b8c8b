// The histogram and curve-editor views of the operations panel.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "comun.h"
#include "geometry/path.h"
#include "geometry/shapes.h"
#include "geometry/stroke.h"
#include "varnel/view/capas.h"
#include "varnel_render/pixel.h"

namespace varnel::view::capas {

namespace bc = brisole_compositor;
using comun::mensaje;
using geometry::Affine;
using scene::Color;

namespace {

// Round joins and caps give the one- and two-pixel grid, curve and handle outlines rounded corners
// and ends.
geometry::Stroke trazo(double ancho) {
  geometry::Stroke s;
  s.width = ancho;
  s.join = geometry::Join::Round;
  s.miter_limit = 4.0;
  s.start_cap = geometry::Cap::Round;
  s.end_cap = geometry::Cap::Round;
  return s;
}

// Fills with a plain colour and the identity transform, so the rectangle is taken directly in view
// coordinates.
void rellenar(scene::Scene& sc, const geometry::Rect& r, Color c) {
  sc.fill(geometry::FillRule::NonZero, Affine::identity(), c, std::nullopt, r);
}

void linea(scene::Scene& sc, double x0, double y0, double x1, double y1, double ancho, Color c) {
  geometry::BezPath p;
  p.move_to({x0, y0});
  p.line_to({x1, y1});
  sc.stroke(trazo(ancho), Affine::identity(), c, std::nullopt, p);
}

// Scales all three channels against the single tallest bin found in any channel, so the channels
// keep their heights relative to one another. An all-zero histogram, or a rect whose width or
// height is zero or NaN, draws nothing, which also keeps the division below from dividing by zero.
void pintar_histograma(const model::Histograma& h, scene::Scene& sc, bc::NodeRect r) {
  std::uint32_t n = 0;
  for (const auto& canal : h) n = std::max(n, *std::max_element(canal.begin(), canal.end()));
  if (n == 0 || !(r.width > 0) || !(r.height > 0)) return;
  const double x0 = r.x, y0 = r.y, w = r.width, alto = r.height;
  // With a 512-wide rect, bw is 2, so each bar starts 2 pixels after the previous one.
  const double bw = w / 256.0;
  // Bars are never thinner than one pixel; in a 128-wide rect bw is 0.5, so neighbouring bars
  // overlap rather than shrink below a pixel.
  const double barra = std::max(bw, 1.0);
  static constexpr std::array<Color, 3> kColores = {Color::rgba8(220, 60, 60, 180), Color::rgba8(60, 200, 80, 180),
                                                     Color::rgba8(80, 120, 230, 180)};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t k = 0; k < 256; ++k) {
      // Example: n = 1000 and a bin of 250 in a rect 100 high gives a ratio of 0.25 and a bar 25
      // high.
      const float ratio = std::min(static_cast<float>(h[c][k]) / static_cast<float>(n), 1.0f);
      const double v = static_cast<double>(ratio) * alto;
      // Empty bins are skipped, so no zero-height rectangles are emitted.
      if (!(v > 0)) continue;
      const double x = x0 + static_cast<double>(k) * bw;
      // Bars grow upward from the bottom edge: the top sits at y0 + alto - v.
      rellenar(sc, {x, y0 + alto - v, x + barra, y0 + alto}, kColores[c]);
    }
  }
}

// What the curve editor's painter draws, copied when the view is built.
struct Curva {
  // Index into puntos of the point currently being dragged; that point is drawn larger and in a
  // different colour.
  std::optional<std::size_t> arrastrado;
  std::vector<std::pair<float, float>> puntos;
  // Output level for each of the 256 input levels, traced as the curve itself.
  std::array<std::uint8_t, 256> lut{};
  Color color;
  std::optional<model::Histograma> histograma;
};

// Paints back to front: a faint summed histogram, quarter grid lines, the identity diagonal, the
// frame, the curve from lut, then the control points on top. Rects of one pixel or less in either
// dimension draw nothing.
void pintar_curva(const Curva& c, scene::Scene& sc, bc::NodeRect r) {
  if (!(r.width > 1) || !(r.height > 1)) return;
  const double x0 = r.x, y0 = r.y, w = r.width, h = r.height;

  if (c.histograma) {
    std::array<std::uint64_t, 256> suma{};
    for (std::size_t k = 0; k < 256; ++k) {
      // The sum is taken in 64 bits so that adding three 32-bit bin counts cannot overflow.
      suma[k] = std::uint64_t{(*c.histograma)[0][k]} + (*c.histograma)[1][k] + (*c.histograma)[2][k];
    }
    const std::uint64_t m = *std::max_element(suma.begin(), suma.end());
    if (m > 0) {
      const double bw = w / 256.0;
      for (std::size_t k = 0; k < 256; ++k) {
        const double v = static_cast<double>(suma[k]) / static_cast<double>(m) * h;
        if (!(v > 0)) continue;
        const double x = x0 + static_cast<double>(k) * bw;
        rellenar(sc, {x, y0 + h - v, x + std::max(bw, 1.0), y0 + h}, Color::rgba8(150, 150, 160, 60));
      }
    }
  }

  const Color rejilla = Color::rgba8(120, 120, 130, 90);
  linea(sc, x0 + w / 4, y0 + h, x0 + w / 4, y0, 1, rejilla);
  linea(sc, x0, y0 + 3 * h / 4, x0 + w, y0 + 3 * h / 4, 1, rejilla);
  linea(sc, x0 + w / 2, y0 + h, x0 + w / 2, y0, 1, rejilla);
  linea(sc, x0, y0 + h / 2, x0 + w, y0 + h / 2, 1, rejilla);
  linea(sc, x0 + 3 * w / 4, y0 + h, x0 + 3 * w / 4, y0, 1, rejilla);
  linea(sc, x0, y0 + h / 4, x0 + w, y0 + h / 4, 1, rejilla);
  // The diagonal runs from bottom-left to top-right and shows where output equals input.
  linea(sc, x0, y0 + h, x0 + w, y0, 1, Color::rgba8(120, 120, 130, 120));
  sc.stroke(trazo(1), Affine::identity(), rejilla, std::nullopt, geometry::Rect{x0, y0, x0 + w, y0 + h});

  geometry::BezPath curva;
  // The vertical axis is flipped: lut 0 lands on the bottom edge (y0 + h) and lut 255 on the top
  // edge (y0).
  curva.move_to({x0, y0 + (1.0 - c.lut[0] / 255.0) * h});
  for (std::size_t i = 1; i < 256; ++i) {
    // Input i is spread over 255 steps, so i = 255 lands exactly on the right edge, x0 + w.
    curva.line_to({x0 + static_cast<double>(i) / 255.0 * w, y0 + (1.0 - c.lut[i] / 255.0) * h});
  }
  sc.stroke(trazo(2), Affine::identity(), c.color, std::nullopt, curva);

  for (std::size_t i = 0; i < c.puntos.size(); ++i) {
    // Points are in unit coordinates from 0 to 1, with y flipped like the curve; (0.5, 0.25) in a
    // 200×100 rect sits at x0 + 100, y0 + 75.
    const double cx = x0 + static_cast<double>(c.puntos[i].first) * w;
    const double cy = y0 + (1.0 - static_cast<double>(c.puntos[i].second)) * h;
    const bool arrastrado = c.arrastrado == i;
    const double rr = arrastrado ? 5 : 4;
    const geometry::Rect q{cx - rr, cy - rr, cx + rr, cy + rr};
    rellenar(sc, q, arrastrado ? Color::rgba8(255, 200, 80) : Color::rgba8(240, 240, 245));
    sc.stroke(trazo(1), Affine::identity(), Color::rgba8(30, 30, 35), std::nullopt, q);
  }
}

}  // namespace

// Without a histogram, this returns a blank view with no painter. Otherwise the histogram is
// copied into the closure, so painting does not read the model.
View vista_histograma(const model::Model& m) {
  bc::View v = bc::View::new_();
  if (!m.histograma) return v;
  return std::move(v).paint_with(
      [h = *m.histograma](scene::Scene& sc, brisole_text::Typesetter&, bc::NodeRect r) { pintar_histograma(h, sc, r); });
}

// Takes a snapshot of everything the painter needs; the lookup table is computed from the same
// puntos that are drawn, so the curve and the points agree. A click sends the click position
// together with the node size; each drag step sends its delta. The layer id is copied into every
// handler.
View vista_editor_curva(const Theme& t, const model::Model& m, const base::Uuid& capa,
                        const std::vector<std::pair<float, float>>& puntos) {
  Curva c;
  if (m.curva_arrastre) c.arrastrado = m.curva_arrastre->punto;
  c.puntos = puntos;
  c.lut = varnel_render::pixel::lut_curva(puntos);
  c.color = t.text;
  c.histograma = m.histograma;
  return bc::View::new_()
      .paint_with([c = std::move(c)](scene::Scene& sc, brisole_text::Typesetter&, bc::NodeRect r) {
        pintar_curva(c, sc, r);
      })
      .on_click_at([capa](float x, float y, float w, float h) {
        return mensaje(model::msg::CurvaPress{capa, model::Punto{x, y, w, h}});
      })
      .draggable_at([capa](bc::DragPhase fase, float dx, float dy, float, float) {
        // On the Ended phase, only the release is reported; any delta carried by that phase is
        // dropped.
        if (fase == bc::DragPhase::Ended) return mensaje(model::msg::CurvaSoltar{capa});
        return mensaje(model::msg::CurvaArrastrar{capa, model::Delta{dx, dy}});
      });
}

}  // namespace varnel::view::capas
