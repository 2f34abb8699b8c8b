// The geometry of vector editing: the canvas placement the pen and the free
// transform map pointer positions through, grid snapping, the pen's edits of a
// path (corner and curve toggle, anchor and handle drags), stroke-style cycles,
// the path box, and the free transform's box, handles, hit test and drags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "varnel_core/vector.h"

namespace varnel_ops {

using varnel_core::vector::ParamsVector;

// The canvas view's scale: zoom × min(vw / cw, vh / ch) in double precision
// (vw / cw when the minimum is not a number).
double escala_vista(float vw, float vh, std::uint32_t cw, std::uint32_t ch, float zoom);
// A widget point on the canvas, centred in the widget and moved by the pan.
std::pair<double, double> vista_a_lienzo(float x, float y, float vw, float vh, std::uint32_t cw, std::uint32_t ch,
                                         float zoom, std::pair<float, float> pan);
// round(c / g) · g, halves away from zero; c itself without a positive grid.
float ajustar_a_grilla(float c, std::optional<float> grilla);

// The pen's Shift press: a curve becomes a line to its end; a line after a point
// becomes the identical-looking curve with handles at thirds; anything else stays.
void alternar_curva(ParamsVector& v, std::size_t indice);
// Moves the anchor of the command at indice to q, dragging the handles attached to it.
void mover_ancla(ParamsVector& v, std::size_t indice, float qx, float qy);
// Sets a curve's first or second control point; other commands stay.
void mover_control(ParamsVector& v, std::size_t indice, bool primero, float qx, float qy);

// Stroke style cycles from a layer's style (none: plano, punta, solid).
void ciclar_cap(ParamsVector& v);
void ciclar_join(ParamsVector& v);
void alternar_guiones(ParamsVector& v);

// (x0, y0, x1, y1) over the anchors; (0, 0, 1, 1) without any; at least 1 wide and high.
std::array<float, 4> bbox_path(const ParamsVector& v);

// The free transform's geometry: the box at the start, its centre, and the
// move, scale and rotation applied since.
struct GeometriaTransform {
  std::array<double, 4> caja{};  // x0, y0, x1, y1
  std::pair<double, double> centro{};
  std::pair<double, double> desplazamiento{};
  std::pair<double, double> escala{1.0, 1.0};
  double angulo = 0.0;
};

struct Asa {
  std::pair<double, double> punto;  // on the canvas
  std::pair<double, double> caja;   // box coordinates from the centre, before scaling
};

// The eight handles (corners and edge middles, top-left first, rows first), the
// outline, the rotation handle 26 k beyond the top middle (k canvas pixels per
// widget pixel) and the top middle it hangs from.
struct PuntosTransform {
  std::array<Asa, 8> asas;
  std::array<std::pair<double, double>, 4> esquinas;
  std::pair<double, double> rotacion;
  std::pair<double, double> base_rotacion;
};
PuntosTransform puntos_transform(const GeometriaTransform& g, double k);

// What a press at canvas point p grabs within radius r: the rotation handle,
// else the nearest handle (ties to the lower number), else the inside of the box.
struct GolpeTransform {
  enum class Tipo : std::uint8_t { Nada, Rotar, Asa, Dentro };
  Tipo tipo = Tipo::Nada;
  std::size_t asa = 0;
};
GolpeTransform golpe_transform(const GeometriaTransform& g, std::pair<double, double> p, double r, double k);

// The scale that puts a handle with box coordinates `local`, grabbed at
// `inicio`, at inicio + e; an axis whose coordinate is 0 keeps its factor.
std::pair<double, double> escala_por_asa(const GeometriaTransform& g, std::pair<double, double> local,
                                         std::pair<double, double> inicio, std::pair<double, double> e);
// The angle after dragging the rotation handle from `inicio` by e, starting at `angulo0`.
double angulo_por_arrastre(const GeometriaTransform& g, double angulo0, std::pair<double, double> inicio,
                           std::pair<double, double> e);
// Whether the geometry moves anything (a non-number move counts).
bool transform_cambia(const GeometriaTransform& g);
// Every point of the path mapped by p ↦ R(angulo) diag(sx, sy) (p − centro) + centro + desplazamiento.
void transformar_path(ParamsVector& v, const GeometriaTransform& g);

}  // namespace varnel_ops
