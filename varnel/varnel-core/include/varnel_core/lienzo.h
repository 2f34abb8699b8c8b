// The document: canvas size and one flat list of layers in stacking order
// (index 0 at the bottom). Groups are expressed by each layer's parent id.
// Every lookup by id takes the first layer from the bottom with that id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/blake3.h"
#include "base/uuid.h"
#include "dataflow/dep_graph.h"
#include "format/cable.h"
#include "format/tipos.h"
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

  // The BLAKE3 digest of the document's binary form: changes with any field of any layer.
  Hash32 huella() const;

  // One node per layer, each layer's sources that are layers of this document as its dependencies.
  dataflow::DepGraph<Uuid> grafo() const;
  // Layer ids, sources before dependents, ties in id byte order; on a cycle
  // every id in stacking order.
  std::vector<Uuid> orden_regeneracion() const;
  // Stores regenerated pixels: sets a derived or composite layer Fresca with
  // the new content; false, and no change, for a plain or absent layer.
  bool marcar_fresca(const Uuid& id, const Hash32& contenido);
  // Marks Stale every derived or composite layer downstream of the layer (not
  // the layer itself); returns how many went from Fresca to Stale.
  std::size_t propagar_stale(const Uuid& id);

 private:
  std::optional<std::size_t> indice(const Uuid& id) const;
};

// The document module's error: a failure of the binary form.
struct Error {
  format::cable::Error cable;
  // "formato cable: " and the binary form's own text.
  std::string texto() const;
  bool operator==(const Error&) const = default;
};

// The document as a content object: its binary form, and the hashes of the
// buffers it needs (contents of raster, text and vector layers, then masks),
// each once, in order of first appearance.
std::expected<format::tipos::Objeto, Error> lienzo_a_objeto(const Lienzo& lienzo);
// Decodes the document from the object's bytes; refs and trailing bytes are not read.
std::expected<Lienzo, Error> lienzo_desde_objeto(const format::tipos::Objeto& objeto);

}  // namespace varnel_core::lienzo
