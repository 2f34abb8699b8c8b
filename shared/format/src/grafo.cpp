/*
 * Encodes the content graph's records: trees of named entries, conflicted values built from
 * optional terms, and bare lists of cells, plus the byte messages that keys sign. objeto_arbol and
 * objeto_conflicto turn a tree or a conflict into a tipos::Objeto holding its encoding and the
 * hashes it refers to. Deserializers decode through registro and then check the version, and for
 * conflicts the odd invariant, before returning. The mensaje_ functions build fixed layouts whose
 * byte order must not change, since signatures cover exactly these bytes.
 */
#include "format/grafo.h"

#include <algorithm>

#include "leer.h"

namespace format::grafo {

namespace {

constexpr std::string_view kArbol = "arbol";
constexpr std::string_view kConflicto = "conflicto";
constexpr std::string_view kCeldas = "celdas";
constexpr std::string_view kImpar = "invariante impar violado";

// Each kind of signed statement opens with its own constant, so that one kind
// can never be replayed as another.
constexpr std::string_view kDominioRotacion = "morlakin-rotacion-1";
constexpr std::string_view kDominioRevocacion = "morlakin-revoca-1";
// The lengths are pinned because the domain text is part of every signed rotation or revocation
// message, and changing it changes the bytes each existing signature covers.
static_assert(kDominioRotacion.size() == 19);
static_assert(kDominioRevocacion.size() == 17);

// The mode is stored as a variant index below kModosEntrada and cast straight back, so
// ModoEntrada's values must equal those indices.
cable::Resultado<ModoEntrada> leer_modo(cable::Lector& l) {
  cable::Lector::Esperando que(l, "enum ModoEntrada");
  FORMAT_LEER(i, l.variante(kModosEntrada));
  return static_cast<ModoEntrada>(*i);
}

// A Termino is optional. An absent one is written as an empty option, and leer_termino reads it
// back the same way.
void escribir_termino(cable::Escritor& e, const Termino& t) { e.opcion(t, TerminoConflicto::codificar); }

cable::Resultado<Termino> leer_termino(cable::Lector& l) { return l.opcional(TerminoConflicto::decodificar); }

}  // namespace

void EntradaArbol::codificar(cable::Escritor& e, const EntradaArbol& r) {
  e.texto(r.nombre);
  e.variante(static_cast<std::uint32_t>(r.modo));
  e.crudos(r.hash);
}

cable::Resultado<EntradaArbol> EntradaArbol::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct EntradaArbol");
  FORMAT_LEER(nombre, l.texto());
  FORMAT_LEER(modo, leer_modo(l));
  FORMAT_LEER(hash, l.fijos<32>());
  return EntradaArbol{std::move(*nombre), *modo, *hash};
}

void Arbol::codificar(cable::Escritor& e, const Arbol& r) {
  e.varint(r.version);
  e.lista(r.entradas, EntradaArbol::codificar);
}

cable::Resultado<Arbol> Arbol::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct Arbol");
  FORMAT_LEER(version, l.varint32());
  // 34 is the smallest entry: one byte each for an empty name's length and the mode, plus the
  // 32-byte hash.
  FORMAT_LEER(entradas, l.lista(EntradaArbol::decodificar, 34));
  return Arbol{*version, std::move(*entradas)};
}

registro::Resultado<registro::Bytes> Arbol::serializar() const { return registro::codificado(*this); }

registro::Resultado<Arbol> Arbol::deserializar(std::span<const std::uint8_t> bytes) {
  auto r = registro::decodificado<Arbol>(bytes, kArbol);
  if (r && r->version != kVersion) return std::unexpected(registro::texto(kArbol, registro::kVersion));
  return r;
}

void TerminoConflicto::codificar(cable::Escritor& e, const TerminoConflicto& r) {
  e.variante(static_cast<std::uint32_t>(r.modo));
  e.crudos(r.hash);
}

cable::Resultado<TerminoConflicto> TerminoConflicto::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct TerminoConflicto");
  FORMAT_LEER(modo, leer_modo(l));
  FORMAT_LEER(hash, l.fijos<32>());
  return TerminoConflicto{*modo, *hash};
}

// Builds the three-way case: the sides a and b, in that order, and a single base.
ValorConflictuado ValorConflictuado::de_tres(Termino base, Termino a, Termino b) {
  return ValorConflictuado{kVersion, {a, b}, {base}};
}

void ValorConflictuado::codificar(cable::Escritor& e, const ValorConflictuado& r) {
  e.varint(r.version);
  e.lista(r.lados, escribir_termino);
  e.lista(r.bases, escribir_termino);
}

cable::Resultado<ValorConflictuado> ValorConflictuado::decodificar(cable::Lector& l) {
  cable::Lector::Esperando que(l, "struct ValorConflictuado");
  FORMAT_LEER(version, l.varint32());
  FORMAT_LEER(lados, l.lista(leer_termino));
  FORMAT_LEER(bases, l.lista(leer_termino));
  return ValorConflictuado{*version, std::move(*lados), std::move(*bases)};
}

registro::Resultado<registro::Bytes> ValorConflictuado::serializar() const { return registro::codificado(*this); }

// Checks run in order: decode, version, then impar(). A value failing impar() is refused even when
// its version is right.
registro::Resultado<ValorConflictuado> ValorConflictuado::deserializar(std::span<const std::uint8_t> bytes) {
  auto r = registro::decodificado<ValorConflictuado>(bytes, kConflicto);
  if (!r) return r;
  if (r->version != kVersion) return std::unexpected(registro::texto(kConflicto, registro::kVersion));
  if (!r->impar()) return std::unexpected(registro::texto(kConflicto, kImpar));
  return r;
}

