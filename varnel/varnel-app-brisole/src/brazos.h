// The arms of the central update that live outside update.cpp, grouped by
// theme in their own files. update.cpp dispatches to them by overload.
#pragma once

#include "varnel/handle.h"
#include "varnel/model.h"

namespace varnel::update::detalle {

struct Contexto {
  model::Model& m;
  Handle& handle;
};

using model::Msg;

// Document (update_documento.cpp).
void brazo(Contexto& c, Msg::ExportarImagen&& x);
void brazo(Contexto& c, Msg::ExportarPsd&& x);
void brazo(Contexto& c, Msg::ExportarSvg&& x);
void brazo(Contexto& c, Msg::CambiarOpacidad&& x);
void brazo(Contexto& c, Msg::AlternarVisible&& x);

// Pointer, tool and selection (update_puntero.cpp).
void brazo(Contexto& c, Msg::ElegirHerramienta&& x);
void brazo(Contexto& c, Msg::AlternarSnap&& x);
void brazo(Contexto& c, Msg::ClonModificador&& x);
void brazo(Contexto& c, Msg::RadioPincel&& x);
void brazo(Contexto& c, Msg::DurezaPincel&& x);
void brazo(Contexto& c, Msg::ModoLinea&& x);
void brazo(Contexto& c, Msg::CiclarSimetria&& x);
void brazo(Contexto& c, Msg::PincelPress&& x);
void brazo(Contexto& c, Msg::PincelArrastrar&& x);
void brazo(Contexto& c, Msg::PincelSoltar&& x);
void brazo(Contexto& c, Msg::SeleccionarTodo&& x);
void brazo(Contexto& c, Msg::LimpiarSeleccion&& x);

// Interface: rename, its edit menu, picker, sidebar and panel (update_interfaz.cpp).
// The height of the sidebar panel's viewport the scroll offset is clamped against.
inline constexpr float kVistaPanel = 570.0f;
void brazo(Contexto& c, Msg::RenombrarIniciar&& x);
void brazo(Contexto& c, Msg::RenombrarTecla&& x);
void brazo(Contexto& c, Msg::RenombrarEntrada&& x);
void brazo(Contexto& c, Msg::RenombrarConfirmar&& x);
void brazo(Contexto& c, Msg::RenombrarCancelar&& x);
void brazo(Contexto& c, Msg::EditMenuAction&& x);
void brazo(Contexto& c, Msg::EditMenuStep&& x);
void brazo(Contexto& c, Msg::EditMenuActivate&& x);
void brazo(Contexto& c, Msg::Picker&& x);
void brazo(Contexto& c, Msg::ElegirDiente&& x);
void brazo(Contexto& c, Msg::AlternarSeccion&& x);
void brazo(Contexto& c, Msg::PanelScroll&& x);
void brazo(Contexto& c, Msg::RagSidebar&& x);

}  // namespace varnel::update::detalle
