// The right sidebar: a rail of nine teeth and the drawer of the open tooth (the layers panel or
// the tooth's operations panel), and the sidebar's layout options card for the overlay layer.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_icons/icons.h"
#include "brisole_widget_rag_sidebar/state.h"
#include "brisole_widget_rag_sidebar/unified.h"
#include "varnel/model.h"
#include "varnel/view/tema.h"

namespace varnel::view::dientes {

using brisole_compositor::View;
using brisole_widget_rag_sidebar::state::RagSidebarMsg;
using brisole_widget_rag_sidebar::state::RagSidebarState;

// The drawer's visible height; taller panels scroll.
inline constexpr float kAltoVisor = 570.0f;

// By tooth id: the icon on the rail.
brisole_icons::Icon icono(model::Diente d);

// The nine teeth in rail order; a line separates "locales" and the two after it from the rest.
std::vector<brisole_widget_rag_sidebar::unified::RagTooth> dientes();

// The model's sidebar state with the open and remembered tooth replaced by the model's open
// tooth (both empty when none is open): the editor, not the widget, decides which tooth is open.
RagSidebarState estado_widget(const model::Model& m);

// Selecting a tooth opens or closes it through the editor; everything else goes to the widget's
// own state through RagSidebar. A tooth id past the last tooth only recomposes.
model::Msg mapear(const RagSidebarMsg& msg);

// The widget's colours cut from the theme.
brisole_widget_rag_sidebar::unified::RagSidebarStyle estilo(const Theme& t);

// What the drawer shows for the open tooth: nothing, the layers panel, a scrolled accordion
// (lienzo to ajustes) or one section (locales, ia, salida).
View contenido(const Theme& t, const model::Model& m);

View sidebar_derecho(const Theme& t, const model::Model& m);

// The layout options card over a click-anywhere backdrop; none while the card is closed.
std::optional<View> control_sidebar_overlay(const Theme& t, const model::Model& m);

// The groups the card shows: Rail, Espacio, Ocultar, Dientes, not Fondo.
inline constexpr std::array<bool, 5> kGruposOpciones = {true, true, true, true, false};

}  // namespace varnel::view::dientes
