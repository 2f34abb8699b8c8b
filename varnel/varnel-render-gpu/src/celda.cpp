#include "varnel_render_gpu/celda.h"

#include "base/notice.h"

namespace varnel_render_gpu {

std::string linea_no_disponible(const Error& error) {
  return "varnel: compositor GPU no disponible (" + error.texto() + "); uso CPU";
}

CeldaCompositor::CeldaCompositor() : CeldaCompositor([] { return Compositor::nuevo(); }) {}

CeldaCompositor::CeldaCompositor(Constructor constructor) : constructor_(std::move(constructor)) {}

Compositor* CeldaCompositor::obtener() {
  std::call_once(una_vez_, [this] {
    auto hecho = constructor_();
    if (hecho) {
      compositor_.emplace(std::move(*hecho));
    } else {
      base::notice("", linea_no_disponible(hecho.error()));
    }
  });
  return compositor_ ? &*compositor_ : nullptr;
}

CeldaCompositor& celda_global() {
  static CeldaCompositor celda;
  return celda;
}

}  // namespace varnel_render_gpu
