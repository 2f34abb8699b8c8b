// The painting tools on the active layer: brush and eraser with symmetry, clone
// stamp, healing brush, bucket, gradient and the move of selected pixels. Each
// paints a copy of the layer's pixels (or of its mask in mask-editing mode),
// stores it and sends one command; true when the document changed.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "varnel/model.h"
#include "varnel_ops/pintura.h"

namespace varnel::ops::pintura {

using model::Model;
using varnel_ops::RectI32;

std::vector<std::pair<bool, bool>> ejes_simetria(std::uint8_t simetria);
bool pincel_punto_en_capa(Model& m, std::int32_t x, std::int32_t y, std::int32_t radio, bool borrar, float dureza,
                          std::uint8_t simetria);
bool pincel_segmento_en_capa(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                             std::int32_t radio, bool borrar, float dureza, std::uint8_t simetria);
bool clonar_punto_en_capa(Model& m, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                          std::int32_t radio, float dureza);
bool clonar_segmento_en_capa(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                             std::int32_t dx, std::int32_t dy, std::int32_t radio, float dureza);
bool sanar_punto_en_capa(Model& m, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                         std::int32_t radio, float dureza);
bool sanar_segmento_en_capa(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            std::int32_t dx, std::int32_t dy, std::int32_t radio, float dureza);
bool rellenar_flood_en_capa(Model& m, std::uint32_t x, std::uint32_t y);
bool rellenar_gradiente_en_capa(Model& m, float x0, float y0, float x1, float y1);
bool mover_pixeles_seleccion(Model& m, std::int32_t dx, std::int32_t dy);
std::optional<RectI32> expandir_rect(const RectI32& r, std::int32_t n, std::uint32_t ancho, std::uint32_t alto);

}  // namespace varnel::ops::pintura
