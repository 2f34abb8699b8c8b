// The operations panel's sections by tooth, the panel's measured height and the selection sub-panel.
#include <gtest/gtest.h>

#include "secciones_kit.h"

namespace {

using namespace secciones_kit;

// ---- Sections by tooth ------------------------------------------------------------------------

TEST(Secciones, DispatchByToothAndIndex) {
  // Every case reads the same base model, so a tooth's body depends only on the tooth and the
  // index.
  const model::Model m = modelo_base();
  struct Caso {
    Diente diente;
    std::size_t indice;
    std::string marca;  // empty: a body of no rows
  };
  // Indices at or past a tooth's section count expect an empty body: Salida has one section, so
  // index 1 is past it. Capas has none, so even index 0 is past it. Ia 99 is far beyond any count.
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
    // The trace names the tooth label and index, so a failure inside the loop points at its case.
    SCOPED_TRACE(std::string(model::etiqueta(c.diente)) + " " + std::to_string(c.indice));
    const bc::View v = ops::seccion_view(kT, m, c.diente, c.indice);
    // Even an out-of-range index yields a body view rather than some other kind of node.
    EXPECT_TRUE(es_cuerpo(v));
    if (c.marca.empty()) {
      EXPECT_TRUE(v.children().empty());
    } else {
      // On failure the whole outline is printed, so the missing text can be looked for by eye.
      EXPECT_TRUE(muestra(v, c.marca)) << tk::outline(v);
    }
  }
}

TEST(Secciones, TitlesOfEveryTooth) {
  // The rows follow the Diente order from index 0. The first tooth has no sections at all,
  // matching the empty Capas cases above.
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
    // The view's title list and model::secciones must agree, because the accordion and the
    // open-section masks rely on that count.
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
  // Of the three layers only oculta is hidden. The flatten label is expected to say 2 visibles
  // while the size line counts all 3.
  m.lienzo.capas = {grupo, dentro, oculta};

  bc::View v = ops::documento(kT, m);
  EXPECT_TRUE(muestra(v, "Aplanar las 2 visibles · Ctrl+Shift+E"));
  // The 512×320 size comes from the base model's canvas.
  EXPECT_TRUE(muestra(v, "512×320 · 3 capas"));
  // With no selection in the base model, the crop-to-selection button is built but disabled.
  EXPECT_FALSE(habilitado(v, "Recortar a la selección"));
  EXPECT_NE(clic<msg::AplanarVisibles>(v, "Aplanar las 2 visibles · Ctrl+Shift+E"), nullptr);
  EXPECT_NE(clic<msg::AgregarSombra>(v, "Sombra paralela"), nullptr);
  EXPECT_NE(clic<msg::RecortarAVisible>(v, "Recortar a lo visible (auto-trim)"), nullptr);
  const auto* cw = clic<msg::RotarLienzo>(v, "Rotar el lienzo +90°");
  const auto* ccw = clic<msg::RotarLienzo>(v, "Rotar el lienzo −90°");
  // Both pointers are checked before their horario flags are read.
  ASSERT_TRUE(cw && ccw);
  EXPECT_TRUE(cw->horario);
  EXPECT_FALSE(ccw->horario);

  // The rectangle's fields act as two corners: 110 − 10 = 100 wide and 70 − 20 = 50 tall, which
  // the crop label then shows as 100×50.
  m.seleccion = model::RectSeleccion{10, 20, 110, 70};
  v = ops::documento(kT, m);
  EXPECT_NE(clic<msg::RecortarASeleccion>(v, "Recortar a la selección (100×50)"), nullptr);
}

TEST(Secciones, HistogramaViewOrNote) {
  model::Model m = modelo_base();
  bc::View v = ops::histograma(kT, m);
  // Without a histogram the section holds only the note text.
  ASSERT_EQ(v.children().size(), 1u);
  EXPECT_EQ(tk::text_of(v.children()[0]), "todavía no hay compuesto que medir");

  // The histogram is value-initialised, so the only non-zero count is 5 in bin 10 of channel 0.
  model::Histograma h{};
  h[0][10] = 5;
  m.histograma = h;
  v = ops::histograma(kT, m);
  ASSERT_EQ(v.children().size(), 1u);
  const bc::View& vista = v.children()[0];
  // The histogram view is a fixed 72 px tall, on the theme's field colour, with square corners.
  EXPECT_EQ(tk::height_px(vista), 72.0f);
  EXPECT_EQ(tk::background_of(vista), kT.field);
  EXPECT_EQ(vista.radius(), 0.0);
  // One bar per channel with a count: here the red one, full height.
  const auto barras = de_tipo(tk::record_painter(vista, {0, 0, 256, 72}), tk::Recorded::Kind::Fill);
  ASSERT_EQ(barras.size(), 1u);
  // A top edge of y = 0 in the 72 px recorded area means the bar spans the full height.
  EXPECT_EQ(barras[0].bounds()[1], 0.0);
}

