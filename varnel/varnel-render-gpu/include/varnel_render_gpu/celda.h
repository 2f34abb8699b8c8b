// The process-wide cell that holds the GPU compositor. It is built once, on the
// first composition that asks for it or ahead of time on a thread of its own,
// and never again: a failed build prints one line to standard error and
// leaves every later composition on the CPU.
#pragma once

#include <atomic>
#include <expected>
#include <future>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

  CeldaCompositor(const CeldaCompositor&) = delete;
  CeldaCompositor& operator=(const CeldaCompositor&) = delete;
  // Waits for a build still running on its own thread.
  ~CeldaCompositor() = default;

  // The compositor, built on the first call (or waited for while a build
  // started ahead is running); null when that build failed.
  Compositor* obtener();

  // Starts the build on a thread of its own and returns at once, so that the
  // device and its pipelines are made while the caller does other work. Only
  // the first call starts anything; a build already done is left as it is.
  void construir_en_segundo_plano();

 private:
  // The build itself, once, on whichever thread gets there first.
  void construir();

  Constructor constructor_;
  std::once_flag una_vez_;
  std::optional<Compositor> compositor_;
  std::once_flag hilo_una_vez_;
  // Set once the build ahead has started; `terminada_` is then ready when it has ended.
  std::atomic<bool> anticipada_{false};
  std::shared_future<void> terminada_;
  // Last: joined before the compositor it may still be building is destroyed.
  std::jthread hilo_;
};

// The application's cell.
CeldaCompositor& celda_global();

// The compositor compositions go to: none when the cell is empty, or when its
// device is a software one, since the CPU compositor makes the same bytes many
// times faster than a GPU emulated on the same processor.
Compositor* para_componer(CeldaCompositor& celda);

// GPU first (bands from `calcular_bandas`); the CPU `componer` when there is
// no compositor to compose on (para_componer) or the GPU composition returns
// any error, without a message.
template <varnel_render::FuenteBuffers F>
std::expected<varnel_render::ImagenRgba8, varnel_render::Error> recomponer(CeldaCompositor& celda,
                                                                         const varnel_core::lienzo::Lienzo& lienzo,
                                                                         const F& fuente) {
  if (Compositor* gpu = para_componer(celda)) {
    const auto bandas = gpu->calcular_bandas(lienzo.ancho, lienzo.alto);
    if (auto imagen = gpu->componer_con_bandas(lienzo, fuente, bandas)) return std::move(*imagen);
  }
  return varnel_render::componer(lienzo, fuente);
}

}  // namespace varnel_render_gpu
