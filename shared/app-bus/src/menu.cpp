/*
 * Builds the fixed three-menu application menu. A local helper sets each item's shortcut and its
 * separator-before flag.
 */
#include "app_bus/menu.h"

namespace app_bus {
namespace {

// A null shortcut leaves the item without one, as for "Acerca de". A true separator flag marks a
// divider before the item, as for "Cerrar" and "Cortar".
MenuItem item(const char* label, const char* id, const char* shortcut, bool separator = false) {
  MenuItem it(label, id);
  if (shortcut != nullptr) it.shortcut = shortcut;
  it.separator_before = separator;
  return it;
}

}  // namespace

AppMenu AppMenu::standard() {
  return AppMenu{}
      .menu(Menu{"Archivo", {}}
                .item(item("Nuevo", "file.new", "Ctrl+N"))
                .item(item("Abrir\u2026", "file.open", "Ctrl+O"))
                .item(item("Guardar", "file.save", "Ctrl+S"))
                .item(item("Cerrar", "file.close", "Ctrl+W", true)))
      .menu(Menu{"Editar", {}}
                .item(item("Deshacer", "edit.undo", "Ctrl+Z"))
                .item(item("Rehacer", "edit.redo", "Ctrl+Y"))
                .item(item("Cortar", "edit.cut", "Ctrl+X", true))
                .item(item("Copiar", "edit.copy", "Ctrl+C"))
                .item(item("Pegar", "edit.paste", "Ctrl+V")))
      .menu(Menu{"Ayuda", {}}
                .item(item("Atajos", "help.shortcuts", "F1"))
                .item(item("Acerca de", "help.about", nullptr)));
}

}  // namespace app_bus
