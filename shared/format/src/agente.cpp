/*
 * Encodes and decodes the agent grant, decides what it grants for a resource at a moment, and
 * builds the bytes its signature covers. codificar and decodificar walk the same seven fields in
 * the same order, and serializar and deserializar wrap them through registro, so every read
 * failure becomes the single "concesion_agente :: deserializacion fallida" text. mensaje feeds the
 * first five fields to mensaje_concesion_agente, which lays them out with fixed-width
 * little-endian integers.
 */
#include "format/agente.h"

#include "leer.h"
#include "mensaje.h"

namespace format::agente {

namespace {

constexpr std::string_view kNombre = "concesion_agente";
constexpr std::string_view kDominio = "morlakin-agente-conc1";
// The domain text opens every signed message, so its 21 bytes and its wording are part of every
// signature.
static_assert(kDominio.size() == 21);

}  // namespace

void ConcesionAgente::codificar(cable::Escritor& e, const ConcesionAgente& r) {
  e.texto(r.recurso);
  e.varint(r.permisos);
  e.texto(r.agente);
  e.varint(r.desde);
  e.opcion(r.hasta, [](cable::Escritor& e, std::uint64_t n) { e.varint(n); });
  e.crudos(r.clave);
  e.crudos(r.firma);
}

// Reads must follow codificar's order exactly; permisos goes through varint32, so a value wider
// than 32 bits fails with VarintLargo.
cable::Resultado<ConcesionAgente> ConcesionAgente::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct ConcesionAgente");
  FORMAT_LEER(recurso, l.texto());
  FORMAT_LEER(permisos, l.varint32());
  FORMAT_LEER(agente, l.texto());
  FORMAT_LEER(desde, l.varint64());
  FORMAT_LEER(hasta, l.opcional([](cable::Lector& l) { return l.varint64(); }));
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return ConcesionAgente{std::move(*recurso), *permisos, std::move(*agente), *desde, *hasta, *clave, *firma};
}

registro::Resultado<registro::Bytes> ConcesionAgente::serializar() const { return registro::codificado(*this); }

registro::Resultado<ConcesionAgente> ConcesionAgente::deserializar(std::span<const std::uint8_t> bytes) {
  return registro::decodificado<ConcesionAgente>(bytes, kNombre);
}

// Grants only while desde <= ahora < hasta, with no end when hasta is absent; e.g. desde 100,
// hasta 200: ahora 100 grants, ahora 200 gives 0. Only the low byte of permisos is returned, so
// 0x1FF yields 0xFF.
std::uint8_t ConcesionAgente::concede(std::string_view pedido, std::uint64_t ahora) const {
  if (ahora < desde) return 0;
  if (hasta && ahora >= *hasta) return 0;
  if (recurso == "*" || recurso == pedido) return static_cast<std::uint8_t>(permisos & 0xFF);
  return 0;
}

registro::Bytes ConcesionAgente::mensaje() const {
  return mensaje_concesion_agente(recurso, permisos, agente, desde, hasta);
}

// Domain, recurso, permisos as 4 bytes, agente, desde as 8 bytes, then hasta; clave and firma are
// never covered.
registro::Bytes mensaje_concesion_agente(std::string_view recurso, std::uint32_t permisos, std::string_view agente,
                                         std::uint64_t desde, std::optional<std::uint64_t> hasta) {
  registro::Bytes m(kDominio.begin(), kDominio.end());
  mensaje::texto(m, recurso);
  registro::le(m, permisos, 4);
  mensaje::texto(m, agente);
  registro::le(m, desde, 8);
  mensaje::opcional(m, hasta);
  return m;
}

}  // namespace format::agente
