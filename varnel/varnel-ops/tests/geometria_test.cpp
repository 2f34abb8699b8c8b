/*
 * Checks whole-document geometry. recortar_documento and rotar_documento read each layer's buffers
 * from the store and return a list of Carga commands. Documento::aplicar runs those commands in
 * order through varnel_core::comando::aplicar, so the canvas changes only then. Lienzo::hashes and
 * varnel_render::componer confirm the result. Smaller helpers map rectangles through a crop or
 * rotation, find the visible box of an image, plan a flatten and place a paste.
 */
#include "varnel_ops/geometria.h"

#include <gtest/gtest.h>

#include "varnel_render/compositor.h"

namespace {

namespace capa = varnel_core::capa;
using capa::Capa;
using varnel_core::comando::Carga;
using varnel_ops::Bytes;
using varnel_ops::Rectangulo;

// Byte i is (i × 31 + semilla) mod 256, so neighbouring pixels differ and each seed gives distinct
// bytes for content and masks, letting a misplaced pixel show up.
Bytes patron(std::size_t n, int semilla) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + semilla);
  return b;
}

// A three-layer canvas. capas[0] is a raster with RGBA content of w × h × 4 bytes and a mask of
// one byte per pixel, capas[1] is a group with only a mask, and capas[2] is an adjustment with no
// buffers.
struct Documento {
  varnel_core::lienzo::Lienzo lienzo;
  varnel_render::AlmacenEnMemoria almacen = varnel_render::AlmacenEnMemoria::nuevo();

  Documento(std::uint32_t w, std::uint32_t h) {
    lienzo.ancho = w;
    lienzo.alto = h;
    Capa r = Capa::raster("r", almacen.insertar(patron(std::size_t{w} * h * 4, 1)));
    r.mascara = almacen.insertar(patron(std::size_t{w} * h, 2));
    Capa g = Capa::grupo("g");
    g.mascara = almacen.insertar(patron(std::size_t{w} * h, 3));
    lienzo.apilar(r);
    lienzo.apilar(g);
    lienzo.apilar(Capa::ajuste("a", capa::OpLocal::Invertir{}));
  }
  void aplicar(const std::vector<Carga>& cargas) {
    // ASSERT_TRUE inside this void helper returns from the helper only; the calling test goes on
    // to its later checks.
    for (const Carga& c : cargas) ASSERT_TRUE(varnel_core::comando::aplicar(lienzo, c).has_value());
  }
  std::vector<base::Hash32> hashes() const { return lienzo.hashes(); }
};

TEST(Geometria, RecorteDeContenidoYMascarasDeTodasLasCapas) {
  Documento d(6, 5);
  const Bytes original(d.almacen.traer(d.lienzo.capas[0].contenido)->begin(),
                       d.almacen.traer(d.lienzo.capas[0].contenido)->end());
  // The rectangle is {x0, y0, x1, y1} with exclusive ends, so {1, 2, 4, 5} keeps a 3 × 3 area
  // starting at pixel (1, 2).
  const auto cargas = varnel_ops::recortar_documento(d.lienzo, d.almacen, {1, 2, 4, 5});
  // Raster: content then mask; group: its mask; adjustment: nothing; then the size.
  ASSERT_EQ(cargas.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<Carga::ReemplazarContenido>(cargas[0]));
  EXPECT_TRUE(std::holds_alternative<Carga::PonerMascara>(cargas[1]));
  EXPECT_EQ(std::get<Carga::PonerMascara>(cargas[2]).id, d.lienzo.capas[1].id);
  EXPECT_EQ(std::get<Carga::RedimensionarLienzo>(cargas[3]), (Carga::RedimensionarLienzo{3, 3}));
  d.aplicar(cargas);
  const auto contenido = d.almacen.traer(d.lienzo.capas[0].contenido);
  ASSERT_EQ(contenido->size(), 3u * 3 * 4);
  // Pixel (0, 0) of the crop is pixel (1, 2) of the original.
  EXPECT_TRUE(std::equal(contenido->begin(), contenido->begin() + 4, original.begin() + (2 * 6 + 1) * 4));
  EXPECT_EQ(d.almacen.traer(*d.lienzo.capas[1].mascara)->size(), 9u);
  // The result composes: every mask matches the new canvas.
  EXPECT_TRUE(varnel_render::componer(d.lienzo, d.almacen).has_value());
}

TEST(Geometria, RotacionesIdaYVueltaDevuelvenCadaHash) {
  Documento d(300, 200);
  const auto inicio = d.hashes();
  // One clockwise turn swaps the sides, so 300 × 200 becomes 200 × 300, and the layer hashes
  // change.
  d.aplicar(varnel_ops::rotar_documento(d.lienzo, d.almacen, true));
  EXPECT_EQ(d.lienzo.ancho, 200u);
  EXPECT_EQ(d.lienzo.alto, 300u);
  EXPECT_NE(d.hashes(), inicio);
  EXPECT_TRUE(varnel_render::componer(d.lienzo, d.almacen).has_value());
  d.aplicar(varnel_ops::rotar_documento(d.lienzo, d.almacen, true));
  d.aplicar(varnel_ops::rotar_documento(d.lienzo, d.almacen, false));
  d.aplicar(varnel_ops::rotar_documento(d.lienzo, d.almacen, false));
  EXPECT_EQ(d.hashes(), inicio);
  EXPECT_EQ(d.lienzo.ancho, 300u);
}

