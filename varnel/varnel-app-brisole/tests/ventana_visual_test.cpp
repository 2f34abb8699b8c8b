// The whole editor window drawn offscreen, the way the runtime draws a frame (fake window, fake GPU,
// CPU raster), for a few fixed model states: the demo canvas, a layered picture with the layers
// panel open, an open menu, a toast. Pixel probes with a small tolerance rather than goldens, since
// glyphs may differ by machine. With VARNEL_VISUAL_DIR set, each frame is also written there as a
// PPM for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "brisole_compositor/layout_builder.h"
#include "brisole_ui/runtime.h"
#include "comun.h"
#include "varnel/app.h"
#include "varnel/viewport.h"
#include "window/fake.h"
#include "window_testing/x_cerrar.h"

using window_testing::pedir_cierre_x11;

namespace {

using varnel::model::Model;
using Rgb = std::array<int, 3>;

constexpr int kAncho = 1180;
constexpr int kAlto = 720;

const Rgb kFondo{14, 16, 22};       // window background
const Rgb kRiel{18, 22, 30};        // the sidebar's rail
const Rgb kPanel{22, 26, 36};       // drawer and menu panels
const Rgb kToastExito{28, 72, 44};  // success toast card (alpha 245 over the window)

struct Cuadro {
  std::vector<std::uint8_t> rgba;  // premultiplied, opaque where the window is
  std::optional<varnel::viewport::Rect> lienzo;

