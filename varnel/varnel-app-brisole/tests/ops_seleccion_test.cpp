// The selection, mask, canvas and clipboard operations run on a real model:
// a document with its history and buffer store.
#include <gtest/gtest.h>

#include <algorithm>

#include "ops_escena.h"
#include "varnel/ops/capas.h"
#include "varnel/ops/seleccion.h"

namespace {

namespace sel = varnel::ops::seleccion;
namespace capas = varnel::ops::capas;
using namespace varnel_ops_escena;

// A three-point lasso on a 20×20 opaque layer builds a mask selection whose bounding box starts at
// the first vertex (2, 2) and also gets an overlay. The two refused strokes that follow must leave
// that mask exactly as it was.
TEST(Lazo, TresPuntosSeleccionanYDosNo) {
  Escena e(20, 20);
  const auto fondo = e.raster("fondo", solido(20, 20, {9, 9, 9, 255}));
  e.empezar(fondo);
  sel::seleccionar_lazo(e.m, {{2, 2}, {12, 2}, {2, 12}});
  ASSERT_TRUE(e.m.seleccion_mascara.has_value());
  EXPECT_TRUE(e.m.estado.starts_with("lazo · ")) << e.m.estado;
  EXPECT_TRUE(e.m.estado.ends_with(" px seleccionados")) << e.m.estado;
  EXPECT_EQ(e.m.seleccion->x0, 2u);
  EXPECT_EQ(e.m.seleccion->y0, 2u);
  EXPECT_TRUE(e.m.overlay_seleccion.has_value());
  // previa keeps the mask handle so that the two refused strokes below can be compared against it.
  const auto previa = e.m.seleccion_mascara;
  // Two points cannot enclose an area, so the stroke is rejected before any fill is tried.
  sel::seleccionar_lazo(e.m, {{0, 0}, {5, 5}});
  EXPECT_EQ(e.m.estado, "lazo · trazo muy corto");
  EXPECT_EQ(e.m.seleccion_mascara, previa);
  // A lasso along one row fills nothing: the previous selection stays.
  sel::seleccionar_lazo(e.m, {{1, 4}, {9, 4}, {15, 4}});
  EXPECT_EQ(e.m.estado, "lazo · región vacía");
  EXPECT_EQ(e.m.seleccion_mascara, previa);
  // No command was sent: the selection is not document state.
  EXPECT_EQ(e.comandos(), 0u);
}

// mod_clon makes the lasso subtract from the selection. Adding modo_linea on top makes it
// intersect. Both cases here end with no selection at all rather than with an empty mask.
TEST(Lazo, AltRestaTodoYAltShiftSinInterseccionTerminanLaSeleccion) {
  Escena e(20, 20);
  e.empezar(std::nullopt);
  e.m.seleccion = RectSeleccion{5, 5, 10, 10};
  e.m.mod_clon = true;
  // The square covers the whole 20×20 canvas, so subtracting it from {5, 5, 10, 10} leaves no
  // pixel, and both the rectangle and the mask are dropped.
  sel::seleccionar_lazo(e.m, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  EXPECT_EQ(e.m.estado, "lazo · restó toda la selección");
  EXPECT_FALSE(e.m.seleccion.has_value());
  EXPECT_FALSE(e.m.seleccion_mascara.has_value());

  e.m.seleccion = RectSeleccion{0, 0, 5, 5};
  // mod_clon is still set from above, so this stroke runs with both flags. The triangle spans
  // 10..19 and the rectangle spans 0..5, so they share no pixel and the selection ends, overlay
  // included.
  e.m.modo_linea = true;
  sel::seleccionar_lazo(e.m, {{10, 10}, {19, 10}, {19, 19}});
  EXPECT_EQ(e.m.estado, "lazo · sin intersección");
  EXPECT_FALSE(e.m.seleccion.has_value());
  EXPECT_FALSE(e.m.overlay_seleccion.has_value());
}

// Layer rows are 40 bytes (10 px × 4), so the 16 bytes at the start of each row are the 4 leftmost
// pixels, set to 200 in every channel, alpha included. Everything else is opaque blue.
TEST(Varita, SumaSinSeleccionYMuestraLoVisible) {
  Escena e(10, 10);
  Bytes fondo = solido(10, 10, {0, 0, 255, 255});
  for (std::uint32_t y = 0; y < 10; ++y) std::fill_n(fondo.begin() + y * 40, 16, 200);  // a 4-wide grey strip
  const auto abajo = e.raster("fondo", fondo);
  // A hidden red layer over everything: the wand samples what is visible.
  Capa oculta = Capa::raster("oculta", e.m.almacen.insertar(solido(10, 10, {255, 0, 0, 255})));
  oculta.visible = false;
  e.agregar(oculta);
  e.empezar(abajo);

  // (1, 1) falls in the grey strip, which is 4 columns × 10 rows = 40 px. The hidden red layer
  // above does not count.
  sel::seleccionar_por_color(e.m, 1, 1);
  EXPECT_EQ(e.m.estado, "varita · 40 px seleccionados");
  const Bytes simple = e.mascara_seleccion();
  e.m.seleccion.reset();
  e.m.seleccion_mascara.reset();
  // Shift with no existing selection behaves like a plain pick. Only the "(+)" tag in the status
  // differs, and the mask is byte-identical.
  e.m.modo_linea = true;
  sel::seleccionar_por_color(e.m, 1, 1);
  EXPECT_EQ(e.m.estado, "varita (+) · 40 px seleccionados");
  EXPECT_EQ(e.mascara_seleccion(), simple);

  // A non-contiguous pick at (9, 9) takes every blue pixel: the 6 columns right of the strip × 10
  // rows = 60 px.
  e.m.varita_contigua = false;
  e.m.modo_linea = false;
  sel::seleccionar_por_color(e.m, 9, 9);
  EXPECT_EQ(e.m.estado, "varita global · 60 px seleccionados");
  // x = 10 equals the width, and valid columns are 0..9, so the click lies outside the image.
  sel::seleccionar_por_color(e.m, 10, 0);
  EXPECT_EQ(e.m.estado, "varita · fuera de la imagen");
}

TEST(Seleccion, InvertirDesvanecerYContraer) {
  Escena e(30, 30);
  e.empezar(std::nullopt);
  sel::invertir_seleccion(e.m);
  EXPECT_EQ(e.m.estado, "no hay selección que invertir");
  // Inverting a rectangle that covers the whole canvas leaves nothing, so the selection is removed
  // instead of becoming an empty mask.
  e.m.seleccion = RectSeleccion{0, 0, 30, 30};
  sel::invertir_seleccion(e.m);
  EXPECT_EQ(e.m.estado, "selección invertida · vacía");
  EXPECT_FALSE(e.m.seleccion.has_value());

  e.m.seleccion = RectSeleccion{10, 10, 20, 20};
  EXPECT_FALSE(sel::expandir_seleccion_mascara(e.m, 2));  // a rectangle: the caller grows it
  sel::desvanecer_seleccion(e.m, 0);
  EXPECT_EQ(e.m.estado, "radio de feather 0 — sin efecto");
  // Feathering by 3 grows the box 10..20 to 7..23 on both axes. That is 16 × 16 = 256 pixels with
  // non-zero coverage.
  sel::desvanecer_seleccion(e.m, 3);
  ASSERT_TRUE(e.m.seleccion_mascara.has_value());
  EXPECT_EQ(*e.m.seleccion, (RectSeleccion{7, 7, 23, 23}));
  EXPECT_EQ(e.m.estado, "selección desvanecida 3px · 256 px con cobertura");
  const Bytes suave = e.mascara_seleccion();
  // (8, 8) lies in the grown margin, outside the original rectangle, so its coverage is partial.
  // (15, 15) is deep inside and stays at 255.
  EXPECT_GT(suave[8 * 30 + 8], 0);
  EXPECT_LT(suave[8 * 30 + 8], 255);
  EXPECT_EQ(suave[15 * 30 + 15], 255);
  // The overlay shows coverage of 128 or more only.
  const auto overlay = e.m.overlay_seleccion->data->bytes();
  // Each overlay pixel is RGBA, so i * 4 + 3 reads the alpha that pairs with mask byte i.
  for (std::size_t i = 0; i < suave.size(); ++i) ASSERT_EQ(overlay[i * 4 + 3], suave[i] >= 128 ? 90 : 0) << i;

  // A 3-pixel-wide band shrunk by 2 vanishes.
  e.m.seleccion = RectSeleccion{5, 0, 8, 30};
  e.m.seleccion_mascara.reset();
  // Two inversions turn the plain rectangle into a mask holding the same band: columns 5..7, all
  // 30 rows. This is done so the mask-only grow and shrink below apply.
  sel::invertir_seleccion(e.m);
  sel::invertir_seleccion(e.m);
  ASSERT_TRUE(e.m.seleccion_mascara.has_value());
  // Growing by 1 widens the band to columns 4..8. Rows are already at the canvas edges and cannot
  // grow. 5 columns × 30 rows = 150 px.
  EXPECT_TRUE(sel::expandir_seleccion_mascara(e.m, 1));
  EXPECT_EQ(e.m.estado, "selección expandida · 150 px");
  // Shrinking by 1 brings the band back to 3 columns before the final shrink.
  EXPECT_TRUE(sel::expandir_seleccion_mascara(e.m, -1));
  EXPECT_TRUE(sel::expandir_seleccion_mascara(e.m, -2));
  EXPECT_EQ(e.m.estado, "selección contraída · vacía");
  EXPECT_FALSE(e.m.seleccion.has_value());
}

// The layer is 10×10 and fully transparent (400 zero bytes = 100 RGBA pixels). An adjustment layer
// is stacked above it for the no-buffer case further down.
TEST(Seleccion, LimpiarYRellenar) {
  Escena e(10, 10);
  const auto transparente = e.raster("vacía", Bytes(400, 0));
  const auto ajuste = e.agregar(Capa::ajuste("ajuste", capa::OpLocal::Invertir{}));
  e.empezar(transparente);
  e.m.seleccion = RectSeleccion{2, 2, 6, 6};
  // Clearing pixels that already have zero alpha returns false, and no command reaches the
  // history.
  EXPECT_FALSE(sel::limpiar_seleccion_en_capa(e.m));
  EXPECT_EQ(e.m.estado, "selección ya transparente, nada que limpiar");
  EXPECT_EQ(e.comandos(), 0u);
  // The fill uses the model's current colour, which here comes out as opaque 128 grey. The
  // rectangle 2..6 on both axes gives a 4×4 fill.
  EXPECT_TRUE(sel::rellenar_seleccion_en_capa(e.m));
  EXPECT_EQ(e.m.estado, "rellenada selección 4×4 (capa raster)");
  EXPECT_EQ(e.pixel(transparente, 2, 2), (Bytes{128, 128, 128, 255}));
  // A second fill with the same colour on the same area changes no byte, so it returns false.
  EXPECT_FALSE(sel::rellenar_seleccion_en_capa(e.m));
  EXPECT_EQ(e.m.estado, "selección ya tenía ese color, sin cambio");

  // An adjustment layer has no buffer: nothing happens and the status stays.
  e.m.capa_activa = ajuste;
  e.m.estado = "antes";
  EXPECT_FALSE(sel::limpiar_seleccion_en_capa(e.m));
  EXPECT_EQ(e.m.estado, "antes");

  // Coverage 128 mixes about half of the colour into every channel, alpha included.
  e.m.capa_activa = transparente;
  // The selection mask has one byte per pixel. Only (8, 8) is set, and only to half coverage.
  Bytes media(100, 0);
  media[8 * 10 + 8] = 128;
  e.m.seleccion_mascara = e.m.almacen.insertar(media);
  e.m.seleccion = RectSeleccion{8, 8, 9, 9};
  e.m.color = varnel::model::Rgba{200, 100, 0, 255};
  EXPECT_TRUE(sel::rellenar_seleccion_en_capa(e.m));
  EXPECT_EQ(e.m.estado, "rellenada selección (1 px)");
  // Filling {200, 100, 0, 255} at coverage 128 over {0, 0, 0, 0} gives about half of each channel:
  // 100, 50, 0 and alpha 128. The status counts the 1 covered pixel.
  EXPECT_EQ(e.pixel(transparente, 8, 8), (Bytes{100, 50, 0, 128}));
}

TEST(Mascaras, AgregarInvertirAplicarQuitar) {
  Escena e(4, 4);
  const auto fondo = e.raster("fondo", solido(4, 4, {10, 20, 30, 200}));
  e.empezar(std::nullopt);
  // empezar(std::nullopt) leaves no active layer, so adding a mask is refused.
  EXPECT_FALSE(sel::agregar_mascara(e.m));
  EXPECT_EQ(e.m.estado, "no hay capa seleccionada");
  e.m.capa_activa = fondo;
  EXPECT_TRUE(sel::agregar_mascara(e.m));
  EXPECT_EQ(e.m.estado, "máscara agregada (blanca · nada oculto)");
  EXPECT_FALSE(sel::agregar_mascara(e.m));
  EXPECT_EQ(e.m.estado, "la capa ya tiene máscara");
  // Inverting the all-white mask of a 4×4 layer gives 16 zero bytes.
  EXPECT_TRUE(sel::invertir_mascara(e.m));
  const auto invertida = e.m.almacen.traer(*e.m.lienzo.capa(fondo)->mascara);
  EXPECT_EQ(Bytes(invertida->begin(), invertida->end()), Bytes(16, 0));
  // A grey mask of 128 turns alpha 200 into 100 and goes away in the same step.
  ASSERT_TRUE(varnel::ops::comun::mandar(
      e.m, varnel_core::comando::Carga::PonerMascara{fondo, e.m.almacen.insertar(Bytes(16, 128))}));
  // Closing the step here keeps the mask command out of the step that aplicar_mascara opens, so
  // the mark count below rises by exactly one.
  e.m.pasos.cerrar(std::nullopt);
  const std::size_t marcas = e.m.pasos.marcas.size();
  EXPECT_TRUE(sel::aplicar_mascara(e.m));
  e.m.pasos.cerrar(std::nullopt);
  EXPECT_EQ(e.m.estado, "máscara aplicada al alfa");
  EXPECT_EQ(e.pixel(fondo, 3, 3), (Bytes{10, 20, 30, 100}));
  EXPECT_FALSE(e.m.lienzo.capa(fondo)->mascara.has_value());
  EXPECT_EQ(e.m.pasos.marcas.size(), marcas + 1);
  // deshacer returns the earlier canvas, which still has the mask. It does not install that canvas
  // in the model, so the live layer stays maskless and quitar_mascara below refuses.
  auto atras = e.m.pasos.deshacer();
  ASSERT_TRUE(atras.has_value());
  EXPECT_TRUE(atras->capa(fondo)->mascara.has_value());
  EXPECT_FALSE(sel::quitar_mascara(e.m));
  EXPECT_EQ(e.m.estado, "la capa no tiene máscara");
}

TEST(Mascaras, DesdeSeleccionYComandoRechazado) {
  Escena e(10, 10);
  const auto fondo = e.raster("fondo", solido(10, 10, {1, 2, 3, 255}));
  e.empezar(fondo);
  // With no selection, making a mask from it fails and the status tells the user how to make one.
  EXPECT_FALSE(sel::agregar_mascara_de_seleccion(e.m));
  EXPECT_EQ(e.m.estado, "no hay selección — `r` y arrastrar");
  // x 20..30 lies entirely right of the 10-pixel-wide canvas.
  e.m.seleccion = RectSeleccion{20, 0, 30, 5};
  EXPECT_FALSE(sel::agregar_mascara_de_seleccion(e.m));
  EXPECT_EQ(e.m.estado, "selección fuera del lienzo");
  // The rectangle is clipped to the canvas. x 2..50 becomes 2..10 (8 wide) and y 3..5 stays 2
  // high, so the mask covers 8×2.
  e.m.seleccion = RectSeleccion{2, 3, 50, 5};
  EXPECT_TRUE(sel::agregar_mascara_de_seleccion(e.m));
  EXPECT_EQ(e.m.estado, "máscara desde selección 8×2");
  // The active id names no layer: the history refuses and its text stays.
  e.m.capa_activa = base::Uuid::v4();
  EXPECT_FALSE(sel::agregar_mascara_de_seleccion(e.m));
  EXPECT_TRUE(e.m.estado.starts_with("comando rechazado: ")) << e.m.estado;
}

TEST(Lienzo, RecorteAutomaticoYASeleccion) {
  Escena e(12, 10);
  Bytes px(12 * 10 * 4, 0);
  // The one opaque white pixel sits at (5, 7) in a 12-wide buffer, so its byte offset is (7 * 12 +
  // 5) * 4.
  std::fill_n(px.begin() + (7 * 12 + 5) * 4, 4, 255);
  const auto fondo = e.raster("fondo", px);
  e.empezar(fondo);
  e.m.seleccion = RectSeleccion{0, 0, 3, 3};  // wholly in the area the crop removes
  EXPECT_TRUE(capas::recortar_lienzo_a_visible(e.m));
  // Auto-crop shrinks the canvas to the bounds of non-transparent pixels: here 1×1 at that pixel's
  // position.
  EXPECT_EQ(e.m.estado, "recortado a 1×1 (offset 5,7)");
  EXPECT_EQ(e.m.lienzo.ancho, 1u);
  EXPECT_EQ(e.pixeles(fondo), (Bytes{255, 255, 255, 255}));
  EXPECT_FALSE(e.m.seleccion.has_value());
  // A canvas that already fits its visible content is left as is, and the call returns false.
  EXPECT_FALSE(capas::recortar_lienzo_a_visible(e.m));
  EXPECT_EQ(e.m.estado, "ya está justo, nada que recortar");

  Escena f(10, 10);
  const auto capa_f = f.raster("f", solido(10, 10, {1, 1, 1, 255}));
  f.empezar(capa_f);
  // A height of 99 is clipped to 10, so the rectangle covers the whole canvas and there is nothing
  // to crop.
  f.m.seleccion = RectSeleccion{0, 0, 10, 99};
  EXPECT_FALSE(capas::recortar_lienzo_a_seleccion(f.m));
  EXPECT_EQ(f.m.estado, "selección cubre todo, nada que recortar");
  // Rows 1..9 across the full width: the canvas becomes 10×9, shifted up by one row, and the
  // selection is dropped afterward.
  f.m.seleccion = RectSeleccion{0, 1, 10, 10};
  EXPECT_TRUE(capas::recortar_lienzo_a_seleccion(f.m));
  EXPECT_EQ(f.m.estado, "recortado a selección 10×9 (offset 0,1)");
  EXPECT_FALSE(f.m.seleccion.has_value());
}

TEST(Lienzo, RecorteLlevaLasMascarasDeGruposYLaSeleccion) {
  Escena e(10, 10);
  const auto fondo = e.raster("fondo", solido(10, 10, {1, 1, 1, 255}));
  Capa grupo = Capa::grupo("g");
  grupo.mascara = e.m.almacen.insertar(Bytes(100, 255));
  const auto g = e.agregar(grupo);
  e.empezar(fondo);
  Bytes m(100, 0);
  m[5 * 10 + 5] = 255;
  e.m.seleccion_mascara = e.m.almacen.insertar(m);
  e.m.seleccion = RectSeleccion{5, 5, 6, 6};
  // The arguments are two corners, so the canvas becomes 4×4. The group's 100-byte mask must
  // shrink to 16 bytes along with it.
  capas::recortar_lienzo_a(e.m, 4, 4, 8, 8);
  EXPECT_EQ(e.m.almacen.traer(*e.m.lienzo.capa(g)->mascara)->size(), 16u);
  // The selection shifts by the crop origin: {5, 5, 6, 6} becomes {1, 1, 2, 2}. Its mask pixel
  // moves to index 1 * 4 + 1 in the 4-wide mask.
  EXPECT_EQ(*e.m.seleccion, (RectSeleccion{1, 1, 2, 2}));
  EXPECT_EQ(e.mascara_seleccion()[1 * 4 + 1], 255);
  EXPECT_TRUE(e.m.compuesto.has_value());
  EXPECT_EQ(e.m.estado, "listo");
}

TEST(Lienzo, RotarYVolver) {
  Escena e(300, 200);
  Bytes px(300 * 200 * 4);
  // A varied byte pattern makes the hash comparison after four turns sensitive to any misplaced
  // pixel.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 13);
  Capa r = Capa::raster("r", e.m.almacen.insertar(px));
  Bytes mk(300 * 200);
  for (std::size_t i = 0; i < mk.size(); ++i) mk[i] = static_cast<std::uint8_t>(i * 7);
  r.mascara = e.m.almacen.insertar(mk);
  const auto id = e.agregar(r);
  // The derived layer inverts the raster layer, so its pixels are recomputed whenever the canvas
  // turns.
  const auto derivada = e.agregar(Capa::derivada("d", id, capa::TransformacionPixel::Local{capa::OpLocal::Invertir{}}, {}));
  e.empezar(id);
  e.m.seleccion = RectSeleccion{0, 0, 10, 20};
  const auto hashes = e.m.lienzo.hashes();
  ASSERT_TRUE(sel::rotar_lienzo(e.m, true));
  EXPECT_EQ(e.m.estado, "lienzo rotado +90° → 200×300");
  EXPECT_EQ(e.m.lienzo.ancho, 200u);
  EXPECT_EQ(e.m.almacen.traer(*e.m.lienzo.capa(id)->mascara)->size(), 200u * 300);
  // The selection turned with the canvas; the derived layer follows its source.
  EXPECT_EQ(*e.m.seleccion, (RectSeleccion{180, 0, 200, 10}));
  EXPECT_EQ(e.pixeles(derivada).size(), 200u * 300 * 4);
  // Together with the first call, these make +90, +90, −90, −90, a net zero turn. The content
  // hashes and the selection must match their starting values exactly.
  sel::rotar_lienzo(e.m, true);
  sel::rotar_lienzo(e.m, false);
  sel::rotar_lienzo(e.m, false);
  EXPECT_EQ(e.m.lienzo.hashes(), hashes);
  EXPECT_EQ(*e.m.seleccion, (RectSeleccion{0, 0, 10, 20}));

  Escena vacia(0, 0);
  vacia.empezar(std::nullopt);
  // A 0×0 canvas has nothing to rotate, so the call returns false.
  EXPECT_FALSE(sel::rotar_lienzo(vacia.m, true));
  EXPECT_EQ(vacia.m.estado, "nada que rotar");
}

TEST(Lienzo, AplanarVisibles) {
  Escena e(4, 4);
  std::vector<base::Uuid> ids;
  // Five layers are stacked as hidden, visible, visible, visible, hidden. The three visible ones
  // in the middle are the ones merged.
  for (bool visible : {false, true, true, true, false}) {
    Capa c = Capa::raster("c", e.m.almacen.insertar(solido(4, 4, {50, 60, 70, 100})));
    c.visible = visible;
    ids.push_back(e.agregar(c));
  }
  e.empezar(ids[0]);
  ASSERT_TRUE(sel::aplanar_capas_visibles(e.m));
  EXPECT_EQ(e.m.estado, "aplanadas 3 → 'aplanado de 3 capas'");
  ASSERT_EQ(e.m.lienzo.capas.size(), 3u);
  // The merged layer takes the place of the visible run between the two hidden layers and becomes
  // the active layer.
  EXPECT_EQ(e.m.lienzo.capas[0].id, ids[0]);
  EXPECT_EQ(e.m.lienzo.capas[1].nombre, "aplanado de 3 capas");
  EXPECT_EQ(e.m.lienzo.capas[2].id, ids[4]);
  EXPECT_EQ(e.m.capa_activa, e.m.lienzo.capas[1].id);
  // After the merge only one visible layer remains, so a second flatten is refused.
  EXPECT_FALSE(sel::aplanar_capas_visibles(e.m));
  EXPECT_EQ(e.m.estado, "ya hay una sola capa visible");
}

TEST(Lienzo, AplanarUnGrupoDejaASusHijosOcultosEnSuPadre) {
  Escena e(2, 2);
  Capa grupo = Capa::grupo("g");
  const auto g = e.agregar(grupo);
  Capa oculta = Capa::raster("oculta", e.m.almacen.insertar(solido(2, 2, {1, 1, 1, 255})));
  oculta.visible = false;
  oculta.padre = g;
  const auto h = e.agregar(oculta);
  Capa visible = Capa::raster("visible", e.m.almacen.insertar(solido(2, 2, {1, 1, 1, 255})));
  visible.padre = g;
  e.agregar(visible);
  e.empezar(std::nullopt);
  ASSERT_TRUE(sel::aplanar_capas_visibles(e.m));
  // The hidden child h survives the flatten, but its padre is cleared. g has no parent, so h moves
  // to the top level.
  EXPECT_FALSE(e.m.lienzo.capa(h)->padre.has_value());
}

TEST(Portapapeles, CopiarPegarCortarDuplicar) {
  Escena e(20, 20);
  Bytes px = solido(20, 20, {0, 0, 0, 0});
  // An opaque block of value 200 covers x 10..15 and y 10..13, which is 6×4 pixels in an otherwise
  // transparent layer.
  for (std::uint32_t y = 10; y < 14; ++y) {
    for (std::uint32_t x = 10; x < 16; ++x) std::fill_n(px.begin() + (y * 20 + x) * 4, 4, 200);
  }
  const auto fondo = e.raster("fondo", px);
  const auto derivada = e.agregar(Capa::derivada("d", fondo, capa::TransformacionPixel::Local{capa::OpLocal::Invertir{}}, {}));
  e.empezar(fondo);
  EXPECT_FALSE(capas::pegar_portapapeles(e.m));
  EXPECT_EQ(e.m.estado, "portapapeles vacío — Ctrl+C primero");
  // A rectangle holding only zero-alpha pixels gives nothing to copy.
  e.m.seleccion = RectSeleccion{0, 0, 5, 5};
  EXPECT_FALSE(capas::copiar_seleccion(e.m));
  EXPECT_EQ(e.m.estado, "selección transparente, nada que copiar");
  e.m.seleccion = RectSeleccion{10, 10, 16, 14};
  const std::size_t comandos = e.comandos();
  EXPECT_TRUE(capas::copiar_seleccion(e.m));
  EXPECT_EQ(e.m.estado, "copiada selección 6×4 al portapapeles");
  EXPECT_EQ(e.comandos(), comandos);  // the clipboard is not document state

  // The canvas cropped smaller than the clip's origin: pasted at the far edge.
  capas::recortar_lienzo_a(e.m, 0, 0, 12, 12);
  EXPECT_TRUE(capas::pegar_portapapeles(e.m));
  // The clip's origin (10, 10) is clamped so the 6×4 clip fits the 12×12 canvas: x = 12 − 6 = 6
  // and y = 12 − 4 = 8.
  EXPECT_EQ(e.m.estado, "pegado 'pegado (6×4)' en (6, 8)");
  EXPECT_EQ(e.m.lienzo.capa(*e.m.capa_activa)->nombre, "pegado (6×4)");

  // Cut on a derived layer copies, then the clear is refused.
  Escena d(20, 20);
  const auto f2 = d.raster("fondo", px);
  const auto der2 = d.agregar(Capa::derivada("d", f2, capa::TransformacionPixel::Local{capa::OpLocal::Invertir{}}, {}));
  d.empezar(der2);
  d.m.seleccion = RectSeleccion{10, 10, 16, 14};
  // The mark count is recorded to show that a cut on a derived layer, which only copies, opens no
  // history step.
  const std::size_t antes = d.m.pasos.marcas.size();
  EXPECT_FALSE(capas::cortar_seleccion(d.m));
  EXPECT_EQ(d.m.estado, "copiada (no se borró: la capa seleccionada es derivada — usa la raster madre)");
  EXPECT_TRUE(d.m.portapapeles.has_value());
  EXPECT_EQ(d.m.pasos.marcas.size(), antes);
  d.m.capa_activa = f2;
  // On the raster source, the cut both copies and clears, and the cleared pixel at (12, 12) drops
  // to alpha 0.
  EXPECT_TRUE(capas::cortar_seleccion(d.m));
  EXPECT_EQ(d.m.estado, "cortada selección al portapapeles");
  EXPECT_EQ(d.px(d.pixeles(f2), 12, 12)[3], 0);
  // The derived layer followed its cleared source.
  EXPECT_EQ(d.px(d.pixeles(der2), 12, 12)[0], 255);

  d.m.capa_activa = f2;
  d.m.seleccion = RectSeleccion{0, 0, 20, 20};
  // After the cut the raster holds no opaque pixel, and duplicating a full-canvas selection from
  // it returns false.
  EXPECT_FALSE(capas::duplicar_seleccion_a_capa(d.m));
  (void)derivada;
}

TEST(Portapapeles, CopiaConMascaraDesvanecidaCopiaSuCaja) {
  Escena e(10, 10);
  const auto fondo = e.raster("fondo", solido(10, 10, {7, 8, 9, 255}));
  e.empezar(fondo);
  e.m.seleccion = RectSeleccion{3, 3, 6, 6};
  // Feathering by 1 grows the box {3, 3, 6, 6} to 2..7, which is 5×5.
  sel::desvanecer_seleccion(e.m, 1);
  EXPECT_TRUE(capas::copiar_seleccion(e.m));
  EXPECT_EQ(e.m.estado, "copiada selección 5×5 al portapapeles");
  auto clip = e.m.almacen.traer(e.m.portapapeles->hash);
  // The copy takes every pixel in the grown box at full strength, not scaled by the feathered
  // coverage, so the clip equals a plain 5×5 of the layer colour.
  EXPECT_EQ(Bytes(clip->begin(), clip->end()), solido(5, 5, {7, 8, 9, 255}));
  EXPECT_TRUE(capas::duplicar_seleccion_a_capa(e.m));
  EXPECT_EQ(e.m.estado, "duplicada selección a 'copia (5×5)'");
  // The duplicate is inserted directly above fondo, at index 1.
  EXPECT_EQ(e.m.lienzo.capas[1].nombre, "copia (5×5)");
}

}  // namespace
