// Keys and the wheel: the modal routing of on_key, the hotkey table and the
// zoom about the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "varnel/app.h"
#include "varnel/menus.h"
#include "varnel/teclas.h"
#include "varnel/viewport.h"
#include "mensajes.h"

namespace {

using prueba::enviar;
using prueba::iguales;

using brisole_entrada::KeyEvent;
using brisole_entrada::NamedKey;
using varnel::model::Herramienta;
using varnel::model::Model;
using varnel::model::Msg;
using varnel::model::MsgVariante;

// Modifier flags for the key builders below. All start false, so a case states only the keys it
// holds.
struct Mods {
  bool ctrl = false, shift = false, alt = false;
};

// Builds a character key event. `soltada` true makes it a release, which these tables expect to
// give no message except in the modal routes that forward every key.
KeyEvent car(std::string t, Mods m = {}, bool soltada = false) {
  KeyEvent e;
  e.key = brisole_entrada::Key::character(std::move(t));
  e.modifiers.ctrl = m.ctrl;
  e.modifiers.shift = m.shift;
  e.modifiers.alt = m.alt;
  e.released = soltada;
  return e;
}

// Named-key twin of car: it fills modifiers and release the same way, with only the key kind
// differing.
KeyEvent nom(NamedKey k, Mods m = {}, bool soltada = false) {
  KeyEvent e;
  e.key = brisole_entrada::Key::named_key(k);
  e.modifiers.ctrl = m.ctrl;
  e.modifiers.shift = m.shift;
  e.modifiers.alt = m.alt;
  e.released = soltada;
  return e;
}

// Shared modifier sets. kCtrlAlt checks that Alt is ignored once Ctrl matches: "ctrl alt z" still
// undoes.
constexpr Mods kCtrl{true, false, false};
constexpr Mods kShift{false, true, false};
constexpr Mods kAlt{false, false, true};
constexpr Mods kCtrlShift{true, true, false};
constexpr Mods kCtrlAlt{true, false, true};

// Readable name of a result for failure output. "nada" stands for no message, so a mismatch reads
// as, for example, "got nada, expected Deshacer".
std::string nombre(const std::optional<Msg>& m) {
  if (!m) return "nada";
  return std::string(varnel::model::nombre(*m));
}

// One table row: a label for SCOPED_TRACE, a model setup, the key, and the message expected
// (nullopt when the key must be ignored).
struct Caso {
  const char* que;
  std::function<void(Model&)> preparar;
  KeyEvent e;
  std::optional<Msg> esperado;
};

// Created once for the whole file, so the id a setup puts in capa_activa is the same one the
// expected messages such as DuplicarCapa{kId} carry.
const base::Uuid kId = base::Uuid::v4();

// Sets only the active id. No layer is added to the canvas, so these rows test the mapping from
// capa_activa alone.
void capa(Model& m) { m.capa_activa = kId; }
// Adds a selection rectangle to the active layer, enabling the rows for copy, cut, arrows, Delete
// and Escape that need a selection.
void capa_y_sel(Model& m) {
  m.capa_activa = kId;
  m.seleccion = varnel::model::RectSeleccion{0, 0, 4, 4};
}
// Brush tool plus a layer. With this setup "[" and "{" change the brush instead of the layer's
// opacity.
void con_pincel(Model& m) {
  capa(m);
  m.herramienta = Herramienta::Pincel;
}
// Leaves the default model, where no layer is active, no selection exists and the clipboard is
// empty.
void nada(Model&) {}

// Runs every row against the given mapping. It takes a function so the same tables can test both
// hotkey_a_msg and the full on_key.
void correr(const std::vector<Caso>& casos, std::function<std::optional<Msg>(const Model&, const KeyEvent&)> f) {
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    // A fresh model for each row, so no row's setup leaks into the next.
    Model m;
    c.preparar(m);
    const auto r = f(m, c.e);
    // Compares through iguales instead of ==, since the expected side is an optional message
    // variant.
    EXPECT_TRUE(iguales(r, c.esperado)) << "got " << nombre(r) << ", expected " << nombre(c.esperado);
  }
}

