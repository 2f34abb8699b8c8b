// Update scenarios for the tool, brush, selection, key and export arms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "comun.h"
#include "ops_escena.h"
#include "varnel/app.h"
#include "varnel/exportar.h"
#include "varnel/teclas.h"
#include "varnel/update.h"
#include "varnel/viewport.h"
#include "mensajes.h"
#include "servicio_eventos.h"

namespace {

using prueba::enviar;
using prueba::iguales;

namespace fs = std::filesystem;
using varnel::HandleDePrueba;
using varnel::model::Herramienta;
using varnel::model::Model;
using varnel::model::Msg;
using varnel_ops_escena::Escena;
using varnel_ops_escena::solido;

TEST(ArmasHerramienta, SettingsClampAndReport) {
  struct Caso {
    const char* nombre;
    std::function<void(Model&)> antes;
    Msg msg;
    std::string estado;
    std::function<bool(const Model&)> ok;
  };
  // Worked numbers: radius 10 + 100 is clamped to 64 and shown as 2 × 64 + 1 = 129 px; 10 − 100 is
  // clamped to 0 and shown as 1 px; hardness 0.504 shows 50%; 0.95 + 0.1 is clamped to 1.0; zoom 8
  // × 10 = 80 is clamped to 32.
  const std::vector<Caso> casos = {
      {"radius up clamps", [](Model& m) { m.radio_pincel = 10; }, Msg::RadioPincel{100}, "radio pincel 129 px",
       [](const Model& m) { return m.radio_pincel == 64; }},
      {"radius down clamps", [](Model& m) { m.radio_pincel = 10; }, Msg::RadioPincel{-100}, "radio pincel 1 px",
       [](const Model& m) { return m.radio_pincel == 0; }},
      {"hardness rounds", [](Model& m) { m.dureza_pincel = 0.5f; }, Msg::DurezaPincel{0.004f},
       "dureza pincel 50%", [](const Model& m) { return std::abs(m.dureza_pincel - 0.504f) < 1e-6f; }},
      {"hardness clamps", [](Model& m) { m.dureza_pincel = 0.95f; }, Msg::DurezaPincel{0.1f}, "dureza pincel 100%",
       [](const Model& m) { return m.dureza_pincel == 1.0f; }},
      {"symmetry wraps", [](Model& m) { m.simetria = varnel::model::Simetria::Ambas; }, Msg::CiclarSimetria{},
       "simetría: ✕", [](const Model& m) { return m.simetria == varnel::model::Simetria::Ninguna; }},
      {"tool", [](Model&) {}, Msg::ElegirHerramienta{Herramienta::Pincel}, "herramienta · pincel",
       [](const Model& m) { return m.herramienta == Herramienta::Pincel; }},
      {"snap on", [](Model&) {}, Msg::AlternarSnap{}, "snap a grilla 16 px",
       [](const Model& m) { return m.snap && m.grilla == 16.0f; }},
      {"snap off", [](Model& m) { m.snap = true; }, Msg::AlternarSnap{}, "snap libre",
       [](const Model& m) { return !m.snap && m.grilla == 16.0f; }},
      {"zoom in clamps", [](Model& m) { m.zoom = 8; }, Msg::Zoom{std::nullopt, 10.0f}, "",
       [](const Model& m) { return m.zoom == 32.0f; }},
      {"zoom out clamps", [](Model&) {}, Msg::Zoom{std::nullopt, 0.001f}, "",
       [](const Model& m) { return m.zoom == 0.05f; }},
      {"zoom anchor without composite", [](Model&) {},
       Msg::Zoom{varnel::model::AnclaZoom{0, 0, 100, 100, 10, 10}, 2.0f}, "",
       [](const Model& m) { return m.zoom == 2.0f && m.pan == std::pair{0.0f, 0.0f}; }},
  };
  // Each row starts from a default Model; the zoom rows expect an empty status.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Model m;
    c.antes(m);
    m = enviar(std::move(m), c.msg);
    EXPECT_EQ(m.estado, c.estado);
    EXPECT_TRUE(c.ok(m));
  }
}

