/*
 * Writes events to a compact binary layout through the format::cable writer and reads them back
 * through its reader. Both event shapes share seven leading fields (id, class, time, origin,
 * summary, detail, payload), written and read by one pair of templates. Evento then adds an
 * optional cause and a version byte, while EventoV1 stops after the seven. Evento::desde_compacto
 * tries the current layout first and, only if that fails, rereads the same bytes as the previous
 * layout. The payload tag order in escribir must stay in step with the switch in leer_payload.
 */
#include "sarpik_core/compacto.h"

namespace sarpik_core {

using format::cable::Escritor;
using format::cable::Lector;
using format::cable::Resultado;

void escribir(Escritor& w, Clase clase) { w.variante(clase.indice()); }

void escribir(Escritor& w, const Payload& p) {
  // The tag is the variant's index; leer_payload reads 0 as Vacio, 1 as Texto, 2 as Estado and
  // anything else in range as Archivo, so Vacio writes the tag alone.
  w.variante(static_cast<std::uint32_t>(p.valor.index()));
  if (auto* t = std::get_if<Payload::Texto>(&p.valor)) {
    w.texto(t->texto);
  } else if (auto* e = std::get_if<Payload::Estado>(&p.valor)) {
    w.texto(e->primero);
    w.texto(e->segundo);
  } else if (auto* a = std::get_if<Payload::Archivo>(&p.valor)) {
    w.texto(a->texto);
    w.opcion(a->opcional, [](Escritor& w2, const std::string& t) { w2.texto(t); });
  }
}

namespace {

template <class E>
void escribir_siete(Escritor& w, const E& e) {
  // The 32-byte id goes out raw with no length prefix, which is why the reader uses fijos<32>.
  w.crudos(e.id);
  escribir(w, e.clase);
  w.varint(e.ts_usec);
  w.texto(e.origen);
  w.texto(e.resumen);
  w.texto(e.detalle);
  escribir(w, e.payload);
}

template <class E>
Resultado<void> leer_siete(Lector& r, E& e) {
  // The first error stops the read and is passed up unchanged, so the caller sees which field
  // failed.
  auto id = r.fijos<32>();
  if (!id) return std::unexpected(id.error());
  e.id = *id;
  auto clase = leer_clase(r);
  if (!clase) return std::unexpected(clase.error());
  e.clase = *clase;
  auto ts = r.varint64();
  if (!ts) return std::unexpected(ts.error());
  e.ts_usec = *ts;
  // Must keep the write order of escribir_siete (origen, resumen, detalle), since the texts carry
  // nothing but their lengths to tell them apart.
  for (std::string* campo : {&e.origen, &e.resumen, &e.detalle}) {
    auto t = r.texto();
    if (!t) return std::unexpected(t.error());
    *campo = std::move(*t);
  }
  auto p = leer_payload(r);
  if (!p) return std::unexpected(p.error());
  e.payload = std::move(*p);
  return {};
}

}  // namespace

void escribir(Escritor& w, const Evento& e) {
  escribir_siete(w, e);
  w.opcion(e.causa, [](Escritor& w2, const Id& c) { w2.crudos(c); });
  w.byte(e.version);
}

void escribir(Escritor& w, const EventoV1& e) { escribir_siete(w, e); }

Resultado<Clase> leer_clase(Lector& r) {
  Lector::Esperando que(r, "enum Clase");
  // Any index at or above kCantidad fails here, so a Clase built from this value is always in
  // range.
  auto i = r.variante(Clase::kCantidad);
  if (!i) return std::unexpected(i.error());
  return Clase(static_cast<Clase::Valor>(*i));
}

Resultado<Payload> leer_payload(Lector& r) {
  Lector::Esperando que(r, "enum Payload");
  // With a range of 4 the default branch below handles tag 3 only.
  auto tag = r.variante(4);
  if (!tag) return std::unexpected(tag.error());
  switch (*tag) {
    case 0:
      return Payload{Payload::Vacio{}};
    case 1: {
      auto t = r.texto();
      if (!t) return std::unexpected(t.error());
      return Payload{Payload::Texto{std::move(*t)}};
    }
    case 2: {
      auto a = r.texto();
      if (!a) return std::unexpected(a.error());
      auto b = r.texto();
      if (!b) return std::unexpected(b.error());
      return Payload{Payload::Estado{std::move(*a), std::move(*b)}};
    }
    default: {
      auto a = r.texto();
      if (!a) return std::unexpected(a.error());
      auto b = r.opcional([](Lector& r2) { return r2.texto(); });
      if (!b) return std::unexpected(b.error());
      return Payload{Payload::Archivo{std::move(*a), std::move(*b)}};
    }
  }
}

Resultado<Evento> leer_evento(Lector& r) {
  Lector::Esperando que(r, "struct Evento");
  Evento e;
  if (auto ok = leer_siete(r, e); !ok) return std::unexpected(ok.error());
  // The cause is read as an option holding 32 raw bytes; a bad option byte fails the whole current
  // layout and so sends desde_compacto to the fallback.
  auto causa = r.opcional([](Lector& r2) { return r2.fijos<32>(); });
  if (!causa) return std::unexpected(causa.error());
  e.causa = *causa;
  auto version = r.byte();
  if (!version) return std::unexpected(version.error());
  e.version = *version;
  return e;
}

Resultado<EventoV1> leer_evento_v1(Lector& r) {
  Lector::Esperando que(r, "struct EventoV1");
  EventoV1 e;
  if (auto ok = leer_siete(r, e); !ok) return std::unexpected(ok.error());
  return e;
}

std::vector<std::uint8_t> a_compacto(const Evento& evento) {
  Escritor w;
  escribir(w, evento);
  return std::move(w).datos();
}

std::vector<std::uint8_t> a_compacto(const EventoV1& evento) {
  Escritor w;
  escribir(w, evento);
  return std::move(w).datos();
}

Resultado<Evento> Evento::desde_compacto(std::span<const std::uint8_t> bytes) {
  Lector actual(bytes);
  auto e = leer_evento(actual);
  // Trailing bytes after the version byte are not checked, so a successful read of the current
  // layout wins even with extra data behind it.
  if (e) return e;
  // A fresh reader starts again from the first byte; the failed reader's position is not reused.
  Lector previo(bytes);
  auto v1 = leer_evento_v1(previo);
  // On failure of both layouts the current layout's error is returned, not the previous one's.
  if (!v1) return std::unexpected(e.error());
  Evento out;
  // The stored id is kept as read and not recomputed from the fields.
  out.id = v1->id;
  out.clase = v1->clase;
  out.ts_usec = v1->ts_usec;
  out.origen = std::move(v1->origen);
  out.resumen = std::move(v1->resumen);
  out.detalle = std::move(v1->detalle);
  out.payload = std::move(v1->payload);
  // Bytes in the previous layout carry no cause, so the result is marked version 1 with no cause.
  out.causa = std::nullopt;
  out.version = 1;
  return out;
}

}  // namespace sarpik_core
