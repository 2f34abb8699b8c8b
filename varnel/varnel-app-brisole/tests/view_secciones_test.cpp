// The operations panel's sections by tooth, their sub-panels and the panel's measured height.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "brisole_compositor/mount.h"
#include "brisole_widget_scroll/scroll.h"
#include "ops_escena.h"
#include "varnel/handle.h"
#include "varnel/ops/capas.h"
#include "varnel/update.h"
#include "varnel/view/capas.h"
#include "varnel/view/ops_panel.h"
#include "varnel/view/tema.h"
#include "view_kit.h"

namespace {

using namespace view_kit;
namespace ops = varnel::view::ops_panel;
namespace model = varnel::model;
namespace capa = varnel_core::capa;
namespace vec = varnel_core::vector;
namespace msg = varnel::model::msg;
using capa::Capa;
using capa::OpLocal;
using model::Diente;
using pixel_dulsa_core::OpPixel;
using varnel::view::dark_theme;
using varnel::view::Theme;

const Theme kT = dark_theme();

base::Hash32 hash_de(std::uint8_t b) {
  base::Hash32 h{};
  h.fill(b);
  return h;
}

// Whether some node of the tree shows the text or carries it as its tooltip.
bool muestra(const bc::View& raiz, std::string_view texto) {
  return tk::find_if(raiz, [&](const bc::View& v) {
           return tk::text_of(v).find(texto) != std::string_view::npos ||
                  tk::tooltip_of(v).find(texto) != std::string_view::npos;
         }) != nullptr;
}

// The button whose tooltip is `label`; the test stops when there is none.
const bc::View& boton(const bc::View& raiz, std::string_view label) {
  const bc::View* b = tk::find_by_tooltip(raiz, label);
  if (b == nullptr) {
    ADD_FAILURE() << "no button \"" << label << "\" in\n" << tk::outline(raiz);
    static const bc::View vacio = bc::View::new_();
    return vacio;
  }
  return *b;
}

// The message a click on the button with that tooltip sends, when it is a T.
template <class T>
const T* clic(const bc::View& raiz, std::string_view label) {
  return msg_as<T>(tk::click(boton(raiz, label)));
}

bool habilitado(const bc::View& raiz, std::string_view label) { return tk::click(boton(raiz, label)).has_value(); }
bool activo(const bc::View& raiz, std::string_view label) { return tk::background_of(boton(raiz, label)).has_value(); }

// The first node with a drag handler (a slider's track), dragged by dx.
bc::OptMsg arrastrar(const bc::View& v, float dx, bc::DragPhase fase = bc::DragPhase::Moved) {
  const bc::View* pista = tk::find_if(v, [](const bc::View& n) { return tk::has_drag(n); });
  if (pista == nullptr) {
    ADD_FAILURE() << "no slider track";
    return std::nullopt;
  }
  return tk::drag(*pista, fase, dx, 0);
}

bool es_cuerpo(const bc::View& v) {
  return v.style().flex_direction == bc::FlexDirection::Column && v.style().padding.left == bc::LengthPercent(4.0f) &&
         v.style().padding.bottom == bc::LengthPercent(6.0f);
}

model::Model modelo_base() {
  model::Model m;
  m.lienzo.ancho = 512;
  m.lienzo.alto = 320;
  m.proveedor_texto = "mock v1";
  return m;
}

base::Uuid agregar_activa(model::Model& m, Capa c) {
  const base::Uuid id = c.id;
  m.lienzo.capas.push_back(std::move(c));
  m.capa_activa = id;
  return id;
}

// ---- Sections by tooth ------------------------------------------------------------------------

TEST(Secciones, DispatchByToothAndIndex) {
  const model::Model m = modelo_base();
  struct Caso {
    Diente diente;
    std::size_t indice;
    std::string marca;  // empty: a body of no rows
  };
  const std::vector<Caso> casos = {
      {Diente::Lienzo, 0, "mover · m"},
      {Diente::Lienzo, 1, "Sombra paralela"},
      {Diente::Lienzo, 2, "todavía no hay compuesto que medir"},
      {Diente::Seleccion, 0, "marco · r"},
      {Diente::Seleccion, 1, "mover su contenido · ←↑↓→ (Shift = 10 px)"},
      {Diente::Seleccion, 2, "Copiar · Ctrl+C"},
      {Diente::Seleccion, 3, "Borrar los píxeles de la selección · Supr"},
      {Diente::Seleccion, 4, "Máscara desde la selección"},
      {Diente::Pintura, 0, "pincel · p"},
      {Diente::Pintura, 1, "Simetría del trazo: ✕ · s"},
      {Diente::Formas, 0, "texto · t"},
      {Diente::Formas, 1, "Estrella de cinco puntas"},
      {Diente::Formas, 2, "elegí una capa de texto (o creá una con la herramienta texto)"},
      {Diente::Formas, 3, "elegí una capa vectorial"},
      {Diente::Formas, 4, "Centrar en vertical"},
      {Diente::Ajustes, 0, "la capa elegida no tiene parámetros que tocar"},
      {Diente::Ajustes, 1, "elegí una capa de curvas"},
      {Diente::Locales, 0, "Desenfocar (radio 4)"},
      {Diente::Ia, 0, "proveedor: mock v1"},
      {Diente::Salida, 0, "JPEG q90 · sin alfa"},
      {Diente::Salida, 1, ""},
      {Diente::Capas, 0, ""},
      {Diente::Lienzo, 3, ""},
      {Diente::Seleccion, 5, ""},
      {Diente::Ajustes, 2, ""},
      {Diente::Locales, 1, ""},
      {Diente::Ia, 99, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(model::etiqueta(c.diente)) + " " + std::to_string(c.indice));
    const bc::View v = ops::seccion_view(kT, m, c.diente, c.indice);
    EXPECT_TRUE(es_cuerpo(v));
    if (c.marca.empty()) {
      EXPECT_TRUE(v.children().empty());
    } else {
      EXPECT_TRUE(muestra(v, c.marca)) << tk::outline(v);
    }
  }
}

TEST(Secciones, TitlesOfEveryTooth) {
  const std::vector<std::vector<std::string_view>> esperado = {
      {},
      {"herramienta", "documento", "histograma"},
      {"herramientas", "la selección", "portapapeles", "píxeles", "máscara"},
      {"herramientas", "el pincel"},
      {"herramientas", "agregar", "texto", "vector", "precisión"},
      {"parámetros", "curva"},
      {"aplicar"},
      {"aplicar"},
      {"exportar"},
  };
  for (std::size_t d = 0; d < model::kDientes; ++d) {
    const auto t = ops::titulos(Diente(d));
    EXPECT_EQ(std::vector<std::string_view>(t.begin(), t.end()), esperado[d]);
    EXPECT_EQ(t.size(), model::secciones(Diente(d)));
  }
}

TEST(Secciones, DocumentoCountsVisibleLayersAndGatesCrop) {
  model::Model m = modelo_base();
  Capa grupo = Capa::grupo("g");
  Capa dentro = Capa::raster("dentro", hash_de(1));
  dentro.padre = grupo.id;
  Capa oculta = Capa::raster("oculta", hash_de(2));
  oculta.visible = false;
  m.lienzo.capas = {grupo, dentro, oculta};

  bc::View v = ops::documento(kT, m);
  EXPECT_TRUE(muestra(v, "Aplanar las 2 visibles · Ctrl+Shift+E"));
  EXPECT_TRUE(muestra(v, "512×320 · 3 capas"));
  EXPECT_FALSE(habilitado(v, "Recortar a la selección"));
  EXPECT_NE(clic<msg::AplanarVisibles>(v, "Aplanar las 2 visibles · Ctrl+Shift+E"), nullptr);
  EXPECT_NE(clic<msg::AgregarSombra>(v, "Sombra paralela"), nullptr);
  EXPECT_NE(clic<msg::RecortarAVisible>(v, "Recortar a lo visible (auto-trim)"), nullptr);
  const auto* cw = clic<msg::RotarLienzo>(v, "Rotar el lienzo +90°");
  const auto* ccw = clic<msg::RotarLienzo>(v, "Rotar el lienzo −90°");
  ASSERT_TRUE(cw && ccw);
  EXPECT_TRUE(cw->horario);
  EXPECT_FALSE(ccw->horario);

  m.seleccion = model::RectSeleccion{10, 20, 110, 70};
  v = ops::documento(kT, m);
  EXPECT_NE(clic<msg::RecortarASeleccion>(v, "Recortar a la selección (100×50)"), nullptr);
}

TEST(Secciones, HistogramaViewOrNote) {
  model::Model m = modelo_base();
  bc::View v = ops::histograma(kT, m);
  ASSERT_EQ(v.children().size(), 1u);
  EXPECT_EQ(tk::text_of(v.children()[0]), "todavía no hay compuesto que medir");

  model::Histograma h{};
  h[0][10] = 5;
  m.histograma = h;
  v = ops::histograma(kT, m);
  ASSERT_EQ(v.children().size(), 1u);
  const bc::View& vista = v.children()[0];
  EXPECT_EQ(tk::height_px(vista), 72.0f);
  EXPECT_EQ(tk::background_of(vista), kT.field);
  EXPECT_EQ(vista.radius(), 0.0);
  // One bar per channel with a count: here the red one, full height.
  const auto barras = de_tipo(tk::record_painter(vista, {0, 0, 256, 72}), tk::Recorded::Kind::Fill);
  ASSERT_EQ(barras.size(), 1u);
  EXPECT_EQ(barras[0].bounds()[1], 0.0);
}

TEST(Secciones, ElPincelLabelsAndGating) {
  struct Caso {
    model::Herramienta herramienta;
    std::int32_t radio;
    float dureza;
    model::Simetria simetria;
    std::string radio_txt, dureza_txt, simetria_txt, nota;
    bool pincel, simetria_activa;
  };
  const std::string kElegi = "elegí pincel o borrador para ajustar el radio";
  const std::string kSon = "el radio y la dureza son del pincel y del borrador";
  const std::vector<Caso> casos = {
      {model::Herramienta::Pincel, 0, 0.5f, model::Simetria::Ninguna, "⌀ 1 px", "50%", "✕", kSon, true, false},
      {model::Herramienta::Borrador, 3, 1.0f, model::Simetria::Horizontal, "⌀ 7 px", "100%", "↔", kSon, true, true},
      {model::Herramienta::Marco, 3, 0.125f, model::Simetria::Vertical, "⌀ 7 px", "13%", "↕", kElegi, false, true},
      {model::Herramienta::Mover, INT32_MAX, std::nanf(""), model::Simetria::Ambas, "⌀ 4294967295 px", "0%", "✛",
       kElegi, false, true},
      {model::Herramienta::Pincel, 1, 1e10f, model::Simetria::Ninguna, "⌀ 3 px", "2147483647%", "✕", kSon, true,
       false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.radio_txt + " " + c.dureza_txt);
    model::Model m = modelo_base();
    m.herramienta = c.herramienta;
    m.radio_pincel = c.radio;
    m.dureza_pincel = c.dureza;
    m.simetria = c.simetria;
    const bc::View v = ops::el_pincel(kT, m);
    ASSERT_EQ(v.children().size(), 4u);
    const bc::View& radio = v.children()[0];
    const bc::View& dureza = v.children()[1];
    EXPECT_EQ(tk::tooltip_of(radio.children()[0]), "Radio del pincel — " + c.radio_txt);
    EXPECT_EQ(tk::tooltip_of(dureza.children()[0]), "Dureza del borde — " + c.dureza_txt);
    // The steps send whether or not the brush is the tool.
    const auto* menos = msg_as<msg::RadioPincel>(tk::click_text(radio, "−"));
    const auto* mas = msg_as<msg::DurezaPincel>(tk::click_text(dureza, "+"));
    ASSERT_TRUE(menos && mas);
    EXPECT_EQ(menos->delta, -1);
    EXPECT_FLOAT_EQ(mas->delta, 0.1f);
    EXPECT_FLOAT_EQ(msg_as<msg::DurezaPincel>(tk::click_text(dureza, "−"))->delta, -0.1f);
    EXPECT_EQ(msg_as<msg::RadioPincel>(tk::click_text(radio, "+"))->delta, 1);
    const std::string simetria = "Simetría del trazo: " + c.simetria_txt + " · s";
    EXPECT_EQ(activo(v, simetria), c.simetria_activa);
    EXPECT_NE(clic<msg::CiclarSimetria>(v, simetria), nullptr);
    EXPECT_EQ(tk::text_of(v.children()[3]), c.nota);
  }
}

// ---- The accordion and its height ------------------------------------------------------------

TEST(PanelDiente, OnlyOpenSectionsAreBuilt) {
  model::Model m = modelo_base();
  m.secciones_abiertas[model::indice(Diente::Formas)] = 0b1000000010101;  // bits above the count ignored
  std::vector<std::size_t> construidas;
  const bc::View v = ops::acordeon(kT, m, Diente::Formas, [&](Diente d, std::size_t i) {
    EXPECT_EQ(d, Diente::Formas);
    construidas.push_back(i);
    return ops::seccion_view(kT, m, d, i);
  });
  EXPECT_EQ(construidas, (std::vector<std::size_t>{0, 2, 4}));
  // Five headers, then a body after each open one.
  std::vector<std::string> titulos;
  for (const bc::View& hijo : v.children()) {
    if (const auto* a = msg_as<msg::AlternarSeccion>(tk::click(hijo))) {
      EXPECT_EQ(a->diente, Diente::Formas);
      EXPECT_EQ(a->seccion, titulos.size());
      titulos.push_back(std::string(tk::label_of(hijo)));
    }
  }
  EXPECT_EQ(titulos, (std::vector<std::string>{"herramientas", "agregar", "texto", "vector", "precisión"}));
  EXPECT_EQ(v.children().size(), 8u);
  EXPECT_TRUE(muestra(v, "texto · t"));
  EXPECT_FALSE(muestra(v, "Estrella de cinco puntas"));
  EXPECT_TRUE(muestra(v, "Centrar en vertical"));

  // panel_diente is the same accordion over the section bodies.
  const bc::View p = ops::panel_diente(kT, m, Diente::Formas);
  EXPECT_EQ(tk::outline(p), tk::outline(v));

  m.secciones_abiertas[model::indice(Diente::Formas)] = 0;
  construidas.clear();
  const bc::View cerrado = ops::acordeon(kT, m, Diente::Formas, [&](Diente d, std::size_t i) {
    construidas.push_back(i);
    return ops::seccion_view(kT, m, d, i);
  });
  EXPECT_TRUE(construidas.empty());
  EXPECT_EQ(cerrado.children().size(), 5u);
}

TEST(PanelDiente, HeightIsTheMeasuredPanel) {
  model::Model m = modelo_base();
  m.lienzo.capas.push_back(Capa::raster("a", hash_de(1)));
  m.lienzo.capas.push_back(Capa::raster("b", hash_de(2)));
  const float w = m.rag.width - 12.0f;
  for (std::size_t d = 0; d < model::kDientes; ++d) {
    const Diente diente(static_cast<Diente>(d));
    SCOPED_TRACE(model::etiqueta(diente));
    bc::View panel = diente == Diente::Capas ? varnel::view::capas::panel_capas(dark_theme(), m)
                                             : ops::panel_diente(dark_theme(), m, diente);
    const float h = ops::alto_del_panel(m, diente);
    EXPECT_EQ(h, bc::render::medicion::measured_height(std::move(panel), w));
    EXPECT_GT(h, 0.0f);
  }
  // Opening a section makes the panel taller; closing all leaves the headers.
  const float abierto = ops::alto_del_panel(m, Diente::Lienzo);
  m.secciones_abiertas[model::indice(Diente::Lienzo)] = 0;
  const float cerrado = ops::alto_del_panel(m, Diente::Lienzo);
  EXPECT_LT(cerrado, abierto);
  EXPECT_GT(cerrado, 0.0f);
  // Locales is measured with its one section open or closed, by bit 0 of its mask.
  const float locales = ops::alto_del_panel(m, Diente::Locales);
  m.secciones_abiertas[model::indice(Diente::Locales)] = 0b10;
  EXPECT_LT(ops::alto_del_panel(m, Diente::Locales), locales);
}

TEST(PanelDiente, NarrowDrawerMeasuresAtWidthOne) {
  model::Model m = modelo_base();
  for (float ancho : {10.0f, 12.0f, 0.0f}) {
    SCOPED_TRACE(ancho);
    m.rag.width = ancho;
    for (Diente d : {Diente::Pintura, Diente::Salida}) {
      EXPECT_EQ(ops::alto_del_panel(m, d),
                bc::render::medicion::measured_height(ops::panel_diente(dark_theme(), m, d), 1.0f));
    }
  }
  // The width matters: the pintura buttons wrap one per line in a drawer that narrow.
  m.rag.width = 10.0f;
  const float estrecho = ops::alto_del_panel(m, Diente::Pintura);
  m.rag.width = 460.0f;
  EXPECT_GT(estrecho, ops::alto_del_panel(m, Diente::Pintura));
}

TEST(PanelDiente, ScrollOffsetClampsToTheViewport) {
  model::Model m = modelo_base();
  Capa forma = Capa::vector("forma", hash_de(3), vec::ParamsVector::rectangulo(0, 0, 10, 10, {1, 2, 3, 255}));
  agregar_activa(m, std::move(forma));
  m.rag.width = 120.0f;  // the buttons wrap: a panel much taller than the viewport
  const float alto = ops::alto_del_panel(m, Diente::Formas);
  ASSERT_GT(alto, ops::kAltoVisor);
  const float bajo = ops::alto_del_panel(m, Diente::Salida);
  ASSERT_LT(bajo, ops::kAltoVisor);
  struct Caso {
    Diente diente;
    float offset, esperado;
  };
  const std::vector<Caso> casos = {
      {Diente::Formas, 100.0f, 100.0f},
      {Diente::Formas, 1e9f, alto - 570.0f},
      {Diente::Formas, alto - 570.0f, alto - 570.0f},
      {Diente::Formas, -5.0f, 0.0f},
      {Diente::Salida, 40.0f, 0.0f},  // shorter than the viewport: never scrolled
      {Diente::Salida, -1.0f, 0.0f},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(ops::scroll_acotado(m, c.diente, c.offset), c.esperado);
  }
}

// ---- Selection, clipboard, pixel and mask sub-panels -------------------------------------------

TEST(SubSeleccion, WithoutASelection) {
  model::Model m = modelo_base();
  const bc::View sel = ops::la_seleccion(kT, m);
  EXPECT_NE(clic<msg::SeleccionarTodo>(sel, "Seleccionar todo (512×320) · Ctrl+A"), nullptr);
  EXPECT_FALSE(habilitado(sel, "Limpiar la selección · Esc"));
  for (const char* l :
       {"Mover 1 px a la izquierda", "Mover 1 px arriba", "Mover 1 px abajo", "Mover 1 px a la derecha"}) {
    EXPECT_FALSE(habilitado(sel, l)) << l;
  }
  // The grow and shrink steps still send, with only their icon greyed.
  const bc::View& pasos = sel.children().at(1);
  EXPECT_EQ(tk::tooltip_of(pasos.children()[0]), "Agrandar o achicar la selección, en píxeles");
  struct Paso {
    const char* texto;
    std::int32_t px;
  };
  for (const Paso& p : {Paso{"−1", -1}, Paso{"+1", 1}, Paso{"+10", 10}}) {
    const auto* e = msg_as<msg::ExpandirSeleccion>(tk::click_text(pasos, p.texto));
    ASSERT_NE(e, nullptr) << p.texto;
    EXPECT_EQ(e->pixeles, p.px);
  }

  const bc::View clip = ops::portapapeles(kT, m);
  for (const char* l : {"Copiar · Ctrl+C", "Cortar · Ctrl+X", "Duplicar la selección a una capa nueva · Ctrl+J",
                        "Pegar (el portapapeles está vacío) · Ctrl+V"}) {
    EXPECT_FALSE(habilitado(clip, l)) << l;
  }
  const bc::View px = ops::pixeles(kT, false, std::nullopt);
  EXPECT_FALSE(habilitado(px, "Borrar los píxeles de la selección · Supr"));
  EXPECT_FALSE(habilitado(px, "Rellenar la selección con gris · ⇧Supr"));
  EXPECT_FALSE(habilitado(ops::mascara(kT, m), "Máscara desde la selección"));
}

TEST(SubSeleccion, WithASelectionAndAClipboard) {
  model::Model m = modelo_base();
  m.seleccion = model::RectSeleccion{0, 0, 4, 4};
  const bc::View sel = ops::la_seleccion(kT, m);
  EXPECT_NE(clic<msg::LimpiarSeleccion>(sel, "Limpiar la selección · Esc"), nullptr);
  struct Flecha {
    const char* label;
    std::int32_t dx, dy;
  };
  for (const Flecha& f : {Flecha{"Mover 1 px a la izquierda", -1, 0}, Flecha{"Mover 1 px arriba", 0, -1},
                          Flecha{"Mover 1 px abajo", 0, 1}, Flecha{"Mover 1 px a la derecha", 1, 0}}) {
    const auto* mv = clic<msg::MoverSeleccion>(sel, f.label);
    ASSERT_NE(mv, nullptr) << f.label;
    EXPECT_EQ(std::pair(mv->dx, mv->dy), std::pair(f.dx, f.dy));
  }
  bc::View clip = ops::portapapeles(kT, m);
  EXPECT_NE(clic<msg::Copiar>(clip, "Copiar · Ctrl+C"), nullptr);
  EXPECT_NE(clic<msg::Cortar>(clip, "Cortar · Ctrl+X"), nullptr);
  EXPECT_NE(clic<msg::DuplicarSeleccionACapa>(clip, "Duplicar la selección a una capa nueva · Ctrl+J"), nullptr);
  EXPECT_FALSE(habilitado(clip, "Pegar (el portapapeles está vacío) · Ctrl+V"));

  // After a copy of 40 × 30 the paste button shows its size, with or without a selection.
  m.portapapeles = varnel::ops::seleccion::Portapapeles{.ancho = 40, .alto = 30};
  for (bool con : {true, false}) {
    if (!con) m.seleccion.reset();
    clip = ops::portapapeles(kT, m);
    EXPECT_NE(clic<msg::Pegar>(clip, "Pegar (40×30) · Ctrl+V"), nullptr);
  }

  const bc::View px = ops::pixeles(kT, true, ops::rgb_de(model::Rgba{60, 120, 220, 7}));
  EXPECT_NE(clic<msg::BorrarPixelesSeleccion>(px, "Borrar los píxeles de la selección · Supr"), nullptr);
  EXPECT_NE(clic<msg::RellenarSeleccion>(px, "Rellenar la selección con #3C78DC · ⇧Supr"), nullptr);
}

TEST(SubSeleccion, ColourText) {
  EXPECT_EQ(ops::texto_color(std::nullopt), "gris");
  EXPECT_EQ(ops::texto_color(ops::Rgb{60, 120, 220}), "#3C78DC");
  EXPECT_EQ(ops::texto_color(ops::Rgb{0, 10, 255}), "#000AFF");
  EXPECT_EQ(ops::rgb_de(std::nullopt), std::nullopt);
  EXPECT_EQ(ops::rgb_de(model::Rgba{1, 2, 3, 4}), (ops::Rgb{1, 2, 3}));
}

TEST(SubSeleccion, WandModeFollowsTheTool) {
  model::Model m = modelo_base();
  m.herramienta = model::Herramienta::Lazo;
  const bc::View nada = ops::varita_modo(kT, m);
  EXPECT_TRUE(nada.children().empty());
  EXPECT_FALSE(tk::width_px(nada).has_value());
  EXPECT_FALSE(tk::height_px(nada).has_value());
  EXPECT_FALSE(muestra(ops::seccion_view(kT, m, Diente::Seleccion, 0), "Varita"));

  m.herramienta = model::Herramienta::Varita;
  struct Caso {
    bool contigua;
    std::string label;
    brisole_icons::Icon icon;
  };
  for (const Caso& c : {Caso{true, "Varita: contigua (sólo la mancha tocada)", brisole_icons::Icon::segment},
                        Caso{false, "Varita: global (ese color en todo el lienzo)", brisole_icons::Icon::grid}}) {
    m.varita_contigua = c.contigua;
    const bc::View v = ops::seccion_view(kT, m, Diente::Seleccion, 0);
    EXPECT_TRUE(activo(v, c.label));
    EXPECT_NE(clic<msg::AlternarModoVarita>(v, c.label), nullptr);
    const auto dibujado = tk::record_painter(boton(v, c.label).children().at(0).children().at(0), {0, 0, 18, 18});
    const auto esperado = tk::record_painter(brisole_icons::icon_view(c.icon, kT.accent, 1.6f), {0, 0, 18, 18});
    ASSERT_FALSE(dibujado.empty());
    EXPECT_EQ(dibujado[0].points(), esperado[0].points());
  }
}

TEST(SubSeleccion, MaskButtons) {
  struct Caso {
    const char* nombre;
    bool capa, con_mascara, editando;
    std::string agregar;
    bool agregar_hab, resto_hab;
  };
  const std::vector<Caso> casos = {
      {"sin capa", false, false, false, "Agregar una máscara blanca", false, false},
      {"capa sin máscara", true, false, true, "Agregar una máscara blanca", true, false},
      {"capa con máscara", true, true, false, "Agregar máscara (esta capa ya tiene)", false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    model::Model m = modelo_base();
    if (c.capa) {
      Capa k = Capa::raster("k", hash_de(1));
      if (c.con_mascara) k.mascara = hash_de(9);
      agregar_activa(m, std::move(k));
    } else {
      m.capa_activa = base::Uuid{};  // an id that names no layer counts as none
    }
    m.editando_mascara = c.editando;
    const bc::View v = ops::mascara(kT, m);
    const std::string edicion = c.editando ? "Estás editando la MÁSCARA (clic para volver al contenido)"
                                           : "Estás editando el contenido (clic para editar la máscara)";
    EXPECT_EQ(activo(v, edicion), c.editando);
    EXPECT_NE(clic<msg::AlternarEdicionMascara>(v, edicion), nullptr);
    EXPECT_EQ(habilitado(v, c.agregar), c.agregar_hab);
    if (c.agregar_hab) {
      EXPECT_NE(clic<msg::AgregarMascara>(v, c.agregar), nullptr);
    }
    EXPECT_EQ(habilitado(v, "Invertir la máscara"), c.resto_hab);
    EXPECT_EQ(habilitado(v, "Quitar la máscara"), c.resto_hab);
    EXPECT_EQ(habilitado(v, "Aplicar la máscara al alfa"), c.resto_hab);
    if (c.resto_hab) {
      EXPECT_NE(clic<msg::InvertirMascara>(v, "Invertir la máscara"), nullptr);
      EXPECT_NE(clic<msg::QuitarMascara>(v, "Quitar la máscara"), nullptr);
      EXPECT_NE(clic<msg::AplicarMascara>(v, "Aplicar la máscara al alfa"), nullptr);
    }
  }
  model::Model m = modelo_base();
  m.seleccion = model::RectSeleccion{0, 0, 1, 1};
  EXPECT_NE(clic<msg::MascaraDeSeleccion>(ops::mascara(kT, m), "Máscara desde la selección"), nullptr);
}

TEST(SubSeleccion, MaskGreySlider) {
  model::Model m = modelo_base();
  for (std::uint8_t gris : {std::uint8_t{0}, std::uint8_t{255}}) {
    m.gris_mascara = gris;
    const bc::View v = ops::mascara(kT, m);
    const bc::View& fila = v.children().at(1);
    EXPECT_EQ(tk::height_px(fila), 32.0f);
    EXPECT_TRUE(muestra(fila, "pincel → " + std::to_string(gris)));
    // A full track's drag is the whole range; the end of the drag sends nothing.
    const auto* g = msg_as<msg::GrisPincelMascara>(arrastrar(fila, 140.0f));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->delta, 255);
    EXPECT_EQ(msg_as<msg::GrisPincelMascara>(arrastrar(fila, -7.0f))->delta, -13);  // −12.75
    EXPECT_FALSE(arrastrar(fila, 0.0f, bc::DragPhase::Ended).has_value());
    EXPECT_EQ(msg_as<msg::GrisPincelMascara>(arrastrar(fila, std::nanf("")))->delta, 0);
    EXPECT_EQ(msg_as<msg::GrisPincelMascara>(arrastrar(fila, 1e10f))->delta, INT32_MAX);
  }
  struct Caso {
    float cantidad;
    std::int32_t esperado;
  };
  const std::vector<Caso> casos = {
      {0.5f, 1},        {-0.5f, -1},   {0.49f, 0},   {-0.49f, 0},         {1.5f, 2},
      {2.5f, 3},        {std::nanf(""), 0}, {1e10f, INT32_MAX}, {-1e10f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cantidad);
    EXPECT_EQ(ops::cantidad_gris(c.cantidad), c.esperado);
  }
}

// ---- Text, shape, vector and precision sub-panels --------------------------------------------

TEST(SubFormas, AgregarLabels) {
  model::Model m = modelo_base();
  bc::View v = ops::agregar(kT, m);
  EXPECT_NE(clic<msg::AgregarCapaRelleno>(v, "Capa de relleno gris (512×320)"), nullptr);
  EXPECT_NE(clic<msg::AgregarRectangulo>(v, "Rectángulo vectorial gris"), nullptr);
  EXPECT_NE(clic<msg::AgregarElipse>(v, "Elipse vectorial gris"), nullptr);
  EXPECT_NE(clic<msg::AgregarRectRedondeado>(v, "Rectángulo redondeado"), nullptr);
  EXPECT_NE(clic<msg::AgregarEstrella>(v, "Estrella de cinco puntas"), nullptr);
  EXPECT_NE(clic<msg::AgregarHexagono>(v, "Hexágono"), nullptr);
  EXPECT_NE(clic<msg::AgregarLinea>(v, "Línea (sólo trazo)"), nullptr);
  const auto* picker = clic<msg::Picker>(v, "Capa desde archivo · 0 candidatos · Ctrl+P");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(std::holds_alternative<brisole_module_file_picker::Open>(picker->msg.msg));

  m.color = model::Rgba{60, 120, 220, 255};
  m.imagenes = {"a.png", "b.png"};
  v = ops::agregar(kT, m);
  EXPECT_TRUE(muestra(v, "Capa de relleno #3C78DC (512×320)"));
  EXPECT_TRUE(muestra(v, "Rectángulo vectorial #3C78DC"));
  EXPECT_TRUE(muestra(v, "Elipse vectorial #3C78DC"));
  EXPECT_TRUE(muestra(v, "Capa desde archivo · 2 candidatos · Ctrl+P"));
}

TEST(SubFormas, WholeNumbersRoundHalfToEven) {
  struct Caso {
    float valor;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {48.0f, "48"}, {12.5f, "12"},  {13.5f, "14"},  {12.4f, "12"}, {12.6f, "13"},
      {0.5f, "0"},   {-0.4f, "0"},   {-2.5f, "-2"},  {-3.5f, "-4"}, {2.5f, "2"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(ops::sin_decimales(c.valor), c.texto);
  }
}

TEST(SubFormas, TextoNeedsATextLayer) {
  model::Model m = modelo_base();
  const std::string kNota = "elegí una capa de texto (o creá una con la herramienta texto)";
  EXPECT_TRUE(muestra(ops::texto(kT, m), kNota));
  agregar_activa(m, Capa::raster("r", hash_de(1)));
  bc::View v = ops::texto(kT, m);
  ASSERT_EQ(v.children().size(), 1u);
  EXPECT_EQ(tk::text_of(v.children()[0]), kNota);
  m.lienzo.capas.back().clase = capa::ClaseCapa::Grupo{};
  v = ops::texto(kT, m);
  EXPECT_EQ(v.children().size(), 1u);

  const std::vector<std::pair<float, std::string>> tamanos = {{48, "48"}, {12.5f, "12"}, {13.5f, "14"}};
  for (const auto& [tamano, txt] : tamanos) {
    m.lienzo.capas.back().clase = capa::ClaseCapa::Texto{vec::ParamsTexto{.texto = "hola", .tamano = tamano}};
    v = ops::texto(kT, m);
    ASSERT_EQ(v.children().size(), 2u);
    const bc::View& pasos = v.children()[0];
    EXPECT_EQ(tk::tooltip_of(pasos.children()[0]), "Tamaño del texto — " + txt + " px");
    EXPECT_EQ(msg_as<msg::TextoTamano>(tk::click_text(pasos, "−A"))->delta, -4.0f);
    EXPECT_EQ(msg_as<msg::TextoTamano>(tk::click_text(pasos, "A+"))->delta, 4.0f);
  }
  EXPECT_NE(clic<msg::TextoACurvas>(v, "Convertir el texto a curvas"), nullptr);
  EXPECT_NE(clic<msg::TextoSobreCapaAbajo>(v, "Acomodar el texto sobre la forma de abajo"), nullptr);
}

TEST(SubFormas, VectorFillStrokeAndGradient) {
  model::Model m = modelo_base();
  EXPECT_TRUE(muestra(ops::vector(kT, m), "elegí una capa vectorial"));
  agregar_activa(m, Capa::raster("r", hash_de(1)));
  const bc::View solo_nota = ops::vector(kT, m);
  EXPECT_EQ(solo_nota.children().size(), 1u);

  vec::ParamsVector p = vec::ParamsVector::rectangulo(0, 0, 4, 4, {9, 9, 9, 255});
  p.trazo.reset();
  m.lienzo.capas.back().clase = capa::ClaseCapa::Vector{p};
  bc::View v = ops::vector(kT, m);
  EXPECT_TRUE(activo(v, "Relleno: puesto (clic = usar el color activo)"));
  EXPECT_NE(clic<msg::ColorRelleno>(v, "Relleno: puesto (clic = usar el color activo)"), nullptr);
  EXPECT_NE(clic<msg::QuitarRelleno>(v, "Quitar el relleno"), nullptr);
  EXPECT_FALSE(activo(v, "Trazo: sin poner (clic = activarlo con el color)"));
  EXPECT_NE(clic<msg::ColorTrazo>(v, "Trazo: sin poner (clic = activarlo con el color)"), nullptr);
  EXPECT_FALSE(habilitado(v, "Quitar el trazo"));
  EXPECT_FALSE(habilitado(v, "Quitar el gradiente"));
  EXPECT_NE(clic<msg::GradienteLineal>(v, "Gradiente lineal"), nullptr);
  EXPECT_NE(clic<msg::GradienteRadial>(v, "Gradiente radial"), nullptr);

  p.relleno.reset();
  p.trazo = vec::Rgba{1, 1, 1, 255};
  p.ancho_trazo = 2.5f;
  p.gradiente = vec::Gradiente{};
  m.lienzo.capas.back().clase = capa::ClaseCapa::Vector{p};
  v = ops::vector(kT, m);
  EXPECT_FALSE(activo(v, "Relleno: sin poner (clic = activarlo con el color)"));
  EXPECT_FALSE(habilitado(v, "Quitar el relleno"));
  EXPECT_TRUE(activo(v, "Trazo: puesto (clic = usar el color activo)"));
  EXPECT_NE(clic<msg::QuitarTrazo>(v, "Quitar el trazo"), nullptr);
  EXPECT_NE(clic<msg::QuitarGradiente>(v, "Quitar el gradiente"), nullptr);
  const bc::View& ancho = v.children().at(1);
  EXPECT_EQ(tk::tooltip_of(ancho.children()[0]), "Ancho del trazo — 2 px");
  EXPECT_EQ(msg_as<msg::AnchoTrazo>(tk::click_text(ancho, "−"))->delta, -1.0f);
  EXPECT_EQ(msg_as<msg::AnchoTrazo>(tk::click_text(ancho, "+"))->delta, 1.0f);
}

TEST(SubFormas, VectorStrokeStyleNames) {
  struct Caso {
    std::optional<vec::EstiloTrazo> estilo;
    std::string remate, union_, linea;
  };
  using vec::CapTrazo;
  using vec::JoinTrazo;
  const std::vector<Caso> casos = {
      {std::nullopt, "plano", "punta", "sólido"},
      {vec::EstiloTrazo{CapTrazo::Redondo, JoinTrazo::Redondo, {4.0f}}, "redondo", "redondo", "punteado"},
      {vec::EstiloTrazo{CapTrazo::Cuadrado, JoinTrazo::Bisel, {}}, "cuadrado", "bisel", "sólido"},
      {vec::EstiloTrazo{CapTrazo::Plano, JoinTrazo::Punta, {3.0f, 2.0f}}, "plano", "punta", "punteado"},
  };
  model::Model m = modelo_base();
  agregar_activa(m, Capa::vector("v", hash_de(2), vec::ParamsVector::rectangulo(0, 0, 4, 4, {9, 9, 9, 255})));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.remate + " " + c.union_ + " " + c.linea);
    std::get<capa::ClaseCapa::Vector>(m.lienzo.capas.back().clase).params.estilo = c.estilo;
    const bc::View v = ops::vector(kT, m);
    EXPECT_NE(msg_as<msg::CiclarRemate>(tk::click_text(v, "remate: " + c.remate)), nullptr);
    EXPECT_NE(msg_as<msg::CiclarUnion>(tk::click_text(v, "unión: " + c.union_)), nullptr);
    EXPECT_NE(msg_as<msg::AlternarGuiones>(tk::click_text(v, "línea: " + c.linea)), nullptr);
  }
  EXPECT_EQ(ops::nombre_union(static_cast<JoinTrazo>(7)), "bisel");
  // Each wide button is a 30 px button in a 32 px row.
  const bc::View v = ops::vector(kT, m);
  const bc::View& fila = v.children().at(2);
  EXPECT_EQ(tk::height_px(fila), 32.0f);
  EXPECT_EQ(tk::height_px(fila.children().at(0)), 30.0f);
}

