// Painting tools on a real model.
#include <gtest/gtest.h>

#include "ops_escena.h"
#include "varnel/compose.h"
#include "varnel/historial.h"
#include "varnel/ops/pintura.h"
#include "varnel_render/compositor.h"

namespace {

namespace pin = varnel::ops::pintura;
using namespace varnel_ops_escena;

constexpr std::array<std::uint8_t, 4> kVacio{0, 0, 0, 0};

TEST(Pincel, SimetriaRadioCeroYSegmento) {
  Escena e(100, 80);
  const auto id = e.raster("fondo", solido(100, 80, kVacio));
  e.empezar(id);
  ASSERT_TRUE(pin::pincel_punto_en_capa(e.m, 10, 5, 0, false, 0.2f, 3));
  const Bytes b = e.pixeles(id);
  std::size_t pintados = 0;
  for (std::size_t i = 3; i < b.size(); i += 4) pintados += b[i] != 0;
  EXPECT_EQ(pintados, 4u);
  for (auto [x, y] : {std::pair{10u, 5u}, {89u, 5u}, {10u, 74u}, {89u, 74u}}) {
    EXPECT_EQ(e.pixel(id, x, y), (Bytes{128, 128, 128, 255})) << x << "," << y;
  }
  // Symmetry values above 3 paint once.
  Escena f(20, 20);
  const auto g = f.raster("g", solido(20, 20, kVacio));
  f.empezar(g);
  ASSERT_TRUE(pin::pincel_segmento_en_capa(f.m, 0, 0, 10, 4, 0, false, 1.0f, 7));
  const Bytes s = f.pixeles(g);
  std::size_t n = 0;
  for (std::size_t i = 3; i < s.size(); i += 4) n += s[i] != 0;
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(f.pixel(g, 5, 2)[3], 255);
  // The same dab again changes nothing: no command, no step.
  const std::size_t comandos = f.comandos();
  EXPECT_FALSE(pin::pincel_punto_en_capa(f.m, 0, 0, 0, false, 1.0f, 0));
  EXPECT_EQ(f.comandos(), comandos);
}

TEST(Pincel, BorradorRecorteYMascara) {
  Escena e(10, 10);
  Capa c = Capa::raster("c", e.m.almacen.insertar(solido(10, 10, {10, 20, 30, 255})));
  const auto id = e.agregar(c);
  e.empezar(id);
  ASSERT_TRUE(pin::pincel_punto_en_capa(e.m, 5, 5, 2, true, 1.0f, 0));
  EXPECT_EQ(e.pixel(id, 5, 5), (Bytes{10, 20, 30, 0}));
  // A selection rectangle clips the brush.
  e.m.seleccion = RectSeleccion{0, 0, 3, 10};
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 0, 8, 9, 8, 0, false, 1.0f, 0));
  EXPECT_EQ(e.pixel(id, 2, 8)[0], 128);
  EXPECT_EQ(e.pixel(id, 3, 8)[0], 10);
  e.m.seleccion.reset();
  // Mask mode without a mask paints the pixels.
  e.m.editando_mascara = true;
  ASSERT_TRUE(pin::pincel_punto_en_capa(e.m, 9, 0, 0, false, 1.0f, 0));
  EXPECT_EQ(e.pixel(id, 9, 0)[0], 128);
  // With a mask it paints the grey into the mask, the eraser writes 0.
  ASSERT_TRUE(varnel::ops::comun::mandar(e.m, varnel_core::comando::Carga::PonerMascara{id, e.m.almacen.insertar(Bytes(100, 255))}));
  e.m.gris_mascara = 40;
  const Bytes antes = e.pixeles(id);
  ASSERT_TRUE(pin::pincel_punto_en_capa(e.m, 1, 1, 0, false, 1.0f, 0));
  ASSERT_TRUE(pin::pincel_punto_en_capa(e.m, 2, 2, 0, true, 1.0f, 0));
  EXPECT_EQ(e.pixeles(id), antes);
  const auto mascara = e.m.almacen.traer(*e.m.lienzo.capa(id)->mascara);
  EXPECT_EQ((*mascara)[11], 40);
  EXPECT_EQ((*mascara)[22], 0);
}

