// Layer compositions and curve edits on a real model.
#include <gtest/gtest.h>

#include "ops_escena.h"
#include "varnel/ops/capas.h"
#include "pixel_dulsa_mock/pixel_dulsa_mock.h"
#include "varnel_ops/regenerar.h"
#include "varnel_render/codificar.h"

namespace {

namespace capas = varnel::ops::capas;
using namespace varnel_ops_escena;
using varnel_ops::ParametroDerivada;

// Digs the curve points out of an adjustment layer; it throws if the layer is not an adjustment
// holding a curve.
const varnel_ops::PuntosCurva& curva(const Escena& e, const base::Uuid& id) {
  return std::get<capa::OpLocal::Curvas>(std::get<capa::ClaseCapa::Ajuste>(e.m.lienzo.capa(id)->clase).op).puntos;
}

TEST(Curva, PressArrastreYReset) {
  Escena e(4, 4);
  e.raster("f", solido(4, 4, {10, 20, 30, 255}));
  const auto aj = e.agregar(Capa::ajuste("curvas", capa::OpLocal::curvas_identidad()));
  e.empezar(aj);
  // A press at the same x as a point but far from it inserts after it.
  capas::curva_press(e.m, aj, 0, 50, 100, 100);
  EXPECT_EQ(curva(e, aj), (varnel_ops::PuntosCurva{{0, 0}, {0, 0.5f}, {1, 1}}));
  EXPECT_EQ(e.m.curva_arrastre->punto, 1u);
  // Logged as Ajustar, so the history replays the in-place edit.
  EXPECT_TRUE(std::holds_alternative<varnel_core::comando::Carga::Ajustar>(e.m.pasos.registro.comandos.back().carga));
  // Pixel y is flipped: (1, 98) maps to about (0.01, 0.02), which is within reach of (0, 0), so
  // point 0 is grabbed instead of a new one being inserted.
  capas::curva_press(e.m, aj, 1, 98, 100, 100);  // within 0.06 of (0, 0): grabbed
  EXPECT_EQ(e.m.curva_arrastre->punto, 0u);
  // Dragging to (30, −500) maps y to 1 + 5 = 6, which is clamped to 1. The first point's x stays
  // at 0 whatever x is given.
  capas::curva_arrastrar(e.m, aj, 30, -500);
  EXPECT_EQ(curva(e, aj)[0], (std::pair<float, float>{0, 1}));  // x pinned, y clamped
  // Replaying the logged commands rebuilds the same curve, so the drag was logged as well.
  EXPECT_EQ(e.m.pasos.registro.reproducir()->capa(aj)->clase, e.m.lienzo.capa(aj)->clase);
  EXPECT_TRUE(capas::curva_reset(e.m, aj));
  EXPECT_EQ(curva(e, aj), (varnel_ops::PuntosCurva{{0, 0}, {1, 1}}));

  // Reset of a derived layer whose operation is Brillo: nothing.
  Escena f(2, 2);
  const auto src = f.raster("f", solido(2, 2, {1, 1, 1, 255}));
  const auto d = f.agregar(Capa::derivada("d", src, capa::TransformacionPixel::Local{capa::OpLocal::Brillo{0.1f}}, {}));
  f.empezar(d);
  // A derived layer whose operation is Brillo has no curve to reset, so the call returns false.
  EXPECT_FALSE(capas::curva_reset(f.m, d));
}

TEST(Parametros, GammaYOperacionEquivocada) {
  Escena e(2, 2);
  const auto src = e.raster("f", solido(2, 2, {100, 100, 100, 255}));
  const auto d = e.agregar(Capa::derivada("d", src, capa::TransformacionPixel::Local{capa::OpLocal::Niveles{0, 1, 1}}, {}));
  const auto aj = e.agregar(Capa::ajuste("a", capa::OpLocal::Brillo{0}));
  e.empezar(d);
  // A step of −10 from gamma 1 would go below zero; the expected 0.1 shows the gamma is held at a
  // floor.
  EXPECT_TRUE(capas::ajustar_parametro_derivada(e.m, d, ParametroDerivada::NivelesGamma, -10));
  const auto& t = std::get<capa::TransformacionPixel::Local>(std::get<capa::OrigenCapa::Derivada>(e.m.lienzo.capa(d)->origen).transformacion);
  EXPECT_EQ(t.op, (capa::OpLocal{capa::OpLocal::Niveles{0, 1, 0.1f}}));
  // Changing the derived layer's parameter marks it Stale, so it is regenerated later.
  EXPECT_EQ(*e.m.lienzo.capa(d)->origen.frescura(), capa::Frescura::Stale);
  const std::size_t comandos = e.comandos();
  // Contraste does not match the Brillo adjustment: the call returns false and logs no command.
  EXPECT_FALSE(capas::ajustar_parametro_derivada(e.m, aj, ParametroDerivada::Contraste, 1));
  EXPECT_EQ(e.comandos(), comandos);
  EXPECT_TRUE(capas::ajustar_parametro_derivada(e.m, aj, ParametroDerivada::Brillo, 0.5f));
  EXPECT_EQ(capas::op_etiqueta(capa::OpLocal::EspejarHorizontal{}), "espejar ↔");
}

TEST(Composiciones, SombraEnGrupoYCombinar) {
  Escena e(20, 20);
  const auto g = e.agregar(Capa::grupo("g"));
  Capa a = Capa::raster("a", e.m.almacen.insertar(solido(20, 20, {255, 0, 0, 255})));
  a.padre = g;
  const auto ida = e.agregar(a);
  Capa b = Capa::raster("b", e.m.almacen.insertar(solido(20, 20, {0, 0, 255, 128})));
  b.padre = g;
  const auto idb = e.agregar(b);
  e.empezar(idb);
  // A group has no pixel buffer to cast a shadow from, so it fails with a status message.
  EXPECT_FALSE(capas::agregar_sombra(e.m, g));
  EXPECT_EQ(e.m.estado, "sombra · la capa no tiene buffer");
  // The stack was g, a, b. The shadow goes in directly below b and inside b's group, so b moves to
  // index 3.
  ASSERT_TRUE(capas::agregar_sombra(e.m, idb));
  EXPECT_EQ(e.m.estado, "sombra agregada (capa debajo)");
  ASSERT_EQ(e.m.lienzo.capas.size(), 4u);
  EXPECT_EQ(e.m.lienzo.capas[2].nombre, "sombra de b");
  EXPECT_EQ(e.m.lienzo.capas[2].padre, g);
  EXPECT_EQ(e.m.lienzo.capas[3].id, idb);

  // Merging b into the layer below it (the shadow) inside the group: top level, not empty.
  e.m.pasos.cerrar(std::nullopt);
  const std::size_t marcas = e.m.pasos.marcas.size();
  ASSERT_TRUE(capas::combinar_capa_abajo(e.m, idb));
  e.m.pasos.cerrar(std::nullopt);
  EXPECT_EQ(e.m.estado, "combinada 'sombra de b ⊕ b'");
  EXPECT_EQ(e.m.lienzo.capas.size(), 3u);
  // The merged layer replaces the shadow at index 2 and is left without a parent.
  EXPECT_EQ(e.m.lienzo.capas[2].nombre, "sombra de b ⊕ b");
  EXPECT_FALSE(e.m.lienzo.capas[2].padre.has_value());
  // b has alpha 128 and sits over its opaque-ish shadow, so the merged alpha comes out above 128.
  EXPECT_GT(e.pixel(e.m.lienzo.capas[2].id, 10, 10)[3], 128);  // b over its shadow
  EXPECT_EQ(e.m.pasos.marcas.size(), marcas + 1);
  // g sits at index 0 with nothing below it.
  EXPECT_FALSE(capas::combinar_capa_abajo(e.m, g));
  EXPECT_EQ(e.m.estado, "no hay capa debajo para combinar");
  (void)ida;
}

TEST(Composiciones, RellenoYBooleanos) {
  Escena e(4, 4);
  const auto b = e.raster("b", solido(4, 4, {0, 0, 255, 255}));
  const auto a = e.raster("a", solido(4, 4, {255, 0, 0, 128}));
  e.empezar(a);
  e.m.booleano_vivo = true;
  // With booleano_vivo set, a is joined live with the layer below it (b). A new layer is stacked
  // on top and made active, and both sources are hidden.
  ASSERT_TRUE(capas::booleano_segun_perilla(e.m, a, capa::OpBooleano::Union));
  EXPECT_EQ(e.m.estado, "booleano vivo · b ∪ a (vivo)");
  ASSERT_EQ(e.m.lienzo.capas.size(), 3u);
  EXPECT_FALSE(e.m.lienzo.capa(a)->visible);
  EXPECT_FALSE(e.m.lienzo.capa(b)->visible);
  const base::Uuid vivo = e.m.lienzo.capas[2].id;
  EXPECT_EQ(e.m.capa_activa, vivo);
  // Red at alpha 128 over opaque blue gives red 255·128/255 = 128 and blue 255·127/255 = 127.
  EXPECT_EQ(e.pixel(vivo, 0, 0), (Bytes{128, 0, 127, 255}));
  // The parents are listed lower layer first.
  EXPECT_EQ(e.m.lienzo.capa(vivo)->madres(), (std::vector<base::Uuid>{b, a}));
  // b is the bottom layer, so it has nothing below it to combine with.
  EXPECT_FALSE(capas::booleano_segun_perilla(e.m, b, capa::OpBooleano::Union));
  EXPECT_EQ(e.m.estado, "booleano vivo · no hay capa debajo");

  e.m.booleano_vivo = false;
  e.m.capa_activa.reset();
  // With no active layer, the fill layer goes on top and is named after the grey #808080.
  capas::agregar_capa_relleno(e.m);
  EXPECT_EQ(e.m.estado, "agregada 'relleno #808080'");
  EXPECT_EQ(e.m.lienzo.capas.back().nombre, "relleno #808080");
  // Live mode is off, so the difference consumes the fill and the live union below it: four layers
  // become three.
  ASSERT_TRUE(capas::booleano_segun_perilla(e.m, e.m.lienzo.capas.back().id, capa::OpBooleano::Diferencia));
  EXPECT_EQ(e.m.estado, "booleano · b ∪ a (vivo) − relleno #808080");
  EXPECT_EQ(e.m.lienzo.capas.size(), 3u);
}

TEST(Composiciones, TextoEnPathYACurvas) {
  Escena e(200, 100);
  // The vector layer holds a horizontal line at y = 60; it serves as the path below the text
  // layer.
  const auto forma = e.agregar(Capa::vector("forma", e.m.almacen.insertar(Bytes(200 * 100 * 4, 0)),
                                            varnel_core::vector::ParamsVector::linea(10, 60, 190, 60, {0, 0, 0, 255}, 2)));
  Capa texto = Capa::raster("t", e.m.almacen.insertar(Bytes(200 * 100 * 4, 0)));
  texto.clase = capa::ClaseCapa::Texto{{"Hola", 24, {200, 0, 0, 255}, 5, 5}};
  const auto idt = e.agregar(texto);
  // This derived layer inverts the text layer, so it must follow any change to the text's pixels.
  const auto d = e.agregar(Capa::derivada("d", idt, capa::TransformacionPixel::Local{capa::OpLocal::Invertir{}}, {}));
  e.empezar(idt);
  // The path layer is not text, so the call refuses it.
  EXPECT_FALSE(capas::texto_sobre_capa_abajo(e.m, forma));
  EXPECT_EQ(e.m.estado, "texto en path · selecciona la capa de texto");
  ASSERT_TRUE(capas::texto_sobre_capa_abajo(e.m, idt));
  EXPECT_EQ(e.m.estado, "texto sobre path creado");
  // The new "texto en path" layer becomes the active layer.
  EXPECT_EQ(e.m.lienzo.capa(*e.m.capa_activa)->nombre, "texto en path");

  const base::Hash32 antes = e.m.lienzo.capa(d)->contenido;
  // Converting regenerates dependants, so d's content hash must change.
  ASSERT_TRUE(capas::convertir_texto_a_vector(e.m, idt));
  EXPECT_EQ(e.m.estado, "texto convertido a vector (curvas)");
  EXPECT_TRUE(std::holds_alternative<capa::ClaseCapa::Vector>(e.m.lienzo.capa(idt)->clase));
  // The derived layer followed the new pixels.
  EXPECT_NE(e.m.lienzo.capa(d)->contenido, antes);
  // The layer is now Vector, so a second conversion is refused.
  EXPECT_FALSE(capas::convertir_texto_a_vector(e.m, idt));
  EXPECT_EQ(e.m.estado, "convertir a curvas · selecciona una capa de texto");
}

TEST(Composiciones, CapaDesdeArchivo) {
  // A random v4 suffix gives each run its own temporary directory.
  const auto dir = std::filesystem::temp_directory_path() / ("varnel_ops_" + base::Uuid::v4().text());
  std::filesystem::create_directories(dir);
  const Bytes px = solido(100, 50, {200, 10, 10, 255});
  // The test writes a real 100×50 PNG so that the decoder path is exercised.
  ASSERT_TRUE(varnel_render::escribir_imagen(dir / "roja.png", px, 100, 50, 0, 90).has_value());
  Escena e(200, 200);
  const auto fondo = e.raster("fondo", solido(200, 200, {0, 0, 0, 255}));
  e.empezar(fondo);
  ASSERT_TRUE(capas::agregar_capa_desde_archivo(e.m, dir / "roja.png"));
  // A 100×50 image fitted to 200×200 scales by 2 to 200×100.
  EXPECT_EQ(e.m.estado, "agregada capa 'roja.png' (ajustada 100×50 → 200×200)");
  const base::Uuid id = *e.m.capa_activa;
  EXPECT_EQ(e.m.lienzo.capas.back().id, id);
  // 200 × 100 placed at (0, 50): transparent above, red inside.
  EXPECT_EQ(e.pixel(id, 100, 10)[3], 0);
  EXPECT_EQ(e.pixel(id, 100, 100), (Bytes{200, 10, 10, 255}));
  // A missing file fails, and the status reports the path.
  EXPECT_FALSE(capas::agregar_capa_desde_archivo(e.m, dir / "no-existe.png"));
  EXPECT_EQ(e.m.estado, "error decodificando " + (dir / "no-existe.png").string());
  std::filesystem::remove_all(dir);
}

TEST(Composiciones, NombreDeArchivo) {
  EXPECT_EQ(capas::nombre_de_archivo("/tmp/foto.png"), "foto.png");
  // Names that cannot be used as text, and the root path with no file name, fall back to "imagen".
  EXPECT_EQ(capas::nombre_de_archivo("/tmp/\xff\xfe.png"), "imagen");
  EXPECT_EQ(capas::nombre_de_archivo("/"), "imagen");
}

}  // namespace

