// Update scenarios for the document arms: layer stack and properties, rename,
// derived, adjustment and AI layers, vector shapes, masks, layers from files,
// undo, and the exports with their files, toasts and checkpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "comun.h"
#include "ops_escena.h"
#include "varnel/compose.h"
#include "varnel/exportar.h"
#include "varnel/update.h"
#include "varnel_render/codificar.h"
#include "varnel_render/exportar.h"
#include "mensajes.h"
#include "servicio_eventos.h"

namespace {

using prueba::enviar;
using prueba::iguales;

namespace fs = std::filesystem;
namespace capa = varnel_core::capa;
using capa::Capa;
using capa::ModoFusion;
using capa::OpLocal;
using varnel::HandleDePrueba;
using varnel::model::Model;
using varnel::model::Msg;
using varnel_ops_escena::Escena;
using varnel_ops_escena::solido;

// Counts closed undo steps. A fresh scene already holds one mark, which is why a test with no
// changes expects 1 and each closed edit adds one.
std::size_t pasos(const Model& m) { return m.pasos.marcas.size(); }
// Counts the commands recorded in the history. It grows only when a command is actually applied,
// whereas pasos can grow without one.
std::size_t comandos(const Model& m) { return m.pasos.registro.comandos.size(); }

// Two raster layers, "abajo" under "arriba", with "arriba" active.
struct DosCapas {
  // An 8×6 canvas. The rotation tests later expect 6×8 from it.
  Escena e{8, 6};
  base::Uuid abajo, arriba;
  DosCapas() {
    // Layers are stacked bottom first, so abajo is capas[0] and arriba is capas[1].
    abajo = e.raster("abajo", solido(8, 6, {200, 0, 0, 255}));
    arriba = e.raster("arriba", solido(8, 6, {0, 0, 200, 128}));
    e.empezar(arriba);
  }
};

TEST(ArmasCapas, OpacityStepsMergeByLayer) {
  DosCapas d;
  d.e.m.lienzo.capa(d.abajo)->opacidad = 0.5f;
  // The opacity write just above is not a command, so the history is restarted from the edited
  // canvas. Undo then returns to 0.5 rather than to the layer's first opacity.
  d.e.m.pasos = varnel_core::comando::Pasos::nuevo(d.e.m.lienzo, 64);
  Model m = std::move(d.e.m);
  // Three +0.1 steps on the same layer merge into one step: 1 + 1 = 2 marks, and 0.5 + 0.3 = 0.8.
  for (int i = 0; i < 3; ++i) m = enviar(std::move(m), Msg::CambiarOpacidad{d.abajo, 0.1f});
  EXPECT_EQ(pasos(m), 2u);
  EXPECT_NEAR(m.lienzo.capa(d.abajo)->opacidad, 0.8f, 1e-5f);
  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_NEAR(m.lienzo.capa(d.abajo)->opacidad, 0.5f, 1e-5f);
  EXPECT_EQ(m.estado, "↶ undo · 1/2");

  // A, then B, then A again: three steps.
  const std::size_t antes = pasos(m);
  // After the undo, abajo is back at 0.5. Three −0.1 changes on alternating layers each start a
  // new step because the layer changes between them. The arriba change leaves abajo alone, so
  // abajo ends at 0.5 − 0.2 = 0.3.
  m = enviar(std::move(m), Msg::CambiarOpacidad{d.abajo, -0.1f});
  m = enviar(std::move(m), Msg::CambiarOpacidad{d.arriba, -0.1f});
  m = enviar(std::move(m), Msg::CambiarOpacidad{d.abajo, -0.1f});
  EXPECT_EQ(pasos(m), antes + 3 - 1);  // the redo step was discarded by the first new one
  EXPECT_NEAR(m.lienzo.capa(d.abajo)->opacidad, 0.3f, 1e-5f);
}

TEST(ArmasCapas, BlendModesWrapBothWays) {
  Escena e(4, 4);
  Capa c = Capa::raster("c", e.m.almacen.insertar(solido(4, 4, {1, 2, 3, 255})));
  c.modo = ModoFusion::Disolver;
  const base::Uuid id = e.agregar(std::move(c));
  e.empezar(id);
  // Disolver wraps forward to Normal and Normal wraps back to Disolver, so these two are the last
  // and first modes of the cycle.
  Model m = enviar(std::move(e.m), Msg::BlendSiguiente{id});
  EXPECT_EQ(m.lienzo.capa(id)->modo, ModoFusion::Normal);
  m = enviar(std::move(m), Msg::BlendAnterior{id});
  EXPECT_EQ(m.lienzo.capa(id)->modo, ModoFusion::Disolver);
  // Each blend message closes a step even when it only wraps: 1 + 2 = 3.
  EXPECT_EQ(pasos(m), 3u);
  // Unknown layer: nothing sent, still a step.
  const std::size_t n = comandos(m);
  m = enviar(std::move(m), Msg::BlendSiguiente{base::Uuid::v4()});
  EXPECT_EQ(comandos(m), n);
  EXPECT_EQ(pasos(m), 4u);
}

TEST(ArmasCapas, VisibilityOfAMissingLayerStillAddsAnEmptyStep) {
  DosCapas d;
  // A missing layer sends no command yet still closes a step, giving 1 + 1 = 2 marks and 0
  // commands.
  Model m = enviar(std::move(d.e.m), Msg::AlternarVisible{base::Uuid::v4()});
  EXPECT_EQ(comandos(m), 0u);
  EXPECT_EQ(pasos(m), 2u);
  m = enviar(std::move(m), Msg::AlternarVisible{d.abajo});
  EXPECT_FALSE(m.lienzo.capa(d.abajo)->visible);
  EXPECT_EQ(comandos(m), 1u);
}

TEST(ArmasCapas, MoveDuplicateDeleteAndGroup) {
  DosCapas d;
  // Moving the top layer down puts it at index 0, the bottom of the stack.
  Model m = enviar(std::move(d.e.m), Msg::BajarCapa{d.arriba});
  EXPECT_EQ(m.lienzo.capas[0].id, d.arriba);
  EXPECT_EQ(pasos(m), 2u);
  m = enviar(std::move(m), Msg::SubirCapa{d.arriba});
  EXPECT_EQ(m.lienzo.capas[1].id, d.arriba);
  EXPECT_EQ(pasos(m), 3u);
  // Already at the top: nothing moves, yet the command succeeds.
  m = enviar(std::move(m), Msg::SubirCapa{d.arriba});
  EXPECT_EQ(m.lienzo.capas[1].id, d.arriba);
  EXPECT_EQ(pasos(m), 4u);
  // A missing layer: refused, no step.
  m = enviar(std::move(m), Msg::BajarCapa{base::Uuid::v4()});
  EXPECT_TRUE(m.estado.starts_with("comando rechazado: ")) << m.estado;
  EXPECT_EQ(pasos(m), 4u);

  // Duplicating a missing layer: the command's error, no new step, active unchanged.
  m = enviar(std::move(m), Msg::DuplicarCapa{base::Uuid::v4()});
  EXPECT_TRUE(m.estado.starts_with("comando rechazado: ")) << m.estado;
  EXPECT_EQ(m.capa_activa, d.arriba);
  EXPECT_EQ(pasos(m), 4u);
  // The copy goes at index 1, directly above abajo, and becomes the active layer; the step count
  // goes from 4 to 5.
  m = enviar(std::move(m), Msg::DuplicarCapa{d.abajo});
  ASSERT_EQ(m.lienzo.capas.size(), 3u);
  EXPECT_EQ(m.capa_activa, m.lienzo.capas[1].id);
  EXPECT_NE(m.capa_activa, d.abajo);
  EXPECT_EQ(pasos(m), 5u);

  // Grouping wraps abajo in a new group named "grupo", makes that group the active layer, and sets
  // it as abajo's parent.
  m = enviar(std::move(m), Msg::AgruparCapa{d.abajo});
  EXPECT_EQ(m.estado, "capa agrupada");
  ASSERT_TRUE(m.capa_activa);
  const Capa* grupo = m.lienzo.capa(*m.capa_activa);
  ASSERT_NE(grupo, nullptr);
  EXPECT_TRUE(std::holds_alternative<capa::ClaseCapa::Grupo>(grupo->clase));
  EXPECT_EQ(grupo->nombre, "grupo");
  EXPECT_EQ(m.lienzo.capa(d.abajo)->padre, grupo->id);
  EXPECT_EQ(pasos(m), 6u);
}

TEST(ArmasCapas, DeletingTheActiveLayerActivatesTheTopmost) {
  DosCapas d;
  // Removing the active top layer hands activity to the topmost one left. Removing that last layer
  // leaves no active layer at all.
  Model m = enviar(std::move(d.e.m), Msg::EliminarCapa{d.arriba});
  EXPECT_EQ(m.capa_activa, d.abajo);
  m = enviar(std::move(m), Msg::EliminarCapa{d.abajo});
  EXPECT_FALSE(m.capa_activa);
  EXPECT_TRUE(m.lienzo.capas.empty());
  EXPECT_EQ(pasos(m), 3u);
  // A missing layer: refused (the rebuild then writes its own status), yet a step is closed.
  m = enviar(std::move(m), Msg::EliminarCapa{d.abajo});
  // Still two commands: the refused delete is not recorded, only its step mark.
  EXPECT_EQ(comandos(m), 2u);
  EXPECT_EQ(pasos(m), 4u);
}

TEST(ArmasCapas, ClippingTogglesWithItsTexts) {
  DosCapas d;
  Model m = enviar(std::move(d.e.m), Msg::AlternarClipping{d.arriba});
  EXPECT_TRUE(m.lienzo.capa(d.arriba)->clipping);
  EXPECT_EQ(m.estado, "máscara de recorte ON");
  m = enviar(std::move(m), Msg::AlternarClipping{d.arriba});
  EXPECT_FALSE(m.lienzo.capa(d.arriba)->clipping);
  EXPECT_EQ(m.estado, "máscara de recorte OFF");
  EXPECT_EQ(pasos(m), 3u);
  // A sentinel status shows that toggling a missing layer leaves the status untouched, as well as
  // closing no step.
  m.estado = "x";
  m = enviar(std::move(m), Msg::AlternarClipping{base::Uuid::v4()});
  EXPECT_EQ(m.estado, "x");
  EXPECT_EQ(pasos(m), 3u);
}

TEST(ArmasRenombrar, ConfirmKeepsWhatWasTyped) {
  struct Caso {
    const char* texto;
    const char* nombre;  // the layer's name afterwards
    std::size_t comandos;
  };
  // Text made only of whitespace, empty text, and the unchanged name all send no command. Other
  // text is kept exactly as typed, including its leading spaces.
  const Caso casos[] = {
      {"   ", "arriba", 0},
      {"  cielo", "  cielo", 1},
      {"arriba", "arriba", 0},
      {"", "arriba", 0},
  };
  for (const auto& caso : casos) {
    DosCapas d;
    Model m = enviar(std::move(d.e.m), Msg::RenombrarIniciar{d.arriba});
    ASSERT_TRUE(m.renombrando);
    EXPECT_EQ(m.renombrando->campo.text(), "arriba");
    EXPECT_EQ(m.estado, "renombrando · Enter confirma · Esc cancela");
    m.renombrando->campo.set_text(caso.texto);
    m = enviar(std::move(m), Msg::RenombrarConfirmar{});
    EXPECT_FALSE(m.renombrando);
    EXPECT_EQ(m.lienzo.capa(d.arriba)->nombre, caso.nombre) << caso.texto;
    EXPECT_EQ(comandos(m), caso.comandos) << caso.texto;
    // Each rename that applies a command closes one step on top of the initial mark.
    EXPECT_EQ(pasos(m), 1 + caso.comandos);
    EXPECT_EQ(m.estado, "listo");
  }
}

TEST(ArmasRenombrar, FieldEventsOnlyForTheLayerBeingRenamed) {
  DosCapas d;
  Model m = enviar(std::move(d.e.m), Msg::RenombrarIniciar{d.abajo});
  EXPECT_EQ(m.capa_activa, d.abajo);
  brisole_entrada::KeyEvent k;
  k.key = brisole_entrada::Key::character("x");
  k.text = "x";
  using brisole_widget_text_input::TextInputEvent;
  // The event carries arriba while abajo is being renamed, so it is dropped and the field still
  // reads "abajo".
  m = enviar(std::move(m), Msg::RenombrarEntrada{TextInputEvent{k}, d.arriba});
  EXPECT_EQ(m.renombrando->campo.text(), "abajo");
  m = enviar(std::move(m), Msg::RenombrarEntrada{TextInputEvent{k}, d.abajo});
  EXPECT_NE(m.renombrando->campo.text(), "abajo");
  const std::string tras_entrada = m.renombrando->campo.text();
  // Key messages edit the same field as input events, so the text changes again.
  m = enviar(std::move(m), Msg::RenombrarTecla{k});
  EXPECT_NE(m.renombrando->campo.text(), tras_entrada);
  m = enviar(std::move(m), Msg::RenombrarCancelar{});
  EXPECT_FALSE(m.renombrando);
  EXPECT_EQ(m.estado, "listo");
  EXPECT_EQ(m.lienzo.capa(d.abajo)->nombre, "abajo");
  // Without a rename the keys are dropped; a missing layer starts none.
  m = enviar(std::move(m), Msg::RenombrarTecla{k});
  m = enviar(std::move(m), Msg::RenombrarIniciar{base::Uuid::v4()});
  EXPECT_FALSE(m.renombrando);
  EXPECT_EQ(m.capa_activa, d.abajo);
}

TEST(ArmasDerivadas, ArmsThatNeedAnActiveLayerDoNothingWithout) {
  const Msg mensajes[] = {
      Msg::AgregarDerivada{OpLocal::Invertir{}},
      Msg::OperacionIa{pixel_dulsa_core::OpPixel::Segmentar{}},
      Msg::AgregarSombra{},
      Msg::TextoACurvas{},
      Msg::TextoSobreCapaAbajo{},
      Msg::BooleanoUnion{},
      Msg::BooleanoInterseccion{},
      Msg::BooleanoResta{},
  };
  for (const auto& msg : mensajes) {
    DosCapas d;
    // Clearing the active layer makes each of these arms return early: the status stays "antes",
    // no layer is added and no step is closed.
    d.e.m.capa_activa.reset();
    d.e.m.estado = "antes";
    Model m = enviar(std::move(d.e.m), msg);
    EXPECT_EQ(m.estado, "antes");
    EXPECT_EQ(m.lienzo.capas.size(), 2u);
    EXPECT_EQ(pasos(m), 1u);
  }
}

TEST(ArmasDerivadas, DerivedLayerRegeneratesAndParametersKeyTheirSteps) {
  DosCapas d;
  Model m = enviar(std::move(d.e.m), Msg::AgregarDerivada{OpLocal::Niveles{}});
  ASSERT_EQ(m.lienzo.capas.size(), 3u);
  const Capa& nueva = m.lienzo.capas.back();
  EXPECT_EQ(m.capa_activa, nueva.id);
  EXPECT_EQ(nueva.nombre, "niveles");
  const auto* origen = std::get_if<capa::OrigenCapa::Derivada>(&nueva.origen);
  ASSERT_NE(origen, nullptr);
  EXPECT_EQ(origen->madre, d.arriba);
  EXPECT_EQ(origen->frescura, capa::Frescura::Fresca);  // the rebuild regenerated it
  EXPECT_TRUE(m.almacen.traer(nueva.contenido));
  EXPECT_EQ(pasos(m), 2u);

  const base::Uuid id = nueva.id;
  // Two changes to parameter 6 merge into one step (3 marks), and parameter 7 opens another (4).
  // The step key names the last parameter touched.
  m = enviar(std::move(m), Msg::AjustarParametro{id, 0.05f, 6});
  m = enviar(std::move(m), Msg::AjustarParametro{id, 0.05f, 6});
  EXPECT_EQ(pasos(m), 3u);
  m = enviar(std::move(m), Msg::AjustarParametro{id, -0.05f, 7});
  EXPECT_EQ(pasos(m), 4u);
  EXPECT_EQ(m.pasos.clave, (varnel_core::comando::ClavePaso{id, "p:niveles_max"}));
  const auto& op = std::get<capa::TransformacionPixel::Local>(std::get<capa::OrigenCapa::Derivada>(
                                                                  m.lienzo.capa(id)->origen).transformacion).op;
  // The two +0.05 changes on index 6 moved negro to 0.1, and the −0.05 on index 7 moved blanco to
  // 0.95.
  EXPECT_NEAR(std::get<OpLocal::Niveles>(op).negro, 0.1f, 1e-5f);
  EXPECT_NEAR(std::get<OpLocal::Niveles>(op).blanco, 0.95f, 1e-5f);
  // A parameter the operation lacks, and an index past the last: no step.
  m = enviar(std::move(m), Msg::AjustarParametro{id, 0.1f, 0});
  m = enviar(std::move(m), Msg::AjustarParametro{id, 0.1f, 9});
  EXPECT_EQ(pasos(m), 4u);
}

TEST(ArmasDerivadas, AdjustmentGoesOnTopInsideTheActiveLayersGroup) {
  Escena e(4, 4);
  const base::Uuid g = e.agregar(Capa::grupo("g"));
  Capa hija = Capa::raster("hija", e.m.almacen.insertar(solido(4, 4, {9, 9, 9, 255})));
  hija.padre = g;
  const base::Uuid h = e.agregar(std::move(hija));
  e.raster("encima", solido(4, 4, {1, 1, 1, 255}));
  e.empezar(h);
  // The adjustment is appended at the end of the stack but takes the active child's parent g, so
  // it joins that group. Its name is built from the operation.
  Model m = enviar(std::move(e.m), Msg::AgregarAjuste{OpLocal::Invertir{}});
  ASSERT_EQ(m.lienzo.capas.size(), 4u);
  const Capa& a = m.lienzo.capas.back();
  EXPECT_EQ(a.nombre, "ajuste · invertir");
  EXPECT_EQ(a.padre, g);
  EXPECT_TRUE(std::holds_alternative<capa::ClaseCapa::Ajuste>(a.clase));
  EXPECT_EQ(m.capa_activa, a.id);
  EXPECT_EQ(pasos(m), 2u);
  // Without an active layer the adjustment still comes, at the top level.
  m.capa_activa.reset();
  m = enviar(std::move(m), Msg::AgregarAjuste{OpLocal::Brillo{0.1f}});
  EXPECT_EQ(m.lienzo.capas.back().nombre, "ajuste · brillo");
  EXPECT_FALSE(m.lienzo.capas.back().padre);
}

// A provider that signs its model and answers with its input.
class Atestado final : public pixel_dulsa_core::Proveedor {
 public:
  // Returns a model id whose bytes are fixed, so the test can check that the layer copied them.
  const pixel_dulsa_core::ModelId& model_id() const override { return id_; }
  std::expected<pixel_dulsa_core::Imagen, pixel_dulsa_core::Error> aplicar(
      const pixel_dulsa_core::OpPixel&, std::optional<pixel_dulsa_core::Imagen> entrada) override {
    ++llamadas;
    // Without an input image it fails with SinEntrada. Otherwise it returns that input unchanged,
    // so the layer's pixels equal its source.
    if (!entrada) return std::unexpected(pixel_dulsa_core::Error{pixel_dulsa_core::Error::SinEntrada{}});
    return std::move(*entrada);
  }
  int llamadas = 0;

