#include "varnel/regeneracion.h"

#include <set>

#include "varnel_ops/regenerar.h"

namespace varnel::regeneracion {

using varnel_core::capa::Frescura;

Resultado regenerar_stale_con_ia(varnel_core::lienzo::Lienzo& lienzo, varnel_render::AlmacenEnMemoria& almacen,
                                 pixel_dulsa_core::Proveedor* proveedor) {
  std::set<base::Uuid> stale;
  for (const auto& capa : lienzo.capas) {
    if (const Frescura* f = capa.origen.frescura(); f && *f == Frescura::Stale) stale.insert(capa.id);
  }
  auto r = proveedor ? varnel_ops::regenerar_stale_con_ia(lienzo, almacen, *proveedor)
                     : varnel_ops::regenerar_stale(lienzo, almacen);
  if (r) return Resultado{std::move(*r), std::nullopt};
  // The walk stopped at an error; the layers it had already regenerated are
  // fresh in the document and must be reported so they can be logged.
  Resultado out{{}, r.error().texto()};
  for (const base::Uuid& id : lienzo.orden_regeneracion()) {
    if (!stale.contains(id)) continue;
    const auto* capa = lienzo.capa(id);
    if (const Frescura* f = capa ? capa->origen.frescura() : nullptr; f && *f == Frescura::Fresca) {
      out.regeneradas.push_back(*capa);
    }
  }
  return out;
}

}  // namespace varnel::regeneracion
