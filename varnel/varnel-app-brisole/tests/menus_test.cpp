// The menu bar and canvas context menu as the model enables them, the command-id dispatcher, and
// the menu arms of the update.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brisole_widget_menubar/menubar.h"
#include "ops_escena.h"
#include "varnel/handle.h"
#include "varnel/menus.h"
#include "varnel/update.h"
#include "view_kit.h"
#include "mensajes.h"

namespace {

using prueba::enviar;
using prueba::iguales;

using varnel::HandleDePrueba;
using varnel::model::Herramienta;
using varnel::model::Model;
using varnel::model::Msg;
using varnel_core::capa::OpLocal;
using varnel_ops_escena::Escena;
using varnel_ops_escena::solido;

// Same variant and the same payload (messages whose payload cannot be compared: same variant).
// A 40 × 40 document with one white layer, which is active.
struct Documento : Escena {
  // Id of the white layer. The command table expects it as the payload of every command aimed at
  // the active layer.
  base::Uuid capa;
  // The tests rely on empezar leaving this layer active. The menus then have a layer to act on,
  // which the context menu title shows as "capa · fondo".
  Documento() : Escena(40, 40) {
    capa = raster("fondo", solido(40, 40, {255, 255, 255, 255}));
    empezar(capa);
  }
  // A brush press at x 5.5 followed by a release. Each call leaves one step in the history, which
  // is what the undo and redo rows test.
  void trazo(float y) {
    m.herramienta = Herramienta::Pincel;
    m = enviar(std::move(m), Msg::PincelPress{varnel::model::Punto{5.5f, y, 40, 40}});
    m = enviar(std::move(m), Msg::PincelSoltar{});
  }
};

// One expected menu row. An empty shortcut means the row has none, and separator stands for
// separator_before.
struct Item {
  std::string label, id, shortcut;
  bool separator = false;
};

// Checks all five menus of the bar in order: label, id, shortcut, separator flag, and that no row
// has an icon.
TEST(MenuBar, MenusRowsIdsShortcutsAndSeparators) {
  Documento d;
  const app_bus::AppMenu bar = varnel::app_menu(d.m);
  const std::vector<std::pair<std::string, std::vector<Item>>> esperado = {
      {"Archivo",
       {{"Abrir imagen…", "file.abrir", "Ctrl+P"},
        {"Exportar PNG", "file.png", "Ctrl+S", true},
        {"Exportar JPEG", "file.jpeg", ""},
        {"Exportar WebP", "file.webp", "Ctrl+Shift+S"},
        {"Exportar PSD (capas)", "file.psd", ""},
        {"Exportar SVG (vectores)", "file.svg", ""}}},
      {"Editar",
       {{"Deshacer", "edit.undo", "Ctrl+Z"},
        {"Rehacer", "edit.redo", "Ctrl+Shift+Z"},
        {"Duplicar capa", "edit.duplicar", "Ctrl+D"},
        {"Eliminar capa", "edit.eliminar", ""},
        {"Combinar hacia abajo", "edit.combinar", ""},
        {"Aplanar visibles", "edit.aplanar", "", true},
        {"Copiar", "edit.copiar", "Ctrl+C", true},
        {"Cortar", "edit.cortar", "Ctrl+X"},
        {"Pegar", "edit.pegar", "Ctrl+V"},
        {"Duplicar selección a capa", "edit.dup_sel", "Ctrl+J"},
        {"Seleccionar todo", "sel.todo", "Ctrl+A", true},
        {"Invertir selección", "sel.invertir", ""},
        {"Desvanecer selección", "sel.desvanecer", ""},
        {"Varita: contigua/global", "sel.varita_modo", ""},
        {"Limpiar selección", "sel.limpiar", "Esc"},
        {"Recortar a selección", "edit.recortar_sel", ""}}},
      {"Capa",
       {{"Agrupar", "capa.agrupar", ""},
        {"Máscara de recorte", "capa.clipping", ""},
        {"Voltear capa ↔", "capa.voltear_h", ""},
        {"Voltear capa ↕", "capa.voltear_v", ""},
        {"Transformar libre (Ctrl+T)", "capa.transformar", "", true},
        {"Ajuste: Brillo", "capa.ajuste.brillo", ""},
        {"Ajuste: Contraste", "capa.ajuste.contraste", ""},
        {"Ajuste: Niveles", "capa.ajuste.niveles", ""},
        {"Ajuste: Curvas", "capa.ajuste.curvas", ""},
        {"Ajuste: Saturación", "capa.ajuste.saturacion", ""},
        {"Ajuste: Tonalidad", "capa.ajuste.tonalidad", ""},
        {"Ajuste: Invertir", "capa.ajuste.invertir", ""}}},
      {"Ver",
       {{"Acercar", "view.zoom_in", "+"},
        {"Alejar", "view.zoom_out", "-"},
        {"Restablecer vista", "view.reset", "0", true},
        {"Rotar horario", "view.rotar_cw", ""},
        {"Rotar antihorario", "view.rotar_ccw", ""},
        {"Recorte automático", "view.autotrim", ""}}},
      {"Ayuda", {{"Acerca de", "help.about", ""}}},
  };
  ASSERT_EQ(bar.menus.size(), esperado.size());
  for (std::size_t k = 0; k < esperado.size(); ++k) {
    SCOPED_TRACE(esperado[k].first);
    const app_bus::Menu& menu = bar.menus[k];
    EXPECT_EQ(menu.label, esperado[k].first);
    ASSERT_EQ(menu.items.size(), esperado[k].second.size());
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const auto& it = menu.items[i];
      const Item& e = esperado[k].second[i];
      SCOPED_TRACE(e.id);
      EXPECT_EQ(it.label, e.label);
      EXPECT_EQ(it.id, e.id);
      EXPECT_EQ(it.shortcut, e.shortcut.empty() ? std::nullopt : std::optional(e.shortcut));
      EXPECT_EQ(it.separator_before, e.separator);
      EXPECT_FALSE(it.icon);
    }
  }
}