// Select all takes the whole canvas and ends any marquee drag.
TEST(ArmasSeleccion, SelectAllAndClear) {
  Model m;
  m.lienzo.ancho = 640;
  m.lienzo.alto = 480;
  // A marquee drag that select all must end.
  m.marco_arrastre.activo = true;
  m = enviar(std::move(m), Msg::SeleccionarTodo{});
  EXPECT_EQ(m.estado, "seleccionado todo (640×480)");
  EXPECT_EQ(m.seleccion, (varnel::model::RectSeleccion{0, 0, 640, 480}));
  EXPECT_FALSE(m.marco_arrastre.activo);
  m = enviar(std::move(m), Msg::LimpiarSeleccion{});
  EXPECT_FALSE(m.seleccion);

  Model vacio;  // a canvas without area selects nothing
  vacio = enviar(std::move(vacio), Msg::SeleccionarTodo{});
  EXPECT_FALSE(vacio.seleccion);
  EXPECT_EQ(vacio.estado, "");
}

struct Pintura : Escena {
  base::Uuid capa;
  // A white 40 × 40 raster layer with the brush and a 1 px radius, so strokes stay thin.
  Pintura() : Escena(40, 40) {
    capa = raster("fondo", solido(40, 40, {255, 255, 255, 255}));
    empezar(capa);
    m.herramienta = Herramienta::Pincel;
    m.radio_pincel = 1;
  }
  // A press at a view point of a 40 × 40 view (one view pixel per image pixel).
  void press(float x, float y) { m = enviar(std::move(m), Msg::PincelPress{varnel::model::Punto{x, y, 40, 40}}); }
  // A delta relative to the previous pointer position; it has no effect outside a stroke.
  void drag(float dx, float dy) { m = enviar(std::move(m), Msg::PincelArrastrar{varnel::model::Delta{dx, dy}}); }
  void soltar() { m = enviar(std::move(m), Msg::PincelSoltar{}); }
  // Reads only the red channel; in these tests, painted and erased pixels do not keep 255 there.
  bool blanco(std::uint32_t x, std::uint32_t y) { return pixel(capa, x, y)[0] == 255; }
};

TEST(ArmasPincel, EachStrokeIsOneStepAndUndoes) {
  Pintura p;
  const std::size_t marcas = p.m.pasos.marcas.size();
  // The stroke runs along row 5 from x 5 to x 25, through x 15.
  p.press(5.5f, 5.5f);
  p.drag(10, 0);
  p.drag(10, 0);
  p.soltar();
  EXPECT_FALSE(p.blanco(5, 5));
  EXPECT_FALSE(p.blanco(15, 5));
  EXPECT_FALSE(p.blanco(25, 5));
  // The press, two drags and the release make one step.
  EXPECT_EQ(p.m.pasos.marcas.size(), marcas + 1);
  p.press(5.5f, 30.5f);
  p.drag(0, -5);
  p.soltar();
  EXPECT_EQ(p.m.pasos.marcas.size(), marcas + 2);
  // The first undo removes only the second stroke.
  p.m = enviar(std::move(p.m), Msg::Deshacer{});
  EXPECT_TRUE(p.blanco(5, 30));
  EXPECT_FALSE(p.blanco(15, 5));
  p.m = enviar(std::move(p.m), Msg::Deshacer{});
  EXPECT_TRUE(p.blanco(15, 5));
  // A drag after the release paints nothing.
  p.drag(1, 1);
  EXPECT_TRUE(p.blanco(15, 5));
}

TEST(ArmasPincel, LineModeJoinsToThePreviousPixel) {
  Pintura p;
  // In line mode a press joins the previous pressed pixel with a straight line.
  p.m.modo_linea = true;
  p.press(5.5f, 20.5f);  // no previous pixel: a dab only
  // Only a dab at (5, 20); pixel (12, 20) is still white.
  EXPECT_TRUE(p.blanco(12, 20));
  p.soltar();
  // This press joins (5, 20) to (30, 20), covering x 12 and x 25.
  p.press(30.5f, 20.5f);
  p.soltar();
  EXPECT_FALSE(p.blanco(12, 20));
  EXPECT_FALSE(p.blanco(25, 20));
}

