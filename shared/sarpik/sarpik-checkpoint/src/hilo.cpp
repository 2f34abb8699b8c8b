/*
 * Encodes checkpoint-thread records (a checkpoint or a proposal) in the compact wire form, appends
 * them to a signed fork_proof log, and reads such a log back. Reading verifies the whole log
 * against the given keys first and only then decodes each entry. Any failure fails the whole read
 * with no partial list. eventos_del_hilo turns only the checkpoints into events.
 */
#include "sarpik_checkpoint/checkpoint.h"

namespace sarpik_checkpoint {

using format::cable::Escritor;
using format::cable::Lector;
using format::cable::Resultado;

namespace {

// Writes the variant index as the tag (Humano 0, Ia 1) and, only for Ia, its name; leer_autor
// expects exactly this shape.
void escribir_autor(Escritor& w, const Autor& a) {
  w.variante(static_cast<std::uint32_t>(a.valor.index()));
  if (auto* ia = std::get_if<Autor::Ia>(&a.valor)) w.texto(ia->nombre);
}

Resultado<Autor> leer_autor(Lector& r) {
  Lector::Esperando que(r, "enum Autor");
  // variante(2) limits the tag to 0 or 1, so any other value fails as VarianteFueraDeRango before
  // tag 1 is taken to mean Ia.
  auto tag = r.variante(2);
  if (!tag) return std::unexpected(tag.error());
  if (*tag == 0) return Autor{Autor::Humano{}};
  auto nombre = r.texto();
  if (!nombre) return std::unexpected(nombre.error());
  return Autor{Autor::Ia{std::move(*nombre)}};
}

Resultado<Checkpoint> leer_checkpoint(Lector& r) {
  Lector::Esperando que(r, "struct Checkpoint");
  Checkpoint c;
  // The order here must match escribir for Checkpoint: app, tipo, etiqueta, id, parent option,
  // timestamp, author.
  for (std::string* campo : {&c.app, &c.tipo, &c.etiqueta}) {
    auto t = r.texto();
    if (!t) return std::unexpected(t.error());
    *campo = std::move(*t);
  }
  auto id = r.fijos<32>();
  if (!id) return std::unexpected(id.error());
  c.id = *id;
  // A present parent is option byte 01 followed by 32 raw bytes; an option byte other than 00 or
  // 01 fails as OpcionInvalida.
  auto padre = r.opcional([](Lector& r2) { return r2.fijos<32>(); });
  if (!padre) return std::unexpected(padre.error());
  c.padre = *padre;
  auto ts = r.varint64();
  if (!ts) return std::unexpected(ts.error());
  c.ts_usec = *ts;
  auto autor = leer_autor(r);
  if (!autor) return std::unexpected(autor.error());
  c.autor = std::move(*autor);
  return c;
}

Resultado<Veredicto> leer_veredicto(Lector& r) {
  Lector::Esperando que(r, "struct Veredicto");
  Veredicto v;
  auto valor = r.varint32();
  if (!valor) return std::unexpected(valor.error());
  v.valor = *valor;
  auto lista = r.lista([](Lector& r2) { return r2.varint64(); });
  if (!lista) return std::unexpected(lista.error());
  v.lista = std::move(*lista);
  return v;
}

Resultado<Propuesta> leer_propuesta(Lector& r) {
  Lector::Esperando que(r, "struct Propuesta");
  Propuesta p;
  for (Id* h : {&p.hash_a, &p.hash_b}) {
    auto leido = r.fijos<32>();
    if (!leido) return std::unexpected(leido.error());
    *h = *leido;
  }
  for (std::string* t : {&p.texto_a, &p.texto_b}) {
    auto leido = r.texto();
    if (!leido) return std::unexpected(leido.error());
    *t = std::move(*leido);
  }
  auto veredicto = r.opcional(leer_veredicto);
  if (!veredicto) return std::unexpected(veredicto.error());
  p.veredicto = std::move(*veredicto);
  auto numero = r.varint64();
  if (!numero) return std::unexpected(numero.error());
  p.numero = *numero;
  return p;
}

}  // namespace

// The test's short checkpoint (texts "a", "b", "c", no parent, timestamp 300, author Ia "x") gives
// 0161 0162 0163, 32 id bytes, 00 for no parent, ac02 for 300, then 01 0178 for the author.
void escribir(Escritor& w, const Checkpoint& c) {
  w.texto(c.app);
  w.texto(c.tipo);
  w.texto(c.etiqueta);
  w.crudos(c.id);
  w.opcion(c.padre, [](Escritor& w2, const Id& p) { w2.crudos(p); });
  w.varint(c.ts_usec);
  escribir_autor(w, c.autor);
}

void escribir(Escritor& w, const Propuesta& p) {
  w.crudos(p.hash_a);
  w.crudos(p.hash_b);
  w.texto(p.texto_a);
  w.texto(p.texto_b);
  // A verdict is its value, then a counted list of varints: Veredicto{1, {128, 0}} writes 01,
  // count 02, 8001 for 128, and 00.
  w.opcion(p.veredicto, [](Escritor& w2, const Veredicto& v) {
    w2.varint(v.valor);
    w2.lista(v.lista, [](Escritor& w3, std::uint64_t n) { w3.varint(n); });
  });
  w.varint(p.numero);
}

// The variant index (Checkpoint 0, Propuesta 1) comes first; std::visit then picks the matching
// escribir overload.
void escribir(Escritor& w, const Registro& r) {
  w.variante(static_cast<std::uint32_t>(r.valor.index()));
  std::visit([&w](const auto& v) { escribir(w, v); }, r.valor);
}

std::vector<std::uint8_t> Registro::canonizar() const {
  Escritor w;
  escribir(w, *this);
  return std::move(w).datos();
}

// Decoding stops at the end of the record, so bytes after it are ignored and a payload with a
// trailing byte still gives the same record.
Resultado<Registro> Registro::desde_carga(std::span<const std::uint8_t> bytes) {
  Lector r(bytes);
  Lector::Esperando que(r, "enum Registro");
  auto tag = r.variante(2);
  if (!tag) return std::unexpected(tag.error());
  if (*tag == 0) {
    auto c = leer_checkpoint(r);
    if (!c) return std::unexpected(c.error());
    return Registro{std::move(*c)};
  }
  auto p = leer_propuesta(r);
  if (!p) return std::unexpected(p.error());
  return Registro{std::move(*p)};
}

// Load errors carry the decoder's own text; log errors name the verification failure, with a
// generic text for any other value.
std::string ErrorHilo::texto() const {
  if (tipo == Tipo::Carga) return "hilo: una entrada no es un registro: " + carga.texto();
  switch (log) {
    case fork_proof::FalloVerificacion::Indice: return "hilo: log firmado inválido: índice";
    case fork_proof::FalloVerificacion::Cadena: return "hilo: log firmado inválido: cadena";
    case fork_proof::FalloVerificacion::Firma: return "hilo: log firmado inválido: firma";
  }
  return "hilo: log firmado inválido";
}

void registrar(fork_proof::Escritor& escritor, const Registro& registro) {
  escritor.anexar(registro.canonizar());
}

std::expected<std::vector<Registro>, ErrorHilo> leer_hilo(
    const fork_proof::LogFirmado& log, std::span<const fork_proof::ClavePublica> claves) {
  // Verification comes first, so no entry from a broken chain or a foreign key is ever decoded.
  if (auto v = log.verificar(claves); !v) {
    return std::unexpected(ErrorHilo{ErrorHilo::Tipo::Log, v.error(), {}});
  }
  std::vector<Registro> registros;
  registros.reserve(log.entradas.size());
  // One undecodable entry fails the whole thread; records keep log order.
  for (const fork_proof::EntradaFirmada& e : log.entradas) {
    auto r = Registro::desde_carga(e.payload);
    if (!r) return std::unexpected(ErrorHilo{ErrorHilo::Tipo::Carga, {}, r.error()});
    registros.push_back(std::move(*r));
  }
  return registros;
}

std::expected<std::vector<sarpik_core::Evento>, ErrorHilo> eventos_del_hilo(
    const fork_proof::LogFirmado& log, std::span<const fork_proof::ClavePublica> claves) {
  auto registros = leer_hilo(log, claves);
  if (!registros) return std::unexpected(registros.error());
  std::vector<sarpik_core::Evento> eventos;
  // Proposals have no event form and are skipped.
  for (const Registro& r : *registros) {
    if (auto* c = std::get_if<Checkpoint>(&r.valor)) eventos.push_back(c->a_evento());
  }
  return eventos;
}

}  // namespace sarpik_checkpoint