// The enabled flag of every item of a menu, by id.
std::map<std::string, bool> habilitados(const Model& m, std::size_t menu) {
  std::map<std::string, bool> out;
  const app_bus::AppMenu bar = varnel::app_menu(m);
  for (const auto& it : bar.menus.at(menu).items) out[it.id] = it.enabled;
  return out;
}

TEST(MenuBar, EditRowsFollowLayerSelectionAndHistory) {
  // A model with no layer and no selection. Building Pasos on its canvas gives it a history with
  // nothing to undo or redo.
  Model vacio;
  vacio.pasos = varnel_core::comando::Pasos::nuevo(vacio.lienzo, 64);
  const auto e = habilitados(vacio, 1);
  for (const char* id : {"edit.undo", "edit.redo", "edit.duplicar", "edit.eliminar", "edit.combinar", "edit.copiar",
                         "edit.cortar", "edit.dup_sel", "sel.limpiar", "edit.recortar_sel"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(e.at(id));
  }
  // These rows need no layer, selection or history, so they stay on even in the empty model.
  for (const char* id : {"edit.aplanar", "edit.pegar", "sel.todo", "sel.invertir", "sel.desvanecer", "sel.varita_modo"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(e.at(id));
  }
  // Capa, Ver, Archivo and Ayuda rows never depend on the model.
  for (std::size_t menu : {0u, 2u, 3u, 4u})
    for (const auto& [id, on] : habilitados(vacio, menu)) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(on);
    }

  // The Editar menu has 19 rows; with nothing enabled above, the first step down lands on
  // "Aplanar visibles" and the first step up skips the two disabled rows at the bottom.
  const app_bus::AppMenu bar = varnel::app_menu(vacio);
  EXPECT_EQ(brisole_widget_menubar::dropdown_items(bar.menus[1]).items.size(), 19u);
  // Editar's rows run 0–4 (undo … combinar), separator 5, Aplanar 6, so stepping down from -1 past
  // five disabled rows and a separator stops at 6.
  EXPECT_EQ(brisole_widget_menubar::menubar_nav(bar, 1, -1, 1), 6);
  // From the bottom, Recortar (18) and Limpiar (17) are off, so stepping up from -1 stops at 16,
  // the varita row.
  EXPECT_EQ(brisole_widget_menubar::menubar_nav(bar, 1, -1, -1), 16);

  Documento d;
  // An active layer plus a selection enables every Editar row except undo and redo, because the
  // history is still empty.
  d.m.seleccion = varnel::model::RectSeleccion{0, 0, 4, 4};
  for (const auto& [id, on] : habilitados(d.m, 1)) {
    SCOPED_TRACE(id);
    EXPECT_EQ(on, id != "edit.undo" && id != "edit.redo");
  }
}

TEST(MenuBar, UndoAndRedoFollowTheHistoryCursor) {
  Documento d;
  auto undo_redo = [&] {
    const auto e = habilitados(d.m, 1);
    return std::pair{e.at("edit.undo"), e.at("edit.redo")};
  };
  EXPECT_EQ(undo_redo(), std::pair(false, false));
  // One stroke leaves one step behind the cursor, so only undo is on.
  d.trazo(5.5f);
  EXPECT_EQ(undo_redo(), std::pair(true, false));
  d.m = enviar(std::move(d.m), Msg::Deshacer{});
  EXPECT_EQ(undo_redo(), std::pair(false, true));
  d.m = enviar(std::move(d.m), Msg::Rehacer{});
  // Redo brings the cursor back to the end. A second stroke and an undo then leave one step on
  // each side, so both rows are on.
  d.trazo(20.5f);
  d.m = enviar(std::move(d.m), Msg::Deshacer{});
  EXPECT_EQ(undo_redo(), std::pair(true, true));
}

TEST(MenuBar, SpecCallbacksAndSizes) {
  Model m;
  const app_bus::AppMenu bar = varnel::app_menu(m);
  const brisole_widget_menubar::ThemeColors paleta{};
  // Menu 2 is passed as the open one. desc.menu refers to this same bar (the addresses match), so
  // bar must outlive desc.
  const auto desc = varnel::menubar_spec(bar, 2, paleta);
  EXPECT_EQ(desc.open, std::optional<std::size_t>(2));
  EXPECT_EQ(&desc.menu, &bar);
  EXPECT_EQ(desc.window_w, 1180.0f);
  EXPECT_EQ(desc.window_h, 720.0f);
  EXPECT_EQ(desc.bar_height, 30.0f);
  // on_open wraps the index it gets in MenubarOpen; nullopt becomes the closing message.
  const auto* abrir = view_kit::msg_as<Msg::MenubarOpen>(desc.on_open(3));
  ASSERT_TRUE(abrir);
  EXPECT_EQ(abrir->menu, std::optional<std::size_t>(3));
  const auto* cerrar = view_kit::msg_as<Msg::MenubarOpen>(desc.on_open(std::nullopt));
  ASSERT_TRUE(cerrar);
  EXPECT_FALSE(cerrar->menu);
  const auto* cmd = view_kit::msg_as<Msg::MenuCommand>(desc.on_command("file.png"));
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->id, "file.png");
}

