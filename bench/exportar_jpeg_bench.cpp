// JPEG export of a 4096×4096 photo-like RGBA image at quality 90, 4:2:0,
// against libjpeg-turbo alone encoding the same pixels at the same settings
// into a buffer it keeps. The export also writes its file through the safe
// writer (temporary file, sync, rename): once into memory-backed /dev/shm,
// where the difference is the export's own work, and once onto the disk of
// the temporary folder, where the sync is paid too. Also a whole export
// (composite of one layer, then the file) into a reused image.
#include <turbojpeg.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"
#include "foto.h"
#include "varnel_render/codificar.h"
#include "varnel_render/exportar.h"

namespace {

constexpr std::uint32_t kLado = 4096;
constexpr int kCalidad = 90;

const std::vector<std::uint8_t>& foto() {
  static const std::vector<std::uint8_t> px = bench_foto::hacer(kLado);
  return px;
}

void BM_TurboJpegSolo(benchmark::State& state) {
  const auto& px = foto();
  tjhandle tj = tjInitCompress();
  unsigned long capacidad = tjBufSize(kLado, kLado, TJSAMP_420);
  unsigned char* salida = tjAlloc(static_cast<int>(capacidad));
  unsigned long largo = 0;
  for (auto _ : state) {
    largo = capacidad;
    if (tjCompress2(tj, px.data(), kLado, 0, kLado, TJPF_RGBX, &salida, &largo, TJSAMP_420, kCalidad,
                    TJFLAG_NOREALLOC) != 0)
      state.SkipWithError("tjCompress2 failed");
    benchmark::DoNotOptimize(salida);
  }
  state.counters["bytes"] = static_cast<double>(largo);
  tjFree(salida);
  tjDestroy(tj);
}
BENCHMARK(BM_TurboJpegSolo)->Unit(benchmark::kMillisecond)->UseRealTime();

void exportar_a(benchmark::State& state, const std::filesystem::path& carpeta) {
  const auto& px = foto();
  const auto ruta = carpeta / "bench_exportar.jpg";
  (void)varnel_render::escribir_imagen(ruta, px, kLado, kLado, 1, kCalidad);  // the encoder's buffer, once
  for (auto _ : state)
    if (!varnel_render::escribir_imagen(ruta, px, kLado, kLado, 1, kCalidad)) state.SkipWithError("export failed");
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ruta));
  std::filesystem::remove(ruta);
}

void BM_ExportarJpegMemoria(benchmark::State& state) { exportar_a(state, "/dev/shm"); }
BENCHMARK(BM_ExportarJpegMemoria)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportarJpegDisco(benchmark::State& state) { exportar_a(state, std::filesystem::temp_directory_path()); }
BENCHMARK(BM_ExportarJpegDisco)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Fuente {
  std::map<base::Hash32, std::vector<std::uint8_t>> buffers;
  std::optional<std::span<const std::uint8_t>> obtener(const base::Hash32& h) const {
    const auto it = buffers.find(h);
    if (it == buffers.end()) return std::nullopt;
    return std::span<const std::uint8_t>(it->second);
  }
};

// The whole export of a one-layer document into /dev/shm: composite into a
// reused image, then the file.
void BM_ExportarDocumentoJpeg(benchmark::State& state) {
  Fuente fuente;
  const auto hash = varnel_core::hash_bytes(foto());
  fuente.buffers[hash] = foto();
  varnel_core::lienzo::Lienzo lienzo;
  lienzo.ancho = lienzo.alto = kLado;
  lienzo.apilar(varnel_core::capa::Capa::raster("foto", hash));
  const std::filesystem::path ruta = "/dev/shm/bench_documento.jpg";
  varnel_render::ImagenRgba8 imagen;
  (void)varnel_render::exportar_en(lienzo, fuente, ruta, 1, kCalidad, imagen);
  for (auto _ : state)
    if (!varnel_render::exportar_en(lienzo, fuente, ruta, 1, kCalidad, imagen)) state.SkipWithError("export failed");
  std::filesystem::remove(ruta);
}
BENCHMARK(BM_ExportarDocumentoJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
