// Generated names of the message variants, in declaration order.
#include "varnel/msg.h"

#include <array>
#include <utility>

namespace varnel::model {
namespace {
constexpr const char* kNombres[kVariantesMsg] = {
    "SeleccionarCapa",
    "AlternarVisible",
    "CambiarOpacidad",
    "BlendSiguiente",
    "BlendAnterior",
    "SubirCapa",
    "BajarCapa",
    "DuplicarCapa",
    "EliminarCapa",
    "AgregarDerivada",
    "AgregarAjuste",
    "AgruparCapa",
    "VoltearCapa",
    "AlternarClipping",
    "OperacionIa",
    "Recomponer",
    "ExportarImagen",
    "ExportarPsd",
    "ExportarSvg",
    "TrabajoTerminado",
    "Picker",
    "AgregarCapaDesdeArchivo",
    "RenombrarIniciar",
    "RenombrarTecla",
    "RenombrarEntrada",
    "RenombrarConfirmar",
    "RenombrarCancelar",
    "Deshacer",
    "Rehacer",
    "Zoom",
    "Pan",
    "ResetVista",
    "ElegirHerramienta",
    "Cuentagotas",
    "AgregarCapaRelleno",
    "CombinarCapaAbajo",
    "AplanarVisibles",
    "RotarLienzo",
    "RecortarAVisible",
    "AjustarParametro",
    "CurvaPress",
    "CurvaArrastrar",
    "CurvaSoltar",
    "CurvaReset",
    "MarcoPress",
    "MarcoArrastrar",
    "MarcoSoltar",
    "LimpiarSeleccion",
    "RecortarASeleccion",
    "BorrarPixelesSeleccion",
    "RellenarSeleccion",
    "DuplicarSeleccionACapa",
    "Copiar",
    "Cortar",
    "Pegar",
    "MoverSeleccion",
    "InvertirSeleccion",
    "DesvanecerSeleccion",
    "AlternarModoVarita",
    "LazoPoligonalClick",
    "LazoPoligonalCerrar",
    "LazoPoligonalCancelar",
    "SeleccionarTodo",
    "ExpandirSeleccion",
    "VaritaClick",
    "TextoClick",
    "PlumaPress",
    "PlumaArrastrar",
    "PlumaSoltar",
    "PlumaCerrar",
    "ColorRelleno",
    "QuitarRelleno",
    "ColorTrazo",
    "QuitarTrazo",
    "AnchoTrazo",
    "GradienteLineal",
    "GradienteRadial",
    "QuitarGradiente",
    "CiclarRemate",
    "CiclarUnion",
    "AlternarGuiones",
    "CombinarVectores",
    "ClipVectores",
    "AlternarSnap",
    "AlinearCentro",
    "AgregarSombra",
    "TextoACurvas",
    "TextoSobreCapaAbajo",
    "BooleanoUnion",
    "BooleanoInterseccion",
    "BooleanoResta",
    "AlternarBooleanoVivo",
    "AgregarRectangulo",
    "AgregarElipse",
    "AgregarRectRedondeado",
    "AgregarEstrella",
    "AgregarHexagono",
    "AgregarLinea",
    "TextoTecla",
    "TextoTamano",
    "TextoListo",
    "ClonPress",
    "ClonArrastrar",
    "ClonSoltar",
    "ClonModificador",
    "LazoPress",
    "LazoArrastrar",
    "LazoSoltar",
    "BaldeClick",
    "PincelPress",
    "PincelArrastrar",
    "PincelSoltar",
    "RadioPincel",
    "DurezaPincel",
    "ModoLinea",
    "CiclarSimetria",
    "DegradePress",
    "DegradeArrastrar",
    "DegradeSoltar",
    "AgregarMascara",
    "MascaraDeSeleccion",
    "InvertirMascara",
    "QuitarMascara",
    "AplicarMascara",
    "AlternarEdicionMascara",
    "GrisPincelMascara",
    "MenubarOpen",
    "MenuCommand",
    "MenusClose",
    "ContextMenuOpen",
    "EditMenuAction",
    "MenubarNav",
    "MenubarActivate",
    "Tick",
    "EditMenuStep",
    "EditMenuActivate",
    "ToastExpired",
    "TransformIniciar",
    "TransformPress",
    "TransformArrastrar",
    "TransformSoltar",
    "TransformConfirmar",
    "TransformCancelar",
    "ElegirDiente",
    "AlternarSeccion",
    "PanelScroll",
    "RagSidebar",
};
}  // namespace

const char* nombre(const Msg& m) { return kNombres[m.index()]; }

namespace {
// One mover per variant: builds the variant from the value behind the pointer.
template <std::size_t... I>
constexpr auto movedores(std::index_sequence<I...>) {
  using Mover = MsgVariante (*)(void*);
  return std::array<Mover, sizeof...(I)>{[](void* valor) {
    using T = std::variant_alternative_t<I, MsgVariante>;
    return MsgVariante(std::in_place_index<I>, std::move(*static_cast<T*>(valor)));
  }...};
}
constexpr auto kMovedores = movedores(std::make_index_sequence<kVariantesMsg>{});
}  // namespace

Msg::Msg(Tomar, std::size_t indice, void* valor) : MsgVariante(kMovedores[indice](valor)) {}
Msg::Msg() = default;
Msg::Msg(const Msg& otro) = default;
Msg::Msg(Msg&& otro) noexcept = default;
Msg& Msg::operator=(const Msg& otro) = default;
Msg& Msg::operator=(Msg&& otro) noexcept = default;
Msg::~Msg() = default;

}  // namespace varnel::model
