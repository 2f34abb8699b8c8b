/*
 * Encodes and decodes the format's record types with the cable writer and reader, and maps
 * service-class bits to names and back. Each type pairs a codificar that writes its fields in a
 * fixed order with a decodificar that reads them back in that same order under an Esperando label.
 * Most serializar and deserializar methods wrap these through registro helpers and pass a per-type
 * name that appears in error texts. Canal, Manifiesto and Configuracion also reject a version
 * other than their kVersion after decoding, through con_version. SelloEpoca also builds a
 * fixed-length message and a hash that leave its firma out.
 */
#include "format/tipos.h"

#include <algorithm>

#include "base/fatal.h"
#include "format/cable.h"
#include "leer.h"

namespace format::tipos {

namespace {

// Record names are passed to the registro helpers, which put them into error texts such as the
// version mismatch.
constexpr std::string_view kObjeto = "objeto";
constexpr std::string_view kCanal = "canal";
constexpr std::string_view kManifiesto = "manifiesto";
constexpr std::string_view kSuperBloque = "superbloque";
constexpr std::string_view kConfiguracion = "configuracion";
constexpr std::string_view kManifiestoFirmado = "manifiesto_firmado";

// Marks a byte string as an epoch seal so that no other signed kind can pass for one.
constexpr std::string_view kDominioSello = "morlakin-sello-ep";
// The assert pins the domain's length, and that length counts toward the kLargoMensaje total that
// mensaje checks.
static_assert(kDominioSello.size() == 17);

// Pairs one service-class bit with its text name. The lookups at the end of the file compare bits
// exactly, never as masks.
struct Clase {
  std::uint32_t bit;
  std::string_view nombre;
};
// Each bit is a distinct single bit from 0x100 up to 0x1000, and each name appears once, so each
// lookup finds at most one entry.
constexpr Clase kClases[] = {
    {0x100, "dns"}, {0x200, "tls-certs"}, {0x400, "random"}, {0x800, "tz"}, {0x1000, "syslog"},
};

// Reads a record, then requires its version; decoding failures come first.
template <class T>
registro::Resultado<T> con_version(std::span<const std::uint8_t> bytes, std::string_view nombre) {
  auto r = registro::decodificado<T>(bytes, nombre);
  // Only a decoded record whose version differs from T::kVersion becomes the version error. A
  // record with a matching version is returned exactly as decoded.
  if (r && r->version != T::kVersion) return std::unexpected(registro::texto(nombre, registro::kVersion));
  return r;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> Objeto::serializar() const {
  cable::Escritor e;
  // The payload is written with a length prefix, then a count, then each 32-byte hash with no
  // prefix of its own. {1,2,3} with one hash encodes as 03 01 02 03 01 followed by the 32 hash
  // bytes.
  e.bytes(bytes);
  e.lista(refs, [](cable::Escritor& e, const base::Hash32& h) { e.crudos(h); });
  return std::move(e).datos();
}

cable::Resultado<Objeto> Objeto::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct Objeto");
  FORMAT_LEER(datos, l.bytes());
  // The 32 is the fewest bytes one element occupies, so the list count can be bounded by the
  // remaining input, as with the 42 in Manifiesto::decodificar.
  FORMAT_LEER(refs, l.lista([](cable::Lector& l) { return l.fijos<32>(); }, 32));
  return Objeto{std::move(*datos), std::move(*refs)};
}

registro::Resultado<Objeto> Objeto::deserializar(std::span<const std::uint8_t> bytes) {
  return registro::decodificado<Objeto>(bytes, kObjeto);
}

void Canal::codificar(cable::Escritor& e, const Canal& r) {
  // The version is written first so that decodificar reads it before the rest. serializar writes
  // whatever version the struct holds.
  e.varint(r.version);
  e.texto(r.nombre);
  e.crudos(r.campo3);
  e.lista(r.raices, firma::RaizFirmada::codificar);
}

cable::Resultado<Canal> Canal::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct Canal");
  FORMAT_LEER(version, l.varint32());
  FORMAT_LEER(nombre, l.texto());
  FORMAT_LEER(campo3, l.fijos<32>());
  // 97 is passed as the fewest bytes one signed root takes, and it bounds the list count the same
  // way 32 does in Objeto.
  FORMAT_LEER(raices, l.lista(firma::RaizFirmada::decodificar, 97));
  return Canal{*version, std::move(*nombre), *campo3, std::move(*raices)};
}

registro::Resultado<registro::Bytes> Canal::serializar() const {
  // The name is refused before encoding, so an oversized name produces no bytes. The limit is
  // compared against size(), which is a count of bytes.
  if (nombre.size() > kNombreMaximo) return std::unexpected(registro::texto(kCanal, "nombre demasiado largo"));
  return registro::codificado(*this);
}

registro::Resultado<Canal> Canal::deserializar(std::span<const std::uint8_t> bytes) {
  auto r = con_version<Canal>(bytes, kCanal);
  // decodificar reads a name of any length, so the ceiling is enforced here, and only after
  // decoding and the version check have both succeeded.
  if (r && r->nombre.size() > kNombreMaximo) return std::unexpected(registro::texto(kCanal, "nombre excede el techo"));
  return r;
}

void EntradaApp::codificar(cable::Escritor& e, const EntradaApp& r) {
  e.texto(r.campo1);
  e.crudos(r.campo2);
  // The six counters campo3 to campo8 are written as consecutive varints in this order.
  // decodificar walks the same order through pointers, so changing one list without the other
  // swaps fields.
  for (std::uint32_t v : {r.campo3, r.campo4, r.campo5, r.campo6, r.campo7, r.campo8}) e.varint(v);
  registro::opt32(e, r.campo9);
  e.varint(r.campo10);
  registro::opt32(e, r.campo11);
}

cable::Resultado<EntradaApp> EntradaApp::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct EntradaApp");
  EntradaApp r;
  FORMAT_LEER(campo1, l.texto());
  r.campo1 = std::move(*campo1);
  FORMAT_LEER(campo2, l.fijos<32>());
  r.campo2 = *campo2;
  for (std::uint32_t* v : {&r.campo3, &r.campo4, &r.campo5, &r.campo6, &r.campo7, &r.campo8}) {
    FORMAT_LEER(n, l.varint32());
    *v = *n;
  }
  // An absent opt32 takes one byte, which is where the trailing 1-byte terms in Manifiesto's
  // 42-byte entry minimum come from.
  FORMAT_LEER(campo9, registro::opt32(l));
  r.campo9 = *campo9;
  FORMAT_LEER(campo10, l.varint32());
  r.campo10 = *campo10;
  FORMAT_LEER(campo11, registro::opt32(l));
  r.campo11 = *campo11;
  return r;
}

