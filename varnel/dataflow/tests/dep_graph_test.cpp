#include <gtest/gtest.h>

#include "dataflow/dep_graph.h"

namespace {

using Grafo = dataflow::DepGraph<int>;
using Lista = std::vector<int>;

TEST(DepGraph, TopologicalOrders) {
  struct Caso {
    const char* nombre;
    Lista nodos;
    std::vector<std::pair<int, Lista>> deps;
    std::optional<Lista> orden;
  };
  const std::vector<Caso> casos = {
      {"independent nodes in key order", {3, 1, 2}, {}, Lista{1, 2, 3}},
      {"c depends on a", {1, 2, 3}, {{3, {1}}}, Lista{1, 2, 3}},
      {"a depends on c", {1, 2, 3}, {{1, {3}}}, Lista{2, 3, 1}},
      // The first batch is all the sources; each node's newly ready dependents
      // follow, sorted, after everything already waiting.
      {"batches", {1, 2, 3, 4, 5, 6}, {{6, {1}}, {4, {1}}, {5, {2}}, {3, {6}}}, Lista{1, 2, 4, 6, 5, 3}},
      {"chain", {1, 2, 3}, {{2, {1}}, {3, {2}}}, Lista{1, 2, 3}},
      {"a missing source is ignored", {1, 2}, {{1, {99}}}, Lista{1, 2}},
      {"duplicate source counts once", {1, 2}, {{2, {1, 1, 1}}}, Lista{1, 2}},
      {"cycle", {1, 2, 3}, {{1, {2}}, {2, {1}}}, std::nullopt},
      {"self loop", {1}, {{1, {1}}}, std::nullopt},
      {"empty", {}, {}, Lista{}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Grafo g;
    for (int n : caso.nodos) g.insert_node(n);
    for (const auto& [k, d] : caso.deps) g.set_deps(k, d);
    EXPECT_EQ(g.topo_order(), caso.orden);
  }
}

TEST(DepGraph, DuplicateSourcesAndReverseEdges) {
  Grafo g;
  g.insert_node(1);
  g.set_deps(2, {1, 1, 3, 1});
  EXPECT_EQ(g.deps.at(2), (Lista{1, 3}));
  EXPECT_EQ(g.dependents.at(1), (Lista{2}));
  EXPECT_EQ(g.dependents.at(3), (Lista{2}));
  // Sources are not made nodes.
  EXPECT_EQ(g.nodes, (std::set<int>{1, 2}));

  // Setting the same list again moves the node to the end of each source's list.
  g.set_deps(4, {1});
  g.set_deps(2, {1});
  EXPECT_EQ(g.dependents.at(1), (Lista{4, 2}));
  // Dropped sources keep their (now empty) entry.
  EXPECT_TRUE(g.dependents.at(3).empty());

  // insert_node keeps existing dependencies.
  g.insert_node(2);
  EXPECT_EQ(g.deps.at(2), (Lista{1}));
  EXPECT_TRUE(g.deps.at(1).empty());
}

TEST(DepGraph, DirtyCone) {
  Grafo g;
  for (int n : {1, 2, 3, 4, 5}) g.insert_node(n);
  g.set_deps(3, {1});
  g.set_deps(2, {1});
  g.set_deps(4, {3, 2});
  g.set_deps(5, {4});
  g.set_deps(1, {5});  // a cycle back to 1
  EXPECT_EQ(g.dirty_cone(1), (Lista{3, 2, 4, 5}));
  EXPECT_EQ(g.dirty_cone(4), (Lista{5, 1, 3, 2}));
  EXPECT_TRUE(g.dirty_cone(99).empty());

  Grafo h;
  h.insert_node(1);
  EXPECT_TRUE(h.dirty_cone(1).empty());
}

}  // namespace