 private:
  pixel_dulsa_core::ModelId id_{"otro-modelo", std::array<std::uint8_t, 32>{7, 7, 7}};
};

TEST(ArmasDerivadas, AiLayerNamesTheOperationAndCarriesTheAttestation) {
  DosCapas d;
  auto proveedor = std::make_unique<Atestado>();
  // A raw pointer is kept before the model takes ownership, so the call count can still be read
  // afterwards.
  Atestado* p = proveedor.get();
  d.e.m.proveedor = std::move(proveedor);
  Model m = enviar(std::move(d.e.m), Msg::OperacionIa{pixel_dulsa_core::OpPixel::Segmentar{"cielo"}});
  ASSERT_EQ(m.lienzo.capas.size(), 3u);
  const Capa& ia = m.lienzo.capas.back();
  EXPECT_EQ(ia.nombre, "ia:segmentar");
  EXPECT_EQ(m.capa_activa, ia.id);
  const auto& origen = std::get<capa::OrigenCapa::Derivada>(ia.origen);
  EXPECT_EQ(origen.madre, d.arriba);
  const auto* atestada = std::get_if<capa::TransformacionPixel::IaAtestada>(&origen.transformacion);
  ASSERT_NE(atestada, nullptr);
  EXPECT_EQ(atestada->modelo, "otro-modelo");
  // The first attestation byte, 7, matches the Atestado id, so the layer carries the provider's
  // own attestation.
  EXPECT_EQ(atestada->atestacion[0], 7);
  EXPECT_EQ(p->llamadas, 1);
  EXPECT_EQ(pasos(m), 2u);

  // The mock signs nothing: a plain AI layer, named by the operation.
  m.proveedor = std::make_unique<pixel_dulsa_mock::ProveedorMock>();
  m = enviar(std::move(m), Msg::OperacionIa{pixel_dulsa_core::OpPixel::Profundidad{}});
  EXPECT_EQ(m.lienzo.capas.back().nombre, "ia:profundidad");
  EXPECT_TRUE(std::holds_alternative<capa::TransformacionPixel::Ia>(
      std::get<capa::OrigenCapa::Derivada>(m.lienzo.capas.back().origen).transformacion));
}

TEST(ArmasDerivadas, LiveBooleanToggleTexts) {
  // A default Model is enough here because the toggle only flips a flag and writes the status
  // text.
  Model m = enviar(Model{}, Msg::AlternarBooleanoVivo{});
  EXPECT_TRUE(m.booleano_vivo);
  EXPECT_EQ(m.estado, "booleano vivo: el resultado se rehace si cambian las formas");
  m = enviar(std::move(m), Msg::AlternarBooleanoVivo{});
  EXPECT_FALSE(m.booleano_vivo);
  EXPECT_EQ(m.estado, "booleano horneado: el resultado es raster y las formas se van");
}

TEST(ArmasVector, EachShapeHasItsNameColourAndStatus) {
  struct Caso {
    Msg msg;
    const char* nombre;
    const char* estado;
    varnel::model::Rgba color;
  };
  const Caso casos[] = {
      {Msg::AgregarRectangulo{}, "rectángulo", "vector · rectángulo agregado", {60, 120, 220, 255}},
      {Msg::AgregarElipse{}, "elipse", "vector · elipse agregada", {220, 90, 60, 255}},
      {Msg::AgregarRectRedondeado{}, "rect redondeado", "vector · rect redondeado", {90, 180, 130, 255}},
      {Msg::AgregarEstrella{}, "estrella", "vector · estrella", {230, 200, 60, 255}},
      {Msg::AgregarHexagono{}, "hexágono", "vector · hexágono", {120, 150, 230, 255}},
      {Msg::AgregarLinea{}, "línea", "vector · línea", {20, 20, 20, 255}},
  };
  for (const auto& caso : casos) {
    DosCapas d;
    Model m = enviar(std::move(d.e.m), caso.msg);
    ASSERT_EQ(m.lienzo.capas.size(), 3u) << caso.nombre;
    const Capa& c = m.lienzo.capas.back();  // above the active top layer
    EXPECT_EQ(c.nombre, caso.nombre);
    EXPECT_EQ(m.capa_activa, c.id);
    EXPECT_EQ(m.estado, caso.estado);
    EXPECT_EQ(pasos(m), 2u);
    auto p = capa::params_vector(c);
    ASSERT_TRUE(p);
    // A shape carries fill or stroke. The check reads the fill if present, otherwise the stroke.
    EXPECT_EQ(p->relleno ? *p->relleno : *p->trazo, caso.color) << caso.nombre;
    // The picked colour wins.
    DosCapas d2;
    // A colour picked on the model overrides each shape's default colour.
    d2.e.m.color = varnel::model::Rgba{1, 2, 3, 4};
    Model m2 = enviar(std::move(d2.e.m), caso.msg);
    auto p2 = capa::params_vector(m2.lienzo.capas.back());
    EXPECT_EQ(p2->relleno ? *p2->relleno : *p2->trazo, (varnel::model::Rgba{1, 2, 3, 4}));
  }
}

TEST(ArmasVector, LineSpansTheCanvasWithAStrokeOfItsSize) {
  struct Caso {
    std::uint32_t w, h;
    float x0, y0, x1, y1, ancho;
  };
  // The line runs from 20% to 80% of each side: a 100×50 canvas gives (20,10)–(80,40), and
  // 1000×800 gives (200,160)–(800,640). The stroke width grows with canvas size, from 2 to 8.
  for (const Caso& k : {Caso{100, 50, 20, 10, 80, 40, 2}, Caso{1000, 800, 200, 160, 800, 640, 8}}) {
    Escena e(k.w, k.h);
    // No active layer: the shape is added at the top level.
    e.empezar(std::nullopt);
    Model m = enviar(std::move(e.m), Msg::AgregarLinea{});
    auto p = capa::params_vector(m.lienzo.capas.back());
    ASSERT_TRUE(p);
    ASSERT_GE(p->path.size(), 2u);
    const auto& a = std::get<varnel_core::vector::ComandoPath::MoverA>(p->path[0]);
    const auto& b = std::get<varnel_core::vector::ComandoPath::LineaA>(p->path[1]);
    EXPECT_NEAR(a.x, k.x0, 1e-3f);
    EXPECT_NEAR(a.y, k.y0, 1e-3f);
    EXPECT_NEAR(b.x, k.x1, 1e-3f);
    EXPECT_NEAR(b.y, k.y1, 1e-3f);
    EXPECT_NEAR(p->ancho_trazo, k.ancho, 1e-4f);
  }
}

TEST(ArmasMascara, GreyClampsAndEditingToggles) {
  Model m;
  m.gris_mascara = 10;
  // The grey value is clamped to [0, 255]. Deltas accumulate from there: 0 + 60 + 60 = 120.
  m = enviar(std::move(m), Msg::GrisPincelMascara{300});
  EXPECT_EQ(m.gris_mascara, 255);
  EXPECT_EQ(m.estado, "valor pincel máscara 255 (gris)");
  m = enviar(std::move(m), Msg::GrisPincelMascara{-300});
  EXPECT_EQ(m.gris_mascara, 0);
  m = enviar(std::move(m), Msg::GrisPincelMascara{60});
  m = enviar(std::move(m), Msg::GrisPincelMascara{60});
  EXPECT_EQ(m.gris_mascara, 120);
  m = enviar(std::move(m), Msg::AlternarEdicionMascara{});
  EXPECT_TRUE(m.editando_mascara);
  EXPECT_EQ(m.estado, "editando máscara (pincel → 120 · borrador oculta)");
  // Leaving mask editing keeps the grey at 120 for the next time.
  m = enviar(std::move(m), Msg::AlternarEdicionMascara{});
  EXPECT_FALSE(m.editando_mascara);
  EXPECT_EQ(m.estado, "editando contenido");
  EXPECT_EQ(m.gris_mascara, 120);
}

TEST(ArmasMascara, MaskArmsCloseAStepOnlyOnChange) {
  DosCapas d;
  Model m = enviar(std::move(d.e.m), Msg::AgregarMascara{});
  ASSERT_TRUE(m.lienzo.capa(d.arriba)->mascara);
  EXPECT_EQ(pasos(m), 2u);
  m = enviar(std::move(m), Msg::InvertirMascara{});
  EXPECT_EQ(pasos(m), 3u);
  m = enviar(std::move(m), Msg::QuitarMascara{});
  EXPECT_FALSE(m.lienzo.capa(d.arriba)->mascara);
  EXPECT_EQ(pasos(m), 4u);
  // Nothing left to invert, apply or remove.
  for (Msg msg : {Msg{Msg::InvertirMascara{}}, Msg{Msg::AplicarMascara{}}, Msg{Msg::QuitarMascara{}}})
    m = enviar(std::move(m), std::move(msg));
  EXPECT_EQ(pasos(m), 4u);
  // Undo reverts the removal, so the mask comes back.
  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_TRUE(m.lienzo.capa(d.arriba)->mascara);
}

TEST(ArmasLienzo, FillMergeFlattenRotateTrim) {
  DosCapas d;
  Model m = enviar(std::move(d.e.m), Msg::AgregarCapaRelleno{});
  EXPECT_EQ(m.lienzo.capas.size(), 3u);
  EXPECT_EQ(m.estado, "agregada 'relleno #808080'");
  EXPECT_EQ(pasos(m), 2u);
  // Merging the new fill layer into the one below takes the stack from 3 layers to 2.
  m = enviar(std::move(m), Msg::CombinarCapaAbajo{*m.capa_activa});
  EXPECT_EQ(m.lienzo.capas.size(), 2u) << m.estado;
  EXPECT_EQ(pasos(m), 3u);
  // The bottom layer has nothing below it: no step.
  m = enviar(std::move(m), Msg::CombinarCapaAbajo{d.abajo});
  EXPECT_EQ(pasos(m), 3u);
  m = enviar(std::move(m), Msg::AplanarVisibles{});
  EXPECT_EQ(m.lienzo.capas.size(), 1u) << m.estado;
  EXPECT_EQ(pasos(m), 4u);
  // Every column alike: the flip changes nothing and closes no step.
  m = enviar(std::move(m), Msg::VoltearCapa{true});
  EXPECT_EQ(m.estado, "capa simétrica · sin cambio");
  EXPECT_EQ(pasos(m), 4u);
  // A quarter turn swaps the sides: 8×6 becomes 6×8.
  m = enviar(std::move(m), Msg::RotarLienzo{true});
  EXPECT_EQ(m.lienzo.ancho, 6u);
  EXPECT_EQ(m.lienzo.alto, 8u);
  EXPECT_EQ(m.estado, "lienzo rotado +90° → 6×8");
  EXPECT_EQ(pasos(m), 5u);
  // Everything is opaque: already tight, no step.
  m = enviar(std::move(m), Msg::RecortarAVisible{});
  EXPECT_EQ(pasos(m), 5u);
}

// A quarter turn of a non-square canvas keeps every layer's pixels reachable:
// the picture still composes and the layers still merge.
TEST(ArmasLienzo, RotatedLayersStillComposeAndMerge) {
  DosCapas d;
  Model m = enviar(std::move(d.e.m), Msg::RotarLienzo{false});
  ASSERT_EQ(m.lienzo.ancho, 6u);
  EXPECT_EQ(m.estado, "lienzo rotado -90° → 6×8");
  // The status returning to "listo" shows that the rotated layers composed without error.
  m = enviar(std::move(m), Msg::Recomponer{});
  EXPECT_EQ(m.estado, "listo");
  m = enviar(std::move(m), Msg::CombinarCapaAbajo{d.arriba});
  EXPECT_EQ(m.lienzo.capas.size(), 1u) << m.estado;
  EXPECT_EQ(m.estado, "combinada 'abajo ⊕ arriba'");
}

TEST(ArmasHistorial, NothingToUndoOrRedo) {
  DosCapas d;
  const auto lienzo = d.e.m.lienzo;
  Model m = enviar(std::move(d.e.m), Msg::Deshacer{});
  EXPECT_EQ(m.estado, "↶ nada que deshacer");
  // With nothing to undo, the canvas compares equal to the copy taken before.
  EXPECT_EQ(m.lienzo, lienzo);
  EXPECT_EQ(pasos(m), 1u);
  m = enviar(std::move(m), Msg::Rehacer{});
  EXPECT_EQ(m.estado, "↷ nada que rehacer");
  m = enviar(std::move(m), Msg::AlternarVisible{d.abajo});
  m = enviar(std::move(m), Msg::Deshacer{});
  // One step was added by the visibility toggle, so undo reports position 1 of 2 and redo 2 of 2,
  // with abajo hidden again.
  EXPECT_EQ(m.estado, "↶ undo · 1/2");
  m = enviar(std::move(m), Msg::Rehacer{});
  EXPECT_EQ(m.estado, "↷ redo · 2/2");
  EXPECT_FALSE(m.lienzo.capa(d.abajo)->visible);
}

TEST(ArmasArchivo, ImportedLayerToastsAndFailuresCopyTheStatus) {
  const fs::path dir = prueba::carpeta_temporal("importar");
  const fs::path png = dir / "foto.png";
  const std::vector<std::uint8_t> px = solido(4, 3, {0, 255, 0, 255});
  ASSERT_TRUE(varnel_render::escribir_imagen(png, px, 4, 3, 0, 90));
  DosCapas d;
  HandleDePrueba h;
  Model m = varnel::update::update(std::move(d.e.m), Msg::AgregarCapaDesdeArchivo{png}, h);
  EXPECT_EQ(m.lienzo.capas.size(), 3u);
  // Each toast takes the current contador as its id and bumps it: the first toast gets id 0 and
  // leaves 1, the second gets id 1 and leaves 2.
  EXPECT_EQ(m.contador, 1u);
  EXPECT_EQ(pasos(m), 2u);
  ASSERT_EQ(m.toasts.size(), 1u);
  EXPECT_EQ(m.toasts[0].text, "📥 importada · foto.png");
  EXPECT_EQ(m.toasts[0].kind, brisole_widget_toast::ToastKind::Success);
  EXPECT_EQ(m.toasts[0].id, 0u);
  // Its expiry arrives four seconds later.
  EXPECT_TRUE(h.avanzar(std::chrono::milliseconds(3999)).empty());
  EXPECT_EQ(h.avanzar(std::chrono::milliseconds(1)).size(), 1u);

  // A missing file adds no layer and no step; its error toast copies the status text.
  m = varnel::update::update(std::move(m), Msg::AgregarCapaDesdeArchivo{dir / "no-existe.png"}, h);
  EXPECT_EQ(m.lienzo.capas.size(), 3u);
  EXPECT_EQ(m.contador, 2u);
  EXPECT_EQ(pasos(m), 2u);
  ASSERT_EQ(m.toasts.size(), 2u);
  EXPECT_EQ(m.toasts[1].kind, brisole_widget_toast::ToastKind::Error);
  EXPECT_EQ(m.toasts[1].text, m.estado);
  EXPECT_EQ(m.toasts[1].id, 1u);
}

// The test runs inside a fresh working directory and comes back.
struct EnCarpeta {
  fs::path antes = fs::current_path();
  fs::path aqui;
  // current_path is process-wide, so every thread sees the switched directory until the destructor
  // restores it.
  explicit EnCarpeta(const std::string& nombre) : aqui(prueba::carpeta_temporal(nombre)) { fs::current_path(aqui); }
  ~EnCarpeta() { fs::current_path(antes); }
  std::vector<std::string> archivos() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(aqui)) v.push_back(e.path().filename().string());
    // Sorted names give a stable order for comparisons.
    std::sort(v.begin(), v.end());
    return v;
  }
};

