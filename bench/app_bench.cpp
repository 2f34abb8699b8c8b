// The editor's speed as a user feels it.
// - Start-up to its first frame: the whole start-up (load, compose, caches) followed by one full
//   frame of the editor's view through the runtime's frame pipeline on the fake GPU (layout,
//   paint, CPU raster, upload), with no argument and with a 4096 × 4096 PSD of 8 layers; and the
//   real `varnel` program from its start to its first presented frame on the X server of DISPLAY
//   (skipped without one).
// - A pointer move while painting on a 4096 × 4096 canvas, and a wheel zoom step, each through
//   the update to the next full frame.
// Baselines from the same run: the PSD import alone on the same file (decoding the layers one at a
// time as the plain walk does, and ahead on several threads), psd-tools reading the same file's
// merged image, one frame of an empty view, one frame of the unchanged editor, a full
// recomposition of the same document, and starting a program that does nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "brisole_raster/renderer.h"
#include "foto.h"
#include "brisole_ui/runtime.h"
#include "foreign_psd/trabajo.h"
#include "foreign_psd/importar.h"
#include "pixel_dulsa_mock/pixel_dulsa_mock.h"
#include "varnel/app.h"
#include "varnel/carga.h"
#include "varnel/compose.h"
#include "varnel/handle.h"
#include "varnel/update.h"
#include "varnel/viewport.h"
#include "varnel_render/compositor.h"
#include "varnel_render/exportar.h"
#include "window/fake.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kLado = 4096;

// Big fixtures go to memory when the machine has a memory-backed folder: a 4096 × 4096 PSD of
// 8 layers is over half a gigabyte.
fs::path carpeta_fixtures() {
  std::error_code e;
  if (fs::is_directory("/dev/shm", e)) return "/dev/shm";
  return fs::temp_directory_path();
}

// A 4096 × 4096 PSD of `capas` layers (the first opaque, the others half transparent), written
// once per run.
fs::path psd_grande(int capas) {
  static std::map<int, fs::path> hechos;
  if (auto it = hechos.find(capas); it != hechos.end()) return it->second;
  const fs::path p = carpeta_fixtures() / ("varnel_bench_" + std::to_string(capas) + "capas.psd");
  varnel_core::lienzo::Lienzo lienzo{kLado, kLado, {}};
  auto almacen = varnel_render::AlmacenEnMemoria::nuevo();
  for (int k = 0; k < capas; ++k) {
    std::vector<std::uint8_t> px(std::size_t{kLado} * kLado * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      const std::size_t q = i / 4;
      px[i] = static_cast<std::uint8_t>(q % kLado / 16 + k * 30);
      px[i + 1] = static_cast<std::uint8_t>(q / kLado / 16);
      px[i + 2] = static_cast<std::uint8_t>(k * 31);
      px[i + 3] = static_cast<std::uint8_t>(k == 0 ? 255 : 128);
    }
    lienzo.apilar(varnel_core::capa::Capa::raster("capa " + std::to_string(k), almacen.insertar(std::move(px))));
  }
  auto bytes = foreign_psd::export_::construir_psd_de_almacen(lienzo, almacen);
  if (!bytes) std::abort();
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                           static_cast<std::streamsize>(bytes->size()));
  hechos.emplace(capas, p);
  return p;
}

const fs::path& psd_grande() {
  static const fs::path ruta = psd_grande(8);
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
  }
  // As the runtime does for every full frame: acquire the target, then draw and present.
  void cuadro(brisole_compositor::View v) {
    if (estado->adquirir() != brisole_ui::Adquisicion::Lista) std::abort();
    estado->cuadro_completo(std::move(v), std::nullopt, std::chrono::steady_clock::now());
  }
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