TEST(Secciones, ElPincelLabelsAndGating) {
  struct Caso {
    model::Herramienta herramienta;
    std::int32_t radio;
    float dureza;
    model::Simetria simetria;
    // radio_txt, dureza_txt and simetria_txt are the expected label fragments; nota is the text
    // expected below the controls.
    std::string radio_txt, dureza_txt, simetria_txt, nota;
    bool pincel, simetria_activa;
  };
  const std::string kElegi = "elegí pincel o borrador para ajustar el radio";
  const std::string kSon = "el radio y la dureza son del pincel y del borrador";
  // The diameter shown is 2·radio + 1: 0 → 1, 3 → 7, and INT32_MAX → 4294967295, so the sum must
  // not be done in 32 bits. Hardness is shown as a rounded percent: 0.125 → 13%, NaN → 0%, and
  // 1e10 saturates at 2147483647%.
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
    // Children 0 and 1 are the radius and hardness step rows; child 3 is the note.
    ASSERT_EQ(v.children().size(), 4u);
    const bc::View& radio = v.children()[0];
    const bc::View& dureza = v.children()[1];
    EXPECT_EQ(tk::tooltip_of(radio.children()[0]), "Radio del pincel — " + c.radio_txt);
    EXPECT_EQ(tk::tooltip_of(dureza.children()[0]), "Dureza del borde — " + c.dureza_txt);
    // The steps send whether or not the brush is the tool.
    const auto* menos = msg_as<msg::RadioPincel>(tk::click_text(radio, "−"));
    const auto* mas = msg_as<msg::DurezaPincel>(tk::click_text(dureza, "+"));
    ASSERT_TRUE(menos && mas);
    // Radius steps by whole pixels (±1), while hardness steps by ±0.1.
    EXPECT_EQ(menos->delta, -1);
    EXPECT_FLOAT_EQ(mas->delta, 0.1f);
    EXPECT_FLOAT_EQ(msg_as<msg::DurezaPincel>(tk::click_text(dureza, "−"))->delta, -0.1f);
    EXPECT_EQ(msg_as<msg::RadioPincel>(tk::click_text(radio, "+"))->delta, 1);
    const std::string simetria = "Simetría del trazo: " + c.simetria_txt + " · s";
    // The symmetry button is lit whenever a symmetry other than Ninguna is set. It is clickable in
    // every case.
    EXPECT_EQ(activo(v, simetria), c.simetria_activa);
    EXPECT_NE(clic<msg::CiclarSimetria>(v, simetria), nullptr);
    // The note depends only on whether the tool is Pincel or Borrador.
    EXPECT_EQ(tk::text_of(v.children()[3]), c.nota);
  }
}

// ---- The accordion and its height ------------------------------------------------------------

