// The canvas area: the composite at the current zoom and pan, the overlays of the active tool
// (grid, selection, marquee, pen anchors and handles, polygon lasso, free-transform box) and the
// pointer handlers that turn presses and drags into tool messages.
#pragma once

#include <utility>
#include <vector>

#include "brisole_compositor/view.h"
#include "varnel/model.h"
#include "varnel/view/tema.h"

namespace varnel::view::lienzo {

using brisole_compositor::View;

using Punto = std::pair<double, double>;

// A pen handle line: (control point, anchor), canvas pixels.
struct LineaAsa {
  Punto control;
  Punto ancla;
  bool operator==(const LineaAsa&) const = default;
};

// The anchors and handle lines of the pen layer, empty when there is none or it is not a vector.
struct PuntosPluma {
  std::vector<Punto> anclas;
  std::vector<LineaAsa> asas;
};
PuntosPluma puntos_pluma(const model::Model& m);

// Where the picture lies in a view rectangle: scale and origin, or none when it draws nothing.
struct Colocacion {
  double s = 0, ox = 0, oy = 0;
};
std::optional<Colocacion> colocar(std::uint32_t iw, std::uint32_t ih, float x, float y, float w, float h,
                                  float zoom, std::pair<float, float> pan);

// The canvas area: the empty state without a composite, else the painted canvas view.
View panel_lienzo(const Theme& t, const model::Model& m);

}  // namespace varnel::view::lienzo
