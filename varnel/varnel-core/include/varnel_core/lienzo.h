// The document: canvas size and one flat list of layers in stacking order
// (index 0 at the bottom). Groups are expressed by each layer's parent id.
// Every lookup by id takes the first layer from the bottom with that id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/blake3.h"
#include "base/uuid.h"
#include "varnel_core/capa.h"

namespace varnel_core::lienzo {

using base::Hash32;
using base::Uuid;
using capa::Capa;

struct Lienzo {
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::vector<Capa> capas;

  bool operator==(const Lienzo&) const = default;

  const Capa* capa(const Uuid& id) const;
  Capa* capa(const Uuid& id);

  void apilar(Capa capa);

  // Indices, bottom to top, of the layers whose padre equals the argument;
  // nothing selects the top level.
  std::vector<std::size_t> hijos_directos(const std::optional<Uuid>& padre) const;

  // Each layer's contenido followed by its mascara, bottom to top; duplicates
  // and the zero hashes of groups and adjustments stay.
  std::vector<Hash32> hashes() const;

  bool mover_arriba(const Uuid& id);
  bool mover_abajo(const Uuid& id);

  // Copies one layer (not its children) to just above it as "<name> (copia)".
  std::optional<Uuid> duplicar_con_id(const Uuid& id, const Uuid& nuevo_id);
  std::optional<Uuid> duplicar(const Uuid& id);

  // Makes a group just above the topmost of the named layers and puts them all
  // in it; the layers keep their places in the list.
  std::optional<Uuid> agrupar_con_id(const std::vector<Uuid>& ids, std::string nombre, const Uuid& id);

 private:
  std::optional<std::size_t> indice(const Uuid& id) const;
};

}  // namespace varnel_core::lienzo
