#include "varnel_ops/regenerar.h"

#include <type_traits>
#include <utility>


namespace varnel_ops {

namespace {

namespace pdc = pixel_dulsa_core;
using varnel_core::capa::OrigenCapa;

std::uint64_t largo_canvas(const Lienzo& lienzo) {
  return std::uint64_t{lienzo.ancho} * std::uint64_t{lienzo.alto} * 4;
}

// The buffer named by a source layer's content, as the store holds it.
std::expected<std::span<const std::uint8_t>, Error> buffer_de_madre(const Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                                   const base::Uuid& madre) {
  const Capa* capa = lienzo.capa(madre);
  if (capa == nullptr) return std::unexpected(Error::BufferFaltante{});
  auto buffer = almacen.traer(capa->contenido);
  if (!buffer) return std::unexpected(Error::BufferFaltante{capa->contenido});
  return *buffer;
}

std::expected<Bytes, Error> transformar_con_ia(const Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                               pdc::Proveedor& proveedor, const base::Uuid& madre,
                                               std::span<const std::uint8_t> params) {
  auto op = op_pixel_desde_params(params);
  if (!op) return std::unexpected(op.error());
  std::optional<pdc::Imagen> entrada;
  const std::uint64_t largo = largo_canvas(lienzo);
  if (op->requiere_entrada()) {
    auto fuente = buffer_de_madre(lienzo, almacen, madre);
    if (!fuente) return std::unexpected(fuente.error());
    // Providers read an image as exactly width × height × 4 bytes.
    if (fuente->size() != largo) {
      return std::unexpected(Error::TamanoBuffer{static_cast<std::size_t>(largo), fuente->size()});
    }
    entrada = pdc::Imagen{Bytes(fuente->begin(), fuente->end()), lienzo.ancho, lienzo.alto};
  }
  auto imagen = proveedor.aplicar(*op, std::move(entrada));
  if (!imagen) return std::unexpected(Error::Proveedor{imagen.error().texto()});
  if (imagen->ancho != lienzo.ancho || imagen->alto != lienzo.alto) {
    return std::unexpected(Error::Dimensiones{lienzo.ancho, lienzo.alto, imagen->ancho, imagen->alto});
  }
  if (imagen->bytes.size() != largo) {
    return std::unexpected(Error::TamanoBuffer{static_cast<std::size_t>(largo), imagen->bytes.size()});
  }
  return std::move(imagen->bytes);
}

// One derived layer's new pixels; nothing when it is not a stale derived layer
// or (without a provider) when its transformation is an AI one.
std::expected<std::optional<Bytes>, Error> recalcular_derivada(const Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                               pdc::Proveedor* proveedor, const base::Uuid& id) {
  const Capa* capa = lienzo.capa(id);
  if (capa == nullptr) return std::nullopt;
  const auto* derivada = std::get_if<OrigenCapa::Derivada>(&capa->origen);
  if (derivada == nullptr || derivada->frescura != varnel_core::capa::Frescura::Stale) return std::nullopt;
  const TransformacionPixel& t = derivada->transformacion;
  if (const auto* local = std::get_if<TransformacionPixel::Local>(&t)) {
    auto fuente = buffer_de_madre(lienzo, almacen, derivada->madre);
    if (!fuente) return std::unexpected(fuente.error());
    auto r = aplicar_op_local(local->op, *fuente, lienzo.ancho, lienzo.alto);
    if (!r) return std::unexpected(r.error());
    return std::optional<Bytes>(std::move(*r));
  }
  if (proveedor == nullptr) return std::nullopt;
  const auto* ia = std::get_if<TransformacionPixel::Ia>(&t);
  const std::vector<std::uint8_t>& params =
      ia != nullptr ? ia->params : std::get<TransformacionPixel::IaAtestada>(t).params;
  auto r = transformar_con_ia(lienzo, almacen, *proveedor, derivada->madre, params);
  if (!r) return std::unexpected(r.error());
  return std::optional<Bytes>(std::move(*r));
}

std::expected<std::vector<Capa>, Error> regenerar(Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                  pdc::Proveedor* proveedor) {
  std::vector<Capa> regeneradas;
  if (lienzo.capas.empty()) return regeneradas;
  for (const base::Uuid& id : lienzo.orden_regeneracion()) {
    auto compuesta = recalcular_compuesta(lienzo, almacen, id);
    if (!compuesta) return std::unexpected(compuesta.error());
    std::optional<Bytes> nuevo = std::move(*compuesta);
    if (!nuevo) {
      auto derivada = recalcular_derivada(lienzo, almacen, proveedor, id);
      if (!derivada) return std::unexpected(derivada.error());
      nuevo = std::move(*derivada);
    }
    if (!nuevo) continue;
    const base::Hash32 hash = almacen.insertar(std::move(*nuevo));
    lienzo.marcar_fresca(id, hash);
    regeneradas.push_back(*lienzo.capa(id));
  }
  return regeneradas;
}

}  // namespace

std::expected<std::vector<Capa>, Error> regenerar_stale_con_ia(Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                               pdc::Proveedor& proveedor) {
  return regenerar(lienzo, almacen, &proveedor);
}

std::expected<std::vector<Capa>, Error> regenerar_stale(Lienzo& lienzo, AlmacenEnMemoria& almacen) {
  return regenerar(lienzo, almacen, nullptr);
}

std::expected<std::optional<Bytes>, Error> recalcular_compuesta(const Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                                const base::Uuid& id) {
  const Capa* capa = lienzo.capa(id);
  if (capa == nullptr) return std::nullopt;
  const auto* compuesta = std::get_if<OrigenCapa::Compuesta>(&capa->origen);
  if (compuesta == nullptr || compuesta->frescura == varnel_core::capa::Frescura::Fresca) return std::nullopt;
  if (compuesta->madres.size() != 2) {
    return std::unexpected(Error::MadresCompuesta{compuesta->op.etiqueta(), 2, compuesta->madres.size()});
  }
  // Each source is copied out before the next lookup, which may rebuild a buffer from tiles.
  auto primera = buffer_de_madre(lienzo, almacen, compuesta->madres[0]);
  if (!primera) return std::unexpected(primera.error());
  const Bytes b(primera->begin(), primera->end());
  auto segunda = buffer_de_madre(lienzo, almacen, compuesta->madres[1]);
  if (!segunda) return std::unexpected(segunda.error());
  const OpBooleano op = std::get<varnel_core::capa::OpCompuesta::Booleano>(compuesta->op.v).op;
  // The second source is drawn over, or clipped by, the first.
  return std::optional<Bytes>(booleano(*segunda, b, op));
}

TransformacionPixel transformacion_ia(std::string modelo, const pdc::OpPixel& op) {
  return TransformacionPixel::Ia{std::move(modelo), prompt_de_op(op), pdc::codificar_op(op)};
}

TransformacionPixel transformacion_ia_atestada(std::string modelo, const pdc::OpPixel& op,
                                               const base::Hash32& atestacion) {
  return TransformacionPixel::IaAtestada{std::move(modelo), prompt_de_op(op), pdc::codificar_op(op), atestacion};
}

std::optional<std::string> prompt_de_op(const pdc::OpPixel& op) {
  return std::visit(
      [](const auto& v) -> std::optional<std::string> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, pdc::OpPixel::Segmentar> || std::is_same_v<T, pdc::OpPixel::Inpaint>) {
          return v.prompt;
        } else if constexpr (std::is_same_v<T, pdc::OpPixel::Restyle>) {
          return v.estilo;
        } else if constexpr (std::is_same_v<T, pdc::OpPixel::Generar>) {
          return v.prompt;
        } else {
          return std::nullopt;
        }
      },
      op.valor);
}

std::expected<pdc::OpPixel, Error> op_pixel_desde_params(std::span<const std::uint8_t> params) {
  auto op = pdc::decodificar_op(params);
  if (!op) {
    const auto* c = std::get_if<pdc::Error::Codificacion>(&op.error().valor);
    return std::unexpected(Error::ParamsIa{c != nullptr ? c->texto : op.error().texto()});
  }
  return std::move(*op);
}

}  // namespace varnel_ops
