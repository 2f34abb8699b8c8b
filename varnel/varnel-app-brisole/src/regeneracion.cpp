#include "varnel/regeneracion.h"

#include <algorithm>
#include <cmath>

#include "varnel/carga.h"
#include "varnel_render/pixel.h"
#include "varnel_render/remuestreo.h"

namespace varnel::regeneracion {

namespace {

using varnel_core::capa::Capa;
using varnel_core::capa::Frescura;
using varnel_core::capa::OpBooleano;
using varnel_core::capa::OpLocal;
using varnel_core::capa::OrigenCapa;
using varnel_core::capa::TransformacionPixel;
using Bytes = std::vector<std::uint8_t>;

struct Contexto {
  varnel_core::lienzo::Lienzo& lienzo;
  varnel_render::AlmacenEnMemoria& almacen;
  pixel_dulsa_core::Proveedor* proveedor;
  std::size_t largo() const { return std::size_t{lienzo.ancho} * lienzo.alto * 4; }
};

std::expected<Bytes, std::string> pixeles_de(Contexto& c, const base::Uuid& id) {
  const Capa* capa = c.lienzo.capa(id);
  if (!capa) return std::unexpected("la capa fuente " + id.text() + " no existe");
  const auto bytes = c.almacen.traer(capa->contenido);
  if (!bytes || bytes->size() != c.largo()) {
    return std::unexpected("la capa " + capa->nombre + " no tiene píxeles del tamaño del lienzo");
  }
  return Bytes(bytes->begin(), bytes->end());
}

std::expected<Bytes, std::string> aplicar_local(Contexto& c, Bytes px, const OpLocal& op) {
  const std::uint32_t w = c.lienzo.ancho, h = c.lienzo.alto;
  if (varnel_render::pixel::ajustar_rgb_inplace(px, op)) return px;
  if (std::holds_alternative<OpLocal::EspejarHorizontal>(op)) {
    for (std::uint32_t y = 0; y < h; ++y) {
      auto* fila = reinterpret_cast<std::array<std::uint8_t, 4>*>(px.data() + std::size_t{y} * w * 4);
      std::reverse(fila, fila + w);
    }
  } else if (std::holds_alternative<OpLocal::EspejarVertical>(op)) {
    for (std::uint32_t y = 0; y < h / 2; ++y) {
      std::swap_ranges(px.begin() + std::ptrdiff_t(std::size_t{y} * w * 4),
                       px.begin() + std::ptrdiff_t(std::size_t{y + 1} * w * 4),
                       px.begin() + std::ptrdiff_t(std::size_t{h - 1 - y} * w * 4));
    }
  } else if (const auto* o = std::get_if<OpLocal::Opacidad>(&op)) {
    const float f = std::isfinite(o->factor) ? std::clamp(o->factor, 0.0f, 1.0f) : 1.0f;
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = static_cast<std::uint8_t>(std::lround(px[i] * f));
  } else if (const auto* b = std::get_if<OpLocal::Blur>(&op)) {
    varnel_render::desenfoque_gaussiano(px, w, h, b->radio);
  }
  return px;
}

std::expected<Bytes, std::string> aplicar_ia(Contexto& c, Bytes px, const std::vector<std::uint8_t>& params) {
  if (!c.proveedor) return std::unexpected(std::string("sin proveedor de IA"));
  auto op = pixel_dulsa_core::decodificar_op(params);
  if (!op) return std::unexpected(op.error().texto());
  std::optional<pixel_dulsa_core::Imagen> entrada;
  if (op->requiere_entrada()) {
    auto img = pixel_dulsa_core::Imagen::nueva(c.lienzo.ancho, c.lienzo.alto, std::move(px));
    if (!img) return std::unexpected(img.error().texto());
    entrada = std::move(*img);
  }
  auto r = c.proveedor->aplicar(*op, std::move(entrada));
  if (!r) return std::unexpected(r.error().texto());
  auto ajustado = carga::ajustar_a_lienzo(r->bytes, r->ancho, r->alto, c.lienzo.ancho, c.lienzo.alto);
  if (!ajustado) return std::unexpected(std::string("la imagen del proveedor no cabe en el lienzo"));
  return std::move(*ajustado);
}

// Union: the sources over each other in order. Intersection and difference:
// the first source, its alpha scaled by the others' coverage or its complement.
std::expected<Bytes, std::string> aplicar_booleano(Contexto& c, const std::vector<base::Uuid>& madres,
                                                   OpBooleano op) {
  if (madres.empty()) return std::unexpected(std::string("capa compuesta sin fuentes"));
  auto base = pixeles_de(c, madres[0]);
  if (!base) return base;
  Bytes out = std::move(*base);
  for (std::size_t k = 1; k < madres.size(); ++k) {
    auto otra = pixeles_de(c, madres[k]);
    if (!otra) return otra;
    for (std::size_t i = 0; i < out.size(); i += 4) {
      const float a = out[i + 3] / 255.0f, b = (*otra)[i + 3] / 255.0f;
      if (op == OpBooleano::Union) {
        const float ar = b + a * (1 - b);
        for (int ch = 0; ch < 3; ++ch) {
          const float v = ar > 0 ? ((*otra)[i + ch] * b + out[i + ch] * a * (1 - b)) / ar : 0.0f;
          out[i + ch] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
        }
        out[i + 3] = static_cast<std::uint8_t>(std::lround(ar * 255.0f));
      } else {
        const float f = op == OpBooleano::Interseccion ? b : 1.0f - b;
        out[i + 3] = static_cast<std::uint8_t>(std::lround(a * f * 255.0f));
      }
    }
  }
  return out;
}

}  // namespace

Resultado regenerar_stale_con_ia(varnel_core::lienzo::Lienzo& lienzo, varnel_render::AlmacenEnMemoria& almacen,
                                 pixel_dulsa_core::Proveedor* proveedor) {
  Resultado r;
  Contexto c{lienzo, almacen, proveedor};
  for (const base::Uuid& id : lienzo.orden_regeneracion()) {
    const Capa* capa = lienzo.capa(id);
    if (!capa) continue;
    const Frescura* f = capa->origen.frescura();
    if (!f || *f != Frescura::Stale) continue;
    std::expected<Bytes, std::string> px = std::unexpected(std::string());
    if (const auto* d = std::get_if<OrigenCapa::Derivada>(&capa->origen)) {
      px = pixeles_de(c, d->madre);
      if (px) {
        if (const auto* local = std::get_if<TransformacionPixel::Local>(&d->transformacion)) {
          px = aplicar_local(c, std::move(*px), local->op);
        } else if (const auto* ia = std::get_if<TransformacionPixel::Ia>(&d->transformacion)) {
          px = aplicar_ia(c, std::move(*px), ia->params);
        } else if (const auto* at = std::get_if<TransformacionPixel::IaAtestada>(&d->transformacion)) {
          px = aplicar_ia(c, std::move(*px), at->params);
        }
      }
    } else if (const auto* comp = std::get_if<OrigenCapa::Compuesta>(&capa->origen)) {
      px = aplicar_booleano(c, comp->madres, std::get<varnel_core::capa::OpCompuesta::Booleano>(comp->op.v).op);
    }
    if (!px) {
      r.error = capa->nombre + ": " + px.error();
      return r;
    }
    const base::Hash32 hash = almacen.insertar(std::move(*px));
    lienzo.marcar_fresca(id, hash);
    r.regeneradas.push_back(*lienzo.capa(id));
  }
  return r;
}

}  // namespace varnel::regeneracion