TEST(PanelDiente, OnlyOpenSectionsAreBuilt) {
  model::Model m = modelo_base();
  // Formas has five sections, so only bits 0, 2 and 4 count here, and bit 12 is dropped.
  m.secciones_abiertas[model::indice(Diente::Formas)] = 0b1000000010101;  // bits above the count ignored
  std::vector<std::size_t> construidas;
  // The builder records each index the accordion asks for, proving that closed sections are never
  // built.
  const bc::View v = ops::acordeon(kT, m, Diente::Formas, [&](Diente d, std::size_t i) {
    EXPECT_EQ(d, Diente::Formas);
    construidas.push_back(i);
    return ops::seccion_view(kT, m, d, i);
  });
  EXPECT_EQ(construidas, (std::vector<std::size_t>{0, 2, 4}));
  // Five headers, then a body after each open one.
  std::vector<std::string> titulos;
  // Headers are recognised as the children whose click sends AlternarSeccion. Their seccion field
  // must equal their order among the headers.
  for (const bc::View& hijo : v.children()) {
    if (const auto* a = msg_as<msg::AlternarSeccion>(tk::click(hijo))) {
      EXPECT_EQ(a->diente, Diente::Formas);
      EXPECT_EQ(a->seccion, titulos.size());
      titulos.push_back(std::string(tk::label_of(hijo)));
    }
  }
  EXPECT_EQ(titulos, (std::vector<std::string>{"herramientas", "agregar", "texto", "vector", "precisión"}));
  // The five headers plus the three open bodies give 8 children.
  EXPECT_EQ(v.children().size(), 8u);
  EXPECT_TRUE(muestra(v, "texto · t"));
  // Estrella belongs to section 1, which is closed, so its text must not appear.
  EXPECT_FALSE(muestra(v, "Estrella de cinco puntas"));
  EXPECT_TRUE(muestra(v, "Centrar en vertical"));

  // panel_diente is the same accordion over the section bodies.
  const bc::View p = ops::panel_diente(kT, m, Diente::Formas);
  EXPECT_EQ(tk::outline(p), tk::outline(v));

  // A zero mask closes every section. The builder is then never called and only the five headers
  // remain.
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
  // Panels are measured at the drawer width less 12 px.
  const float w = m.rag.width - 12.0f;
  for (std::size_t d = 0; d < model::kDientes; ++d) {
    const Diente diente(static_cast<Diente>(d));
    SCOPED_TRACE(model::etiqueta(diente));
    // The Capas tooth has its own panel, so its height is checked against panel_capas rather than
    // the accordion.
    bc::View panel = diente == Diente::Capas ? varnel::view::capas::panel_capas(dark_theme(), m)
                                             : ops::panel_diente(dark_theme(), m, diente);
    const float h = ops::alto_del_panel(m, diente);
    // alto_del_panel must give exactly what measuring the built panel at that width gives. The
    // panel is moved into the measurement.
    EXPECT_EQ(h, bc::render::medicion::measured_height(std::move(panel), w));
    EXPECT_GT(h, 0.0f);
  }
  // Opening a section makes the panel taller; closing all leaves the headers.
  const float abierto = ops::alto_del_panel(m, Diente::Lienzo);
  // Clearing Lienzo's mask closes all its sections.
  m.secciones_abiertas[model::indice(Diente::Lienzo)] = 0;
  const float cerrado = ops::alto_del_panel(m, Diente::Lienzo);
  EXPECT_LT(cerrado, abierto);
  EXPECT_GT(cerrado, 0.0f);
  // Locales is measured with its one section open or closed, by bit 0 of its mask.
  const float locales = ops::alto_del_panel(m, Diente::Locales);
  // 0b10 clears bit 0 and sets only bit 1, which Locales does not have. The panel is then shorter,
  // so the base model has Locales open.
  m.secciones_abiertas[model::indice(Diente::Locales)] = 0b10;
  EXPECT_LT(ops::alto_del_panel(m, Diente::Locales), locales);
}

TEST(PanelDiente, NarrowDrawerMeasuresAtWidthOne) {
  model::Model m = modelo_base();
  // Each width here minus 12 is at most zero (10 − 12 = −2), and each is expected to be measured
  // at width 1.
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
  // At 460 the measuring width is 448 px, wide enough that the buttons no longer wrap one per
  // line.
  m.rag.width = 460.0f;
  EXPECT_GT(estrecho, ops::alto_del_panel(m, Diente::Pintura));
}