TEST(MenuLienzo, TwelveRowsAndThePasteRule) {
  Documento d;
  struct Fila {
    std::string label, shortcut, id;
    bool separator = false;
  };
  const std::vector<Fila> esperado = {
      {"Duplicar capa", "Ctrl+D", "edit.duplicar"},
      {"Combinar hacia abajo", "", "edit.combinar"},
      {"Aplanar visibles", "", "edit.aplanar"},
      {"", "", "", true},
      {"Copiar", "Ctrl+C", "edit.copiar"},
      {"Cortar", "Ctrl+X", "edit.cortar"},
      {"Pegar", "Ctrl+V", "edit.pegar"},
      {"Duplicar selección a capa", "Ctrl+J", "edit.dup_sel"},
      {"", "", "", true},
      {"Seleccionar todo", "Ctrl+A", "sel.todo"},
      {"Limpiar selección", "", "sel.limpiar"},
      {"Eliminar capa", "", "edit.eliminar"},
  };
  const varnel::MenuLienzo menu = varnel::menu_lienzo(d.m);
  // The title is "capa · " followed by the active layer's name.
  EXPECT_EQ(menu.titulo, "capa · fondo");
  ASSERT_EQ(menu.filas.size(), 12u);
  // ids runs parallel to filas, one entry per row, with an empty id for each separator row.
  ASSERT_EQ(menu.ids->size(), 12u);
  for (std::size_t i = 0; i < esperado.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& f = menu.filas[i];
    EXPECT_EQ(f.label, esperado[i].label);
    EXPECT_EQ(f.shortcut, esperado[i].shortcut.empty() ? std::nullopt : std::optional(esperado[i].shortcut));
    EXPECT_EQ((*menu.ids)[i], esperado[i].id);
    EXPECT_EQ(f.separator, esperado[i].separator);
    // Only the last row, Eliminar capa, is marked as dangerous.
    EXPECT_EQ(f.danger, i == 11);
    EXPECT_TRUE(f.submenu.empty());
    EXPECT_FALSE(f.icon);
    EXPECT_FALSE(f.checked);
  }

  // Enabled rows by what the model holds: layer, selection, pixel clipboard.
  auto activas = [](const Model& m) {
    std::string s;
    for (const auto& f : varnel::menu_lienzo(m).filas) s += f.enabled ? '1' : '0';
    return s;
  };
  EXPECT_EQ(activas(d.m), "111000000101");
  d.m.seleccion = varnel::model::RectSeleccion{0, 0, 4, 4};
  // The selection adds copiar, cortar, duplicar selección and limpiar (rows 4, 5, 7, 10). Pegar
  // (row 6) stays off.
  EXPECT_EQ(activas(d.m), "111011010111");
  // Pegar needs the pixel clipboard here, while the menu bar's Pegar is always enabled.
  d.m.portapapeles = varnel::ops::seleccion::Portapapeles{};
  // Any value in portapapeles, even a default one, turns on row 6.
  EXPECT_EQ(activas(d.m), "111011110111");
  d.m.capa_activa.reset();
  d.m.seleccion.reset();
  EXPECT_EQ(activas(d.m), "001000100100");
  EXPECT_EQ(varnel::menu_lienzo(d.m).titulo, "lienzo");
  // An active id that names no layer of the document is no layer for the title.
  d.m.capa_activa = base::Uuid{};
  EXPECT_EQ(varnel::menu_lienzo(d.m).titulo, "lienzo");
}

