// The editor window's views: the root layout with its toasts, the overlay's priority, the canvas's
// right click, and the right sidebar with its drawer and options card.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "brisole_widget_scroll/scroll.h"
#include "ops_escena.h"
#include "varnel/app.h"
#include "varnel/menus.h"
#include "varnel/view/capas.h"
#include "varnel/view/dientes.h"
#include "varnel/view/ops_panel.h"
#include "varnel/view/raiz.h"
#include "view_kit.h"

namespace {

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
namespace raiz = varnel::view::raiz;
namespace dientes = varnel::view::dientes;
namespace rsm = brisole_widget_rag_sidebar::state::msg;
using std::chrono::milliseconds;
using varnel::model::Diente;
using varnel::model::Model;
using varnel::model::Msg;
using varnel_ops_escena::Escena;
using varnel_ops_escena::solido;
using view_kit::msg_as;

// A 40 by 40 scene whose one raster layer, "fondo", is filled solid white. It keeps the layer's id
// so the rename tests can point at it.
struct Documento : Escena {
  base::Uuid capa;
  Documento() : Escena(40, 40) {
    capa = raster("fondo", solido(40, 40, {255, 255, 255, 255}));
    empezar(capa);
  }
};

// One clock reading is shared by every test, so each toast expiry is measured against the same
// instant.
const raiz::Instante t0 = std::chrono::steady_clock::now();

// raiz::colores returns the theme's 16 slots in a fixed order. The last two slots hold the same
// colour.
TEST(Tema, DarkColoursInSlotOrder) {
  const std::array<std::array<int, 3>, 16> rgb = {{{14, 16, 22},
                                                   {22, 26, 36},
                                                   {18, 22, 30},
                                                   {16, 20, 28},
                                                   {20, 26, 38},
                                                   {36, 42, 56},
                                                   {54, 64, 86},
                                                   {58, 78, 128},
                                                   {36, 44, 60},
                                                   {214, 222, 232},
                                                   {140, 152, 170},
                                                   {95, 105, 122},
                                                   {220, 110, 110},
                                                   {46, 54, 70},
                                                   {110, 140, 220},
                                                   {110, 140, 220}}};
  const varnel::view::Theme tema = varnel::view::dark_theme();
  EXPECT_EQ(tema.name, "Dark");
  const auto c = raiz::colores(tema);
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c[i], view_kit::rgba(rgb[i][0], rgb[i][1], rgb[i][2]));
  }
}

// Without toasts the root is a full-size column on the theme background with three rows: a 30 px
// menu bar, the header showing the status, and the main row.
TEST(Raiz, WindowShowsTitlesHeaderCanvasAndSidebar) {
  Documento d;
  d.m.estado = "listo para probar";
  const bc::View v = raiz::vista(d.m, t0);
  // Without live toasts the root column is the result itself.
  EXPECT_EQ(v.style().flex_direction, bc::FlexDirection::Column);
  EXPECT_EQ(v.style().size.width, bc::Length(bc::percent(1.0f)));
  EXPECT_EQ(v.style().size.height, bc::Length(bc::percent(1.0f)));
  EXPECT_EQ(tk::background_of(v), varnel::view::dark_theme().background);
  ASSERT_EQ(v.children().size(), 3u);

  const bc::View& titulos = v.children()[0];
  EXPECT_EQ(tk::height_px(titulos), 30.0f);
  // Clicking each menu title sends MenubarOpen with the menu field set.
  for (const char* menu : {"Archivo", "Editar", "Capa", "Ver", "Ayuda"}) {
    SCOPED_TRACE(menu);
    const auto* m = msg_as<Msg::MenubarOpen>(tk::click_text(titulos, menu));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->menu);
  }
  EXPECT_NE(tk::find_text_containing(v.children()[1], "listo para probar"), nullptr);

  // The main row grows and shrinks with the window. The canvas comes first and has a right-click
  // handler; the sidebar comes second.
  const bc::View& principal = v.children()[2];
  EXPECT_EQ(principal.style().flex_direction, bc::FlexDirection::Row);
  EXPECT_EQ(principal.style().flex_grow, 1.0f);
  EXPECT_EQ(principal.style().flex_shrink, 1.0f);
  ASSERT_EQ(principal.children().size(), 2u);
  const bc::View& lienzo = principal.children()[0];
  ASSERT_TRUE(lienzo.rare() && lienzo.rare()->on_right_click_screen);
  // The sidebar's rail offers the nine teeth; the capas tooth is open and shows the layers.
  for (std::size_t i = 0; i < varnel::model::kDientes; ++i) {
    const auto etiqueta = varnel::model::etiqueta(static_cast<Diente>(i));
    SCOPED_TRACE(etiqueta);
    EXPECT_NE(tk::find_by_label(principal.children()[1], etiqueta), nullptr);
  }
  EXPECT_NE(tk::find_text_containing(principal.children()[1], "fondo"), nullptr);
}

