// The PSD export job: runs on a worker thread over owned copies of the
// document and the buffer store, writes the file safely, and ends with one
// message for the application.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "foreign_psd/export.h"

#include "varnel_core/lienzo.h"
#include "varnel_render/almacen.h"

namespace foreign_psd::export_ {

// What the application's job-finished message carries: it shows the text in
// its status line and a success or (error set) error toast under that id.
struct TrabajoTerminado {
  bool error = false;
  std::string texto;
  std::uint64_t toast = 0;
  bool operator==(const TrabajoTerminado&) const = default;
};

// Everything the job reads, owned by it; the application's live document
// and store are never touched.
struct TrabajoPsd {
  varnel_core::lienzo::Lienzo lienzo;
  std::filesystem::path ruta;
  varnel_render::AlmacenEnMemoria almacen;  // AlmacenEnMemoria::clone of the live store
  std::uint64_t toast = 0;
  std::size_t capas = 0;  // for the success text
};

// The whole file of `lienzo`, whose buffers are in `almacen`, with its composite as the merged
// image.
std::expected<std::vector<std::uint8_t>, ExportPsdError> construir_psd_de_almacen(
    const varnel_core::lienzo::Lienzo& lienzo, const varnel_render::AlmacenEnMemoria& almacen);

// "💾 PSD → {ruta} ({capas} capas)", or "export PSD falló: {error}". Nothing
// reaches the disk unless the whole file was built; an existing file at the
// path is replaced only by a complete new one.
TrabajoTerminado escribir_archivo_psd(TrabajoPsd trabajo);

}  // namespace foreign_psd::export_