// Strokes store only the rows they touched: the stored hash must still be the
// one a fresh store gives the same pixels, across tiles, mirrors, far-off
// points and the mask, or two different buffers could share one hash.
TEST(Pincel, HashDelTrazoIgualAlDeUnAlmacenNuevo) {
  Escena e(700, 300);
  const auto id = e.raster("fondo", solido(700, 300, {10, 20, 30, 255}));
  e.empezar(id);
  const auto hash_fresco = [&](const Bytes& b) {
    Escena f(700, 300);
    const auto g = f.raster("g", solido(700, 300, kVacio));
    f.empezar(g);
    return f.m.almacen.insertar(b);
  };
  struct Trazo {
    std::int32_t x0, y0, x1, y1, radio;
    std::uint8_t simetria;
  };
  for (const Trazo t : {Trazo{250, 10, 270, 280, 12, 0}, Trazo{5, 5, 300, 40, 30, 3}, Trazo{-100000, 150, 100000, 160, 4, 1},
                        Trazo{699, 299, 699, 299, 0, 2}}) {
    e.m.color = varnel::model::Rgba{static_cast<std::uint8_t>(t.radio * 7), 200, 90, 255};
    ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, t.x0, t.y0, t.x1, t.y1, t.radio, false, 0.5f, t.simetria)) << t.x0;
    EXPECT_EQ(e.m.lienzo.capa(id)->contenido, hash_fresco(e.pixeles(id))) << t.x0 << "," << t.y0;
  }
  // Entirely off the canvas: nothing changes.
  EXPECT_FALSE(pin::pincel_segmento_en_capa(e.m, -500, -500, -400, -450, 20, false, 0.5f, 0));
  e.m.editando_mascara = true;
  ASSERT_TRUE(varnel::ops::comun::mandar(
      e.m, varnel_core::comando::Carga::PonerMascara{id, e.m.almacen.insertar(Bytes(700 * 300, 255))}));
  e.m.gris_mascara = 0;
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 600, 20, 650, 200, 9, false, 0.5f, 0));
  const auto mascara = e.m.almacen.traer(*e.m.lienzo.capa(id)->mascara);
  const Bytes m(mascara->begin(), mascara->end());
  varnel_render::AlmacenEnMemoria fresco = varnel_render::AlmacenEnMemoria::nuevo();
  fresco.preparar(e.m.lienzo, {});
  EXPECT_EQ(*e.m.lienzo.capa(id)->mascara, fresco.insertar(m));
}

TEST(Pincel, CapaDerivada) {
  Escena e(6, 6);
  const auto fuente = e.raster("f", solido(6, 6, {1, 2, 3, 255}));
  Capa d = Capa::derivada("d", fuente, capa::TransformacionPixel::Local{capa::OpLocal::Invertir{}}, {});
  d.mascara = e.m.almacen.insertar(Bytes(36, 255));
  const auto did = e.agregar(d);
  e.empezar(did);
  EXPECT_FALSE(pin::pincel_punto_en_capa(e.m, 1, 1, 1, false, 1.0f, 0));
  EXPECT_EQ(e.m.estado, "la capa seleccionada es derivada — usa la raster madre");
  e.m.editando_mascara = true;
  EXPECT_TRUE(pin::pincel_punto_en_capa(e.m, 1, 1, 1, true, 1.0f, 0));
}

TEST(Clon, FueraDelLienzoYSanarSinCorrimiento) {
  Escena e(20, 10);
  Bytes px = solido(20, 10, kVacio);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) std::fill_n(px.begin() + (y * 20 + x) * 4, 4, static_cast<std::uint8_t>(100 + x));
  }
  const auto id = e.raster("c", px);
  e.empezar(id);
  // The source offset points off the canvas: nothing is painted.
  EXPECT_FALSE(pin::clonar_punto_en_capa(e.m, 15, 5, 100, 0, 2, 1.0f));
  ASSERT_TRUE(pin::clonar_segmento_en_capa(e.m, 14, 5, 16, 5, -10, 0, 0, 1.0f));
  EXPECT_EQ(e.pixel(id, 15, 5), (Bytes{105, 105, 105, 105}));
  // Healing onto a transparent area shifts nothing: it behaves as the clone.
  Escena f(20, 10);
  const auto g = f.raster("c", px);
  f.empezar(g);
  ASSERT_TRUE(pin::sanar_punto_en_capa(f.m, 15, 3, -10, 0, 1, 1.0f));
  ASSERT_TRUE(pin::clonar_punto_en_capa(e.m, 15, 3, -10, 0, 1, 1.0f));
  EXPECT_EQ(f.pixel(g, 15, 3), e.pixel(id, 15, 3));
}

