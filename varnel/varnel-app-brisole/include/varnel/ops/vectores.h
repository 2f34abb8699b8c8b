// Vector and text layers on the model: the pen tool, new shapes and text,
// re-rasterization after every parameter edit, fill, stroke, gradient and
// style edits, centring, vector booleans with the layer below, the free
// transform of the active layer and its flip.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/uuid.h"
#include "varnel/model.h"
#include "varnel_core/vector.h"
#include "varnel_ops/vectores.h"

namespace varnel::ops::vectores {

using model::Model;
using model::Rgba;
using varnel_core::vector::ParamsVector;
using varnel_ops::PuntosTransform;

bool pluma_press(Model& m, float x, float y, float vw, float vh);
void pluma_arrastrar(Model& m, float dx, float dy);
void pluma_cerrar(Model& m);
// The corner and curve toggle of the command at indice.
void editar_params_vector(Model& m, const base::Uuid& id, std::size_t indice);
base::Uuid agregar_capa_vector(Model& m, ParamsVector params, std::string nombre);
base::Uuid agregar_capa_texto(Model& m, std::uint32_t x, std::uint32_t y);
// Both also mark the layer's dependants stale when its pixels changed.
void rerasterizar_vector(Model& m, const base::Uuid& id);
void rerasterizar_texto(Model& m, const base::Uuid& id);
void editar_params_texto(Model& m, const base::Uuid& id, std::string texto);
void editar_params_texto(Model& m, const base::Uuid& id, float delta_tamano);

enum class EstiloEdicion : std::uint8_t { Remate, Union, Guiones };
void editar_estilo_trazo(Model& m, EstiloEdicion cual);

namespace edicion {
struct Relleno { Rgba color; };
struct QuitarRelleno {};
struct Trazo { Rgba color; };
struct QuitarTrazo {};
struct AnchoTrazo { float delta = 0; };
struct GradienteLineal { Rgba desde, hasta; };
struct GradienteRadial { Rgba desde, hasta; };
struct QuitarGradiente {};
}  // namespace edicion
using EdicionVector = std::variant<edicion::Relleno, edicion::QuitarRelleno, edicion::Trazo, edicion::QuitarTrazo,
                                   edicion::AnchoTrazo, edicion::GradienteLineal, edicion::GradienteRadial,
                                   edicion::QuitarGradiente>;
void editar_vector_seleccionado(Model& m, const EdicionVector& e);
void alinear_vector_centro(Model& m, bool horizontal, bool vertical);
bool clip_vectores_seleccion(Model& m, bool intersecar);
bool combinar_vectores_seleccion(Model& m, bool excluir);
std::array<float, 4> bbox_path(const ParamsVector& v);

bool iniciar_transform(Model& m);
void transform_press(Model& m, float x, float y, float vw, float vh);
void transform_arrastrar(Model& m, float dx, float dy);
bool confirmar_transform(Model& m);
bool cancelar_transform(Model& m);
// Ends the transform when its layer is gone (after an undo, a redo or a delete); true when it ended.
bool terminar_transform_huerfano(Model& m);
PuntosTransform puntos_transform(const model::EstadoTransform& e, double k);
bool voltear_capa_activa(Model& m, bool horizontal);

}  // namespace varnel::ops::vectores