TEST(ArmasPincel, EraserAndPressOutsideTheView) {
  Pintura p;
  p.m = enviar(std::move(p.m), Msg::PincelPress{varnel::model::Punto{5, 5, 0, 0}});  // no area: ignored
  EXPECT_FALSE(p.m.trazo.activo);
  // The eraser makes the pixel under it transparent.
  p.m.herramienta = Herramienta::Borrador;
  p.press(5.5f, 5.5f);
  EXPECT_EQ(p.pixel(p.capa, 5, 5)[3], 0);
}

// ---- Keys ----

brisole_entrada::KeyEvent tecla(std::string t, bool ctrl = false, bool shift = false, bool alt = false) {
  // A character key with modifiers; unlike caracter, it sets no text.
  brisole_entrada::KeyEvent e;
  e.key = brisole_entrada::Key::character(std::move(t));
  e.modifiers.ctrl = ctrl;
  e.modifiers.shift = shift;
  e.modifiers.alt = alt;
  return e;
}

// A named key with optional Shift and a released flag.
brisole_entrada::KeyEvent nombrada(brisole_entrada::NamedKey k, bool shift = false, bool released = false) {
  brisole_entrada::KeyEvent e;
  e.key = brisole_entrada::Key::named_key(k);
  e.modifiers.shift = shift;
  e.released = released;
  return e;
}

