/*
 * Encodes and decodes a unit grant, and builds the byte message that describes its unit,
 * permissions and time window. The wire form uses varints plus a tag for the optional end time.
 * The message instead uses the 20-byte domain constant, a length-prefixed unit name and
 * fixed-width little-endian integers, and leaves clave and firma out.
 */
#include "format/unidad.h"

#include "leer.h"
#include "mensaje.h"

namespace format::unidad {

namespace {

constexpr std::string_view kNombre = "concesion_unidad";
constexpr std::string_view kDominio = "morlakin-unidad-conc";
static_assert(kDominio.size() == 20);

}  // namespace

void ConcesionUnidad::codificar(cable::Escritor& e, const ConcesionUnidad& r) {
  e.texto(r.unidad);
  e.varint(r.permisos);
  e.varint(r.desde);
  // hasta is an optional varint, so the wire form holds a tag byte, followed by the value only
  // when it is present.
  e.opcion(r.hasta, [](cable::Escritor& e, std::uint64_t n) { e.varint(n); });
  e.crudos(r.clave);
  e.crudos(r.firma);
}

cable::Resultado<ConcesionUnidad> ConcesionUnidad::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct ConcesionUnidad");
  FORMAT_LEER(unidad, l.texto());
  FORMAT_LEER(permisos, l.varint32());
  FORMAT_LEER(desde, l.varint64());
  FORMAT_LEER(hasta, l.opcional([](cable::Lector& l) { return l.varint64(); }));
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return ConcesionUnidad{std::move(*unidad), *permisos, *desde, *hasta, *clave, *firma};
}

registro::Resultado<registro::Bytes> ConcesionUnidad::serializar() const { return registro::codificado(*this); }

registro::Resultado<ConcesionUnidad> ConcesionUnidad::deserializar(std::span<const std::uint8_t> bytes) {
  return registro::decodificado<ConcesionUnidad>(bytes, kNombre);
}

registro::Bytes ConcesionUnidad::mensaje() const { return mensaje_concesion_unidad(unidad, permisos, desde, hasta); }

registro::Bytes mensaje_concesion_unidad(std::string_view unidad, std::uint32_t permisos, std::uint64_t desde,
                                         std::optional<std::uint64_t> hasta) {
  // With an empty unit, zero values and no hasta, the message is 20 + 4 + 4 + 8 + 1 = 37 bytes. A
  // present hasta adds 8 more, giving 45.
  registro::Bytes m(kDominio.begin(), kDominio.end());
  mensaje::texto(m, unidad);
  registro::le(m, permisos, 4);
  registro::le(m, desde, 8);
  mensaje::opcional(m, hasta);
  return m;
}

}  // namespace format::unidad