// Character hotkeys. Rows mark which keys fold case ("ctrl Z" still undoes), which need Shift or a
// layer, and which are refused ("ctrl longer key", multi-byte text, Alt with a letter).
TEST(Hotkeys, CharacterTable) {
  const std::vector<Caso> casos = {
      // Ctrl with Shift.
      {"ctrl shift e", nada, car("E", kCtrlShift), Msg::AplanarVisibles{}},
      {"ctrl shift z", nada, car("Z", kCtrlShift), Msg::Rehacer{}},
      {"ctrl shift s", nada, car("S", kCtrlShift), Msg::ExportarImagen{2, 90}},
      {"ctrl shift c is not copy", capa_y_sel, car("C", kCtrlShift), std::nullopt},
      {"ctrl shift v", capa_y_sel, car("V", kCtrlShift), std::nullopt},
      // Ctrl alone, and Ctrl with Alt which is not consulted.
      {"ctrl a", nada, car("a", kCtrl), Msg::SeleccionarTodo{}},
      {"ctrl s", nada, car("s", kCtrl), Msg::ExportarImagen{0, 90}},
      {"ctrl t", nada, car("t", kCtrl), Msg::TransformIniciar{}},
      {"ctrl y", nada, car("y", kCtrl), Msg::Rehacer{}},
      {"ctrl z", nada, car("z", kCtrl), Msg::Deshacer{}},
      {"ctrl Z folds", nada, car("Z", kCtrl), Msg::Deshacer{}},
      {"ctrl alt z", nada, car("z", kCtrlAlt), Msg::Deshacer{}},
      {"ctrl longer key", nada, car("zz", kCtrl), std::nullopt},
      {"ctrl q", capa_y_sel, car("q", kCtrl), std::nullopt},
      // View and tools.
      {"zero", nada, car("0"), Msg::ResetVista{}},
      {"shift zero", nada, car("0", kShift), Msg::ResetVista{}},
      {"alt zero", nada, car("0", kAlt), std::nullopt},
      {"m", nada, car("m"), Msg::ElegirHerramienta{Herramienta::Mover}},
      {"M", nada, car("M", kShift), Msg::ElegirHerramienta{Herramienta::Mover}},
      {"i", nada, car("i"), Msg::ElegirHerramienta{Herramienta::Cuentagotas}},
      {"r", nada, car("r"), Msg::ElegirHerramienta{Herramienta::Marco}},
      {"g", nada, car("g"), Msg::ElegirHerramienta{Herramienta::Balde}},
      {"p", nada, car("p"), Msg::ElegirHerramienta{Herramienta::Pincel}},
      {"e", nada, car("e"), Msg::ElegirHerramienta{Herramienta::Borrador}},
      {"d", nada, car("d"), Msg::ElegirHerramienta{Herramienta::Degrade}},
      {"w", nada, car("w"), Msg::ElegirHerramienta{Herramienta::Varita}},
      {"l", nada, car("l"), Msg::ElegirHerramienta{Herramienta::Lazo}},
      {"L", nada, car("L", kShift), Msg::ElegirHerramienta{Herramienta::LazoPoligonal}},
      {"t", nada, car("t"), Msg::ElegirHerramienta{Herramienta::Texto}},
      {"c", nada, car("c"), Msg::ElegirHerramienta{Herramienta::Clonar}},
      {"j", nada, car("j"), Msg::ElegirHerramienta{Herramienta::Sanar}},
      {"n", nada, car("n"), Msg::ElegirHerramienta{Herramienta::Pluma}},
      {"s", nada, car("s"), Msg::CiclarSimetria{}},
      {"S", nada, car("S", kShift), Msg::CiclarSimetria{}},
      {"alt with a tool letter", capa, car("m", kAlt), std::nullopt},
      {"multi-byte key", capa, car("é"), std::nullopt},
      // The shortcuts the Ver menu shows zoom like its rows, with or without a layer; "+" is
      // typed with Shift on most layouts.
      {"plus", nada, car("+", kShift), Msg::Zoom{std::nullopt, 1.1f}},
      {"keypad plus", capa, car("+"), Msg::Zoom{std::nullopt, 1.1f}},
      {"minus", nada, car("-"), Msg::Zoom{std::nullopt, 1.0f / 1.1f}},
      {"ctrl plus", nada, car("+", kCtrl), std::nullopt},
      {"alt minus", nada, car("-", kAlt), std::nullopt},
      {"release of plus", nada, car("+", kShift, true), std::nullopt},
      // Keys that need an active layer.
      {"v without layer", nada, car("v"), std::nullopt},
      {"b without layer", nada, car("b"), std::nullopt},
      {"[ without layer", nada, car("["), std::nullopt},
      {"ctrl d without layer", nada, car("d", kCtrl), std::nullopt},
      {"ctrl c", capa_y_sel, car("c", kCtrl), Msg::Copiar{}},
      {"ctrl c without selection", capa, car("c", kCtrl), std::nullopt},
      {"ctrl d", capa, car("d", kCtrl), Msg::DuplicarCapa{kId}},
      {"ctrl e", capa, car("e", kCtrl), Msg::CombinarCapaAbajo{kId}},
      {"ctrl j", capa_y_sel, car("j", kCtrl), Msg::DuplicarSeleccionACapa{}},
      {"ctrl j without selection", capa, car("j", kCtrl), std::nullopt},
      {"ctrl x", capa_y_sel, car("x", kCtrl), Msg::Cortar{}},
      {"ctrl x without selection", capa, car("x", kCtrl), std::nullopt},
      {"ctrl v", [](Model& m) { capa(m); m.portapapeles = varnel::ops::seleccion::Portapapeles{}; },
       car("v", kCtrl), Msg::Pegar{}},
      {"ctrl v without clipboard", capa_y_sel, car("v", kCtrl), std::nullopt},
      {"ctrl v without layer", [](Model& m) { m.portapapeles = varnel::ops::seleccion::Portapapeles{}; },
       car("v", kCtrl), std::nullopt},
      {"b", capa, car("b"), Msg::BlendSiguiente{kId}},
      {"B", capa, car("B", kShift), Msg::BlendAnterior{kId}},
      {"v", capa, car("v"), Msg::AlternarVisible{kId}},
      {"alt v", capa, car("v", kAlt), std::nullopt},
      {"[ brush", con_pincel, car("["), Msg::RadioPincel{-1}},
      {"] eraser", [](Model& m) { capa(m); m.herramienta = Herramienta::Borrador; }, car("]"), Msg::RadioPincel{1}},
      {"[ other tool", capa, car("["), Msg::CambiarOpacidad{kId, -0.1f}},
      {"] other tool", capa, car("]"), Msg::CambiarOpacidad{kId, 0.1f}},
      {"{ brush", con_pincel, car("{", kShift), Msg::DurezaPincel{-0.1f}},
      {"} brush", con_pincel, car("}", kShift), Msg::DurezaPincel{0.1f}},
      {"{ other tool", capa, car("{", kShift), std::nullopt},
      // A release of anything gives nothing.
      {"release of ctrl z", nada, car("z", kCtrl, true), std::nullopt},
      {"release of v", capa, car("v", {}, true), std::nullopt},
  };
  // Calls hotkey_a_msg directly, bypassing on_key's modal routes, so a picker or an open menu
  // cannot intercept these keys.
  correr(casos, varnel::hotkeys::hotkey_a_msg);
}