// Reads the whole file as a string so exported bytes can be compared and sliced.
std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(ExportarDocumento, EachFormatWritesItsFileToastAndOneCheckpoint) {
  struct Caso {
    std::uint8_t formato;
    const char* ext;
    std::string firma;  // the bytes a reader knows the format by
    std::size_t en;     // where they start
  };
  const Caso casos[] = {
      {0, "png", "\x89PNG", 0},
      {1, "jpg", "\xFF\xD8\xFF", 0},
      {2, "webp", "WEBP", 8},
  };
  for (const auto& caso : casos) {
    prueba::ServicioEventos eventos;
    EnCarpeta carpeta(std::string("export_") + caso.ext);
    DosCapas d;
    HandleDePrueba h;
    Model m = varnel::update::update(std::move(d.e.m), Msg::ExportarImagen{caso.formato, 80}, h);
    // The name is taken at once; the job writes the file and answers.
    const auto nombres = carpeta.archivos();
    ASSERT_EQ(nombres.size(), 1u) << caso.ext;
    EXPECT_EQ(m.estado, "exportando → " + nombres[0] + "…");
    EXPECT_TRUE(m.toasts.empty());
    // Runs the queued jobs and feeds each reply back through update, as the event loop would.
    for (auto& r : h.correr_trabajos()) m = varnel::update::update(std::move(m), std::move(r), h);
    ASSERT_EQ(carpeta.archivos(), nombres);
    EXPECT_TRUE(nombres[0].starts_with("varnel-export-") && nombres[0].ends_with(std::string(".") + caso.ext));
    const std::string bytes = leer(carpeta.aqui / nombres[0]);
    EXPECT_EQ(bytes.substr(caso.en, caso.firma.size()), caso.firma) << caso.ext;
    EXPECT_EQ(m.estado, "exportado → " + nombres[0]);
    ASSERT_EQ(m.toasts.size(), 1u);
    EXPECT_EQ(m.toasts[0].text, "💾 exportado → " + nombres[0]);
    EXPECT_EQ(m.toasts[0].kind, brisole_widget_toast::ToastKind::Success);
    EXPECT_EQ(pasos(m), 1u);  // an export closes no step
    // The event service captured one frame describing the export's format, size and layer count.
    const auto tramas = eventos.tramas(1);
    ASSERT_EQ(tramas.size(), 1u);
    EXPECT_NE(tramas[0].find(std::string("export ") + caso.ext + " · 8×6 · 2 capas"), std::string::npos);
    EXPECT_NE(tramas[0].find("varnel"), std::string::npos);
    if (prueba::hay_imagemagick()) {
      // identify's output is written in the parent folder so it does not join the files listed in
      // the export folder.
      const std::string orden = "identify -format '%w %h' " + (carpeta.aqui / nombres[0]).string() + " > " +
                                (carpeta.aqui / "..").string() + "/id-" + caso.ext + ".txt 2>/dev/null";
      ASSERT_EQ(std::system(orden.c_str()), 0) << caso.ext;
      EXPECT_EQ(leer(carpeta.aqui / ".." / (std::string("id-") + caso.ext + ".txt")), "8 6");
    }
  }
}

