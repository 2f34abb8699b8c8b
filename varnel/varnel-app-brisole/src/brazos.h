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

// Menus (update_menus.cpp).
void brazo(Contexto& c, Msg::MenubarOpen&& x);
void brazo(Contexto& c, Msg::MenuCommand&& x);
void brazo(Contexto& c, Msg::MenusClose&& x);
void brazo(Contexto& c, Msg::ContextMenuOpen&& x);
void brazo(Contexto& c, Msg::MenubarNav&& x);
void brazo(Contexto& c, Msg::MenubarActivate&& x);

}  // namespace varnel::update::detalle