TEST(SubFormas, VectorBooleansAndLiveSuffix) {
  model::Model m = modelo_base();
  agregar_activa(m, Capa::vector("v", hash_de(2), vec::ParamsVector::rectangulo(0, 0, 4, 4, {9, 9, 9, 255})));
  bc::View v = ops::vector(kT, m);
  EXPECT_TRUE(muestra(v, "booleano con la vectorial de abajo"));
  EXPECT_TRUE(muestra(v, "booleano raster con la capa de abajo"));
  const auto* unir = msg_as<msg::CombinarVectores>(tk::click_text(v, "∪ unir"));
  const auto* excluir = msg_as<msg::CombinarVectores>(tk::click_text(v, "⊕ excluir"));
  const auto* restar = msg_as<msg::ClipVectores>(tk::click_text(v, "− restar"));
  const auto* intersecar = msg_as<msg::ClipVectores>(tk::click_text(v, "∩ intersecar"));
  ASSERT_TRUE(unir && excluir && restar && intersecar);
  EXPECT_FALSE(unir->excluir);
  EXPECT_TRUE(excluir->excluir);
  EXPECT_FALSE(restar->intersectar);
  EXPECT_TRUE(intersecar->intersectar);

  for (bool vivo : {false, true}) {
    SCOPED_TRACE(vivo);
    m.booleano_vivo = vivo;
    v = ops::vector(kT, m);
    const std::string s = vivo ? " (vivo)" : "";
    EXPECT_NE(msg_as<msg::AlternarBooleanoVivo>(
                  tk::click_text(v, vivo ? "vivo: las formas quedan y el resultado se rehace"
                                         : "horneado: el resultado es raster y las formas se van")),
              nullptr);
    EXPECT_NE(msg_as<msg::BooleanoUnion>(tk::click_text(v, "∪ unión" + s)), nullptr);
    EXPECT_NE(msg_as<msg::BooleanoInterseccion>(tk::click_text(v, "∩ intersección" + s)), nullptr);
    EXPECT_NE(msg_as<msg::BooleanoResta>(tk::click_text(v, "− resta" + s)), nullptr);
  }
}