TEST(MenuLienzo, PickGivesTheRowsIdAndNothingPastTheEnd) {
  Documento d;
  // Placed at the click point, with nothing highlighted (-1) and the active layer's name as the
  // title.
  const auto desc = varnel::spec_menu_lienzo(d.m, 600, 400, brisole_widget_menubar::ThemeColors{});
  EXPECT_EQ(desc.x, 600.0f);
  EXPECT_EQ(desc.y, 400.0f);
  EXPECT_EQ(desc.window_w, 1180.0f);
  EXPECT_EQ(desc.window_h, 720.0f);
  EXPECT_EQ(desc.highlighted, -1);
  EXPECT_EQ(desc.title, std::optional<std::string>("capa · fondo"));
  const Msg* cierre = desc.on_close.get<Msg>();
  ASSERT_TRUE(cierre);
  EXPECT_TRUE(std::holds_alternative<Msg::MenusClose>(*cierre));
  // Row 3 is a separator, and 12 and 1000 are past the 12 rows. Each still yields a MenuCommand,
  // only with an empty id.
  const std::vector<std::pair<std::size_t, std::string>> casos = {
      {0, "edit.duplicar"}, {3, ""}, {6, "edit.pegar"}, {11, "edit.eliminar"}, {12, ""}, {1000, ""}};
  for (const auto& [fila, id] : casos) {
    SCOPED_TRACE(fila);
    const auto* cmd = view_kit::msg_as<Msg::MenuCommand>(desc.on_pick(fila));
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->id, id);
  }
}