TEST(Balde, Estados) {
  Escena e(8, 8);
  const auto id = e.raster("c", solido(8, 8, kVacio));
  e.empezar(std::nullopt);
  EXPECT_FALSE(pin::rellenar_flood_en_capa(e.m, 8, 0));
  EXPECT_EQ(e.m.estado, "no hay capa seleccionada");
  e.m.capa_activa = id;
  EXPECT_FALSE(pin::rellenar_flood_en_capa(e.m, 8, 0));
  EXPECT_EQ(e.m.estado, "balde fuera del lienzo");
  EXPECT_TRUE(pin::rellenar_flood_en_capa(e.m, 1, 1));
  EXPECT_EQ(e.m.estado, "balde @ (1, 1) #808080");
  EXPECT_FALSE(pin::rellenar_flood_en_capa(e.m, 1, 1));
  EXPECT_EQ(e.m.estado, "balde: nada que rellenar");
  e.m.editando_mascara = true;
  ASSERT_TRUE(varnel::ops::comun::mandar(e.m, varnel_core::comando::Carga::PonerMascara{id, e.m.almacen.insertar(Bytes(64, 255))}));
  e.m.gris_mascara = 9;
  EXPECT_TRUE(pin::rellenar_flood_en_capa(e.m, 0, 0));
  EXPECT_EQ(e.m.estado, "balde máscara @ (0, 0) → 9");
  EXPECT_FALSE(pin::rellenar_flood_en_capa(e.m, 0, 0));
  EXPECT_EQ(e.m.estado, "balde máscara: nada que rellenar");
  // The gradient goes into the mask too; with P0 = P1 every byte becomes the grey.
  e.m.gris_mascara = 30;
  EXPECT_TRUE(pin::rellenar_gradiente_en_capa(e.m, 0, 0, 0, 0));
  EXPECT_FALSE(pin::rellenar_gradiente_en_capa(e.m, 0, 0, 0, 0));
}

TEST(Mover, SeleccionDesvanecidaYFueraDelLienzo) {
  Escena e(10, 10);
  const auto id = e.raster("c", solido(10, 10, {50, 60, 70, 255}));
  e.empezar(id);
  Bytes cobertura(100, 0);
  cobertura[2 * 10 + 2] = 255;
  cobertura[2 * 10 + 3] = 100;  // below the threshold: stays, but its coverage moves
  e.m.seleccion_mascara = e.m.almacen.insertar(cobertura);
  e.m.seleccion = RectSeleccion{2, 2, 4, 3};
  ASSERT_TRUE(pin::mover_pixeles_seleccion(e.m, 0, 3));
  EXPECT_EQ(e.m.estado, "movida selección (+0, +3)");
  EXPECT_EQ(e.pixel(id, 2, 2), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(e.pixel(id, 3, 2), (Bytes{50, 60, 70, 255}));
  EXPECT_EQ(*e.m.seleccion, (RectSeleccion{2, 5, 4, 6}));
  EXPECT_EQ(e.mascara_seleccion()[5 * 10 + 3], 100);

  e.m.seleccion_mascara.reset();
  e.m.seleccion = RectSeleccion{0, 0, 2, 2};
  ASSERT_TRUE(pin::mover_pixeles_seleccion(e.m, -50, 0));
  EXPECT_EQ(e.m.estado, "movida selección (-50, +0)");
  EXPECT_FALSE(e.m.seleccion.has_value());
  EXPECT_FALSE(pin::mover_pixeles_seleccion(e.m, 1, 1));
  EXPECT_EQ(e.m.estado, "no hay selección — `r` y arrastrar");
}

}  // namespace

namespace {

// The composite, histogram and thumbnails after brush work equal those a full
// pipeline run computes from scratch, whether the run composed a box or all.
void como_de_nuevo(Escena& e, const std::string& paso) {
  SCOPED_TRACE(paso);
  auto completo = varnel_render::componer(e.m.lienzo, e.m.almacen);
  ASSERT_TRUE(completo && e.m.compuesto && e.m.compuesto->data);
  const auto bytes = e.m.compuesto->data->bytes();
  ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), completo->bytes.begin(), completo->bytes.end()));
  ASSERT_TRUE(e.m.histograma);
  EXPECT_EQ(*e.m.histograma, varnel::compose::histograma_rgb(completo->bytes));
  // The painted layer's thumbnails (a buffer only in tiles gets a sampled
  // thumbnail, one in memory an averaged one; the others keep theirs).
  for (const auto& c : e.m.lienzo.capas) {
    if (c.id != e.m.capa_activa) continue;
    ASSERT_TRUE(e.m.thumbs.contains(c.contenido));
    const auto mini = e.m.thumbs.at(c.contenido).data->bytes();
    const auto px = e.m.almacen.obtener(c.contenido);
    const auto esperado = px ? varnel::compose::miniatura_rgba_referencia(*px, e.m.lienzo.ancho, e.m.lienzo.alto)
                             : varnel_render::miniatura(*e.m.almacen.vista(c.contenido));
    EXPECT_TRUE(std::equal(mini.begin(), mini.end(), esperado.begin(), esperado.end())) << c.nombre;
    if (!c.mascara) continue;
    ASSERT_TRUE(e.m.thumbs_mascara.contains(*c.mascara));
    const auto mini_mascara = e.m.thumbs_mascara.at(*c.mascara).data->bytes();
    const auto gris = e.m.almacen.obtener(*c.mascara);
    Bytes rgba;
    for (const std::uint8_t v : gris ? *gris : std::span<const std::uint8_t>{}) rgba.insert(rgba.end(), {v, v, v, 255});
    const auto esperada = gris ? varnel::compose::miniatura_rgba_referencia(rgba, e.m.lienzo.ancho, e.m.lienzo.alto)
                               : varnel_render::miniatura(*e.m.almacen.vista_mascara(*c.mascara));
    EXPECT_TRUE(std::equal(mini_mascara.begin(), mini_mascara.end(), esperada.begin(), esperada.end())) << c.nombre;
  }
}

}  // namespace

