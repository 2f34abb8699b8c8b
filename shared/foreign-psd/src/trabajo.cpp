/*
 * Builds a PSD file from a canvas and an in-memory buffer store, then writes it to disk and
 * reports the outcome as a finished job. construir_psd_de_almacen adapts the store into the two
 * callbacks construir_psd takes: a lookup of layer buffers by hash and a composite producer.
 * escribir_archivo_psd runs that and writes the bytes to the job's path. Each of its outcomes
 * carries the job's toast, a failure flag and a message.
 */
#include "foreign_psd/trabajo.h"

#include <fmt/format.h>

#include "varnel_render/compositor.h"
#include "varnel_render/escritura.h"

namespace foreign_psd::export_ {

std::expected<std::vector<std::uint8_t>, ExportPsdError> construir_psd_de_almacen(
    const varnel_core::lienzo::Lienzo& lienzo, const varnel_render::AlmacenEnMemoria& almacen) {
  auto buscar = [&](const base::Hash32& hash) { return almacen.obtener(hash); };
  // The composite is produced lazily, only when construir_psd calls this, and a compositing error
  // is reduced to its text.
  auto merged = [&]() -> std::expected<std::vector<std::uint8_t>, std::string> {
    auto imagen = varnel_render::componer(lienzo, almacen);
    if (!imagen) return std::unexpected(imagen.error().texto());
    return std::move(imagen->bytes);
  };
  return construir_psd(lienzo, buscar, merged);
}

TrabajoTerminado escribir_archivo_psd(TrabajoPsd trabajo) {
  auto bytes = construir_psd_de_almacen(trabajo.lienzo, trabajo.almacen);
  // The leading true marks the job as failed; a build error and a write error share the same
  // message prefix.
  if (!bytes) return {true, "export PSD falló: " + bytes.error().texto(), trabajo.toast};
  if (auto r = varnel_render::escribir_archivo(trabajo.ruta, *bytes); !r)
    return {true, "export PSD falló: " + r.error().mensaje, trabajo.toast};
  return {false, fmt::format("💾 PSD → {} ({} capas)", trabajo.ruta.string(), trabajo.capas), trabajo.toast};
}

}  // namespace foreign_psd::export_
