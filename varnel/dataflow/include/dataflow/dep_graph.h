// A generic dependency graph: which nodes depend on which, the cone of
// everything downstream of a node, and a deterministic topological order.
// Every set and map is ordered by key and every choice among ready nodes is
// taken in ascending key order, so the same graph always gives the same order.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace dataflow {

template <class K>
struct DepGraph {
  // Every node inserted or given dependencies.
  std::set<K> nodes;
  // For each node, its sources: no duplicates, in first-occurrence order.
  std::map<K, std::vector<K>> deps;
  // Reverse edges: for each source, the nodes that depend on it, in the order added.
  // Invariant: k is in dependents[d] exactly when d is in deps[k].
  std::map<K, std::vector<K>> dependents;

  // Adds k; its dependencies, if it has any, are kept.
  void insert_node(const K& k) {
    nodes.insert(k);
    deps.try_emplace(k);
  }

  // Replaces k's dependencies. The sources need not be nodes and are not made nodes.
  void set_deps(const K& k, std::vector<K> lista) {
    if (auto viejas = deps.find(k); viejas != deps.end()) {
      for (const K& d : viejas->second) {
        auto& de_d = dependents[d];
        de_d.erase(std::remove(de_d.begin(), de_d.end(), k), de_d.end());
      }
    }
    std::vector<K> nuevas;
    for (K& d : lista)
      if (std::find(nuevas.begin(), nuevas.end(), d) == nuevas.end()) nuevas.push_back(std::move(d));
    for (const K& d : nuevas) {
      auto& de_d = dependents[d];
      if (std::find(de_d.begin(), de_d.end(), k) == de_d.end()) de_d.push_back(k);
    }
    deps[k] = std::move(nuevas);
    nodes.insert(k);
  }

  // Every node downstream of k, breadth first, each once; never k itself.
  std::vector<K> dirty_cone(const K& k) const {
    std::vector<K> cono;
    std::set<K> vistos{k};
    std::deque<K> cola{k};
    while (!cola.empty()) {
      const K actual = cola.front();
      cola.pop_front();
      auto de = dependents.find(actual);
      if (de == dependents.end()) continue;
      for (const K& d : de->second) {
        if (!vistos.insert(d).second) continue;
        cono.push_back(d);
        cola.push_back(d);
      }
    }
    return cono;
  }

  // Every node, sources before dependents (Kahn's algorithm with sorted
  // batches); nothing when the graph has a cycle. Dependencies that are not
  // nodes are ignored.
  std::optional<std::vector<K>> topo_order() const {
    std::map<K, std::size_t> grado;
    for (const K& k : nodes) {
      std::size_t n = 0;
      if (auto d = deps.find(k); d != deps.end())
        for (const K& fuente : d->second) n += nodes.contains(fuente) ? 1 : 0;
      grado.emplace(k, n);
    }
    std::vector<K> listos;
    for (const auto& [k, n] : grado)
      if (n == 0) listos.push_back(k);

    std::vector<K> orden;
    for (std::size_t i = 0; i < listos.size(); ++i) {
      const K k = listos[i];
      orden.push_back(k);
      std::vector<K> lote;
      if (auto de = dependents.find(k); de != dependents.end()) {
        for (const K& d : de->second) {
          auto g = grado.find(d);
          // A count already at zero means the fields were edited around the invariant.
          if (g == grado.end() || g->second == 0) continue;
          if (--g->second == 0) lote.push_back(d);
        }
      }
      std::sort(lote.begin(), lote.end());
      listos.insert(listos.end(), lote.begin(), lote.end());
    }
    if (orden.size() != nodes.size()) return std::nullopt;
    return orden;
  }
};

}  // namespace dataflow