TEST(SubFormas, PrecisionSnapLabel) {
  model::Model m = modelo_base();
  m.snap = false;
  bc::View v = ops::precision(kT, m);
  EXPECT_FALSE(activo(v, "Snap a grilla (suelto — clic para poner)"));
  EXPECT_NE(clic<msg::AlternarSnap>(v, "Snap a grilla (suelto — clic para poner)"), nullptr);
  for (const auto& [grilla, txt] : std::vector<std::pair<float, std::string>>{{16, "16"}, {12.5f, "12"}, {7.5f, "8"}}) {
    m.snap = true;
    m.grilla = grilla;
    v = ops::precision(kT, m);
    const std::string label = "Snap a grilla de " + txt + " px (puesto — clic para soltar)";
    EXPECT_TRUE(activo(v, label));
    EXPECT_NE(clic<msg::AlternarSnap>(v, label), nullptr);
  }
  struct Caso {
    const char* label;
    bool h, v;
  };
  for (const Caso& c : {Caso{"Centrar en el lienzo", true, true}, Caso{"Centrar en horizontal", true, false},
                        Caso{"Centrar en vertical", false, true}}) {
    const auto* a = clic<msg::AlinearCentro>(v, c.label);
    ASSERT_NE(a, nullptr) << c.label;
    EXPECT_EQ(std::pair(a->horizontal, a->vertical), std::pair(c.h, c.v)) << c.label;
  }
}

