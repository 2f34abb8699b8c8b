/*
 * Builds a dependency graph of the canvas's layers from each layer's `madres()`. It uses that
 * graph for a regeneration order and for spreading staleness downstream. Freshness lives in each
 * layer's `origen` and is changed only where `frescura()` returns a state.
 */
#include <set>

#include "varnel_core/lienzo.h"

namespace varnel_core::lienzo {

dataflow::DepGraph<Uuid> Lienzo::grafo() const {
  std::set<Uuid> ids;
  for (const Capa& c : capas) ids.insert(c.id);
  dataflow::DepGraph<Uuid> g;
  for (const Capa& c : capas) {
    // Sources that name no layer of this document are dropped, so every
    // dependency is a node.
    std::vector<Uuid> fuentes;
    for (const Uuid& m : c.madres())
      if (ids.contains(m)) fuentes.push_back(m);
    if (fuentes.empty())
      g.insert_node(c.id);
    else
      g.set_deps(c.id, std::move(fuentes));
  }
  return g;
}

std::vector<Uuid> Lienzo::orden_regeneracion() const {
  // When `topo_order` gives no order, the layers are returned in stacking order instead.
  if (auto orden = grafo().topo_order()) return std::move(*orden);
  std::vector<Uuid> apiladas;
  for (const Capa& c : capas) apiladas.push_back(c.id);
  return apiladas;
}

bool Lienzo::marcar_fresca(const Uuid& id, const Hash32& nuevo) {
  Capa* c = capa(id);
  if (!c) return false;
  capa::Frescura* frescura = c->origen.frescura();
  // A layer whose origin has no freshness state is left unchanged, and its content hash is not
  // replaced.
  if (!frescura) return false;
  *frescura = capa::Frescura::Fresca;
  c->contenido = nuevo;
  return true;
}

std::size_t Lienzo::propagar_stale(const Uuid& id) {
  std::size_t marcadas = 0;
  for (const Uuid& d : grafo().dirty_cone(id)) {
    // The starting layer itself is skipped; only downstream layers that are `Fresca` become
    // `Stale` and are counted, so a second call over the same cone counts 0.
    if (d == id) continue;
    Capa* c = capa(d);
    if (!c) continue;
    capa::Frescura* frescura = c->origen.frescura();
    if (frescura && *frescura == capa::Frescura::Fresca) {
      *frescura = capa::Frescura::Stale;
      ++marcadas;
    }
  }
  return marcadas;
}

}  // namespace varnel_core::lienzo