// The PSD import alone, in memory: the layers decoded as the walk meets them,
// one at a time (range 0, the plain way the import had), or all decoded and
// hashed ahead on several threads (range 1, the import's way).
void BM_BaseImportarPsd8Capas4096(benchmark::State& state) {
  std::ifstream f(psd_grande(), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  const auto componer = [](const varnel_core::lienzo::Lienzo& lienzo, const foreign_psd::VistaBuffers& vista)
      -> std::expected<std::vector<std::uint8_t>, std::string> {
    auto imagen = varnel_render::componer(lienzo, vista);
    if (!imagen) return std::unexpected(imagen.error().texto());
    return std::move(imagen->bytes);
  };
  const auto modo = state.range(0) == 0 ? foreign_psd::Decodificacion::AlPaso : foreign_psd::Decodificacion::Antes;
  for (auto _ : state) {
    auto archivo = foreign_psd::ArchivoPsd::leer(bytes);
    if (!archivo) {
      state.SkipWithError(archivo.error().texto.c_str());
      break;
    }
    benchmark::DoNotOptimize(foreign_psd::importar_archivo(*archivo, componer, modo));
  }
}
BENCHMARK(BM_BaseImportarPsd8Capas4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BaseCuadroVacio(benchmark::State& state) {
  for (auto _ : state) {
    Ventana v;
    v.cuadro(brisole_compositor::View::new_());
  }
}
BENCHMARK(BM_BaseCuadroVacio)->Unit(benchmark::kMillisecond);

// ---- Painting and zooming on a 4096 × 4096 canvas, each to the next full frame ----

// The editor on a 4096 × 4096 PSD with its first frame drawn, so the canvas rectangle is known.
struct Editor {
  Ventana ventana;
  varnel::model::Model m;
  varnel::HandleDePrueba handle;
  varnel::viewport::Rect rect{};

  explicit Editor(int capas) : Editor(psd_grande(capas)) {
    if (m.lienzo.ancho != kLado || m.lienzo.capas.size() != static_cast<std::size_t>(capas)) std::abort();
  }
  explicit Editor(const fs::path& imagen) : m(varnel::carga::inicializar_con(arranque(imagen))) {
    cuadro();
    const auto r = varnel::viewport::lienzo_rect_get();
    if (!r) std::abort();
    rect = *r;
  }
  void enviar(varnel::model::Msg msg) { m = varnel::update::update(std::move(m), std::move(msg), handle); }
  void cuadro() { ventana.cuadro(varnel::Varnel::view(m)); }
};

// One pointer move of the brush: the stroke segment painted into the layer, the document
// recomposed, and the next frame drawn. The stroke sweeps back and forth across the middle.
void BM_PintarMovimiento4096(benchmark::State& state) {
  Editor e(static_cast<int>(state.range(0)));
  e.enviar(varnel::model::Msg::ElegirHerramienta{varnel::model::Herramienta::Pincel});
  e.enviar(varnel::model::Msg::RadioPincel{17});  // a 20 px brush
  e.cuadro();
  const auto presionar = [&] {
    e.enviar(varnel::model::Msg::PincelPress{varnel::model::Punto{e.rect.w * 0.3f, e.rect.h * 0.5f, e.rect.w, e.rect.h}});
  };
  presionar();
  int paso = 0;
  for (auto _ : state) {
    const float dx = (paso / 40) % 2 == 0 ? 4.0f : -4.0f;  // 4 view px ≈ 23 picture px at the fitted zoom
    e.enviar(varnel::model::Msg::PincelArrastrar{varnel::model::Delta{dx, 0.5f}});
    e.cuadro();
    if (++paso % 80 == 0) {  // a stroke of 80 moves, then a new one, as a user lifts the pen
      state.PauseTiming();
      e.enviar(varnel::model::Msg::PincelSoltar{});
      presionar();
      state.ResumeTiming();
    }
  }
  if (e.m.pasos.cursor == 0) state.SkipWithError("the brush painted nothing");
}
BENCHMARK(BM_PintarMovimiento4096)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(160);

// One wheel step over the canvas: the zoom update and the next frame.
void BM_ZoomRueda4096(benchmark::State& state) {
  Editor e(static_cast<int>(state.range(0)));
  int paso = 0;
  for (auto _ : state) {
    const float factor = (paso++ / 10) % 2 == 0 ? 1.1f : 1.0f / 1.1f;  // in ten steps, out ten steps
    e.enviar(varnel::model::Msg::Zoom{varnel::model::AnclaZoom{e.rect.x, e.rect.y, e.rect.w, e.rect.h,
                                                               e.rect.x + e.rect.w * 0.4f, e.rect.y + e.rect.h * 0.6f},
                                      factor});
    e.cuadro();
  }
}
BENCHMARK(BM_ZoomRueda4096)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(60);

// Baselines: a frame of the unchanged editor, and a full recomposition of the same document.
void BM_BaseCuadroSinCambio4096(benchmark::State& state) {
  Editor e(static_cast<int>(state.range(0)));
  for (auto _ : state) e.cuadro();
}
BENCHMARK(BM_BaseCuadroSinCambio4096)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_BaseComponer4096(benchmark::State& state) {
  Editor e(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(varnel_render::componer(e.m.lienzo, e.m.almacen));
}
BENCHMARK(BM_BaseComponer4096)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// ---- Edits on a photo, each timed through the update and the full frame that follows ----
// The UI thread is held for exactly that long; the runtime's watchdog speaks up past 100 ms and
// the goal is 50 ms. Each benchmark reports its worst iteration as "peor_ms".

// A photo-like opaque PNG of that size, written once per run (fast compression).
fs::path foto_png(std::uint32_t ancho, std::uint32_t alto) {
  static std::map<std::pair<std::uint32_t, std::uint32_t>, fs::path> hechas;
  if (auto it = hechas.find({ancho, alto}); it != hechas.end()) return it->second;
  const fs::path p = carpeta_fixtures() / ("varnel_bench_foto_" + std::to_string(ancho) + "x" + std::to_string(alto) + ".png");
  if (!varnel_render::escribir_imagen(p, bench_foto::hacer(ancho, alto), ancho, alto, 0, 0)) std::abort();
  hechas.emplace(std::pair{ancho, alto}, p);
  return p;
}

// Times one message through the update and the frame after it, keeping the worst.
struct Cronometro {
  double peor = 0;
  template <class F>
  void medir(benchmark::State& state, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    peor = std::max(peor, s * 1000.0);
  }
  void informar(benchmark::State& state) const { state.counters["peor_ms"] = peor; }
};

// The editor on the photo with the brush chosen; `trazo` paints one stroke of 12 moves across the
// middle (press, moves, release), each message followed by its frame.
struct EditorFoto : Editor {
  int trazos = 0;
  explicit EditorFoto(std::uint32_t ancho = 4000, std::uint32_t alto = 3000) : Editor(foto_png(ancho, alto)) {
    enviar(varnel::model::Msg::ElegirHerramienta{varnel::model::Herramienta::Pincel});
    enviar(varnel::model::Msg::RadioPincel{17});
    cuadro();
  }
  void presionar_y_mover() {
    const float y = rect.h * (0.3f + 0.05f * static_cast<float>(trazos++ % 8));
    enviar(varnel::model::Msg::PincelPress{varnel::model::Punto{rect.w * 0.3f, y, rect.w, rect.h}});
    cuadro();
    for (int k = 0; k < 12; ++k) {
      enviar(varnel::model::Msg::PincelArrastrar{varnel::model::Delta{6.0f, 0.5f}});
      cuadro();
    }
  }
  void trazo() {
    presionar_y_mover();
    enviar(varnel::model::Msg::PincelSoltar{});
    cuadro();
  }
  template <class M>
  void paso(M msg) {
    enviar(varnel::model::Msg{std::move(msg)});
    cuadro();
  }
};

// The first dab on a photo just opened: the press and its frame (the store starts backing the
// picture up as tiles here).
void BM_PrimerToqueFoto4000x3000(benchmark::State& state) {
  Cronometro c;
  for (auto _ : state) {
    state.PauseTiming();
    EditorFoto e;
    state.ResumeTiming();
    c.medir(state, [&] {
      e.paso(varnel::model::Msg::PincelPress{varnel::model::Punto{e.rect.w * 0.3f, e.rect.h * 0.4f, e.rect.w, e.rect.h}});
    });
  }
  c.informar(state);
}
BENCHMARK(BM_PrimerToqueFoto4000x3000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The end of a brush stroke: the release and its frame.
void BM_SoltarTrazoFoto4000x3000(benchmark::State& state) {
  EditorFoto e;
  Cronometro c;
  for (auto _ : state) {
    e.presionar_y_mover();
    c.medir(state, [&] { e.paso(varnel::model::Msg::PincelSoltar{}); });
  }
  c.informar(state);
}
BENCHMARK(BM_SoltarTrazoFoto4000x3000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Undo of a brush stroke just painted.
void BM_DeshacerTrazoFoto4000x3000(benchmark::State& state) {
  EditorFoto e;
  Cronometro c;
  for (auto _ : state) {
    e.trazo();
    c.medir(state, [&] { e.paso(varnel::model::Msg::Deshacer{}); });
  }
  c.informar(state);
}
BENCHMARK(BM_DeshacerTrazoFoto4000x3000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Redo of the stroke just undone.
void BM_RehacerTrazoFoto4000x3000(benchmark::State& state) {
  EditorFoto e;
  Cronometro c;
  for (auto _ : state) {
    e.trazo();
    e.paso(varnel::model::Msg::Deshacer{});
    c.medir(state, [&] { e.paso(varnel::model::Msg::Rehacer{}); });
  }
  c.informar(state);
}
BENCHMARK(BM_RehacerTrazoFoto4000x3000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Ctrl+D on the photo's layer (undone afterwards, untimed, so the stack stays the same).
void BM_DuplicarCapaFoto4000x3000(benchmark::State& state) {
  EditorFoto e;
  Cronometro c;
  for (auto _ : state) {
    const base::Uuid activa = *e.m.capa_activa;
    c.medir(state, [&] { e.paso(varnel::model::Msg::DuplicarCapa{activa}); });
    e.paso(varnel::model::Msg::Deshacer{});
  }
  c.informar(state);
}
BENCHMARK(BM_DuplicarCapaFoto4000x3000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Ctrl+S: the PNG export as the UI thread sees it (the file is written by the job, untimed).
void exportar_png(benchmark::State& state, std::uint32_t ancho, std::uint32_t alto) {
  EditorFoto e(ancho, alto);
  const fs::path dir = carpeta_fixtures() / "varnel_bench_export";
  fs::create_directories(dir);
  const fs::path antes = fs::current_path();
  fs::current_path(dir);
  Cronometro c;
  for (auto _ : state) {
    c.medir(state, [&] { e.paso(varnel::model::Msg::ExportarImagen{0, 90}); });
    for (auto& msg : e.handle.correr_trabajos()) e.enviar(std::move(msg));
  }
  c.informar(state);
  if (e.m.estado.rfind("exportado", 0) != 0) state.SkipWithError(e.m.estado.c_str());
  fs::current_path(antes);
  fs::remove_all(dir);
}
void BM_ExportarPngFoto4000x3000(benchmark::State& state) { exportar_png(state, 4000, 3000); }
BENCHMARK(BM_ExportarPngFoto4000x3000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
void BM_ExportarPngFoto8000x6000(benchmark::State& state) { exportar_png(state, 8000, 6000); }
BENCHMARK(BM_ExportarPngFoto8000x6000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Baselines on the same photo: a frame of the unchanged editor, the whole after-change pipeline
// run from scratch (full composition, histogram and thumbnails), and the synchronous export
// (composition and encoding on the calling thread).
void BM_BaseCuadroSinCambioFoto4000x3000(benchmark::State& state) {
  EditorFoto e;
  for (auto _ : state) e.cuadro();
}
BENCHMARK(BM_BaseCuadroSinCambioFoto4000x3000)->Unit(benchmark::kMillisecond);

void BM_BaseRecomponerTodoFoto4000x3000(benchmark::State& state) {
  EditorFoto e;
  for (auto _ : state) {
    varnel::compose::recomponer_todo_de_cero(e.m);
    e.cuadro();
  }
}
BENCHMARK(BM_BaseRecomponerTodoFoto4000x3000)->Unit(benchmark::kMillisecond);

void exportar_sincrono(benchmark::State& state, std::uint32_t ancho, std::uint32_t alto) {
  EditorFoto e(ancho, alto);
  const fs::path ruta = carpeta_fixtures() / "varnel_bench_export_sincrono.png";
  for (auto _ : state) {
    if (!varnel_render::exportar(e.m.lienzo, e.m.almacen, ruta, 0, 90)) state.SkipWithError("export falló");
  }
  fs::remove(ruta);
}
void BM_BaseExportarPngSincronoFoto4000x3000(benchmark::State& state) { exportar_sincrono(state, 4000, 3000); }
BENCHMARK(BM_BaseExportarPngSincronoFoto4000x3000)->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_BaseExportarPngSincronoFoto8000x6000(benchmark::State& state) { exportar_sincrono(state, 8000, 6000); }
BENCHMARK(BM_BaseExportarPngSincronoFoto8000x6000)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- The real program: start to first presented frame ----

// Starts `argv` in `dir` with the extra environment; its standard error comes back on a pipe.
struct Proceso {
  pid_t pid = -1;
  int err = -1;
  Proceso(const std::vector<std::string>& argv, const fs::path& dir, const std::vector<std::string>& extra) {
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&acciones, dir.c_str());
    std::vector<std::string> entorno(extra);
    for (char** e = environ; *e != nullptr; ++e) entorno.emplace_back(*e);
    std::vector<char*> env, args;
    for (auto& v : entorno) env.push_back(v.data());
    env.push_back(nullptr);
    std::vector<std::string> copia(argv);
    for (auto& a : copia) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid, args[0], &acciones, nullptr, args.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&acciones);
    close(tubo[1]);
    err = tubo[0];
  }
  // The epoch milliseconds of the line "[brisole-timing] <hito> epoch_ms=N", or -1 once the
  // program closes its standard error without it.
  long long esperar_hito(const std::string& hito) {
    const std::string marca = "[brisole-timing] " + hito + " epoch_ms=";
    std::string texto;
    char buf[4096];
    for (;;) {
      if (const auto i = texto.find(marca); i != std::string::npos && texto.find('\n', i) != std::string::npos)
        return std::atoll(texto.c_str() + i + marca.size());
      const ssize_t n = read(err, buf, sizeof buf);
      if (n <= 0) return -1;
      texto.append(buf, static_cast<std::size_t>(n));
    }
  }
  int terminar() {
    int estado = 0;
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &estado, 0);
    }
    if (err >= 0) close(err);
    return estado;
  }
};

long long epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// `varnel` from the moment it is started to its first frame presented on the X server, with no
// argument (range 0) or the 4096 × 4096 PSD of 8 layers (range 1), in an empty working folder.
void BM_ProcesoPrimerPresente(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("needs an X server: run under xvfb-run");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / "varnel_bench_vacia";
  fs::create_directories(dir);
  std::vector<std::string> argv{VARNEL_EXE};
  if (state.range(0) == 1) argv.push_back(psd_grande().string());
  for (auto _ : state) {
    const long long inicio = epoch_ms();
    Proceso p(argv, dir, {"BRISOLE_TIMING=1", "BRISOLE_GPU_SOFTWARE=1"});
    const long long presente = p.esperar_hito("primer-present");
    p.terminar();
    if (presente < 0) {
      state.SkipWithError("varnel ended without presenting a frame");
      return;
    }
    state.SetIterationTime(static_cast<double>(presente - inicio) / 1000.0);
  }
}
BENCHMARK(BM_ProcesoPrimerPresente)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Baseline: psd-tools (python3-psd-tools under /usr/bin/python3) reading the merged image of the
// same 4096 × 4096 PSD of 8 layers, from its start to its exit.
void BM_BasePsdToolsCompuesta(benchmark::State& state) {
  const fs::path python = "/usr/bin/python3";
  if (!fs::exists(python)) {
    state.SkipWithError("needs /usr/bin/python3 with python3-psd-tools");
    return;
  }
  const std::string ruta = psd_grande().string();
  for (auto _ : state) {
    const long long inicio = epoch_ms();
    Proceso p({python.string(), "-c", "import sys\nfrom psd_tools import PSDImage\nPSDImage.open(sys.argv[1]).topil()", ruta},
              fs::temp_directory_path(), {});
    char c;
    while (read(p.err, &c, 1) > 0) {
    }
    int estado = 0;
    waitpid(p.pid, &estado, 0);
    close(p.err);
    const long long fin = epoch_ms();
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
      state.SkipWithError("psd-tools could not read the file (is python3-psd-tools installed?)");
      return;
    }
    state.SetIterationTime(static_cast<double>(fin - inicio) / 1000.0);
  }
}
BENCHMARK(BM_BasePsdToolsCompuesta)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Baseline: starting a program that does nothing, to its exit.
void BM_BaseProcesoVacio(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path();
  for (auto _ : state) {
    Proceso p({"/bin/true"}, dir, {});
    char c;
    while (read(p.err, &c, 1) > 0) {
    }
    int estado = 0;
    waitpid(p.pid, &estado, 0);
    close(p.err);
  }
}
BENCHMARK(BM_BaseProcesoVacio)->Unit(benchmark::kMillisecond);

}  // namespace
