// The after-change pipeline: trim the store, regenerate stale derived and
// composite layers, compose the picture (GPU first, CPU when it is unavailable
// or fails), then refresh the histogram and the layer thumbnails.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "varnel/model.h"
#include "varnel_render/error.h"

namespace varnel::compose {

// Process-wide: while off, compositions run on the CPU and the GPU compositor is never created.
void usar_gpu(bool si);
bool gpu_en_uso();

void aplicar_y_recomponer(model::Model& m);
// The same pipeline with nothing carried over: the whole picture composed, the histogram counted
// and every thumbnail made anew. The reference the shortcuts of aplicar_y_recomponer are held to.
void recomponer_todo_de_cero(model::Model& m);
// The document as a raster export writes it, the CPU compositor's image: the
// composite itself, shared and not copied, when it is that image of this
// document; else composed now into a buffer of the pool.
std::expected<scene::Image, varnel_render::Error> imagen_para_exportar(const model::Model& m);
// Why a composition failed, short and in the user's words: the layer whose
// pixels or mask are missing or of another size, by name, never by hash.
std::string motivo_del_fallo(const model::Lienzo& lienzo, const varnel_render::Error& error);
// The composite as a scene image; none when the CPU composition fails.
std::optional<scene::Image> recomponer(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen);
// The same on the CPU whether or not the GPU is in use (start-up composes
// while the GPU compositor is being built), into a buffer from the pool the
// later compositions take theirs from and give theirs back to; the
// compositor's error when it fails.
std::expected<scene::Image, varnel_render::Error> recomponer_en_cpu(const model::Lienzo& lienzo,
                                                                    const model::AlmacenEnMemoria& almacen);
// Thumbnails only for content and mask hashes that have none; entries of gone hashes dropped.
void sincronizar_thumbs(model::Model& m);
// Red, green and blue counts over every whole pixel; alpha and trailing bytes ignored.
model::Histograma histograma_rgb(std::span<const std::uint8_t> rgba);

// RGBA8 bytes as a scene image: straight alpha, pad edges, medium sampling, alpha 1.
scene::Image imagen_escena(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> rgba);
// A 22 × 22 thumbnail by area averaging: target pixel (tx, ty) is the rounded
// mean of source cell [tx·ancho/22, (tx+1)·ancho/22) × [ty·alto/22, (ty+1)·alto/22)
// (at least one pixel wide). Row by row, on several threads for a large picture.
std::vector<std::uint8_t> miniatura_rgba(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                         std::uint32_t alto);
// The same thumbnail pixel by pixel: the plain reference miniatura_rgba is held to.
std::vector<std::uint8_t> miniatura_rgba_referencia(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                                    std::uint32_t alto);

}  // namespace varnel::compose
