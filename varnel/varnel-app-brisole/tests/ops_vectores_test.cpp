// Pen, vector edits, free transform and flip on a real model.
#include <gtest/gtest.h>

#include <numbers>

#include "ops_escena.h"
#include "varnel/ops/vectores.h"
#include "varnel_core/trazado.h"
#include "varnel_ops/rasterizar.h"

namespace {

namespace vecops = varnel::ops::vectores;
namespace vec = varnel_core::vector;
using namespace varnel_ops_escena;

// A vector layer with its rasterized pixels.
Capa vectorial(Escena& e, const std::string& nombre, vec::ParamsVector p) {
  // The path is rasterized once at full canvas size, so the layer starts with pixels that match
  // its parameters.
  const auto hash = e.m.almacen.insertar(varnel_ops::rasterizar_vector(p, e.m.lienzo.ancho, e.m.lienzo.alto));
  return Capa::vector(nombre, hash, std::move(p));
}

const vec::ParamsVector& params(const Escena& e, const base::Uuid& id) {
  // std::get throws std::bad_variant_access if the layer is not a vector layer.
  return std::get<capa::ClaseCapa::Vector>(e.m.lienzo.capa(id)->clase).params;
}

// A 100 × 100 canvas in a 100 × 100 widget: widget pixels are canvas pixels.
TEST(Pluma, PrimerTrazoAltShiftYCierre) {
  Escena e(100, 100);
  e.empezar(std::nullopt);
  e.m.color = varnel::model::Rgba{1, 2, 3, 255};
  // The first press with no pen layer creates a layer named "path" that starts with MoverA at the
  // press point and is filled with the current colour.
  EXPECT_TRUE(vecops::pluma_press(e.m, 10, 10, 100, 100));
  ASSERT_TRUE(e.m.capa_pluma.has_value());
  const base::Uuid id = *e.m.capa_pluma;
  EXPECT_EQ(e.m.lienzo.capa(id)->nombre, "path");
  EXPECT_EQ(params(e, id).path, (std::vector<vec::ComandoPath>{vec::path::MoverA{10, 10}}));
  EXPECT_EQ(params(e, id).relleno, (vec::Rgba{1, 2, 3, 255}));
  EXPECT_TRUE(vecops::pluma_press(e.m, 40, 10, 100, 100));
  EXPECT_TRUE(vecops::pluma_press(e.m, 40, 40, 100, 100));
  ASSERT_EQ(params(e, id).path.size(), 3u);
  // Shift on a line's end: a curve with handles at thirds; again: the line back.
  e.m.modo_linea = true;
  // With Shift, a press near the last anchor (40, 40) turns the line from (40, 10) into a curve.
  // The handles sit at thirds of that line: y = 10 + 30/3 = 20 and y = 10 + 2·30/3 = 30.
  EXPECT_TRUE(vecops::pluma_press(e.m, 40, 41, 100, 100));
  EXPECT_EQ(params(e, id).path[2], (vec::ComandoPath{vec::path::CurvaA{40, 20, 40, 30, 40, 40}}));
  e.m.modo_linea = false;
  // A press near a handle grabs it and changes nothing yet.
  EXPECT_FALSE(vecops::pluma_press(e.m, 41, 20, 100, 100));
  EXPECT_EQ(e.m.pluma_arrastre.cual, varnel::model::PuntoControl::Primero);
  e.m.pluma_arrastre = {};
  e.m.modo_linea = true;
  EXPECT_TRUE(vecops::pluma_press(e.m, 40, 40, 100, 100));
  EXPECT_EQ(params(e, id).path[2], (vec::ComandoPath{vec::path::LineaA{40, 40}}));
  e.m.modo_linea = false;
  // Alt deletes the anchor.
  e.m.mod_clon = true;
  // Alt on the anchor (40, 40) removes it, so the path drops from 3 commands to 2.
  EXPECT_TRUE(vecops::pluma_press(e.m, 40, 40, 100, 100));
  EXPECT_EQ(params(e, id).path.size(), 2u);
  e.m.mod_clon = false;
  // Closing appends Cerrar and ends the pen session by clearing capa_pluma.
  vecops::pluma_cerrar(e.m);
  EXPECT_FALSE(e.m.capa_pluma.has_value());
  EXPECT_TRUE(std::holds_alternative<vec::path::Cerrar>(params(e, id).path.back()));
  // Closing again adds nothing; a press on the active closed path adds before the close.
  e.m.capa_pluma = id;
  vecops::pluma_cerrar(e.m);
  EXPECT_EQ(params(e, id).path.size(), 3u);
  // The new anchor goes in before Cerrar, so the path stays closed at 4 commands.
  EXPECT_TRUE(vecops::pluma_press(e.m, 80, 80, 100, 100));
  EXPECT_EQ(params(e, id).path.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<vec::path::Cerrar>(params(e, id).path.back()));
}

TEST(Pluma, RejillaYArrastreAcumulado) {
  Escena e(100, 100);
  e.empezar(std::nullopt);
  e.m.snap = true;
  e.m.grilla = 16;
  // With a 16 grid, 21.4 rounds to 16 and 9 rounds to 16.
  EXPECT_TRUE(vecops::pluma_press(e.m, 21.4f, 9, 100, 100));
  const base::Uuid id = *e.m.capa_pluma;
  EXPECT_EQ(params(e, id).path, (std::vector<vec::ComandoPath>{vec::path::MoverA{16, 16}}));
  // A press on the existing anchor grabs it for dragging and does not add a point.
  EXPECT_FALSE(vecops::pluma_press(e.m, 16, 16, 100, 100));
  ASSERT_TRUE(e.m.pluma_ancla_arrastre.has_value());
  // Small moves stay on the grid point until the accumulated motion passes half a cell.
  for (int i = 0; i < 7; ++i) vecops::pluma_arrastrar(e.m, 1, 0);
  EXPECT_EQ(params(e, id).path[0], (vec::ComandoPath{vec::path::MoverA{16, 16}}));
  vecops::pluma_arrastrar(e.m, 1, 0);
  EXPECT_EQ(params(e, id).path[0], (vec::ComandoPath{vec::path::MoverA{32, 16}}));
}

TEST(Pluma, CapaBorradaEmpiezaDeNuevo) {
  Escena e(50, 50);
  e.empezar(std::nullopt);
  ASSERT_TRUE(vecops::pluma_press(e.m, 5, 5, 50, 50));
  const base::Uuid vieja = *e.m.capa_pluma;
  ASSERT_TRUE(varnel::ops::comun::mandar(e.m, varnel_core::comando::Carga::EliminarCapa{vieja}));
  e.m.capa_activa.reset();
  // The pen layer was deleted, so this press starts a fresh layer instead of appending to a path
  // that no longer exists.
  EXPECT_TRUE(vecops::pluma_press(e.m, 9, 9, 50, 50));
  ASSERT_TRUE(e.m.capa_pluma.has_value());
  EXPECT_NE(*e.m.capa_pluma, vieja);
  EXPECT_EQ(params(e, *e.m.capa_pluma).path, (std::vector<vec::ComandoPath>{vec::path::MoverA{9, 9}}));
}

TEST(Vectores, EstiloAnchoYCombinarSobreRaster) {
  Escena e(60, 60);
  const auto abajo = e.agregar(vectorial(e, "a", vec::ParamsVector::rectangulo(0, 0, 20, 20, {255, 0, 0, 255})));
  e.raster("r", solido(60, 60, {0, 0, 0, 0}));
  const auto arriba = e.agregar(vectorial(e, "b", vec::ParamsVector::rectangulo(30, 30, 20, 20, {0, 0, 255, 255})));
  e.empezar(arriba);
  // Stroke width is clamped: −500 lands on 0 and +500 on 200.
  vecops::editar_vector_seleccionado(e.m, vecops::edicion::AnchoTrazo{-500});
  EXPECT_EQ(params(e, arriba).ancho_trazo, 0.0f);
  vecops::editar_vector_seleccionado(e.m, vecops::edicion::AnchoTrazo{500});
  EXPECT_EQ(params(e, arriba).ancho_trazo, 200.0f);
  // Three Remate edits leave the cap at Plano. Two Guiones edits leave the dash list empty.
  for (int i = 0; i < 3; ++i) vecops::editar_estilo_trazo(e.m, vecops::EstiloEdicion::Remate);
  EXPECT_EQ(params(e, arriba).estilo->cap, vec::CapTrazo::Plano);
  vecops::editar_estilo_trazo(e.m, vecops::EstiloEdicion::Guiones);
  vecops::editar_estilo_trazo(e.m, vecops::EstiloEdicion::Guiones);
  EXPECT_TRUE(params(e, arriba).estilo->guiones.empty());

  // The stack is abajo, r, arriba. Combining finds the vector layer below arriba past the raster
  // r, removes abajo, and leaves r and the merged arriba.
  EXPECT_TRUE(vecops::combinar_vectores_seleccion(e.m, false));
  EXPECT_EQ(e.m.estado, "2 capas vectoriales unidas");
  EXPECT_EQ(e.m.lienzo.capa(abajo), nullptr);
  EXPECT_EQ(e.m.lienzo.capas.size(), 2u);
  // Both shapes are drawn by the merged layer.
  const auto px = e.m.almacen.traer(e.m.lienzo.capa(arriba)->contenido);
  // (10, 10) lies in the red rectangle and (40, 40) in the blue one, so both are opaque in the
  // merged layer.
  EXPECT_EQ((*px)[(10 * 60 + 10) * 4 + 3], 255);
  EXPECT_EQ((*px)[(40 * 60 + 40) * 4 + 3], 255);
  EXPECT_FALSE(vecops::combinar_vectores_seleccion(e.m, false));
  EXPECT_EQ(e.m.estado, "no hay otra capa vectorial debajo para combinar");
}

TEST(Transform, CajaEscalaYConfirmacion) {
  Escena e(200, 100);
  const auto vacia = e.raster("vacía", solido(200, 100, {0, 0, 0, 0}));
  Bytes px = solido(200, 100, {0, 0, 0, 0});
  for (std::uint32_t y = 25; y < 75; ++y) {
    for (std::uint32_t x = 50; x < 150; ++x) std::fill_n(px.begin() + (y * 200 + x) * 4, 4, 255);
  }
  const auto id = e.raster("c", px);
  e.empezar(vacia);
  ASSERT_TRUE(vecops::iniciar_transform(e.m));
  // A fully transparent layer has no content bounds, so the box falls back to the whole 200×100
  // canvas.
  EXPECT_EQ(e.m.transform->caja, (std::array<double, 4>{0, 0, 200, 100}));
  const std::size_t marcas_antes = e.m.pasos.marcas.size();
  // Confirming with no change returns true but records no history mark.
  EXPECT_TRUE(vecops::confirmar_transform(e.m));
  EXPECT_EQ(e.m.estado, "transformar · sin cambios");
  EXPECT_EQ(e.m.pasos.marcas.size(), marcas_antes);

  e.m.capa_activa = id;
  ASSERT_TRUE(vecops::iniciar_transform(e.m));
  // A transform is already running, so a second start is refused.
  EXPECT_FALSE(vecops::iniciar_transform(e.m));
  // The box is the opaque block's bounds: x 50..150 and y 25..75.
  EXPECT_EQ(e.m.transform->caja, (std::array<double, 4>{50, 25, 150, 75}));
  // Middle-right handle (150, 50) dragged 50 canvas pixels right: sx 2.
  vecops::transform_press(e.m, 150, 50, 200, 100);
  EXPECT_EQ(e.m.transform->modo, varnel::model::ModoTransform::Escalar);
  vecops::transform_arrastrar(e.m, 50, 0);
  EXPECT_DOUBLE_EQ(e.m.transform->escala.first, 2.0);
  EXPECT_DOUBLE_EQ(e.m.transform->escala.second, 1.0);
  EXPECT_EQ(e.pixel(id, 5, 50)[3], 255);  // the box grew 50 pixels on each side
  // Cancelling restores the start pixels exactly.
  const base::Hash32 inicio = e.m.transform->instantanea;
  EXPECT_TRUE(vecops::cancelar_transform(e.m));
  EXPECT_EQ(e.m.lienzo.capa(id)->contenido, inicio);

  // A confirmed move is one undo step.
  ASSERT_TRUE(vecops::iniciar_transform(e.m));
  e.m.pasos.cerrar(std::nullopt);
  const std::size_t marcas = e.m.pasos.marcas.size();
  // A press at the box centre (100, 50) hits no handle and selects moving.
  vecops::transform_press(e.m, 100, 50, 200, 100);
  EXPECT_EQ(e.m.transform->modo, varnel::model::ModoTransform::Mover);
  vecops::transform_arrastrar(e.m, 10, 0);
  vecops::transform_arrastrar(e.m, 10, 0);
  EXPECT_TRUE(vecops::confirmar_transform(e.m));
  EXPECT_EQ(e.m.estado, "transformación aplicada");
  // Both drags and the confirm together add exactly one mark, so one undo restores the start
  // content.
  EXPECT_EQ(e.m.pasos.marcas.size(), marcas + 1);
  auto atras = e.m.pasos.deshacer();
  ASSERT_TRUE(atras.has_value());
  EXPECT_EQ(atras->capa(id)->contenido, inicio);
}

TEST(Transform, RotacionGanaEspejoYCapaBorrada) {
  Escena e(100, 100);
  Bytes px = solido(100, 100, {0, 0, 0, 0});
  // Opaque rows 37..62 and columns 40..59 give a box of 40..60 × 37..63, which is 26 high.
  for (std::uint32_t y = 37; y < 63; ++y) {
    for (std::uint32_t x = 40; x < 60; ++x) std::fill_n(px.begin() + (y * 100 + x) * 4, 4, 200);
  }
  const auto id = e.raster("c", px);
  e.empezar(id);
  ASSERT_TRUE(vecops::iniciar_transform(e.m));
  // Flipped upside down, the 26-pixel-high box hangs its rotation handle exactly on the
  // bottom-middle handle (50, 37): the rotation wins.
  e.m.transform->escala = {1.0, -1.0};
  vecops::transform_press(e.m, 50, 37, 100, 100);
  EXPECT_EQ(e.m.transform->modo, varnel::model::ModoTransform::Rotar);
  e.m.transform->escala = {1.0, 1.0};
  // A corner dragged across the centre mirrors.
  vecops::transform_press(e.m, 60, 63, 100, 100);
  EXPECT_EQ(e.m.transform->modo, varnel::model::ModoTransform::Escalar);
  // The drag takes the corner from (60, 63) to (20, 11), past the opposite edges x 40 and y 37, so
  // both scales turn negative.
  vecops::transform_arrastrar(e.m, -40, -52);
  EXPECT_LT(e.m.transform->escala.first, 0.0);
  EXPECT_LT(e.m.transform->escala.second, 0.0);
  // The layer deleted: the transform ends.
  ASSERT_TRUE(varnel::ops::comun::mandar(e.m, varnel_core::comando::Carga::EliminarCapa{id}));
  // With its layer deleted, confirming fails and the transform state is discarded.
  EXPECT_FALSE(vecops::confirmar_transform(e.m));
  EXPECT_FALSE(e.m.transform.has_value());
}

TEST(Transform, VectorRotadoSeRasterizaNitido) {
  Escena e(100, 100);
  const auto id = e.agregar(vectorial(e, "v", vec::ParamsVector::rectangulo(20, 45, 60, 10, {0, 0, 0, 255})));
  e.empezar(id);
  ASSERT_TRUE(vecops::iniciar_transform(e.m));
  // A quarter turn about the box centre (50, 50) maps (20, 45), offset (−30, −5), to offset (5,
  // −30), which is (55, 20).
  e.m.transform->angulo = std::numbers::pi / 2;
  EXPECT_TRUE(vecops::confirmar_transform(e.m));
  const auto& p = params(e, id);
  const auto& m0 = std::get<vec::path::MoverA>(p.path[0]);
  EXPECT_NEAR(m0.x, 55, 1e-3);
  EXPECT_NEAR(m0.y, 20, 1e-3);
  // The rendering is the path's own: fully opaque inside, no bilinear fringe on the edge.
  EXPECT_EQ(e.pixel(id, 50, 30)[3], 255);
  EXPECT_EQ(e.pixel(id, 46, 30)[3], 255);
  EXPECT_EQ(e.pixel(id, 44, 30)[3], 0);
}

TEST(Voltear, SimetricaYNormal) {
  Escena e(4, 1);
  // The single row reads pixel 1, 2, 2, 1, which is its own horizontal mirror, so flipping changes
  // nothing and returns false.
  const auto id = e.raster("c", Bytes{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1});
  e.empezar(id);
  EXPECT_FALSE(vecops::voltear_capa_activa(e.m, true));
  EXPECT_EQ(e.m.estado, "capa simétrica · sin cambio");
  EXPECT_FALSE(vecops::voltear_capa_activa(e.m, false));  // one row: its own vertical mirror
  Escena f(2, 1);
  const auto g = f.raster("c", Bytes{1, 1, 1, 1, 2, 2, 2, 2});
  f.empezar(g);
  // Two pixels 1, 2 swap to 2, 1.
  EXPECT_TRUE(vecops::voltear_capa_activa(f.m, true));
  EXPECT_EQ(f.m.estado, "capa volteada ↔");
  EXPECT_EQ(f.pixeles(g), (Bytes{2, 2, 2, 2, 1, 1, 1, 1}));
}

}  // namespace
