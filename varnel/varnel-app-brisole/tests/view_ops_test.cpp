/*
 * Tests the theme and the small building blocks of the operations panel: the dark theme's sixteen
 * colour slots and the palettes cut from them, the icon button across enabled and active states,
 * the stepper row, simple rows and wrappers, and the tool buttons listed for each tooth. Views are
 * inspected through the compositor testkit; icon colours are read by painting the icon at child 0
 * of child 0 and taking the first command's colour, so those checks rely on that nesting.
 */
#include <gtest/gtest.h>

#include <string>

#include "varnel/view/capas.h"
#include "varnel/view/ops_panel.h"
#include "varnel/view/tema.h"
#include "view_kit.h"

namespace {

using namespace view_kit;
namespace ops = varnel::view::ops_panel;
namespace model = varnel::model;
using varnel::view::Theme;
using varnel::view::dark_theme;

// One theme shared by all tests; building it again gives an equal value.
const Theme kT = dark_theme();

// The colour the icon inside a button is stroked with.
scene::Color tinta_icono(const bc::View& caja) {
  // Paints the icon into an 18 × 18 box and takes the first recorded colour; when nothing paints,
  // the expectation fails and a default colour is returned.
  const bc::View& icono = caja.children().at(0).children().at(0);
  const auto r = tk::record_painter(icono, {0, 0, 18, 18});
  EXPECT_FALSE(r.empty());
  return r.empty() ? scene::Color{} : *r.front().color;
}

TEST(Tema, DarkIsTheSixteenSlotTable) {
  const Theme t = dark_theme();
  EXPECT_EQ(t.name, "Dark");
  // Listed in the same order as the slots array below, each compared as an opaque rgba8 colour.
  const std::array<std::array<int, 3>, 16> esperado = {{{14, 16, 22},   {22, 26, 36},    {18, 22, 30},
                                                        {16, 20, 28},   {20, 26, 38},    {36, 42, 56},
                                                        {54, 64, 86},   {58, 78, 128},   {36, 44, 60},
                                                        {214, 222, 232}, {140, 152, 170}, {95, 105, 122},
                                                        {220, 110, 110}, {46, 54, 70},    {110, 140, 220},
                                                        {110, 140, 220}}};
  const std::array<scene::Color, 16> slots = {t.background, t.surface, t.surface_alt, t.field,
                                              t.field_focus, t.control, t.control_hover, t.selection,
                                              t.hover,      t.text,    t.text_muted,  t.text_faint,
                                              t.danger,     t.border,  t.focus,       t.accent};
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(slots[i], rgba(esperado[i][0], esperado[i][1], esperado[i][2]));
  }
  // A fresh dark_theme() equals this one, so tests may compare against either.
  EXPECT_EQ(dark_theme(), t);
}

TEST(Tema, PalettesAreCutInFieldOrder) {
  // Each palette colour comes from one theme slot; sizes are fixed numbers, the opacity slider
  // having no label column (width 0) and narrower value and track columns.
  const auto a = varnel::view::paleta_acordeon(kT);
  EXPECT_EQ(a.header_bg, kT.surface_alt);
  EXPECT_EQ(a.header_hover, kT.hover);
  EXPECT_EQ(a.body_bg, kT.surface);
  EXPECT_EQ(a.text, kT.text);
  EXPECT_EQ(a.muted, kT.text_muted);
  EXPECT_EQ(a.text_disabled, kT.text_faint);
  EXPECT_EQ(a.border, kT.border);

  const auto b = varnel::view::paleta_boton(kT);
  EXPECT_EQ(b.bg, kT.control);
  EXPECT_EQ(b.hover, kT.control_hover);
  EXPECT_EQ(b.text, kT.text);
  EXPECT_EQ(b.radius, 5.0);

  const auto s = varnel::view::paleta_slider(kT);
  EXPECT_EQ(s.track, kT.control);
  EXPECT_EQ(s.fill, kT.accent);
  EXPECT_EQ(s.track_hover, kT.control_hover);
  EXPECT_EQ(s.label_color, kT.text_muted);
  EXPECT_EQ(s.value_color, kT.text);
  EXPECT_EQ(s.radius, 5.0);
  EXPECT_EQ((std::array{s.row_height, s.label_width, s.value_width, s.track_width, s.track_height}),
            (std::array{26.0f, 80.0f, 50.0f, 140.0f, 12.0f}));
  const auto o = varnel::view::paleta_slider_opacidad(kT);
  EXPECT_EQ(o.track, kT.control);
  EXPECT_EQ((std::array{o.row_height, o.label_width, o.value_width, o.track_width, o.track_height}),
            (std::array{24.0f, 0.0f, 36.0f, 56.0f, 12.0f}));

  const auto c = varnel::view::paleta_campo(kT);
  EXPECT_EQ((std::array{c.background, c.background_focused, c.border, c.border_focused, c.text, c.placeholder,
                        c.caret, c.selection}),
            (std::array{kT.field, kT.field_focus, kT.border, kT.focus, kT.text, kT.text_faint, kT.text,
                        kT.selection}));
  EXPECT_EQ(c.shadow_blur, 4.0);
  EXPECT_EQ(c.shadow_alpha, 44);
  EXPECT_EQ(c.shadow_offset_y, 1.5);
  EXPECT_EQ(c.radius, 8.0f);
  EXPECT_TRUE(c.show_caret);
  EXPECT_TRUE(c.relief);
}

