// Editing and flattening of a vector shape's path: the pen tool's vertex edits
// and hit tests, splitting, reversing, translating and merging paths, and the
// conversion to and from polygon rings used by the vector boolean operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "varnel_core/vector.h"

namespace varnel_core::vector {

// A command's point: the command index and its (x, y).
struct Ancla {
  std::size_t indice = 0;
  float x = 0, y = 0;
  bool operator==(const Ancla&) const = default;
};

// A control point of the CurvaA at indice: primero for (c1x, c1y), else (c2x, c2y).
struct Control {
  std::size_t indice = 0;
  bool primero = false;
  float x = 0, y = 0;
  bool operator==(const Control&) const = default;
};

// The segment nearest to a point: the LineaA or CurvaA index, the line fraction or
// curve parameter t in [0, 1] of the nearest point, and its distance in pixels.
struct SegmentoCercano {
  std::size_t indice = 0;
  float t = 0;
  float distancia = 0;
  bool operator==(const SegmentoCercano&) const = default;
};

// An implicitly closed polygon; flattening adds no closing point of its own.
using Anillo = std::vector<std::pair<double, double>>;

// The editor passes this many segments per curve to aplanar.
inline constexpr std::uint32_t kSegmentosPorCurva = 24;

// Appends Cerrar unless the path is empty or already ends with it.
void cerrar_path(ParamsVector& v);

// Adds a vertex: MoverA on a path of nothing but Cerrar, else LineaA; a closed
// path grows before its final Cerrar.
void agregar_vertice(ParamsVector& v, float x, float y);

// Removes the command at indice unless it is past the end or a Cerrar.
void eliminar_vertice(ParamsVector& v, std::size_t indice);

std::vector<Ancla> puntos_ancla(const ParamsVector& v);
std::vector<Control> puntos_control(const ParamsVector& v);

// Absent when no segment with a start point exists. Allocates nothing.
std::optional<SegmentoCercano> segmento_mas_cercano(const ParamsVector& v, float x, float y);

// Splits the segment of command indice at t, 0 < t < 1 strictly; a curve keeps its shape.
void insertar_vertice_en_segmento(ParamsVector& v, std::size_t indice, float t);

// Moves every point and control point; the style is untouched.
void trasladar(ParamsVector& v, float dx, float dy);

// v's style and commands followed by otro's; regla is ParImpar when excluir, else NoCero.
ParamsVector combinar_con(const ParamsVector& v, const ParamsVector& otro, bool excluir);

// One closed subpath per ring of three or more points, with estilo's fill and
// stroke and the even-odd rule so that rings returned as holes stay holes.
ParamsVector desde_anillos(const std::vector<Anillo>& anillos, const ParamsVector& estilo);

// Reverses the direction of every subpath.
void invertir_orientacion(ParamsVector& v);

// Polygon rings of three or more points, segmentos_por_curva points per curve (0 counts as 1).
std::vector<Anillo> aplanar(const ParamsVector& v, std::uint32_t segmentos_por_curva);

}  // namespace varnel_core::vector
