#include "varnel_core/lienzo.h"

#include <algorithm>
#include <set>

namespace varnel_core::lienzo {

std::optional<std::size_t> Lienzo::indice(const Uuid& id) const {
  for (std::size_t i = 0; i < capas.size(); ++i)
    if (capas[i].id == id) return i;
  return std::nullopt;
}

const Capa* Lienzo::capa(const Uuid& id) const {
  auto i = indice(id);
  return i ? &capas[*i] : nullptr;
}

Capa* Lienzo::capa(const Uuid& id) {
  auto i = indice(id);
  return i ? &capas[*i] : nullptr;
}

void Lienzo::apilar(Capa capa) { capas.push_back(std::move(capa)); }

std::vector<std::size_t> Lienzo::hijos_directos(const std::optional<Uuid>& padre) const {
  std::vector<std::size_t> hijos;
  for (std::size_t i = 0; i < capas.size(); ++i)
    if (capas[i].padre == padre) hijos.push_back(i);
  return hijos;
}

std::vector<Hash32> Lienzo::hashes() const {
  std::vector<Hash32> lista;
  for (const Capa& c : capas) {
    lista.push_back(c.contenido);
    if (c.mascara) lista.push_back(*c.mascara);
  }
  return lista;
}

bool Lienzo::mover_arriba(const Uuid& id) {
  auto i = indice(id);
  if (!i || *i + 1 >= capas.size()) return false;
  std::swap(capas[*i], capas[*i + 1]);
  return true;
}

bool Lienzo::mover_abajo(const Uuid& id) {
  auto i = indice(id);
  if (!i || *i == 0) return false;
  std::swap(capas[*i], capas[*i - 1]);
  return true;
}

std::optional<Uuid> Lienzo::duplicar_con_id(const Uuid& id, const Uuid& nuevo_id) {
  auto i = indice(id);
  if (!i) return std::nullopt;
  Capa copia = capas[*i];
  copia.nombre += " (copia)";
  copia.id = nuevo_id;
  capas.insert(capas.begin() + static_cast<std::ptrdiff_t>(*i + 1), std::move(copia));
  return nuevo_id;
}

std::optional<Uuid> Lienzo::duplicar(const Uuid& id) { return duplicar_con_id(id, Uuid::v4()); }

std::optional<Uuid> Lienzo::agrupar_con_id(const std::vector<Uuid>& ids, std::string nombre, const Uuid& id) {
  const std::set<Uuid> pedidos(ids.begin(), ids.end());
  std::vector<std::size_t> reunidos;
  for (std::size_t i = 0; i < capas.size(); ++i)
    if (pedidos.contains(capas[i].id)) reunidos.push_back(i);
  if (reunidos.empty()) return std::nullopt;
  const std::size_t t = reunidos.back();

  // The group takes the nearest ancestor of the topmost layer that is not
  // itself being grouped: taking a grouped layer as parent would make the old
  // and new groups each other's parent and cut the subtree off the tree. The
  // walk is bounded because parent chains in the data may form cycles.
  std::optional<Uuid> padre = capas[t].padre;
  for (std::size_t paso = 0; padre && pedidos.contains(*padre); ++paso) {
    const Capa* ancestro = paso <= capas.size() ? capa(*padre) : nullptr;
    padre = ancestro ? ancestro->padre : std::nullopt;
  }

  // Built as Capa::grupo would, without drawing an id only to replace it.
  Capa grupo;
  grupo.id = id;
  grupo.nombre = std::move(nombre);
  grupo.clase = capa::ClaseCapa::Grupo{};
  grupo.padre = padre;
  for (std::size_t i : reunidos) capas[i].padre = id;
  capas.insert(capas.begin() + static_cast<std::ptrdiff_t>(t + 1), std::move(grupo));
  return id;
}

}  // namespace varnel_core::lienzo