TEST(Boton, EnabledActiveMatrix) {
  struct Caso {
    bool activo, habilitado;
    std::optional<scene::Color> fondo;
    scene::Color icono;
  };
  // Background is the selection colour exactly when active; the icon is accent only when active
  // and enabled, and muted whenever disabled whatever the active flag.
  const std::vector<Caso> casos = {
      {false, true, std::nullopt, kT.text},
      {true, true, kT.selection, kT.accent},
      {false, false, std::nullopt, kT.text_muted},
      {true, false, kT.selection, kT.text_muted},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.activo) + std::to_string(c.habilitado));
    const bc::View b = ops::boton(kT, brisole_icons::Icon::trash, "Borrar", c.activo, c.habilitado,
                                  model::Msg(model::msg::Copiar{}));
    EXPECT_EQ(tk::width_px(b), 30.0f);
    EXPECT_EQ(tk::height_px(b), 30.0f);
    EXPECT_EQ(b.radius(), 6.0);
    EXPECT_EQ(b.style().flex_shrink, 0.0f);
    EXPECT_EQ(tk::tooltip_of(b), "Borrar");  // kept when disabled
    EXPECT_EQ(tk::background_of(b), c.fondo);
    EXPECT_EQ(tk::width_px(b.children().at(0)), 18.0f);
    EXPECT_EQ(tinta_icono(b), c.icono);
    // The button is icon-only: no descendant carries text.
    EXPECT_TRUE(tk::find_if(b, [](const bc::View& v) { return v.text().has_value(); }) == nullptr);
    // Enabled buttons emit their message on click and show a hover colour and pointer cursor;
    // disabled ones emit nothing, even through their tooltip, and show neither.
    if (c.habilitado) {
      EXPECT_NE(msg_as<model::msg::Copiar>(tk::click(b)), nullptr);
      EXPECT_EQ(tk::hover_of(b), kT.surface_alt);
      EXPECT_EQ(tk::cursor_of(b), bc::CursorKind::Pointer);
    } else {
      EXPECT_FALSE(tk::click(b).has_value());
      EXPECT_FALSE(tk::click_tooltip(b, "Borrar").has_value());
      EXPECT_FALSE(tk::hover_of(b).has_value());
      EXPECT_NE(tk::cursor_of(b), bc::CursorKind::Pointer);
    }
  }
}

TEST(FilaPasos, StepsEmitEvenWhenDisabled) {
  // Disabling the row only mutes the icon; the step buttons keep emitting their messages.
  for (bool habilitado : {true, false}) {
    std::vector<std::pair<std::string, bc::Msg>> pasos;
    pasos.emplace_back("−", model::Msg(model::msg::RadioPincel{-1}));
    pasos.emplace_back("+", model::Msg(model::msg::RadioPincel{1}));
    const bc::View f = ops::fila_pasos(kT, brisole_icons::Icon::equalizer, "radio", std::move(pasos), habilitado);
    EXPECT_EQ(tk::height_px(f), 34.0f);
    // Children are the icon box and then one 34 × 24 button per step, so two steps give three
    // children.
    ASSERT_EQ(f.children().size(), 3u);
    const bc::View& icono = f.children()[0];
    EXPECT_EQ(tk::width_px(icono), 30.0f);
    EXPECT_EQ(tk::tooltip_of(icono), "radio");
    // The icon box only carries a tooltip, with no click and no hover.
    EXPECT_FALSE(tk::click(icono).has_value());
    EXPECT_FALSE(tk::hover_of(icono).has_value());
    EXPECT_EQ(tinta_icono(icono), habilitado ? kT.text : kT.text_muted);
    const auto* menos = msg_as<model::msg::RadioPincel>(tk::click_text(f, "−"));
    ASSERT_NE(menos, nullptr);
    EXPECT_EQ(menos->delta, -1);
    const auto* mas = msg_as<model::msg::RadioPincel>(tk::click_text(f, "+"));
    ASSERT_NE(mas, nullptr);
    EXPECT_EQ(mas->delta, 1);
    EXPECT_EQ(tk::width_px(f.children()[1]), 34.0f);
    EXPECT_EQ(tk::height_px(f.children()[1]), 24.0f);
  }
  // With no steps the row holds just the icon.
  const bc::View vacia = ops::fila_pasos(kT, brisole_icons::Icon::equalizer, "x", {}, true);
  EXPECT_EQ(vacia.children().size(), 1u);
}

