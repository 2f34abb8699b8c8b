// Menu arms of the central update: the menu bar and its keyboard navigation, menu commands,
// closing every menu and opening the canvas or the rename field's context menu.
#include <chrono>
#include <utility>

#include "brazos.h"
#include "brisole_theme/motion.h"
#include "brisole_widget_menubar/menubar.h"
#include "varnel/menus.h"

namespace varnel::update::detalle {

namespace {

// The 80 ms ease-out opening of a menu, starting now.
model::Tween apertura() {
  model::Tween t;
  t.start = std::chrono::steady_clock::now();
  t.duration = std::chrono::milliseconds(80);
  t.easing = brisole_theme::motion::ease_out_cubic;
  t.from = 0.0f;
  t.to = 1.0f;
  return t;
}

// Ticks redraw every frame while the opening runs.
void animar(Handle& handle) {
  handle.animar([] { return Msg{Msg::Tick{}}; });
}

void cerrar_barra_y_lienzo(model::Model& m) {
  m.menubar_abierto.reset();
  m.menubar_item = -1;
  m.menu_lienzo.reset();
}

}  // namespace

void brazo(Contexto& c, Msg::MenubarOpen&& x) {
  c.m.menubar_abierto = x.menu;
  c.m.menubar_item = -1;
  if (x.menu) {
    c.m.anim_menubar = apertura();
    animar(c.handle);
  }
}

void brazo(Contexto& c, Msg::MenuCommand&& x) {
  cerrar_barra_y_lienzo(c.m);
  c.m = handle_menu_command(std::move(c.m), x.id, c.handle);
}

void brazo(Contexto& c, Msg::MenusClose&&) {
  cerrar_barra_y_lienzo(c.m);
  c.m.menu_edicion.reset();
  c.m.menu_edicion_item = -1;
}

void brazo(Contexto& c, Msg::ContextMenuOpen&& x) {
  if (!c.m.renombrando) {
    c.m.menu_edicion.reset();
    c.m.menu_lienzo = std::pair{x.x, x.y};
    return;
  }
  c.m.menu_lienzo.reset();
  c.m.menu_edicion = std::pair{x.x, x.y};
  c.m.menu_edicion_item = -1;
  c.m.anim_menu_edicion = apertura();
  animar(c.handle);
}

void brazo(Contexto& c, Msg::MenubarNav&& x) {
  if (!c.m.menubar_abierto) return;
  c.m.menubar_item = brisole_widget_menubar::menubar_nav(app_menu(c.m), *c.m.menubar_abierto, c.m.menubar_item, x.paso);
}

void brazo(Contexto& c, Msg::MenubarActivate&&) {
  if (!c.m.menubar_abierto || c.m.menubar_item < 0) return;
  std::optional<std::string> id = brisole_widget_menubar::menubar_command_at(
      app_menu(c.m), *c.m.menubar_abierto, static_cast<std::size_t>(c.m.menubar_item));
  if (!id) return;
  cerrar_barra_y_lienzo(c.m);
  c.m = handle_menu_command(std::move(c.m), *id, c.handle);
}

}  // namespace varnel::update::detalle
