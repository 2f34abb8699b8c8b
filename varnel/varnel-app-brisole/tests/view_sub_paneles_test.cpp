// The operations panel's text, shape, vector, precision and adjustment sub-panels.
#include <gtest/gtest.h>

#include "secciones_kit.h"

namespace {

using namespace secciones_kit;

// ---- Text, shape, vector and precision sub-panels --------------------------------------------

TEST(SubFormas, AgregarLabels) {
  model::Model m = modelo_base();
  bc::View v = ops::agregar(kT, m);
  // With the base model's colour the labels read gris, and the fill layer label carries the canvas
  // size.
  EXPECT_NE(clic<msg::AgregarCapaRelleno>(v, "Capa de relleno gris (512×320)"), nullptr);
  EXPECT_NE(clic<msg::AgregarRectangulo>(v, "Rectángulo vectorial gris"), nullptr);
  EXPECT_NE(clic<msg::AgregarElipse>(v, "Elipse vectorial gris"), nullptr);
  EXPECT_NE(clic<msg::AgregarRectRedondeado>(v, "Rectángulo redondeado"), nullptr);
  EXPECT_NE(clic<msg::AgregarEstrella>(v, "Estrella de cinco puntas"), nullptr);
  EXPECT_NE(clic<msg::AgregarHexagono>(v, "Hexágono"), nullptr);
  EXPECT_NE(clic<msg::AgregarLinea>(v, "Línea (sólo trazo)"), nullptr);
  // The picker label counts the candidate images, 0 in the base model.
  const auto* picker = clic<msg::Picker>(v, "Capa desde archivo · 0 candidatos · Ctrl+P");
  ASSERT_NE(picker, nullptr);
  // The picker button wraps the file picker's Open message inside its own msg.
  EXPECT_TRUE(std::holds_alternative<brisole_module_file_picker::Open>(picker->msg.msg));

  // Setting a colour turns the labels into its hex, with alpha left out. Two images make the count
  // 2.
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
  // sin_decimales rounds halves to even: 12.5 → 12, 13.5 → 14, −2.5 → −2. −0.4 prints as 0, not
  // −0.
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
  // With no active layer the texto section shows only the note.
  EXPECT_TRUE(muestra(ops::texto(kT, m), kNota));
  agregar_activa(m, Capa::raster("r", hash_de(1)));
  bc::View v = ops::texto(kT, m);
  ASSERT_EQ(v.children().size(), 1u);
  EXPECT_EQ(tk::text_of(v.children()[0]), kNota);
  // A group layer, like a raster one, still gives only the note.
  m.lienzo.capas.back().clase = capa::ClaseCapa::Grupo{};
  v = ops::texto(kT, m);
  EXPECT_EQ(v.children().size(), 1u);

  // The size tooltip uses the same half-to-even rounding, so 12.5 → 12 and 13.5 → 14.
  const std::vector<std::pair<float, std::string>> tamanos = {{48, "48"}, {12.5f, "12"}, {13.5f, "14"}};
  for (const auto& [tamano, txt] : tamanos) {
    m.lienzo.capas.back().clase = capa::ClaseCapa::Texto{vec::ParamsTexto{.texto = "hola", .tamano = tamano}};
    v = ops::texto(kT, m);
    ASSERT_EQ(v.children().size(), 2u);
    const bc::View& pasos = v.children()[0];
    EXPECT_EQ(tk::tooltip_of(pasos.children()[0]), "Tamaño del texto — " + txt + " px");
    // The size steps are ±4 px.
    EXPECT_EQ(msg_as<msg::TextoTamano>(tk::click_text(pasos, "−A"))->delta, -4.0f);
    EXPECT_EQ(msg_as<msg::TextoTamano>(tk::click_text(pasos, "A+"))->delta, 4.0f);
  }
  // v is the view from the last text layer built in the loop.
  EXPECT_NE(clic<msg::TextoACurvas>(v, "Convertir el texto a curvas"), nullptr);
  EXPECT_NE(clic<msg::TextoSobreCapaAbajo>(v, "Acomodar el texto sobre la forma de abajo"), nullptr);
}

TEST(SubFormas, VectorFillStrokeAndGradient) {
  model::Model m = modelo_base();
  // No active layer, or a raster one, gives only the vector note.
  EXPECT_TRUE(muestra(ops::vector(kT, m), "elegí una capa vectorial"));
  agregar_activa(m, Capa::raster("r", hash_de(1)));
  const bc::View solo_nota = ops::vector(kT, m);
  EXPECT_EQ(solo_nota.children().size(), 1u);

  vec::ParamsVector p = vec::ParamsVector::rectangulo(0, 0, 4, 4, {9, 9, 9, 255});
  // A rectangle with its fill kept and its stroke removed: the fill button is lit, the stroke one
  // is not.
  p.trazo.reset();
  m.lienzo.capas.back().clase = capa::ClaseCapa::Vector{p};
  bc::View v = ops::vector(kT, m);
  EXPECT_TRUE(activo(v, "Relleno: puesto (clic = usar el color activo)"));
  EXPECT_NE(clic<msg::ColorRelleno>(v, "Relleno: puesto (clic = usar el color activo)"), nullptr);
  EXPECT_NE(clic<msg::QuitarRelleno>(v, "Quitar el relleno"), nullptr);
  EXPECT_FALSE(activo(v, "Trazo: sin poner (clic = activarlo con el color)"));
  EXPECT_NE(clic<msg::ColorTrazo>(v, "Trazo: sin poner (clic = activarlo con el color)"), nullptr);
  // Remove buttons are disabled when there is nothing to remove, while the gradient buttons stay
  // clickable.
  EXPECT_FALSE(habilitado(v, "Quitar el trazo"));
  EXPECT_FALSE(habilitado(v, "Quitar el gradiente"));
  EXPECT_NE(clic<msg::GradienteLineal>(v, "Gradiente lineal"), nullptr);
  EXPECT_NE(clic<msg::GradienteRadial>(v, "Gradiente radial"), nullptr);

  // Now the fill is removed and a stroke and gradient are set, swapping which remove buttons work.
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
  // A 2.5 px stroke shows as 2 px, rounded half to even.
  EXPECT_EQ(tk::tooltip_of(ancho.children()[0]), "Ancho del trazo — 2 px");
  // The stroke width steps by ±1.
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
  // No style gives plano / punta / sólido. Any non-empty dash list reads punteado and an empty one
  // sólido.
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
    // The style is swapped in place on the active vector layer before each rebuild.
    std::get<capa::ClaseCapa::Vector>(m.lienzo.capas.back().clase).params.estilo = c.estilo;
    const bc::View v = ops::vector(kT, m);
    EXPECT_NE(msg_as<msg::CiclarRemate>(tk::click_text(v, "remate: " + c.remate)), nullptr);
    EXPECT_NE(msg_as<msg::CiclarUnion>(tk::click_text(v, "unión: " + c.union_)), nullptr);
    EXPECT_NE(msg_as<msg::AlternarGuiones>(tk::click_text(v, "línea: " + c.linea)), nullptr);
  }
  // A join value outside the known ones is named bisel.
  EXPECT_EQ(ops::nombre_union(static_cast<JoinTrazo>(7)), "bisel");
  // Each wide button is a 30 px button in a 32 px row.
  const bc::View v = ops::vector(kT, m);
  const bc::View& fila = v.children().at(2);
  EXPECT_EQ(tk::height_px(fila), 32.0f);
  EXPECT_EQ(tk::height_px(fila.children().at(0)), 30.0f);
}

