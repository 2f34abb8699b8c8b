// The whole editor window drawn offscreen, the way the runtime draws a frame (fake window, fake GPU,
// CPU raster), for a few fixed model states: the demo canvas, a layered picture with the layers
// panel open, an open menu, a toast. Pixel probes with a small tolerance rather than goldens, since
// glyphs may differ by machine. With VARNEL_VISUAL_DIR set, each frame is also written there as a
// PPM for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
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
#include "brisole_compositor/paint.h"
#include "brisole_text/typesetter.h"
#include "brisole_widget_text_input/medir.h"
#include "brisole_ui/runtime.h"
#include "comun.h"
#include "varnel/app.h"
#include "varnel/viewport.h"
#include "window/fake.h"
#include "window_testing/screen.h"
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
  // The frame's mounted main tree and its layout, as input would hit-test them.
  std::shared_ptr<const brisole_ui::RenderCache> arbol;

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
  std::shared_ptr<const ui::RenderCache> arbol;
  if (estado.render_cache) arbol = std::make_shared<const ui::RenderCache>(std::move(*estado.render_cache));
  return {log->last_upload, varnel::viewport::lienzo_rect_get(), std::move(arbol)};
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

// ---- The layers panel at the window's opening size ----

using brisole_compositor::MountedNode;
using brisole_layout::Rect;

// The direct children of mounted node i, in order.
std::vector<std::size_t> hijos_directos(const std::vector<MountedNode>& nodos, std::size_t i) {
  std::vector<std::size_t> out;
  for (std::size_t j = i + 1; j < nodos[i].subtree_end; j = std::max(nodos[j].subtree_end, j + 1)) out.push_back(j);
  return out;
}

Rect rect_de(const Cuadro& c, std::size_t i) {
  const auto r = c.arbol->layout.get(c.arbol->main.nodes[i].layout_node);
  EXPECT_TRUE(r.has_value());
  return r.value_or(Rect{});
}

std::string_view etiqueta_a11y(const MountedNode& n) {
  if (!n.semantics || !n.semantics->label) return {};
  return n.semantics->label->view();
}

