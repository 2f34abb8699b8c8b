/*
 * Maps keyboard and wheel events to model messages. on_key checks states in a fixed order: the
 * file picker, the open menu bar, the edit menu, text editing and renaming. It then checks Enter
 * and Escape for a transform or polygonal lasso, the Alt and Shift keys, and the picker shortcut,
 * and finally falls back to hotkey_a_msg. hotkey_a_msg sends named keys to teclas_con_nombre and
 * sorts single-byte character keys by modifier, with layer actions requiring an active layer.
 * aplicar_picker applies picker messages to a copy of the model and returns it.
 */
#include "varnel/teclas.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <variant>

#include "brisole_module_file_picker/file_picker.h"
#include "varnel/historial.h"
#include "varnel/menus.h"
#include "varnel/ops/capas.h"

namespace varnel::hotkeys {

namespace {

using brisole_entrada::KeyEvent;
using brisole_entrada::NamedKey;
using model::Herramienta;
using model::Msg;

// The number of menus in the menu bar (Archivo to Ayuda).
constexpr std::size_t kMenus = 5;

// A press, not a release, of the given named key.
bool presion(const KeyEvent& e, NamedKey k) { return !e.released && e.key.is(k); }

// A character key of exactly one byte.
bool un_caracter(const KeyEvent& e) { return e.key.is_character() && e.key.text.size() == 1; }

// Lowercases only ASCII A to Z, so letter hotkeys match with or without Shift. It reads text[0],
// so callers check un_caracter first.
char plegado(const KeyEvent& e) {
  const char c = e.key.text[0];
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Enter in the pen tool and Escape with a selection or marquee drag work even with no active
// layer; the rest need one. Delete or Backspace removes the layer when nothing is selected, fills
// the selection with Shift, and otherwise erases its pixels; with Ctrl they do nothing. Arrows
// move a selection 1 pixel, or 10 with Shift.
std::optional<Msg> teclas_con_nombre(const model::Model& m, const KeyEvent& e) {
  const auto& mod = e.modifiers;
  if (e.key.is(NamedKey::Enter) && m.herramienta == Herramienta::Pluma) return Msg::PlumaCerrar{};
  if (e.key.is(NamedKey::Escape) && !mod.ctrl && !mod.alt && (m.seleccion || m.marco_arrastre.activo))
    return Msg::LimpiarSeleccion{};
  if (!m.capa_activa) return std::nullopt;
  const auto activa = *m.capa_activa;
  const bool sel = m.seleccion.has_value();
  if (e.key.is(NamedKey::Backspace) || e.key.is(NamedKey::Delete)) {
    if (mod.ctrl) return std::nullopt;
    if (!sel) return Msg::EliminarCapa{activa};
    if (mod.shift) return Msg::RellenarSeleccion{};
    return Msg::BorrarPixelesSeleccion{};
  }
  const std::int32_t s = mod.shift ? 10 : 1;
  if (sel) {
    if (e.key.is(NamedKey::ArrowUp)) return Msg::MoverSeleccion{0, -s};
    if (e.key.is(NamedKey::ArrowDown)) return Msg::MoverSeleccion{0, s};
    if (e.key.is(NamedKey::ArrowLeft)) return Msg::MoverSeleccion{-s, 0};
    if (e.key.is(NamedKey::ArrowRight)) return Msg::MoverSeleccion{s, 0};
  }
  if (e.key.is(NamedKey::F2)) return Msg::RenombrarIniciar{activa};
  return std::nullopt;
}

std::optional<Herramienta> herramienta_de(const KeyEvent& e) {
  // Uppercase L is tested before folding, so Shift+L picks the polygonal lasso while l picks the
  // lasso.
  if (e.key.text == "L") return Herramienta::LazoPoligonal;
  switch (plegado(e)) {
    case 'm': return Herramienta::Mover;
    case 'i': return Herramienta::Cuentagotas;
    case 'r': return Herramienta::Marco;
    case 'g': return Herramienta::Balde;
    case 'p': return Herramienta::Pincel;
    case 'e': return Herramienta::Borrador;
    case 'd': return Herramienta::Degrade;
    case 'w': return Herramienta::Varita;
    case 'l': return Herramienta::Lazo;
    case 't': return Herramienta::Texto;
    case 'c': return Herramienta::Clonar;
    case 'j': return Herramienta::Sanar;
    case 'n': return Herramienta::Pluma;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Msg> hotkey_a_msg(const model::Model& m, const KeyEvent& e) {
  if (e.released) return std::nullopt;
  if (!e.key.is_character()) return teclas_con_nombre(m, e);
  const auto& mod = e.modifiers;
  // Multi-byte characters are ignored.
  if (!un_caracter(e)) return std::nullopt;
  const char k = plegado(e);
  if (mod.ctrl && mod.shift) {
    if (k == 'e') return Msg::AplanarVisibles{};
    if (k == 'z') return Msg::Rehacer{};
    // Ctrl+Shift+S and Ctrl+S differ only in the first export value, 2 versus 0.
    if (k == 's') return Msg::ExportarImagen{2, 90};
    return std::nullopt;
  }
  if (mod.ctrl) {
    if (k == 'a') return Msg::SeleccionarTodo{};
    if (k == 's') return Msg::ExportarImagen{0, 90};
    if (k == 't') return Msg::TransformIniciar{};
    if (k == 'y') return Msg::Rehacer{};
    if (k == 'z') return Msg::Deshacer{};
  } else if (!mod.alt) {
    // This branch also takes Shift-held keys. A Ctrl key that matched nothing above falls through
    // to the layer actions below.
    if (e.key.text == "0") return Msg::ResetVista{};
    // The keys the Ver menu shows beside "Acercar" and "Alejar" do what those rows do.
    if (e.key.text == "+") return mensaje_de_comando(m, "view.zoom_in");
    if (e.key.text == "-") return mensaje_de_comando(m, "view.zoom_out");
    // Tool keys are tested before the layer keys, so letters such as e or c pick a tool and never
    // reach the Ctrl-free layer actions.
    if (auto h = herramienta_de(e)) return Msg::ElegirHerramienta{*h};
    if (k == 's') return Msg::CiclarSimetria{};
  }
  if (!m.capa_activa) return std::nullopt;
  const auto activa = *m.capa_activa;
  const bool sel = m.seleccion.has_value();
  if (mod.ctrl) {
    switch (k) {
      case 'c': return sel ? std::optional<Msg>(Msg::Copiar{}) : std::nullopt;
      case 'd': return Msg::DuplicarCapa{activa};
      case 'e': return Msg::CombinarCapaAbajo{activa};
      case 'j': return sel ? std::optional<Msg>(Msg::DuplicarSeleccionACapa{}) : std::nullopt;
      case 'v': return m.portapapeles ? std::optional<Msg>(Msg::Pegar{}) : std::nullopt;
      case 'x': return sel ? std::optional<Msg>(Msg::Cortar{}) : std::nullopt;
      default: return std::nullopt;
    }
  }
  // Alt with a character does nothing.
  if (mod.alt) return std::nullopt;
  const bool pinta = m.herramienta == Herramienta::Pincel || m.herramienta == Herramienta::Borrador;
  const std::string& t = e.key.text;
  // b steps the blend mode forward; Shift+B steps it back.
  if (k == 'b') return mod.shift ? Msg(Msg::BlendAnterior{activa}) : Msg(Msg::BlendSiguiente{activa});
  if (k == 'v') return Msg::AlternarVisible{activa};
  // Brackets change the brush radius with the brush or eraser, and otherwise change the layer's
  // opacity by 0.1. Braces change the hardness only with those two tools.
  if (t == "[") return pinta ? Msg(Msg::RadioPincel{-1}) : Msg(Msg::CambiarOpacidad{activa, -0.1f});
  if (t == "]") return pinta ? Msg(Msg::RadioPincel{1}) : Msg(Msg::CambiarOpacidad{activa, 0.1f});
  if (t == "{" && pinta) return Msg::DurezaPincel{-0.1f};
  if (t == "}" && pinta) return Msg::DurezaPincel{0.1f};
  return std::nullopt;
}

std::optional<Msg> on_key(const model::Model& m, const KeyEvent& e) {
  if (m.picker) {
    auto r = brisole_module_file_picker::on_key(e);
    if (!r) return std::nullopt;
    return Msg::Picker{std::move(*r)};
  }
  if (m.menubar_abierto) {
    if (e.released) return std::nullopt;
    const std::size_t i = *m.menubar_abierto;
    if (e.key.is(NamedKey::Enter)) return Msg::MenubarActivate{};
    if (e.key.is(NamedKey::Escape)) return Msg::MenusClose{};
    if (e.key.is(NamedKey::ArrowUp)) return Msg::MenubarNav{-1};
    if (e.key.is(NamedKey::ArrowDown)) return Msg::MenubarNav{1};
    // Left and right wrap around the kMenus menus: from menu 0, left opens menu 4.
    if (e.key.is(NamedKey::ArrowLeft)) return Msg::MenubarOpen{(i + kMenus - 1) % kMenus};
    if (e.key.is(NamedKey::ArrowRight)) return Msg::MenubarOpen{(i + 1) % kMenus};
    return std::nullopt;
  }
  if (m.menu_edicion) {
    if (e.released) return std::nullopt;
    if (e.key.is(NamedKey::Enter)) return Msg::EditMenuActivate{};
    if (e.key.is(NamedKey::Escape)) return Msg::MenusClose{};
    if (e.key.is(NamedKey::ArrowUp)) return Msg::EditMenuStep{-1};
    if (e.key.is(NamedKey::ArrowDown)) return Msg::EditMenuStep{1};
    return std::nullopt;
  }
  // While text is being edited, every event, releases included, goes to the text, except a press
  // of Enter or Escape, which finishes it.
  if (m.texto_editando) {
    if (presion(e, NamedKey::Enter) || presion(e, NamedKey::Escape)) return Msg::TextoListo{};
    return Msg::TextoTecla{e};
  }
  if (m.renombrando) {
    if (presion(e, NamedKey::Escape)) return Msg::RenombrarCancelar{};
    if (presion(e, NamedKey::Enter)) return Msg::RenombrarConfirmar{};
    return Msg::RenombrarTecla{e};
  }
  // Only presses of non-character keys can confirm or cancel a transform or polygonal lasso;
  // otherwise they fall through to the later checks.
  const bool nombrada = !e.released && !e.key.is_character();
  // A transform at rest between drags is still in progress.
  if (m.transform && nombrada) {
    if (e.key.is(NamedKey::Escape)) return Msg::TransformCancelar{};
    if (e.key.is(NamedKey::Enter)) return Msg::TransformConfirmar{};
  }
  if (m.lazo_poligonal && nombrada) {
    if (e.key.is(NamedKey::Escape)) return Msg::LazoPoligonalCancelar{};
    if (e.key.is(NamedKey::Enter)) return Msg::LazoPoligonalCerrar{};
  }
  // Both press and release of Alt and Shift are sent, so the model can follow whether they are
  // held.
  if (e.key.is(NamedKey::Alt)) return Msg::ClonModificador{!e.released};
  if (e.key.is(NamedKey::Shift)) return Msg::ModoLinea{!e.released};
  if (brisole_module_file_picker::open_shortcut(e))
    return Msg::Picker{model::PickerMsg{brisole_module_file_picker::Open{}}};
  return hotkey_a_msg(m, e);
}

// Zooms only when the pointer is inside the rectangle, edges included. The factor is 1.1 to the
// power -dy, so dy = -1 zooms in by 1.1 and dy = 2 zooms out to about 0.83.
std::optional<Msg> rueda(const std::optional<viewport::Rect>& r, float dy, float x, float y) {
  if (!r) return std::nullopt;
  if (!(r->x <= x && x <= r->x + r->w && r->y <= y && y <= r->y + r->h)) return std::nullopt;
  return Msg::Zoom{model::AnclaZoom{r->x, r->y, r->w, r->h, x, y}, std::pow(1.1f, -dy)};
}

// With no picker open, only an Open message acts, creating the picker over the model's images.
// With a picker open, Cancelled closes it, and Picked closes it and adds the file as a layer,
// pushing a snapshot only if the add succeeds. Other results leave it open.
model::Model aplicar_picker(model::Model m, model::PickerMsg msg) {
  namespace fp = brisole_module_file_picker;
  if (!m.picker) {
    if (std::holds_alternative<fp::Open>(msg.msg)) {
      m.picker = fp::PickerState::new_(m.imagenes, m.raiz);
      m.estado = "picker · " + std::to_string(m.imagenes.size()) + " imágenes · ↓↑ navega · Enter agrega · Esc cierra";
    }
    return m;
  }
  auto salida = fp::apply(*m.picker, msg, m.imagenes, m.raiz);
  if (std::holds_alternative<fp::Cancelled>(salida)) {
    m.picker.reset();
    m.estado = "listo";
  } else if (auto* elegido = std::get_if<fp::Picked>(&salida)) {
    m.picker.reset();
    if (ops::capas::agregar_capa_desde_archivo(m, elegido->path)) historial::pushear_snapshot(m, std::nullopt);
  }
  return m;
}

}  // namespace varnel::hotkeys
