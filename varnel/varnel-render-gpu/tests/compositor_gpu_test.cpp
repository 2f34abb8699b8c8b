/*
 * Checks that the GPU compositor reproduces the CPU compositor's bytes, within one per channel or
 * exactly where stated. It also checks band splitting, error texts, the conversion of CPU errors,
 * and CeldaCompositor, which builds its compositor once, off-thread when asked, and falls back to
 * the CPU with a single stderr line. Fixtures come from the seeded Azar generator, so pixel data
 * is identical on every run. Device tests share one lazily built Compositor through gpu_compartido
 * and skip via NECESITA_GPU when it is absent. The helpers cpu() and en_gpu() record a failure and
 * return an empty image when composition fails, so comparisons still run.
 */
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/almacen.h"
#include "varnel_render/compositor.h"
#include "varnel_render_gpu/bandas.h"
#include "varnel_render_gpu/celda.h"
#include "varnel_render_gpu/compositor.h"
#include "varnel_render_gpu/error.h"

// Mesa's software driver and LLVM keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by its exact C name. Each newline-separated entry is a
  // leak pattern it will not report.
  return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libVkLayer\nleak:libvulkan.so\nleak:libX11\nleak:libxcb\n";
}

namespace {

// Keeping the driver loaded after the instance goes lets the suppressions name it.
const bool kept_loaded = [] {
  // RTLD_NODELETE keeps the library mapped after its handle count drops. The handle is discarded,
  // and a missing library is simply ignored. This runs during static initialisation, before any
  // test.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
  return true;
}();

using varnel_core::capa::Capa;
using varnel_core::capa::ModoFusion;
using varnel_core::capa::OpLocal;
using varnel_core::lienzo::Lienzo;
using varnel_render::AlmacenEnMemoria;
using varnel_render::ImagenRgba8;
using namespace varnel_render_gpu;

// A small seeded generator: fixtures are the same on every run.
struct Azar {
  // The whole generator state; seeding the struct with a value fixes the entire sequence.
  std::uint64_t estado;
  std::uint32_t siguiente() {
    // A 64-bit multiply-add that wraps modulo 2^64.
    estado = estado * 6364136223846793005ull + 1442695040888963407ull;
    // Returns the high 33-bit-shifted bits, which vary more than the low ones in this kind of
    // generator.
    return static_cast<std::uint32_t>(estado >> 33);
  }
  // Bytes that favour the values where the formulas branch (0, 127, 128, 255).
  std::uint8_t byte() {
    const std::uint32_t r = siguiente();
    // Each of the first three cases takes one eighth of the draws, and the other five eighths take
    // bits 8..15. For example, r = 0x1234 gives r % 8 = 4, so the default branch returns 0x12,
    // which is 18.
    switch (r % 8) {
      case 0: return 0;
      case 1: return 255;
      // Bit 8 chooses between 127 and 128 with equal odds.
      case 2: return static_cast<std::uint8_t>(127 + (r >> 8) % 2);
      default: return static_cast<std::uint8_t>(r >> 8);
    }
  }
};

std::vector<std::uint8_t> pixeles(std::uint32_t ancho, std::uint32_t alto, std::uint64_t semilla) {
  Azar azar{semilla};
  // Widening before multiplying keeps width*height*4 in 64 bits. For the 2048x2049 canvas below
  // that is 16,785,408 bytes.
  std::vector<std::uint8_t> px(std::size_t{ancho} * alto * 4);
  for (auto& b : px) b = azar.byte();
  return px;
}

std::vector<std::uint8_t> opacos(std::uint32_t ancho, std::uint32_t alto, std::uint64_t semilla) {
  auto px = pixeles(ancho, alto, semilla);
  // Sets the alpha byte of every RGBA pixel to 255 and leaves the colour bytes as pixeles() made
  // them for the same seed.
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

std::vector<std::uint8_t> mascara(std::uint32_t ancho, std::uint32_t alto, std::uint64_t semilla) {
  Azar azar{semilla};
  // One byte per pixel, with the same value bias as the colour bytes.
  std::vector<std::uint8_t> m(std::size_t{ancho} * alto);
  for (auto& b : m) b = azar.byte();
  return m;
}

// Takes the layer by value and returns the edited copy, so it can wrap a Capa::raster(...) call
// inline.
Capa con(Capa capa, ModoFusion modo, float opacidad) {
  capa.modo = modo;
  capa.opacidad = opacidad;
  return capa;
}

// The compositor every device test shares; a software device is allowed here.
Compositor* gpu_compartido() {
  // A function-local static is initialised once, and the standard makes that initialisation
  // thread-safe. A failed build is stored as nullopt, so later calls return nullptr without
  // retrying.
  static std::optional<Compositor> compositor = []() -> std::optional<Compositor> {
    // The final argument 0 means an existing value is never overwritten; /tmp is set only when the
    // variable is absent.
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    auto hecho = Compositor::nuevo({.permitir_software = true});
    if (!hecho) return std::nullopt;
    return std::move(*hecho);
  }();
  return compositor ? &*compositor : nullptr;
}

// Declares the local gpu that test bodies use. GTEST_SKIP returns from the test body, so no code
// after the macro runs without a device.
#define NECESITA_GPU()                                                   \
  Compositor* gpu = gpu_compartido();                                    \
  if (gpu == nullptr) GTEST_SKIP() << "no Vulkan device on this machine"

// maxima is the largest absolute difference between corresponding bytes, and canales is how many
// bytes differ at all.
struct Diferencias {
  int maxima = 0;
  std::size_t canales = 0;
};

Diferencias comparar(const ImagenRgba8& a, const ImagenRgba8& b) {
  EXPECT_EQ(a.ancho, b.ancho);
  EXPECT_EQ(a.alto, b.alto);
  Diferencias d;
  if (a.bytes.size() != b.bytes.size()) {
    ADD_FAILURE() << "image sizes differ";
    // 256 is larger than any possible byte difference (at most 255), so every EXPECT_LE(d.maxima,
    // 1) that follows also fails.
    d.maxima = 256;
    return d;
  }
  for (std::size_t i = 0; i < a.bytes.size(); ++i) {
    const int diff = std::abs(int{a.bytes[i]} - int{b.bytes[i]});
    d.maxima = std::max(d.maxima, diff);
    // The bool adds 0 or 1.
    d.canales += diff != 0;
  }
  return d;
}

ImagenRgba8 cpu(const Lienzo& lienzo, const AlmacenEnMemoria& almacen) {
  // The CPU compositor is the reference that every GPU result is compared against.
  auto imagen = varnel_render::componer(lienzo, almacen);
  EXPECT_TRUE(imagen.has_value()) << imagen.error().texto();
  return imagen ? *imagen : ImagenRgba8{};
}

ImagenRgba8 en_gpu(Compositor& gpu, const Lienzo& lienzo, const AlmacenEnMemoria& almacen,
                   const std::vector<Band>& bandas) {
  auto imagen = gpu.componer_con_bandas(lienzo, almacen, bandas);
  EXPECT_TRUE(imagen.has_value()) << imagen.error().texto();
  return imagen ? *imagen : ImagenRgba8{};
}

ImagenRgba8 en_gpu(Compositor& gpu, const Lienzo& lienzo, const AlmacenEnMemoria& almacen) {
  // Uses the device's own band split rather than a fixed row count.
  return en_gpu(gpu, lienzo, almacen, gpu.calcular_bandas(lienzo.ancho, lienzo.alto));
}

// An odd canvas: rows are not whole workgroups and bands cut mid-workgroup.
constexpr std::uint32_t W = 61, H = 37;

// Each Band is a start and a length in pixels, which is a row count times the width. For example,
// width 5, 7 rows and 3 rows per band give rows 3, 3 and 1, that is {0,15}, {15,15} and {30,5}. In
// the first case the three bands of 1792, 1792 and 512 rows add up to 4096.
TEST(Bandas, SplitRowsUnderTheStorageBindingBudget) {
  struct Caso {
    const char* nombre;
    std::vector<Band> obtenidas;
    std::vector<Band> esperadas;
  };
  constexpr std::uint64_t kFila = 4096;
  const std::vector<Caso> casos = {
      {"4096x4096 under 128 MiB: 1792 rows, the last 512", bandas_para_limite(4096, 4096, 134'217'728),
       {{0, 1792 * kFila}, {1792 * kFila, 1792 * kFila}, {3584 * kFila, 512 * kFila}}},
      {"no height, no band", bandas_para_limite(4096, 0, 134'217'728), {}},
      {"a row wider than the budget still makes one-row bands", bandas_para_limite(100, 3, 16 * 8),
       {{0, 100}, {100, 100}, {200, 100}}},
      {"zero rows per band means one", bandas_de_filas(5, 3, 0), {{0, 5}, {5, 5}, {10, 5}}},
      {"last band shorter", bandas_de_filas(5, 7, 3), {{0, 15}, {15, 15}, {30, 5}}},
      {"more rows than the canvas", bandas_de_filas(5, 2, 99), {{0, 10}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(c.obtenidas, c.esperadas);
  }
}

TEST(Error, TextsAndTheCpuErrorsCarriedOver) {
  // Only the first and last bytes are set, so the expected bracketed text below shows where each
  // end of the hash is printed.
  base::Hash32 hash{};
  hash[0] = 0xab;
  hash[31] = 0x01;
  const std::string h = "[ab, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, "
                        "00, 00, 00, 00, 00, 00, 00, 00, 00, 01]";
  struct Caso {
    Error error;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {Error::SinAdaptador{}, "no se encontró un adaptador GPU"},
      {Error::SolicitudDispositivo{"sin memoria"}, "request_device falló: sin memoria"},
      {Error::BufferFaltante{hash}, "buffer faltante: hash " + h},
      {Error::TamanioRgba{hash, 16, 12}, "tamaño de buffer Rgba8 inválido para " + h + ": esperaba 16, encontré 12"},
      {Error::TamanioMascara{hash, 4, 5}, "tamaño de máscara inválido para " + h + ": esperaba 4, encontré 5"},
      {Error::LienzoVacio{}, "lienzo vacío (0 píxeles)"},
      {Error::MapeoReadback{}, "mapeo de readback falló"},
      {Error::RecorteCompartido{"io export: x"}, "recorte del compositor compartido: io export: x"},
      {Error::FalloGpu{"device lost"}, "la GPU falló: device lost"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(c.error.texto(), c.texto);
  }
  // linea_no_disponible wraps the error's text in the single fallback line that the cell tests
  // later expect on stderr.
  EXPECT_EQ(linea_no_disponible(Error::SinAdaptador{}),
            "varnel: compositor GPU no disponible (no se encontró un adaptador GPU); uso CPU");

  using R = varnel_render::Error;
  EXPECT_EQ(del_render(R::BufferFaltante{hash}), Error(Error::BufferFaltante{hash}));
  EXPECT_EQ(del_render(R::TamanioRgba{hash, 8, 4}), Error(Error::TamanioRgba{hash, 8, 4}));
  EXPECT_EQ(del_render(R::TamanioMascara{hash, 2, 1}), Error(Error::TamanioMascara{hash, 2, 1}));
  // A CPU variant without a GPU counterpart keeps only its message, which is the CPU error's
  // texto().
  EXPECT_EQ(del_render(R::Imagen{"png"}), Error(Error::RecorteCompartido{"guardar imagen falló: png"}));
  EXPECT_EQ(del_render(R::Io{"disco"}), Error(Error::RecorteCompartido{"io export: disco"}));
}

TEST(Celda, AFailedBuildPrintsOneLineOnceAndTheCpuComposes) {
  int construcciones = 0;
  // The builder always fails and counts its calls, so the test can check the cell never retries.
  CeldaCompositor celda([&]() -> std::expected<Compositor, Error> {
    ++construcciones;
    return std::unexpected(Error::SinAdaptador{});
  });
  AlmacenEnMemoria almacen;
  Lienzo lienzo{W, H, {}};
  lienzo.apilar(Capa::raster("fondo", almacen.insertar(pixeles(W, H, 1))));
  lienzo.apilar(con(Capa::raster("arriba", almacen.insertar(pixeles(W, H, 2))), ModoFusion::Pantalla, 0.6f));

  testing::internal::CaptureStderr();
  // Both compositions go through the cell, and only the first one triggers the build and prints
  // the line.
  auto primera = recomponer(celda, lienzo, almacen);
  auto segunda = recomponer(celda, lienzo, almacen);
  const std::string salida = testing::internal::GetCapturedStderr();

  EXPECT_EQ(construcciones, 1);
  // After a failed build, obtener() reports no compositor, and recomponer composes on the CPU
  // instead.
  EXPECT_EQ(celda.obtener(), nullptr);
  EXPECT_EQ(salida, "varnel: compositor GPU no disponible (no se encontró un adaptador GPU); uso CPU\n");
  ASSERT_TRUE(primera.has_value());
  ASSERT_TRUE(segunda.has_value());
  EXPECT_EQ(*primera, cpu(lienzo, almacen));
  EXPECT_EQ(*segunda, *primera);
}

TEST(Celda, ABuildStartedAheadRunsOnItsOwnThreadOnceAndObtenerWaitsForIt) {
  std::promise<void> soltar;
  // A shared_future lets the builder block until the test releases it. The counter is atomic
  // because the builder runs on another thread.
  std::shared_future<void> soltado = soltar.get_future().share();
  std::atomic<int> construcciones{0};
  std::thread::id hilo_de_la_construccion;
  CeldaCompositor celda([&]() -> std::expected<Compositor, Error> {
    ++construcciones;
    // This is written on the builder's thread and read only after obtener() returns, which waits
    // for the build.
    hilo_de_la_construccion = std::this_thread::get_id();
    soltado.wait();
    return std::unexpected(Error::SinAdaptador{});
  });

  testing::internal::CaptureStderr();
  // Both calls return while the build is still held: it cannot be running on this thread.
  celda.construir_en_segundo_plano();
  celda.construir_en_segundo_plano();
  // The release must come before obtener(): obtener() waits for the build, and the build waits on
  // soltado, so the opposite order would block forever.
  soltar.set_value();
  EXPECT_EQ(celda.obtener(), nullptr);
  EXPECT_EQ(celda.obtener(), nullptr);
  const std::string salida = testing::internal::GetCapturedStderr();

  EXPECT_EQ(construcciones.load(), 1);
  EXPECT_NE(hilo_de_la_construccion, std::this_thread::get_id());
  EXPECT_EQ(salida, "varnel: compositor GPU no disponible (no se encontró un adaptador GPU); uso CPU\n");
}

// Leaving the inner scope destroys the cell while the builder is still sleeping. terminada being
// true afterwards shows the destructor waited for the build.
TEST(Celda, ACellDestroyedDuringItsBuildWaitsForIt) {
  std::atomic<bool> terminada{false};
  {
    CeldaCompositor celda([&]() -> std::expected<Compositor, Error> {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      terminada = true;
      return std::unexpected(Error::SinAdaptador{});
    });
    testing::internal::CaptureStderr();
    celda.construir_en_segundo_plano();
  }
  // Capture has to be stopped even though the output is not checked here.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(terminada.load());
}

TEST(Celda, RefusingSoftwareAdaptersLeavesNoDeviceWhereOnlySoftwareExists) {
  NECESITA_GPU();
  auto sin_software = Compositor::nuevo({.permitir_software = false});
  // Test 351 ties an adapter name ending in "(Cpu)" to Dispositivo::Software. When only software
  // exists, refusing it must yield SinAdaptador; when the shared device is real hardware, the
  // build must succeed.
  if (gpu->adaptador().ends_with("(Cpu)")) {
    // The shared compositor runs on a software device; refusing those may still find a real GPU.
    if (!sin_software) {
      EXPECT_EQ(sin_software.error(), Error(Error::SinAdaptador{}));
    }
  } else {
    EXPECT_TRUE(sin_software.has_value());
  }
}

// A cell whose device is a software one hands compositions to the CPU: nothing
// is submitted and the bytes are the CPU compositor's. A real GPU keeps them.
TEST(Celda, ASoftwareDeviceLeavesCompositionsToTheCpu) {
  NECESITA_GPU();
  // The cell builds its own compositor, separate from the shared one, so its registro() counts
  // only this test's work.
  CeldaCompositor celda([] { return Compositor::nuevo({.permitir_software = true}); });
  Compositor* propio = celda.obtener();
  ASSERT_NE(propio, nullptr);
  EXPECT_EQ(propio->dispositivo() == Dispositivo::Software, propio->adaptador().ends_with("(Cpu)"));
  AlmacenEnMemoria almacen;
  Lienzo lienzo{W, H, {}};
  lienzo.apilar(Capa::raster("fondo", almacen.insertar(pixeles(W, H, 21))));
  lienzo.apilar(con(Capa::raster("arriba", almacen.insertar(pixeles(W, H, 22))), ModoFusion::Superponer, 0.7f));
  // envios is a running count of submissions, so the check compares it against the value before
  // the call.
  const std::size_t envios = propio->registro().envios;
  auto imagen = recomponer(celda, lienzo, almacen);
  ASSERT_TRUE(imagen.has_value());
  // para_componer returns nullptr for a software device, which sends recomponer to the CPU with no
  // submission. A real device records exactly one submission.
  if (propio->dispositivo() == Dispositivo::Software) {
    EXPECT_EQ(para_componer(celda), nullptr);
    EXPECT_EQ(propio->registro().envios, envios);
    EXPECT_EQ(*imagen, cpu(lienzo, almacen));
  } else {
    EXPECT_EQ(para_componer(celda), propio);
    EXPECT_EQ(propio->registro().envios, envios + 1);
  }
}

// Every blend mode over a backdrop with mixed alpha; every other one masked.
TEST(CompositorGpu, EveryBlendModeMatchesTheCpu) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  const auto fondo = almacen.insertar(pixeles(W, H, 11));
  const auto medio = almacen.insertar(pixeles(W, H, 12));
  const auto arriba = almacen.insertar(pixeles(W, H, 13));
  const auto m = almacen.insertar(mascara(W, H, 14));
  std::size_t distintos = 0;
  // Casting the loop index to ModoFusion assumes the modes are numbered 0 to kModosFusion-1. Odd
  // modes get the mask, so both paths are covered for each kind of mode.
  for (std::uint32_t modo = 0; modo < varnel_core::capa::kModosFusion; ++modo) {
    {
      const bool con_mascara = modo % 2 == 1;
      SCOPED_TRACE("mode " + std::to_string(modo) + (con_mascara ? " masked" : ""));
      Lienzo lienzo{W, H, {}};
      lienzo.apilar(Capa::raster("fondo", fondo));
      // The Multiplicar layer at 0.7 over a random-alpha background gives the top layer a backdrop
      // with mixed alpha.
      lienzo.apilar(con(Capa::raster("medio", medio), ModoFusion::Multiplicar, 0.7f));
      Capa capa = con(Capa::raster("arriba", arriba), static_cast<ModoFusion>(modo), 0.8f);
      if (con_mascara) capa.mascara = m;
      lienzo.apilar(capa);
      const Diferencias d = comparar(en_gpu(*gpu, lienzo, almacen), cpu(lienzo, almacen));
      EXPECT_LE(d.maxima, 1);
      distintos += d.canales;
    }
  }
  // The total number of channels off by one across all modes is written to the test report, not
  // asserted.
  RecordProperty("channels_off_by_one", static_cast<int>(distintos));
}

// Builds a stack that covers groups, masks, clipping chains, a clipped adjustment, a hidden layer
// and a nested group. Seeds 21 to 30 make every buffer distinct. A Capa's id must exist before it
// is stacked, because children take padre from grupo.id and interno.id.
Lienzo documento_completo(AlmacenEnMemoria& almacen, std::uint32_t ancho, std::uint32_t alto) {
  Lienzo lienzo{ancho, alto, {}};
  lienzo.apilar(Capa::raster("fondo", almacen.insertar(opacos(ancho, alto, 21))));
  // A clipped layer with nothing below in its list is drawn unclipped.
  Capa grupo = con(Capa::grupo("grupo"), ModoFusion::LuzSuave, 0.5f);
  grupo.mascara = almacen.insertar(mascara(ancho, alto, 22));
  Capa suelta = con(Capa::raster("suelta", almacen.insertar(pixeles(ancho, alto, 23))), ModoFusion::Normal, 0.9f);
  suelta.clipping = true;
  suelta.padre = grupo.id;
  // base is the first unclipped child, so pinza1, ajuste and pinza2 that follow it form its
  // clipping chain.
  Capa base = con(Capa::raster("base", almacen.insertar(pixeles(ancho, alto, 24))), ModoFusion::Diferencia, 1.0f);
  base.padre = grupo.id;
  Capa pinza1 = con(Capa::raster("pinza1", almacen.insertar(pixeles(ancho, alto, 25))), ModoFusion::HslColor, 0.8f);
  pinza1.clipping = true;
  pinza1.padre = grupo.id;
  Capa ajuste = Capa::ajuste("niveles", OpLocal::Niveles{0.1f, 0.8f, 1.4f});
  ajuste.clipping = true;
  ajuste.padre = grupo.id;
  ajuste.opacidad = 0.75f;
  Capa pinza2 = con(Capa::raster("pinza2", almacen.insertar(pixeles(ancho, alto, 26))), ModoFusion::Disolver, 0.7f);
  pinza2.clipping = true;
  pinza2.padre = grupo.id;
  Capa invisible = Capa::raster("invisible", almacen.insertar(pixeles(ancho, alto, 27)));
  invisible.visible = false;
  invisible.padre = grupo.id;
  Capa interno = Capa::grupo("interno");
  interno.padre = grupo.id;
  interno.modo = ModoFusion::Superponer;
  Capa hoja = con(Capa::raster("hoja", almacen.insertar(pixeles(ancho, alto, 28))), ModoFusion::Pantalla, 0.9f);
  hoja.padre = interno.id;
  // Parents are stacked before their children. Each element is copied out of the initializer list
  // and then moved into the canvas.
  for (Capa c : {grupo, suelta, base, pinza1, ajuste, pinza2, invisible, interno, hoja}) lienzo.apilar(std::move(c));
  Capa encima = con(Capa::raster("encima", almacen.insertar(pixeles(ancho, alto, 29))), ModoFusion::Division, 0.6f);
  encima.clipping = true;  // clips to the group's coverage
  lienzo.apilar(encima);
  // A masked hue adjustment at the top level acts on everything composed beneath it.
  Capa tono = Capa::ajuste("tono", OpLocal::Tonalidad{-75.0f});
  tono.mascara = almacen.insertar(mascara(ancho, alto, 30));
  lienzo.apilar(tono);
  return lienzo;
}

TEST(CompositorGpu, MasksClippingAndNestedGroupsMatchTheCpu) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  const Lienzo lienzo = documento_completo(almacen, W, H);
  const Diferencias d = comparar(en_gpu(*gpu, lienzo, almacen), cpu(lienzo, almacen));
  EXPECT_LE(d.maxima, 1);
}

// Opacities outside 0..1, and a NaN one from a hostile file, compose as on the CPU.
TEST(CompositorGpu, OutOfRangeOpacitiesMatchTheCpu) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  const auto fondo = almacen.insertar(pixeles(W, H, 81));
  const auto arriba = almacen.insertar(pixeles(W, H, 82));
  // The same opacity is used for a Pantalla raster and an inversion adjustment, followed by a
  // dissolve at 0.5, so both layer kinds see each value.
  for (const float opacidad : {-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(opacidad);
    Lienzo lienzo{W, H, {}};
    lienzo.apilar(Capa::raster("fondo", fondo));
    lienzo.apilar(con(Capa::raster("arriba", arriba), ModoFusion::Pantalla, opacidad));
    Capa ajuste = Capa::ajuste("invertir", OpLocal::Invertir{});
    ajuste.opacidad = opacidad;
    lienzo.apilar(ajuste);
    lienzo.apilar(con(Capa::raster("encima", fondo), ModoFusion::Disolver, 0.5f));
    const Diferencias d = comparar(en_gpu(*gpu, lienzo, almacen), cpu(lienzo, almacen));
    EXPECT_LE(d.maxima, 1);
  }
}

TEST(CompositorGpu, EveryAdjustmentKindMatchesTheCpu) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  const auto fondo = almacen.insertar(pixeles(W, H, 41));
  const auto base_clip = almacen.insertar(pixeles(W, H, 42));
  const auto m = almacen.insertar(mascara(W, H, 43));
  struct Caso {
    const char* nombre;
    OpLocal op;
  };
  // The cases include identity and degenerate parameters, such as identity curves, zero saturation
  // and a hue below -360, alongside ordinary ones.
  const std::vector<Caso> casos = {
      {"invertir", OpLocal::Invertir{}},
      {"brillo", OpLocal::Brillo{0.2f}},
      {"contraste", OpLocal::Contraste{1.7f}},
      {"niveles", OpLocal::Niveles{0.2f, 0.9f, 0.6f}},
      {"curvas", OpLocal::Curvas{{{0.0f, 0.1f}, {0.4f, 0.7f}, {1.0f, 0.9f}}}},
      {"curvas identidad", OpLocal::curvas_identidad()},
      {"saturacion", OpLocal::Saturacion{1.6f}},
      {"saturacion cero", OpLocal::Saturacion{0.0f}},
      {"tonalidad", OpLocal::Tonalidad{130.0f}},
      {"tonalidad negativa", OpLocal::Tonalidad{-400.0f}},
      {"blur", OpLocal::Blur{3.0f}},
      {"opacidad", OpLocal::Opacidad{0.5f}},
      {"espejar", OpLocal::EspejarHorizontal{}},
  };
  for (const Caso& c : casos) {
    // Variant 0 is plain, variant 1 adds a mask and 0.65 opacity, and variant 2 also clips the
    // adjustment to the base layer. That gives 13 operations times 3, which is 39 compositions.
    for (const int variante : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.nombre) + " variant " + std::to_string(variante));
      Lienzo lienzo{W, H, {}};
      lienzo.apilar(Capa::raster("fondo", fondo));
      lienzo.apilar(con(Capa::raster("base", base_clip), ModoFusion::Normal, 0.8f));
      Capa ajuste = Capa::ajuste(c.nombre, c.op);
      if (variante >= 1) {
        ajuste.mascara = m;
        ajuste.opacidad = 0.65f;
      }
      if (variante == 2) ajuste.clipping = true;
      lienzo.apilar(ajuste);
      const Diferencias d = comparar(en_gpu(*gpu, lienzo, almacen), cpu(lienzo, almacen));
      EXPECT_LE(d.maxima, 1);
    }
  }
}