TEST(Comandos, EveryIdMapsToItsMessage) {
  Documento d;
  const base::Uuid c = d.capa;
  // Fixed payloads per id: JPEG exports at quality 90 while PNG and WebP pass 0, and zoom_out's
  // factor is 1/1.1 rounded to float. Layer commands carry the active layer c.
  const std::vector<std::pair<std::string, Msg>> tabla = {
      {"file.abrir", Msg::Picker{varnel::model::PickerMsg{brisole_module_file_picker::Open{}}}},
      {"file.png", Msg::ExportarImagen{0, 0}},
      {"file.jpeg", Msg::ExportarImagen{1, 90}},
      {"file.webp", Msg::ExportarImagen{2, 0}},
      {"file.psd", Msg::ExportarPsd{}},
      {"file.svg", Msg::ExportarSvg{}},
      {"edit.undo", Msg::Deshacer{}},
      {"edit.redo", Msg::Rehacer{}},
      {"edit.duplicar", Msg::DuplicarCapa{c}},
      {"edit.eliminar", Msg::EliminarCapa{c}},
      {"edit.combinar", Msg::CombinarCapaAbajo{c}},
      {"edit.aplanar", Msg::AplanarVisibles{}},
      {"edit.copiar", Msg::Copiar{}},
      {"edit.cortar", Msg::Cortar{}},
      {"edit.pegar", Msg::Pegar{}},
      {"edit.dup_sel", Msg::DuplicarSeleccionACapa{}},
      {"edit.recortar_sel", Msg::RecortarASeleccion{}},
      {"sel.todo", Msg::SeleccionarTodo{}},
      {"sel.invertir", Msg::InvertirSeleccion{}},
      {"sel.desvanecer", Msg::DesvanecerSeleccion{3}},
      {"sel.varita_modo", Msg::AlternarModoVarita{}},
      {"sel.limpiar", Msg::LimpiarSeleccion{}},
      {"capa.agrupar", Msg::AgruparCapa{c}},
      {"capa.clipping", Msg::AlternarClipping{c}},
      {"capa.voltear_h", Msg::VoltearCapa{true}},
      {"capa.voltear_v", Msg::VoltearCapa{false}},
      {"capa.transformar", Msg::TransformIniciar{}},
      {"capa.ajuste.brillo", Msg::AgregarAjuste{OpLocal::Brillo{0.0f}}},
      {"capa.ajuste.contraste", Msg::AgregarAjuste{OpLocal::Contraste{1.0f}}},
      {"capa.ajuste.niveles", Msg::AgregarAjuste{OpLocal::Niveles{0.0f, 1.0f, 1.0f}}},
      {"capa.ajuste.curvas", Msg::AgregarAjuste{OpLocal::curvas_identidad()}},
      {"capa.ajuste.saturacion", Msg::AgregarAjuste{OpLocal::Saturacion{1.0f}}},
      {"capa.ajuste.tonalidad", Msg::AgregarAjuste{OpLocal::Tonalidad{0.0f}}},
      {"capa.ajuste.invertir", Msg::AgregarAjuste{OpLocal::Invertir{}}},
      {"view.zoom_in", Msg::Zoom{std::nullopt, 1.1f}},
      {"view.zoom_out", Msg::Zoom{std::nullopt, 0.90909088f}},
      {"view.reset", Msg::ResetVista{}},
      {"view.rotar_cw", Msg::RotarLienzo{true}},
      {"view.rotar_ccw", Msg::RotarLienzo{false}},
      {"view.autotrim", Msg::RecortarAVisible{}},
  };
  for (const auto& [id, msg] : tabla) {
    SCOPED_TRACE(id);
    const std::optional<Msg> r = varnel::mensaje_de_comando(d.m, id);
    ASSERT_TRUE(r);
    // On failure the variant's name is printed, since iguales only tells equal or not.
    EXPECT_TRUE(iguales(*r, msg)) << varnel::model::nombre(*r);
  }
  // The picker message opens it.
  const std::optional<Msg> abrir = varnel::mensaje_de_comando(d.m, "file.abrir");
  const auto* picker = std::get_if<Msg::Picker>(&*abrir);
  ASSERT_TRUE(picker);
  EXPECT_TRUE(std::holds_alternative<brisole_module_file_picker::Open>(picker->msg.msg));

  // Every id a menu offers is in the table, except "help.about".
  std::set<std::string> ids;
  for (const auto& menu : varnel::app_menu(d.m).menus)
    for (const auto& it : menu.items) ids.insert(it.id);
  const varnel::MenuLienzo lienzo = varnel::menu_lienzo(d.m);
  for (const auto& id : *lienzo.ids)
    if (!id.empty()) ids.insert(id);
  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(varnel::mensaje_de_comando(d.m, id).has_value(), id != "help.about");
  }

  // Without an active layer the commands on it have nothing to send; unknown ids never do.
  d.m.capa_activa.reset();
  for (const char* id : {"edit.duplicar", "edit.eliminar", "edit.combinar", "capa.agrupar", "capa.clipping",
                         "help.about", "", "file.PNG", "view.zoom_in "}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(varnel::mensaje_de_comando(d.m, id));
  }
}