  Rgb en(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kAncho + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // How many pixels of the rectangle are within `tol` of the colour, over the rectangle's area.
  double parte(int x0, int y0, int x1, int y1, Rgb c, int tol = 3) const {
    std::size_t n = 0, total = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++total) {
        const Rgb p = en(x, y);
        if (std::abs(p[0] - c[0]) <= tol && std::abs(p[1] - c[1]) <= tol && std::abs(p[2] - c[2]) <= tol) ++n;
      }
    return total ? static_cast<double>(n) / static_cast<double>(total) : 0.0;
  }
};

bool cerca(Rgb a, Rgb b, int tol) {
  return std::abs(a[0] - b[0]) <= tol && std::abs(a[1] - b[1]) <= tol && std::abs(a[2] - b[2]) <= tol;
}

void guardar(const Cuadro& c, const std::string& nombre) {
  const char* dir = std::getenv("VARNEL_VISUAL_DIR");
  if (dir == nullptr || *dir == '\0') return;
  std::ofstream f(std::string(dir) + "/" + nombre + ".ppm", std::ios::binary);
  f << "P6\n" << kAncho << " " << kAlto << "\n255\n";
  for (std::size_t i = 0; i + 3 < c.rgba.size(); i += 4) f.write(reinterpret_cast<const char*>(&c.rgba[i]), 3);
}

// The main view as the runtime builds it: layout builders expanded for their laid-out sizes.
brisole_compositor::View vista(brisole_ui::EstadoBase& estado, const Model& m) {
  namespace lb = brisole_compositor::layout_builder;
  brisole_compositor::View v = varnel::Varnel::view(m);
  if (!lb::has_layout_builder(v)) return v;
  const auto restricciones = estado.restricciones_builders(std::move(v), kAncho, kAlto);
  std::size_t siguiente = 0;
  return lb::expand_rec(varnel::Varnel::view(m), restricciones, siguiente);
}

// One full frame of the editor's window and overlay at `ahora`. With `antes`, a first frame at that
// instant starts the entry animations, so the frame at `ahora` shows them finished.
Cuadro dibujar(const Model& m, std::chrono::steady_clock::time_point ahora,
               std::optional<std::chrono::steady_clock::time_point> antes = std::nullopt) {
  namespace ui = brisole_ui;
  auto log = std::make_shared<ui::gpu::FakeLog>();
  auto fabrica = ui::gpu::fake_factory(log);
  auto ventana = std::make_shared<window::FakeWindow>(1, ui::eventloop::atributos_ventana(varnel::Varnel::title()));
  auto dispositivo = fabrica->device();
  auto superficie = (*dispositivo)->surface(ventana);
  ui::EstadoBase estado(ventana, std::move(*dispositivo), std::move(*superficie), *brisole_raster::Renderer::create(),
                        ui::reloj_sistema(), {});
  if (antes) {
    EXPECT_EQ(estado.adquirir(), ui::Adquisicion::Lista);
    estado.cuadro_completo(vista(estado, m), varnel::Varnel::view_overlay(m), *antes);
  }
  EXPECT_EQ(estado.adquirir(), ui::Adquisicion::Lista);
  estado.cuadro_completo(vista(estado, m), varnel::Varnel::view_overlay(m), ahora);
  EXPECT_EQ(log->last_size.width, static_cast<std::uint32_t>(kAncho));
  EXPECT_EQ(log->last_size.height, static_cast<std::uint32_t>(kAlto));
  return {log->last_upload, varnel::viewport::lienzo_rect_get()};
}

Rgb compuesto_en(const Model& m, std::uint32_t x, std::uint32_t y) {
  const auto bytes = m.compuesto->data->bytes();
  const std::size_t i = (std::size_t{y} * m.compuesto->width + x) * 4;
  return {bytes[i], bytes[i + 1], bytes[i + 2]};
}

// Where image pixel (x + ½, y + ½) lands in the window, with the canvas's own placement.
std::pair<int, int> en_ventana(const Model& m, const varnel::viewport::Rect& r, double x, double y) {
  const auto t = varnel::viewport::transform_lienzo(m.compuesto->width, m.compuesto->height, r.w, r.h, m.zoom,
                                                    m.pan.first, m.pan.second);
  EXPECT_TRUE(t.has_value());
  return {static_cast<int>(r.x + t->ox + (x + 0.5) * t->escala), static_cast<int>(r.y + t->oy + (y + 0.5) * t->escala)};
}

// The picture's pixels shown on the canvas at a few image points away from edges.
void comprobar_lienzo(const Cuadro& c, const Model& m, std::initializer_list<std::pair<double, double>> puntos) {
  ASSERT_TRUE(c.lienzo.has_value());
  for (auto [fx, fy] : puntos) {
    const auto ix = static_cast<std::uint32_t>(fx * m.compuesto->width);
    const auto iy = static_cast<std::uint32_t>(fy * m.compuesto->height);
    const auto [wx, wy] = en_ventana(m, *c.lienzo, ix, iy);
    SCOPED_TRACE(testing::Message() << "image " << ix << "," << iy << " → window " << wx << "," << wy);
    ASSERT_TRUE(wx >= 0 && wx < kAncho && wy >= 0 && wy < kAlto);
    const Rgb esperado = compuesto_en(m, ix, iy), visto = c.en(wx, wy);
    EXPECT_TRUE(cerca(visto, esperado, 10)) << visto[0] << "," << visto[1] << "," << visto[2] << " vs "
                                            << esperado[0] << "," << esperado[1] << "," << esperado[2];
  }
}

Model psd_con_capas() {
  prueba::Arranque arranque(prueba::fs::path(VARNEL_TEST_DATA) / "dos-capas.psd");
  Model m = arranque.iniciar();
  m.diente_abierto = varnel::model::id(varnel::model::Diente::Capas);
  return m;
}

TEST(VentanaVisual, DemoCanvasWithTheDrawerClosed) {
  prueba::Arranque arranque;
  Model m = arranque.iniciar();
  m.diente_abierto = varnel::model::kSinDiente;
  const Cuadro c = dibujar(m, std::chrono::steady_clock::now());
  guardar(c, "a-demo");
  ASSERT_TRUE(c.lienzo.has_value());
  const auto r = *c.lienzo;
  // The canvas takes the window's width but the rail's 44 px.
  EXPECT_NEAR(r.x + r.w, kAncho - 44, 2);
  EXPECT_GT(r.w, 900);
  EXPECT_GT(r.h, 500);
  // The rail runs down the right edge under the header.
  EXPECT_GT(c.parte(kAncho - 40, 300, kAncho - 4, 700, kRiel), 0.6);
  // The demo gradient: its corners and middle.
  comprobar_lienzo(c, m, {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}, {0.2, 0.6}, {0.98, 0.98}});
  // Left and right of the 512 × 320 picture, fitted to the canvas's height, only background.
  const auto [izq, arriba] = en_ventana(m, r, 0, 0);
  EXPECT_GT(izq - static_cast<int>(r.x), 20);
  EXPECT_GT(c.parte(static_cast<int>(r.x) + 4, arriba + 20, izq - 4, arriba + 200, kFondo), 0.95);
}

