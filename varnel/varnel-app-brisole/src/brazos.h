// The arms of the central update that live outside update.cpp, grouped by
// theme in their own files. update.cpp dispatches to them by overload.
#pragma once

#include "varnel/handle.h"
#include "varnel/model.h"

namespace varnel::update::detalle {

// Carries what every arm needs: the model, changed in place because arms return nothing, and the
// runtime handle for work that finishes later. Both members are references, so a Contexto must not
// outlive the model and handle it was built from.
struct Contexto {
  model::Model& m;
  // Any arm whose work ends after the update has returned starts that work through this reference.
  Handle& handle;
};

using model::Msg;

// The text clipboard every field of the editor copies to and pastes from: the system's, made at
// start-up. A model made without one (tests) gets a private one on first use.
model::Clipboard& portapapeles_texto(model::Model& m);

// Document (update_documento.cpp).
void brazo(Contexto& c, Msg::ExportarImagen&& x);
// Every arm takes its message by rvalue reference, so it may move the message's contents into the
// model instead of copying them.
void brazo(Contexto& c, Msg::ExportarPsd&& x);
void brazo(Contexto& c, Msg::ExportarSvg&& x);
void brazo(Contexto& c, Msg::CambiarOpacidad&& x);
void brazo(Contexto& c, Msg::AlternarVisible&& x);

// Document: layer stack, rename, derived and vector layers, masks, canvas (update_documento.cpp).
void brazo(Contexto& c, Msg::BlendSiguiente&& x);
void brazo(Contexto& c, Msg::BlendAnterior&& x);
void brazo(Contexto& c, Msg::SubirCapa&& x);
void brazo(Contexto& c, Msg::BajarCapa&& x);
void brazo(Contexto& c, Msg::DuplicarCapa&& x);
void brazo(Contexto& c, Msg::EliminarCapa&& x);
void brazo(Contexto& c, Msg::AgruparCapa&& x);
void brazo(Contexto& c, Msg::VoltearCapa&& x);
void brazo(Contexto& c, Msg::AlternarClipping&& x);
void brazo(Contexto& c, Msg::AgregarCapaRelleno&& x);
void brazo(Contexto& c, Msg::CombinarCapaAbajo&& x);
void brazo(Contexto& c, Msg::AplanarVisibles&& x);
// Renaming is split over five arms: start, key, entry, confirm and cancel. Whatever is typed
// between start and confirm has to be kept in the model, the only state Contexto gives them.
void brazo(Contexto& c, Msg::RenombrarIniciar&& x);
void brazo(Contexto& c, Msg::RenombrarTecla&& x);
void brazo(Contexto& c, Msg::RenombrarEntrada&& x);
void brazo(Contexto& c, Msg::RenombrarConfirmar&& x);
void brazo(Contexto& c, Msg::RenombrarCancelar&& x);
void brazo(Contexto& c, Msg::AgregarDerivada&& x);
void brazo(Contexto& c, Msg::AgregarAjuste&& x);
void brazo(Contexto& c, Msg::OperacionIa&& x);
void brazo(Contexto& c, Msg::AjustarParametro&& x);
void brazo(Contexto& c, Msg::AgregarSombra&& x);
void brazo(Contexto& c, Msg::TextoACurvas&& x);
void brazo(Contexto& c, Msg::TextoSobreCapaAbajo&& x);
void brazo(Contexto& c, Msg::BooleanoUnion&& x);
void brazo(Contexto& c, Msg::BooleanoInterseccion&& x);
void brazo(Contexto& c, Msg::BooleanoResta&& x);
void brazo(Contexto& c, Msg::AlternarBooleanoVivo&& x);
void brazo(Contexto& c, Msg::AgregarRectangulo&& x);
void brazo(Contexto& c, Msg::AgregarElipse&& x);
void brazo(Contexto& c, Msg::AgregarRectRedondeado&& x);
void brazo(Contexto& c, Msg::AgregarEstrella&& x);
void brazo(Contexto& c, Msg::AgregarHexagono&& x);
void brazo(Contexto& c, Msg::AgregarLinea&& x);
// Each mask command is its own message type and so its own overload; adding one needs both a
// declaration here and a case for it in the dispatch.
void brazo(Contexto& c, Msg::AgregarMascara&& x);
void brazo(Contexto& c, Msg::MascaraDeSeleccion&& x);
void brazo(Contexto& c, Msg::InvertirMascara&& x);
void brazo(Contexto& c, Msg::QuitarMascara&& x);
void brazo(Contexto& c, Msg::AplicarMascara&& x);
void brazo(Contexto& c, Msg::AlternarEdicionMascara&& x);
void brazo(Contexto& c, Msg::GrisPincelMascara&& x);
void brazo(Contexto& c, Msg::RotarLienzo&& x);
void brazo(Contexto& c, Msg::RecortarAVisible&& x);
void brazo(Contexto& c, Msg::AgregarCapaDesdeArchivo&& x);

// Pointer, tool and selection (update_puntero.cpp).
void brazo(Contexto& c, Msg::ElegirHerramienta&& x);
void brazo(Contexto& c, Msg::AlternarSnap&& x);
void brazo(Contexto& c, Msg::ClonModificador&& x);
void brazo(Contexto& c, Msg::RadioPincel&& x);
void brazo(Contexto& c, Msg::DurezaPincel&& x);
void brazo(Contexto& c, Msg::ModoLinea&& x);
void brazo(Contexto& c, Msg::CiclarSimetria&& x);
// A brush stroke arrives as three messages, press, drag and release, each with its own arm. What
// the stroke builds up between them must live in the model, since a single arm sees only one
// message.
void brazo(Contexto& c, Msg::PincelPress&& x);
void brazo(Contexto& c, Msg::PincelArrastrar&& x);
void brazo(Contexto& c, Msg::PincelSoltar&& x);
void brazo(Contexto& c, Msg::SeleccionarTodo&& x);
void brazo(Contexto& c, Msg::LimpiarSeleccion&& x);

// Pointer tools: eyedropper, clone and heal, bucket, gradient (update_puntero.cpp).
void brazo(Contexto& c, Msg::Cuentagotas&& x);
// Clone and heal, like the gradient, marquee, lasso, curve and pen, follow the same press, drag
// and release split.
void brazo(Contexto& c, Msg::ClonPress&& x);
void brazo(Contexto& c, Msg::ClonArrastrar&& x);
void brazo(Contexto& c, Msg::ClonSoltar&& x);
void brazo(Contexto& c, Msg::BaldeClick&& x);
void brazo(Contexto& c, Msg::DegradePress&& x);
void brazo(Contexto& c, Msg::DegradeArrastrar&& x);
void brazo(Contexto& c, Msg::DegradeSoltar&& x);

// Selection: marquee and pixel move, selection commands, lassos, wand (update_seleccion.cpp).
void brazo(Contexto& c, Msg::MarcoPress&& x);
void brazo(Contexto& c, Msg::MarcoArrastrar&& x);
void brazo(Contexto& c, Msg::MarcoSoltar&& x);
void brazo(Contexto& c, Msg::RecortarASeleccion&& x);
void brazo(Contexto& c, Msg::BorrarPixelesSeleccion&& x);
void brazo(Contexto& c, Msg::RellenarSeleccion&& x);
void brazo(Contexto& c, Msg::DuplicarSeleccionACapa&& x);
void brazo(Contexto& c, Msg::Copiar&& x);
void brazo(Contexto& c, Msg::Cortar&& x);
void brazo(Contexto& c, Msg::Pegar&& x);
void brazo(Contexto& c, Msg::MoverSeleccion&& x);
void brazo(Contexto& c, Msg::InvertirSeleccion&& x);
void brazo(Contexto& c, Msg::DesvanecerSeleccion&& x);
void brazo(Contexto& c, Msg::AlternarModoVarita&& x);
void brazo(Contexto& c, Msg::ExpandirSeleccion&& x);
void brazo(Contexto& c, Msg::VaritaClick&& x);
// The freehand lasso uses press, drag and release. The polygonal lasso below grows click by click
// and ends either by closing or by cancelling.
void brazo(Contexto& c, Msg::LazoPress&& x);
void brazo(Contexto& c, Msg::LazoArrastrar&& x);
void brazo(Contexto& c, Msg::LazoSoltar&& x);
void brazo(Contexto& c, Msg::LazoPoligonalClick&& x);
void brazo(Contexto& c, Msg::LazoPoligonalCerrar&& x);
void brazo(Contexto& c, Msg::LazoPoligonalCancelar&& x);

// Curves, text, pen, vector style and free transform (update_vectores.cpp).
void brazo(Contexto& c, Msg::CurvaPress&& x);
void brazo(Contexto& c, Msg::CurvaArrastrar&& x);
void brazo(Contexto& c, Msg::CurvaSoltar&& x);
void brazo(Contexto& c, Msg::CurvaReset&& x);
void brazo(Contexto& c, Msg::TextoClick&& x);
void brazo(Contexto& c, Msg::PlumaPress&& x);
void brazo(Contexto& c, Msg::PlumaArrastrar&& x);
void brazo(Contexto& c, Msg::PlumaSoltar&& x);
void brazo(Contexto& c, Msg::PlumaCerrar&& x);
void brazo(Contexto& c, Msg::ColorRelleno&& x);
void brazo(Contexto& c, Msg::QuitarRelleno&& x);
void brazo(Contexto& c, Msg::ColorTrazo&& x);
void brazo(Contexto& c, Msg::QuitarTrazo&& x);
void brazo(Contexto& c, Msg::AnchoTrazo&& x);
void brazo(Contexto& c, Msg::GradienteLineal&& x);
void brazo(Contexto& c, Msg::GradienteRadial&& x);
void brazo(Contexto& c, Msg::QuitarGradiente&& x);
void brazo(Contexto& c, Msg::CiclarRemate&& x);
void brazo(Contexto& c, Msg::CiclarUnion&& x);
void brazo(Contexto& c, Msg::AlternarGuiones&& x);
void brazo(Contexto& c, Msg::CombinarVectores&& x);
void brazo(Contexto& c, Msg::ClipVectores&& x);
void brazo(Contexto& c, Msg::AlinearCentro&& x);
void brazo(Contexto& c, Msg::TextoTecla&& x);
void brazo(Contexto& c, Msg::TextoTamano&& x);
void brazo(Contexto& c, Msg::TextoListo&& x);
// Free transform is started, dragged and then either confirmed or cancelled, each step by its own
// message.
void brazo(Contexto& c, Msg::TransformIniciar&& x);
void brazo(Contexto& c, Msg::TransformPress&& x);
void brazo(Contexto& c, Msg::TransformArrastrar&& x);
void brazo(Contexto& c, Msg::TransformSoltar&& x);
void brazo(Contexto& c, Msg::TransformConfirmar&& x);
void brazo(Contexto& c, Msg::TransformCancelar&& x);

// Interface: rename, its edit menu, picker, sidebar and panel (update_interfaz.cpp).
void brazo(Contexto& c, Msg::EditMenuAction&& x);
// The edit menu of the rename field is handled in update_interfaz.cpp, apart from the rename arms
// themselves, which are in update_documento.cpp.
void brazo(Contexto& c, Msg::EditMenuStep&& x);
void brazo(Contexto& c, Msg::EditMenuActivate&& x);
void brazo(Contexto& c, Msg::Picker&& x);
void brazo(Contexto& c, Msg::ElegirDiente&& x);
void brazo(Contexto& c, Msg::AlternarSeccion&& x);
void brazo(Contexto& c, Msg::PanelScroll&& x);
void brazo(Contexto& c, Msg::RagSidebar&& x);

// Menus (update_menus.cpp).
void brazo(Contexto& c, Msg::MenubarOpen&& x);
// Opening, navigating and activating the menu bar and opening the context menu each have an arm
// here; MenusClose is the arm that closes them.
void brazo(Contexto& c, Msg::MenuCommand&& x);
void brazo(Contexto& c, Msg::MenusClose&& x);
void brazo(Contexto& c, Msg::ContextMenuOpen&& x);
void brazo(Contexto& c, Msg::MenubarNav&& x);
void brazo(Contexto& c, Msg::MenubarActivate&& x);

}  // namespace varnel::update::detalle