TEST(Comandos, RunThroughTheUpdate) {
  Documento d;
  d.m.zoom = 2.0f;
  d.m.pan = {3.0f, -4.0f};
  d.m.estado = "antes";
  HandleDePrueba h;
  // handle_menu_command turns the id into its message and runs it. zoom_in multiplies 2 by 1.1 to
  // give 2.2 and leaves pan unchanged.
  Model m = varnel::handle_menu_command(std::move(d.m), "view.zoom_in", h);
  EXPECT_FLOAT_EQ(m.zoom, 2.2f);
  EXPECT_EQ(m.pan, (std::pair{3.0f, -4.0f}));
  m = varnel::handle_menu_command(std::move(m), "view.zoom_out", h);
  EXPECT_FLOAT_EQ(m.zoom, 2.0f);
  // At 32 a further zoom_in leaves the zoom as it is.
  m.zoom = 32.0f;
  m = varnel::handle_menu_command(std::move(m), "view.zoom_in", h);
  EXPECT_EQ(m.zoom, 32.0f);
  // Nothing happens for "Acerca de", an empty id or an unknown one: no status, no change.
  m.estado = "antes";
  for (const char* id : {"help.about", "", "nada"}) {
    m = varnel::handle_menu_command(std::move(m), id, h);
    EXPECT_EQ(m.estado, "antes");
    EXPECT_EQ(m.zoom, 32.0f);
  }
  // view.reset brings the zoom back to 1 and sets its own status text.
  m = varnel::handle_menu_command(std::move(m), "view.reset", h);
  EXPECT_EQ(m.estado, "vista reseteada");
  EXPECT_EQ(m.zoom, 1.0f);
}

