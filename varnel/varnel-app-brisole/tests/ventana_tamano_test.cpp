// Menus and toasts follow the window's size. The whole window is drawn offscreen the way the runtime
// draws it (fake window at a given size, fake GPU, CPU raster): a first frame records the size, the
// next places the menus and toasts against it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "brisole_compositor/layout_builder.h"
#include "brisole_ui/runtime.h"
#include "comun.h"
#include "varnel/app.h"
#include "varnel/viewport.h"
#include "window/fake.h"

namespace {

using varnel::model::Model;
using varnel::viewport::Tamano;
using Rgb = std::array<int, 3>;
using Reloj = std::chrono::steady_clock;

const Rgb kToastExito{28, 72, 44};  // success toast card

struct Cuadro {
  int ancho = 0, alto = 0;
  std::vector<std::uint8_t> rgba;

  Rgb en(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(ancho) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // The box (x0, y0, x1, y1; right and bottom exclusive) of the pixels within `tol` of `c`.
  std::optional<std::array<int, 4>> caja(Rgb c, int tol = 3) const {
    std::optional<std::array<int, 4>> out;
    for (int y = 0; y < alto; ++y)
      for (int x = 0; x < ancho; ++x) {
        const Rgb p = en(x, y);
        if (std::abs(p[0] - c[0]) > tol || std::abs(p[1] - c[1]) > tol || std::abs(p[2] - c[2]) > tol) continue;
        if (!out) out = std::array<int, 4>{x, y, x + 1, y + 1};
        auto& b = *out;
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
      }
    return out;
  }

  // The box of the menu panel opened since `antes`: its pixels shade from top to bottom keeping
  // green 4 and blue 14 levels above red, and changed since `antes` (the drawer has such a colour
  // too, but the menu dims it). Of the rows and columns with at least 40 of them, the longest band.
  std::optional<std::array<int, 4>> caja_menu(const Cuadro& antes) const {
    std::vector<int> filas(static_cast<std::size_t>(alto)), columnas(static_cast<std::size_t>(ancho));
    for (int y = 0; y < alto; ++y)
      for (int x = 0; x < ancho; ++x) {
        const Rgb p = en(x, y);
        if (p[0] < 10 || p[0] > 34 || p[1] - p[0] != 4 || p[2] - p[0] != 14 || p == antes.en(x, y)) continue;
        ++filas[static_cast<std::size_t>(y)];
        ++columnas[static_cast<std::size_t>(x)];
      }
    const auto ys = banda(filas), xs = banda(columnas);
    if (!ys || !xs) return std::nullopt;
    return std::array<int, 4>{xs->first, ys->first, xs->second, ys->second};
  }

  // The longest run of counts of at least 40, bridging gaps of up to 3 (a row's text lines).
  static std::optional<std::pair<int, int>> banda(const std::vector<int>& cuentas) {
    std::optional<std::pair<int, int>> mejor;
    std::optional<int> inicio;
    int ultimo = 0;
    const int n = static_cast<int>(cuentas.size());
    for (int i = 0; i <= n + 3; ++i) {
      const bool cuenta = i < n && cuentas[static_cast<std::size_t>(i)] >= 40;
      if (cuenta) {
        if (!inicio) inicio = i;
        ultimo = i;
      } else if (inicio && i - ultimo > 3) {
        if (!mejor || ultimo + 1 - *inicio > mejor->second - mejor->first) mejor = std::pair{*inicio, ultimo + 1};
        inicio.reset();
      }
    }
    return mejor;
  }
};

bool cerca(Rgb a, Rgb b, int tol) {
  return std::abs(a[0] - b[0]) <= tol && std::abs(a[1] - b[1]) <= tol && std::abs(a[2] - b[2]) <= tol;
}

class TamanoVentana : public testing::Test {
 protected:
  // The record is process-wide: later tests start from the opening size again.
  void TearDown() override { varnel::viewport::ventana_set(varnel::viewport::kVentanaInicial); }

  static Model demo_sin_cajon() {
    prueba::Arranque arranque;
    Model m = arranque.iniciar();
    m.diente_abierto = varnel::model::kSinDiente;
    return m;
  }

