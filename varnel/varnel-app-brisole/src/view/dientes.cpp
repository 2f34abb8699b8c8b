/*
 * Builds the right-hand rail sidebar: one icon tooth per Diente, a style derived from the theme,
 * widget state taken from the model, and the content panel for whichever tooth is open. Messages
 * from the sidebar widget pass through mapear: tooth selection becomes ElegirDiente, and
 * everything else is forwarded as RagSidebar for the editor to handle. The open tooth in the model
 * overrides whatever the widget state holds. A separate overlay shows the options card above
 * everything while it is open.
 */
#include "varnel/view/dientes.h"

#include <utility>

#include "brisole_widget_scroll/scroll.h"
#include "comun.h"
#include "varnel/view/capas.h"
#include "varnel/view/ops_panel.h"

namespace varnel::view::dientes {

namespace bc = brisole_compositor;
namespace rs = brisole_widget_rag_sidebar;
using brisole_icons::Icon;
using model::Diente;

Icon icono(Diente d) {
  // One icon per tooth, indexed by model::indice, so the entries follow that index order.
  static constexpr Icon kIconos[model::kDientes] = {
      Icon::layers, Icon::move, Icon::marquee, Icon::brush, Icon::pen,
      Icon::equalizer, Icon::palette, Icon::sparkle, Icon::save,
  };
  return kIconos[model::indice(d)];
}

std::vector<rs::unified::RagTooth> dientes() {
  std::vector<rs::unified::RagTooth> out;
  out.reserve(model::kDientes);
  for (std::size_t i = 0; i < model::kDientes; ++i) {
    const Diente d = static_cast<Diente>(i);
    const Icon ic = icono(d);
    // Each tooth's id is its index i, which lets mapear turn a selected id back into a Diente with
    // a plain cast.
    rs::unified::RagTooth t = rs::unified::RagTooth::new_(
        i, model::etiqueta(d), [ic](float, bc::Color color) { return brisole_icons::icon_view(ic, color, 1.6f); });
    // Draws a separator on the rail just before the Locales tooth.
    t.separator_before = d == Diente::Locales;
    out.push_back(std::move(t));
  }
  return out;
}

// The model's diente_abierto decides which tooth shows as open. Any value of kDientes or above
// means none is open, so both open and last are cleared.
RagSidebarState estado_widget(const model::Model& m) {
  RagSidebarState s = m.rag;
  if (m.diente_abierto < model::kDientes) {
    s.open = m.diente_abierto;
    s.last = m.diente_abierto;
  } else {
    s.open.reset();
    s.last.reset();
  }
  return s;
}

model::Msg mapear(const RagSidebarMsg& msg) {
  if (const auto* sel = std::get_if<rs::state::msg::Select>(&msg)) {
    // A selected id outside the tooth range changes nothing in the model and only asks for a
    // recompose.
    if (sel->id < model::kDientes) return model::Msg::ElegirDiente{static_cast<Diente>(sel->id)};
    return model::Msg::Recomponer{};
  }
  return model::Msg::RagSidebar{msg};
}

rs::unified::RagSidebarStyle estilo(const Theme& t) {
  rs::unified::RagSidebarStyle s;
  // Gloss, its timing and glass blur are switched off, so the rail is drawn flat in theme colours.
  s.gloss = false;
  s.gloss_time = 0.0;
  s.rail_bg = t.surface_alt;
  s.tooth_active_bg = t.selection;
  s.tooth_hover = t.hover;
  s.accent = t.accent;
  s.idle = t.text_muted;
  s.tooth_idle_bg.reset();
  s.glass_blur = 0.0f;
  s.panel_bg = t.surface;
  s.bar_bg = t.surface_alt;
  s.field_bg = t.field;
  s.field_bg_active = t.field_focus;
  s.button_bg = t.control;
  s.hover = t.control_hover;
  s.button_bg_open = t.selection;
  s.text = t.text;
  s.muted = t.text_muted;
  s.border = t.border;
  s.highlight = t.accent;
  s.segmented = {t.control, t.surface, t.text, t.text_muted, t.hover};
  return s;
}

// An out-of-range open tooth yields an empty view. Capas returns its own panel as is. Locales, Ia
// and Salida show their section without scrolling, and every other tooth is wrapped in a vertical
// scroll of height kAltoVisor.
View contenido(const Theme& t, const model::Model& m) {
  if (m.diente_abierto >= model::kDientes) return View::new_();
  const Diente d = static_cast<Diente>(m.diente_abierto);
  if (d == Diente::Capas) return capas::panel_capas(t, m);
  View cuerpo = [&] {
    if (d == Diente::Locales || d == Diente::Ia || d == Diente::Salida) return ops_panel::seccion_view(t, m, d, 0);
    const float alto = ops_panel::alto_del_panel(m, d);
    // The stored scroll offset is clamped against this panel's height, so an offset kept from a
    // taller panel cannot scroll past the end of a shorter one.
    const float offset = brisole_widget_scroll::clamp_offset(m.scroll_panel, alto, kAltoVisor);
    return brisole_widget_scroll::scroll_y(offset, alto, kAltoVisor, ops_panel::panel_diente(t, m, d),
                                           brisole_widget_scroll::ScrollPalette::default_(),
                                           [](float delta) { return model::Msg(model::Msg::PanelScroll{delta}); });
  }();
  return View::column()
      .width(bc::percent(1.0f))
      .height(bc::percent(1.0f))
      .padding(6, 6, 4, 4)
      .background(t.surface)
      .children(std::move(cuerpo));
}

View sidebar_derecho(const Theme& t, const model::Model& m) {
  // The content and teeth are rebuilt on every call from the current model; the rail is 44 pixels
  // wide.
  rs::unified::RagSidebarSpec barra{
      .content = contenido(t, m),
      .header_extra = std::nullopt,
      .teeth = dientes(),
      .extra_gum = std::nullopt,
      .on_msg = [](const RagSidebarMsg& msg) { return bc::Msg(mapear(msg)); },
      .halo_phase = 0.0,
      .on_rail_release = {},
      .on_tooth_release = {},
      .rail_width = 44.0f,
      .attention = false,
  };
  return rs::unified::rag_sidebar_view(estado_widget(m), std::move(barra), true, estilo(t));
}

// Returns nothing unless the options card is open. The card is pinned by absolute insets near the
// top-right. A full-size transparent backdrop is placed beside it, and clicking the backdrop
// toggles the options closed.
std::optional<View> control_sidebar_overlay(const Theme& t, const model::Model& m) {
  if (!m.rag.options_open) return std::nullopt;
  // Card messages skip mapear and are wrapped directly as RagSidebar.
  const rs::unified::MsgFn a_editor = [](const RagSidebarMsg& msg) {
    return bc::Msg(model::Msg(model::Msg::RagSidebar{msg}));
  };
  View tarjeta = rs::unified::rag_multiselect_view(m.rag, kGruposOpciones, a_editor, estilo(t));
  View soporte = View::new_().inset(bc::auto_len, 52, 48, bc::auto_len).children(std::move(tarjeta));
  soporte.style().position = bc::Position::Absolute;
  // A click anywhere outside the card closes it.
  View fondo = View::new_()
                   .inset(0, 0, 0, 0)
                   .width(bc::percent(1.0f))
                   .height(bc::percent(1.0f))
                   .on_click(comun::mensaje(model::Msg::RagSidebar{rs::state::msg::ToggleOptions{}}));
  fondo.style().position = bc::Position::Absolute;
  return View::row()
      .width(bc::percent(1.0f))
      .height(bc::percent(1.0f))
      .children(std::move(fondo), std::move(soporte));
}

}  // namespace varnel::view::dientes