TEST(VentanaVisual, LayeredPictureWithTheLayersPanelOpen) {
  const Model m = psd_con_capas();
  // The layer rows fade in: the second frame, past their entry, shows them whole.
  const auto ahora = std::chrono::steady_clock::now();
  const Cuadro c = dibujar(m, ahora + std::chrono::seconds(1), ahora);
  guardar(c, "b-capas");
  ASSERT_TRUE(c.lienzo.has_value());
  const auto r = *c.lienzo;
  // The rail (44 px) then the drawer (460 px) take the right side; the canvas ends left of them.
  EXPECT_NEAR(r.x + r.w, kAncho - 44 - 460, 4);
  const int riel = static_cast<int>(r.x + r.w);
  EXPECT_GT(c.parte(riel + 2, 450, riel + 42, 700, kRiel), 0.9);
  EXPECT_GT(c.parte(riel + 50, 400, kAncho - 10, 700, kPanel), 0.9);
  // The layers list shows a row per layer: its name fields, lighter than the panel, in the list's
  // band under the "capas" header.
  EXPECT_LT(c.parte(riel + 60, 150, riel + 200, 200, kPanel), 0.7);
  // The picture: red and blue gradient corners, the green disc in the middle.
  comprobar_lienzo(c, m, {{0.05, 0.05}, {0.95, 0.05}, {0.05, 0.95}, {0.95, 0.95}, {0.5, 0.5}});
  const auto [cx, cy] = en_ventana(m, r, m.compuesto->width / 2.0, m.compuesto->height / 2.0);
  EXPECT_TRUE(cerca(c.en(cx, cy), {0, 128, 0}, 10));
}

TEST(VentanaVisual, OpenFileMenuCoversTheCanvasBelowItsTitle) {
  Model m = psd_con_capas();
  const auto ahora = std::chrono::steady_clock::now();
  const Cuadro cerrado = dibujar(m, ahora);
  m.menubar_abierto = 0;  // "Archivo"
  const Cuadro abierto = dibujar(m, ahora);
  guardar(abierto, "c-menu");
  ASSERT_TRUE(abierto.lienzo.has_value());
  const auto r = *abierto.lienzo;
  // Just below the titles row, at the left of the canvas: the dropdown's panel where the closed
  // window shows the picture.
  const int x0 = static_cast<int>(r.x) + 12, y0 = static_cast<int>(r.y) + 12;
  EXPECT_LT(cerrado.parte(x0, y0, x0 + 120, y0 + 120, kPanel, 4), 0.05);
  EXPECT_GT(abierto.parte(x0, y0, x0 + 120, y0 + 120, kPanel, 4), 0.5);
  // Beyond the dropdown the whole window is dimmed alike: picture, rail and drawer.
  const auto [dx, dy] = en_ventana(m, r, m.compuesto->width * 0.95, m.compuesto->height * 0.95);
  const int riel = static_cast<int>(r.x + r.w);
  for (auto [x, y] : {std::pair{dx, dy}, {riel + 20, 600}, {kAncho - 100, 600}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const Rgb antes = cerrado.en(x, y), ahora_ = abierto.en(x, y);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ahora_[k], antes[k] * 0.75, 3.0) << k;
  }
}

TEST(VentanaVisual, ToastSitsAtTheBottomRight) {
  Model m = psd_con_capas();
  const auto ahora = std::chrono::steady_clock::now();
  m.toasts.push_back(varnel::model::Toast::success(1, "exportado", std::chrono::seconds(60)));
  const Cuadro c = dibujar(m, ahora + std::chrono::seconds(1), ahora);
  guardar(c, "d-toast");
  // The card 16 px in from the right and bottom edges, over the drawer.
  const int x = kAncho - 16 - 20, y = kAlto - 16 - 10;
  EXPECT_TRUE(cerca(c.en(x, y), kToastExito, 6)) << c.en(x, y)[0] << "," << c.en(x, y)[1] << "," << c.en(x, y)[2];
  // The top left of the window is untouched: no stray card there.
  EXPECT_LT(c.parte(0, 40, 40, 300, kToastExito, 6), 0.01);
}

