// The process-wide cell that holds the GPU compositor. It is built on the
// first composition that asks for it and never again: a failed build prints
// one line to standard error and leaves every later composition on the CPU.
#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "varnel_core/lienzo.h"
#include "varnel_render/compositor.h"
#include "varnel_render_gpu/compositor.h"

namespace varnel_render_gpu {

// "varnel: compositor GPU no disponible (<error>); uso CPU"
std::string linea_no_disponible(const Error& error);

class CeldaCompositor {
 public:
  using Constructor = std::function<std::expected<Compositor, Error>()>;

  // Builds with Compositor::nuevo() under the environment's options.
  CeldaCompositor();
  explicit CeldaCompositor(Constructor constructor);

  // The compositor, built on the first call; null when that build failed.
  Compositor* obtener();

 private:
  Constructor constructor_;
  std::once_flag una_vez_;
  std::optional<Compositor> compositor_;
};

// The application's cell.
CeldaCompositor& celda_global();

// GPU first (bands from `calcular_bandas`); the CPU `componer` when the cell
// is empty or the GPU composition returns any error, without a message.
template <varnel_render::FuenteBuffers F>
std::expected<varnel_render::ImagenRgba8, varnel_render::Error> recomponer(CeldaCompositor& celda,
                                                                         const varnel_core::lienzo::Lienzo& lienzo,
                                                                         const F& fuente) {
  if (Compositor* gpu = celda.obtener()) {
    const auto bandas = gpu->calcular_bandas(lienzo.ancho, lienzo.alto);
    if (auto imagen = gpu->componer_con_bandas(lienzo, fuente, bandas)) return std::move(*imagen);
  }
  return varnel_render::componer(lienzo, fuente);
}

}  // namespace varnel_render_gpu
