/*
 * Tests layer constructors, labels and parent lists, and the canvas operations that move, find,
 * duplicate and group layers and list direct children and hashes. Each test builds a small
 * document by hand, often with tres_capas, and compares it against a copy taken before the call.
 * Several tests check that failed or edge-case calls leave the canvas unchanged. The grouping
 * tests also walk the parent tree from the top level to show that grouping never cuts layers off
 * through a parent cycle.
 */
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "fijos.h"

#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"

namespace {

using namespace varnel_core::capa;
using varnel_core::lienzo::Lienzo;

using varnel_core::prueba::h;

// Version nibble 4 in the high half of byte 6, and variant bits 10 in the top two bits of byte 8.
bool es_v4(const Uuid& id) { return (id.bytes[6] >> 4) == 4 && (id.bytes[8] >> 6) == 2; }

TEST(Capa, ConstructorsSetDefaultsAndFreshIds) {
  const auto params = varnel_core::vector::ParamsVector::rectangulo(0, 0, 1, 1, {1, 2, 3, 4});
  const Uuid madre = Uuid::v4();
  struct Caso {
    const char* nombre;
    std::function<Capa()> hacer;
    std::size_t clase;
    std::size_t origen;
    Hash32 contenido;
  };
  // clase and origen are variant indices: 0 raster, 1 group, 2 adjustment, 4 vector; origins are 0
  // none, 1 derived, 2 composite. Groups and adjustments get the content h(0).
  const std::vector<Caso> casos = {
      {"raster", [] { return Capa::raster("r", h(7)); }, 0, 0, h(7)},
      {"grupo", [] { return Capa::grupo("g"); }, 1, 0, h(0)},
      {"ajuste", [] { return Capa::ajuste("a", OpLocal::Invertir{}); }, 2, 0, h(0)},
      {"vector", [&] { return Capa::vector("v", h(5), params); }, 4, 0, h(5)},
      {"derivada", [&] { return Capa::derivada("d", madre, TransformacionPixel::Local{OpLocal::Blur{2}}, h(6)); },
       0, 1, h(6)},
      {"compuesta", [&] { return Capa::compuesta("c", {madre}, OpBooleano::Union, h(8)); }, 0, 2, h(8)},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const Capa a = caso.hacer();
    // The constructor is called twice to show that each call draws a new id.
    const Capa b = caso.hacer();
    EXPECT_NE(a.id, b.id);
    EXPECT_TRUE(es_v4(a.id));
    EXPECT_TRUE(es_v4(b.id));
    EXPECT_EQ(a.opacidad, 1.0f);
    EXPECT_TRUE(a.visible);
    EXPECT_FALSE(a.mascara);
    EXPECT_FALSE(a.padre);
    EXPECT_FALSE(a.clipping);
    EXPECT_EQ(a.modo, ModoFusion::Normal);
    EXPECT_EQ(a.clase.index(), caso.clase);
    EXPECT_EQ(a.origen.index(), caso.origen);
    EXPECT_EQ(a.contenido, caso.contenido);
  }
  // A derived layer starts Stale and a composite starts Fresca.
  EXPECT_EQ(*Capa::derivada("d", madre, TransformacionPixel::Local{OpLocal::Invertir{}}, h(1)).origen.frescura(), Frescura::Stale);
  EXPECT_EQ(*Capa::compuesta("c", {madre}, OpBooleano::Union, h(1)).origen.frescura(), Frescura::Fresca);
  // params_vector gives the parameters only for a vector layer and nothing for a raster.
  EXPECT_EQ(params_vector(Capa::vector("v", h(5), params)), params);
  EXPECT_FALSE(params_vector(Capa::raster("r", h(5))));
}

TEST(Capa, Labels) {
  EXPECT_EQ(TransformacionPixel(TransformacionPixel::Local{OpLocal::Saturacion{2}}).etiqueta(), "saturación");
  EXPECT_EQ(TransformacionPixel(TransformacionPixel::Local{OpLocal::EspejarHorizontal{}}).etiqueta(), "espejar ↔");
  EXPECT_EQ(TransformacionPixel(TransformacionPixel::Ia{"Modelo X", "cielo", {1}}).etiqueta(), "ia:Modelo X");
  EXPECT_EQ(TransformacionPixel(TransformacionPixel::IaAtestada{"m", {}, {}, h(1)}).etiqueta(), "ia:m");
  EXPECT_EQ(OpCompuesta{OpCompuesta::Booleano{OpBooleano::Union}}.etiqueta(), "booleano ∪");
  EXPECT_EQ(OpCompuesta{OpCompuesta::Booleano{OpBooleano::Interseccion}}.etiqueta(), "booleano ∩");
  EXPECT_EQ(OpCompuesta{OpCompuesta::Booleano{OpBooleano::Diferencia}}.etiqueta(), "booleano \xE2\x88\x92");
  EXPECT_EQ(OpLocal::curvas_identidad(),
            OpLocal(OpLocal::Curvas{{{0.0f, 0.0f}, {1.0f, 1.0f}}}));
}

TEST(Capa, Madres) {
  const Uuid a = Uuid::v4(), b = Uuid::v4();
  // A composite's parent list keeps its order and repeats.
  EXPECT_EQ(Capa::compuesta("c", {a, b, a}, OpBooleano::Union, h(0)).madres(), (std::vector<Uuid>{a, b, a}));
  EXPECT_EQ(Capa::derivada("d", b, TransformacionPixel::Local{OpLocal::Invertir{}}, h(0)).madres(), (std::vector<Uuid>{b}));
  EXPECT_TRUE(Capa::raster("r", h(0)).madres().empty());
}

// Layers a, b and c, each appended above the last, all with content h(1).
Lienzo tres_capas() {
  Lienzo l{10, 10, {}};
  for (const char* n : {"a", "b", "c"}) l.apilar(Capa::raster(n, h(1)));
  return l;
}

TEST(Lienzo, MoveAtTheEndsAndAbsentIdsChangeNothing) {
  Lienzo l = tres_capas();
  const Lienzo antes = l;
  // The top layer cannot go up and the bottom one cannot go down; absent ids also return false.
  EXPECT_FALSE(l.mover_arriba(l.capas[2].id));
  EXPECT_FALSE(l.mover_abajo(l.capas[0].id));
  EXPECT_FALSE(l.mover_arriba(Uuid::v4()));
  EXPECT_FALSE(l.mover_abajo(Uuid::v4()));
  EXPECT_EQ(l, antes);
  // a moves above b, giving b, a, c; then c moves down below a, giving b, c, a.
  EXPECT_TRUE(l.mover_arriba(antes.capas[0].id));
  EXPECT_EQ(l.capas[1].id, antes.capas[0].id);
  EXPECT_EQ(l.capas[0].id, antes.capas[1].id);
  EXPECT_TRUE(l.mover_abajo(antes.capas[2].id));
  EXPECT_EQ(l.capas[1].id, antes.capas[2].id);
}

TEST(Lienzo, LookupTakesTheFirstMatchFromTheBottom) {
  Lienzo l = tres_capas();
  // Index 1 and index 2 now share one id; the lookup must return index 1.
  l.capas[2].id = l.capas[1].id;
  EXPECT_EQ(l.capa(l.capas[1].id), &l.capas[1]);
  EXPECT_EQ(l.capa(Uuid::v4()), nullptr);
}

TEST(Lienzo, DuplicateCopiesOneLayerJustAboveIt) {
  // The stack is the derived layer first with the group above it. The copy is inserted at index 1,
  // just above the original, and pushes the group to index 2.
  Lienzo l{4, 4, {}};
  Capa grupo = Capa::grupo("g");
  Capa abajo = Capa::derivada("fondo", grupo.id, TransformacionPixel::Local{OpLocal::Invertir{}}, h(2));
  abajo.mascara = h(3);
  abajo.padre = grupo.id;
  abajo.modo = ModoFusion::Disolver;
  l.apilar(abajo);
  l.apilar(grupo);
  const Uuid nuevo = Uuid::v4();
  ASSERT_EQ(l.duplicar_con_id(abajo.id, nuevo), nuevo);
  ASSERT_EQ(l.capas.size(), 3u);
  EXPECT_EQ(l.capas[2].id, grupo.id);
  Capa esperada = abajo;
  esperada.id = nuevo;
  esperada.nombre = "fondo (copia)";
  EXPECT_EQ(l.capas[1], esperada);

  // A group is copied alone: its children stay with the original.
  auto copia_grupo = l.duplicar(grupo.id);
  ASSERT_TRUE(copia_grupo);
  EXPECT_NE(*copia_grupo, grupo.id);
  EXPECT_TRUE(l.hijos_directos(copia_grupo).empty());
  // abajo and its copy both have grupo as parent, so they are its children at 0 and 1. The group's
  // copy at index 3 gets none.
  EXPECT_EQ(l.hijos_directos(grupo.id), (std::vector<std::size_t>{0, 1}));

  const Lienzo antes = l;
  EXPECT_FALSE(l.duplicar_con_id(Uuid::v4(), Uuid::v4()));
  EXPECT_EQ(l, antes);
  Lienzo vacio;
  // An empty canvas has nothing to duplicate.
  EXPECT_FALSE(vacio.duplicar(Uuid::v4()));
}

TEST(Lienzo, GroupingCases) {
  struct Caso {
    const char* nombre;
    std::vector<int> agrupar;        // indices into the starting layers; -1 is an id no layer has
    std::size_t indice_grupo;        // where the group lands
    std::optional<int> padre_grupo;  // index of the starting layer that becomes its parent
  };
  // Starting layers: 0 "g" (group, top level), 1 "x" (child of g), 2 "y" (child of g), 3 "z" (top level).
  const std::vector<Caso> casos = {
      {"two of three children", {1, 2}, 3, 0},
      {"not adjacent, repeated ids", {1, 3, 1}, 4, std::nullopt},
      {"a group with its own topmost child", {0, 2}, 3, std::nullopt},
      {"the child first, then its group", {2, 0, -1}, 3, std::nullopt},
  };
  // Worked case: grouping x and y puts the group at 3, just above y. z moves to 4, and the group
  // takes g, their shared parent. The absent id in the last case is ignored.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lienzo l{8, 8, {}};
    l.apilar(Capa::grupo("g"));
    for (const char* n : {"x", "y", "z"}) l.apilar(Capa::raster(n, h(1)));
    l.capas[1].padre = l.capas[0].id;
    l.capas[2].padre = l.capas[0].id;
    const Lienzo antes = l;
    std::vector<Uuid> ids;
    for (int i : caso.agrupar) ids.push_back(i < 0 ? Uuid::v4() : antes.capas[i].id);
    const Uuid id = Uuid::v4();
    ASSERT_EQ(l.agrupar_con_id(ids, "nuevo", id), id);
    ASSERT_EQ(l.capas.size(), 5u);
    const Capa& grupo = l.capas[caso.indice_grupo];
    EXPECT_EQ(grupo.id, id);
    EXPECT_EQ(grupo.nombre, "nuevo");
    EXPECT_EQ(grupo.clase.index(), 1u);
    EXPECT_EQ(grupo.padre, caso.padre_grupo ? std::optional(antes.capas[*caso.padre_grupo].id) : std::nullopt);
    for (std::size_t i = 0; i < antes.capas.size(); ++i) {
      const Capa& capa = *l.capa(antes.capas[i].id);
      const bool agrupada = std::find(caso.agrupar.begin(), caso.agrupar.end(), int(i)) != caso.agrupar.end();
      EXPECT_EQ(capa.padre, agrupada ? std::optional(id) : antes.capas[i].padre) << i;
    }
    // Every layer still hangs off the top level: no parent cycle cut a subtree off.
    std::size_t alcanzables = 0;
    std::vector<std::optional<Uuid>> cola = {std::nullopt};
    // The count stops past the layer count, so a parent cycle cannot keep the walk going forever.
    while (!cola.empty() && alcanzables <= l.capas.size()) {
      auto padre = cola.back();
      cola.pop_back();
      for (std::size_t i : l.hijos_directos(padre)) {
        ++alcanzables;
        cola.push_back(l.capas[i].id);
      }
    }
    EXPECT_EQ(alcanzables, l.capas.size());
  }
}