// ---- Adjustment, local, AI and export sections ------------------------------------------------

TEST(Ajustes, SliderTablePerOperation) {
  struct Slider {
    std::string label;
    float min, max;
    std::uint8_t parametro;
  };
  struct Caso {
    OpLocal op;
    std::vector<Slider> sliders;
  };
  const std::vector<Caso> casos = {
      {OpLocal::Brillo{0.2f}, {{"brillo", -1, 1, 0}}},
      {OpLocal::Contraste{1.0f}, {{"contraste", 0, 3, 1}}},
      {OpLocal::Niveles{0.1f, 0.9f, 1.2f},
       {{"niveles γ", 0.1f, 4, 8}, {"niveles blanco", 0, 1, 7}, {"niveles negro", 0, 1, 6}}},
      {OpLocal::Blur{4}, {{"radio blur", 0, 20, 4}}},
      {OpLocal::Opacidad{0.5f}, {{"opacidad op", 0, 1, 5}}},
      {OpLocal::Saturacion{1}, {{"saturación", 0, 3, 2}}},
      {OpLocal::Tonalidad{90}, {{"tonalidad", -180, 180, 3}}},
      {OpLocal::Invertir{}, {}},
      {OpLocal::EspejarHorizontal{}, {}},
      {OpLocal::EspejarVertical{}, {}},
      {OpLocal::curvas_identidad(), {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.op.etiqueta()));
    model::Model m = modelo_base();
    const base::Uuid id = agregar_activa(m, Capa::ajuste("aj", c.op));
    const bc::View v = ops::seccion_view(kT, m, Diente::Ajustes, 0);
    if (c.sliders.empty()) {
      ASSERT_EQ(v.children().size(), 1u);
      EXPECT_EQ(tk::text_of(v.children()[0]), "la capa elegida no tiene parámetros que tocar");
      continue;
    }
    ASSERT_EQ(v.children().size(), c.sliders.size());
    for (std::size_t i = 0; i < c.sliders.size(); ++i) {
      const Slider& s = c.sliders[i];
      SCOPED_TRACE(s.label);
      const bc::View& fila = v.children()[i];
      EXPECT_EQ(tk::height_px(fila), 32.0f);
      EXPECT_NE(tk::find_by_text(fila, s.label), nullptr);
      // 14 px of a 140 px track is a tenth of the range.
      const auto* a = msg_as<msg::AjustarParametro>(arrastrar(fila, 14.0f));
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->id, id);
      EXPECT_EQ(a->parametro, s.parametro);
      EXPECT_FLOAT_EQ(a->cantidad, 14.0f * (s.max - s.min) / 140.0f);
      EXPECT_FALSE(arrastrar(fila, 0, bc::DragPhase::Ended).has_value());
    }
  }
}

