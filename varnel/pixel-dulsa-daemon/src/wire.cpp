/*
 * Turns Request and Response values into the compact cable encoding and back. Each value is
 * written as the index of its variant alternative, followed by that alternative's fields. Images
 * travel as width, height and a byte string. Decoding checks each image through Imagen::nueva, so
 * a byte count that disagrees with the sizes is rejected as an invalid length. cabecera produces
 * the 4-byte little-endian length that frames each record on the socket.
 */
#include "pixel_dulsa_daemon/wire.h"

namespace pixel_dulsa_daemon::wire {

namespace cable = format::cable;
namespace pdc = pixel_dulsa_core;

namespace {

void escribir_imagen(cable::Escritor& w, const pdc::Imagen& img) {
  w.varint(img.ancho);
  w.varint(img.alto);
  w.bytes(img.bytes);
}

cable::Resultado<pdc::Imagen> leer_imagen(cable::Lector& r) {
  cable::Lector::Esperando guardia(r, "struct Imagen");
  // Sizes are read as 32-bit varints. The byte string is kept only if Imagen::nueva agrees with
  // them; otherwise the read fails with LongitudInvalida.
  auto ancho = r.varint32();
  if (!ancho) return std::unexpected(ancho.error());
  auto alto = r.varint32();
  if (!alto) return std::unexpected(alto.error());
  auto bytes = r.bytes();
  if (!bytes) return std::unexpected(bytes.error());
  auto img = pdc::Imagen::nueva(*ancho, *alto, std::move(*bytes));
  if (!img) return std::unexpected(r.error(cable::Fallo::LongitudInvalida));
  return std::move(*img);
}

}  // namespace

std::vector<std::uint8_t> Request::a_compacto() const {
  cable::Escritor w;
  // Conectar and Ping are the index alone; only Aplicar carries a payload: the operation, then the
  // optional input image.
  w.variante(static_cast<std::uint32_t>(valor.index()));
  if (const auto* a = std::get_if<Aplicar>(&valor)) {
    pdc::escribir_op(w, a->op);
    w.opcion(a->entrada, escribir_imagen);
  }
  return std::move(w).datos();
}

cable::Resultado<Request> Request::desde_compacto(std::span<const std::uint8_t> bytes) {
  cable::Lector r(bytes);
  cable::Lector::Esperando guardia(r, "enum Request");
  // The argument is the number of alternatives. Indices 0 and 1 carry nothing, and any other index
  // that variante accepts is read as Aplicar.
  auto indice = r.variante(3);
  if (!indice) return std::unexpected(indice.error());
  if (*indice == 0) return Request{Conectar{}};
  if (*indice == 1) return Request{Ping{}};
  auto op = pdc::leer_op(r);
  if (!op) return std::unexpected(op.error());
  auto entrada = r.opcional(leer_imagen);
  if (!entrada) return std::unexpected(entrada.error());
  return Request{Aplicar{std::move(*op), std::move(*entrada)}};
}

std::vector<std::uint8_t> Response::a_compacto() const {
  cable::Escritor w;
  // Listo writes only its index; Modelo writes the name, then the optional 32-byte attestation as
  // raw bytes with no length.
  w.variante(static_cast<std::uint32_t>(valor.index()));
  if (const auto* m = std::get_if<Modelo>(&valor)) {
    w.texto(m->id.nombre);
    w.opcion(m->id.atestacion, [](cable::Escritor& e, const std::array<std::uint8_t, 32>& h) { e.crudos(h); });
  } else if (const auto* i = std::get_if<Imagen>(&valor)) {
    escribir_imagen(w, i->imagen);
  } else if (const auto* e = std::get_if<Error>(&valor)) {
    w.texto(e->texto);
  }
  return std::move(w).datos();
}

cable::Resultado<Response> Response::desde_compacto(std::span<const std::uint8_t> bytes) {
  cable::Lector r(bytes);
  cable::Lector::Esperando guardia(r, "enum Response");
  auto indice = r.variante(4);
  if (!indice) return std::unexpected(indice.error());
  switch (*indice) {
    case 0: {
      auto nombre = r.texto();
      if (!nombre) return std::unexpected(nombre.error());
      // fijos<32> reads exactly 32 bytes, matching crudos on the writing side.
      auto atestacion = r.opcional([](cable::Lector& l) { return l.fijos<32>(); });
      if (!atestacion) return std::unexpected(atestacion.error());
      return Response{Modelo{pdc::ModelId{std::move(*nombre), *atestacion}}};
    }
    case 1:
      return Response{Listo{}};
    case 2: {
      auto img = leer_imagen(r);
      if (!img) return std::unexpected(img.error());
      return Response{Imagen{std::move(*img)}};
    }
    // The remaining alternative is the Error reply with its text.
    default: {
      auto texto = r.texto();
      if (!texto) return std::unexpected(texto.error());
      return Response{Error{std::move(*texto)}};
    }
  }
}

// Least significant byte first; intercambiar and the test server decode it the same way. Example:
// 11 becomes 0b 00 00 00.
std::array<std::uint8_t, 4> cabecera(std::uint32_t largo) {
  return {static_cast<std::uint8_t>(largo), static_cast<std::uint8_t>(largo >> 8),
          static_cast<std::uint8_t>(largo >> 16), static_cast<std::uint8_t>(largo >> 24)};
}

}  // namespace pixel_dulsa_daemon::wire