void Manifiesto::codificar(cable::Escritor& e, const Manifiesto& r) {
  e.varint(r.version);
  e.lista(r.entradas, EntradaApp::codificar);
  registro::opt32(e, r.campo3);
  registro::opt32(e, r.campo4);
  registro::opt32(e, r.campo5);
}

cable::Resultado<Manifiesto> Manifiesto::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct Manifiesto");
  // The version is read like any other field. It is checked against kVersion only in deserializar,
  // so decodificar alone accepts any version.
  FORMAT_LEER(version, l.varint32());
  // An entry is at least 1 + 32 + 6 + 1 + 1 + 1 bytes.
  FORMAT_LEER(entradas, l.lista(EntradaApp::decodificar, 42));
  FORMAT_LEER(campo3, registro::opt32(l));
  FORMAT_LEER(campo4, registro::opt32(l));
  FORMAT_LEER(campo5, registro::opt32(l));
  return Manifiesto{*version, std::move(*entradas), *campo3, *campo4, *campo5};
}

registro::Resultado<registro::Bytes> Manifiesto::serializar() const { return registro::codificado(*this); }

registro::Resultado<Manifiesto> Manifiesto::deserializar(std::span<const std::uint8_t> bytes) {
  return con_version<Manifiesto>(bytes, kManifiesto);
}

std::array<std::uint8_t, SelloEpoca::kLargoMensaje> SelloEpoca::mensaje() const {
  // The message is built in a growable buffer, then checked against kLargoMensaje and copied into
  // the fixed array. firma is not part of it, so changing firma leaves both mensaje() and hash()
  // unchanged.
  registro::Bytes m(kDominioSello.begin(), kDominioSello.end());
  m.push_back(0x01);
  m.push_back(0x00);
  // Counters are written here as 8-byte little-endian values, whereas codificar writes them as
  // varints, so the message has a fixed length while the wire form varies in length.
  registro::le(m, epoca, 8);
  registro::le(m, gastado, 8);
  m.insert(m.end(), cabeza.begin(), cabeza.end());
  registro::le(m, entradas, 8);
  m.insert(m.end(), ancla.begin(), ancla.end());
  m.insert(m.end(), clave_publica.begin(), clave_publica.end());
  // With the 32-byte arrays that decodificar reads, the parts add up to 17 + 2 + 8 + 8 + 32 + 8 +
  // 32 + 32 = 139 bytes. Any mismatch with kLargoMensaje aborts instead of returning an array of
  // the wrong length.
  if (m.size() != kLargoMensaje) base::fatal("sello de época: mensaje de largo inesperado");
  std::array<std::uint8_t, kLargoMensaje> fijo;
  std::copy(m.begin(), m.end(), fijo.begin());
  return fijo;
}

// This hashes the message rather than the wire encoding, so two seals that differ only in firma
// have the same hash.
base::Hash32 SelloEpoca::hash() const { return cable::hash(mensaje()); }

void SelloEpoca::codificar(cable::Escritor& e, const SelloEpoca& r) {
  e.varint(r.epoca);
  e.varint(r.gastado);
  e.crudos(r.cabeza);
  e.varint(r.entradas);
  e.crudos(r.ancla);
  e.crudos(r.clave_publica);
  // The 64-byte firma is written last, after every field that the message covers.
  e.crudos(r.firma);
}

