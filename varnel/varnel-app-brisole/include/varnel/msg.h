// The editor's message vocabulary: every control, key, menu entry, gesture,
// timer and worker thread produces one of these 147 values, and the central
// update has exactly one arm per variant, in declaration order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "base/uuid.h"
#include "brisole_module_file_picker/file_picker.h"
#include "brisole_ui_events/entrada.h"
#include "brisole_widget_edit_menu/edit_menu.h"
#include "brisole_widget_rag_sidebar/state.h"
#include "brisole_widget_text_input/state.h"
#include "pixel_dulsa_core/pixel_dulsa_core.h"
#include "varnel/tipos.h"
#include "varnel_core/capa.h"

namespace varnel::model {

using base::Uuid;
using brisole_widget_edit_menu::EditAction;
using brisole_widget_rag_sidebar::state::RagSidebarMsg;
using pixel_dulsa_core::OpPixel;
using varnel_core::capa::OpLocal;
using brisole_entrada::KeyEvent;
using brisole_module_file_picker::PickerMsg;
using brisole_widget_text_input::TextInputEvent;

// A pointer position in the canvas view's own coordinates and the view's size at that moment.
struct Punto {
  // x and y place the pointer in the view's own coordinates, and w and h copy the view's size from
  // the same event, so one message is enough to read the point against the view. The model's
  // gesture records keep a matching x, y, vw and vh.
  float x = 0, y = 0, w = 0, h = 0;
  // Memberwise float comparison: a NaN coordinate makes a Punto unequal to itself, and -0 compares
  // equal to 0.
  bool operator==(const Punto&) const = default;
};

// Pointer movement in view pixels since the previous drag message of the same gesture.
struct Delta {
  // Only the step is carried, with no position or view size. Where the pointer is now has to be
  // built up from what the gesture's press recorded, such as the x and y of the model's gesture
  // records.
  float dx = 0, dy = 0;
  bool operator==(const Delta&) const = default;
};

// Where a wheel zoom happened: the canvas rectangle in window coordinates and the cursor.
struct AnclaZoom {
  // Window coordinates, unlike Punto, which uses the canvas view's own coordinates.
  float x = 0, y = 0, w = 0, h = 0;
  // The cursor, also in window coordinates. Together with the rectangle it tells where inside the
  // canvas the wheel turned; for example, cx = x + w / 2 is the rectangle's horizontal middle.
  float cx = 0, cy = 0;
  bool operator==(const AnclaZoom&) const = default;
};

namespace msg {

// Layer messages name their layer by Uuid. By the time a message is handled, the id may no longer
// name a layer of the document; Model::activa guards the same case for capa_activa.
struct SeleccionarCapa {
  Uuid id;
  bool operator==(const SeleccionarCapa&) const = default;
};
struct AlternarVisible {
  Uuid id;
  bool operator==(const AlternarVisible&) const = default;
};
struct CambiarOpacidad {
  // delta is a change, not a new opacity, so a default-built CambiarOpacidad asks for no change.
  Uuid id; float delta = 0;
  bool operator==(const CambiarOpacidad&) const = default;
};
// Carries no mode, so which mode comes next is read from the layer when the message is handled.
// BlendAnterior below steps the other way.
struct BlendSiguiente {
  Uuid id;
  bool operator==(const BlendSiguiente&) const = default;
};
struct BlendAnterior {
  Uuid id;
  bool operator==(const BlendAnterior&) const = default;
};
struct SubirCapa {
  Uuid id;
  bool operator==(const SubirCapa&) const = default;
};
struct BajarCapa {
  Uuid id;
  bool operator==(const BajarCapa&) const = default;
};
struct DuplicarCapa {
  Uuid id;
  bool operator==(const DuplicarCapa&) const = default;
};
struct EliminarCapa {
  Uuid id;
  bool operator==(const EliminarCapa&) const = default;
};
// Has the same OpLocal payload as AgregarAjuste. Only the variant, not the payload, tells the two
// requests apart.
struct AgregarDerivada {
  OpLocal op;
  bool operator==(const AgregarDerivada&) const = default;
};
struct AgregarAjuste {
  OpLocal op;
  bool operator==(const AgregarAjuste&) const = default;
};
struct AgruparCapa {
  Uuid id;
  bool operator==(const AgruparCapa&) const = default;
};
struct VoltearCapa {
  // Names no layer, unlike the id-carrying layer messages around it. horizontal picks the axis and
  // is true by default.
  bool horizontal = true;
  bool operator==(const VoltearCapa&) const = default;
};
struct AlternarClipping {
  Uuid id;
  bool operator==(const AlternarClipping&) const = default;
};
struct OperacionIa {
  // A pixel operation from pixel_dulsa_core, whose provider the model holds in Model::proveedor.
  OpPixel op;
  bool operator==(const OperacionIa&) const = default;
};
struct Recomponer {
  bool operator==(const Recomponer&) const = default;
};
struct ExportarImagen {
  // formato is a bare byte with no range check in this type; calidad starts at 90.
  std::uint8_t formato = 0; std::uint8_t calidad = 90;
  bool operator==(const ExportarImagen&) const = default;
};
struct ExportarPsd {
  bool operator==(const ExportarPsd&) const = default;
};
struct ExportarSvg {
  bool operator==(const ExportarSvg&) const = default;
};
struct TrabajoTerminado {
  // toast is a 64-bit id of the same type as ToastExpired::id and Model::contador. texto is the
  // toast's text, and estado, when set, takes its place on the status line.
  bool es_error = false; std::string texto; std::uint64_t toast = 0;
  // The status line when it is not the toast's text (a raster export's
  // success: "exportado → {}" beside the toast "💾 exportado → {}").
  std::optional<std::string> estado{};
  // Also compares estado, so two results with the same texto differ when only one of them has a
  // separate status line.
  bool operator==(const TrabajoTerminado&) const = default;
};
struct Picker {
  // This payload and RenombrarEntrada's have no ==, so two whole Msg values cannot be compared
  // with ==: std::variant's equality needs every alternative to be comparable. Compare indice() or
  // single comparable payloads instead.
  PickerMsg msg;  // not comparable: neither is this message
};
struct AgregarCapaDesdeArchivo {
  std::filesystem::path ruta;
  bool operator==(const AgregarCapaDesdeArchivo&) const = default;
};
struct RenombrarIniciar {
  // The rename in progress is kept in Model::renombrando as a layer id with its text field.
  Uuid id;
  bool operator==(const RenombrarIniciar&) const = default;
};
struct RenombrarTecla {
  // A raw key event, as against the text-field event that RenombrarEntrada carries.
  KeyEvent tecla;
  bool operator==(const RenombrarTecla&) const = default;
};
struct RenombrarEntrada {
  // Unlike RenombrarTecla, this message carries the layer id beside the event.
  TextInputEvent evento; Uuid id;  // the event is not comparable: neither is this message
};
// Carries nothing. The layer and the typed text are whatever Model::renombrando holds when this
// message is handled, and the same is true for RenombrarCancelar.
struct RenombrarConfirmar {
  bool operator==(const RenombrarConfirmar&) const = default;
};
struct RenombrarCancelar {
  bool operator==(const RenombrarCancelar&) const = default;
};
// Works on the history in Model::pasos. Rehacer can bring pixels back because hashes_alcanzables
// lists the hashes of undone steps, and the store keeps exactly those.
struct Deshacer {
  bool operator==(const Deshacer&) const = default;
};
struct Rehacer {
  bool operator==(const Rehacer&) const = default;
};
struct Zoom {
  // Without ancla, the message holds no cursor or canvas rectangle to zoom about. factor starts at
  // 1, which changes nothing when used as a multiplier.
  std::optional<AnclaZoom> ancla; float factor = 1;
  bool operator==(const Zoom&) const = default;
};
struct Pan {
  // A drag step in view pixels, the same Delta type the gestures below use.
  Delta d;
  bool operator==(const Pan&) const = default;
};
struct ResetVista {
  bool operator==(const ResetVista&) const = default;
};
struct ElegirHerramienta {
  // Starts at Mover, the same tool Model::herramienta starts with.
  Herramienta herramienta = Herramienta::Mover;
  bool operator==(const ElegirHerramienta&) const = default;
};
struct Cuentagotas {
  Punto p;
  bool operator==(const Cuentagotas&) const = default;
};
struct AgregarCapaRelleno {
  bool operator==(const AgregarCapaRelleno&) const = default;
};
struct CombinarCapaAbajo {
  Uuid id;
  bool operator==(const CombinarCapaAbajo&) const = default;
};
struct AplanarVisibles {
  bool operator==(const AplanarVisibles&) const = default;
};
struct RotarLienzo {
  // horario picks clockwise and is true by default.
  bool horario = true;
  bool operator==(const RotarLienzo&) const = default;
};
struct RecortarAVisible {
  bool operator==(const RecortarAVisible&) const = default;
};
struct AjustarParametro {
  // cantidad is the amount, and parametro is a byte index naming which setting of layer id it
  // applies to.
  Uuid id; float cantidad = 0; std::uint8_t parametro = 0;
  bool operator==(const AjustarParametro&) const = default;
};
struct CurvaPress {
  // The curve editor's gesture: the press carries a full Punto, each drag only a Delta, and the
  // release only the layer id. Between them, Model::curva_arrastre holds the grabbed point's index
  // and the editor's vw and vh.
  Uuid id; Punto p;
  bool operator==(const CurvaPress&) const = default;
};
struct CurvaArrastrar {
  Uuid id; Delta d;
  bool operator==(const CurvaArrastrar&) const = default;
};
struct CurvaSoltar {
  Uuid id;
  bool operator==(const CurvaSoltar&) const = default;
};
struct CurvaReset {
  Uuid id;
  bool operator==(const CurvaReset&) const = default;
};
struct MarcoPress {
  // Starts a marquee gesture. Pluma, Clon, Lazo, Pincel, Degrade and Transform follow the same
  // press, drag, release pattern. Only the press carries a Punto, so the view size for the whole
  // gesture comes from it, and the state between messages lives in a model record such as
  // MarcoArrastre.
  Punto p;
  bool operator==(const MarcoPress&) const = default;
};
struct MarcoArrastrar {
  Delta d;
  bool operator==(const MarcoArrastrar&) const = default;
};
struct MarcoSoltar {
  bool operator==(const MarcoSoltar&) const = default;
};
struct LimpiarSeleccion {
  // This message and the selection messages after it up to DuplicarSeleccionACapa carry nothing.
  // They act on Model::seleccion and its mask as they stand when handled.
  bool operator==(const LimpiarSeleccion&) const = default;
};
struct RecortarASeleccion {
  bool operator==(const RecortarASeleccion&) const = default;
};
struct BorrarPixelesSeleccion {
  bool operator==(const BorrarPixelesSeleccion&) const = default;
};
struct RellenarSeleccion {
  bool operator==(const RellenarSeleccion&) const = default;
};
struct DuplicarSeleccionACapa {
  bool operator==(const DuplicarSeleccionACapa&) const = default;
};
struct Copiar {
  // The internal clipboard these messages work with is Model::portapapeles, a clip in the store
  // plus the place it came from. hashes_protegidos keeps that clip's hash from being collected
  // while it is held.
  bool operator==(const Copiar&) const = default;
};
struct Cortar {
  bool operator==(const Cortar&) const = default;
};
struct Pegar {
  bool operator==(const Pegar&) const = default;
};
struct MoverSeleccion {
  // Whole steps held as int32, unlike the float Delta of drags. Either sign is allowed.
  std::int32_t dx = 0; std::int32_t dy = 0;
  bool operator==(const MoverSeleccion&) const = default;
};
struct InvertirSeleccion {
  bool operator==(const InvertirSeleccion&) const = default;
};
struct DesvanecerSeleccion {
  // radio is signed and starts at 0.
  std::int32_t radio = 0;
  bool operator==(const DesvanecerSeleccion&) const = default;
};
struct AlternarModoVarita {
  // Carries no value. The wand's contiguous mode is a model flag, Model::varita_contigua, which is
  // true at start, and VaritaClick does not carry it either.
  bool operator==(const AlternarModoVarita&) const = default;
};
struct LazoPoligonalClick {
  // Each click carries one vertex position. The polygon built so far is Model::lazo_poligonal,
  // which LazoPoligonalCerrar and LazoPoligonalCancelar act on with no payload.
  Punto p;
  bool operator==(const LazoPoligonalClick&) const = default;
};
struct LazoPoligonalCerrar {
  bool operator==(const LazoPoligonalCerrar&) const = default;
};
struct LazoPoligonalCancelar {
  bool operator==(const LazoPoligonalCancelar&) const = default;
};
struct SeleccionarTodo {
  bool operator==(const SeleccionarTodo&) const = default;
};
struct ExpandirSeleccion {
  // Signed, so the type admits negative amounts as well as growth.
  std::int32_t pixeles = 0;
  bool operator==(const ExpandirSeleccion&) const = default;
};
struct VaritaClick {
  Punto p;
  bool operator==(const VaritaClick&) const = default;
};
struct TextoClick {
  Punto p;
  bool operator==(const TextoClick&) const = default;
};
struct PlumaPress {
  Punto p;
  bool operator==(const PlumaPress&) const = default;
};
struct PlumaArrastrar {
  Delta d;
  bool operator==(const PlumaArrastrar&) const = default;
};
struct PlumaSoltar {
  bool operator==(const PlumaSoltar&) const = default;
};
struct PlumaCerrar {
  bool operator==(const PlumaCerrar&) const = default;
};
struct ColorRelleno {
  // This message and the fill, stroke and gradient messages after it up to QuitarGradiente carry
  // no color or gradient values of their own.
  bool operator==(const ColorRelleno&) const = default;
};
struct QuitarRelleno {
  bool operator==(const QuitarRelleno&) const = default;
};
struct ColorTrazo {
  bool operator==(const ColorTrazo&) const = default;
};
struct QuitarTrazo {
  bool operator==(const QuitarTrazo&) const = default;
};
struct AnchoTrazo {
  // A change to the stroke width, not a width, and 0 by default.
  float delta = 0;
  bool operator==(const AnchoTrazo&) const = default;
};
struct GradienteLineal {
  bool operator==(const GradienteLineal&) const = default;
};
struct GradienteRadial {
  bool operator==(const GradienteRadial&) const = default;
};
struct QuitarGradiente {
  bool operator==(const QuitarGradiente&) const = default;
};
struct CiclarRemate {
  // CiclarRemate and CiclarUnion step to the next option without naming it, so the current option
  // is read when they are handled.
  bool operator==(const CiclarRemate&) const = default;
};
struct CiclarUnion {
  bool operator==(const CiclarUnion&) const = default;
};
struct AlternarGuiones {
  bool operator==(const AlternarGuiones&) const = default;
};
struct CombinarVectores {
  // A single flag picks between two forms of the same request, false by default, as intersectar
  // does in ClipVectores.
  bool excluir = false;
  bool operator==(const CombinarVectores&) const = default;
};
struct ClipVectores {
  bool intersectar = false;
  bool operator==(const ClipVectores&) const = default;
};
struct AlternarSnap {
  // Model::snap is the flag this concerns. While it is on, Model::paso_grilla yields grilla (16 at
  // start); otherwise it yields nullopt.
  bool operator==(const AlternarSnap&) const = default;
};
struct AlinearCentro {
  // Both axes are true by default, so a default-built message centres on both; setting one to
  // false leaves that axis out.
  bool horizontal = true; bool vertical = true;
  bool operator==(const AlinearCentro&) const = default;
};
struct AgregarSombra {
  bool operator==(const AgregarSombra&) const = default;
};
struct TextoACurvas {
  bool operator==(const TextoACurvas&) const = default;
};
struct TextoSobreCapaAbajo {
  bool operator==(const TextoSobreCapaAbajo&) const = default;
};
struct BooleanoUnion {
  bool operator==(const BooleanoUnion&) const = default;
};
struct BooleanoInterseccion {
  bool operator==(const BooleanoInterseccion&) const = default;
};
struct BooleanoResta {
  bool operator==(const BooleanoResta&) const = default;
};
struct AlternarBooleanoVivo {
  bool operator==(const AlternarBooleanoVivo&) const = default;
};
struct AgregarRectangulo {
  // This message and the shape messages after it up to AgregarLinea carry no size, position or
  // color.
  bool operator==(const AgregarRectangulo&) const = default;
};
struct AgregarElipse {
  bool operator==(const AgregarElipse&) const = default;
};
struct AgregarRectRedondeado {
  bool operator==(const AgregarRectRedondeado&) const = default;
};
struct AgregarEstrella {
  bool operator==(const AgregarEstrella&) const = default;
};
struct AgregarHexagono {
  bool operator==(const AgregarHexagono&) const = default;
};
struct AgregarLinea {
  bool operator==(const AgregarLinea&) const = default;
};
struct TextoTecla {
  // The same raw KeyEvent type that RenombrarTecla uses.
  KeyEvent tecla;
  bool operator==(const TextoTecla&) const = default;
};
struct TextoTamano {
  // A change to the text size, not a size.
  float delta = 0;
  bool operator==(const TextoTamano&) const = default;
};
struct TextoListo {
  bool operator==(const TextoListo&) const = default;
};
struct ClonPress {
  // Between the clone gesture's messages, the source and offset are kept in Model::origen_clon,
  // where both start empty.
  Punto p;
  bool operator==(const ClonPress&) const = default;
};
struct ClonArrastrar {
  Delta d;
  bool operator==(const ClonArrastrar&) const = default;
};
struct ClonSoltar {
  bool operator==(const ClonSoltar&) const = default;
};
struct ClonModificador {
  // Carries the modifier's new state, held or released, rather than a toggle. The matching model
  // flag, Model::mod_clon, starts false.
  bool presionado = false;
  bool operator==(const ClonModificador&) const = default;
};
struct LazoPress {
  Punto p;
  bool operator==(const LazoPress&) const = default;
};
struct LazoArrastrar {
  Delta d;
  bool operator==(const LazoArrastrar&) const = default;
};
struct LazoSoltar {
  bool operator==(const LazoSoltar&) const = default;
};
struct BaldeClick {
  Punto p;
  bool operator==(const BaldeClick&) const = default;
};
struct PincelPress {
  Punto p;
  bool operator==(const PincelPress&) const = default;
};
struct PincelArrastrar {
  Delta d;
  bool operator==(const PincelArrastrar&) const = default;
};
struct PincelSoltar {
  bool operator==(const PincelSoltar&) const = default;
};
struct RadioPincel {
  // An integer change to the brush radius, which Model::radio_pincel holds as an int32 starting at
  // 3. Nothing in this type bounds the sum.
  std::int32_t delta = 0;
  bool operator==(const RadioPincel&) const = default;
};
struct DurezaPincel {
  // A float change to the hardness, which Model::dureza_pincel starts at 1.0.
  float delta = 0;
  bool operator==(const DurezaPincel&) const = default;
};
struct ModoLinea {
  // A state, held or released, not a toggle. Model::modo_linea starts false.
  bool presionado = false;
  bool operator==(const ModoLinea&) const = default;
};
struct CiclarSimetria {
  // Carries no value. Model::simetria starts at Simetria::Ninguna.
  bool operator==(const CiclarSimetria&) const = default;
};
struct DegradePress {
  // Between messages, the gradient drag is kept in Model::degrade.
  Punto p;
  bool operator==(const DegradePress&) const = default;
};
struct DegradeArrastrar {
  Delta d;
  bool operator==(const DegradeArrastrar&) const = default;
};
struct DegradeSoltar {
  bool operator==(const DegradeSoltar&) const = default;
};
struct AgregarMascara {
  bool operator==(const AgregarMascara&) const = default;
};
struct MascaraDeSeleccion {
  bool operator==(const MascaraDeSeleccion&) const = default;
};
struct InvertirMascara {
  bool operator==(const InvertirMascara&) const = default;
};
struct QuitarMascara {
  bool operator==(const QuitarMascara&) const = default;
};
struct AplicarMascara {
  bool operator==(const AplicarMascara&) const = default;
};
struct AlternarEdicionMascara {
  bool operator==(const AlternarEdicionMascara&) const = default;
};
struct GrisPincelMascara {
  // The delta is int32, while Model::gris_mascara is a uint8 that starts at 255. The message alone
  // can therefore ask for values outside 0..255.
  std::int32_t delta = 0;
  bool operator==(const GrisPincelMascara&) const = default;
};
struct MenubarOpen {
  // nullopt is the closing case. An index picks one of app_menu's five menus, the value that
  // Model::menubar_abierto holds.
  std::optional<std::size_t> menu;
  bool operator==(const MenubarOpen&) const = default;
};
struct MenuCommand {
  // A command id for mensaje_de_comando. An unknown id, or the empty id that a separator row or an
  // out-of-range context-menu index gives, maps to no message.
  std::string id;
  bool operator==(const MenuCommand&) const = default;
};
struct MenusClose {
  bool operator==(const MenusClose&) const = default;
};
struct ContextMenuOpen {
  // Window coordinates, the same frame spec_menu_lienzo anchors the canvas menu in.
  // Model::menu_lienzo holds the position as a pair.
  float x = 0; float y = 0;
  bool operator==(const ContextMenuOpen&) const = default;
};
struct EditMenuAction {
  // Undo is the default action.
  EditAction accion = EditAction::Undo;
  bool operator==(const EditMenuAction&) const = default;
};
struct MenubarNav {
  // A signed step through the open menu's rows. Model::menubar_item starts at -1.
  std::int32_t paso = 0;
  bool operator==(const MenubarNav&) const = default;
};
struct MenubarActivate {
  bool operator==(const MenubarActivate&) const = default;
};
struct Tick {
  // Carries no time or frame count. The tweens it concerns, such as Model::anim_menubar, hold
  // their own timing.
  bool operator==(const Tick&) const = default;
};
struct EditMenuStep {
  // A signed step through the edit menu's rows. Model::menu_edicion_item starts at -1.
  std::int32_t paso = 0;
  bool operator==(const EditMenuStep&) const = default;
};
struct EditMenuActivate {
  bool operator==(const EditMenuActivate&) const = default;
};
struct ToastExpired {
  // Names the toast by the same 64-bit id type that Model::contador counts with.
  std::uint64_t id = 0;
  bool operator==(const ToastExpired&) const = default;
};
struct TransformIniciar {
  // The transform in progress lives in Model::transform. hashes_protegidos keeps its snapshot
  // (instantanea) in the store for as long as that optional is set.
  bool operator==(const TransformIniciar&) const = default;
};
struct TransformPress {
  Punto p;
  bool operator==(const TransformPress&) const = default;
};
struct TransformArrastrar {
  Delta d;
  bool operator==(const TransformArrastrar&) const = default;
};
struct TransformSoltar {
  bool operator==(const TransformSoltar&) const = default;
};
struct TransformConfirmar {
  // Carries nothing. TransformConfirmar and TransformCancelar work on whatever Model::transform
  // holds when they are handled.
  bool operator==(const TransformConfirmar&) const = default;
};
struct TransformCancelar {
  bool operator==(const TransformCancelar&) const = default;
};
struct ElegirDiente {
  // Capas is the default tab. Model::diente_abierto holds the open tab as a uint8.
  Diente diente = Diente::Capas;
  bool operator==(const ElegirDiente&) const = default;
};
struct AlternarSeccion {
  // seccion is an index paired with the tab it belongs to. Model::secciones_abiertas keeps one
  // uint16 per tab.
  std::size_t seccion = 0; Diente diente = Diente::Capas;
  bool operator==(const AlternarSeccion&) const = default;
};
struct PanelScroll {
  // A change to the panel's scroll offset, which Model::scroll_panel starts at 0.
  float delta = 0;
  bool operator==(const PanelScroll&) const = default;
};
struct RagSidebar {
  // Wraps the sidebar widget's own message. Its equality is RagSidebarMsg's, and the state it
  // concerns is Model::rag.
  RagSidebarMsg msg;
  bool operator==(const RagSidebar&) const = default;
};
}  // namespace msg

using MsgVariante = std::variant<
    msg::SeleccionarCapa,
    msg::AlternarVisible,
    msg::CambiarOpacidad,
    msg::BlendSiguiente,
    msg::BlendAnterior,
    msg::SubirCapa,
    msg::BajarCapa,
    msg::DuplicarCapa,
    msg::EliminarCapa,
    msg::AgregarDerivada,
    msg::AgregarAjuste,
    msg::AgruparCapa,
    msg::VoltearCapa,
    msg::AlternarClipping,
    msg::OperacionIa,
    msg::Recomponer,
    msg::ExportarImagen,
    msg::ExportarPsd,
    msg::ExportarSvg,
    msg::TrabajoTerminado,
    msg::Picker,
    msg::AgregarCapaDesdeArchivo,
    msg::RenombrarIniciar,
    msg::RenombrarTecla,
    msg::RenombrarEntrada,
    msg::RenombrarConfirmar,
    msg::RenombrarCancelar,
    msg::Deshacer,
    msg::Rehacer,
    msg::Zoom,
    msg::Pan,
    msg::ResetVista,
    msg::ElegirHerramienta,
    msg::Cuentagotas,
    msg::AgregarCapaRelleno,
    msg::CombinarCapaAbajo,
    msg::AplanarVisibles,
    msg::RotarLienzo,
    msg::RecortarAVisible,
    msg::AjustarParametro,
    msg::CurvaPress,
    msg::CurvaArrastrar,
    msg::CurvaSoltar,
    msg::CurvaReset,
    msg::MarcoPress,
    msg::MarcoArrastrar,
    msg::MarcoSoltar,
    msg::LimpiarSeleccion,
    msg::RecortarASeleccion,
    msg::BorrarPixelesSeleccion,
    msg::RellenarSeleccion,
    msg::DuplicarSeleccionACapa,
    msg::Copiar,
    msg::Cortar,
    msg::Pegar,
    msg::MoverSeleccion,
    msg::InvertirSeleccion,
    msg::DesvanecerSeleccion,
    msg::AlternarModoVarita,
    msg::LazoPoligonalClick,
    msg::LazoPoligonalCerrar,
    msg::LazoPoligonalCancelar,
    msg::SeleccionarTodo,
    msg::ExpandirSeleccion,
    msg::VaritaClick,
    msg::TextoClick,
    msg::PlumaPress,
    msg::PlumaArrastrar,
    msg::PlumaSoltar,
    msg::PlumaCerrar,
    msg::ColorRelleno,
    msg::QuitarRelleno,
    msg::ColorTrazo,
    msg::QuitarTrazo,
    msg::AnchoTrazo,
    msg::GradienteLineal,
    msg::GradienteRadial,
    msg::QuitarGradiente,
    msg::CiclarRemate,
    msg::CiclarUnion,
    msg::AlternarGuiones,
    msg::CombinarVectores,
    msg::ClipVectores,
    msg::AlternarSnap,
    msg::AlinearCentro,
    msg::AgregarSombra,
    msg::TextoACurvas,
    msg::TextoSobreCapaAbajo,
    msg::BooleanoUnion,
    msg::BooleanoInterseccion,
    msg::BooleanoResta,
    msg::AlternarBooleanoVivo,
    msg::AgregarRectangulo,
    msg::AgregarElipse,
    msg::AgregarRectRedondeado,
    msg::AgregarEstrella,
    msg::AgregarHexagono,
    msg::AgregarLinea,
    msg::TextoTecla,
    msg::TextoTamano,
    msg::TextoListo,
    msg::ClonPress,
    msg::ClonArrastrar,
    msg::ClonSoltar,
    msg::ClonModificador,
    msg::LazoPress,
    msg::LazoArrastrar,
    msg::LazoSoltar,
    msg::BaldeClick,
    msg::PincelPress,
    msg::PincelArrastrar,
    msg::PincelSoltar,
    msg::RadioPincel,
    msg::DurezaPincel,
    msg::ModoLinea,
    msg::CiclarSimetria,
    msg::DegradePress,
    msg::DegradeArrastrar,
    msg::DegradeSoltar,
    msg::AgregarMascara,
    msg::MascaraDeSeleccion,
    msg::InvertirMascara,
    msg::QuitarMascara,
    msg::AplicarMascara,
    msg::AlternarEdicionMascara,
    msg::GrisPincelMascara,
    msg::MenubarOpen,
    msg::MenuCommand,
    msg::MenusClose,
    msg::ContextMenuOpen,
    msg::EditMenuAction,
    msg::MenubarNav,
    msg::MenubarActivate,
    msg::Tick,
    msg::EditMenuStep,
    msg::EditMenuActivate,
    msg::ToastExpired,
    msg::TransformIniciar,
    msg::TransformPress,
    msg::TransformArrastrar,
    msg::TransformSoltar,
    msg::TransformConfirmar,
    msg::TransformCancelar,
    msg::ElegirDiente,
    msg::AlternarSeccion,
    msg::PanelScroll,
    msg::RagSidebar>;

// The position of T among the variants, or their count when T is none of them.
template <class T>
inline constexpr std::size_t kIndiceMsg = []<class... Ts>(std::type_identity<std::variant<Ts...>>) {
  // One flag per alternative, in declaration order. For T = msg::Deshacer the 27th flag (counting
  // from 0) is the only true one. is_same_v is exact, so a const or reference T matches nothing.
  constexpr bool iguales[] = {std::is_same_v<T, Ts>...};
  // Scans up to the first true flag, so a type listed twice would get its first position.
  std::size_t i = 0;
  while (i < sizeof...(Ts) && !iguales[i]) ++i;
  // i is sizeof...(Ts), 147, when no flag is true. That value fails the constructor's requires
  // clause, so an unknown type cannot become a Msg.
  return i;
}(std::type_identity<MsgVariante>{});

// A value type: copying a message deep-copies every payload it owns.
struct Msg : MsgVariante {
  using SeleccionarCapa = msg::SeleccionarCapa;
  using AlternarVisible = msg::AlternarVisible;
  using CambiarOpacidad = msg::CambiarOpacidad;
  using BlendSiguiente = msg::BlendSiguiente;
  using BlendAnterior = msg::BlendAnterior;
  using SubirCapa = msg::SubirCapa;
  using BajarCapa = msg::BajarCapa;
  using DuplicarCapa = msg::DuplicarCapa;
  using EliminarCapa = msg::EliminarCapa;
  using AgregarDerivada = msg::AgregarDerivada;
  using AgregarAjuste = msg::AgregarAjuste;
  using AgruparCapa = msg::AgruparCapa;
  using VoltearCapa = msg::VoltearCapa;
  using AlternarClipping = msg::AlternarClipping;
  using OperacionIa = msg::OperacionIa;
  using Recomponer = msg::Recomponer;
  using ExportarImagen = msg::ExportarImagen;
  using ExportarPsd = msg::ExportarPsd;
  using ExportarSvg = msg::ExportarSvg;
  using TrabajoTerminado = msg::TrabajoTerminado;
  using Picker = msg::Picker;
  using AgregarCapaDesdeArchivo = msg::AgregarCapaDesdeArchivo;
  using RenombrarIniciar = msg::RenombrarIniciar;
  using RenombrarTecla = msg::RenombrarTecla;
  using RenombrarEntrada = msg::RenombrarEntrada;
  using RenombrarConfirmar = msg::RenombrarConfirmar;
  using RenombrarCancelar = msg::RenombrarCancelar;
  using Deshacer = msg::Deshacer;
  using Rehacer = msg::Rehacer;
  using Zoom = msg::Zoom;
  using Pan = msg::Pan;
  using ResetVista = msg::ResetVista;
  using ElegirHerramienta = msg::ElegirHerramienta;
  using Cuentagotas = msg::Cuentagotas;
  using AgregarCapaRelleno = msg::AgregarCapaRelleno;
  using CombinarCapaAbajo = msg::CombinarCapaAbajo;
  using AplanarVisibles = msg::AplanarVisibles;
  using RotarLienzo = msg::RotarLienzo;
  using RecortarAVisible = msg::RecortarAVisible;
  using AjustarParametro = msg::AjustarParametro;
  using CurvaPress = msg::CurvaPress;
  using CurvaArrastrar = msg::CurvaArrastrar;
  using CurvaSoltar = msg::CurvaSoltar;
  using CurvaReset = msg::CurvaReset;
  using MarcoPress = msg::MarcoPress;
  using MarcoArrastrar = msg::MarcoArrastrar;
  using MarcoSoltar = msg::MarcoSoltar;
  using LimpiarSeleccion = msg::LimpiarSeleccion;
  using RecortarASeleccion = msg::RecortarASeleccion;
  using BorrarPixelesSeleccion = msg::BorrarPixelesSeleccion;
  using RellenarSeleccion = msg::RellenarSeleccion;
  using DuplicarSeleccionACapa = msg::DuplicarSeleccionACapa;
  using Copiar = msg::Copiar;
  using Cortar = msg::Cortar;
  using Pegar = msg::Pegar;
  using MoverSeleccion = msg::MoverSeleccion;
  using InvertirSeleccion = msg::InvertirSeleccion;
  using DesvanecerSeleccion = msg::DesvanecerSeleccion;
  using AlternarModoVarita = msg::AlternarModoVarita;
  using LazoPoligonalClick = msg::LazoPoligonalClick;
  using LazoPoligonalCerrar = msg::LazoPoligonalCerrar;
  using LazoPoligonalCancelar = msg::LazoPoligonalCancelar;
  using SeleccionarTodo = msg::SeleccionarTodo;
  using ExpandirSeleccion = msg::ExpandirSeleccion;
  using VaritaClick = msg::VaritaClick;
  using TextoClick = msg::TextoClick;
  using PlumaPress = msg::PlumaPress;
  using PlumaArrastrar = msg::PlumaArrastrar;
  using PlumaSoltar = msg::PlumaSoltar;
  using PlumaCerrar = msg::PlumaCerrar;
  using ColorRelleno = msg::ColorRelleno;
  using QuitarRelleno = msg::QuitarRelleno;
  using ColorTrazo = msg::ColorTrazo;
  using QuitarTrazo = msg::QuitarTrazo;
  using AnchoTrazo = msg::AnchoTrazo;
  using GradienteLineal = msg::GradienteLineal;
  using GradienteRadial = msg::GradienteRadial;
  using QuitarGradiente = msg::QuitarGradiente;
  using CiclarRemate = msg::CiclarRemate;
  using CiclarUnion = msg::CiclarUnion;
  using AlternarGuiones = msg::AlternarGuiones;
  using CombinarVectores = msg::CombinarVectores;
  using ClipVectores = msg::ClipVectores;
  using AlternarSnap = msg::AlternarSnap;
  using AlinearCentro = msg::AlinearCentro;
  using AgregarSombra = msg::AgregarSombra;
  using TextoACurvas = msg::TextoACurvas;
  using TextoSobreCapaAbajo = msg::TextoSobreCapaAbajo;
  using BooleanoUnion = msg::BooleanoUnion;
  using BooleanoInterseccion = msg::BooleanoInterseccion;
  using BooleanoResta = msg::BooleanoResta;
  using AlternarBooleanoVivo = msg::AlternarBooleanoVivo;
  using AgregarRectangulo = msg::AgregarRectangulo;
  using AgregarElipse = msg::AgregarElipse;
  using AgregarRectRedondeado = msg::AgregarRectRedondeado;
  using AgregarEstrella = msg::AgregarEstrella;
  using AgregarHexagono = msg::AgregarHexagono;
  using AgregarLinea = msg::AgregarLinea;
  using TextoTecla = msg::TextoTecla;
  using TextoTamano = msg::TextoTamano;
  using TextoListo = msg::TextoListo;
  using ClonPress = msg::ClonPress;
  using ClonArrastrar = msg::ClonArrastrar;
  using ClonSoltar = msg::ClonSoltar;
  using ClonModificador = msg::ClonModificador;
  using LazoPress = msg::LazoPress;
  using LazoArrastrar = msg::LazoArrastrar;
  using LazoSoltar = msg::LazoSoltar;
  using BaldeClick = msg::BaldeClick;
  using PincelPress = msg::PincelPress;
  using PincelArrastrar = msg::PincelArrastrar;
  using PincelSoltar = msg::PincelSoltar;
  using RadioPincel = msg::RadioPincel;
  using DurezaPincel = msg::DurezaPincel;
  using ModoLinea = msg::ModoLinea;
  using CiclarSimetria = msg::CiclarSimetria;
  using DegradePress = msg::DegradePress;
  using DegradeArrastrar = msg::DegradeArrastrar;
  using DegradeSoltar = msg::DegradeSoltar;
  using AgregarMascara = msg::AgregarMascara;
  using MascaraDeSeleccion = msg::MascaraDeSeleccion;
  using InvertirMascara = msg::InvertirMascara;
  using QuitarMascara = msg::QuitarMascara;
  using AplicarMascara = msg::AplicarMascara;
  using AlternarEdicionMascara = msg::AlternarEdicionMascara;
  using GrisPincelMascara = msg::GrisPincelMascara;
  using MenubarOpen = msg::MenubarOpen;
  using MenuCommand = msg::MenuCommand;
  using MenusClose = msg::MenusClose;
  using ContextMenuOpen = msg::ContextMenuOpen;
  using EditMenuAction = msg::EditMenuAction;
  using MenubarNav = msg::MenubarNav;
  using MenubarActivate = msg::MenubarActivate;
  using Tick = msg::Tick;
  using EditMenuStep = msg::EditMenuStep;
  using EditMenuActivate = msg::EditMenuActivate;
  using ToastExpired = msg::ToastExpired;
  using TransformIniciar = msg::TransformIniciar;
  using TransformPress = msg::TransformPress;
  using TransformArrastrar = msg::TransformArrastrar;
  using TransformSoltar = msg::TransformSoltar;
  using TransformConfirmar = msg::TransformConfirmar;
  using TransformCancelar = msg::TransformCancelar;
  using ElegirDiente = msg::ElegirDiente;
  using AlternarSeccion = msg::AlternarSeccion;
  using PanelScroll = msg::PanelScroll;
  using RagSidebar = msg::RagSidebar;

