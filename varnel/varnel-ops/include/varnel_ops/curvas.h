// In-place edits of a local operation's parameters: the curve editor's grab,
// insert and drag of control points, and the numeric parameters the sliders
// step, each clamped to its range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "varnel_core/capa.h"

namespace varnel_ops {

using PuntosCurva = std::vector<std::pair<float, float>>;

// The press at editor pixel (x, y) of a w × h editor: the nearest point closer
// than 0.06 (ties to the lower index) is grabbed, else the point is inserted
// before the first point with a greater x. Returns the grabbed or inserted
// index; nothing, and no change, when w or h is not above 0.
std::optional<std::size_t> curva_press(PuntosCurva& puntos, float x, float y, float w, float h);
// Moves the point by (dx / w, −dy / h): the first point keeps x 0, the last x 1,
// others stay 0.001 inside their neighbours (x unchanged when that leaves no
// room); y is clamped to 0..1. False, and no change, for an index out of range.
bool curva_arrastrar(PuntosCurva& puntos, std::size_t indice, float dx, float dy, float w, float h);

// The nine numeric parameters of the sliders, each of one local operation's field.
enum class ParametroDerivada : std::uint8_t {
  Brillo = 0, Contraste = 1, Saturacion = 2, Tonalidad = 3, Blur = 4, Opacidad = 5,
  NivelesMin = 6, NivelesMax = 7, NivelesGamma = 8,
};
// "p:brillo" … "p:niveles_gamma": the undo-step label of a slider drag.
std::string_view etiqueta_parametro(ParametroDerivada p);
// field := clamp(field + amount, range) when the operation is the parameter's
// own; false, and no change, otherwise.
bool ajustar_parametro(varnel_core::capa::OpLocal& op, ParametroDerivada p, float cantidad);

}  // namespace varnel_ops
