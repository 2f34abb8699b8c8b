/*
 * Defines a signed grant that lets one 32-byte subject use names matching a pattern during a time
 * window, along with its binary encoding. The body is written field by field and hashed for its
 * id, and the grant appends a 64-byte signature after the body. deserializar decodes body and
 * signature and then runs the body's checks, so any grant it returns has a known version, a
 * non-empty window and a well-formed pattern.
 */
#include "format/concesion_tejido.h"

#include "format/registro.h"
#include "leer.h"

namespace format::concesion_tejido {

namespace {

constexpr std::string_view kComodin = ".*";

bool nombre_exacto(std::string_view t) {
  const auto punto = t.find('.');
  return punto != std::string_view::npos && punto != 0 && punto + 1 != t.size();
}

}  // namespace

// There are three pattern forms. "*" matches any name. "p.*" matches names that start with p and a
// dot and have at least one more byte. Anything else matches only itself. For "red.*", "red.a"
// matches while "red." and "redes.a" do not.
bool patron_cubre(std::string_view patron, std::string_view nombre) {
  if (patron == "*") return true;
  if (patron.size() >= 2 && patron.ends_with(kComodin)) {
    const auto p = patron.substr(0, patron.size() - 2);
    return nombre.size() >= patron.size() && nombre[p.size()] == '.' && nombre.starts_with(p);
  }
  return nombre == patron;
}

// Accepts only the forms patron_cubre understands: "*", a prefix with no dot or star followed by
// ".*", or a star-free name whose dot is neither first nor last. So "a.*" and "a.b" pass, while
// ".*", "a.b.*" and "a*b" fail.
bool patron_bien_formado(std::string_view patron) {
  if (patron.empty()) return false;
  if (patron.size() == 1) return patron == "*";
  if (patron.ends_with(kComodin)) {
    const auto p = patron.substr(0, patron.size() - 2);
    return !p.empty() && p.find_first_of(".*") == std::string_view::npos;
  }
  if (patron.find('*') != std::string_view::npos) return false;
  return nombre_exacto(patron);
}

void CuerpoConcesion::codificar(cable::Escritor& e, const CuerpoConcesion& r) {
  e.byte(r.version);
  e.crudos(r.sujeto);
  e.texto(r.patron);
  e.varint(r.desde);
  e.varint(r.hasta);
  e.crudos(r.clave);
}

// Fields are read in the order codificar writes them, and the first failing read returns its
// error.
cable::Resultado<CuerpoConcesion> CuerpoConcesion::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct CuerpoConcesion");
  FORMAT_LEER(version, l.byte());
  FORMAT_LEER(sujeto, l.fijos<32>());
  FORMAT_LEER(patron, l.texto());
  FORMAT_LEER(desde, l.varint64());
  FORMAT_LEER(hasta, l.varint64());
  FORMAT_LEER(clave, l.fijos<32>());
  return CuerpoConcesion{*version, *sujeto, std::move(*patron), *desde, *hasta, *clave};
}

// The id hashes the body alone, so the signature never changes it.
Resultado<base::Hash32> CuerpoConcesion::id() const { return cable::hash(registro::codificado(*this)); }

Resultado<void> CuerpoConcesion::validar() const {
  if (version != kVersion) return std::unexpected(ErrorConcesion::version_desconocida(version));
  if (hasta <= desde) return std::unexpected(ErrorConcesion::ventana_vacia());
  if (!patron_bien_formado(patron)) return std::unexpected(ErrorConcesion::patron_invalido());
  return {};
}

// The window is half-open: with desde 10 and hasta 20, ahora 10 is allowed and 20 is not. This
// method does not call validar itself.
bool CuerpoConcesion::permite(const B32& quien, std::string_view nombre, std::uint64_t ahora) const {
  return quien == sujeto && desde <= ahora && ahora < hasta && patron_cubre(patron, nombre);
}

void ConcesionTejido::codificar(cable::Escritor& e, const ConcesionTejido& r) {
  CuerpoConcesion::codificar(e, r.cuerpo);
  e.crudos(r.firma);
}

cable::Resultado<ConcesionTejido> ConcesionTejido::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct ConcesionTejido");
  FORMAT_LEER(cuerpo, CuerpoConcesion::decodificar(l));
  FORMAT_LEER(firma, l.fijos<64>());
  return ConcesionTejido{std::move(*cuerpo), *firma};
}

Resultado<std::vector<std::uint8_t>> ConcesionTejido::serializar() const { return registro::codificado(*this); }

// Every decoding failure becomes ErrorConcesion::codificacion(), while a failed check keeps the
// specific error from validar.
Resultado<ConcesionTejido> ConcesionTejido::deserializar(std::span<const std::uint8_t> bytes) {
  cable::Lector l(bytes);
  auto r = decodificar(l);
  if (!r) return std::unexpected(ErrorConcesion::codificacion());
  if (auto v = r->cuerpo.validar(); !v) return std::unexpected(v.error());
  return std::move(*r);
}

}  // namespace format::concesion_tejido
