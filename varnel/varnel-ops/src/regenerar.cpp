#include "varnel_ops/regenerar.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include <utility>

#include "varnel_render/compositor.h"

namespace varnel_ops {

namespace {

namespace pdc = pixel_dulsa_core;
using varnel_core::capa::OrigenCapa;

std::uint64_t largo_canvas(const Lienzo& lienzo) {
  return std::uint64_t{lienzo.ancho} * std::uint64_t{lienzo.alto} * 4;
}

bool es_grupo(const Capa& capa) { return std::holds_alternative<varnel_core::capa::ClaseCapa::Grupo>(capa.clase); }

// Each layer's parent, by id (the first layer from the bottom with that id).
class Padres {
 public:
  explicit Padres(const Lienzo& lienzo) : tope_(lienzo.capas.size()) {
    for (const Capa& c : lienzo.capas) padre_.emplace(c.id, c.padre);
  }
  // The groups the layer lies in, innermost first. Parent chains in the data
  // may form cycles, so the walk takes at most one step per layer.
  std::vector<base::Uuid> ancestros(const Capa& capa) const {
    std::vector<base::Uuid> r;
    std::optional<base::Uuid> padre = capa.padre;
    for (std::size_t paso = 0; padre && paso <= tope_; ++paso) {
      r.push_back(*padre);
      const auto it = padre_.find(*padre);
      padre = it != padre_.end() ? it->second : std::nullopt;
    }
    return r;
  }
  bool dentro_de(const Capa& capa, const base::Uuid& grupo) const {
    const auto a = ancestros(capa);
    return std::find(a.begin(), a.end(), grupo) != a.end();
  }

