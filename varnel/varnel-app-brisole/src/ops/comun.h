// What every editing operation shares: the history and pipeline services the
// operations send their commands through, the texts of the status line, and
// small helpers over the model. Private to the operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/uuid.h"
#include "varnel/model.h"
#include "varnel_core/comando.h"
#include "varnel_ops/seleccion.h"
#include "varnel_render/error.h"

namespace varnel::ops::comun {

using model::Model;
using varnel_core::capa::Capa;
using varnel_core::comando::Carga;
using Bytes = std::vector<std::uint8_t>;

// Sends one payload through the history; false (and the refusal in the status line) when refused.
bool mandar(Model& m, Carga carga);
// Marks stale every fresh layer downstream of the layer (not the layer itself).
void propagar_stale(Model& m, const base::Uuid& id);
// Marks the layer itself stale (when it has an origin), then its dependants.
bool marcar_stale(Model& m, const base::Uuid& id);
bool insertar_capa(Model& m, Capa capa, std::uint64_t indice);
bool insertar_encima_de(Model& m, Capa capa, const base::Uuid& referencia);
bool insertar_encima_de_la_seleccionada(Model& m, Capa capa);
// The after-change pipeline: store trimmed, stale layers regenerated and logged, image composed.
void aplicar_y_recomponer(Model& m);

// A catalog text of the current locale.
std::string t(std::string_view id);

// The active layer when the id names one; nothing otherwise.
Capa* activa(Model& m);
bool es_plana(const Capa& c);

// The selection rectangle as the pixel helpers take it.
std::optional<varnel_ops::Rectangulo> rect(const Model& m);

// An RGBA8 scene image of the bytes.
scene::Image imagen(std::vector<std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto);

// A compositor error in its diagnostic form: the variant's name and its fields in parentheses.
std::string diagnostico(const varnel_render::Error& e);

std::string numero(std::uint64_t n);

// A raster file decoded to RGBA8 (the format told by its bytes, else its extension);
// nothing when it cannot be read or decoded.
struct Imagen {
  std::uint32_t ancho = 0, alto = 0;
  Bytes bytes;
};
std::optional<Imagen> cargar_imagen(const std::filesystem::path& ruta);
// The picture fitted into a canvas-sized buffer: unchanged at the canvas size, else
// scaled uniformly (Lanczos, radius 3) and centred on transparency; nothing for empty
// or short input.
std::optional<Bytes> ajustar_a_lienzo(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto,
                                      std::uint32_t lienzo_ancho, std::uint32_t lienzo_alto);

}  // namespace varnel::ops::comun