// The light ink of a text on a dark button, clear of its top highlight and border: first and last
// column and row, or none.
std::optional<std::array<int, 4>> tinta_clara(const Cuadro& c, const Rect& r) {
  std::optional<std::array<int, 4>> caja;
  for (int y = static_cast<int>(r.y) + 3; y < static_cast<int>(r.y + r.height) - 2; ++y)
    for (int x = static_cast<int>(r.x) + 2; x < static_cast<int>(r.x + r.width) - 2; ++x) {
      const Rgb p = c.en(x, y);
      if (p[0] + p[1] + p[2] < 3 * 120) continue;
      if (!caja) caja = std::array<int, 4>{x, y, x, y};
      auto& b = *caja;
      b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
  return caja;
}

// A picture with a long, grouped, half-transparent, multiplied layer: the row the panel was
// cramped by.
Model capas_largas() {
  Model m = psd_con_capas();
  varnel_core::capa::Capa grupo = varnel_core::capa::Capa::grupo("grp1");
  varnel_core::capa::Capa& larga = m.lienzo.capas[1];
  larga.nombre = "grp1/Layer 1";
  larga.opacidad = 0.41f;
  larga.modo = varnel_core::capa::ModoFusion::Multiplicar;
  larga.padre = grupo.id;
  m.lienzo.capas.insert(m.lienzo.capas.begin() + 1, std::move(grupo));
  return m;
}

// At the drawer's opening width and at its widest: the fixed parts of every row at their sizes,
// the label taking the rest, on one line inside its button, its first glyph at the button's padding.
TEST(VentanaVisual, LayerRowsKeepTheirFixedPartsAndALabelOnOneLine) {
  brisole_text::Typesetter ts;
  for (const float cajon : {460.0f, 680.0f}) {
    SCOPED_TRACE(testing::Message() << "drawer " << cajon);
    Model m = capas_largas();
    m.rag.width = cajon;
    const auto ahora = std::chrono::steady_clock::now();
    const Cuadro c = dibujar(m, ahora + std::chrono::seconds(1), ahora);
    guardar(c, "f-filas-" + std::to_string(static_cast<int>(cajon)));
    ASSERT_TRUE(c.arbol);
    const auto& nodos = c.arbol->main.nodes;
    std::size_t filas = 0;
    for (std::size_t i = 0; i < nodos.size(); ++i) {
      if (!nodos[i].anim) continue;  // the rows carry their enter animation
      ++filas;
      SCOPED_TRACE(testing::Message() << "row " << filas);
      const auto hijos = hijos_directos(nodos, i);
      ASSERT_GE(hijos.size(), 11u);
      // From the right: ✕ ↳ ⊕ ⎘ ↓ ↑ blnd, the slider, the eye; 34 × 24 each button.
      const std::array<std::string_view, 7> botones{"✕", "↳", "⊕", "⎘", "↓", "↑", "blnd"};
      for (std::size_t k = 0; k < botones.size(); ++k) {
        const std::size_t j = hijos[hijos.size() - 1 - k];
        EXPECT_EQ(etiqueta_a11y(nodos[j]), botones[k]);
        const Rect r = rect_de(c, j);
        EXPECT_EQ(r.width, 34.0f) << botones[k];
        EXPECT_EQ(r.height, 24.0f) << botones[k];
      }
      // The slider: its track and value, 0 + 8 + 56 + 8 + 36 px.
      EXPECT_EQ(rect_de(c, hijos[hijos.size() - 8]).width, 108.0f);
      const std::size_t ojo = hijos[hijos.size() - 9];
      EXPECT_TRUE(etiqueta_a11y(nodos[ojo]) == "👁" || etiqueta_a11y(nodos[ojo]) == "—");
      EXPECT_EQ(rect_de(c, ojo).width, 34.0f);
      EXPECT_EQ(rect_de(c, ojo).height, 24.0f);
      // The content thumbnail (or its placeholder), after the indent of a grouped layer.
      const bool agrupada =
          !nodos[hijos[0]].text && !nodos[hijos[0]].image && !nodos[hijos[0]].background;
      const std::size_t miniatura = hijos[agrupada ? 1 : 0];
      EXPECT_EQ(rect_de(c, miniatura).width, 24.0f);
      EXPECT_EQ(rect_de(c, miniatura).height, 24.0f);
      if (agrupada) {
        EXPECT_EQ(rect_de(c, hijos[0]).width, 14.0f);
      }
      // The label: the element after the thumbnail, up to the eye, its text on one line inside it.
      const std::size_t boton = miniatura + 1;
      ASSERT_TRUE(nodos[boton].text.has_value());
      const Rect e = rect_de(c, boton);
      EXPECT_EQ(e.height, 26.0f);
      EXPECT_NEAR(e.x + e.width, rect_de(c, ojo).x, 0.5f);
      const auto& t = *nodos[boton].text;
      const auto caja = brisole_compositor::render::pintado::text_box(t.place, e);
      const text::Layout l = ts.layout_clamped(t.content, t.size, static_cast<float>(caja.width) + 1.0f, t.align,
                                               t.line_height, t.italic, std::nullopt, t.weight, false, false, 0.0f,
                                               0.0f, t.break_anywhere, {}, {}, 100.0f, t.max_lines, t.ellipsis);
      EXPECT_EQ(l.lines().size(), 1u) << t.content;
      EXPECT_LE(l.width(), caja.width + 1.0) << t.content;
      const auto tinta = tinta_clara(c, e);
      ASSERT_TRUE(tinta.has_value()) << t.content;
      // The first glyph starts at the button's 10 px left padding; the ink stays inside.
      EXPECT_GE((*tinta)[0], static_cast<int>(e.x) + 10);
      EXPECT_LE((*tinta)[0], static_cast<int>(e.x) + 13);
      EXPECT_LE((*tinta)[2], static_cast<int>(e.x + e.width) - 8 + 1);
      // Letters (not an ellipsis alone, which sits on the baseline) are centred down the button.
      const bool letras = std::any_of(l.text().begin(), l.text().end(),
                                      [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
      if (letras) {
        EXPECT_NEAR(((*tinta)[1] + (*tinta)[3]) / 2.0, e.y + e.height / 2.0, 3.0) << l.text();
      }
    }
    EXPECT_EQ(filas, m.lienzo.capas.size());
  }
}

// The rename field is drawn over the model's own state: its caret where the model has it (not at
// the end of the text), its selection, and the width it was painted at written back to the model.
TEST(VentanaVisual, RenameFieldDrawsTheModelsCaretAndSelection) {
  Model m = psd_con_capas();
  const std::string texto = "aaaa aaaa aaaa";
  varnel::model::TextInputState campo;
  campo.set_text(texto);
  campo.editor.cursor.set_caret(campo.editor.buffer, 0, 5);
  campo.editor.cursor.anchor = brisole_widget_text_editor_core::buffer::Position{0, 9};
  m.renombrando = varnel::model::EdicionTexto{m.lienzo.capas[0].id, std::move(campo)};
  m.rag.width = 680.0f;  // the drawer at its widest gives the field room for the whole name
  const auto ahora = std::chrono::steady_clock::now();
  const Cuadro c = dibujar(m, ahora + std::chrono::seconds(1), ahora);
  guardar(c, "g-renombrar");
  ASSERT_TRUE(c.arbol);
  const auto& nodos = c.arbol->main.nodes;
  std::optional<std::size_t> marco;
  for (std::size_t i = 0; i < nodos.size(); ++i)
    if (nodos[i].semantics && nodos[i].semantics->role == brisole_compositor::semantics::Role::TextInput &&
        nodos[i].semantics->value && nodos[i].semantics->value->view() == texto)
      marco = i;
  ASSERT_TRUE(marco.has_value());
  const Rect cuerpo = rect_de(c, *marco + 1);
  EXPECT_EQ(m.renombrando->campo.ancho_caja->load(), cuerpo.width);

  brisole_text::Typesetter ts;
  const double izquierda = cuerpo.x + 10.0;
  const double x5 = izquierda + brisole_widget_text_input::prefijo_con_ts(ts, texto, 5);
  const double x9 = izquierda + brisole_widget_text_input::prefijo_con_ts(ts, texto, 9);
  const double fin = izquierda + brisole_widget_text_input::prefijo_con_ts(ts, texto, 14);
  // Above the lower-case letters, inside the 16 px caret and selection band.
  const int y = static_cast<int>(cuerpo.y + cuerpo.height * 0.5) - 6;
  auto brillo = [&](double x) {
    const Rgb p = c.en(static_cast<int>(x), y);
    return p[0] + p[1] + p[2];
  };
  const int fondo = brillo(fin + 12);
  EXPECT_GT(std::max(brillo(x5), brillo(x5 + 1)), fondo + 300) << "the caret at column 5";
  EXPECT_LT(brillo(fin + 1), fondo + 60) << "no caret at the end of the text";
  const Rgb seleccion = c.en(static_cast<int>((x5 + x9) / 2), y), fuera = c.en(static_cast<int>(fin + 12), y);
  EXPECT_GT(seleccion[2], fuera[2] + 10) << "the selection between columns 5 and 9";
  EXPECT_LT(std::abs(brillo(x9 + 3) - fondo), 20) << "nothing selected past column 9";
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
      correr("timeout 60 xdotool search --sync --onlyvisible --name '^varnel' 2>/dev/null | head -1");
  ASSERT_FALSE(id_texto.empty());
  const unsigned long id = std::strtoul(id_texto.c_str(), nullptr, 10);
  // Below the "Archivo" title, over the left of the picture.
  constexpr int x0 = 20, y0 = 100, x1 = 240, y1 = 250;
  auto esperar = [&](auto condicion) {
    std::optional<Cuadro> c;
    window_testing::esperar_que([&] { return (c = capturar(id)) && condicion(*c); }, window_testing::kPlazo,
                                std::chrono::milliseconds(100));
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
  window_testing::esperar_que([&] { return !correr("cat '" + dir + "/rc' 2>/dev/null").empty(); },
                              window_testing::kPlazo, std::chrono::milliseconds(100));
  EXPECT_EQ(correr("cat '" + dir + "/rc' 2>/dev/null"), "0\n") << correr("cat '" + dir + "/err'");
  correr("rm -rf '" + dir + "'");
}

}  // namespace