// A toast whose expiry equals the current instant is already hidden. One expiring a millisecond
// later is shown, and one a millisecond earlier is not.
TEST(Raiz, ToastsExpiringNowAreNotShown) {
  Documento d;
  auto toast = [](std::uint64_t id, raiz::Instante expira) {
    varnel::model::Toast t = varnel::model::Toast::success(id, "hecho " + std::to_string(id), std::chrono::seconds(4));
    t.expires_at = expira;
    return t;
  };
  d.m.toasts = {toast(1, t0), toast(2, t0 + milliseconds(1)), toast(3, t0 - milliseconds(1)),
                toast(4, t0 + std::chrono::seconds(4))};
  const bc::View v = raiz::vista(d.m, t0);
  // When any toast is live, the root becomes a row holding the usual three-row column and, after
  // it, the toast stack.
  EXPECT_EQ(v.style().flex_direction, bc::FlexDirection::Row);
  ASSERT_EQ(v.children().size(), 2u);
  EXPECT_EQ(v.children()[0].children().size(), 3u);  // the root column
  const bc::View& pila = v.children()[1];
  EXPECT_EQ(tk::find_by_text(pila, "hecho 1"), nullptr);
  EXPECT_EQ(tk::find_by_text(pila, "hecho 3"), nullptr);
  ASSERT_NE(tk::find_by_text(pila, "hecho 2"), nullptr);
  // Live toasts keep their order.
  EXPECT_LT(tk::all_text(pila).find("hecho 2"), tk::all_text(pila).find("hecho 4"));
  // Clicking a toast dismisses it.
  const auto* fuera = msg_as<Msg::ToastExpired>(tk::click_text(pila, "hecho 4"));
  ASSERT_TRUE(fuera);
  EXPECT_EQ(fuera->id, 4u);

  // All expired: the root column again.
  EXPECT_EQ(raiz::vista(d.m, t0 + std::chrono::seconds(4)).style().flex_direction, bc::FlexDirection::Column);
}

// The context menu is anchored at the pointer's window position (600, 400). The node size passed
// with it, 700 by 560, plays no part in the anchor.
TEST(Raiz, RightClickAnchorsTheMenuInWindowCoordinates) {
  Documento d;
  const bc::View lienzo = raiz::lienzo(varnel::view::dark_theme(), d.m);
  // The runtime passes the pointer in window coordinates with the node's size.
  const auto* abrir = msg_as<Msg::ContextMenuOpen>(lienzo.rare()->on_right_click_screen(600, 400, 700, 560));
  ASSERT_TRUE(abrir);
  EXPECT_EQ(abrir->x, 600.0f);
  EXPECT_EQ(abrir->y, 400.0f);
  // The same holds for the empty canvas with no picture yet.
  Model vacio;
  const bc::View sin_imagen = raiz::lienzo(varnel::view::dark_theme(), vacio);
  ASSERT_TRUE(sin_imagen.rare() && sin_imagen.rare()->on_right_click_screen);
}

// Which overlay a model shows, by the texts it carries.
std::string overlay_de(const Model& m) {
  const std::optional<bc::View> o = raiz::vista_overlay(m, t0);
  if (!o) return "ninguno";
  // Menu titles are shown in capitals.
  if (tk::find_by_text(*o, "EDICIÓN")) return "edicion";
  if (tk::find_text_containing(*o, "CAPA · ") || tk::find_by_text(*o, "LIENZO")) return "lienzo";
  if (tk::find_by_text(*o, "Archivo")) return "barra";
  if (tk::find_by_text(*o, "Rail")) return "opciones";
  if (o->style().padding.left == bc::LengthPercent(120.0f) && o->style().padding.top == bc::LengthPercent(80.0f))
    return "selector";
  return "otro:\n" + tk::outline(*o);
}