cable::Resultado<SelloEpoca> SelloEpoca::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct SelloEpoca");
  FORMAT_LEER(epoca, l.varint64());
  FORMAT_LEER(gastado, l.varint64());
  FORMAT_LEER(cabeza, l.fijos<32>());
  FORMAT_LEER(entradas, l.varint64());
  FORMAT_LEER(ancla, l.fijos<32>());
  FORMAT_LEER(clave, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return SelloEpoca{*epoca, *gastado, *cabeza, *entradas, *ancla, *clave, *firma};
}

void SuperBloque::codificar(cable::Escritor& e, const SuperBloque& r) {
  e.crudos(r.campo1);
  e.varint(r.campo2);
  e.varint(r.campo3);
  e.varint(r.campo4);
  registro::opt32(e, r.campo5);
  registro::opt32(e, r.campo6);
  e.varint(r.campo7);
  e.varint(r.campo8);
  // The seal is optional. opcion writes a tag, and writes the seal only when one is present.
  e.opcion(r.sello, SelloEpoca::codificar);
}

cable::Resultado<SuperBloque> SuperBloque::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct SuperBloque");
  // campo1 is 8 raw bytes. campo2 is limited to 32 bits while the other counters take 64, matching
  // what codificar writes.
  FORMAT_LEER(campo1, l.fijos<8>());
  FORMAT_LEER(campo2, l.varint32());
  FORMAT_LEER(campo3, l.varint64());
  FORMAT_LEER(campo4, l.varint64());
  FORMAT_LEER(campo5, registro::opt32(l));
  FORMAT_LEER(campo6, registro::opt32(l));
  FORMAT_LEER(campo7, l.varint64());
  FORMAT_LEER(campo8, l.varint64());
  FORMAT_LEER(sello, l.opcional(SelloEpoca::decodificar));
  return SuperBloque{*campo1, *campo2, *campo3, *campo4, *campo5, *campo6, *campo7, *campo8, *sello};
}

registro::Resultado<registro::Bytes> SuperBloque::serializar() const { return registro::codificado(*this); }

registro::Resultado<SuperBloque> SuperBloque::deserializar(std::span<const std::uint8_t> bytes) {
  // No version check is made, so a SuperBloque is returned exactly as decoded.
  return registro::decodificado<SuperBloque>(bytes, kSuperBloque);
}

void Configuracion::codificar(cable::Escritor& e, const Configuracion& r) {
  e.varint(r.version);
  e.varint(r.campo2);
  e.crudos(r.campo3);
}

cable::Resultado<Configuracion> Configuracion::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct Configuracion");
  FORMAT_LEER(version, l.varint32());
  // campo2 is read as a 16-bit varint, so an encoded value above 0xFFFF is rejected as too long.
  FORMAT_LEER(campo2, l.varint16());
  FORMAT_LEER(campo3, l.fijos<20>());
  return Configuracion{*version, *campo2, *campo3};
}

registro::Resultado<registro::Bytes> Configuracion::serializar() const { return registro::codificado(*this); }

registro::Resultado<Configuracion> Configuracion::deserializar(std::span<const std::uint8_t> bytes) {
  return con_version<Configuracion>(bytes, kConfiguracion);
}

void ManifiestoFirmado::codificar(cable::Escritor& e, const ManifiestoFirmado& r) {
  // All three fields are fixed-width, so every encoding is exactly 32 + 32 + 64 = 128 bytes with
  // no prefixes.
  e.crudos(r.campo1);
  e.crudos(r.campo2);
  e.crudos(r.firma);
}

cable::Resultado<ManifiestoFirmado> ManifiestoFirmado::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct ManifiestoFirmado");
  FORMAT_LEER(campo1, l.fijos<32>());
  FORMAT_LEER(campo2, l.fijos<32>());
  FORMAT_LEER(firma, l.fijos<64>());
  return ManifiestoFirmado{*campo1, *campo2, *firma};
}

registro::Resultado<registro::Bytes> ManifiestoFirmado::serializar() const { return registro::codificado(*this); }

registro::Resultado<ManifiestoFirmado> ManifiestoFirmado::deserializar(std::span<const std::uint8_t> bytes) {
  return registro::decodificado<ManifiestoFirmado>(bytes, kManifiestoFirmado);
}

std::optional<std::string_view> nombre_de_clase_servicio(std::uint32_t clase) {
  // Only an exact match succeeds. A mask such as 0x300, which combines dns and tls-certs, returns
  // nullopt.
  for (const Clase& c : kClases)
    if (c.bit == clase) return c.nombre;
  return std::nullopt;
}

std::optional<std::uint32_t> clase_servicio_desde_nombre(std::string_view nombre) {
  // Names are compared exactly and case-sensitively, so "DNS" finds nothing.
  for (const Clase& c : kClases)
    if (c.nombre == nombre) return c.bit;
  return std::nullopt;
}

}  // namespace format::tipos
