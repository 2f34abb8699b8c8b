/*
 * Binary encodings for signed records: a numbered signed root, a signed notebook hash, key
 * revocations grouped in a versioned overlay, and capacity grants. Each type's codificar and
 * decodificar walk the same fields in the same order, and decoding stops at the first failed read.
 * Types with serializar and deserializar go through registro::codificado and
 * registro::decodificado and pass one of the record names below. The overlay alone additionally
 * rejects a decoded version other than kVersion.
 */
#include "format/firma.h"

#include "leer.h"

namespace format::firma {

namespace {

// Record names handed to registro::decodificado and registro::texto for the type being read.
constexpr std::string_view kCuaderno = "cuaderno_firmado";
constexpr std::string_view kOverlay = "overlay_revocacion";
constexpr std::string_view kConcesion = "concesion_capacidad";

}  // namespace

void RaizFirmada::codificar(cable::Escritor& e, const RaizFirmada& r) {
  e.varint(r.numero);
  e.crudos(r.raiz);
  e.crudos(r.firma);
}

cable::Resultado<RaizFirmada> RaizFirmada::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct RaizFirmada with 3 elements");
  FORMAT_LEER(numero, l.varint64());
  FORMAT_LEER(raiz, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return RaizFirmada{*numero, *raiz, *firma};
}

void CuadernoFirmado::codificar(cable::Escritor& e, const CuadernoFirmado& r) {
  e.crudos(r.hash);
  e.crudos(r.clave);
  e.crudos(r.firma);
}

cable::Resultado<CuadernoFirmado> CuadernoFirmado::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct CuadernoFirmado");
  FORMAT_LEER(hash, l.fijos<32>());
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return CuadernoFirmado{*hash, *clave, *firma};
}

registro::Resultado<registro::Bytes> CuadernoFirmado::serializar() const { return registro::codificado(*this); }

registro::Resultado<CuadernoFirmado> CuadernoFirmado::deserializar(std::span<const std::uint8_t> bytes) {
  return registro::decodificado<CuadernoFirmado>(bytes, kCuaderno);
}

void FirmaRevocacion::codificar(cable::Escritor& e, const FirmaRevocacion& r) {
  e.crudos(r.clave);
  e.crudos(r.firma);
}

cable::Resultado<FirmaRevocacion> FirmaRevocacion::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct FirmaRevocacion");
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return FirmaRevocacion{*clave, *firma};
}

// Layout: the 32-byte key, one code byte, a varint number, an optional varint, then the list of
// signatures.
void RevocacionFirmada::codificar(cable::Escritor& e, const RevocacionFirmada& r) {
  e.crudos(r.clave);
  e.byte(r.codigo);
  e.varint(r.numero);
  e.opcion(r.numero_opcional, [](cable::Escritor& e, std::uint64_t n) { e.varint(n); });
  e.lista(r.firmas, FirmaRevocacion::codificar);
}

cable::Resultado<RevocacionFirmada> RevocacionFirmada::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct RevocacionFirmada");
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(codigo, l.byte());
  FORMAT_LEER(numero, l.varint64());
  FORMAT_LEER(opcional, l.opcional([](cable::Lector& l) { return l.varint64(); }));
  // 96 is the exact size of one FirmaRevocacion, 32 key bytes plus 64 signature bytes.
  FORMAT_LEER(firmas, l.lista(FirmaRevocacion::decodificar, 96));
  return RevocacionFirmada{*clave, *codigo, *numero, *opcional, std::move(*firmas)};
}

void OverlayRevocacion::codificar(cable::Escritor& e, const OverlayRevocacion& r) {
  e.varint(r.version);
  e.lista(r.revocaciones, RevocacionFirmada::codificar);
}

cable::Resultado<OverlayRevocacion> OverlayRevocacion::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct OverlayRevocacion");
  FORMAT_LEER(version, l.varint32());
  // A revocation is at least 32 + 1 + 1 + 1 + 1 bytes.
  FORMAT_LEER(revocaciones, l.lista(RevocacionFirmada::decodificar, 36));
  return OverlayRevocacion{*version, std::move(*revocaciones)};
}

registro::Resultado<registro::Bytes> OverlayRevocacion::serializar() const { return registro::codificado(*this); }

// A decoding failure passes through unchanged. Only a record that decoded is checked for its
// version, and a mismatch reports registro::kVersion under the overlay's name.
registro::Resultado<OverlayRevocacion> OverlayRevocacion::deserializar(std::span<const std::uint8_t> bytes) {
  auto r = registro::decodificado<OverlayRevocacion>(bytes, kOverlay);
  if (r && r->version != kVersion) return std::unexpected(registro::texto(kOverlay, registro::kVersion));
  return r;
}

void ConcesionCapacidad::codificar(cable::Escritor& e, const ConcesionCapacidad& r) {
  e.crudos(r.sujeto);
  e.varint(r.capacidad);
  e.crudos(r.clave);
  e.crudos(r.firma);
}

cable::Resultado<ConcesionCapacidad> ConcesionCapacidad::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct ConcesionCapacidad");
  FORMAT_LEER(sujeto, l.fijos<32>());
  FORMAT_LEER(capacidad, l.varint32());
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return ConcesionCapacidad{*sujeto, *capacidad, *clave, *firma};
}

registro::Resultado<registro::Bytes> ConcesionCapacidad::serializar() const { return registro::codificado(*this); }

// Unlike the overlay, no version is checked here, and the decoded record is returned as is.
registro::Resultado<ConcesionCapacidad> ConcesionCapacidad::deserializar(std::span<const std::uint8_t> bytes) {
  return registro::decodificado<ConcesionCapacidad>(bytes, kConcesion);
}

}  // namespace format::firma