TEST(Geometria, BuffersDeOtroTamanoQuedanComoEstan) {
  Documento d(4, 4);
  // The raster's content is now 12 bytes instead of 4 × 4 × 4 = 64, so that layer yields no
  // command at all, not even for its mask of the right size.
  d.lienzo.capas[0].contenido = d.almacen.insertar(Bytes(12, 9));
  const auto cargas = varnel_ops::rotar_documento(d.lienzo, d.almacen, true);
  // Only the group's mask and the size.
  ASSERT_EQ(cargas.size(), 2u);
  EXPECT_EQ(std::get<Carga::PonerMascara>(cargas[0]).id, d.lienzo.capas[1].id);
}

TEST(Geometria, RectanguloTrasRecorteYRotacion) {
  const Rectangulo recorte{10, 10, 20, 20};
  // The part inside the crop is {12, 10, 20, 15}; moving the origin to (10, 10) gives {2, 0, 10,
  // 5}.
  EXPECT_EQ(varnel_ops::rect_tras_recorte({12, 5, 30, 15}, recorte), (Rectangulo{2, 0, 10, 5}));
  // Wholly in the removed area: dropped.
  EXPECT_EQ(varnel_ops::rect_tras_recorte({0, 0, 9, 9}, recorte), std::nullopt);
  EXPECT_EQ(varnel_ops::rect_tras_recorte({25, 12, 30, 15}, recorte), std::nullopt);
  // On a 4 × 3 canvas, pixel (1, 0) goes to (2, 1) clockwise and (0, 2) counter-clockwise.
  EXPECT_EQ(varnel_ops::rect_rotado({1, 0, 2, 1}, 4, 3, true), (Rectangulo{2, 1, 3, 2}));
  EXPECT_EQ(varnel_ops::rect_rotado({1, 0, 2, 1}, 4, 3, false), (Rectangulo{0, 2, 1, 3}));
  EXPECT_EQ(varnel_ops::rect_rotado(varnel_ops::rect_rotado({0, 1, 3, 3}, 4, 3, true), 3, 4, false),
            (Rectangulo{0, 1, 3, 3}));
}

TEST(Geometria, CajaVisible) {
  Bytes img(10 * 12 * 4, 0);
  img[(7 * 10 + 5) * 4 + 3] = 255;
  EXPECT_EQ(varnel_ops::caja_visible(img, 10, 12), (Rectangulo{5, 7, 6, 8}));
  EXPECT_EQ(varnel_ops::caja_visible(Bytes(16, 0), 2, 2), std::nullopt);
  // 15 bytes is not the 2 × 2 × 4 = 16 the size asks for, so there is no box even though every
  // byte is 255.
  EXPECT_EQ(varnel_ops::caja_visible(Bytes(15, 255), 2, 2), std::nullopt);
  EXPECT_EQ(varnel_ops::caja_visible(Bytes(16, 255), 2, 2), (Rectangulo{0, 0, 2, 2}));
}

TEST(Geometria, PlanDeAplanadoYPegado) {
  // hidden, visible, hidden, visible, visible, hidden, hidden: three visible
  // between hidden ones; two hidden layers lie below the topmost visible one.
  varnel_core::lienzo::Lienzo l{4, 4, {}};
  for (bool v : {false, true, false, true, true, false, false}) {
    Capa c = Capa::raster("c", {});
    c.visible = v;
    l.apilar(c);
  }
  // The plan lists the visible indices 1, 3 and 4, and counts the two hidden layers, indices 0 and
  // 2, that lie below index 4.
  EXPECT_EQ(varnel_ops::plan_aplanado(l), (varnel_ops::PlanAplanado{{1, 3, 4}, 2}));
  EXPECT_EQ(varnel_ops::plan_aplanado(varnel_core::lienzo::Lienzo{}), varnel_ops::PlanAplanado{});

  // A 10 × 10 piece on a 50 × 40 canvas is clamped to 50 − 10 = 40 and 40 − 10 = 30. A position
  // that fits stays, and a piece larger than the canvas goes to (0, 0).
  EXPECT_EQ(varnel_ops::posicion_pegado(90, 80, 10, 10, 50, 40), (std::pair<std::uint32_t, std::uint32_t>{40, 30}));
  EXPECT_EQ(varnel_ops::posicion_pegado(5, 6, 10, 10, 50, 40), (std::pair<std::uint32_t, std::uint32_t>{5, 6}));
  EXPECT_EQ(varnel_ops::posicion_pegado(5, 6, 80, 80, 50, 40), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

}  // namespace
