// Every change to the document goes through here: a payload becomes a logged
// command applied to the live document, dependants are marked stale, and undo
// and redo rebuild the document by replay. Layer insertion and blend cycling too.
#pragma once

#include <cstdint>
#include <optional>

#include "varnel/model.h"
#include "varnel_core/capa.h"
#include "varnel_core/comando.h"

namespace varnel::historial {

using varnel_core::capa::Capa;
using varnel_core::comando::Carga;
using varnel_core::comando::ClavePaso;

// Wraps the payload in a command (fresh id, cause Usuario) and applies it. On a
// refused command the status reads "comando rechazado: …" and nothing is logged.
bool mandar(model::Model& m, Carga carga);
// One step back or forward; true when the rebuilt document replaced the live one.
bool aplicar_undo(model::Model& m);
bool aplicar_redo(model::Model& m);
// Keeps the active layer when it still exists, else the top layer, else none.
void ajustar_seleccion_tras_restaurar(model::Model& m);
// Marks the layer's own origin stale (when it has one), then its dependants.
bool marcar_stale(model::Model& m, const base::Uuid& capa);
// Marks every fresh layer downstream of the layer stale, breadth first.
void propagar_stale(model::Model& m, const base::Uuid& capa);
bool insertar_capa(model::Model& m, Capa capa, std::uint64_t indice);
bool insertar_encima_de(model::Model& m, Capa capa, const base::Uuid& referencia);
bool insertar_encima_de_la_seleccionada(model::Model& m, Capa capa);
bool poner_mascara(model::Model& m, const base::Uuid& capa, const std::optional<base::Hash32>& mascara);
bool cambiar_origen(model::Model& m, const base::Uuid& capa, varnel_core::capa::OrigenCapa origen);
bool escribir_contenido(model::Model& m, const base::Uuid& capa, const base::Hash32& contenido);
bool redimensionar_lienzo(model::Model& m, std::uint32_t ancho, std::uint32_t alto);
void pushear_snapshot(model::Model& m, std::optional<ClavePaso> clave);

}  // namespace varnel::historial

namespace varnel::blend {

using varnel_core::capa::ModoFusion;
// The next and previous of the 27 modes in their fixed order, wrapping.
ModoFusion siguiente_blend(ModoFusion m);
ModoFusion blend_anterior(ModoFusion m);

}  // namespace varnel::blend
