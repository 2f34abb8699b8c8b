/*
 * Defines the event classes and their slugs, the content-derived event ids, text search over an
 * event, and the parsing of relayed origins written as "@host/rest". Ids are BLAKE3 digests of a
 * shared body (class, time, length-prefixed texts, framed payload). Version 1 hashes the body
 * alone, while version 2 adds a leading 0x02 and the cause with its length. checkpoint and
 * con_causa set the version and then recompute the matching id, so an event built through them has
 * an id that fits its version and content. Search lower-cases the event's fields with a per-thread
 * ICU case map.
 */
#include "sarpik_core/evento.h"

#include <unicode/ucasemap.h>

#include <memory>

namespace sarpik_core {
namespace {

// Position in this table is the class index: slug() reads it by valor and desde_slug returns the
// position it finds, so entries must stay in the order of Clase::Valor.
constexpr std::array<std::string_view, Clase::kCantidad> kSlugs = {
    "notificacion", "captura", "clip",      "checkpoint", "ventana", "disparo",  "tiempo",
    "hueco",        "evaluacion", "resultado", "correo",     "unidad",  "energia",
};

void u64_be(base::Blake3& h, std::uint64_t v) {
  std::array<std::uint8_t, 8> b{};
  // Big-endian: i = 0 takes bits 56 to 63. For example 6 hashes as 00 00 00 00 00 00 00 06.
  for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
  h.update(b);
}

void texto_con_largo(base::Blake3& h, std::string_view t) {
  // The length prefix fixes the text boundaries, so "varne" plus "lexportado" hashes differently
  // from "varnel" plus "exportado".
  u64_be(h, t.size());
  h.update(t);
}

void byte(base::Blake3& h, std::uint8_t b) { h.update(std::span<const std::uint8_t>(&b, 1)); }

// Full Unicode lower-casing, locale-independent.
std::string minusculas(std::string_view t) {
  // One case map per thread: opening one per call would dominate a search.
  thread_local const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> mapa = [] {
    UErrorCode e = U_ZERO_ERROR;
    UCaseMap* m = ucasemap_open("", 0, &e);
    return std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>(U_FAILURE(e) ? nullptr : m,
                                                                ucasemap_close);
  }();
  // If the case map could not be opened, text is compared unchanged.
  if (!mapa) return std::string(t);
  UErrorCode err = U_ZERO_ERROR;
  // Lower-casing can lengthen UTF-8, so the first try gets 16 spare bytes.
  std::string out(t.size() + 16, '\0');
  for (int intento = 0; intento < 2; ++intento) {
    err = U_ZERO_ERROR;
    int32_t n = ucasemap_utf8ToLower(mapa.get(), out.data(), static_cast<int32_t>(out.size()),
                                     t.data(), static_cast<int32_t>(t.size()), &err);
    // On overflow ICU reports the needed length n; the buffer is resized to it and the loop tries
    // once more.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(err)) return std::string(t);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  // Reached only when the second try also overflows, which falls back to the unchanged text.
  return std::string(t);
}

}  // namespace

std::string_view Clase::slug() const { return kSlugs[valor]; }

const std::array<std::string_view, Clase::kCantidad>& Clase::slugs() { return kSlugs; }

std::optional<Clase> Clase::desde_slug(std::string_view slug) {
  for (std::size_t i = 0; i < kSlugs.size(); ++i) {
    if (kSlugs[i] == slug) return Clase(static_cast<Valor>(i));
  }
  return std::nullopt;
}

// Same result as desde_slug for every input.
std::optional<Clase> Clase::de_slug(std::string_view slug) { return desde_slug(slug); }

std::optional<Clase> Clase::desde_indice(std::uint64_t indice) {
  // For example index 13 gives none, while 0 to 12 give the class at that position.
  if (indice >= kCantidad) return std::nullopt;
  return Clase(static_cast<Valor>(indice));
}

void Payload::hash_en(base::Blake3& h) const {
  // The tag byte comes first and the texts go in raw, split by a 0 byte: Estado{"ab","c"} hashes
  // 02 61 62 00 63, while Estado{"a","bc"} hashes 02 61 00 62 63.
  byte(h, static_cast<std::uint8_t>(valor.index()));
  if (auto* t = std::get_if<Texto>(&valor)) {
    h.update(t->texto);
  } else if (auto* e = std::get_if<Estado>(&valor)) {
    h.update(e->primero);
    byte(h, 0);
    h.update(e->segundo);
  } else if (auto* a = std::get_if<Archivo>(&valor)) {
    h.update(a->texto);
    byte(h, 0);
    // A presence byte follows, so an empty parent (03 78 00 01) and no parent (03 78 00 00) hash
    // apart.
    if (a->opcional) {
      byte(h, 1);
      h.update(*a->opcional);
    } else {
      byte(h, 0);
    }
  }
}

namespace {

// What both id versions hash of the event itself, in this order.
void hash_cuerpo(base::Blake3& h, const Evento& e) {
  // The index is hashed plus one, so Checkpoint at index 3 hashes as byte 04.
  byte(h, static_cast<std::uint8_t>(e.clase.indice() + 1));
  u64_be(h, e.ts_usec);
  texto_con_largo(h, e.origen);
  texto_con_largo(h, e.resumen);
  texto_con_largo(h, e.detalle);
  e.payload.hash_en(h);
}

}  // namespace

Id Evento::calcular_id_v1() const {
  base::Blake3 h;
  hash_cuerpo(h, *this);
  return h.finalize();
}

Id Evento::calcular_id_v2(const Id& c) const {
  base::Blake3 h;
  // The leading 0x02 keeps a version-2 input from ever equalling a version-1 input.
  byte(h, 0x02);
  hash_cuerpo(h, *this);
  // The cause length is hashed too; for a 32-byte id that is 00 00 00 00 00 00 00 20.
  u64_be(h, c.size());
  h.update(c);
  return h.finalize();
}

// Note the parameter order, origen, detalle, resumen; the id text and optional parent become an
// Archivo payload.
Evento Evento::checkpoint(std::string origen, std::string detalle, std::string resumen,
                          std::string id_hex, std::optional<std::string> padre_hex,
                          std::uint64_t ts_usec) {
  Evento e;
  e.clase = Clase::Checkpoint;
  e.ts_usec = ts_usec;
  e.origen = std::move(origen);
  e.resumen = std::move(resumen);
  e.detalle = std::move(detalle);
  e.payload.valor = Payload::Archivo{std::move(id_hex), std::move(padre_hex)};
  e.version = 1;
  // The id is computed last, once every hashed field has its value.
  e.id = e.calcular_id_v1();
  return e;
}

// Works from a copy, so the original keeps its id; calling it again with the same cause gives an
// equal event, since the v2 id hashes only the body and the cause.
Evento Evento::con_causa(const Id& c) const {
  Evento e = *this;
  e.causa = c;
  e.version = 2;
  e.id = e.calcular_id_v2(c);
  return e;
}

std::string Evento::id_hex() const { return base::hex(id); }

bool Evento::coincide(std::string_view consulta) const {
  // An empty query matches every event.
  if (consulta.empty()) return true;
  for (const std::string* campo : {&resumen, &detalle, &origen}) {
    // Only the fields are lower-cased, not the query, so a query with any upper-case letter never
    // matches; the match is a plain byte substring search.
    if (minusculas(*campo).find(consulta) != std::string::npos) return true;
  }
  return false;
}

bool Evento::es_ajeno() const { return sarpik_core::es_ajeno(*this); }
std::optional<std::string> Evento::host_ajeno() const { return sarpik_core::host_ajeno(origen); }
std::string Evento::origen_limpio() const { return sarpik_core::origen_limpio(origen); }

std::optional<std::string> host_ajeno(std::string_view origen) {
  // The host lies between the leading '@' and the first '/': "@pc/varnel" gives "pc", "@/x" gives
  // "", and "@pc" with no slash gives none.
  if (!origen.starts_with('@')) return std::nullopt;
  const auto barra = origen.find('/', 1);
  if (barra == std::string_view::npos) return std::nullopt;
  return std::string(origen.substr(1, barra - 1));
}

std::string origen_limpio(std::string_view origen) {
  // After the first slash comes the rest: "@pc/a/b" gives "a/b". With no slash everything after
  // '@' is kept, so "@pc" gives "pc" and "@" gives "".
  if (!origen.starts_with('@')) return std::string(origen);
  const auto barra = origen.find('/', 1);
  if (barra == std::string_view::npos) return std::string(origen.substr(1));
  return std::string(origen.substr(barra + 1));
}

// Any origin starting with '@' counts, even one with no slash.
bool es_ajeno(const Evento& evento) { return evento.origen.starts_with('@'); }

}  // namespace sarpik_core