TEST(SubFormas, VectorBooleansAndLiveSuffix) {
  // Booleans need an active vector layer.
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
  // unir and excluir share one message, as do restar and intersecar; a flag tells each pair apart.
  EXPECT_FALSE(unir->excluir);
  EXPECT_TRUE(excluir->excluir);
  EXPECT_FALSE(restar->intersectar);
  EXPECT_TRUE(intersecar->intersectar);

  for (bool vivo : {false, true}) {
    SCOPED_TRACE(vivo);
    m.booleano_vivo = vivo;
    v = ops::vector(kT, m);
    // Live mode adds the suffix " (vivo)" to the three raster boolean buttons and changes the
    // toggle's label.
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
  // With snap off the label has no grid size and is not lit.
  m.snap = false;
  bc::View v = ops::precision(kT, m);
  EXPECT_FALSE(activo(v, "Snap a grilla (suelto — clic para poner)"));
  EXPECT_NE(clic<msg::AlternarSnap>(v, "Snap a grilla (suelto — clic para poner)"), nullptr);
  // The grid size is shown with half-to-even rounding: 12.5 → 12 and 7.5 → 8.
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
  // Each centre button sends which axes to centre on. They are found in the last view built, with
  // snap on.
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
  // Each operation lists its sliders in display order, with the range and the parameter index they
  // send; Niveles shows γ, white, black as 8, 7, 6. Operations with no entries show the note
  // instead.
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
    // agregar_activa returns the new layer's id, which each slider message must carry.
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
      // For brillo, −1 to 1, a 14 px drag sends 14 × 2 / 140 = 0.2.
      EXPECT_FLOAT_EQ(a->cantidad, 14.0f * (s.max - s.min) / 140.0f);
      // The end of a drag sends nothing.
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
  // The value is shown signed with two decimals.
  EXPECT_NE(tk::find_by_text(v, "+0.20"), nullptr);
  // The filled part covers (0.2 − (−1)) / 2 of the track.
  const bc::View* relleno = tk::find_if(v, [](const bc::View& n) {
    // The filled part is the node whose width is 60 %.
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
  // A 70 px drag on contraste, 0 to 3, sends 70 × 3 / 140 = 1.5 as parameter 1.
  const auto* a = msg_as<msg::AjustarParametro>(arrastrar(ops::seccion_view(kT, m, Diente::Ajustes, 0), 70.0f));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->id, id);
  EXPECT_EQ(a->parametro, 1);
  EXPECT_FLOAT_EQ(a->cantidad, 1.5f);

  m.lienzo.capas.clear();
  const capa::TransformacionPixel ia = capa::TransformacionPixel::Ia{"modelo-x", std::nullopt, {}};
  // An AI-derived layer gets the no-parameters note in section 0 and the curve note in section 1.
  agregar_activa(m, Capa::derivada("ia", madre, ia, hash_de(3)));
  const std::string kSinParametros = "la capa elegida no tiene parámetros que tocar";
  EXPECT_EQ(tk::all_text(ops::seccion_view(kT, m, Diente::Ajustes, 0)), kSinParametros);
  EXPECT_EQ(tk::all_text(ops::seccion_view(kT, m, Diente::Ajustes, 1)), "elegí una capa de curvas");

  // With no active layer both sections show the same notes.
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
    // The curve section takes curves from an adjustment layer and from a locally derived layer
    // alike.
    const OpLocal op = OpLocal::Curvas{puntos};
    const base::Uuid id = agregar_activa(
        m, derivada ? Capa::derivada("d", madre, capa::TransformacionPixel::Local{op}, hash_de(2))
                    : Capa::ajuste("c", op));
    const bc::View v = ops::seccion_view(kT, m, Diente::Ajustes, 1);
    ASSERT_EQ(v.children().size(), 2u);
    const bc::View& editor = v.children()[0];
    // The editor is 170 px tall on the field colour.
    EXPECT_EQ(tk::height_px(editor), 170.0f);
    EXPECT_EQ(tk::background_of(editor), kT.field);
    const auto* press = msg_as<msg::CurvaPress>(tk::click_at(editor, 10, 20, 200, 170));
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->id, id);
    // The press carries the click point and the editor's size, 200 × 170.
    EXPECT_EQ(press->p, (model::Punto{10, 20, 200, 170}));
    // Three control points drawn over the grid and the curve.
    const auto trazos = de_tipo(tk::record_painter(editor, {0, 0, 200, 170}), tk::Recorded::Kind::Fill);
    // Only the three control points are fills; the grid and curve are not.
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
  // Without an active layer every button is disabled and the last child is the note.
  for (const auto& [label, op] : botones) EXPECT_FALSE(habilitado(v, label)) << label;
  EXPECT_EQ(tk::text_of(v.children().back()), "elegí una capa primero");

  agregar_activa(m, Capa::raster("r", hash_de(1)));
  v = ops::operaciones_locales(kT, m);
  EXPECT_FALSE(muestra(v, "elegí una capa primero"));
  for (const auto& [label, op] : botones) {
    // With a layer each button sends AgregarDerivada with its preset operation.
    const auto* d = clic<msg::AgregarDerivada>(v, label);
    ASSERT_NE(d, nullptr) << label;
    EXPECT_EQ(d->op, op) << label;
  }
  struct Pasos {
    std::size_t fila;
    std::string label;
    OpLocal menos, mas;
  };
  // The step rows are children 1 to 3. The loop below checks they keep their place and still send
  // after the active layer is cleared.
  const std::vector<Pasos> pasos = {
      {1, "Brillo", OpLocal::Brillo{-0.15f}, OpLocal::Brillo{0.15f}},
      {2, "Contraste", OpLocal::Contraste{0.7f}, OpLocal::Contraste{1.3f}},
      {3, "Saturación", OpLocal::Saturacion{0.0f}, OpLocal::Saturacion{1.5f}},
  };
  // Their minus and plus presets are fixed values (brillo ±0.15, contraste 0.7 / 1.3, saturación 0
  // / 1.5), not offsets from the layer.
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
  // Without a layer there are three children: the six buttons, the provider line and the note.
  ASSERT_EQ(v.children().size(), 3u);
  EXPECT_EQ(tk::text_of(v.children()[1]), "proveedor: mock v1");
  EXPECT_EQ(tk::text_of(v.children()[2]), "elegí una capa primero");
  EXPECT_EQ(v.children()[0].children().size(), 6u);  // no button for depth

  agregar_activa(m, Capa::raster("r", hash_de(1)));
  v = ops::operaciones_ia(kT, m);
  // With a layer the note goes, leaving two children.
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
  // Three 32 px format rows and a shortcut line.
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
    // The format is 0 for PNG, 1 for JPEG and 2 for WebP; only JPEG is checked for a quality of
    // 90.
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
  // An 8 × 8 scene with one Niveles adjustment layer.
  varnel_ops_escena::Escena e(8, 8);
  const base::Uuid id = e.agregar(Capa::ajuste("aj", OpLocal::Niveles{0.1f, 0.9f, 1.2f}));
  // empezar(id) is called with the new layer's id before any slider view is built.
  e.empezar(id);
  auto gamma = [&] {
    // gamma reads the live value from the layer in the scene's current model after each update.
    return std::get<OpLocal::Niveles>(std::get<capa::ClaseCapa::Ajuste>(e.m.lienzo.capa(id)->clase).op).gamma;
  };
  auto aplicar = [&](float dx) {
    // The slider is rebuilt from the current model each time, and row 0 is γ.
    const bc::View v = varnel::view::capas::sliders_parametros_capa(kT, e.m);
    const auto m = arrastrar(v.children().at(0), dx);
    ASSERT_NE(msg_as<msg::AjustarParametro>(m), nullptr);
    varnel::HandleDePrueba h;
    // update takes the model by move and returns the new one, which replaces the scene's model.
    e.m = varnel::update::update(std::move(e.m), *tk::as<varnel::model::Msg>(m), h);
  };
  // γ spans 0.1 to 4: 3.9 per 140 px.
  aplicar(14.0f);
  // 14 px is 14 × 3.9 / 140 = 0.39, so γ goes from 1.2 to 1.59.
  EXPECT_NEAR(gamma(), 1.2f + 0.39f, 1e-5f);
  aplicar(-7.0f);
  // −7 px takes off 0.195, giving 1.395.
  EXPECT_NEAR(gamma(), 1.2f + 0.39f - 0.195f, 1e-5f);
  aplicar(1000.0f);
  // A far drag clamps at the top of the range, 4.
  EXPECT_FLOAT_EQ(gamma(), 4.0f);
  aplicar(-1e6f);
  // A far negative drag clamps at the bottom, 0.1.
  EXPECT_FLOAT_EQ(gamma(), 0.1f);
}

}  // namespace
