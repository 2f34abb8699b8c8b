/*
 * Builds the process's GPU compositor at most once. construir runs the constructor under a once
 * flag, either on the caller's thread through obtener or on a jthread started by
 * construir_en_segundo_plano. That thread's completion is published as a shared future behind an
 * atomic flag, so obtener waits for a build already running instead of starting a second one.
 */
#include "varnel_render_gpu/celda.h"

#include <system_error>

#include "base/notice.h"

namespace varnel_render_gpu {

std::string linea_no_disponible(const Error& error) {
  return "varnel: compositor GPU no disponible (" + error.texto() + "); uso CPU";
}

CeldaCompositor::CeldaCompositor() : CeldaCompositor([] { return Compositor::nuevo(); }) {}

CeldaCompositor::CeldaCompositor(Constructor constructor) : constructor_(std::move(constructor)) {}

void CeldaCompositor::construir() {
  // The once flag makes a failed build final: the notice is printed once, and compositor_ stays
  // empty for every later call.
  std::call_once(una_vez_, [this] {
    auto hecho = constructor_();
    if (hecho) {
      compositor_.emplace(std::move(*hecho));
    } else {
      base::notice("", linea_no_disponible(hecho.error()));
    }
  });
}

Compositor* CeldaCompositor::obtener() {
  // A build started ahead is waited for, not raced: it stays on its own thread.
  if (anticipada_.load(std::memory_order_acquire)) {
    const std::shared_future<void> terminada = terminada_;
    terminada.wait();
  }
  construir();
  return compositor_ ? &*compositor_ : nullptr;
}

void CeldaCompositor::construir_en_segundo_plano() {
  std::call_once(hilo_una_vez_, [this] {
    std::promise<void> aviso;
    std::shared_future<void> terminada = aviso.get_future().share();
    try {
      hilo_ = std::jthread([this, aviso = std::move(aviso)]() mutable {
        construir();
        aviso.set_value();
      });
    } catch (const std::system_error&) {
      return;  // no thread to spare: the first composition builds it as before
    }
    // terminada_ is set only after the thread exists, and before the release store; the acquire
    // load in obtener therefore sees it set whenever the flag reads true.
    terminada_ = std::move(terminada);
    anticipada_.store(true, std::memory_order_release);
  });
}

Compositor* para_componer(CeldaCompositor& celda) {
  Compositor* gpu = celda.obtener();
  // A software device gives null as well, so recomponer composes on the CPU.
  return gpu != nullptr && gpu->dispositivo() == Dispositivo::Gpu ? gpu : nullptr;
}

CeldaCompositor& celda_global() {
  static CeldaCompositor celda;
  return celda;
}

}  // namespace varnel_render_gpu