TEST(Ajustes, BrightnessSliderShowsItsValue) {
  model::Model m = modelo_base();
  agregar_activa(m, Capa::ajuste("aj", OpLocal::Brillo{0.2f}));
  const bc::View v = varnel::view::capas::sliders_parametros_capa(kT, m);
  ASSERT_EQ(v.children().size(), 1u);
  EXPECT_NE(tk::find_by_text(v, "brillo"), nullptr);
  EXPECT_NE(tk::find_by_text(v, "+0.20"), nullptr);
  // The filled part covers (0.2 − (−1)) / 2 of the track.
  const bc::View* relleno = tk::find_if(v, [](const bc::View& n) {
    const flex::Length& w = n.style().size.width;
    return w.kind == flex::Length::Kind::Percent && std::fabs(w.value - 0.6f) < 1e-6f;
  });
  EXPECT_NE(relleno, nullptr) << tk::outline(v);
}

TEST(Ajustes, DerivedLayers) {
  model::Model m = modelo_base();
  const base::Uuid madre = Capa::raster("m", hash_de(1)).id;
  // A local derived layer has its operation's sliders; an AI-derived one has neither sliders nor a curve.
  Capa local = Capa::derivada("d", madre, capa::TransformacionPixel::Local{OpLocal::Contraste{1.5f}}, hash_de(2));
  const base::Uuid id = agregar_activa(m, local);
  const auto* a = msg_as<msg::AjustarParametro>(arrastrar(ops::seccion_view(kT, m, Diente::Ajustes, 0), 70.0f));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->id, id);
  EXPECT_EQ(a->parametro, 1);
  EXPECT_FLOAT_EQ(a->cantidad, 1.5f);

  m.lienzo.capas.clear();
  const capa::TransformacionPixel ia = capa::TransformacionPixel::Ia{"modelo-x", std::nullopt, {}};
  agregar_activa(m, Capa::derivada("ia", madre, ia, hash_de(3)));
  const std::string kSinParametros = "la capa elegida no tiene parámetros que tocar";
  EXPECT_EQ(tk::all_text(ops::seccion_view(kT, m, Diente::Ajustes, 0)), kSinParametros);
  EXPECT_EQ(tk::all_text(ops::seccion_view(kT, m, Diente::Ajustes, 1)), "elegí una capa de curvas");

  m.capa_activa.reset();
  EXPECT_EQ(tk::all_text(ops::seccion_view(kT, m, Diente::Ajustes, 0)), kSinParametros);
  EXPECT_EQ(tk::all_text(ops::seccion_view(kT, m, Diente::Ajustes, 1)), "elegí una capa de curvas");
}