  // Two full frames of a `ancho` × `alto` window showing `m`; the second one is returned.
  static Cuadro dibujar(const Model& m, int ancho, int alto) {
    namespace ui = brisole_ui;
    namespace lb = brisole_compositor::layout_builder;
    auto log = std::make_shared<ui::gpu::FakeLog>();
    auto fabrica = ui::gpu::fake_factory(log);
    auto ventana = std::make_shared<window::FakeWindow>(1, ui::eventloop::atributos_ventana(varnel::Varnel::title()));
    ventana->request_inner_size(window::LogicalSize{static_cast<double>(ancho), static_cast<double>(alto)});
    auto dispositivo = fabrica->device();
    auto superficie = (*dispositivo)->surface(ventana);
    ui::EstadoBase estado(ventana, std::move(*dispositivo), std::move(*superficie),
                          *brisole_raster::Renderer::create(), ui::reloj_sistema(), {});
    const auto ahora = Reloj::now();
    for (int cuadro = 0; cuadro < 2; ++cuadro) {
      EXPECT_EQ(estado.adquirir(), ui::Adquisicion::Lista);
      brisole_compositor::View v = varnel::Varnel::view(m);
      if (lb::has_layout_builder(v)) {
        const auto restricciones = estado.restricciones_builders(std::move(v), static_cast<float>(ancho),
                                                                  static_cast<float>(alto));
        std::size_t siguiente = 0;
        v = lb::expand_rec(varnel::Varnel::view(m), restricciones, siguiente);
      }
      // Past the entry animations of the first frame.
      estado.cuadro_completo(std::move(v), varnel::Varnel::view_overlay(m),
                             ahora + std::chrono::seconds(cuadro));
    }
    EXPECT_EQ(log->last_size.width, static_cast<std::uint32_t>(ancho));
    EXPECT_EQ(log->last_size.height, static_cast<std::uint32_t>(alto));
    EXPECT_EQ(varnel::viewport::ventana_get(), (Tamano{static_cast<float>(ancho), static_cast<float>(alto)}));
    return {ancho, alto, log->last_upload};
  }
};

TEST_F(TamanoVentana, CanvasMenuStaysInsideTheWindowItWasOpenedIn) {
  struct Caso {
    int ancho, alto;
    float x, y;                      // where the right click was
    std::optional<int> x0, y0;       // where the panel must start, when the anchor fits
  };
  const std::vector<Caso> casos = {
      {900, 600, 880, 590, {}, {}},       // near the bottom-right corner of a smaller window
      {900, 600, 300, 150, 300, 150},     // room enough: the menu opens at the pointer
      {1180, 720, 600, 200, 600, 200},    // the opening size: placed as it always was
      {1180, 720, 1170, 710, {}, {}},
      {1600, 960, 1300, 500, 1300, 500},  // a larger window: past where 1180 × 720 would clamp
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.ancho << "x" << c.alto << " at " << c.x << "," << c.y);
    Model m = demo_sin_cajon();
    const Cuadro antes = dibujar(m, c.ancho, c.alto);
    m.menu_lienzo = std::pair{c.x, c.y};
    const Cuadro cuadro = dibujar(m, c.ancho, c.alto);
    const auto caja = cuadro.caja_menu(antes);
    ASSERT_TRUE(caja.has_value()) << "no menu panel on screen";
    const auto [x0, y0, x1, y1] = *caja;
    // The whole panel (252 wide; a title, ten rows and two separators: 382 high) inside the window.
    EXPECT_NEAR(x1 - x0, 252, 4);
    EXPECT_NEAR(y1 - y0, 382, 4);
    EXPECT_GE(x0, 2);
    EXPECT_GE(y0, 2);
    EXPECT_LE(x1, c.ancho - 2);
    EXPECT_LE(y1, c.alto - 2);
    if (c.x0) {
      EXPECT_NEAR(x0, *c.x0, 4);
    }
    if (c.y0) {
      EXPECT_NEAR(y0, *c.y0, 4);
    }
  }
}

TEST_F(TamanoVentana, LongestDropdownIsCutToAShortWindow) {
  Model m = demo_sin_cajon();
  const Cuadro antes = dibujar(m, 900, 440);
  m.menubar_abierto = 1;  // "Editar", sixteen rows
  m.anim_menubar.from = m.anim_menubar.to = 1.0f;  // fully open
  const Cuadro cuadro = dibujar(m, 900, 440);
  const auto caja = cuadro.caja_menu(antes);
  ASSERT_TRUE(caja.has_value());
  // Under the menu bar, squeezed so its bottom edge shows above the window's.
  EXPECT_NEAR((*caja)[1], 30, 4);
  EXPECT_LE((*caja)[3], 440 - 3);
  EXPECT_GT((*caja)[3] - (*caja)[1], 300);
}

TEST_F(TamanoVentana, ToastSitsInTheCornerOfTheCurrentWindow) {
  for (const auto& [ancho, alto] : {std::pair{900, 600}, std::pair{1180, 720}, std::pair{1500, 900}}) {
    SCOPED_TRACE(testing::Message() << ancho << "x" << alto);
    Model m = demo_sin_cajon();
    m.toasts.push_back(varnel::model::Toast::success(1, "exportado", std::chrono::seconds(60)));
    const Cuadro cuadro = dibujar(m, ancho, alto);
    // The card 16 px in from the right and bottom edges.
    const Rgb visto = cuadro.en(ancho - 16 - 20, alto - 16 - 10);
    EXPECT_TRUE(cerca(visto, kToastExito, 6)) << visto[0] << "," << visto[1] << "," << visto[2];
    const auto caja = cuadro.caja(kToastExito, 6);
    ASSERT_TRUE(caja.has_value());
    EXPECT_GE((*caja)[0], ancho - 16 - 320 - 2);
    EXPECT_GE((*caja)[1], alto - 16 - 44 - 2);
  }
}

TEST_F(TamanoVentana, RecordKeepsTheLastUsableSize) {
  using varnel::viewport::ventana_get;
  using varnel::viewport::ventana_set;
  ventana_set({900, 600});
  EXPECT_EQ(ventana_get(), (Tamano{900, 600}));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const Tamano malo : {Tamano{0, 600}, Tamano{900, 0}, Tamano{-5, 600}, Tamano{nan, 600}, Tamano{900, inf}}) {
    SCOPED_TRACE(testing::Message() << malo.ancho << "x" << malo.alto);
    ventana_set(malo);
    EXPECT_EQ(ventana_get(), (Tamano{900, 600}));
  }
}

}  // namespace
