// PNG export of a 4096×4096 photo-like image with the export's fast setting
// (zlib level 1, adaptive filtering) against libpng's defaults (level 6) over
// the same pixels in the same run. Files go to the temporary folder.
#include <png.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foto.h"
#include "varnel_render/codificar.h"

namespace {

// 4096 × 4096 RGBA pixels, 64 MiB per image.
constexpr std::uint32_t kLado = 4096;

// Built on first call, before the timing loop, and then shared by both benchmarks in this file.
const std::vector<std::uint8_t>& foto() {
  static const std::vector<std::uint8_t> px = bench_foto::hacer(kLado);
  return px;
}

// Each call recreates the file and writes every row through libpng, with only the compression
// level set explicitly.
void png_por_defecto(const std::filesystem::path& ruta, const std::vector<std::uint8_t>& px) {
  FILE* f = std::fopen(ruta.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any write error, and the process aborts.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, f);
  png_set_IHDR(png, info, kLado, kLado, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // Rows are contiguous with a stride of 4096 × 4 = 16,384 bytes.
  for (std::uint32_t y = 0; y < kLado; ++y) png_write_row(png, px.data() + std::size_t{y} * kLado * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void BM_LibpngNivel6(benchmark::State& state) {
  const auto& px = foto();
  const auto ruta = std::filesystem::temp_directory_path() / "bench_png_nivel6.png";
  // Opening, writing and closing the file are all inside the timed loop.
  for (auto _ : state) png_por_defecto(ruta, px);
  // The counter is the size of the file left by the last iteration.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ruta));
  std::filesystem::remove(ruta);
}
BENCHMARK(BM_LibpngNivel6)->Unit(benchmark::kMillisecond);

void BM_ExportarPngRapido(benchmark::State& state) {
  const auto& px = foto();
  const auto ruta = std::filesystem::temp_directory_path() / "bench_png_rapido.png";
  for (auto _ : state)
    if (!varnel_render::escribir_imagen(ruta, px, kLado, kLado, 0, 0)) state.SkipWithError("export falló");
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ruta));
  std::filesystem::remove(ruta);
}
BENCHMARK(BM_ExportarPngRapido)->Unit(benchmark::kMillisecond);

}  // namespace
