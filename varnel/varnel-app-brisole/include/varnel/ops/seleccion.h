// The editor's selection (a rectangle, or a coverage mask with its bounding
// rectangle, held by the model and never by the document), the operations that
// create, combine and transform it, the clear and fill of the selected pixels,
// the layer masks, the canvas rotation and flattening. Each reports in the
// status line; those returning bool return true when they changed the document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "varnel/model.h"
#include "varnel_ops/seleccion.h"

namespace varnel::ops::seleccion {

using model::Model;
using varnel_ops::ModoSeleccion;

// The selection as one canvas-sized byte mask: the mask selection when set
// (nothing when it is missing or mis-sized), else the rectangle, else nothing.
std::optional<std::vector<std::uint8_t>> cobertura_seleccion(const Model& m);
// Stores a new mask selection combined with the current coverage by mode.
void fijar_con_modo(Model& m, std::vector<std::uint8_t> mascara, ModoSeleccion modo, std::string_view etiqueta);
void seleccionar_lazo(Model& m, const std::vector<std::pair<std::int32_t, std::int32_t>>& puntos);
void seleccionar_por_color(Model& m, std::uint32_t x, std::uint32_t y);
void invertir_seleccion(Model& m);
void desvanecer_seleccion(Model& m, std::int32_t radio);
// False when there is no usable mask selection (the caller grows the rectangle).
bool expandir_seleccion_mascara(Model& m, std::int32_t delta);
bool limpiar_seleccion_en_capa(Model& m);
bool rellenar_seleccion_en_capa(Model& m);
void sincronizar_overlay_seleccion(Model& m);
std::string etiqueta_color_activo(const std::optional<model::Rgba>& color);

bool agregar_mascara(Model& m);
// A mask of the selection rectangle; false, with the history's refusal in the
// status line, when the command is refused.
bool agregar_mascara_de_seleccion(Model& m);
bool invertir_mascara(Model& m);
bool quitar_mascara(Model& m);
bool aplicar_mascara(Model& m);
// A quarter turn of every layer, its mask and the selection.
bool rotar_lienzo(Model& m, bool horario);
bool aplanar_capas_visibles(Model& m);

}  // namespace varnel::ops::seleccion
