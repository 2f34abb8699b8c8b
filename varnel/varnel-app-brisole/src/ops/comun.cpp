#include "comun.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <type_traits>

#include "lonte_localize/localize.h"
#include "varnel_ops/regenerar.h"
#include "varnel_render/compositor.h"

namespace varnel::ops::comun {

namespace capa = varnel_core::capa;
namespace comando = varnel_core::comando;

bool mandar(Model& m, Carga carga) {
  comando::Comando c{comando::Causa::Usuario{}, std::move(carga), base::Uuid::v4()};
  auto r = m.pasos.mandar(m.lienzo, std::move(c));
  if (!r) {
    m.estado = "comando rechazado: " + r.error().texto();
    return false;
  }
  return true;
}

void propagar_stale(Model& m, const base::Uuid& id) {
  // Breadth-first over the dependants, each visited once, so cycles end the walk.
  std::set<base::Uuid> vistos{id};
  std::deque<base::Uuid> cola{id};
  std::vector<base::Uuid> orden;
  while (!cola.empty()) {
    const base::Uuid actual = cola.front();
    cola.pop_front();
    for (const Capa& c : m.lienzo.capas) {
      const auto madres = c.madres();
      if (std::find(madres.begin(), madres.end(), actual) == madres.end()) continue;
      if (!vistos.insert(c.id).second) continue;
      cola.push_back(c.id);
      orden.push_back(c.id);
    }
  }
  for (const base::Uuid& d : orden) {
    const Capa* c = m.lienzo.capa(d);
    if (c == nullptr || c->origen.frescura() == nullptr || *c->origen.frescura() == capa::Frescura::Stale) continue;
    capa::OrigenCapa origen = c->origen;
    *origen.frescura() = capa::Frescura::Stale;
    mandar(m, Carga::CambiarOrigen{d, std::move(origen)});
  }
}

bool marcar_stale(Model& m, const base::Uuid& id) {
  bool aplicado = false;
  if (const Capa* c = m.lienzo.capa(id); c != nullptr && c->origen.frescura() != nullptr) {
    capa::OrigenCapa origen = c->origen;
    *origen.frescura() = capa::Frescura::Stale;
    aplicado = mandar(m, Carga::CambiarOrigen{id, std::move(origen)});
  }
  propagar_stale(m, id);
  return aplicado;
}

bool insertar_capa(Model& m, Capa capa, std::uint64_t indice) {
  return mandar(m, Carga::InsertarCapa{std::move(capa), indice});
}

bool insertar_encima_de(Model& m, Capa capa, const base::Uuid& referencia) {
  const auto& capas = m.lienzo.capas;
  const auto it = std::find_if(capas.begin(), capas.end(), [&](const Capa& c) { return c.id == referencia; });
  const std::uint64_t indice = it == capas.end() ? capas.size() : static_cast<std::uint64_t>(it - capas.begin()) + 1;
  return insertar_capa(m, std::move(capa), indice);
}

bool insertar_encima_de_la_seleccionada(Model& m, Capa capa) {
  if (!m.capa_activa) return insertar_capa(m, std::move(capa), m.lienzo.capas.size());
  return insertar_encima_de(m, std::move(capa), *m.capa_activa);
}

void aplicar_y_recomponer(Model& m) {
  m.almacen.preparar(m.lienzo, model::hashes_protegidos(m));
  m.almacen.recolectar(model::hashes_alcanzables(m));
  auto regeneradas = m.proveedor ? varnel_ops::regenerar_stale_con_ia(m.lienzo, m.almacen, *m.proveedor)
                                 : varnel_ops::regenerar_stale(m.lienzo, m.almacen);
  if (regeneradas) {
    m.estado = regeneradas->empty() ? "listo" : "regeneradas " + numero(regeneradas->size());
    for (const Capa& c : *regeneradas) {
      mandar(m, Carga::ReemplazarContenido{c.id, c.contenido});
      mandar(m, Carga::CambiarOrigen{c.id, c.origen});
    }
  } else {
    m.estado = "error ops: " + regeneradas.error().texto();
  }
  auto img = varnel_render::componer(m.lienzo, m.almacen);
  if (!img) {
    m.estado = "error compositor";
    return;
  }
  m.compuesto = imagen(std::move(img->bytes), img->ancho, img->alto);
}

std::string t(std::string_view id) { return lonte_localize::t(id); }

Capa* activa(Model& m) { return m.capa_activa ? m.lienzo.capa(*m.capa_activa) : nullptr; }

bool es_plana(const Capa& c) { return std::holds_alternative<capa::OrigenCapa::Ninguno>(c.origen); }

std::optional<varnel_ops::Rectangulo> rect(const Model& m) {
  if (!m.seleccion) return std::nullopt;
  return varnel_ops::Rectangulo{m.seleccion->x0, m.seleccion->y0, m.seleccion->x1, m.seleccion->y1};
}

scene::Image imagen(std::vector<std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto) {
  scene::Image i;
  i.data = std::make_shared<const scene::ImageData>(std::move(rgba));
  i.width = ancho;
  i.height = alto;
  return i;
}

std::string diagnostico(const varnel_render::Error& e) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        namespace er = varnel_render::error;
        if constexpr (std::is_same_v<T, er::BufferFaltante>) {
          return "BufferFaltante(" + varnel_render::hash_entre_corchetes(v.hash) + ")";
        } else if constexpr (std::is_same_v<T, er::TamanioRgba>) {
          return "TamanioRgba(" + varnel_render::hash_entre_corchetes(v.hash) + ", " + numero(v.esperado) + ", " +
                 numero(v.encontrado) + ")";
        } else if constexpr (std::is_same_v<T, er::TamanioMascara>) {
          return "TamanioMascara(" + varnel_render::hash_entre_corchetes(v.hash) + ", " + numero(v.esperado) + ", " +
                 numero(v.encontrado) + ")";
        } else if constexpr (std::is_same_v<T, er::Imagen>) {
          return "Imagen(\"" + v.mensaje + "\")";
        } else {
          return "Io(\"" + v.mensaje + "\")";
        }
      },
      static_cast<const varnel_render::Error::variant&>(e));
}

std::string numero(std::uint64_t n) { return std::to_string(n); }

}  // namespace varnel::ops::comun
