/*
 * Tests the layer dependency graph of a `Lienzo`: regeneration order, the dirty cone of a layer,
 * stale propagation and marking a derivation fresh. Each helper builds a layer whose id differs
 * from the others only in its first byte, so a test sets the id order by that byte alone and can
 * place layers in the stack in a different order.
 */
#include <gtest/gtest.h>

#include "fijos.h"

#include "varnel_core/lienzo.h"

namespace {

using namespace varnel_core::capa;
using varnel_core::lienzo::Lienzo;

using varnel_core::prueba::h;

Uuid id_con(std::uint8_t primero) {
  Uuid id;
  id.bytes.fill(0x44);
  id.bytes[0] = primero;
  return id;
}

Capa raster(std::uint8_t primero) {
  Capa c = Capa::raster("r", h(1));
  c.id = id_con(primero);
  return c;
}

// `std::get` requires `origen` to hold a `Derivada`; the frescura is written after construction so
// a test can start a layer as Stale.
Capa derivada(std::uint8_t primero, const Uuid& madre, Frescura frescura = Frescura::Fresca) {
  Capa c = Capa::derivada("d", madre, TransformacionPixel::Local{OpLocal::Invertir{}}, h(2));
  c.id = id_con(primero);
  std::get<OrigenCapa::Derivada>(c.origen).frescura = frescura;
  return c;
}

TEST(Grafo, PlainLayersComeInIdOrder) {
  Lienzo l{1, 1, {raster(0x30), raster(0x10), raster(0x20)}};
  EXPECT_EQ(l.orden_regeneracion(), (std::vector<Uuid>{id_con(0x10), id_con(0x20), id_con(0x30)}));
}

TEST(Grafo, ChainOfDerivations) {
  // a < c < d by id, but c sits below a in the stack.
  const Uuid a = id_con(0x50), c = id_con(0x60), d = id_con(0x70);
  // Expected order: 0x05 and a have no sources and form the first batch, sorted by id; c waits for
  // a and d waits for c, whatever their stack positions.
  Lienzo l{1, 1, {derivada(0x60, a), raster(0x50), derivada(0x70, c), raster(0x05)}};
  EXPECT_EQ(l.orden_regeneracion(), (std::vector<Uuid>{id_con(0x05), a, c, d}));
  EXPECT_EQ(l.grafo().dirty_cone(a), (std::vector<Uuid>{c, d}));
  // The count is of layers newly marked, so a repeat from a finds nothing left to mark, and an
  // unknown id marks nothing.
  EXPECT_EQ(l.propagar_stale(a), 2u);
  EXPECT_EQ(*l.capa(c)->origen.frescura(), Frescura::Stale);
  EXPECT_EQ(*l.capa(d)->origen.frescura(), Frescura::Stale);
  EXPECT_EQ(l.propagar_stale(a), 0u);
  EXPECT_EQ(l.propagar_stale(Uuid::v4()), 0u);
}

TEST(Grafo, DuplicateAndMissingSources) {
  const Uuid a = id_con(0x10);
  // The sources repeat a and name an id no layer has; the graph keeps a single edge to a and drops
  // the missing one.
  Capa compuesta = Capa::compuesta("c", {a, a, id_con(0x99)}, OpBooleano::Union, h(3));
  compuesta.id = id_con(0x05);
  Lienzo l{1, 1, {raster(0x10), compuesta, derivada(0x01, id_con(0xEE))}};
  const auto g = l.grafo();
  EXPECT_EQ(g.deps.at(compuesta.id), (std::vector<Uuid>{a}));
  EXPECT_EQ(g.dependents.at(a), (std::vector<Uuid>{compuesta.id}));
  // The derivation whose source is missing has no dependencies and comes in the first batch.
  EXPECT_TRUE(g.deps.at(id_con(0x01)).empty());
  // Compuesta has the smallest id yet comes last because it waits for a.
  EXPECT_EQ(l.orden_regeneracion(), (std::vector<Uuid>{id_con(0x01), a, compuesta.id}));
}

TEST(Grafo, CycleFallsBackToStackingOrder) {
  Lienzo l{1, 1, {derivada(0x20, id_con(0x10)), raster(0x05), derivada(0x10, id_con(0x20))}};
  EXPECT_FALSE(l.grafo().topo_order());
  // With no topological order the result is the stack order as given.
  EXPECT_EQ(l.orden_regeneracion(), (std::vector<Uuid>{id_con(0x20), id_con(0x05), id_con(0x10)}));
  // The cone never contains the starting layer, so only the other one is marked.
  EXPECT_EQ(l.propagar_stale(id_con(0x10)), 1u);
  // capas[2] is layer 0x10, the starting layer, so it stays Fresca.
  EXPECT_EQ(*l.capas[2].origen.frescura(), Frescura::Fresca);
}

TEST(Grafo, MarcarFresca) {
  Lienzo l{1, 1, {raster(0x01), derivada(0x02, id_con(0x01), Frescura::Stale)}};
  // A raster layer is not a derivation, so marking it fails and its content keeps h(1).
  EXPECT_FALSE(l.marcar_fresca(id_con(0x01), h(9)));
  EXPECT_EQ(l.capas[0].contenido, h(1));
  EXPECT_FALSE(l.marcar_fresca(Uuid::v4(), h(9)));
  EXPECT_TRUE(l.marcar_fresca(id_con(0x02), h(9)));
  EXPECT_EQ(l.capas[1].contenido, h(9));
  EXPECT_EQ(*l.capas[1].origen.frescura(), Frescura::Fresca);
}

}  // namespace