// The real program under an X server: a click on "Archivo" opens its dropdown over the picture.
// Skips without DISPLAY.
std::string correr(const std::string& comando) {
  std::string out;
  if (FILE* pipe = popen(comando.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

// The window's pixels as a frame; none when the capture fails or has another size.
std::optional<Cuadro> capturar(unsigned long id) {
  const std::string ppm = correr("import -window " + std::to_string(id) + " -depth 8 ppm:- 2>/dev/null");
  std::istringstream in(ppm);
  std::string magia;
  int w = 0, h = 0, maximo = 0;
  in >> magia >> w >> h >> maximo;
  if (magia != "P6" || w != kAncho || h != kAlto || maximo != 255) return std::nullopt;
  in.get();
  const std::size_t desde = static_cast<std::size_t>(in.tellg());
  if (ppm.size() < desde + std::size_t{kAncho} * kAlto * 3) return std::nullopt;
  Cuadro c;
  c.rgba.resize(std::size_t{kAncho} * kAlto * 4, 255);
  for (std::size_t i = 0; i < std::size_t{kAncho} * kAlto; ++i)
    for (int k = 0; k < 3; ++k) c.rgba[i * 4 + k] = static_cast<std::uint8_t>(ppm[desde + i * 3 + k]);
  return c;
}

TEST(VentanaVisual, XServerClickOnArchivoOpensItsDropdown) {
  const char* pantalla = std::getenv("DISPLAY");
  if (pantalla == nullptr || *pantalla == '\0') GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  char plantilla[] = "/tmp/varnel-visual-XXXXXX";
  const std::string dir = mkdtemp(plantilla);
  correr("(cd '" + dir + "' && env LSAN_OPTIONS=print_suppressions=0 BRISOLE_GPU_SOFTWARE=1 '" +
         std::string(VARNEL_EXE) + "' '" + VARNEL_TEST_DATA + "/dos-capas.psd' 2>'" + dir +
         "/err'; echo $? >'" + dir + "/rc') >/dev/null 2>&1 &");
  const std::string id_texto =
      correr("timeout 30 xdotool search --sync --onlyvisible --name '^varnel' 2>/dev/null | head -1");
  ASSERT_FALSE(id_texto.empty());
  const unsigned long id = std::strtoul(id_texto.c_str(), nullptr, 10);
  // Below the "Archivo" title, over the left of the picture.
  constexpr int x0 = 20, y0 = 100, x1 = 240, y1 = 250;
  auto esperar = [&](auto condicion) {
    std::optional<Cuadro> c;
    for (int intento = 0; intento < 100; ++intento) {
      c = capturar(id);
      if (c && condicion(*c)) return c;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return c;
  };
  const Rgb kRojo{255, 0, 0};
  auto cerrado = esperar([&](const Cuadro& c) { return c.parte(x0, 140, x1, 145, kRojo, 60) > 0.9; });
  ASSERT_TRUE(cerrado.has_value());
  EXPECT_GT(cerrado->parte(x0, 140, x1, 145, kRojo, 60), 0.9);
  EXPECT_LT(cerrado->parte(x0, y0, x1, y1, kPanel, 6), 0.05);
  const std::string ventana = std::to_string(id);
  correr("xdotool mousemove --sync --window " + ventana + " 38 15 click 1");
  auto abierto = esperar([&](const Cuadro& c) { return c.parte(x0, y0, x1, y1, kPanel, 6) > 0.5; });
  ASSERT_TRUE(abierto.has_value());
  if (const char* d = std::getenv("VARNEL_VISUAL_DIR"); d && *d) guardar(*abierto, "e-xvfb-menu");
  EXPECT_GT(abierto->parte(x0, y0, x1, y1, kPanel, 6), 0.5);
  EXPECT_TRUE(pedir_cierre_x11(id));
  for (int intento = 0; intento < 300 && correr("cat '" + dir + "/rc' 2>/dev/null").empty(); ++intento)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(correr("cat '" + dir + "/rc' 2>/dev/null"), "0\n") << correr("cat '" + dir + "/err'");
  correr("rm -rf '" + dir + "'");
}

}  // namespace
