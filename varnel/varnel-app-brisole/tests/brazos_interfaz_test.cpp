// Update scenarios for the interface arms: the layer rename and its edit menu,
// the file picker, the sidebar teeth and sections, the panel scroll, the
// toasts and the background jobs' replies.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "brisole_theme/motion.h"
#include "brisole_widget_edit_menu/edit_menu.h"
#include "brisole_widget_scroll/scroll.h"
#include "comun.h"
#include "ops_escena.h"
#include "varnel/avisos.h"
#include "varnel/exportar.h"
#include "varnel/update.h"
#include "varnel/view/ops_panel.h"
#include "mensajes.h"

namespace {

using prueba::enviar;
using prueba::iguales;

namespace fs = std::filesystem;
namespace fp = brisole_module_file_picker;
namespace edit_menu = brisole_widget_edit_menu;
using varnel::HandleDePrueba;
using varnel::model::Diente;
using varnel::model::Model;
using varnel::model::Msg;
using varnel_ops_escena::Escena;
using varnel_ops_escena::solido;

// A 4 × 3 picture with one layer "fondo", active, at the start of its history.
struct Documento {
  // The scene is built at 4 wide by 3 high, and every raster layer added to it must match that
  // size, as the fill on the next line does.
  Escena e{4, 3};
  base::Uuid fondo;
  Documento() {
    fondo = e.raster("fondo", solido(4, 3, {10, 20, 30, 255}));
    e.empezar(fondo);
  }
};

// This counts the history marks, so each test compares counts before and after a message to tell
// whether exactly one undo step was added or none.
std::size_t pasos(const Model& m) { return m.pasos.marcas.size(); }

// The key is built from t before t is moved into the text. The reverse order would hand
// Key::character an emptied string.
brisole_entrada::KeyEvent letra(std::string t) {
  brisole_entrada::KeyEvent e;
  e.key = brisole_entrada::Key::character(t);
  e.text = std::move(t);
  return e;
}

// ---- Rename ----

TEST(Renombrar, StartTypeConfirmAndCancel) {
  Documento d;
  Model m = std::move(d.e.m);
  // The active layer is cleared first, so the check further down shows that starting a rename is
  // what makes the renamed layer active.
  m.capa_activa.reset();
  // A fresh random id matches no layer in the canvas, so the rename must stay closed.
  m = enviar(std::move(m), Msg::RenombrarIniciar{base::Uuid::v4()});
  EXPECT_FALSE(m.renombrando) << "an id that names no layer starts nothing";

  m = enviar(std::move(m), Msg::RenombrarIniciar{d.fondo});
  ASSERT_TRUE(m.renombrando);
  EXPECT_EQ(m.renombrando->capa, d.fondo);
  EXPECT_EQ(m.renombrando->campo.text(), "fondo");
  EXPECT_EQ(m.capa_activa, d.fondo);
  EXPECT_EQ(m.estado, "renombrando · Enter confirma · Esc cancela");

  // A key reaches the field; a field event for another layer does not.
  m = enviar(std::move(m), Msg::RenombrarTecla{letra("x")});
  EXPECT_NE(m.renombrando->campo.text().find('x'), std::string::npos) << m.renombrando->campo.text();
  const std::string antes = m.renombrando->campo.text();
  // The event carries a random layer id, so the field must ignore it. The next message carries the
  // renamed layer's id and does change the text.
  m = enviar(std::move(m), Msg::RenombrarEntrada{varnel::model::TextInputEvent{letra("y")}, base::Uuid::v4()});
  EXPECT_EQ(m.renombrando->campo.text(), antes);
  m = enviar(std::move(m), Msg::RenombrarEntrada{varnel::model::TextInputEvent{letra("y")}, d.fondo});
  EXPECT_NE(m.renombrando->campo.text(), antes);

  // Spaces only keep the old name; a word with leading spaces keeps them; each confirm ends the rename.
  struct Caso {
    const char* texto;
    std::string nombre;
    std::size_t pasos_nuevos;
  };
  // Worked cases: all spaces keep "fondo" with no step. "  cielo" renames and adds one step.
  // Confirming "  cielo" again adds no step, because the name does not change.
  for (const Caso& c : {Caso{"   ", "fondo", 0}, Caso{"  cielo", "  cielo", 1}, Caso{"  cielo", "  cielo", 0}}) {
    SCOPED_TRACE(c.texto);
    m = enviar(std::move(m), Msg::RenombrarIniciar{d.fondo});
    // The text is set directly on the field, so each case skips typing and only tests what
    // confirmation does with it.
    m.renombrando->campo.set_text(c.texto);
    const std::size_t n = pasos(m);
    m = enviar(std::move(m), Msg::RenombrarConfirmar{});
    EXPECT_FALSE(m.renombrando);
    EXPECT_EQ(m.lienzo.capa(d.fondo)->nombre, c.nombre);
    EXPECT_EQ(pasos(m), n + c.pasos_nuevos);
    EXPECT_EQ(m.estado, "listo");
  }
  // The rename is one undo step.
  m = enviar(std::move(m), Msg::Deshacer{});
  // One undo reverses the single step from the second case, which brings the name from "  cielo"
  // back to "fondo".
  EXPECT_EQ(m.lienzo.capa(d.fondo)->nombre, "fondo");

  m = enviar(std::move(m), Msg::RenombrarIniciar{d.fondo});
  m.renombrando->campo.set_text("otro");
  // Cancel drops the typed "otro" and leaves the canvas as it was.
  m = enviar(std::move(m), Msg::RenombrarCancelar{});
  EXPECT_FALSE(m.renombrando);
  EXPECT_EQ(m.lienzo.capa(d.fondo)->nombre, "fondo");
  EXPECT_EQ(m.estado, "listo");

  // Without a rename, keys and confirmations do nothing but the status.
  m = enviar(std::move(m), Msg::RenombrarTecla{letra("z")});
  // This confirm arrives after the cancel closed the rename, so the layer name must stay as it is.
  m = enviar(std::move(m), Msg::RenombrarConfirmar{});
  EXPECT_EQ(m.lienzo.capa(d.fondo)->nombre, "fondo");
}

TEST(Renombrar, ALayerRemovedDuringTheRenameIsNotRenamed) {
  Documento d;
  Model m = enviar(std::move(d.e.m), Msg::RenombrarIniciar{d.fondo});
  // The target is swapped for an id no layer has, which stands for the layer being removed while
  // the field was open. Confirming must then add no history step.
  m.renombrando->capa = base::Uuid::v4();
  m.renombrando->campo.set_text("nuevo");
  const std::size_t n = pasos(m);
  m = enviar(std::move(m), Msg::RenombrarConfirmar{});
  EXPECT_EQ(pasos(m), n);
  EXPECT_EQ(m.estado, "listo");
}

// ---- Edit menu of the rename field ----

// The row of the edit menu whose action is `a`, enabled for the field.
std::ptrdiff_t fila_de(const varnel::model::TextInputState& campo, edit_menu::EditAction a) {
  // The flags come from the editor's selection and text state and its masking, so a row's action
  // depends on the field's current content. The function returns -1 when no row carries the
  // action, and callers assert against that.
  const auto flags = edit_menu::EditFlags::from_editor(campo.editor, campo.is_masked);
  for (std::size_t i = 0; i < edit_menu::kRowCount; ++i)
    if (edit_menu::edit_menu_action_at(flags, i) == a) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

TEST(MenuEdicion, StepActivateAndActOnTheRenameField) {
  Documento d;
  Model m = enviar(std::move(d.e.m), Msg::RenombrarIniciar{d.fondo});
  // The menu counts as open while this pair of coordinates is set. Its highlighted item starts at
  // -1.
  m.menu_edicion = std::pair{300.0f, 200.0f};

  // Nothing highlighted: activation does nothing and the menu stays open.
  m = enviar(std::move(m), Msg::EditMenuActivate{});
  EXPECT_TRUE(m.menu_edicion);
  EXPECT_EQ(m.menu_edicion_item, -1);

  // Steps land only on enabled rows.
  m = enviar(std::move(m), Msg::EditMenuStep{1});
  ASSERT_GE(m.menu_edicion_item, 0);
  const auto flags = edit_menu::EditFlags::from_editor(m.renombrando->campo.editor, false);
  EXPECT_TRUE(edit_menu::edit_menu_action_at(flags, static_cast<std::size_t>(m.menu_edicion_item)));

  // Select all through the highlighted row, then cut through an action: the
  // text goes to the system clipboard and the menu closes each time.
  m.menu_edicion_item = fila_de(m.renombrando->campo, edit_menu::EditAction::SelectAll);
  ASSERT_GE(m.menu_edicion_item, 0);
  m = enviar(std::move(m), Msg::EditMenuActivate{});
  EXPECT_FALSE(m.menu_edicion);
  EXPECT_EQ(m.menu_edicion_item, -1);
  EXPECT_TRUE(m.renombrando->campo.editor.has_selection());
  // Activation closed the menu, so it is reopened before the Cut action is sent.
  m.menu_edicion = std::pair{300.0f, 200.0f};
  m = enviar(std::move(m), Msg::EditMenuAction{edit_menu::EditAction::Cut});
  EXPECT_FALSE(m.menu_edicion);
  // Cut removes the whole text because Select All selected it. The removed text reaches the system
  // clipboard, and Paste then puts it back.
  EXPECT_EQ(m.renombrando->campo.text(), "");
  ASSERT_TRUE(m.portapapeles_sistema);
  EXPECT_EQ(m.portapapeles_sistema->get(), "fondo");
  m = enviar(std::move(m), Msg::EditMenuAction{edit_menu::EditAction::Paste});
  EXPECT_EQ(m.renombrando->campo.text(), "fondo");

  // Without a rename the steps do nothing and an action only closes the menu.
  m.renombrando.reset();
  m.menu_edicion = std::pair{1.0f, 2.0f};
  m.menu_edicion_item = 3;
  m = enviar(std::move(m), Msg::EditMenuStep{1});
  EXPECT_EQ(m.menu_edicion_item, 3);
  m = enviar(std::move(m), Msg::EditMenuActivate{});
  EXPECT_TRUE(m.menu_edicion);
  m = enviar(std::move(m), Msg::EditMenuAction{edit_menu::EditAction::Undo});
  EXPECT_FALSE(m.menu_edicion);
  EXPECT_EQ(m.menu_edicion_item, -1);
}

// ---- File picker ----

const std::vector<std::uint8_t> kPng1x1 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80,
    0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// This wraps a file picker message into the application's message type.
Msg picker(fp::PickerMsg msg) { return Msg::Picker{std::move(msg)}; }

TEST(Picker, OpenCancelAndDroppedMessages) {
  const fs::path raiz = prueba::carpeta_temporal("picker_abrir");
  Documento d;
  Model m = std::move(d.e.m);
  m.raiz = raiz;
  // The image list feeds the picker's matches on Open. Two paths give the "2 imágenes" count in
  // the status.
  m.imagenes = {raiz / "a.png", raiz / "b/c.png"};
  m.estado = "antes";

  // Closed: anything but Open is dropped.
  m = enviar(std::move(m), picker({fp::Move{1}}));
  m = enviar(std::move(m), picker({fp::Pick{}}));
  EXPECT_FALSE(m.picker);
  EXPECT_EQ(m.estado, "antes");

  m = enviar(std::move(m), picker({fp::Open{}}));
  ASSERT_TRUE(m.picker);
  EXPECT_EQ(m.picker->matches.size(), 2u);
  EXPECT_EQ(m.estado, "picker · 2 imágenes · ↓↑ navega · Enter agrega · Esc cierra");
  // Move by one shifts the selection from row 0 to row 1.
  m = enviar(std::move(m), picker({fp::Move{1}}));
  EXPECT_EQ(m.picker->sel, 1u);
  // Open again keeps it open where it was.
  m = enviar(std::move(m), picker({fp::Open{}}));
  ASSERT_TRUE(m.picker);
  EXPECT_EQ(m.picker->sel, 1u);

  m = enviar(std::move(m), picker({fp::Cancel{}}));
  EXPECT_FALSE(m.picker);
  EXPECT_EQ(m.estado, "listo");
  EXPECT_EQ(m.lienzo.capas.size(), 1u);
}

TEST(Picker, APickedImageIsOneUndoStepAnUndecodableOneNone) {
  const fs::path raiz = prueba::carpeta_temporal("picker_elegir");
  prueba::escribir(raiz / "punto.png", kPng1x1);
  // The file has a .png name but holds plain text. It is listed, but decoding it must fail.
  prueba::escribir(raiz / "roto.png", std::string("no es una imagen"));
  Documento d;
  Model m = std::move(d.e.m);
  m.raiz = raiz;

  m.imagenes = {raiz / "roto.png"};
  m = enviar(std::move(m), picker({fp::Open{}}));
  const std::size_t n = pasos(m);
  // Pick takes the selected row, here the only one. On a decode failure the picker closes with an
  // error status and no new layer.
  m = enviar(std::move(m), picker({fp::Pick{}}));
  EXPECT_FALSE(m.picker);
  EXPECT_EQ(m.lienzo.capas.size(), 1u);
  EXPECT_EQ(pasos(m), n) << "no undo step for a file that did not decode";
  EXPECT_TRUE(m.estado.starts_with("error decodificando")) << m.estado;

  m.imagenes = {raiz / "punto.png"};
  m = enviar(std::move(m), picker({fp::Open{}}));
  // A decodable file becomes a new top layer, named after the file, made active and recorded as
  // one undo step.
  m = enviar(std::move(m), picker({fp::Pick{}}));
  EXPECT_FALSE(m.picker);
  ASSERT_EQ(m.lienzo.capas.size(), 2u);
  EXPECT_EQ(m.lienzo.capas.back().nombre, "punto.png");
  EXPECT_EQ(m.capa_activa, m.lienzo.capas.back().id);
  EXPECT_EQ(pasos(m), n + 1);
  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_EQ(m.lienzo.capas.size(), 1u);
}

// ---- Sidebar and panel ----

TEST(Barra, TeethSectionsScrollAndSidebarState) {
  Model m;
  EXPECT_EQ(m.diente_abierto, 0);
  // Choosing the tooth that is already open sets kSinDiente, which closes the drawer.
  m = enviar(std::move(m), Msg::ElegirDiente{Diente::Capas});
  EXPECT_EQ(m.diente_abierto, varnel::model::kSinDiente) << "the open tooth closes the drawer";
  m = enviar(std::move(m), Msg::ElegirDiente{Diente::Formas});
  EXPECT_EQ(m.diente_abierto, 4);
  m = enviar(std::move(m), Msg::ElegirDiente{Diente::Salida});
  EXPECT_EQ(m.diente_abierto, 8);
  // The value 12 is not a Diente, so the open tooth stays at 8.
  m = enviar(std::move(m), Msg::ElegirDiente{static_cast<Diente>(12)});
  EXPECT_EQ(m.diente_abierto, 8) << "a value that is no tooth is ignored";

  struct Caso {
    const char* que;
    std::size_t seccion;
    Diente diente;
    std::uint16_t antes, despues;
  };
  // Each tooth's value acts as a bit mask of open sections, and toggling section s flips bit s.
  // Worked: 31 with bit 2 (4) flipped gives 27 and back. 1 with bit 0 flipped gives 0. 0 with bit
  // 1 flipped gives 2. Lienzo's section 3 and Capas's section 0 are ignored.
  const std::vector<Caso> casos = {
      {"an open section closes", 2, Diente::Seleccion, 31, 27},
      {"a closed one opens, the others stay", 2, Diente::Seleccion, 27, 31},
      {"the last one can close", 0, Diente::Ia, 1, 0},
      {"from none open", 1, Diente::Lienzo, 0, 2},
      {"a section the tooth does not have", 3, Diente::Lienzo, 7, 7},
      {"the layers tooth has none", 0, Diente::Capas, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    m.secciones_abiertas[varnel::model::indice(c.diente)] = c.antes;
    // This snapshot of every tooth's mask is taken so the loop below can prove that only the
    // chosen tooth changed.
    const auto otras = m.secciones_abiertas;
    m = enviar(std::move(m), Msg::AlternarSeccion{c.seccion, c.diente});
    EXPECT_EQ(m.secciones_abiertas[varnel::model::indice(c.diente)], c.despues);
    for (std::size_t i = 0; i < varnel::model::kDientes; ++i)
      if (i != varnel::model::indice(c.diente)) {
        EXPECT_EQ(m.secciones_abiertas[i], otras[i]);
      }
  }

  // The panel scrolls within its measured height in a 570 px viewport.
  m.diente_abierto = varnel::model::id(Diente::Formas);
  m.scroll_panel = 0;
  // The expected offset is computed from the same measured panel height the update uses. That
  // keeps the check valid whatever the Formas panel contains.
  const float alto = varnel::view::ops_panel::alto_del_panel(m, Diente::Formas);
  m = enviar(std::move(m), Msg::PanelScroll{120});
  EXPECT_EQ(m.scroll_panel, brisole_widget_scroll::clamp_offset(120, alto, 570));
  // A large negative delta clamps to the top, and a NaN delta also leaves the offset at 0.
  m = enviar(std::move(m), Msg::PanelScroll{-1e6f});
  EXPECT_EQ(m.scroll_panel, 0.0f);
  m = enviar(std::move(m), Msg::PanelScroll{std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(m.scroll_panel, 0.0f);
  // With no tooth open there is no panel to measure, so the offset keeps its 5.
  m.diente_abierto = varnel::model::kSinDiente;
  m.scroll_panel = 5;
  m = enviar(std::move(m), Msg::PanelScroll{-100});
  EXPECT_EQ(m.scroll_panel, 5.0f) << "no open tooth: nothing scrolls";

  namespace rag = brisole_widget_rag_sidebar::state;
  m = enviar(std::move(m), Msg::RagSidebar{rag::RagSidebarMsg{rag::msg::SetQuery{"máscara"}}});
  EXPECT_EQ(m.rag.query, "máscara");
  // A negative resize cannot shrink the sidebar below kMinWidth.
  m = enviar(std::move(m), Msg::RagSidebar{rag::RagSidebarMsg{rag::msg::Resize{-10000}}});
  EXPECT_EQ(m.rag.width, rag::kMinWidth);
}

// ---- Toasts and job replies ----

TEST(Toasts, JobRepliesShowAndExpireOnTheirOwn) {
  // The test handle keeps a virtual clock. Timers scheduled through it come back as messages only
  // when avanzar passes their due time.
  HandleDePrueba h;
  Model m;
  // The first flag marks the reply as an error, and 7 becomes the toast's id.
  m = enviar(std::move(m), Msg::TrabajoTerminado{true, "export PSD falló: disco lleno", 7}, h);
  h.avanzar(std::chrono::milliseconds(1000));
  // The second toast arrives at 1000 ms, so its own expiry falls at 5000 ms, not at the 4000 ms of
  // the first.
  m = enviar(std::move(m), Msg::TrabajoTerminado{false, "💾 SVG → a.svg (1 vectores)", 8}, h);
  EXPECT_EQ(m.estado, "💾 SVG → a.svg (1 vectores)");
  ASSERT_EQ(m.toasts.size(), 2u);
  EXPECT_EQ(m.toasts[0].kind, brisole_widget_toast::ToastKind::Error);
  EXPECT_EQ(m.toasts[0].text, "export PSD falló: disco lleno");
  EXPECT_EQ(m.toasts[1].kind, brisole_widget_toast::ToastKind::Success);

  // Four seconds after each, its own expiry; a repeated expiry changes nothing.
  auto due = h.avanzar(std::chrono::milliseconds(3000));
  // At 4000 ms only toast 7's timer is due. Toast 8 still has 1000 ms to go.
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(std::get<Msg::ToastExpired>(static_cast<const varnel::model::MsgVariante&>(due[0])).id, 7u);
  m = enviar(std::move(m), std::move(due[0]), h);
  ASSERT_EQ(m.toasts.size(), 1u);
  EXPECT_EQ(m.toasts[0].id, 8u);
  // An expiry for an id already removed finds nothing and leaves the list unchanged.
  m = enviar(std::move(m), Msg::ToastExpired{7}, h);
  EXPECT_EQ(m.toasts.size(), 1u);
  due = h.avanzar(std::chrono::milliseconds(1000));
  ASSERT_EQ(due.size(), 1u);
  m = enviar(std::move(m), std::move(due[0]), h);
  EXPECT_TRUE(m.toasts.empty());
}

TEST(Toasts, OneExpiringAtTheFrameInstantIsNotShown) {
  const auto ahora = std::chrono::steady_clock::now();
  std::vector<varnel::model::Toast> toasts(4);
  // The offsets are 1 ms, 0, -1 ms and 4 s from the frame instant. A toast stays visible only when
  // it expires strictly after that instant, which keeps ids 0 and 3.
  const std::chrono::milliseconds desde[] = {std::chrono::milliseconds(1), std::chrono::milliseconds(0),
                                             std::chrono::milliseconds(-1), std::chrono::milliseconds(4000)};
  for (std::size_t i = 0; i < toasts.size(); ++i) {
    toasts[i].id = i;
    toasts[i].expires_at = ahora + desde[i];
  }
  const auto vivos = varnel::toasts_visibles(toasts, ahora);
  ASSERT_EQ(vivos.size(), 2u);
  EXPECT_EQ(vivos[0].id, 0u);
  EXPECT_EQ(vivos[1].id, 3u);
  // An empty list gives an empty result.
  EXPECT_TRUE(varnel::toasts_visibles({}, ahora).empty());
}

TEST(Animacion, OpeningProgress) {
  using std::chrono::milliseconds;
  const auto t0 = std::chrono::steady_clock::now();
  // The fields are start time, duration, easing, start value and end value.
  const varnel::model::Tween apertura{t0, milliseconds(80), brisole_theme::motion::ease_out_cubic, 0.0f, 1.0f};
  EXPECT_FLOAT_EQ(varnel::progreso_apertura(apertura, t0), 0.0f);
  // At 40 of 80 ms the linear progress is 0.5, and ease_out_cubic gives 1 − (1 − 0.5)³ = 0.875.
  EXPECT_FLOAT_EQ(varnel::progreso_apertura(apertura, t0 + milliseconds(40)), 0.875f);  // 1 − 0.5³
  EXPECT_FLOAT_EQ(varnel::progreso_apertura(apertura, t0 + milliseconds(80)), 1.0f);
  EXPECT_FLOAT_EQ(varnel::progreso_apertura(apertura, t0 + milliseconds(500)), 1.0f) << "capped at the end";
  // start + (end − start) × eased.
  varnel::model::Tween otro = apertura;
  otro.from = 1.0f;
  otro.to = 3.0f;
  // With the range 1 to 3, 1 + 2 × 0.875 = 2.75.
  EXPECT_FLOAT_EQ(varnel::progreso_apertura(otro, t0 + milliseconds(40)), 2.75f);
  // A zero duration is finished without calling the easing.
  const varnel::model::Tween cero{t0, {}, [](float) -> float { return 0.0f / 0.0f; }, 0.2f, 0.6f};
  EXPECT_FLOAT_EQ(varnel::progreso_apertura(cero, t0), 0.6f);
  // The start-up records are already open.
  EXPECT_FLOAT_EQ(varnel::progreso_apertura(varnel::model::tween_asentado(), std::chrono::steady_clock::now()), 1.0f);
}

// Runs the body inside a fresh working directory and comes back.
struct EnCarpeta {
  // This member is declared before aqui, so the directory to return to is read before the
  // constructor switches into the temporary one.
  fs::path antes = fs::current_path();
  fs::path aqui;
  explicit EnCarpeta(const std::string& nombre) : aqui(prueba::carpeta_temporal(nombre)) { fs::current_path(aqui); }
  // The destructor runs even when an ASSERT leaves the test early, so the test always returns to
  // the previous working directory.
  ~EnCarpeta() { fs::current_path(antes); }
};

TEST(Trabajos, BackgroundExportsAnswerWithTheJobFinishedMessage) {
  EnCarpeta carpeta("trabajos_psd");
  Documento d;
  HandleDePrueba h;
  // The counter hands out ids. The PSD export takes 5, which later comes back as the reply's toast
  // id.
  d.e.m.contador = 5;
  // The seconds are read before the export so the expected file name can be predicted. The exists
  // check below covers a clock tick between the two reads.
  const std::uint64_t secs = varnel::exportar::segundos_epoch();
  Model m = enviar(std::move(d.e.m), Msg::ExportarPsd{}, h);
  EXPECT_EQ(m.contador, 6u);
  EXPECT_TRUE(m.estado.starts_with("exportando → varnel-export-")) << m.estado;
  // The SVG export with no vector layer takes an id too and starts nothing.
  m = enviar(std::move(m), Msg::ExportarSvg{}, h);
  EXPECT_EQ(m.contador, 7u);
  EXPECT_EQ(m.estado, "export SVG: no hay capas vectoriales");
  ASSERT_EQ(h.trabajos.size(), 1u);

  // Running the queued jobs returns their reply messages, which the test then feeds back through
  // enviar like any other message.
  auto respuestas = h.correr_trabajos();
  ASSERT_EQ(respuestas.size(), 1u);
  const auto* r = std::get_if<Msg::TrabajoTerminado>(&static_cast<const varnel::model::MsgVariante&>(respuestas[0]));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->es_error) << r->texto;
  EXPECT_EQ(r->toast, 5u);
  const std::string nombre = "varnel-export-" + std::to_string(secs) + ".psd";
  if (fs::exists(carpeta.aqui / nombre)) {  // unless the clock ticked between the two reads
    EXPECT_EQ(r->texto, "💾 PSD → " + nombre + " (1 capas)");
  }
  const std::string texto = r->texto;
  m = enviar(std::move(m), std::move(respuestas[0]), h);
  EXPECT_EQ(m.estado, texto);
  // One toast already stood before the reply. The reply adds the second, carrying the job's id 5
  // and marked Success because the export did not report an error.
  ASSERT_EQ(m.toasts.size(), 2u);
  EXPECT_EQ(m.toasts[1].id, 5u);
  EXPECT_EQ(m.toasts[1].kind, brisole_widget_toast::ToastKind::Success);
}

}  // namespace
