/*
 * Builds the small view pieces the operations panel is made from: icon buttons, stepper rows,
 * notes, wrapped button rows and the padded column body. Two tables drive the tool buttons. One is
 * indexed by each tool's enum value and gives its tooth and shortcut key. The other fixes the
 * order in which tools are shown. botones_herramientas walks the display order, keeps the tools of
 * one tooth and turns each into a button that sends the choose-tool message.
 */
#include "varnel/view/ops_panel.h"

#include <array>
#include <fmt/format.h>

#include "brisole_icons/icons.h"
#include "comun.h"
#include "varnel/view/capas.h"

namespace varnel::view::ops_panel {

namespace bc = brisole_compositor;
using comun::centrar_ambos;
using comun::centrar_cruz;
using comun::sin_encoger;
using model::Diente;
using model::Herramienta;

namespace {

// Fixed 18×18 cell that will not shrink, holding the icon drawn in the given colour with a stroke
// width of 1.6.
bc::View caja_icono(Icon icon, const Color& color) {
  return sin_encoger(bc::View::new_().width(18).height(18)).children(brisole_icons::icon_view(icon, color, 1.6f));
}

// One row of the per-tool table: the tooth whose panel lists the tool and the key shown in its
// tooltip.
struct DatosHerramienta {
  Diente diente;
  std::string_view tecla;
};

// By tool index.
constexpr std::array<DatosHerramienta, model::kHerramientas> kHerramientas = {{
    {Diente::Lienzo, "m"},
    {Diente::Pintura, "i"},
    {Diente::Seleccion, "r"},
    {Diente::Pintura, "g"},
    {Diente::Pintura, "p"},
    {Diente::Pintura, "e"},
    {Diente::Pintura, "d"},
    {Diente::Seleccion, "w"},
    {Diente::Seleccion, "l"},
    {Diente::Seleccion, "L"},
    {Diente::Formas, "t"},
    {Diente::Pintura, "c"},
    {Diente::Pintura, "j"},
    {Diente::Formas, "n"},
}};

// Display order of the tool buttons, independent of the enum order used to index kHerramientas;
// each tooth's row shows its tools in this order.
constexpr std::array<Herramienta, model::kHerramientas> kOrden = {
    Herramienta::Mover,  Herramienta::Marco,   Herramienta::Varita, Herramienta::Lazo,
    Herramienta::LazoPoligonal, Herramienta::Pincel, Herramienta::Borrador, Herramienta::Balde,
    Herramienta::Degrade, Herramienta::Clonar, Herramienta::Sanar,  Herramienta::Cuentagotas,
    Herramienta::Texto,  Herramienta::Pluma,
};

}  // namespace

// The colour has a fixed priority: a disabled button is always muted, even when active; otherwise
// active takes the accent and idle takes plain text.
View boton(const Theme& t, Icon icon, std::string_view label, bool activo, bool habilitado, Msg msg) {
  const Color tinta = !habilitado ? t.text_muted : activo ? t.accent : t.text;
  View caja = centrar_ambos(sin_encoger(bc::View::new_().width(30).height(30).margin(1, 1, 1, 1).radius(6)))
                  .tooltip(std::string(label))
                  .children(caja_icono(icon, tinta));
  // Active buttons also get the selection background, so the state shows even without colour cues.
  if (activo) caja = std::move(caja).background(t.selection);
  // Only an enabled button gets hover feedback, a pointer cursor and the click message, so a
  // disabled one keeps its tooltip but sends nothing.
  if (habilitado) {
    caja = std::move(caja).hover_background(t.surface_alt).cursor(bc::CursorKind::Pointer).on_click(std::move(msg));
  }
  return caja;
}

// A row with an icon cell followed by one mini button per (text, message) pair; habilitado only
// picks the icon's colour here.
View fila_pasos(const Theme& t, Icon icon, std::string_view label, std::vector<std::pair<std::string, Msg>> pasos,
                bool habilitado) {
  std::vector<View> hijos;
  // One slot for the icon plus one per step.
  hijos.reserve(pasos.size() + 1);
  hijos.push_back(centrar_ambos(sin_encoger(bc::View::new_().width(30).height(30)))
                      .tooltip(std::string(label))
                      .children(caja_icono(icon, habilitado ? t.text : t.text_muted)));
  const brisole_widget_button::ButtonPalette paleta = paleta_boton(t);
  for (auto& [texto, msg] : pasos) hijos.push_back(capas::mini_btn(texto, std::move(msg), paleta));
  return centrar_cruz(bc::View::row().width(bc::percent(1.0f)).height(34)).children(std::move(hijos));
}

View nota(const Theme& t, std::string_view texto) {
  return bc::View::new_()
      .width(bc::percent(1.0f))
      .height(18)
      .padding(2, 2, 4, 0)
      .text_aligned(std::string(texto), 10.5f, t.text_muted, 0);
}

// Gives a single control a full-width row of fixed height 32, so stacked controls line up.
View envolver_fila(View fila) {
  return bc::View::new_().width(bc::percent(1.0f)).height(32).padding(0, 0, 3, 0).children(std::move(fila));
}

View cuerpo(std::vector<View> filas) {
  return bc::View::column().width(bc::percent(1.0f)).padding(4, 4, 2, 6).children(std::move(filas));
}

View fila_botones(std::vector<View> botones) {
  // Wrapping lets a tooth's buttons flow onto further lines when the panel is narrower than the
  // row.
  View fila = centrar_cruz(bc::View::row().width(bc::percent(1.0f)));
  fila.style().flex_wrap = bc::FlexWrap::Wrap;
  return std::move(fila).children(std::move(botones));
}

// Both lookups index the table by the tool's enum value, so h must be below model::kHerramientas
// and the table rows must follow the enum order.
Diente diente_de(Herramienta h) { return kHerramientas[static_cast<std::size_t>(h)].diente; }
std::string_view tecla_de(Herramienta h) { return kHerramientas[static_cast<std::size_t>(h)].tecla; }

std::vector<View> botones_herramientas(const Theme& t, const model::Model& m, Diente diente) {
  std::vector<View> out;
  // Only a capacity hint; the vector grows if a tooth has more tools.
  out.reserve(4);
  for (Herramienta h : kOrden) {
    if (diente_de(h) != diente) continue;
    const auto i = static_cast<std::uint8_t>(h);
    // The icon is the tool's enum value plus a fixed offset, e.g. value 3 gives Icon(74). The
    // tooltip reads "label · key", and the button counts as active when the model's current tool
    // is h.
    out.push_back(boton(t, Icon(static_cast<std::uint8_t>(71 + i)),
                        fmt::format("{} · {}", model::etiqueta(h), tecla_de(h)), m.herramienta == h, true,
                        comun::mensaje(model::msg::ElegirHerramienta{h})));
  }
  return out;
}

}  // namespace varnel::view::ops_panel