namespace {

// The pipeline after an edit regenerates stale layers in dependency order and logs them,
// so that a replay of the history reproduces the regenerated document.
TEST(Regeneracion, CadenaRegistradaYErrorDelProveedor) {
  Escena e(8, 8);
  const auto src = e.raster("f", solido(8, 8, {100, 50, 0, 255}));
  // The id is made ahead of time so that B, stacked below A, can already derive from A.
  // Regeneration must then follow dependencies rather than stack order.
  const base::Uuid a_id = base::Uuid::v4();
  Capa b = Capa::derivada("B", a_id, capa::TransformacionPixel::Local{capa::OpLocal::Invertir{}}, {});
  const auto idb = e.agregar(b);
  Capa a = Capa::derivada("A", src, capa::TransformacionPixel::Local{capa::OpLocal::Brillo{0.2f}}, {});
  a.id = a_id;
  e.agregar(a);
  e.empezar(src);
  EXPECT_EQ(e.m.estado, "regeneradas 2");
  // Brillo 0.2 adds 0.2·255 = 51 per channel, giving (151, 101, 51); B then inverts that to 255
  // minus each value.
  EXPECT_EQ(e.pixel(idb, 0, 0), (Bytes{255 - 151, 255 - 101, 255 - 51, 255}));
  // Replaying the history gives the regenerated document, so the regenerations were logged.
  EXPECT_EQ(*e.m.pasos.registro.reproducir(), e.m.lienzo);
  // Nothing is stale on a second run, so the status is just "listo".
  varnel::ops::comun::aplicar_y_recomponer(e.m);
  EXPECT_EQ(e.m.estado, "listo");

  Escena g(512, 320);
  const auto f = g.raster("f", solido(512, 320, {1, 2, 3, 255}));
  g.m.proveedor = std::make_unique<pixel_dulsa_mock::ProveedorMock>();
  // Given pixels of its own, so that the composition after the failed regeneration succeeds.
  g.agregar(Capa::derivada("x4", f, varnel_ops::transformacion_ia("pixel-dulsa-mock-v0", pixel_dulsa_core::OpPixel::Escalar{4}),
                           g.m.lienzo.capa(f)->contenido));
  g.empezar(f);
  // Escalar{4} makes the mock return 2048×1280, four times the 512×320 the layer expects, so
  // regeneration is rejected with that message.
  EXPECT_EQ(g.m.estado, "error ops: op IA devolvió dimensiones inesperadas: esperaba 512×320, vino 2048×1280");
}

}  // namespace