  // A message holding one of the variants. The variant is built in msg.cpp, the one place that
  // instantiates the 147-way union's constructors, copies and destructor; every other unit only
  // calls these.
  template <class T>
    requires(kIndiceMsg<T> < std::variant_size_v<MsgVariante>)
  Msg(T valor) : Msg(Tomar{}, kIndiceMsg<T>, &valor) {}  // NOLINT: implicit, as the variant's own

  // A default Msg therefore holds a SeleccionarCapa with a default-built Uuid, and indice()
  // returns 0.
  Msg();  // the first variant, as the variant's own default
  Msg(const Msg& otro);
  // Being noexcept lets std::vector move Msg values when it grows instead of copying them, and
  // each copy deep-copies every payload.
  Msg(Msg&& otro) noexcept;
  Msg& operator=(const Msg& otro);
  Msg& operator=(Msg&& otro) noexcept;
  ~Msg();

  // The variant's position in the declaration order (the arm that handles it).
  std::size_t indice() const { return index(); }

 private:
  // Private, so only Msg's own constructors can name it. That keeps the type-erased void*
  // constructor out of reach of any other caller.
  struct Tomar {};
  // Moves the variant `indice` out of `*valor`, which holds that variant's type.
  Msg(Tomar, std::size_t indice, void* valor);
};

// The static_assert fails the build as soon as an alternative is added or removed without this
// count being updated.
inline constexpr std::size_t kVariantesMsg = 147;
static_assert(std::variant_size_v<MsgVariante> == kVariantesMsg);

// The variant's name ("Deshacer"), for traces and test messages.
const char* nombre(const Msg& m);

}  // namespace varnel::model