// The cases pin down the priority order. The edit menu beats everything, but only while a rename
// is active. After it come the canvas menu, the menu bar, the options card and the picker. A bar
// index past the last menu shows no bar, so the next overlay in line is chosen.
TEST(Raiz, OverlayPriority) {
  struct Caso {
    const char* nombre;
    std::function<void(Model&)> preparar;
    std::string esperado;
  };
  Documento d;
  const base::Uuid capa = d.capa;
  auto barra = [](std::size_t k) { return [k](Model& m) { m.menubar_abierto = k; }; };
  auto lienzo = [](Model& m) { m.menu_lienzo = std::pair{600.0f, 400.0f}; };
  auto edicion = [](Model& m) { m.menu_edicion = std::pair{50.0f, 60.0f}; };
  auto renombrar = [capa](Model& m) { m.renombrando = varnel::model::EdicionTexto{capa, {}}; };
  auto opciones = [](Model& m) { m.rag.options_open = true; };
  auto selector = [](Model& m) { m.picker = brisole_module_file_picker::PickerState::new_(m.imagenes, m.raiz); };
  auto todo = [](std::vector<std::function<void(Model&)>> fs) {
    return [fs](Model& m) {
      for (const auto& f : fs) f(m);
    };
  };
  const std::vector<Caso> casos = {
      {"nothing", [](Model&) {}, "ninguno"},
      {"bar", barra(0), "barra"},
      {"canvas over bar", todo({lienzo, barra(3)}), "lienzo"},
      {"edit menu over everything", todo({edicion, renombrar, lienzo, barra(0), opciones, selector}), "edicion"},
      {"edit state without rename", todo({edicion, lienzo}), "lienzo"},
      {"edit state without rename, nothing else", edicion, "ninguno"},
      {"bar over options", todo({barra(1), opciones}), "barra"},
      {"bar index past the menus", todo({barra(7), selector}), "selector"},
      {"options over picker", todo({opciones, selector}), "opciones"},
      {"picker", selector, "selector"},
  };
  // Each case starts from a new Model that shares only the document's canvas and active layer, so
  // no setting carries over from one case to the next.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Model m;
    m.lienzo = d.m.lienzo;
    m.capa_activa = d.m.capa_activa;
    c.preparar(m);
    EXPECT_EQ(overlay_de(m), c.esperado);
  }
}

TEST(Raiz, OverlaysCarryTheirMessages) {
  Documento d;
  d.m.menu_lienzo = std::pair{600.0f, 400.0f};
  std::optional<bc::View> o = raiz::vista_overlay(d.m, t0);
  ASSERT_TRUE(o);
  // The canvas menu's entries send MenuCommand with a string id, such as "edit.duplicar" for
  // duplicating the layer.
  const auto* dup = msg_as<Msg::MenuCommand>(tk::click_text(*o, "Duplicar capa"));
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->id, "edit.duplicar");

  // The canvas menu is closed first because it would outrank the menu bar. Bar 0 is "Archivo",
  // which holds "Exportar PNG".
  d.m.menu_lienzo.reset();
  d.m.menubar_abierto = 0;
  o = raiz::vista_overlay(d.m, t0);
  ASSERT_TRUE(o);
  const auto* png = msg_as<Msg::MenuCommand>(tk::click_text(*o, "Exportar PNG"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->id, "file.png");

  // The edit menu needs an active rename. Its actions arrive as EditMenuAction, not MenuCommand.
  d.m.menubar_abierto.reset();
  d.m.renombrando = varnel::model::EdicionTexto{d.capa, {}};
  d.m.renombrando->campo.set_text("fondo");
  d.m.menu_edicion = std::pair{50.0f, 60.0f};
  o = raiz::vista_overlay(d.m, t0);
  ASSERT_TRUE(o);
  const auto* todo = msg_as<Msg::EditMenuAction>(tk::click_text(*o, "Seleccionar todo"));
  ASSERT_TRUE(todo);
  EXPECT_EQ(todo->accion, brisole_widget_edit_menu::EditAction::SelectAll);
}

// ---- Right sidebar -------------------------------------------------------------------------------