TEST(ArmasMenu, BarOpensSwitchesAndClosesWithTicks) {
  Documento d;
  HandleDePrueba h;
  // Opening a menu clears the highlight to -1.
  d.m = enviar(std::move(d.m), Msg::MenubarOpen{1}, h);
  EXPECT_EQ(d.m.menubar_abierto, std::optional<std::size_t>(1));
  EXPECT_EQ(d.m.menubar_item, -1);
  // The opening runs 80 ms eased out from 0 to 1, and ticks redraw it for 112 ms.
  EXPECT_EQ(d.m.anim_menubar.duration, std::chrono::milliseconds(80));
  EXPECT_EQ(d.m.anim_menubar.from, 0.0f);
  EXPECT_EQ(d.m.anim_menubar.to, 1.0f);
  EXPECT_FLOAT_EQ(d.m.anim_menubar.easing(0.5f), 0.875f);
  // Opening schedules eight Tick messages on the handle, and the latest time among them is 112 ms.
  EXPECT_EQ(h.programados.size(), 8u);
  EXPECT_EQ(h.programados.rbegin()->first, std::chrono::milliseconds(112));
  for (const auto& [t, msg] : h.programados) EXPECT_TRUE(std::holds_alternative<Msg::Tick>(msg));

  d.m = enviar(std::move(d.m), Msg::MenubarNav{1}, h);
  // Undo and redo are off with an empty history, so the first step down lands on row 2.
  EXPECT_EQ(d.m.menubar_item, 2);  // history empty: Duplicar capa is the first enabled row
  // Switching to another menu clears the highlight again.
  d.m = enviar(std::move(d.m), Msg::MenubarOpen{3}, h);
  EXPECT_EQ(d.m.menubar_abierto, std::optional<std::size_t>(3));
  EXPECT_EQ(d.m.menubar_item, -1);

  h.programados.clear();
  // Closing schedules no ticks.
  d.m = enviar(std::move(d.m), Msg::MenubarOpen{std::nullopt}, h);
  EXPECT_FALSE(d.m.menubar_abierto);
  EXPECT_EQ(d.m.menubar_item, -1);
  EXPECT_TRUE(h.programados.empty());

  // Without an open menu, navigation and activation do nothing.
  d.m = enviar(std::move(d.m), Msg::MenubarNav{1}, h);
  d.m = enviar(std::move(d.m), Msg::MenubarActivate{}, h);
  EXPECT_EQ(d.m.menubar_item, -1);
  EXPECT_FALSE(d.m.menubar_abierto);
}

TEST(ArmasMenu, ActivateRunsTheHighlightedRowOnly) {
  Documento d;
  // The canvas menu is open too, so the test can see which actions close it.
  d.m.menu_lienzo = std::pair{10.0f, 10.0f};
  d.m = enviar(std::move(d.m), Msg::MenubarOpen{0});
  // Row 1 of Archivo is the separator before "Exportar PNG": everything stays as it is.
  d.m.menubar_item = 1;
  d.m = enviar(std::move(d.m), Msg::MenubarActivate{});
  EXPECT_EQ(d.m.menubar_abierto, std::optional<std::size_t>(0));
  EXPECT_EQ(d.m.menubar_item, 1);
  EXPECT_TRUE(d.m.menu_lienzo);
  // Archivo has seven rows (six items and one separator), so 40 is past the end and activation
  // leaves the menu open.
  d.m.menubar_item = 40;
  d.m = enviar(std::move(d.m), Msg::MenubarActivate{});
  EXPECT_EQ(d.m.menubar_abierto, std::optional<std::size_t>(0));

  // Ver, first row: Acercar.
  d.m = enviar(std::move(d.m), Msg::MenubarOpen{3});
  // Activating a real row closes the bar and the canvas menu before the command runs, so zoom goes
  // from 1 to 1.1.
  d.m = enviar(std::move(d.m), Msg::MenubarNav{1});
  ASSERT_EQ(d.m.menubar_item, 0);
  d.m = enviar(std::move(d.m), Msg::MenubarActivate{});
  EXPECT_FALSE(d.m.menubar_abierto);
  EXPECT_EQ(d.m.menubar_item, -1);
  EXPECT_FALSE(d.m.menu_lienzo);
  EXPECT_FLOAT_EQ(d.m.zoom, 1.1f);

  // Stepping up from none in Ver lands on its last row and wraps past the first.
  d.m = enviar(std::move(d.m), Msg::MenubarOpen{3});
  d.m = enviar(std::move(d.m), Msg::MenubarNav{-1});
  // Ver's rows are Acercar 0, Alejar 1, a separator 2, then Restablecer 3 through Recorte 6, and a
  // step down from 6 wraps to 0.
  EXPECT_EQ(d.m.menubar_item, 6);  // six items and one separator row
  d.m = enviar(std::move(d.m), Msg::MenubarNav{1});
  EXPECT_EQ(d.m.menubar_item, 0);
}