TEST(Pincel, CompuestoPorCajaIgualAlCompleto) {
  // Wider than one 256-pixel tile, three layers in different modes, one masked.
  constexpr std::uint32_t w = 300, h = 270;
  Escena e(w, h);
  Bytes fondo(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < fondo.size(); i += 4) {
    const std::size_t p = i / 4;
    fondo[i] = static_cast<std::uint8_t>(p % w), fondo[i + 1] = static_cast<std::uint8_t>(p / w);
    fondo[i + 2] = static_cast<std::uint8_t>(p * 7), fondo[i + 3] = 255;
  }
  e.raster("fondo", fondo);
  const auto medio = e.raster("medio", solido(w, h, {200, 40, 90, 150}));
  e.m.lienzo.capa(medio)->modo = capa::ModoFusion::Multiplicar;
  e.m.lienzo.capa(medio)->mascara = e.m.almacen.insertar(Bytes(std::size_t{w} * h, 180));
  const auto arriba = e.raster("arriba", solido(w, h, {0, 0, 0, 0}));
  e.empezar(arriba);
  como_de_nuevo(e, "inicio");

  const scene::Image antes = *e.m.compuesto;
  const Bytes bytes_antes(antes.data->bytes().begin(), antes.data->bytes().end());
  e.m.color = {{20, 200, 60, 255}};
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 10, 10, 120, 40, 6, false, 0.7f, 0));
  const auto historia = e.m.compuesto->data->history();
  ASSERT_FALSE(historia.empty()) << "a brush segment composes its box only";
  EXPECT_EQ(historia[0].base, antes.data->id());
  EXPECT_LT(std::size_t{historia[0].x1 - historia[0].x0} * (historia[0].y1 - historia[0].y0), std::size_t{w} * h / 4);
  como_de_nuevo(e, "segmento");
  EXPECT_TRUE(std::equal(bytes_antes.begin(), bytes_antes.end(), antes.data->bytes().begin(), antes.data->bytes().end()))
      << "an image still held is never reused";

  // Segments across a tile edge, with four-way symmetry, erasing, on the edge of the canvas.
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 240, 250, 280, 262, 9, false, 1.0f, 3));
  como_de_nuevo(e, "simetría");
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 60, 20, 90, 30, 4, true, 0.5f, 0));
  como_de_nuevo(e, "borrador");
  ASSERT_TRUE(pin::pincel_punto_en_capa(e.m, 299, 269, 30, false, 1.0f, 0));
  como_de_nuevo(e, "borde");

  // The middle layer's mask, painted in mask mode.
  e.m.capa_activa = medio;
  e.m.editando_mascara = true;
  e.m.gris_mascara = 10;
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 100, 100, 200, 150, 12, false, 0.8f, 0));
  EXPECT_FALSE(e.m.compuesto->data->history().empty());
  como_de_nuevo(e, "máscara");
  e.m.editando_mascara = false;

  // Undo composes again the box where the two versions differ; the next stroke is a box again.
  varnel::historial::pushear_snapshot(e.m, std::nullopt);
  ASSERT_TRUE(varnel::historial::aplicar_undo(e.m));
  varnel::compose::aplicar_y_recomponer(e.m);
  como_de_nuevo(e, "deshacer");
  e.m.capa_activa = arriba;
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 150, 60, 170, 200, 3, false, 1.0f, 0));
  como_de_nuevo(e, "tras deshacer");

  // A change the document does not match (the layer hidden behind the
  // pipeline's back) is composed whole.
  e.m.lienzo.capa(medio)->visible = false;
  ASSERT_TRUE(pin::pincel_segmento_en_capa(e.m, 20, 200, 40, 210, 3, false, 1.0f, 0));
  como_de_nuevo(e, "documento cambiado");
}