 private:
  std::map<base::Uuid, std::optional<base::Uuid>> padre_;
  std::size_t tope_;
};

Error error_de_composicion(const varnel_render::Error& e) {
  if (const auto* f = std::get_if<varnel_render::Error::BufferFaltante>(&e)) return Error::BufferFaltante{f->hash};
  if (const auto* t = std::get_if<varnel_render::Error::TamanioRgba>(&e)) {
    return Error::TamanoBuffer{t->esperado, t->encontrado};
  }
  if (const auto* t = std::get_if<varnel_render::Error::TamanioMascara>(&e)) {
    return Error::TamanoBuffer{t->esperado, t->encontrado};
  }
  return Error::BufferFaltante{};  // composing writes no file: unreachable
}

// What a group gives the layers made from it: the layers inside it composed
// over transparency as the group composes them, without the group's own
// opacity, mask, blend mode or visibility.
std::expected<Bytes, Error> componer_grupo(const Lienzo& lienzo, const AlmacenEnMemoria& almacen,
                                           const base::Uuid& grupo) {
  // The group's layers on a document of their own, its direct children at the top level.
  Lienzo solo{lienzo.ancho, lienzo.alto, {}};
  const Padres padres(lienzo);
  for (const Capa& c : lienzo.capas) {
    if (!padres.dentro_de(c, grupo)) continue;
    solo.capas.push_back(c);
    if (c.padre == grupo) solo.capas.back().padre.reset();
  }
  auto imagen = varnel_render::componer(solo, almacen);
  if (!imagen) return std::unexpected(error_de_composicion(imagen.error()));
  return std::move(imagen->bytes);
}

// The pixels of a source layer: a view of its stored content, or the group's
// composition held here.
struct Fuente {
  std::optional<Bytes> propio;
  std::span<const std::uint8_t> almacenado;
  std::span<const std::uint8_t> bytes() const { return propio ? std::span<const std::uint8_t>(*propio) : almacenado; }
  Bytes copia() && { return propio ? std::move(*propio) : Bytes(almacenado.begin(), almacenado.end()); }
};

std::expected<Fuente, Error> buffer_de_madre(const Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                             const base::Uuid& madre) {
  const Capa* capa = lienzo.capa(madre);
  if (capa == nullptr) return std::unexpected(Error::BufferFaltante{});
  if (es_grupo(*capa)) {
    auto px = componer_grupo(lienzo, almacen, madre);
    if (!px) return std::unexpected(px.error());
    return Fuente{std::move(*px), {}};
  }
  auto buffer = almacen.traer(capa->contenido);
  if (!buffer) return std::unexpected(Error::BufferFaltante{capa->contenido});
  return Fuente{std::nullopt, *buffer};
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
    if (fuente->bytes().size() != largo) {
      return std::unexpected(Error::TamanoBuffer{static_cast<std::size_t>(largo), fuente->bytes().size()});
    }
    entrada = pdc::Imagen{std::move(*fuente).copia(), lienzo.ancho, lienzo.alto};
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
    auto r = aplicar_op_local(local->op, fuente->bytes(), lienzo.ancho, lienzo.alto);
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

bool es_stale(const Capa& capa) {
  const varnel_core::capa::Frescura* f = capa.origen.frescura();
  return f != nullptr && *f == varnel_core::capa::Frescura::Stale;
}

// The walk's order: the document's regeneration order, except that a layer
// made from a group also waits for the stale layers inside that group (whose
// pixels the group's composition shows), and so do the layers made from it.
// The dependency graph knows nothing of groups; without a group source the
// order is the document's as it stands. What can never be ready (a cycle)
// keeps its place at the end.
std::vector<base::Uuid> orden_del_recorrido(const Lienzo& lienzo) {
  std::vector<base::Uuid> orden = lienzo.orden_regeneracion();
  const auto madre_grupo = [&](const base::Uuid& id) {
    const Capa* c = lienzo.capa(id);
    return c != nullptr && es_grupo(*c);
  };
  std::set<base::Uuid> pendientes;
  bool con_grupo = false;
  for (const Capa& c : lienzo.capas) {
    if (!es_stale(c)) continue;
    pendientes.insert(c.id);
    for (const base::Uuid& m : c.madres()) con_grupo = con_grupo || madre_grupo(m);
  }
  if (!con_grupo) return orden;

  // The stale layers inside each group.
  const Padres padres(lienzo);
  std::map<base::Uuid, std::vector<base::Uuid>> stale_dentro;
  for (const Capa& c : lienzo.capas) {
    if (!es_stale(c)) continue;
    for (const base::Uuid& g : padres.ancestros(c)) stale_dentro[g].push_back(c.id);
  }
  const auto espera = [&](const base::Uuid& id) {
    const Capa* c = lienzo.capa(id);
    if (c == nullptr) return false;
    for (const base::Uuid& m : c->madres()) {
      if (pendientes.contains(m)) return true;
      const auto it = stale_dentro.find(m);
      if (it == stale_dentro.end() || !madre_grupo(m)) continue;
      for (const base::Uuid& s : it->second) {
        if (s != id && pendientes.contains(s)) return true;
      }
    }
    return false;
  };
  std::vector<base::Uuid> r;
  r.reserve(orden.size());
  while (!orden.empty()) {
    std::vector<base::Uuid> siguen;
    for (const base::Uuid& id : orden) {
      if (espera(id)) {
        siguen.push_back(id);
      } else {
        r.push_back(id);
        pendientes.erase(id);
      }
    }
    if (siguen.size() == orden.size()) {
      r.insert(r.end(), siguen.begin(), siguen.end());
      break;
    }
    orden = std::move(siguen);
  }
  return r;
}

std::expected<std::vector<Capa>, Error> regenerar(Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                  pdc::Proveedor* proveedor) {
  std::vector<Capa> regeneradas;
  if (lienzo.capas.empty()) return regeneradas;
  for (const base::Uuid& id : orden_del_recorrido(lienzo)) {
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
  const Bytes b = std::move(*primera).copia();
  auto segunda = buffer_de_madre(lienzo, almacen, compuesta->madres[1]);
  if (!segunda) return std::unexpected(segunda.error());
  const OpBooleano op = std::get<varnel_core::capa::OpCompuesta::Booleano>(compuesta->op.v).op;
  // The second source is drawn over, or clipped by, the first.
  return std::optional<Bytes>(booleano(segunda->bytes(), b, op));
}

std::expected<Bytes, Error> pixeles_de_madre(const Lienzo& lienzo, AlmacenEnMemoria& almacen, const base::Uuid& id) {
  auto fuente = buffer_de_madre(lienzo, almacen, id);
  if (!fuente) return std::unexpected(fuente.error());
  return std::move(*fuente).copia();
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
