// The operations panel of the sidebar: its row builders (the square icon button, the stepper row,
// the note line, the fixed-height row wrapper, the section body, the tool buttons of a tooth), the
// section bodies of every tooth with their sub-panels, the accordion of a tooth and its measured
// height.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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
#include "varnel_core/capa.h"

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

// The tool buttons of a tooth in a button row.
View herramientas_de(const Theme& t, const model::Model& m, model::Diente diente);

// A full-width 30 px text button with the button palette, in a 32 px row; always clickable.
View boton_ancho(const Theme& t, std::string label, Msg msg);

// ---- Sections by tooth ------------------------------------------------------------------------

// The height of the drawer's viewport the panels of lienzo to ajustes scroll in.
inline constexpr float kAltoVisor = 570.0f;

// The section titles of a tooth in accordion order; the index of a title is the section index.
// Capas has none; locales and ia have "aplicar", salida "exportar".
std::span<const std::string_view> titulos(model::Diente diente);

// The body of one section; capas and indices without content give a body of no rows.
View seccion_view(const Theme& t, const model::Model& m, model::Diente diente, std::size_t indice);

// Lienzo: canvas-wide buttons (flatten, shadow, rotate, trim, crop) and the size note.
View documento(const Theme& t, const model::Model& m);
// Lienzo: the histogram of the composite, or a note while there is none.
View histograma(const Theme& t, const model::Model& m);
// Pintura: brush radius and hardness steppers, the symmetry button and a note.
View el_pincel(const Theme& t, const model::Model& m);

// Builds the body of a tooth's section by index.
using ConstructorSeccion = std::function<View(model::Diente, std::size_t)>;
// The accordion of a tooth's section table: headers for every section, bodies only for the open
// ones (`cuerpo_de` is called for those alone); a header click sends AlternarSeccion.
View acordeon(const Theme& t, const model::Model& m, model::Diente diente, const ConstructorSeccion& cuerpo_de);
// The accordion of a tooth with `seccion_view` bodies.
View panel_diente(const Theme& t, const model::Model& m, model::Diente diente);
// The laid-out height of the tooth's panel at the drawer's width less its 12 px of padding (at
// least 1): the layers panel for capas, else the accordion, measured with the Dark theme.
float alto_del_panel(const model::Model& m, model::Diente diente);
// A drawer scroll offset limited to 0 .. max(panel height − viewport, 0).
float scroll_acotado(const model::Model& m, model::Diente diente, float offset);

// ---- Selection, clipboard, pixel and mask sub-panels --------------------------------------------

using Rgb = std::array<std::uint8_t, 3>;
// The red, green and blue of the active colour, when one is set.
std::optional<Rgb> rgb_de(const std::optional<model::Rgba>& color);
// "#3C78DC", or "gris" without a colour.
std::string texto_color(const std::optional<Rgb>& color);

// The wand-mode button while the wand is the tool; an empty view otherwise.
View varita_modo(const Theme& t, const model::Model& m);
View la_seleccion(const Theme& t, const model::Model& m);
View portapapeles(const Theme& t, const model::Model& m);
View pixeles(const Theme& t, bool hay_seleccion, const std::optional<Rgb>& color);
View mascara(const Theme& t, const model::Model& m);
// What the mask grey slider sends for an amount: rounded half away from zero, saturated to 32
// bits, NaN as 0.
std::int32_t cantidad_gris(float cantidad);

// ---- Text, shape, vector and precision sub-panels -----------------------------------------------

// A size or width with no decimals, an exact half going to the even neighbour ("12.5" → "12").
std::string sin_decimales(float valor);
// "plano", "redondo", "cuadrado"; "punta", "redondo", "bisel".
std::string_view nombre_remate(varnel_core::vector::CapTrazo cap);
std::string_view nombre_union(varnel_core::vector::JoinTrazo join);

View agregar(const Theme& t, const model::Model& m);
View texto(const Theme& t, const model::Model& m);
View vector(const Theme& t, const model::Model& m);
View precision(const Theme& t, const model::Model& m);

// ---- Curve, local-operation, AI and export sections -------------------------------------------

// The local operation of the active layer: an adjustment layer's, or a derived layer's whose
// transformation is local; none otherwise.
const varnel_core::capa::OpLocal* op_local_activa(const model::Model& m);

View seccion_curva(const Theme& t, const model::Model& m);
View operaciones_locales(const Theme& t, const model::Model& m);
View operaciones_ia(const Theme& t, const model::Model& m);
View exportar(const Theme& t, const model::Model& m);

}  // namespace varnel::view::ops_panel