TEST(Ajustes, CurveSection) {
  const std::vector<std::pair<float, float>> puntos = {{0, 0}, {0.5f, 0.7f}, {1, 1}};
  const base::Uuid madre = Capa::raster("m", hash_de(1)).id;
  for (bool derivada : {false, true}) {
    SCOPED_TRACE(derivada);
    model::Model m = modelo_base();
    const OpLocal op = OpLocal::Curvas{puntos};
    const base::Uuid id = agregar_activa(
        m, derivada ? Capa::derivada("d", madre, capa::TransformacionPixel::Local{op}, hash_de(2))
                    : Capa::ajuste("c", op));
    const bc::View v = ops::seccion_view(kT, m, Diente::Ajustes, 1);
    ASSERT_EQ(v.children().size(), 2u);
    const bc::View& editor = v.children()[0];
    EXPECT_EQ(tk::height_px(editor), 170.0f);
    EXPECT_EQ(tk::background_of(editor), kT.field);
    const auto* press = msg_as<msg::CurvaPress>(tk::click_at(editor, 10, 20, 200, 170));
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->id, id);
    EXPECT_EQ(press->p, (model::Punto{10, 20, 200, 170}));
    // Three control points drawn over the grid and the curve.
    const auto trazos = de_tipo(tk::record_painter(editor, {0, 0, 200, 170}), tk::Recorded::Kind::Fill);
    EXPECT_EQ(trazos.size(), 3u);
    const bc::View& reset = v.children()[1];
    EXPECT_EQ(tk::height_px(reset), 32.0f);
    const auto* r = msg_as<msg::CurvaReset>(tk::click_text(reset, "↺ reset curva"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, id);
  }
}