TEST(Sidebar, TeethLabelsIconsAndTheLineBeforeLocales) {
  // The table follows the teeth's order: each tooth's id is its index, and only the tooth at index
  // 6, "locales", has a separator line before it.
  const std::vector<std::pair<const char*, brisole_icons::Icon>> tabla = {
      {"capas", brisole_icons::Icon::layers},     {"lienzo", brisole_icons::Icon::move},
      {"selección", brisole_icons::Icon::marquee}, {"pintura", brisole_icons::Icon::brush},
      {"formas", brisole_icons::Icon::pen},        {"ajustes", brisole_icons::Icon::equalizer},
      {"locales", brisole_icons::Icon::palette},   {"ia", brisole_icons::Icon::sparkle},
      {"salida", brisole_icons::Icon::save},
  };
  const auto teeth = dientes::dientes();
  ASSERT_EQ(teeth.size(), tabla.size());
  const bc::Color color = view_kit::rgba(10, 200, 30);
  const bc::NodeRect caja{0, 0, 24, 24};
  for (std::size_t i = 0; i < tabla.size(); ++i) {
    SCOPED_TRACE(tabla[i].first);
    const auto& t = teeth[i];
    EXPECT_EQ(t.id, i);
    EXPECT_EQ(t.label, tabla[i].first);
    EXPECT_EQ(t.separator_before, i == 6);
    EXPECT_FALSE(t.hot);
    EXPECT_FALSE(t.hide_title);
    EXPECT_FALSE(t.active);
    EXPECT_FALSE(t.badge);
    EXPECT_TRUE(t.sub_teeth.empty());
    EXPECT_FALSE(t.on_context);
    // The icon strokes the table's icon 1.6 px wide in the colour the widget asks for.
    const auto hecho = tk::record_painter(t.icon(18.0f, color), caja);
    const auto esperado = tk::record_painter(brisole_icons::icon_view(tabla[i].second, color, 1.6f), caja);
    ASSERT_EQ(hecho.size(), esperado.size());
    ASSERT_FALSE(hecho.empty());
    for (std::size_t k = 0; k < hecho.size(); ++k) {
      EXPECT_EQ(hecho[k].points(), esperado[k].points());
      EXPECT_EQ(hecho[k].width, esperado[k].width);
      EXPECT_EQ(hecho[k].color, color);
    }
  }
}

// Select with an index from 0 to 8 becomes ElegirDiente for that tooth. Any higher index, 9 or
// 1000, becomes Recomponer. Every other widget message is wrapped unchanged in RagSidebar. The
// variant index is compared first, so a mismatch prints the message's name.
TEST(Sidebar, MapperSendsTeethToTheEditorAndTheRestToTheWidget) {
  struct Caso {
    varnel::model::RagSidebarMsg entrada;
    Msg salida;
  };
  const std::vector<Caso> casos = {
      {rsm::Select{0}, Msg::ElegirDiente{Diente::Capas}},
      {rsm::Select{3}, Msg::ElegirDiente{Diente::Pintura}},
      {rsm::Select{8}, Msg::ElegirDiente{Diente::Salida}},
      {rsm::Select{9}, Msg::Recomponer{}},
      {rsm::Select{1000}, Msg::Recomponer{}},
      {rsm::Resize{-12.5f}, Msg::RagSidebar{rsm::Resize{-12.5f}}},
      {rsm::ToggleOptions{}, Msg::RagSidebar{rsm::ToggleOptions{}}},
      {rsm::SetQuery{"pin"}, Msg::RagSidebar{rsm::SetQuery{"pin"}}},
      {rsm::Leave{}, Msg::RagSidebar{rsm::Leave{}}},
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(i);
    const Msg r = dientes::mapear(casos[i].entrada);
    ASSERT_EQ(r.indice(), casos[i].salida.indice()) << varnel::model::nombre(r);
    if (const auto* e = std::get_if<Msg::ElegirDiente>(&r)) {
      EXPECT_EQ(e->diente, std::get<Msg::ElegirDiente>(casos[i].salida).diente);
    } else if (const auto* w = std::get_if<Msg::RagSidebar>(&r)) {
      EXPECT_EQ(w->msg, std::get<Msg::RagSidebar>(casos[i].salida).msg);
    }
  }
  // Through the drawn rail: clicking "pintura" asks the editor to open it.
  Documento d;
  const bc::View lado = dientes::sidebar_derecho(varnel::view::dark_theme(), d.m);
  const bc::View* pintura = tk::find_by_label(lado, "pintura");
  ASSERT_NE(pintura, nullptr);
  // The click lands at (20, 20) inside the tooth's 44 by 42 node.
  const auto* elegir = msg_as<Msg::ElegirDiente>(tk::click_at(*pintura, 20, 20, 44, 42));
  ASSERT_TRUE(elegir);
  EXPECT_EQ(elegir->diente, Diente::Pintura);
}

