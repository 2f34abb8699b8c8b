// Editor start-up to its first frame: the whole start-up (load, compose, caches)
// followed by one full frame of the editor's view through the runtime's frame
// pipeline on the fake GPU (layout, paint, CPU raster, upload), with no
// argument and with a 4096 × 4096 PSD of 8 layers. Baselines from the same
// run: the PSD reader alone on the same file, and one frame of an empty view.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "brisole_raster/renderer.h"
#include "brisole_ui/runtime.h"
#include "foreign_psd/export.h"
#include "foreign_psd/importar.h"
#include "pixel_dulsa_mock/pixel_dulsa_mock.h"
#include "varnel/app.h"
#include "varnel/carga.h"
#include "window/fake.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kLado = 4096;

// A 4096 × 4096 PSD of 8 half-transparent layers, written once per run.
const fs::path& psd_grande() {
  static const fs::path ruta = [] {
    const fs::path p = fs::temp_directory_path() / "varnel_bench_8capas.psd";
    varnel_core::lienzo::Lienzo lienzo{kLado, kLado, {}};
    auto almacen = varnel_render::AlmacenEnMemoria::nuevo();
    for (int k = 0; k < 8; ++k) {
      std::vector<std::uint8_t> px(std::size_t{kLado} * kLado * 4);
      for (std::size_t i = 0; i < px.size(); i += 4) {
        const std::size_t p = i / 4;
        px[i] = static_cast<std::uint8_t>(p % kLado / 16 + k * 30);
        px[i + 1] = static_cast<std::uint8_t>(p / kLado / 16);
        px[i + 2] = static_cast<std::uint8_t>(k * 31);
        px[i + 3] = static_cast<std::uint8_t>(k == 0 ? 255 : 128);
      }
      lienzo.apilar(varnel_core::capa::Capa::raster("capa " + std::to_string(k), almacen.insertar(std::move(px))));
    }
    auto bytes = foreign_psd::export_::construir_psd(
        lienzo, [&](const base::Hash32& h) { return almacen.obtener(h); },
        [&]() -> std::expected<std::vector<std::uint8_t>, std::string> {
          auto img = varnel_render::componer(lienzo, almacen);
          if (!img) return std::unexpected(std::string("componer"));
          return std::move(img->bytes);
        });
    if (!bytes) std::abort();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                             static_cast<std::streamsize>(bytes->size()));
    return p;
  }();
  return ruta;
}

// The frame pipeline of one 1180 × 720 window on the fake GPU.
struct Ventana {
  std::unique_ptr<brisole_ui::EstadoBase> estado;
  Ventana() {
    auto log = std::make_shared<brisole_ui::gpu::FakeLog>();
    auto factory = brisole_ui::gpu::fake_factory(log);
    auto window = std::make_shared<window::FakeWindow>(1, brisole_ui::eventloop::atributos_ventana("varnel"));
    auto device = factory->device();
    auto surface = (*device)->surface(window);
    estado = std::make_unique<brisole_ui::EstadoBase>(window, std::move(*device), std::move(*surface),
                                                      *brisole_raster::Renderer::create(),
                                                      brisole_ui::reloj_sistema(), brisole_ui::Ajustes{});
    if (estado->adquirir() != brisole_ui::Adquisicion::Lista) std::abort();
  }
  void cuadro(brisole_compositor::View v) { estado->cuadro_completo(std::move(v), std::nullopt, std::chrono::steady_clock::now()); }
};

varnel::carga::Arranque arranque(std::optional<fs::path> argumento) {
  varnel::carga::Arranque a;
  a.argumento = std::move(argumento);
  a.directorio = fs::temp_directory_path() / "varnel_bench_vacia";
  fs::create_directories(*a.directorio);
  a.gpu = false;  // the CPU compositor: the GPU cell is built once per process and would time only the first run
  a.proveedor = [] {
    return pixel_dulsa_daemon::Eleccion{std::make_unique<pixel_dulsa_mock::ProveedorMock>(), "mock"};
  };
  return a;
}

void BM_PrimerCuadroSinArgumento(benchmark::State& state) {
  for (auto _ : state) {
    Ventana v;
    auto m = varnel::carga::inicializar_con(arranque(std::nullopt));
    v.cuadro(varnel::Varnel::view(m));
    benchmark::DoNotOptimize(m.compuesto);
  }
}
BENCHMARK(BM_PrimerCuadroSinArgumento)->Unit(benchmark::kMillisecond);

void BM_PrimerCuadroPsd8Capas4096(benchmark::State& state) {
  const fs::path ruta = psd_grande();
  for (auto _ : state) {
    Ventana v;
    auto m = varnel::carga::inicializar_con(arranque(ruta));
    if (m.lienzo.capas.size() != 8) state.SkipWithError(m.estado.c_str());
    v.cuadro(varnel::Varnel::view(m));
    benchmark::DoNotOptimize(m.compuesto);
  }
}
BENCHMARK(BM_PrimerCuadroPsd8Capas4096)->Unit(benchmark::kMillisecond);

// Baselines.
void BM_BaseLeerPsd8Capas4096(benchmark::State& state) {
  std::ifstream f(psd_grande(), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  for (auto _ : state) benchmark::DoNotOptimize(foreign_psd::importar_psd(bytes));
}
BENCHMARK(BM_BaseLeerPsd8Capas4096)->Unit(benchmark::kMillisecond);

void BM_BaseCuadroVacio(benchmark::State& state) {
  for (auto _ : state) {
    Ventana v;
    v.cuadro(brisole_compositor::View::new_());
  }
}
BENCHMARK(BM_BaseCuadroVacio)->Unit(benchmark::kMillisecond);

}  // namespace