// Named keys. Their meaning depends on state: Delete clears pixels with a selection but deletes
// the layer without one, and Shift turns the arrow step from 1 to 10 pixels.
TEST(Hotkeys, NamedKeyTable) {
  const std::vector<Caso> casos = {
      {"enter with the pen", [](Model& m) { m.herramienta = Herramienta::Pluma; }, nom(NamedKey::Enter),
       Msg::PlumaCerrar{}},
      {"enter otherwise", capa, nom(NamedKey::Enter), std::nullopt},
      {"escape with a selection", capa_y_sel, nom(NamedKey::Escape), Msg::LimpiarSeleccion{}},
      {"escape during a marquee drag", [](Model& m) { m.marco_arrastre.activo = true; }, nom(NamedKey::Escape),
       Msg::LimpiarSeleccion{}},
      {"ctrl escape", capa_y_sel, nom(NamedKey::Escape, kCtrl), std::nullopt},
      {"alt escape", capa_y_sel, nom(NamedKey::Escape, kAlt), std::nullopt},
      {"escape with nothing", capa, nom(NamedKey::Escape), std::nullopt},
      {"delete with a selection", capa_y_sel, nom(NamedKey::Delete), Msg::BorrarPixelesSeleccion{}},
      {"backspace with a selection", capa_y_sel, nom(NamedKey::Backspace), Msg::BorrarPixelesSeleccion{}},
      {"shift delete with a selection", capa_y_sel, nom(NamedKey::Delete, kShift), Msg::RellenarSeleccion{}},
      {"delete without selection", capa, nom(NamedKey::Delete), Msg::EliminarCapa{kId}},
      {"shift delete without selection", capa, nom(NamedKey::Delete, kShift), Msg::EliminarCapa{kId}},
      {"ctrl delete", capa_y_sel, nom(NamedKey::Delete, kCtrl), std::nullopt},
      {"delete without layer", nada, nom(NamedKey::Delete), std::nullopt},
      {"up", capa_y_sel, nom(NamedKey::ArrowUp), Msg::MoverSeleccion{0, -1}},
      {"down", capa_y_sel, nom(NamedKey::ArrowDown), Msg::MoverSeleccion{0, 1}},
      {"left", capa_y_sel, nom(NamedKey::ArrowLeft), Msg::MoverSeleccion{-1, 0}},
      {"shift right", capa_y_sel, nom(NamedKey::ArrowRight, kShift), Msg::MoverSeleccion{10, 0}},
      {"shift up", capa_y_sel, nom(NamedKey::ArrowUp, kShift), Msg::MoverSeleccion{0, -10}},
      {"arrow without selection", capa, nom(NamedKey::ArrowUp), std::nullopt},
      {"f2", capa, nom(NamedKey::F2), Msg::RenombrarIniciar{kId}},
      {"f2 without layer", nada, nom(NamedKey::F2), std::nullopt},
      {"release of delete", capa, nom(NamedKey::Delete, {}, true), std::nullopt},
  };
  correr(casos, varnel::hotkeys::hotkey_a_msg);
}

