/*
 * Converts a canvas to and from a stored object. The object's bytes are the canvas's binary
 * encoding. Its `refs` list each distinct content or mask hash the layers point to. The canvas
 * fingerprint is the hash of that same encoding.
 */
#include <set>

#include "varnel_core/binario.h"
#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"

namespace varnel_core::lienzo {

std::string Error::texto() const { return "formato cable: " + cable.texto(); }

// Two canvases with identical binary encodings always get the same fingerprint.
Hash32 Lienzo::huella() const { return hash_bytes(binario::codificar(*this)); }

std::expected<format::tipos::Objeto, Error> lienzo_a_objeto(const Lienzo& lienzo) {
  format::tipos::Objeto objeto;
  objeto.bytes = binario::codificar(lienzo);
  std::set<Hash32> vistos;
  // The set drops repeated hashes while `refs` keeps the order in which each hash was first seen.
  auto listar = [&](const Hash32& h) {
    if (vistos.insert(h).second) objeto.refs.push_back(h);
  };
  for (const Capa& c : lienzo.capas) {
    // Groups and adjustments carry no pixels of their own (their content is all zero).
    const bool con_pixeles = !std::holds_alternative<capa::ClaseCapa::Grupo>(c.clase) &&
                             !std::holds_alternative<capa::ClaseCapa::Ajuste>(c.clase);
    if (con_pixeles) listar(c.contenido);
    // A mask is listed for any layer class, including groups and adjustments.
    if (c.mascara) listar(*c.mascara);
  }
  return objeto;
}

std::expected<Lienzo, Error> lienzo_desde_objeto(const format::tipos::Objeto& objeto) {
  format::cable::Lector lector(objeto.bytes);
  auto lienzo = binario::leer_lienzo(lector);
  // A decoding failure is wrapped in `Error`, whose text prefixes the wire-format message.
  if (!lienzo) return std::unexpected(Error{lienzo.error()});
  return std::move(*lienzo);
}

}  // namespace varnel_core::lienzo