// The widget's open and last teeth come from diente_abierto, not from the widget's own fields.
// kSinDiente leaves both empty, and 6 sets both to 6. The query, width and two_step are copied
// across as they are.
TEST(Sidebar, WidgetStateFollowsTheModelsTooth) {
  Model m;
  m.rag.open = 4;
  m.rag.last = 2;
  m.rag.query = "bus";
  m.rag.width = 300.0f;
  m.rag.two_step = true;
  m.diente_abierto = varnel::model::kSinDiente;
  auto s = dientes::estado_widget(m);
  EXPECT_FALSE(s.open);
  EXPECT_FALSE(s.last);
  EXPECT_EQ(s.query, "bus");
  EXPECT_EQ(s.width, 300.0f);
  EXPECT_TRUE(s.two_step);
  m.diente_abierto = 6;
  s = dientes::estado_widget(m);
  EXPECT_EQ(s.open, std::optional<std::size_t>(6));
  EXPECT_EQ(s.last, std::optional<std::size_t>(6));
}

// Every colour of the sidebar style is taken from one theme slot, listed in pairs below. Gloss and
// blur are switched off, and teeth at rest get no background.
TEST(Sidebar, StyleCutFromTheTheme) {
  const varnel::view::Theme t = varnel::view::dark_theme();
  const auto s = dientes::estilo(t);
  const std::vector<std::pair<bc::Color, bc::Color>> pares = {
      {s.rail_bg, t.surface_alt},      {s.tooth_active_bg, t.selection}, {s.tooth_hover, t.hover},
      {s.accent, t.accent},            {s.idle, t.text_muted},          {s.panel_bg, t.surface},
      {s.bar_bg, t.surface_alt},       {s.field_bg, t.field},           {s.field_bg_active, t.field_focus},
      {s.button_bg, t.control},        {s.hover, t.control_hover},      {s.button_bg_open, t.selection},
      {s.text, t.text},                {s.muted, t.text_muted},         {s.border, t.border},
      {s.highlight, t.accent},         {s.segmented.track, t.control},  {s.segmented.selected, t.surface},
      {s.segmented.selected_text, t.text}, {s.segmented.text, t.text_muted}, {s.segmented.hover, t.hover},
  };
  for (std::size_t i = 0; i < pares.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pares[i].first, pares[i].second);
  }
  EXPECT_FALSE(s.gloss);
  EXPECT_EQ(s.gloss_time, 0.0);
  EXPECT_EQ(s.glass_blur, 0.0f);
  EXPECT_FALSE(s.tooth_idle_bg);
}

// The scroll container in a drawer, when there is one: the 570 px high node with a wheel handler.
const bc::View* contenedor_scroll(const bc::View& v) {
  return tk::find_if(v, [](const bc::View& n) {
    return tk::height_px(n) == 570.0f && n.rare() && n.rare()->on_scroll_take;
  });
}