TEST(PanelDiente, ScrollOffsetClampsToTheViewport) {
  model::Model m = modelo_base();
  Capa forma = Capa::vector("forma", hash_de(3), vec::ParamsVector::rectangulo(0, 0, 10, 10, {1, 2, 3, 255}));
  // An active vector layer gives the Formas panel more content to measure than the base model
  // does.
  agregar_activa(m, std::move(forma));
  m.rag.width = 120.0f;  // the buttons wrap: a panel much taller than the viewport
  const float alto = ops::alto_del_panel(m, Diente::Formas);
  // These asserts check the preconditions the cases rely on: Formas is taller than the viewport
  // and Salida is shorter.
  ASSERT_GT(alto, ops::kAltoVisor);
  const float bajo = ops::alto_del_panel(m, Diente::Salida);
  ASSERT_LT(bajo, ops::kAltoVisor);
  struct Caso {
    Diente diente;
    float offset, esperado;
  };
  // The largest offset is the panel height less 570 px. 100 is kept, 1e9 and the exact maximum
  // both land on the maximum, and negatives go to 0.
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
  // The select-all label carries the canvas size, 512×320.
  EXPECT_NE(clic<msg::SeleccionarTodo>(sel, "Seleccionar todo (512×320) · Ctrl+A"), nullptr);
  EXPECT_FALSE(habilitado(sel, "Limpiar la selección · Esc"));
  for (const char* l :
       {"Mover 1 px a la izquierda", "Mover 1 px arriba", "Mover 1 px abajo", "Mover 1 px a la derecha"}) {
    // The four 1 px move arrows are disabled while there is no selection.
    EXPECT_FALSE(habilitado(sel, l)) << l;
  }
  // The grow and shrink steps still send, with only their icon greyed.
  const bc::View& pasos = sel.children().at(1);
  // The step row's first child holds the tooltip.
  EXPECT_EQ(tk::tooltip_of(pasos.children()[0]), "Agrandar o achicar la selección, en píxeles");
  struct Paso {
    const char* texto;
    std::int32_t px;
  };
  // Each step sends its signed pixel count: −1, +1 and +10.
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
  // pixeles takes the has-selection flag and an optional colour; with no colour the fill label
  // reads gris.
  const bc::View px = ops::pixeles(kT, false, std::nullopt);
  EXPECT_FALSE(habilitado(px, "Borrar los píxeles de la selección · Supr"));
  EXPECT_FALSE(habilitado(px, "Rellenar la selección con gris · ⇧Supr"));
  // Mask from selection is disabled with no selection.
  EXPECT_FALSE(habilitado(ops::mascara(kT, m), "Máscara desde la selección"));
}

TEST(SubSeleccion, WithASelectionAndAClipboard) {
  model::Model m = modelo_base();
  m.seleccion = model::RectSeleccion{0, 0, 4, 4};
  const bc::View sel = ops::la_seleccion(kT, m);
  // With a selection, clearing becomes clickable.
  EXPECT_NE(clic<msg::LimpiarSeleccion>(sel, "Limpiar la selección · Esc"), nullptr);
  struct Flecha {
    const char* label;
    std::int32_t dx, dy;
  };
  for (const Flecha& f : {Flecha{"Mover 1 px a la izquierda", -1, 0}, Flecha{"Mover 1 px arriba", 0, -1},
                          Flecha{"Mover 1 px abajo", 0, 1}, Flecha{"Mover 1 px a la derecha", 1, 0}}) {
    const auto* mv = clic<msg::MoverSeleccion>(sel, f.label);
    ASSERT_NE(mv, nullptr) << f.label;
    // Each arrow sends a one-pixel offset on a single axis.
    EXPECT_EQ(std::pair(mv->dx, mv->dy), std::pair(f.dx, f.dy));
  }
  bc::View clip = ops::portapapeles(kT, m);
  EXPECT_NE(clic<msg::Copiar>(clip, "Copiar · Ctrl+C"), nullptr);
  EXPECT_NE(clic<msg::Cortar>(clip, "Cortar · Ctrl+X"), nullptr);
  EXPECT_NE(clic<msg::DuplicarSeleccionACapa>(clip, "Duplicar la selección a una capa nueva · Ctrl+J"), nullptr);
  // Paste stays disabled while the clipboard is empty, even with a selection.
  EXPECT_FALSE(habilitado(clip, "Pegar (el portapapeles está vacío) · Ctrl+V"));

  // After a copy of 40 × 30 the paste button shows its size, with or without a selection.
  m.portapapeles = varnel::ops::seleccion::Portapapeles{.ancho = 40, .alto = 30};
  for (bool con : {true, false}) {
    // The second pass drops the selection; paste still works, so it depends only on the clipboard.
    if (!con) m.seleccion.reset();
    clip = ops::portapapeles(kT, m);
    EXPECT_NE(clic<msg::Pegar>(clip, "Pegar (40×30) · Ctrl+V"), nullptr);
  }

  // rgb_de drops the alpha of 7, and 60, 120, 220 become #3C78DC in the fill label.
  const bc::View px = ops::pixeles(kT, true, ops::rgb_de(model::Rgba{60, 120, 220, 7}));
  EXPECT_NE(clic<msg::BorrarPixelesSeleccion>(px, "Borrar los píxeles de la selección · Supr"), nullptr);
  EXPECT_NE(clic<msg::RellenarSeleccion>(px, "Rellenar la selección con #3C78DC · ⇧Supr"), nullptr);
}

