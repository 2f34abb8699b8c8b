/*
 * Client side of the daemon protocol: matching events against a subscription filter, encoding
 * requests, and decoding responses. A request is its variant index as a tag, followed by that
 * variant's fields, reusing the event encoders from the compact layout. Responses decode Listo and
 * Error fully and keep any other in-range tag as Otra with its number.
 */
#include "sarpik_core/proto.h"

#include <algorithm>
#include <type_traits>

#include "sarpik_core/compacto.h"

namespace sarpik_core::proto {

bool Filtro::deja_pasar(const Evento& evento) const {
  // An empty class list admits any class.
  if (!clases.empty() && std::find(clases.begin(), clases.end(), evento.clase) == clases.end()) {
    return false;
  }
  if (!prefijo_origen) return true;
  // The prefix is compared case-sensitively against the raw origin, so "@pc/varnel" fails the
  // prefix "varnel"; an empty prefix admits any origin.
  return evento.origen.starts_with(*prefijo_origen);
}

using format::cable::Escritor;
using format::cable::Lector;

void escribir(Escritor& w, const Filtro& f) {
  // Encoded as a list of class indices followed by an optional prefix; the empty filter is 00 00.
  w.lista(f.clases, [](Escritor& w2, Clase c) { sarpik_core::escribir(w2, c); });
  w.opcion(f.prefijo_origen, [](Escritor& w2, const std::string& t) { w2.texto(t); });
}

void escribir(Escritor& w, const Solicitud& s) {
  // The order of the variant alternatives fixes the wire tags; alternatives not listed below write
  // the tag alone.
  w.variante(static_cast<std::uint32_t>(s.valor.index()));
  std::visit(
      [&w](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Solicitud::Emitir>) {
          sarpik_core::escribir(w, v.evento);
        } else if constexpr (std::is_same_v<T, Solicitud::Numero>) {
          w.varint(v.numero);
        } else if constexpr (std::is_same_v<T, Solicitud::PorClase>) {
          sarpik_core::escribir(w, v.clase);
          w.varint(v.numero);
        } else if constexpr (std::is_same_v<T, Solicitud::Buscar>) {
          w.texto(v.texto);
          w.varint(v.numero);
        } else if constexpr (std::is_same_v<T, Solicitud::Registrar>) {
          w.bytes(v.bytes);
        } else if constexpr (std::is_same_v<T, Solicitud::Suscribir>) {
          escribir(w, v.filtro);
        }
      },
      s.valor);
}

std::vector<std::uint8_t> codificar(const Solicitud& s) {
  Escritor w;
  escribir(w, s);
  return std::move(w).datos();
}

format::cable::Resultado<Respuesta> Respuesta::desde_compacto(std::span<const std::uint8_t> bytes) {
  Lector r(bytes);
  Lector::Esperando que(r, "enum Respuesta");
  // Tags at or above kVariantes fail; in the tests 7 is accepted and 8 rejected.
  auto tag = r.variante(kVariantes);
  if (!tag) return std::unexpected(tag.error());
  if (*tag == 0) return Respuesta{Listo{}};
  if (*tag == 1) {
    auto t = r.texto();
    if (!t) return std::unexpected(t.error());
    return Respuesta{Error{std::move(*t)}};
  }
  // The bytes after the tag of any other response are not read.
  return Respuesta{Otra{*tag}};
}

}  // namespace sarpik_core::proto