// on_key's precedence, as the rows show: picker first, then menu bar, edit menu, text typing,
// rename, free transform, polygon lasso and pen, modifier presses, Ctrl+P, and lastly the hotkeys.
TEST(OnKey, ModalRouting) {
  const auto picker = [](Model& m) { m.picker = varnel::model::PickerState{}; };
  // Opens top-level menu i. The wrap rows (left from 0 opens 4, right from 4 opens 0) show the bar
  // has indices 0 through 4.
  const auto barra = [](std::size_t i) { return [i](Model& m) { m.menubar_abierto = i; }; };
  const auto edicion = [](Model& m) { m.menu_edicion = std::pair{10.0f, 20.0f}; };
  // Text typing on top of a layer and selection. Escape must end typing (TextoListo) instead of
  // reaching the hotkey that clears the selection.
  const auto texto = [](Model& m) {
    capa_y_sel(m);
    m.texto_editando = varnel::model::EdicionTexto{};
  };
  // Rename in progress. Every other key, even a release or a bare Shift, goes to the field as
  // RenombrarTecla.
  const auto renombrando = [](Model& m) {
    capa_y_sel(m);
    m.renombrando = varnel::model::EdicionTexto{};
  };
  // Pen tool with lasso points and a transform, all at once. Enter confirming the transform, not
  // closing the lasso or pen, proves the transform route comes first.
  const auto transform_quieto = [](Model& m) {
    m.herramienta = Herramienta::Pluma;
    m.lazo_poligonal = std::vector<varnel::model::PuntoImagen>{{1, 1}};
    m.transform = varnel::model::EstadoTransform{};  // at rest between drags
  };
  // Pen tool with lasso points and no transform. Enter closes the polygon lasso ahead of the pen's
  // PlumaCerrar. Delete is not handled here, so it falls through to the hotkeys.
  const auto lazo = [](Model& m) {
    capa_y_sel(m);
    m.herramienta = Herramienta::Pluma;
    m.lazo_poligonal = std::vector<varnel::model::PuntoImagen>{{1, 1}};
  };
  // The expected picker message for a key forwarded unchanged to the picker's filter.
  const auto picker_key = [](KeyEvent e) {
    return Msg(Msg::Picker{varnel::model::PickerMsg{std::move(e)}});
  };
  const std::vector<Caso> casos = {
      // The picker takes everything, hotkeys included.
      {"picker: ctrl z goes to the filter", picker, car("z", kCtrl), picker_key(car("z", kCtrl))},
      {"picker: escape cancels", picker, nom(NamedKey::Escape),
       Msg::Picker{varnel::model::PickerMsg{brisole_module_file_picker::Cancel{}}}},
      {"picker: a release", picker, car("z", {}, true), std::nullopt},
      // The menu bar.
      {"bar: enter", barra(2), nom(NamedKey::Enter), Msg::MenubarActivate{}},
      {"bar: escape", barra(2), nom(NamedKey::Escape), Msg::MenusClose{}},
      {"bar: up", barra(2), nom(NamedKey::ArrowUp), Msg::MenubarNav{-1}},
      {"bar: down", barra(2), nom(NamedKey::ArrowDown), Msg::MenubarNav{1}},
      {"bar: left from Archivo opens Ayuda", barra(0), nom(NamedKey::ArrowLeft), Msg::MenubarOpen{4}},
      {"bar: right from Ayuda opens Archivo", barra(4), nom(NamedKey::ArrowRight), Msg::MenubarOpen{0}},
      {"bar: right", barra(1), nom(NamedKey::ArrowRight), Msg::MenubarOpen{2}},
      {"bar: a letter", barra(1), car("z", kCtrl), std::nullopt},
      {"bar: a release", barra(1), nom(NamedKey::Enter, {}, true), std::nullopt},
      // The edit menu.
      {"edit: enter", edicion, nom(NamedKey::Enter), Msg::EditMenuActivate{}},
      {"edit: escape", edicion, nom(NamedKey::Escape), Msg::MenusClose{}},
      {"edit: up", edicion, nom(NamedKey::ArrowUp), Msg::EditMenuStep{-1}},
      {"edit: down", edicion, nom(NamedKey::ArrowDown), Msg::EditMenuStep{1}},
      {"edit: left", edicion, nom(NamedKey::ArrowLeft), std::nullopt},
      {"edit: right", edicion, nom(NamedKey::ArrowRight), std::nullopt},
      {"edit: a release", edicion, nom(NamedKey::Escape, {}, true), std::nullopt},
      // Typing text: Escape ends typing, it does not clear the selection.
      {"text: escape", texto, nom(NamedKey::Escape), Msg::TextoListo{}},
      {"text: enter", texto, nom(NamedKey::Enter), Msg::TextoListo{}},
      {"text: a letter", texto, car("v"), Msg::TextoTecla{car("v")}},
      {"text: the release of enter", texto, nom(NamedKey::Enter, {}, true),
       Msg::TextoTecla{nom(NamedKey::Enter, {}, true)}},
      {"text: ctrl z", texto, car("z", kCtrl), Msg::TextoTecla{car("z", kCtrl)}},
      // A rename.
      {"rename: escape", renombrando, nom(NamedKey::Escape), Msg::RenombrarCancelar{}},
      {"rename: enter", renombrando, nom(NamedKey::Enter), Msg::RenombrarConfirmar{}},
      {"rename: delete edits the field", renombrando, nom(NamedKey::Delete), Msg::RenombrarTecla{nom(NamedKey::Delete)}},
      {"rename: a release", renombrando, car("a", {}, true), Msg::RenombrarTecla{car("a", {}, true)}},
      {"rename: shift goes to the field", renombrando, nom(NamedKey::Shift), Msg::RenombrarTecla{nom(NamedKey::Shift)}},
      // Free transform, even at rest, before the polygon lasso and the pen.
      {"transform: enter", transform_quieto, nom(NamedKey::Enter), Msg::TransformConfirmar{}},
      {"transform: escape", transform_quieto, nom(NamedKey::Escape), Msg::TransformCancelar{}},
      {"transform: a letter falls through", transform_quieto, car("m"), Msg::ElegirHerramienta{Herramienta::Mover}},
      {"lasso: enter", lazo, nom(NamedKey::Enter), Msg::LazoPoligonalCerrar{}},
      {"lasso: escape before the selection", lazo, nom(NamedKey::Escape), Msg::LazoPoligonalCancelar{}},
      {"lasso: delete falls through", lazo, nom(NamedKey::Delete), Msg::BorrarPixelesSeleccion{}},
      // Modifiers, pressed and released, whatever the tool.
      {"alt press", nada, nom(NamedKey::Alt), Msg::ClonModificador{true}},
      {"alt release", nada, nom(NamedKey::Alt, {}, true), Msg::ClonModificador{false}},
      {"shift press", nada, nom(NamedKey::Shift, kShift), Msg::ModoLinea{true}},
      {"shift release", nada, nom(NamedKey::Shift, {}, true), Msg::ModoLinea{false}},
      // Ctrl+P opens the picker; with Shift it is no chord at all.
      {"ctrl p", nada, car("p", kCtrl), Msg::Picker{varnel::model::PickerMsg{brisole_module_file_picker::Open{}}}},
      {"ctrl P folds", nada, car("P", kCtrl), Msg::Picker{varnel::model::PickerMsg{brisole_module_file_picker::Open{}}}},
      {"ctrl shift p", nada, car("P", kCtrlShift), std::nullopt},
      {"ctrl p released", nada, car("p", kCtrl, true), std::nullopt},
      // Otherwise the hotkeys.
      {"hotkey", capa, car("v"), Msg::AlternarVisible{kId}},
  };
  // The same table runner, now through on_key, so every route and its fall-through order is
  // checked.
  correr(casos, varnel::Varnel::on_key);
}

