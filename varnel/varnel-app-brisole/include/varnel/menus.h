// The editor's menus: the menu bar's five menus and the canvas context menu, both rebuilt from
// the model whenever they are needed, and the one dispatcher that turns a command id into the
// message a key or a panel control would send.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_bus/menu.h"
#include "brisole_widget_context_menu/context_menu.h"
#include "brisole_widget_menubar/menubar.h"
#include "varnel/handle.h"
#include "varnel/model.h"
#include "varnel/viewport.h"

namespace varnel {

// The size the window opens with; menus are placed against the window's size given to them, this
// one when none is.
inline constexpr float kVentanaAncho = viewport::kVentanaInicial.ancho;
inline constexpr float kVentanaAlto = viewport::kVentanaInicial.alto;
inline constexpr float kAltoBarraMenu = 30.0f;

// Archivo, Editar, Capa, Ver, Ayuda, with their enabled flags read from the model now.
app_bus::AppMenu app_menu(const model::Model& m);

// The bar over `menu` with `abierto` open: opening and closing become MenubarOpen, a chosen row
// MenuCommand; its dropdown stays inside a window of size `ventana`. The result refers to `menu`
// and `paleta`, which must outlive it.
brisole_widget_menubar::MenuBarSpec menubar_spec(const app_bus::AppMenu& menu, std::optional<std::size_t> abierto,
                                                 const brisole_widget_menubar::ThemeColors& paleta,
                                                 viewport::Tamano ventana = viewport::kVentanaInicial);

// The canvas context menu's command ids, one per row ("" at a separator).
using IdsMenu = std::shared_ptr<const std::vector<std::string>>;

// The canvas context menu's twelve rows with their ids, and its title.
struct MenuLienzo {
  std::string titulo;
  std::vector<brisole_widget_context_menu::ContextMenuItem> filas;
  IdsMenu ids;
};
MenuLienzo menu_lienzo(const model::Model& m);

// Row index → MenuCommand with that row's id; an index past the list gives an empty id.
brisole_widget_context_menu::PickFn context_menu_canvas(IdsMenu ids);

// The canvas context menu anchored at (x, y) in window coordinates, nothing highlighted, kept
// inside a window of size `ventana`.
brisole_widget_context_menu::ContextMenuSpec spec_menu_lienzo(const model::Model& m, float x, float y,
                                                              const brisole_widget_menubar::ThemeColors& paleta,
                                                              viewport::Tamano ventana = viewport::kVentanaInicial);

// The message a command id stands for; none for an unknown id and for the commands on the active
// layer while no layer is active.
std::optional<model::Msg> mensaje_de_comando(const model::Model& m, std::string_view id);

// Runs the command's message through the central update; an id that maps to nothing leaves the
// model as it is.
model::Model handle_menu_command(model::Model m, std::string_view id, Handle& handle);

}  // namespace varnel