TEST(CompositorGpu, DissolveMatchesTheCpuExactlyAcrossBands) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  Lienzo lienzo{W, H, {}};
  lienzo.apilar(Capa::raster("fondo", almacen.insertar(opacos(W, H, 51))));
  Capa disolver = con(Capa::raster("disolver", almacen.insertar(pixeles(W, H, 52))), ModoFusion::Disolver, 0.6f);
  disolver.mascara = almacen.insertar(mascara(W, H, 53));
  lienzo.apilar(disolver);
  Capa opaca = con(Capa::raster("opaca", almacen.insertar(opacos(W, H, 54))), ModoFusion::Disolver, 1.0f);
  opaca.clipping = true;
  lienzo.apilar(opaca);
  const ImagenRgba8 referencia = cpu(lienzo, almacen);
  // The check uses exact equality, not a tolerance, so the dissolve choice for each pixel must not
  // depend on how the rows are split. With H = 37 the splits are 37, 8 and 1 bands.
  for (const std::uint64_t filas : {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{H}}) {
    SCOPED_TRACE(std::to_string(filas) + " rows per band");
    EXPECT_EQ(en_gpu(*gpu, lienzo, almacen, bandas_de_filas(W, H, filas)), referencia);
  }
  // Opacity 0 draws nothing at all.
  lienzo.capas[1].opacidad = 0.0f;
  lienzo.capas[2].visible = false;
  Lienzo solo_fondo{W, H, {lienzo.capas[0]}};
  EXPECT_EQ(en_gpu(*gpu, lienzo, almacen), cpu(solo_fondo, almacen));
}