TEST(ArmasMenu, CommandAndCloseCloseTheRightMenus) {
  Documento d;
  d.m.menubar_abierto = 2;
  d.m.menubar_item = 3;
  d.m.menu_lienzo = std::pair{1.0f, 2.0f};
  d.m.menu_edicion = std::pair{3.0f, 4.0f};
  d.m.menu_edicion_item = 2;
  d.m.estado = "antes";
  // help.about has no message, so only the closing happens and the status is untouched.
  d.m = enviar(std::move(d.m), Msg::MenuCommand{"help.about"});
  EXPECT_FALSE(d.m.menubar_abierto);
  EXPECT_EQ(d.m.menubar_item, -1);
  EXPECT_FALSE(d.m.menu_lienzo);
  // The edit menu is not the command's to close.
  EXPECT_TRUE(d.m.menu_edicion);
  EXPECT_EQ(d.m.menu_edicion_item, 2);
  EXPECT_EQ(d.m.estado, "antes");

  d.m.menubar_abierto = 1;
  d.m.menu_lienzo = std::pair{1.0f, 2.0f};
  // MenusClose closes all three menus, the edit menu included, and clears its highlight.
  d.m = enviar(std::move(d.m), Msg::MenusClose{});
  EXPECT_FALSE(d.m.menubar_abierto);
  EXPECT_FALSE(d.m.menu_lienzo);
  EXPECT_FALSE(d.m.menu_edicion);
  EXPECT_EQ(d.m.menu_edicion_item, -1);

  // A command from the canvas menu runs after the menus close.
  d.m.menu_lienzo = std::pair{1.0f, 2.0f};
  // The whole 40 × 40 document ends up selected, after the canvas menu has closed.
  d.m = enviar(std::move(d.m), Msg::MenuCommand{"sel.todo"});
  EXPECT_FALSE(d.m.menu_lienzo);
  EXPECT_EQ(d.m.seleccion, (varnel::model::RectSeleccion{0, 0, 40, 40}));
}

TEST(ArmasMenu, RightClickOpensTheCanvasOrTheEditMenu) {
  Documento d;
  HandleDePrueba h;
  d.m.menu_edicion = std::pair{5.0f, 5.0f};
  // With no rename in progress, a right click opens the canvas menu at the point, closes the edit
  // menu and schedules no ticks.
  d.m = enviar(std::move(d.m), Msg::ContextMenuOpen{600, 400}, h);
  EXPECT_EQ(d.m.menu_lienzo, (std::pair{600.0f, 400.0f}));
  EXPECT_FALSE(d.m.menu_edicion);
  EXPECT_TRUE(h.programados.empty());

  d.m.renombrando = varnel::model::EdicionTexto{d.capa, {}};
  d.m.menu_edicion_item = 4;
  // While a layer is being renamed, the right click opens the edit menu instead. Its highlight
  // resets to -1 and it animates for 80 ms with eight scheduled ticks.
  d.m = enviar(std::move(d.m), Msg::ContextMenuOpen{30, 40}, h);
  EXPECT_FALSE(d.m.menu_lienzo);
  EXPECT_EQ(d.m.menu_edicion, (std::pair{30.0f, 40.0f}));
  EXPECT_EQ(d.m.menu_edicion_item, -1);
  EXPECT_EQ(d.m.anim_menu_edicion.duration, std::chrono::milliseconds(80));
  EXPECT_EQ(h.programados.size(), 8u);
}

}  // namespace
