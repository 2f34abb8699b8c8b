// Operations that build layers out of other layers or of the selection (the
// canvas crops, the internal pixel clipboard, shadow, merge, fill, raster
// booleans, text on a path and text to curves) and the in-place edits of a
// local operation's curve and numeric parameters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/uuid.h"
#include "varnel/model.h"
#include "varnel_ops/curvas.h"

namespace varnel::ops::capas {

using model::Model;

// Crops every layer, its mask and the selection to the rectangle (x0 < x1 ≤ width,
// y0 < y1 ≤ height); sets no status.
void recortar_lienzo_a(Model& m, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
bool recortar_lienzo_a_visible(Model& m);
bool recortar_lienzo_a_seleccion(Model& m);
// True when the clipboard was filled.
bool copiar_seleccion(Model& m);
bool cortar_seleccion(Model& m);
bool pegar_portapapeles(Model& m);
bool duplicar_seleccion_a_capa(Model& m);

using varnel_ops::ParametroDerivada;

// "invertir", "brillo", … "curvas".
std::string_view op_etiqueta(const varnel_core::capa::OpLocal& op);
void curva_press(Model& m, const base::Uuid& id, float x, float y, float ancho, float alto);
void curva_arrastrar(Model& m, const base::Uuid& id, float dx, float dy);
bool curva_reset(Model& m, const base::Uuid& id);
// Logs an in-place edit of the layer's operation (Ajustar, or a stale origin), then recomposes.
void marcar_stale_curva_y_recomponer(Model& m, const base::Uuid& id);
// True when the edit was logged: false for a layer without that parameter or a refused command.
bool ajustar_parametro_derivada(Model& m, const base::Uuid& id, ParametroDerivada p, float cantidad);
bool agregar_sombra(Model& m, const base::Uuid& id);
bool combinar_capa_abajo(Model& m, const base::Uuid& id);
void agregar_capa_relleno(Model& m);
bool booleano_segun_perilla(Model& m, const base::Uuid& id, varnel_core::capa::OpBooleano op);
bool texto_sobre_capa_abajo(Model& m, const base::Uuid& id);
// Also marks the layer's dependants stale when its pixels changed.
bool convertir_texto_a_vector(Model& m, const base::Uuid& id);
// A raster file as a new layer above the active one, fitted to the canvas.
bool agregar_capa_desde_archivo(Model& m, const std::filesystem::path& ruta);
// The name of a layer added from a file: the file name when it is valid UTF-8, else "imagen".
std::string nombre_de_archivo(const std::filesystem::path& ruta);

}  // namespace varnel::ops::capas
