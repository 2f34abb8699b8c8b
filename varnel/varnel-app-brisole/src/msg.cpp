// Generated names of the message variants, in declaration order.
#include "varnel/msg.h"

#include <utility>

#include "msg_variantes.h"

namespace varnel::model {
namespace {
// Indexed by Msg::index(), so entry i must name variant i of MsgVariante. The declared size
// kVariantesMsg makes a list with more entries fail to compile, while a list with fewer would
// compile and leave the trailing entries null.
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

// Reads the name by the active variant's index; the pointer refers to a string literal, so it
// stays valid for the life of the program.
const char* nombre(const Msg& m) { return kNombres[m.index()]; }

namespace {
// Finds the operation table for a variant index. kCortes splits the indices into four ranges, each
// with its own table, and the index is rebased to the start of its range.
const variantes::Operaciones& operaciones(std::size_t indice) {
  using variantes::kCortes;
  using variantes::rango;
  if (indice >= kVariantesMsg) throw std::bad_variant_access();  // a source left valueless by a failed copy
  // Example: index 80 is not below kCortes[2] = 74 but is below kCortes[3] = 111, so it reads
  // entry 80 − 74 = 6 of the third range's table.
  if (indice < kCortes[1]) return rango<kCortes[0], kCortes[1]>()[indice];
  if (indice < kCortes[2]) return rango<kCortes[1], kCortes[2]>()[indice - kCortes[1]];
  if (indice < kCortes[3]) return rango<kCortes[2], kCortes[3]>()[indice - kCortes[2]];
  return rango<kCortes[3], kCortes[4]>()[indice - kCortes[3]];
}
}  // namespace

// Each builds the first variant, then sets the wanted one in its place.
Msg::Msg() = default;
// Constructs holding the first variant, then tomar moves the pointed-to value in with emplace;
// valor must point to an object of variant indice's type.
Msg::Msg(Tomar, std::size_t indice, void* valor) : MsgVariante() { operaciones(indice).tomar(*this, valor); }
// The index is read from the source before anything else, so a source with an out-of-range index
// throws from operaciones and no copy is made.
Msg::Msg(const Msg& otro) : MsgVariante() { operaciones(otro.index()).copiar(*this, otro); }
// The source keeps its variant index and is left holding a moved-from value, because mover
// emplaces from the source's contents rather than swapping.
Msg::Msg(Msg&& otro) noexcept : MsgVariante() { operaciones(otro.index()).mover(*this, otro); }
Msg& Msg::operator=(const Msg& otro) {
  if (this != &otro) {
    // Copies first and only then moves into *this, so a copy that throws leaves *this unchanged.
    Msg copia(otro);
    *this = std::move(copia);
  }
  return *this;
}
Msg& Msg::operator=(Msg&& otro) noexcept {
  // Self-move is skipped because emplace on the destination would destroy the very value it is
  // about to read.
  if (this != &otro) operaciones(otro.index()).mover(*this, otro);
  return *this;
}
Msg::~Msg() = default;

}  // namespace varnel::model
