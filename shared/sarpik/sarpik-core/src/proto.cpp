#include "sarpik_core/proto.h"

#include <algorithm>

namespace sarpik_core::proto {

bool Filtro::deja_pasar(const Evento& evento) const {
  if (!clases.empty() && std::find(clases.begin(), clases.end(), evento.clase) == clases.end()) {
    return false;
  }
  if (!prefijo_origen) return true;
  return evento.origen.starts_with(*prefijo_origen);
}

}  // namespace sarpik_core::proto