TEST(Ajustes, LocalOperationsPayloads) {
  model::Model m = modelo_base();
  bc::View v = ops::operaciones_locales(kT, m);
  const std::vector<std::pair<std::string, OpLocal>> botones = {
      {"Invertir", OpLocal::Invertir{}},
      {"Tonalidad 90°", OpLocal::Tonalidad{90.0f}},
      {"Espejar en horizontal", OpLocal::EspejarHorizontal{}},
      {"Espejar en vertical", OpLocal::EspejarVertical{}},
      {"Desenfocar (radio 4)", OpLocal::Blur{4.0f}},
      {"Niveles 0.1–0.9 γ1.2", OpLocal::Niveles{.negro = 0.1f, .blanco = 0.9f, .gamma = 1.2f}},
      {"Curvas", OpLocal::Curvas{{{0.0f, 0.0f}, {1.0f, 1.0f}}}},
  };
  for (const auto& [label, op] : botones) EXPECT_FALSE(habilitado(v, label)) << label;
  EXPECT_EQ(tk::text_of(v.children().back()), "elegí una capa primero");

  agregar_activa(m, Capa::raster("r", hash_de(1)));
  v = ops::operaciones_locales(kT, m);
  EXPECT_FALSE(muestra(v, "elegí una capa primero"));
  for (const auto& [label, op] : botones) {
    const auto* d = clic<msg::AgregarDerivada>(v, label);
    ASSERT_NE(d, nullptr) << label;
    EXPECT_EQ(d->op, op) << label;
  }
  struct Pasos {
    std::size_t fila;
    std::string label;
    OpLocal menos, mas;
  };
  const std::vector<Pasos> pasos = {
      {1, "Brillo", OpLocal::Brillo{-0.15f}, OpLocal::Brillo{0.15f}},
      {2, "Contraste", OpLocal::Contraste{0.7f}, OpLocal::Contraste{1.3f}},
      {3, "Saturación", OpLocal::Saturacion{0.0f}, OpLocal::Saturacion{1.5f}},
  };
  for (bool con_capa : {true, false}) {
    if (!con_capa) m.capa_activa.reset();
    v = ops::operaciones_locales(kT, m);
    for (const Pasos& p : pasos) {
      SCOPED_TRACE(p.label);
      const bc::View& fila = v.children().at(p.fila);
      EXPECT_EQ(tk::tooltip_of(fila.children()[0]), p.label);
      EXPECT_EQ(msg_as<msg::AgregarDerivada>(tk::click_text(fila, "−"))->op, p.menos);
      EXPECT_EQ(msg_as<msg::AgregarDerivada>(tk::click_text(fila, "+"))->op, p.mas);
    }
  }
}