TEST(FilasSimples, NotaWrapperBodyAndButtonRow) {
  const bc::View n = ops::nota(kT, "varnel-nota");
  EXPECT_EQ(tk::height_px(n), 18.0f);
  EXPECT_EQ(n.text()->size, 10.5f);
  EXPECT_EQ(n.text()->color, kT.text_muted);
  EXPECT_EQ(n.style().padding.top, bc::LengthPercent(4.0f));

  const bc::View e = ops::envolver_fila(bc::View::new_().text("x", 12, kT.text));
  EXPECT_EQ(tk::height_px(e), 32.0f);
  EXPECT_EQ(e.style().padding.top, bc::LengthPercent(3.0f));
  EXPECT_EQ(e.children().size(), 1u);

  std::vector<bc::View> filas;
  filas.push_back(bc::View::new_());
  filas.push_back(bc::View::new_());
  // The body stacks its rows in a column with no background of its own.
  const bc::View c = ops::cuerpo(std::move(filas));
  EXPECT_EQ(c.style().flex_direction, bc::FlexDirection::Column);
  EXPECT_EQ(c.children().size(), 2u);
  EXPECT_EQ(c.style().padding.bottom, bc::LengthPercent(6.0f));
  EXPECT_FALSE(tk::background_of(c).has_value());

  // Even an empty button row is set to wrap.
  const bc::View r = ops::fila_botones({});
  EXPECT_EQ(r.style().flex_wrap, bc::FlexWrap::Wrap);
}

TEST(Herramientas, ButtonsPerTooth) {
  // Each tooth lists its tools' buttons in a fixed order with tooltip "name · key"; teeth without
  // tools give none.
  model::Model m;
  m.herramienta = model::Herramienta::Lazo;
  struct Caso {
    model::Diente diente;
    std::vector<std::string> etiquetas;
  };
  const std::vector<Caso> casos = {
      {model::Diente::Capas, {}},
      {model::Diente::Lienzo, {"mover · m"}},
      {model::Diente::Seleccion, {"marco · r", "varita · w", "lazo · l", "lazo poligonal · L"}},
      {model::Diente::Pintura,
       {"pincel · p", "borrador · e", "balde · g", "degradé · d", "clonar · c", "sanar · j", "cuentagotas · i"}},
      {model::Diente::Formas, {"texto · t", "pluma · n"}},
      {model::Diente::Ajustes, {}},
      {model::Diente::Locales, {}},
      {model::Diente::Ia, {}},
      {model::Diente::Salida, {}},
  };
  for (const Caso& c : casos) {
    const auto botones = ops::botones_herramientas(kT, m, c.diente);
    ASSERT_EQ(botones.size(), c.etiquetas.size());
    for (std::size_t i = 0; i < botones.size(); ++i) {
      SCOPED_TRACE(c.etiquetas[i]);
      EXPECT_EQ(tk::tooltip_of(botones[i]), c.etiquetas[i]);
      const auto* elegir = msg_as<model::msg::ElegirHerramienta>(tk::click(botones[i]));
      ASSERT_NE(elegir, nullptr);
      // Only the model's current tool, Lazo here, gets a background.
      const bool activo = elegir->herramienta == model::Herramienta::Lazo;
      EXPECT_EQ(tk::background_of(botones[i]).has_value(), activo);
      // The icon is the tool's: 71 plus its index, drawn as that icon draws.
      const auto esperado = tk::record_painter(
          brisole_icons::icon_view(brisole_icons::Icon(static_cast<std::uint8_t>(71 + static_cast<int>(elegir->herramienta))),
                                   activo ? kT.accent : kT.text, 1.6f),
          {0, 0, 18, 18});
      const auto dibujado = tk::record_painter(botones[i].children().at(0).children().at(0), {0, 0, 18, 18});
      ASSERT_EQ(dibujado.size(), esperado.size());
      EXPECT_EQ(dibujado[0].points().size(), esperado[0].points().size());
      EXPECT_EQ(dibujado[0].color, esperado[0].color);
    }
  }
  // On the Lienzo tooth the Mover button gets the selection background once Mover is current.
  m.herramienta = model::Herramienta::Mover;
  const auto lienzo = ops::botones_herramientas(kT, m, model::Diente::Lienzo);
  EXPECT_EQ(tk::background_of(lienzo.at(0)), kT.selection);
}

}  // namespace
