// Interface arms of the central update: the in-place layer rename and the
// edit menu of its field, the file picker, the sidebar teeth, their accordion
// sections and the panel's scroll offset. They keep interface state; only a
// confirmed rename or a picked file sends a command.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brazos.h"
#include "brisole_widget_accordion/accordion.h"
#include "brisole_widget_edit_menu/edit_menu.h"
#include "brisole_widget_scroll/scroll.h"
#include "brisole_widget_text_editor_core/clipboard.h"
#include "varnel/historial.h"
#include "varnel/teclas.h"
#include "varnel/view/ops_panel.h"

namespace varnel::update::detalle {

namespace carga = varnel_core::comando::carga;
namespace edit_menu = brisole_widget_edit_menu;

model::Clipboard& portapapeles_texto(model::Model& m) {
  if (!m.portapapeles_sistema)
    m.portapapeles_sistema = std::make_shared<brisole_widget_text_editor_core::clipboard::MemClipboard>();
  return *m.portapapeles_sistema;
}

namespace {

edit_menu::EditFlags banderas(const model::TextInputState& campo) {
  return edit_menu::EditFlags::from_editor(campo.editor, campo.is_masked);
}

bool diente_valido(model::Diente d) { return model::indice(d) < model::kDientes; }

}  // namespace

// ---- Edit menu of the rename field ----

void brazo(Contexto& c, Msg::EditMenuAction&& x) {
  c.m.menu_edicion.reset();
  c.m.menu_edicion_item = -1;
  if (!c.m.renombrando) return;
  edit_menu::apply(c.m.renombrando->campo.editor, x.accion, portapapeles_texto(c.m));
}

void brazo(Contexto& c, Msg::EditMenuStep&& x) {
  if (!c.m.renombrando) return;
  c.m.menu_edicion_item = edit_menu::edit_menu_step(banderas(c.m.renombrando->campo), c.m.menu_edicion_item, x.paso);
}

void brazo(Contexto& c, Msg::EditMenuActivate&&) {
  if (!c.m.renombrando || c.m.menu_edicion_item < 0) return;
  const auto accion = edit_menu::edit_menu_action_at(banderas(c.m.renombrando->campo),
                                                     static_cast<std::size_t>(c.m.menu_edicion_item));
  if (accion) brazo(c, Msg::EditMenuAction{*accion});
}

// ---- File picker ----

void brazo(Contexto& c, Msg::Picker&& x) { c.m = hotkeys::aplicar_picker(std::move(c.m), std::move(x.msg)); }

// ---- Sidebar and panel ----

void brazo(Contexto& c, Msg::ElegirDiente&& x) {
  if (!diente_valido(x.diente)) return;
  c.m.diente_abierto = c.m.diente_abierto == model::id(x.diente) ? model::kSinDiente : model::id(x.diente);
}

// Several sections may stay open; a section the tooth does not have is ignored,
// so a tooth's mask never holds bits at or above its section count.
void brazo(Contexto& c, Msg::AlternarSeccion&& x) {
  if (!diente_valido(x.diente) || x.seccion >= model::secciones(x.diente)) return;
  auto& mascara = c.m.secciones_abiertas[model::indice(x.diente)];
  const auto abiertas = model::abiertas(x.diente, mascara);
  std::uint16_t nueva = 0;
  for (std::size_t i : brisole_widget_accordion::alternar(abiertas, x.seccion, true))
    nueva = static_cast<std::uint16_t>(nueva | (1u << (i % 16)));
  mascara = nueva;
}

// A non-finite amount is dropped: it would stick in the offset for good.
void brazo(Contexto& c, Msg::PanelScroll&& x) {
  if (c.m.diente_abierto >= model::kDientes || !std::isfinite(x.delta)) return;
  const float alto = view::ops_panel::alto_del_panel(c.m, static_cast<model::Diente>(c.m.diente_abierto));
  c.m.scroll_panel = brisole_widget_scroll::clamp_offset(c.m.scroll_panel + x.delta, alto, view::ops_panel::kAltoVisor);
}

void brazo(Contexto& c, Msg::RagSidebar&& x) { c.m.rag.update(x.msg); }

}  // namespace varnel::update::detalle
