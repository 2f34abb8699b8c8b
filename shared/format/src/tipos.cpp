#include "format/tipos.h"

#include "format/cable.h"

namespace format::tipos {

std::expected<std::vector<std::uint8_t>, std::string> Objeto::serializar() const {
  cable::Escritor e;
  e.bytes(bytes);
  e.lista(refs, [](cable::Escritor& e, const base::Hash32& h) { e.crudos(h); });
  return std::move(e).datos();
}

}  // namespace format::tipos
