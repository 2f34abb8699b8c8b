#include "foreign_psd/trabajo.h"

#include <fmt/format.h>

#include "foreign_psd/export.h"
#include "varnel_render/compositor.h"
#include "varnel_render/escritura.h"

namespace foreign_psd::export_ {

TrabajoTerminado escribir_archivo_psd(TrabajoPsd trabajo) {
  const auto& almacen = trabajo.almacen;
  auto buscar = [&](const base::Hash32& hash) { return almacen.obtener(hash); };
  auto merged = [&]() -> std::expected<std::vector<std::uint8_t>, std::string> {
    auto imagen = varnel_render::componer(trabajo.lienzo, almacen);
    if (!imagen) return std::unexpected(imagen.error().texto());
    return std::move(imagen->bytes);
  };
  auto bytes = construir_psd(trabajo.lienzo, buscar, merged);
  if (!bytes) return {true, "export PSD falló: " + bytes.error().texto(), trabajo.toast};
  if (auto r = varnel_render::escribir_archivo(trabajo.ruta, *bytes); !r)
    return {true, "export PSD falló: " + r.error().mensaje, trabajo.toast};
  return {false, fmt::format("💾 PSD → {} ({} capas)", trabajo.ruta.string(), trabajo.capas), trabajo.toast};
}

}  // namespace foreign_psd::export_