// "+" and "-" send what the Ver menu's "Acercar" and "Alejar" send, and the update does with it
// what the menu rows do: the zoom by 1.1 about the canvas's centre, the pan kept.
TEST(Hotkeys, PlusAndMinusZoomLikeTheirMenuRows) {
  // A default model with no layer. The rows below show "+" and "-" zoom without an active layer.
  const Model m;
  for (const auto& [tecla, comando] : {std::pair{"+", "view.zoom_in"}, std::pair{"-", "view.zoom_out"}}) {
    SCOPED_TRACE(tecla);
    // Unshifted "+" must match the zoom-in menu command exactly, not just be some zoom message.
    EXPECT_TRUE(iguales(varnel::Varnel::on_key(m, car(tecla)), varnel::mensaje_de_comando(m, comando)));
  }
  // A nonzero pan lets the test catch an update that moves the view while zooming about the
  // centre.
  Model z;
  z.pan = {12.0f, -7.0f};
  // on_key's result is dereferenced directly: "+" with Shift must yield a message, or the test
  // crashes here.
  z = enviar(std::move(z), *varnel::Varnel::on_key(z, car("+", kShift)));
  EXPECT_FLOAT_EQ(z.zoom, 1.1f);
  z = enviar(std::move(z), *varnel::Varnel::on_key(z, car("-")));
  z = enviar(std::move(z), *varnel::Varnel::on_key(z, car("-")));
  // One zoom in and two zooms out: 1.1 × (1/1.1) × (1/1.1) = 1/1.1, about 0.909.
  EXPECT_FLOAT_EQ(z.zoom, 1.0f / 1.1f);
  // The pan is unchanged after three steps, since these zooms carry no cursor anchor.
  EXPECT_EQ(z.pan, (std::pair{12.0f, -7.0f}));
}