TEST(ExportarDocumento, AnUncreatableFileReportsAndEmitsNothing) {
  prueba::ServicioEventos eventos;
  EnCarpeta carpeta("export_sin_carpeta");
  // The working directory disappears under the editor.
  fs::remove_all(carpeta.aqui);
  DosCapas d;
  HandleDePrueba h;
  Model m = varnel::update::update(std::move(d.e.m), Msg::ExportarImagen{0, 90}, h);
  EXPECT_TRUE(m.estado.starts_with("export falló: ")) << m.estado;
  EXPECT_NE(m.estado.find("varnel-export-"), std::string::npos) << m.estado;
  ASSERT_EQ(m.toasts.size(), 1u);
  EXPECT_EQ(m.toasts[0].text, m.estado);
  EXPECT_EQ(m.toasts[0].kind, brisole_widget_toast::ToastKind::Error);
  EXPECT_EQ(m.contador, 1u);
  // A failed export emits no event frame.
  EXPECT_TRUE(eventos.tramas(0).empty());
  fs::create_directories(carpeta.aqui);
}

// The job writes the bytes the synchronous export writes, whether it encodes
// the composite shown (shared, not copied) or a picture composed for it
// because the composite is not the CPU compositor's image of the document.
TEST(ExportarDocumento, TheJobWritesTheBytesOfTheSynchronousExport) {
  struct Caso {
    std::uint8_t formato;
    const char* ext;
    bool compuesto_vigente;
  };
  const Caso casos[] = {{0, "png", true}, {1, "jpg", true}, {2, "webp", true}, {0, "png", false}, {1, "jpg", false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.ext) + (caso.compuesto_vigente ? " from the composite" : " composed for it"));
    EnCarpeta carpeta(std::string("export_igual_") + caso.ext);
    DosCapas d;
    // Screen blend at 0.7 opacity makes the composite depend on the compositor's blending, not
    // just on copying one layer.
    d.e.m.lienzo.capa(d.arriba)->modo = ModoFusion::Pantalla;
    d.e.m.lienzo.capa(d.arriba)->opacidad = 0.7f;
    d.e.m.pasos = varnel_core::comando::Pasos::nuevo(d.e.m.lienzo, 64);
    varnel::compose::aplicar_y_recomponer(d.e.m);
    // With the composite marked as not from the CPU compositor, imagen_para_exportar composes a
    // fresh image instead of sharing the one shown.
    if (!caso.compuesto_vigente) d.e.m.compuesto_cpu = false;  // as a GPU compositor's composite
    const auto imagen = varnel::compose::imagen_para_exportar(d.e.m);
    ASSERT_TRUE(imagen);
    // The pixel data is shared exactly when the shown composite is current.
    EXPECT_EQ(imagen->data == d.e.m.compuesto->data, caso.compuesto_vigente);
    HandleDePrueba h;
    Model m = varnel::update::update(std::move(d.e.m), Msg::ExportarImagen{caso.formato, 80}, h);
    for (auto& r : h.correr_trabajos()) m = varnel::update::update(std::move(m), std::move(r), h);
    const auto nombres = carpeta.archivos();
    ASSERT_EQ(nombres.size(), 1u);
    EXPECT_EQ(m.estado, "exportado → " + nombres[0]);
    // The synchronous copy is written in the parent folder so the export folder keeps only the
    // job's file.
    const fs::path sincrono = carpeta.aqui.parent_path() / (std::string("sincrono.") + caso.ext);
    ASSERT_TRUE(varnel_render::exportar(m.lienzo, m.almacen, sincrono, caso.formato, 80));
    EXPECT_EQ(leer(carpeta.aqui / nombres[0]), leer(sincrono));
  }
}