TEST(CompositorGpu, BandedCompositionEqualsOneBand) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  const Lienzo lienzo = documento_completo(almacen, W, H);
  const ImagenRgba8 una = en_gpu(*gpu, lienzo, almacen, bandas_de_filas(W, H, H));
  // Five rows per band gives 8 bands with the last 2 rows short. Thirty-six rows gives a 36-row
  // band and a 1-row band.
  for (const std::uint64_t filas : {std::uint64_t{5}, std::uint64_t{36}}) {
    SCOPED_TRACE(std::to_string(filas) + " rows per band");
    EXPECT_EQ(en_gpu(*gpu, lienzo, almacen, bandas_de_filas(W, H, filas)), una);
  }
  // This device's calcular_bandas must split a 4096x4096 canvas exactly as a 134,217,728-byte
  // budget does.
  EXPECT_EQ(gpu->calcular_bandas(4096, 4096), bandas_para_limite(4096, 4096, 134'217'728));
}

// More than 65,535 workgroups of 64 in one band: a second row of workgroups.
TEST(CompositorGpu, ATwoDimensionalDispatchCoversEveryPixel) {
  NECESITA_GPU();
  constexpr std::uint32_t ancho = 2048, alto = 2049;
  // 2048*2049 is 4,196,352 pixels, which is 65,568 groups of 64, more than 65,535.
  static_assert(std::uint64_t{ancho} * alto > 65'535ull * 64);
  // An inversion over the empty canvas turns every colour white and keeps alpha 0:
  // a pixel the adjustment or the resolve program missed stays all zero.
  AlmacenEnMemoria almacen;
  Lienzo lienzo{ancho, alto, {}};
  lienzo.apilar(Capa::ajuste("invertir", OpLocal::Invertir{}));
  // A single band ensures that one dispatch really has to cover more than the workgroup limit.
  ASSERT_EQ(gpu->calcular_bandas(ancho, alto).size(), 1u);
  const ImagenRgba8 imagen = en_gpu(*gpu, lienzo, almacen);
  ASSERT_EQ(imagen.bytes.size(), std::size_t{ancho} * alto * 4);
  std::size_t primero_mal = imagen.bytes.size();
  for (std::size_t i = 0; i < imagen.bytes.size(); ++i) {
    // Colour bytes must be 255 and every fourth byte, the alpha, must be 0.
    if (imagen.bytes[i] != (i % 4 == 3 ? 0 : 255)) {
      primero_mal = i;
      break;
    }
  }
  EXPECT_EQ(primero_mal, imagen.bytes.size()) << "first wrong pixel " << primero_mal / 4;
}

TEST(CompositorGpu, FailuresComeBeforeAnythingIsSubmitted) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  base::Hash32 ausente{};
  // This hash is never inserted, so looking it up inside the group has to fail.
  ausente[5] = 0x5a;
  const auto buena = almacen.insertar(pixeles(W, H, 61));
  struct Caso {
    const char* nombre;
    Lienzo lienzo;
    Error esperado;
  };
  Lienzo faltante{W, H, {}};
  faltante.apilar(Capa::raster("buena", buena));
  Capa grupo = Capa::grupo("grupo");
  Capa hija = Capa::raster("hija", ausente);
  hija.padre = grupo.id;
  faltante.apilar(grupo);
  faltante.apilar(hija);
  Lienzo mascara_corta{W, H, {}};
  Capa con_mascara = Capa::raster("buena", buena);
  // W*H is 2257, so this mask is one byte short: 2257 expected, 2256 found.
  const auto corta = almacen.insertar(std::vector<std::uint8_t>(W * H - 1, 255));
  con_mascara.mascara = corta;
  mascara_corta.apilar(con_mascara);
  Lienzo rgba_corto{W, H, {}};
  // This buffer is one pixel too long: 9028 bytes expected, 9032 found.
  const auto corto = almacen.insertar(std::vector<std::uint8_t>(W * H * 4 + 4, 255));
  rgba_corto.apilar(Capa::raster("larga", corto));
  const std::vector<Caso> casos = {
      {"missing buffer inside a group", faltante, Error::BufferFaltante{ausente}},
      {"short mask", mascara_corta, Error::TamanioMascara{corta, W * H, W * H - 1}},
      {"long pixels", rgba_corto, Error::TamanioRgba{corto, W * H * 4, W * H * 4 + 4}},
      {"no width", Lienzo{0, H, {}}, Error::LienzoVacio{}},
      {"no height", Lienzo{W, 0, {}}, Error::LienzoVacio{}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // envios is cumulative, so an unchanged count after each failure shows that validation happens
    // before any submission.
    const std::size_t envios = gpu->registro().envios;
    auto imagen = gpu->componer_con_bandas(c.lienzo, almacen, bandas_de_filas(c.lienzo.ancho, c.lienzo.alto, 8));
    ASSERT_FALSE(imagen.has_value());
    EXPECT_EQ(imagen.error(), c.esperado);
    EXPECT_EQ(gpu->registro().envios, envios);
  }
}

TEST(CompositorGpu, NonColourAdjustmentsRecordNoDispatch) {
  NECESITA_GPU();
  AlmacenEnMemoria almacen;
  Lienzo lienzo{W, H, {}};
  lienzo.apilar(Capa::raster("fondo", almacen.insertar(pixeles(W, H, 71))));
  ASSERT_TRUE(gpu->componer_con_bandas(lienzo, almacen, bandas_de_filas(W, H, H)));
  // despachos equals 2 after each composition rather than growing, so it reflects only the last
  // call, unlike envios.
  const std::size_t sin_ajuste = gpu->registro().despachos;
  EXPECT_EQ(sin_ajuste, 2u);  // one blend, one resolve
  // Blur, opacity and both mirrors are expected to add no dispatch.
  for (const OpLocal& op : {OpLocal(OpLocal::Blur{4.0f}), OpLocal(OpLocal::Opacidad{0.3f}),
                            OpLocal(OpLocal::EspejarHorizontal{}), OpLocal(OpLocal::EspejarVertical{})}) {
    SCOPED_TRACE(op.etiqueta());
    Lienzo con_ajuste = lienzo;
    con_ajuste.apilar(Capa::ajuste("ajuste", op));
    ASSERT_TRUE(gpu->componer_con_bandas(con_ajuste, almacen, bandas_de_filas(W, H, H)));
    EXPECT_EQ(gpu->registro().despachos, sin_ajuste);
  }
  Lienzo invertido = lienzo;
  invertido.apilar(Capa::ajuste("invertir", OpLocal::Invertir{}));
  ASSERT_TRUE(gpu->componer_con_bandas(invertido, almacen, bandas_de_filas(W, H, H)));
  // A colour adjustment such as inversion adds exactly one dispatch.
  EXPECT_EQ(gpu->registro().despachos, sin_ajuste + 1);
}

}  // namespace