// The sidebar's search field takes no keys. Pinned, it draws its caret after the query, and the
// letters typed are still tool hotkeys.
TEST(Hotkeys, PinnedSearchFieldDrawsItsCaretAndLettersStayHotkeys) {
  // An empty query shows only the caret, while "ab" shows the caret after the text.
  for (const auto& [consulta, mostrado] : {std::pair{"", "▌"}, std::pair{"ab", "ab▌"}}) {
    SCOPED_TRACE(consulta);
    Model m;
    m.capa_activa = kId;
    m.rag.query = consulta;
    // Pins through the sidebar's own update; the ASSERT stops the row if pinning did not take.
    m.rag.update(brisole_widget_rag_sidebar::state::msg::SetPinned{true});
    ASSERT_TRUE(m.rag.pinned);
    const auto raiz = varnel::Varnel::view(m);
    // The field is looked up by its label "Buscar" in the full application view.
    const auto* campo = brisole_compositor::testkit::find_by_label(raiz, "Buscar");
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(brisole_compositor::testkit::all_text(*campo), mostrado);
    // The field takes no keys while pinned, so "p" still selects the brush.
    EXPECT_TRUE(iguales(varnel::Varnel::on_key(m, car("p")), Msg::ElegirHerramienta{Herramienta::Pincel}));
  }
}