TEST(Ajustes, AiOperationsPayloads) {
  model::Model m = modelo_base();
  const std::vector<std::pair<std::string, OpPixel>> botones = {
      {"Reestilizar: tropical", OpPixel::Restyle{"tropical"}},
      {"Reestilizar: frío", OpPixel::Restyle{"frío"}},
      {"Segmentar el centro", OpPixel::Segmentar{std::nullopt}},
      {"Rellenar huecos (inpaint)", OpPixel::Inpaint{std::nullopt}},
      {"Generar: atardecer", OpPixel::Generar{"atardecer", 512, 320}},
      {"Escalar ×4 (upscale)", OpPixel::Escalar{4}},
  };
  bc::View v = ops::operaciones_ia(kT, m);
  for (const auto& [label, op] : botones) EXPECT_FALSE(habilitado(v, label)) << label;
  ASSERT_EQ(v.children().size(), 3u);
  EXPECT_EQ(tk::text_of(v.children()[1]), "proveedor: mock v1");
  EXPECT_EQ(tk::text_of(v.children()[2]), "elegí una capa primero");
  EXPECT_EQ(v.children()[0].children().size(), 6u);  // no button for depth

  agregar_activa(m, Capa::raster("r", hash_de(1)));
  v = ops::operaciones_ia(kT, m);
  ASSERT_EQ(v.children().size(), 2u);
  for (const auto& [label, op] : botones) {
    const auto* o = clic<msg::OperacionIa>(v, label);
    ASSERT_NE(o, nullptr) << label;
    EXPECT_EQ(o->op, op) << label;
  }
}

TEST(Ajustes, ExportPayloads) {
  const model::Model m = modelo_base();
  const bc::View v = ops::exportar(kT, m);
  ASSERT_EQ(v.children().size(), 4u);
  struct Caso {
    std::string label;
    std::uint8_t formato;
  };
  const std::vector<Caso> casos = {
      {"PNG · sin pérdida, con alfa", 0}, {"JPEG q90 · sin alfa", 1}, {"WebP · sin pérdida, con alfa", 2}};
  for (std::size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(casos[i].label);
    EXPECT_EQ(tk::height_px(v.children()[i]), 32.0f);
    const auto* e = msg_as<msg::ExportarImagen>(tk::click_text(v.children()[i], casos[i].label));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->formato, casos[i].formato);
    if (casos[i].formato == 1) {
      EXPECT_EQ(e->calidad, 90);
    }
  }
  EXPECT_EQ(tk::text_of(v.children()[3]), "Ctrl+S · Ctrl+Shift+S");
}

// A drag on a parameter slider changes the parameter by the drag's share of the 140 px track,
// clamped to the parameter's range, message by message through the editor's update.
TEST(Ajustes, DragChangesTheParameterClamped) {
  varnel_ops_escena::Escena e(8, 8);
  const base::Uuid id = e.agregar(Capa::ajuste("aj", OpLocal::Niveles{0.1f, 0.9f, 1.2f}));
  e.empezar(id);
  auto gamma = [&] {
    return std::get<OpLocal::Niveles>(std::get<capa::ClaseCapa::Ajuste>(e.m.lienzo.capa(id)->clase).op).gamma;
  };
  auto aplicar = [&](float dx) {
    const bc::View v = varnel::view::capas::sliders_parametros_capa(kT, e.m);
    const auto m = arrastrar(v.children().at(0), dx);
    ASSERT_NE(msg_as<msg::AjustarParametro>(m), nullptr);
    varnel::HandleDePrueba h;
    e.m = varnel::update::update(std::move(e.m), *tk::as<varnel::model::Msg>(m), h);
  };
  // γ spans 0.1 to 4: 3.9 per 140 px.
  aplicar(14.0f);
  EXPECT_NEAR(gamma(), 1.2f + 0.39f, 1e-5f);
  aplicar(-7.0f);
  EXPECT_NEAR(gamma(), 1.2f + 0.39f - 0.195f, 1e-5f);
  aplicar(1000.0f);
  EXPECT_FLOAT_EQ(gamma(), 4.0f);
  aplicar(-1e6f);
  EXPECT_FLOAT_EQ(gamma(), 0.1f);
}

}  // namespace