TEST(SubSeleccion, ColourText) {
  EXPECT_EQ(ops::texto_color(std::nullopt), "gris");
  EXPECT_EQ(ops::texto_color(ops::Rgb{60, 120, 220}), "#3C78DC");
  // Each channel is two upper-case hex digits, zero-padded: 0 → 00, 10 → 0A, 255 → FF.
  EXPECT_EQ(ops::texto_color(ops::Rgb{0, 10, 255}), "#000AFF");
  EXPECT_EQ(ops::rgb_de(std::nullopt), std::nullopt);
  EXPECT_EQ(ops::rgb_de(model::Rgba{1, 2, 3, 4}), (ops::Rgb{1, 2, 3}));
}

TEST(SubSeleccion, WandModeFollowsTheTool) {
  model::Model m = modelo_base();
  m.herramienta = model::Herramienta::Lazo;
  // With a tool other than the wand, varita_modo is an empty view with no fixed width or height,
  // so it adds nothing to the section.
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
  // Contiguous mode uses the segment icon and global mode the grid icon. Either label is lit while
  // the wand is the tool.
  for (const Caso& c : {Caso{true, "Varita: contigua (sólo la mancha tocada)", brisole_icons::Icon::segment},
                        Caso{false, "Varita: global (ese color en todo el lienzo)", brisole_icons::Icon::grid}}) {
    m.varita_contigua = c.contigua;
    const bc::View v = ops::seccion_view(kT, m, Diente::Seleccion, 0);
    EXPECT_TRUE(activo(v, c.label));
    EXPECT_NE(clic<msg::AlternarModoVarita>(v, c.label), nullptr);
    // The icon is the first grandchild of the button. Only the first recorded command's points are
    // compared with the icon drawn in the accent colour at stroke 1.6.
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
  // Add needs a layer without a mask. Invert, remove and apply need a mask.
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
      // (The two blocks of this branch differ in what they set up.)
      m.capa_activa = base::Uuid{};  // an id that names no layer counts as none
    }
    m.editando_mascara = c.editando;
    const bc::View v = ops::mascara(kT, m);
    // The edit toggle's label and lit state follow editando. It is clickable in every case, even
    // with no layer.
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
  // Mask from selection needs only a selection; a 1 × 1 rectangle is enough.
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
    // The slider row is 32 px tall.
    EXPECT_EQ(tk::height_px(fila), 32.0f);
    // The label shows the current grey as a plain number.
    EXPECT_TRUE(muestra(fila, "pincel → " + std::to_string(gris)));
    // A full track's drag is the whole range; the end of the drag sends nothing.
    const auto* g = msg_as<msg::GrisPincelMascara>(arrastrar(fila, 140.0f));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->delta, 255);
    // −7 px of the 140 px track is −7 × 255 / 140 = −12.75, sent rounded to −13.
    EXPECT_EQ(msg_as<msg::GrisPincelMascara>(arrastrar(fila, -7.0f))->delta, -13);  // −12.75
    EXPECT_FALSE(arrastrar(fila, 0.0f, bc::DragPhase::Ended).has_value());
    // A NaN drag sends 0, and a huge drag saturates at INT32_MAX instead of overflowing.
    EXPECT_EQ(msg_as<msg::GrisPincelMascara>(arrastrar(fila, std::nanf("")))->delta, 0);
    EXPECT_EQ(msg_as<msg::GrisPincelMascara>(arrastrar(fila, 1e10f))->delta, INT32_MAX);
  }
  struct Caso {
    float cantidad;
    std::int32_t esperado;
  };
  // cantidad_gris rounds halves away from zero (2.5 → 3, −0.5 → −1). NaN gives 0, and out-of-range
  // values, infinity included, saturate at the int32 limits.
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

}  // namespace