// a and b are each other's parent. The new group lands at index 2 with no parent, so the walk up
// that cycle stops at the top level.
TEST(Lienzo, GroupingAParentCycleEndsAtTheTopLevel) {
  Lienzo l{1, 1, {Capa::grupo("a"), Capa::grupo("b")}};
  l.capas[0].padre = l.capas[1].id;
  l.capas[1].padre = l.capas[0].id;
  const Uuid id = Uuid::v4();
  ASSERT_EQ(l.agrupar_con_id({l.capas[0].id, l.capas[1].id}, "g", id), id);
  EXPECT_FALSE(l.capas[2].padre);
}

TEST(Lienzo, GroupingNothingChangesNothing) {
  Lienzo l = tres_capas();
  const Lienzo antes = l;
  EXPECT_FALSE(l.agrupar_con_id({Uuid::v4(), Uuid::v4()}, "g", Uuid::v4()));
  // Ids that all miss and an empty list both return false without touching the canvas.
  EXPECT_FALSE(l.agrupar_con_id({}, "g", Uuid::v4()));
  EXPECT_EQ(l, antes);
}

TEST(Lienzo, DirectChildrenAndHashes) {
  Lienzo l{2, 2, {}};
  Capa g = Capa::grupo("g");
  Capa hijo = Capa::grupo("hijo");
  hijo.padre = g.id;
  Capa nieto = Capa::raster("nieto", h(4));
  nieto.padre = hijo.id;
  Capa otro = Capa::raster("otro", h(5));
  otro.padre = g.id;
  l.capas = {Capa::raster("suelta", h(6)), g, hijo, nieto, otro};
  // The top level lists loose layers and groups in stack order. An absent id has no children.
  EXPECT_EQ(l.hijos_directos(std::nullopt), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(l.hijos_directos(g.id), (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(l.hijos_directos(hijo.id), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(l.hijos_directos(Uuid::v4()).empty());

  Capa con_mascara = Capa::raster("m", h(9));
  con_mascara.mascara = h(10);
  Lienzo dos{2, 2, {con_mascara, Capa::grupo("g")}};
  // Each layer gives its content and then its mask. The group's h(0) content is listed here,
  // unlike in the object refs.
  EXPECT_EQ(dos.hashes(), (std::vector<Hash32>{h(9), h(10), h(0)}));
}

}  // namespace
