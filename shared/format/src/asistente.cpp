/*
 * Writes and reads assistant messages as a varint variant index, then the message id, then the
 * fields of that kind, with nested contexts and proposed actions written inline the same way. The
 * file-local leer_* functions mirror the escribir overloads and serializar field for field.
 * Reading goes through a cable::Lector and reports its cable error as is, without a registro text.
 */
#include "format/asistente.h"

#include "format/registro.h"
#include "leer.h"

namespace format::cable {

namespace {

void escribir(Escritor& e, const Contexto& c) {
  e.lista(c.textos, [](Escritor& e, const std::string& t) { e.texto(t); });
  registro::opt32(e, c.hash_a);
  registro::opt32(e, c.hash_b);
}

// Each read matches one step of escribir above: the text list, then hash_a, then hash_b.
Resultado<Contexto> leer_contexto(Lector& l) {
  Lector::Esperando que(l, "struct Contexto");
  FORMAT_LEER(textos, l.lista([](Lector& l) { return l.texto(); }));
  FORMAT_LEER(hash_a, registro::opt32(l));
  FORMAT_LEER(hash_b, registro::opt32(l));
  return Contexto{std::move(*textos), *hash_a, *hash_b};
}

void escribir(Escritor& e, const AccionPropuesta& a) {
  // The writer puts valor.index() on the wire, while leer_accion maps 0 to CambiarConfiguracion, 1
  // to Notar, 2 to LanzarApp and anything else to InstalarApp, so the alternatives' order in the
  // variant has to match that mapping.
  e.variante(static_cast<std::uint32_t>(a.valor.index()));
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, AccionPropuesta::CambiarConfiguracion>) {
          e.varint(v.codigo);
        } else if constexpr (std::is_same_v<T, AccionPropuesta::InstalarApp>) {
          e.texto(v.texto);
        } else {
          // Every alternative other than CambiarConfiguracion and InstalarApp is written as its
          // raw 32-byte hash.
          e.crudos(v.hash);
        }
      },
      a.valor);
}

Resultado<AccionPropuesta> leer_accion(Lector& l) {
  Lector::Esperando que(l, "enum AccionPropuesta");
  // variante(4) already rejects an index of 4 or more, so the default branch below only ever sees
  // index 3.
  FORMAT_LEER(indice, l.variante(4));
  switch (*indice) {
    case 0: {
      FORMAT_LEER(codigo, l.varint32());
      return AccionPropuesta{AccionPropuesta::CambiarConfiguracion{*codigo}};
    }
    case 1: {
      FORMAT_LEER(hash, l.fijos<32>());
      return AccionPropuesta{AccionPropuesta::Notar{*hash}};
    }
    case 2: {
      FORMAT_LEER(hash, l.fijos<32>());
      return AccionPropuesta{AccionPropuesta::LanzarApp{*hash}};
    }
    default: {
      FORMAT_LEER(texto, l.texto());
      return AccionPropuesta{AccionPropuesta::InstalarApp{std::move(*texto)}};
    }
  }
}

Resultado<MensajeAsistente> leer_mensaje(Lector& l) {
  Lector::Esperando que(l, "enum MensajeAsistente");
  // Indices 3 and up fail here; the default branch handles index 2, the Error kind.
  FORMAT_LEER(indice, l.variante(3));
  // The id is read before the switch because serializar writes it first for every kind.
  FORMAT_LEER(id, l.varint64());
  switch (*indice) {
    case 0: {
      FORMAT_LEER(texto, l.texto());
      FORMAT_LEER(contexto, leer_contexto(l));
      return MensajeAsistente{MensajeAsistente::Consulta{*id, std::move(*texto), std::move(*contexto)}};
    }
    case 1: {
      FORMAT_LEER(accion, leer_accion(l));
      FORMAT_LEER(texto, l.texto());
      // Four little-endian bytes, matching Escritor::f32.
      FORMAT_LEER(valor, l.f32());
      return MensajeAsistente{MensajeAsistente::Propuesta{*id, std::move(*accion), std::move(*texto), *valor}};
    }
    default: {
      FORMAT_LEER(texto, l.texto());
      return MensajeAsistente{MensajeAsistente::Error{*id, std::move(*texto)}};
    }
  }
}

}  // namespace

// Encoding cannot fail; the Resultado return type only matches deserializar.
Resultado<std::vector<std::uint8_t>> MensajeAsistente::serializar() const {
  Escritor e;
  e.variante(static_cast<std::uint32_t>(valor.index()));
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        e.varint(v.id);
        if constexpr (std::is_same_v<T, Consulta>) {
          e.texto(v.texto);
          escribir(e, v.contexto);
        } else if constexpr (std::is_same_v<T, Propuesta>) {
          escribir(e, v.accion);
          e.texto(v.texto);
          e.f32(v.valor);
        } else {
          e.texto(v.texto);
        }
      },
      valor);
  return std::move(e).datos();
}

// Reads one message from the start; any bytes after it are neither read nor reported.
Resultado<MensajeAsistente> MensajeAsistente::deserializar(std::span<const std::uint8_t> bytes) {
  Lector l(bytes);
  return leer_mensaje(l);
}

}  // namespace format::cable