TEST(Teclas, TableOfKeys) {
  using brisole_entrada::NamedKey;
  // Three models: con has an active layer and a selection, sin has neither and uses the brush,
  // pincel has both and uses the brush.
  Model con;  // an active layer and a selection
  const base::Uuid id = base::Uuid::v4();
  con.capa_activa = id;
  con.seleccion = varnel::model::RectSeleccion{0, 0, 4, 4};
  Model sin;  // neither
  sin.herramienta = Herramienta::Pincel;
  Model pincel;
  pincel.capa_activa = id;
  pincel.seleccion = con.seleccion;
  pincel.herramienta = Herramienta::Pincel;
  struct Caso {
    const char* nombre;
    const Model* m;
    brisole_entrada::KeyEvent e;
    std::optional<Msg> esperado;
  };
  // Brackets depend on the tool: "[" with the brush changes the radius, "]" with another tool
  // changes opacity. Key releases, Alt+p, Ctrl+Shift+q and Ctrl+v with an empty clipboard map to
  // nothing.
  const std::vector<Caso> casos = {
      {"ctrl z", &sin, tecla("z", true), Msg::Deshacer{}},
      {"ctrl alt z", &sin, tecla("z", true, false, true), Msg::Deshacer{}},
      {"ctrl y", &sin, tecla("y", true), Msg::Rehacer{}},
      {"ctrl shift z", &sin, tecla("Z", true, true), Msg::Rehacer{}},
      {"ctrl s", &sin, tecla("s", true), Msg::ExportarImagen{0, 90}},
      {"ctrl shift s", &sin, tecla("S", true, true), Msg::ExportarImagen{2, 90}},
      {"ctrl a", &sin, tecla("a", true), Msg::SeleccionarTodo{}},
      {"ctrl shift e", &sin, tecla("E", true, true), Msg::AplanarVisibles{}},
      {"ctrl shift q", &sin, tecla("q", true, true), std::nullopt},
      {"zero", &sin, tecla("0"), Msg::ResetVista{}},
      {"p", &sin, tecla("p"), Msg::ElegirHerramienta{Herramienta::Pincel}},
      {"M folds", &sin, tecla("M", false, true), Msg::ElegirHerramienta{Herramienta::Mover}},
      {"l", &sin, tecla("l"), Msg::ElegirHerramienta{Herramienta::Lazo}},
      {"L", &sin, tecla("L", false, true), Msg::ElegirHerramienta{Herramienta::LazoPoligonal}},
      {"s", &sin, tecla("s"), Msg::CiclarSimetria{}},
      {"alt p", &sin, tecla("p", false, false, true), std::nullopt},
      {"v without layer", &sin, tecla("v"), std::nullopt},
      {"[ without layer", &sin, tecla("["), std::nullopt},
      {"v", &con, tecla("v"), Msg::AlternarVisible{id}},
      {"b", &con, tecla("b"), Msg::BlendSiguiente{id}},
      {"B", &con, tecla("B", false, true), Msg::BlendAnterior{id}},
      {"[ brush", &pincel, tecla("["), Msg::RadioPincel{-1}},
      {"] other", &con, tecla("]"), Msg::CambiarOpacidad{id, 0.1f}},
      {"} brush", &pincel, tecla("}"), Msg::DurezaPincel{0.1f}},
      {"} other", &con, tecla("}"), std::nullopt},
      {"ctrl c", &con, tecla("c", true), Msg::Copiar{}},
      {"ctrl d", &con, tecla("d", true), Msg::DuplicarCapa{id}},
      {"ctrl v empty clipboard", &con, tecla("v", true), std::nullopt},
      {"release", &sin, [] { auto e = tecla("z", true); e.released = true; return e; }(), std::nullopt},
      {"delete with selection", &con, nombrada(NamedKey::Delete), Msg::BorrarPixelesSeleccion{}},
      {"shift delete", &con, nombrada(NamedKey::Delete, true), Msg::RellenarSeleccion{}},
      {"delete without selection", &sin, nombrada(NamedKey::Backspace), std::nullopt},
      {"shift arrow", &con, nombrada(NamedKey::ArrowLeft, true), Msg::MoverSeleccion{-10, 0}},
      {"arrow", &con, nombrada(NamedKey::ArrowDown), Msg::MoverSeleccion{0, 1}},
      {"f2", &con, nombrada(NamedKey::F2), Msg::RenombrarIniciar{id}},
      {"escape", &con, nombrada(NamedKey::Escape), Msg::LimpiarSeleccion{}},
      {"shift press", &sin, nombrada(NamedKey::Shift), Msg::ModoLinea{true}},
      {"shift release", &sin, nombrada(NamedKey::Shift, false, true), Msg::ModoLinea{false}},
      {"alt press", &sin, nombrada(NamedKey::Alt), Msg::ClonModificador{true}},
      {"ctrl p", &sin, tecla("p", true), Msg::Picker{varnel::model::PickerMsg{brisole_module_file_picker::Open{}}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // on_key returns an optional message; iguales compares it with the expected one, including the
    // empty case.
    EXPECT_TRUE(iguales(varnel::Varnel::on_key(*c.m, c.e), c.esperado));
  }
}

TEST(Teclas, ModalStatesComeFirst) {
  using brisole_entrada::NamedKey;
  Model m;
  m.menubar_abierto = 0;
  // Left from the first menu wraps to index 4.
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::ArrowLeft)), Msg(Msg::MenubarOpen{4})));
  m.menubar_abierto = 4;
  // Right from index 4 wraps to 0.
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::ArrowRight)), Msg(Msg::MenubarOpen{0})));
  // A released arrow opens no menu.
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::ArrowRight, false, true)), std::nullopt));
  m.menubar_abierto.reset();
  m.menu_edicion = std::pair{1.0f, 2.0f};
  // With the edit menu open, Left gives nothing and Up steps back one entry.
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::ArrowLeft)), std::nullopt));
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::ArrowUp)), Msg(Msg::EditMenuStep{-1})));
  m.menu_edicion.reset();
  // The picker takes Ctrl+Z into its own field.
  m.picker = varnel::model::PickerState{};
  // The open picker takes Ctrl+Z for its own field instead of undo.
  auto r = varnel::hotkeys::on_key(m, tecla("z", true));
  ASSERT_TRUE(r);
  EXPECT_NE(std::get_if<Msg::Picker>(&static_cast<const varnel::model::MsgVariante&>(*r)), nullptr);
  m.picker.reset();
  // Text typing takes Escape before the selection.
  m.seleccion = varnel::model::RectSeleccion{0, 0, 2, 2};
  m.texto_editando = varnel::model::EdicionTexto{};
  // Escape ends text editing first and leaves the selection alone.
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::Escape)), Msg(Msg::TextoListo{})));
  m.texto_editando.reset();
  // A free transform takes Enter before the polygon lasso and the pen.
  m.herramienta = Herramienta::Pluma;
  m.lazo_poligonal = std::vector<varnel::model::PuntoImagen>{{1, 1}};
  m.transform = varnel::model::EstadoTransform{};
  m.transform->modo = varnel::model::ModoTransform::Mover;
  // Enter goes first to the transform, then to the open polygon, then to the pen.
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::Enter)), Msg(Msg::TransformConfirmar{})));
  m.transform.reset();
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::Enter)), Msg(Msg::LazoPoligonalCerrar{})));
  m.lazo_poligonal.reset();
  EXPECT_TRUE(iguales(varnel::hotkeys::on_key(m, nombrada(NamedKey::Enter)), Msg(Msg::PlumaCerrar{})));
}