// Two exports in one second whose jobs run at the same time: each writes its
// own file, under its own name, with the bytes of the synchronous export, and
// answers with its own toast; no file is written over.
TEST(ExportarDocumento, TwoExportsRunningAtOnceKeepTheirNames) {
  EnCarpeta carpeta("export_a_la_vez");
  DosCapas d;
  HandleDePrueba h;
  // The second is recorded before the two exports, so the file names can be predicted if both land
  // within that same second.
  const std::uint64_t secs = varnel::exportar::segundos_epoch();
  Model m = varnel::update::update(std::move(d.e.m), Msg::ExportarImagen{0, 90}, h);
  m = varnel::update::update(std::move(m), Msg::ExportarImagen{0, 90}, h);
  const bool mismo_segundo = varnel::exportar::segundos_epoch() == secs;
  ASSERT_EQ(h.trabajos.size(), 2u);
  std::vector<Msg> respuestas(2);
  {
    // Each job runs on its own thread. Leaving the block destroys both jthreads, which join them,
    // so both replies are ready afterwards.
    std::jthread a([&] { respuestas[0] = h.trabajos[0](); });
    std::jthread b([&] { respuestas[1] = h.trabajos[1](); });
  }
  // The jobs have already run, so they are dropped to keep the handle from holding them.
  h.trabajos.clear();
  for (auto& r : respuestas) m = varnel::update::update(std::move(m), std::move(r), h);
  const auto nombres = carpeta.archivos();
  ASSERT_EQ(nombres.size(), 2u);
  if (mismo_segundo) {
    const std::string base = "varnel-export-" + std::to_string(secs);
    // The second export in the same second gets the "-1" suffix. It sorts first because '-' comes
    // before '.' in byte order.
    EXPECT_EQ(nombres, (std::vector<std::string>{base + "-1.png", base + ".png"}));
  }
  const fs::path sincrono = carpeta.aqui.parent_path() / "sincrono_a_la_vez.png";
  ASSERT_TRUE(varnel_render::exportar(m.lienzo, m.almacen, sincrono, 0, 90));
  for (const auto& n : nombres) EXPECT_EQ(leer(carpeta.aqui / n), leer(sincrono)) << n;
  ASSERT_EQ(m.toasts.size(), 2u);
  // Distinct ids show that each reply produced its own toast.
  EXPECT_NE(m.toasts[0].id, m.toasts[1].id);
  std::vector<std::string> textos{m.toasts[0].text, m.toasts[1].text};
  std::sort(textos.begin(), textos.end());
  EXPECT_EQ(textos, (std::vector<std::string>{"💾 exportado → " + nombres[0], "💾 exportado → " + nombres[1]}));
}

