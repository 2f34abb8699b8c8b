/*
 * Encodes a signed message body: a sender key, a destination that is a key, a name or nothing, a
 * dotted name, a data blob, a number and two optional hashes. Recado appends a 64-byte signature
 * after the body, and the body's id hashes the body alone. deserializar decodes and then
 * validates, so any Recado it returns has a known version, a nonzero number and a name with an
 * inner dot.
 */
#include "format/recado.h"

#include "format/registro.h"
#include "leer.h"

namespace format::recado {

// The tag is the variant's index, so the alternatives must stay in the order Clave, Nombre, then
// the empty one, or decodificar reads back something else.
void Destino::codificar(cable::Escritor& e, const Destino& r) {
  e.variante(static_cast<std::uint32_t>(r.valor.index()));
  if (const auto* c = std::get_if<Clave>(&r.valor)) e.crudos(c->clave);
  if (const auto* n = std::get_if<Nombre>(&r.valor)) e.texto(n->nombre);
}

cable::Resultado<Destino> Destino::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "enum Destino");
  FORMAT_LEER(indice, l.variante(3));
  // variante(3) admits tags 0 to 2. Tag 2 carries no bytes and maps to Ninguno.
  switch (*indice) {
    case 0: {
      FORMAT_LEER(clave, l.fijos<32>());
      return Destino{Clave{*clave}};
    }
    case 1: {
      FORMAT_LEER(nombre, l.texto());
      return Destino{Nombre{std::move(*nombre)}};
    }
    default: return Destino{Ninguno{}};
  }
}

void CuerpoRecado::codificar(cable::Escritor& e, const CuerpoRecado& r) {
  e.byte(r.version);
  e.crudos(r.clave);
  Destino::codificar(e, r.destino);
  e.texto(r.nombre);
  e.bytes(r.datos);
  e.varint(r.numero);
  registro::opt32(e, r.hash_a);
  registro::opt32(e, r.hash_b);
}

cable::Resultado<CuerpoRecado> CuerpoRecado::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct CuerpoRecado");
  FORMAT_LEER(version, l.byte());
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(destino, Destino::decodificar(l));
  FORMAT_LEER(nombre, l.texto());
  FORMAT_LEER(datos, l.bytes());
  FORMAT_LEER(numero, l.varint32());
  FORMAT_LEER(hash_a, registro::opt32(l));
  FORMAT_LEER(hash_b, registro::opt32(l));
  return CuerpoRecado{*version, *clave, std::move(*destino), std::move(*nombre), std::move(*datos),
                      *numero, *hash_a, *hash_b};
}

Resultado<base::Hash32> CuerpoRecado::id() const { return cable::hash(registro::codificado(*this)); }

Resultado<void> CuerpoRecado::validar() const {
  if (version != kVersion) return std::unexpected(ErrorRecado::version_desconocida(version));
  if (numero == 0) return std::unexpected(ErrorRecado::numero_cero());
  // The name needs a dot that is neither first nor last: "a.b" passes, while ".b", "a." and "ab"
  // fail.
  const auto punto = nombre.find('.');
  if (punto == std::string::npos || punto == 0 || punto + 1 == nombre.size())
    return std::unexpected(ErrorRecado::nombre_invalido());
  return {};
}

void Recado::codificar(cable::Escritor& e, const Recado& r) {
  CuerpoRecado::codificar(e, r.cuerpo);
  e.crudos(r.firma);
}

cable::Resultado<Recado> Recado::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct Recado");
  FORMAT_LEER(cuerpo, CuerpoRecado::decodificar(l));
  FORMAT_LEER(firma, l.fijos<64>());
  return Recado{std::move(*cuerpo), *firma};
}

Resultado<std::vector<std::uint8_t>> Recado::serializar() const { return registro::codificado(*this); }

// Every decoding failure becomes ErrorRecado::codificacion(), while a failed check keeps validar's
// specific error.
Resultado<Recado> Recado::deserializar(std::span<const std::uint8_t> bytes) {
  cable::Lector l(bytes);
  auto r = decodificar(l);
  if (!r) return std::unexpected(ErrorRecado::codificacion());
  if (auto v = r->cuerpo.validar(); !v) return std::unexpected(v.error());
  return std::move(*r);
}

}  // namespace format::recado