// Wheel zoom. Going by the corner rows, the rect spans x 100 to 500 and y 50 to 350, edges
// included. The factor is 1.1 raised to -dy: dy -2 gives 1.21, and dy 0 still sends 1.0.
TEST(Rueda, ZoomAboutTheCursorInsideTheCanvasOnly) {
  const varnel::viewport::Rect r{100, 50, 400, 300};
  struct CasoRueda {
    const char* que;
    float dy, x, y;
    std::optional<float> factor;
  };
  const std::vector<CasoRueda> casos = {
      {"one notch down zooms out", 1, 300, 200, 1.0f / 1.1f},
      {"one notch up zooms in", -1, 300, 200, 1.1f},
      {"two notches", -2, 300, 200, 1.1f * 1.1f},
      {"no movement", 0, 300, 200, 1.0f},
      {"top-left corner", 1, 100, 50, 1.0f / 1.1f},
      {"bottom-right corner", 1, 500, 350, 1.0f / 1.1f},
      {"left of it (the sidebar is right, the same)", 1, 99.9f, 200, std::nullopt},
      {"right of it", 1, 500.1f, 200, std::nullopt},
      {"below it", 1, 300, 351, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    // rueda takes only the vertical delta and the cursor. Any point outside the rect gives no
    // message.
    const auto msg = varnel::hotkeys::rueda(r, c.dy, c.x, c.y);
    // Checked before the factor, so an unexpected message, or a missing one, fails on its own
    // line.
    ASSERT_EQ(msg.has_value(), c.factor.has_value());
    if (!msg) continue;
    // The message is viewed as its variant to pull out the Zoom alternative.
    const auto* z = std::get_if<Msg::Zoom>(&static_cast<const MsgVariante&>(*msg));
    ASSERT_NE(z, nullptr);
    EXPECT_FLOAT_EQ(z->factor, *c.factor);
    ASSERT_TRUE(z->ancla);
    // The anchor carries the canvas rect followed by the cursor point, so the update can keep the
    // point under the cursor fixed.
    EXPECT_EQ(*z->ancla, (varnel::model::AnclaZoom{100, 50, 400, 300, c.x, c.y}));
  }
  // With no canvas rect yet, the wheel does nothing, whatever the cursor position.
  EXPECT_FALSE(varnel::hotkeys::rueda(std::nullopt, 1, 300, 200)) << "no canvas laid out yet";
  // Through the application, with the rectangle the canvas painted last; dx is not used.
  varnel::viewport::lienzo_rect_set(r);
  // The dx of 5 is ignored and dy 1 zooms out by 1/1.1, matching the rueda rows.
  const auto msg = varnel::Varnel::on_wheel(Model{}, 5, 1, 300, 200);
  ASSERT_TRUE(msg);
  EXPECT_FLOAT_EQ(std::get<Msg::Zoom>(static_cast<const MsgVariante&>(*msg)).factor, 1.0f / 1.1f);
  // x 900 lies right of the rect's right edge at 500, so the wheel gives nothing.
  EXPECT_FALSE(varnel::Varnel::on_wheel(Model{}, 0, 1, 900, 200));
}

}  // namespace
