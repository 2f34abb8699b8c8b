/*
 * Edits a curve's control points, which live in a unit square, from pointer positions inside a w×h
 * widget whose y axis points down, and nudges one numeric field of a local layer operation.
 * curva_press either picks the nearest existing point or inserts a new one at its x order and
 * returns the index, which curva_arrastrar then moves. Points stay sorted by x: insertion goes
 * before the first larger x, and a drag keeps an inner point between its neighbours while the two
 * end points stay pinned at x 0 and 1.
 */
#include "varnel_ops/curvas.h"

#include <algorithm>
#include <cmath>

namespace varnel_ops {

namespace {

using varnel_core::capa::OpLocal;

// std::clamp would hand a NaN straight back, so NaN is mapped to the low bound first.
float limitar(float v, float lo, float hi) { return std::clamp(std::isnan(v) ? lo : v, lo, hi); }

}  // namespace

std::optional<std::size_t> curva_press(PuntosCurva& puntos, float x, float y, float w, float h) {
  // The negated comparisons also reject NaN sizes, not only zero and negative ones.
  if (!(w > 0.0f) || !(h > 0.0f)) return std::nullopt;
  // Screen y grows downward and curve y upward, so y is flipped: with w 200 and h 100, a press at
  // (50, 25) becomes (0.25, 0.75).
  const float px = limitar(x / w, 0.0f, 1.0f), py = limitar(1.0f - y / h, 0.0f, 1.0f);
  std::optional<std::size_t> mejor;
  // Pick radius in unit-square distance; a point must be strictly closer than 0.06, and the
  // closest one wins.
  float mejor_d = 0.06f;
  for (std::size_t i = 0; i < puntos.size(); ++i) {
    const float d = std::hypot(puntos[i].first - px, puntos[i].second - py);
    if (d < mejor_d) {
      mejor = i;
      mejor_d = d;
    }
  }
  if (mejor) return mejor;
  // With points at x 0, 0.5 and 1, a press at px 0.25 is inserted at index 1; a press with an
  // equal x goes after the existing point, and one with no larger x is appended.
  const auto donde = std::find_if(puntos.begin(), puntos.end(), [&](const auto& p) { return p.first > px; });
  const auto indice = static_cast<std::size_t>(donde - puntos.begin());
  puntos.insert(donde, {px, py});
  return indice;
}

bool curva_arrastrar(PuntosCurva& puntos, std::size_t indice, float dx, float dy, float w, float h) {
  if (indice >= puntos.size() || !(w > 0.0f) || !(h > 0.0f)) return false;
  auto& [x, y] = puntos[indice];
  if (indice == 0) {
    x = 0.0f;
  } else if (indice + 1 == puntos.size()) {
    x = 1.0f;
  } else {
    // Inner points keep at least 0.001 from each neighbour; if the neighbours are closer than
    // 0.002 then lo exceeds hi and x is left where it was.
    const float lo = puntos[indice - 1].first + 0.001f, hi = puntos[indice + 1].first - 0.001f;
    if (lo <= hi) x = limitar(x + dx / w, lo, hi);
  }
  // dy is subtracted because the widget's y is flipped relative to the curve.
  y = limitar(y - dy / h, 0.0f, 1.0f);
  return true;
}

std::string_view etiqueta_parametro(ParametroDerivada p) {
  static constexpr std::string_view kEtiquetas[] = {
      "p:brillo", "p:contraste", "p:saturacion", "p:tonalidad", "p:blur",
      "p:opacidad", "p:niveles_min", "p:niveles_max", "p:niveles_gamma",
  };
  // The modulo wraps an out-of-range value onto a label instead of reading past the array; labels
  // follow the enumerators by their underlying value.
  return kEtiquetas[static_cast<std::size_t>(p) % std::size(kEtiquetas)];
}

// Returns true only when op holds the alternative this parameter belongs to; otherwise op is
// untouched and the result is false.
bool ajustar_parametro(OpLocal& op, ParametroDerivada p, float cantidad) {
  const auto sumar = [&](float& campo, float lo, float hi) {
    // The sum is clamped to the field's range, and a NaN result becomes the low bound.
    campo = limitar(campo + cantidad, lo, hi);
    return true;
  };
  switch (p) {
    case ParametroDerivada::Brillo:
      if (auto* o = std::get_if<OpLocal::Brillo>(&op)) return sumar(o->delta, -1.0f, 1.0f);
      break;
    case ParametroDerivada::Contraste:
      if (auto* o = std::get_if<OpLocal::Contraste>(&op)) return sumar(o->factor, 0.0f, 3.0f);
      break;
    case ParametroDerivada::Saturacion:
      if (auto* o = std::get_if<OpLocal::Saturacion>(&op)) return sumar(o->factor, 0.0f, 3.0f);
      break;
    case ParametroDerivada::Tonalidad:
      if (auto* o = std::get_if<OpLocal::Tonalidad>(&op)) return sumar(o->grados, -180.0f, 180.0f);
      break;
    case ParametroDerivada::Blur:
      if (auto* o = std::get_if<OpLocal::Blur>(&op)) return sumar(o->radio, 0.0f, 20.0f);
      break;
    case ParametroDerivada::Opacidad:
      if (auto* o = std::get_if<OpLocal::Opacidad>(&op)) return sumar(o->factor, 0.0f, 1.0f);
      break;
    case ParametroDerivada::NivelesMin:
      if (auto* o = std::get_if<OpLocal::Niveles>(&op)) return sumar(o->negro, 0.0f, 1.0f);
      break;
    case ParametroDerivada::NivelesMax:
      if (auto* o = std::get_if<OpLocal::Niveles>(&op)) return sumar(o->blanco, 0.0f, 1.0f);
      break;
    case ParametroDerivada::NivelesGamma:
      if (auto* o = std::get_if<OpLocal::Niveles>(&op)) return sumar(o->gamma, 0.1f, 4.0f);
      break;
  }
  return false;
}

}  // namespace varnel_ops