TEST(Sidebar, DrawerContentPerTooth) {
  const varnel::view::Theme t = varnel::view::dark_theme();
  Documento d;
  d.m.scroll_panel = 5000.0f;
  // The loop goes one index past the last tooth to reach the no-tooth value. For that value the
  // drawer must be empty, with no text and no background.
  for (std::uint8_t i = 0; i <= varnel::model::kDientes; ++i) {
    SCOPED_TRACE(static_cast<int>(i));
    d.m.diente_abierto = i;
    // The widget's own idea of the open tooth never decides the drawer.
    d.m.rag.open = (i + 4) % 9;
    const bc::View v = dientes::contenido(t, d.m);
    if (i == varnel::model::kSinDiente) {
      EXPECT_TRUE(v.children().empty());
      EXPECT_TRUE(tk::text_of(v).empty());
      EXPECT_FALSE(tk::background_of(v));
      continue;
    }
    const Diente diente = static_cast<Diente>(i);
    // The capas tooth shows the layers panel directly, with no scroll viewport.
    if (diente == Diente::Capas) {
      EXPECT_EQ(tk::all_text(v), tk::all_text(varnel::view::capas::panel_capas(t, d.m)));
      EXPECT_EQ(contenedor_scroll(v), nullptr);
      continue;
    }
    // Teeth 1 to 8: a padded column on the surface colour around one child.
    EXPECT_EQ(v.style().flex_direction, bc::FlexDirection::Column);
    EXPECT_EQ(v.style().padding, (bc::Edges<bc::LengthPercent>{6.0f, 6.0f, 4.0f, 4.0f}));
    EXPECT_EQ(tk::background_of(v), t.surface);
    ASSERT_EQ(v.children().size(), 1u);
    const bc::View* scroll = contenedor_scroll(v);
    // Teeth 1 to 5 sit in the 570 px viewport. The stored offset of 5000 is clamped to the panel's
    // height minus 570, and the content is shifted up by that amount. Teeth 6 to 8 show section 0
    // with no scrolling.
    if (i <= 5) {
      ASSERT_EQ(scroll, &v.children()[0]);
      // The offset is shown clamped to the panel's height less the viewport.
      const float o = brisole_widget_scroll::clamp_offset(5000.0f, varnel::view::ops_panel::alto_del_panel(d.m, diente),
                                                          570.0f);
      EXPECT_EQ(scroll->children().at(0).style().inset.top, bc::Length(-o));
      EXPECT_EQ(tk::all_text(*scroll), tk::all_text(varnel::view::ops_panel::panel_diente(t, d.m, diente)));
    } else {
      EXPECT_EQ(scroll, nullptr);
      EXPECT_EQ(tk::all_text(v), tk::all_text(varnel::view::ops_panel::seccion_view(t, d.m, diente, 0)));
    }
  }
}

// The options overlay exists only while options_open is set. It holds two parts: a full-size
// transparent backdrop, which closes the card through ToggleOptions when clicked, and the card
// itself, placed absolutely with insets of 52 and 48.
TEST(Sidebar, OptionsCardAndItsBackdrop) {
  const varnel::view::Theme t = varnel::view::dark_theme();
  Model m;
  EXPECT_FALSE(dientes::control_sidebar_overlay(t, m));
  m.rag.options_open = true;
  const std::optional<bc::View> o = dientes::control_sidebar_overlay(t, m);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->style().flex_direction, bc::FlexDirection::Row);
  EXPECT_EQ(o->style().size.width, bc::Length(bc::percent(1.0f)));
  EXPECT_EQ(o->style().size.height, bc::Length(bc::percent(1.0f)));
  ASSERT_EQ(o->children().size(), 2u);

  const bc::View& fondo = o->children()[0];
  EXPECT_EQ(fondo.style().position, bc::Position::Absolute);
  EXPECT_EQ(fondo.style().inset, (bc::Edges<bc::Length>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(fondo.style().size.width, bc::Length(bc::percent(1.0f)));
  EXPECT_FALSE(tk::background_of(fondo));
  const auto* cerrar = msg_as<Msg::RagSidebar>(tk::click(fondo));
  ASSERT_TRUE(cerrar);
  EXPECT_TRUE(std::holds_alternative<rsm::ToggleOptions>(cerrar->msg));

  const bc::View& soporte = o->children()[1];
  EXPECT_EQ(soporte.style().position, bc::Position::Absolute);
  EXPECT_EQ(soporte.style().inset, (bc::Edges<bc::Length>{bc::auto_len, 52.0f, 48.0f, bc::auto_len}));
  for (const char* grupo : {"Rail", "Espacio", "Ocultar", "Dientes"}) EXPECT_NE(tk::find_by_text(soporte, grupo), nullptr) << grupo;
  EXPECT_EQ(tk::find_by_text(soporte, "Fondo"), nullptr);
  // Only the fifth options group, "Fondo", is turned off, so the card shows the other four groups
  // and leaves that one out.
  EXPECT_EQ(dientes::kGruposOpciones, (std::array<bool, 5>{true, true, true, true, false}));
  // Choosing an option goes to the widget's state, wrapped for the editor.
  const auto* afuera = msg_as<Msg::RagSidebar>(tk::click_text(soporte, "Afuera"));
  ASSERT_TRUE(afuera);
  EXPECT_EQ(afuera->msg, (varnel::model::RagSidebarMsg{rsm::SetRailOutside{true}}));
}

}  // namespace