TEST(ExportarDocumento, TwoPsdJobsInOneSecondWriteTwoFiles) {
  EnCarpeta carpeta("export_psd");
  DosCapas d;
  HandleDePrueba h;
  Model m = varnel::update::update(std::move(d.e.m), Msg::ExportarPsd{}, h);
  m = varnel::update::update(std::move(m), Msg::ExportarPsd{}, h);
  EXPECT_TRUE(m.estado.starts_with("exportando → varnel-export-")) << m.estado;
  auto resultados = h.correr_trabajos();
  ASSERT_EQ(resultados.size(), 2u);
  for (auto& r : resultados) {
    // Every job reply is a TrabajoTerminado, and neither of them may carry an error.
    const auto& t = std::get<Msg::TrabajoTerminado>(static_cast<const varnel::model::MsgVariante&>(r));
    EXPECT_FALSE(t.es_error) << t.texto;
    m = varnel::update::update(std::move(m), std::move(r), h);
  }
  const auto nombres = carpeta.archivos();
  ASSERT_EQ(nombres.size(), 2u);
  for (const auto& n : nombres) {
    EXPECT_TRUE(n.ends_with(".psd"));
    // Each file begins with the PSD header, so both jobs wrote complete documents rather than
    // sharing one file.
    EXPECT_EQ(leer(carpeta.aqui / n).substr(0, 4), "8BPS");
  }
  EXPECT_EQ(m.toasts.size(), 2u);
}

}  // namespace
