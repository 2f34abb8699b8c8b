// The row builders of the operations panel: the square icon button, the stepper row, the note
// line, the fixed-height row wrapper, the section body and the tool buttons of a tooth.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_icons/icons.h"
#include "varnel/model.h"
#include "varnel/tipos.h"
#include "varnel/view/tema.h"

namespace varnel::view::ops_panel {

using brisole_compositor::Msg;
using brisole_compositor::View;
using brisole_icons::Icon;

// A 30 × 30 icon button whose label is its tooltip. Disabled: no message, no hover fill, default
// cursor, muted icon. Active: the selection background, enabled or not.
View boton(const Theme& t, Icon icon, std::string_view label, bool activo, bool habilitado, Msg msg);

// An icon then one small button per step; `habilitado` greys only the icon, the steps always
// carry their messages.
View fila_pasos(const Theme& t, Icon icon, std::string_view label, std::vector<std::pair<std::string, Msg>> pasos,
                bool habilitado);

// A muted 10.5 px note line.
View nota(const Theme& t, std::string_view texto);

// A 32 px high, full-width box around one row.
View envolver_fila(View fila);

// The body column of a section.
View cuerpo(std::vector<View> filas);

// A full-width row that wraps its buttons onto further lines.
View fila_botones(std::vector<View> botones);

// The tool buttons of a tooth, in display order; empty for the teeth that own no tool.
std::vector<View> botones_herramientas(const Theme& t, const model::Model& m, model::Diente diente);

// The tooth that owns a tool and its hotkey.
model::Diente diente_de(model::Herramienta h);
std::string_view tecla_de(model::Herramienta h);

// The height in pixels of a tooth's panel content at the drawer's width; the
// sidebar panel's scroll offset is clamped against it.
float alto_del_panel(const model::Model& m, model::Diente diente);

}  // namespace varnel::view::ops_panel