void CeldaFesk::codificar(cable::Escritor& e, const CeldaFesk& r) {
  e.varint(r.numero);
  e.crudos(r.hash);
  registro::opt32(e, r.hash_opcional);
  e.opcion(r.entero_opcional, [](cable::Escritor& e, std::int32_t v) { e.zigzag(v); });
  e.boolean(r.marca);
}

// Layout: a varint number, a 32-byte hash, an optional hash through registro::opt32, an optional
// zigzag integer, then the flag.
cable::Resultado<CeldaFesk> CeldaFesk::decodificar(cable::Lector& l) {
  FORMAT_LEER(numero, l.varint32());
  FORMAT_LEER(hash, l.fijos<32>());
  FORMAT_LEER(hash_opcional, registro::opt32(l));
  FORMAT_LEER(entero, l.opcional([](cable::Lector& l) { return l.zigzag32(); }));
  FORMAT_LEER(marca, l.boolean());
  return CeldaFesk{*numero, *hash, *hash_opcional, *entero, *marca};
}

// Entries are sorted by name before encoding, and the sort is stable so equal names keep their
// input order. refs are collected from the sorted list before it is moved into the Arbol, so
// refs[i] is the hash of the i-th encoded entry.
registro::Resultado<tipos::Objeto> objeto_arbol(std::vector<EntradaArbol> entradas) {
  // std::string compares as unsigned bytes, a prefix first.
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const EntradaArbol& a, const EntradaArbol& b) { return a.nombre < b.nombre; });
  tipos::Objeto objeto;
  objeto.refs.reserve(entradas.size());
  for (const EntradaArbol& e : entradas) objeto.refs.push_back(e.hash);
  objeto.bytes = registro::codificado(Arbol{Arbol::kVersion, std::move(entradas)});
  return objeto;
}

// Refused with the same error deserializar gives when impar() fails. refs list side hashes, then
// base hashes, skipping absent terms: sides {A, absent} and base {B} give refs {A, B}.
registro::Resultado<tipos::Objeto> objeto_conflicto(const ValorConflictuado& valor) {
  if (!valor.impar()) return std::unexpected(registro::texto(kConflicto, kImpar));
  tipos::Objeto objeto;
  for (const auto* lista : {&valor.lados, &valor.bases})
    for (const Termino& t : *lista)
      if (t) objeto.refs.push_back(t->hash);
  objeto.bytes = registro::codificado(valor);
  return objeto;
}

// The cells are written as a bare list, with no version or record header.
registro::Resultado<registro::Bytes> serializar_celdas(std::span<const CeldaFesk> celdas) {
  cable::Escritor e;
  e.lista(celdas, CeldaFesk::codificar);
  return std::move(e).datos();
}

registro::Resultado<std::vector<CeldaFesk>> deserializar_celdas(std::span<const std::uint8_t> bytes) {
  cable::Lector l(bytes);
  // A cell is at least 1 + 32 + 1 + 1 + 1 bytes.
  auto celdas = l.lista(CeldaFesk::decodificar, 36);
  if (!celdas) return std::unexpected(registro::texto(kCeldas, registro::kDeserializacion));
  return std::move(*celdas);
}

// Layout: the bytes of datos, then n as 8 bytes through registro::le, then the 32 bytes of h.
registro::Bytes mensaje_a_firmar(std::span<const std::uint8_t> datos, std::uint64_t n, const B32& h) {
  registro::Bytes m(datos.begin(), datos.end());
  registro::le(m, n, 8);
  m.insert(m.end(), h.begin(), h.end());
  return m;
}

// The 32 key bytes come first, then c least significant byte first: c = 0x01020304 puts bytes 04
// 03 02 01 at offsets 32 to 35.
std::array<std::uint8_t, 36> mensaje_capacidad(const B32& k, std::uint32_t c) {
  std::array<std::uint8_t, 36> m;
  std::copy(k.begin(), k.end(), m.begin());
  for (unsigned i = 0; i < 4; ++i) m[32 + i] = static_cast<std::uint8_t>(c >> (8 * i));
  return m;
}

// Layout: the domain text, a, b, then n in 8 bytes. For 32-byte keys that is 19 + 32 + 32 + 8 = 91
// bytes.
registro::Bytes mensaje_rotacion_clave(const B32& a, const B32& b, std::uint64_t n) {
  registro::Bytes m(kDominioRotacion.begin(), kDominioRotacion.end());
  // Sized once: growing inside insert makes GCC 12 at -O2 wrongly see a copy past the domain's end (-Warray-bounds).
  m.reserve(m.size() + a.size() + b.size() + 8);
  m.insert(m.end(), a.begin(), a.end());
  m.insert(m.end(), b.begin(), b.end());
  registro::le(m, n, 8);
  return m;
}

// Layout: the domain, the key, the code byte, n in 8 bytes, then a flag byte. The flag is 0 alone
// when m is absent, or 1 followed by m in 8 bytes, so a 32-byte key gives 59 or 67 bytes.
registro::Bytes mensaje_revocacion_clave(const B32& k, std::uint8_t c, std::uint64_t n,
                                         std::optional<std::uint64_t> m) {
  registro::Bytes r(kDominioRevocacion.begin(), kDominioRevocacion.end());
  // Sized once: growing inside insert makes GCC 12 at -O2 wrongly see a copy past the domain's end (-Warray-bounds).
  r.reserve(r.size() + k.size() + 1 + 8 + 1 + 8);
  r.insert(r.end(), k.begin(), k.end());
  r.push_back(c);
  registro::le(r, n, 8);
  if (m) {
    r.push_back(1);
    registro::le(r, *m, 8);
  } else {
    r.push_back(0);
  }
  return r;
}

}  // namespace format::grafo
