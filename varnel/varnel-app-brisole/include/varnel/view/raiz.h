// The editor window as a whole: the menu bar's title row, the status header, the canvas beside
// the right sidebar and the live toasts; and the one floating layer drawn above them (a menu, the
// sidebar's options card or the file picker). Both are rebuilt from the model on every frame.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "brisole_compositor/view.h"
#include "brisole_widget_menubar/menubar.h"
#include "varnel/model.h"
#include "varnel/view/tema.h"
#include "varnel/viewport.h"

namespace varnel::view::raiz {

using brisole_compositor::View;
using Instante = std::chrono::steady_clock::time_point;

// The theme's sixteen colours in slot order, as the toolkit's menus and picker take them.
brisole_widget_menubar::ThemeColors colores(const Theme& t);

// The canvas; a right press on it opens the context menu at the pointer, in window coordinates.
View lienzo(const Theme& t, const model::Model& m);

// The window's content at `ahora`, with the live toasts in the bottom-right corner of a window of
// size `ventana`. Painting it records the window's laid-out size (`viewport::ventana_set`).
View vista(const model::Model& m, Instante ahora, viewport::Tamano ventana = viewport::kVentanaInicial);

// The overlay at `ahora`, first match wins: the rename field's edit menu, the canvas context
// menu, the menu bar's dropdown, the sidebar's options card, the file picker. Menus are kept
// inside a window of size `ventana`.
std::optional<View> vista_overlay(const model::Model& m, Instante ahora,
                                  viewport::Tamano ventana = viewport::kVentanaInicial);

}  // namespace varnel::view::raiz