TEST(Rueda, ZoomsOnlyInsideTheCanvas) {
  // The canvas rectangle as x, y, width and height: x 100..500, y 50..350.
  varnel::viewport::lienzo_rect_set({100, 50, 400, 300});
  Model m;
  // (100, 350) is the bottom-left corner, which counts as inside; a scroll of 1 zooms out by a
  // factor of 1.1.
  auto r = varnel::Varnel::on_wheel(m, 0, 1, 100, 350);  // the corner: edges count
  ASSERT_TRUE(r);
  const auto* z = std::get_if<Msg::Zoom>(&static_cast<const varnel::model::MsgVariante&>(*r));
  ASSERT_NE(z, nullptr);
  EXPECT_FLOAT_EQ(z->factor, 1.0f / 1.1f);
  // x 99 is left of the rectangle, so the wheel gives nothing.
  EXPECT_TRUE(iguales(varnel::Varnel::on_wheel(m, 0, 1, 99, 100), std::nullopt));
}

// ---- Export ----

// Runs the body inside a fresh working directory and comes back.
struct EnCarpeta {
  fs::path antes = fs::current_path();
  fs::path aqui;
  // Changes the process working directory; the destructor puts back the directory saved at
  // construction.
  explicit EnCarpeta(const std::string& nombre) : aqui(prueba::carpeta_temporal(nombre)) { fs::current_path(aqui); }
  ~EnCarpeta() { fs::current_path(antes); }
  std::vector<std::string> archivos() const {
    std::vector<std::string> v;
    // Only the file names, sorted, so tests can compare them in a stable order.
    for (const auto& e : fs::directory_iterator(aqui)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST(Exportar, TwoExportsInOneSecondWriteTwoFilesAndTwoCheckpoints) {
  prueba::ServicioEventos servicio;
  EnCarpeta carpeta("export_dos");
  Escena e(8, 6);
  e.raster("fondo", solido(8, 6, {10, 200, 30, 255}));
  // Starts with no active layer.
  e.empezar(std::nullopt);
  HandleDePrueba h;
  // Export names carry epoch seconds; reading them before and after shows whether the clock ticked
  // between the two exports.
  const std::uint64_t secs = varnel::exportar::segundos_epoch();
  Model m = varnel::update::update(std::move(e.m), Msg::ExportarImagen{0, 90}, h);
  // Both exports are requested before any job runs, and the second still gets its own name.
  m = varnel::update::update(std::move(m), Msg::ExportarImagen{0, 90}, h);
  const bool mismo_segundo = varnel::exportar::segundos_epoch() == secs;
  // Runs the queued jobs and feeds each result back through update, which records the status and
  // toasts.
  for (auto& r : h.correr_trabajos()) m = varnel::update::update(std::move(m), std::move(r), h);
  auto nombres = carpeta.archivos();
  ASSERT_EQ(nombres.size(), 2u);
  // Both names come from the same second unless the clock ticked in between.
  const std::string base = "varnel-export-" + std::to_string(secs);
  // '-' sorts before '.', so "-1.png" comes first after sorting; the swap puts the plain name
  // first.
  if (nombres[0] == base + "-1.png") std::swap(nombres[0], nombres[1]);
  if (mismo_segundo) {
    EXPECT_EQ(nombres[0], base + ".png");
    EXPECT_EQ(nombres[1], base + "-1.png");
    EXPECT_EQ(m.estado, "exportado → " + base + "-1.png");
  }
  // One toast per export; the last one repeats the status with a disk prefix.
  ASSERT_EQ(m.toasts.size(), 2u);
  EXPECT_EQ(m.toasts[1].text, "💾 " + m.estado);
  EXPECT_EQ(m.toasts[1].kind, brisole_widget_toast::ToastKind::Success);
  EXPECT_EQ(m.contador, 2u);
  for (const auto& n : nombres) {
    const std::string orden = "identify -format '%w %h' " + (carpeta.aqui / n).string() + " > " +
                              (carpeta.aqui / "id.txt").string() + " 2>/dev/null";
    // The ImageMagick check is skipped when identify is not available.
    if (!prueba::hay_imagemagick()) break;
    ASSERT_EQ(std::system(orden.c_str()), 0);
    std::ifstream f(carpeta.aqui / "id.txt");
    std::string dim((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(dim, "8 6");
    fs::remove(carpeta.aqui / "id.txt");
  }
  // One checkpoint per export, each naming the canvas.
  const auto tramas = servicio.tramas(2);
  ASSERT_EQ(tramas.size(), 2u);
  for (const auto& t : tramas) EXPECT_NE(t.find("export png · 8×6 · 1 capas"), std::string::npos);
}

TEST(Exportar, AFailedExportReportsAndLeavesNoFile) {
  prueba::ServicioEventos servicio;
  EnCarpeta carpeta("export_falla");
  Escena e(8, 6);
  e.raster("fondo", solido(8, 6, {10, 200, 30, 255}));
  e.empezar(std::nullopt);
  // The layer's pixels are gone and no composite of this document is at hand: composition fails.
  e.m.almacen = {};
  e.m.lienzo_compuesto.reset();
  HandleDePrueba h;
  // The export fails because composition fails, and the failure stays inside this call.
  Model m = varnel::update::update(std::move(e.m), Msg::ExportarImagen{1, 90}, h);
  EXPECT_TRUE(carpeta.archivos().empty());
  // Said in words, naming the layer, not the buffer's hash.
  EXPECT_EQ(m.estado, "export falló: falta el contenido de la capa 'fondo'");
  ASSERT_EQ(m.toasts.size(), 1u);
  EXPECT_EQ(m.toasts[0].text, m.estado);
  EXPECT_EQ(m.toasts[0].kind, brisole_widget_toast::ToastKind::Error);
  EXPECT_EQ(m.contador, 1u);
  // A failed export sends no checkpoint.
  EXPECT_TRUE(servicio.tramas().empty());
}

TEST(Exportar, ReservationSkipsTakenNames) {
  EnCarpeta carpeta("export_nombres");
  prueba::escribir(carpeta.aqui / "varnel-export-7.webp", std::string("viejo"));
  // The plain name already exists, so the first reservation gets the "-1" suffix.
  auto r = varnel::exportar::reservar_nombre(carpeta.aqui, 7, "webp");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->filename(), "varnel-export-7-1.webp");
  // The first reservation already counts as taken, so the second gets "-2".
  auto r2 = varnel::exportar::reservar_nombre(carpeta.aqui, 7, "webp");
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->filename(), "varnel-export-7-2.webp");
  std::ifstream f(carpeta.aqui / "varnel-export-7.webp");
  std::string viejo((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(viejo, "viejo");
  // A directory that does not exist gives no name.
  EXPECT_FALSE(varnel::exportar::reservar_nombre(carpeta.aqui / "no-existe", 7, "png"));
}

}  // namespace
