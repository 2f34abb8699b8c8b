/*
 * Sends every canvas edit through the model's step history `m.pasos` as a user command with a
 * fresh UUID. The history applies the command to `m.lienzo`, and a rejection leaves its text in
 * `m.estado`. Undo and redo replace the whole canvas with the restored document, after which
 * ajustar_seleccion_tras_restaurar keeps the active layer pointing at a layer that exists. Marking
 * a layer stale also marks each downstream layer in the canvas graph, one CambiarOrigen command
 * per layer. pushear_snapshot closes the current step. The blend helpers step cyclically through
 * the fusion modes.
 */
#include "varnel/historial.h"


namespace varnel::historial {

using varnel_core::capa::Frescura;
using varnel_core::capa::OrigenCapa;
using varnel_core::comando::Causa;
using varnel_core::comando::Comando;

bool mandar(model::Model& m, Carga carga) {
  // Every command gets a new v4 UUID and the user as its cause.
  Comando comando{Causa::Usuario{}, std::move(carga), base::Uuid::v4()};
  if (auto r = m.pasos.mandar(m.lienzo, std::move(comando)); !r) {
    m.estado = "comando rechazado: " + r.error().texto();
    return false;
  }
  return true;
}

bool aplicar_undo(model::Model& m) {
  auto doc = m.pasos.deshacer();
  // With nothing to undo, false is returned and the canvas is left as it was.
  if (!doc) return false;
  m.lienzo = std::move(*doc);
  return true;
}

bool aplicar_redo(model::Model& m) {
  auto doc = m.pasos.rehacer();
  if (!doc) return false;
  m.lienzo = std::move(*doc);
  return true;
}

void ajustar_seleccion_tras_restaurar(model::Model& m) {
  // The active layer is kept while it still exists. Otherwise the last layer in the list becomes
  // active, or none at all when the canvas has no layers.
  if (m.capa_activa && m.lienzo.capa(*m.capa_activa)) return;
  m.capa_activa = m.lienzo.capas.empty() ? std::nullopt : std::optional(m.lienzo.capas.back().id);
}

namespace {

// The same origin with the stale mark, or none for a layer without origin.
std::optional<OrigenCapa> origen_stale(const Capa& capa) {
  if (std::holds_alternative<OrigenCapa::Ninguno>(capa.origen)) return std::nullopt;
  OrigenCapa o = capa.origen;
  *o.frescura() = Frescura::Stale;
  return o;
}

}  // namespace

void propagar_stale(model::Model& m, const base::Uuid& inicio) {
  // The starting layer is skipped in the loop because marcar_stale sends its own command for it.
  const std::vector<base::Uuid> orden = m.lienzo.grafo().dirty_cone(inicio);
  std::vector<std::pair<base::Uuid, OrigenCapa>> cambios;
  for (const base::Uuid& id : orden) {
    if (id == inicio) continue;
    const Capa* capa = m.lienzo.capa(id);
    if (!capa) continue;
    const Frescura* f = capa->origen.frescura();
    // Layers without a freshness value, or already stale, are skipped, so no command is sent that
    // would change nothing.
    if (!f || *f == Frescura::Stale) continue;
    // Changes are only collected here and sent after the loop, so `capa` and the loop read a
    // canvas that mandar is not changing underneath them.
    cambios.emplace_back(id, *origen_stale(*capa));
  }
  // Each layer gets its own command. A rejected one is recorded in `m.estado` and does not stop
  // the rest.
  for (auto& [id, origen] : cambios) mandar(m, Carga::CambiarOrigen{id, std::move(origen)});
}

bool marcar_stale(model::Model& m, const base::Uuid& id) {
  bool aplicado = false;
  if (const Capa* capa = m.lienzo.capa(id)) {
    if (auto o = origen_stale(*capa)) aplicado = mandar(m, Carga::CambiarOrigen{id, std::move(*o)});
  }
  // Propagation runs even when the layer is missing or has no origin, so its dependents are still
  // marked. The return value reflects only the layer itself.
  propagar_stale(m, id);
  return aplicado;
}

bool insertar_capa(model::Model& m, Capa capa, std::uint64_t indice) {
  return mandar(m, Carga::InsertarCapa{std::move(capa), indice});
}

namespace {
// For layers [A, B, C] and referencia B, the result is 2, the slot right after B. With no
// referencia, or one not found, the result is 3, the end of the list.
std::uint64_t encima_de(const model::Lienzo& lienzo, const std::optional<base::Uuid>& referencia) {
  if (referencia) {
    for (std::size_t i = 0; i < lienzo.capas.size(); ++i) {
      if (lienzo.capas[i].id == *referencia) return i + 1;
    }
  }
  return lienzo.capas.size();
}
}  // namespace

bool insertar_encima_de(model::Model& m, Capa capa, const base::Uuid& referencia) {
  const std::uint64_t i = encima_de(m.lienzo, referencia);
  return insertar_capa(m, std::move(capa), i);
}

bool insertar_encima_de_la_seleccionada(model::Model& m, Capa capa) {
  const std::uint64_t i = encima_de(m.lienzo, m.capa_activa);
  return insertar_capa(m, std::move(capa), i);
}

bool poner_mascara(model::Model& m, const base::Uuid& capa, const std::optional<base::Hash32>& mascara) {
  if (mascara) return mandar(m, Carga::PonerMascara{capa, *mascara});
  return mandar(m, Carga::QuitarMascara{capa});
}

bool cambiar_origen(model::Model& m, const base::Uuid& capa, varnel_core::capa::OrigenCapa origen) {
  return mandar(m, Carga::CambiarOrigen{capa, std::move(origen)});
}

bool escribir_contenido(model::Model& m, const base::Uuid& capa, const base::Hash32& contenido) {
  return mandar(m, Carga::ReemplazarContenido{capa, contenido});
}

bool redimensionar_lienzo(model::Model& m, std::uint32_t ancho, std::uint32_t alto) {
  return mandar(m, Carga::RedimensionarLienzo{ancho, alto});
}

void pushear_snapshot(model::Model& m, std::optional<ClavePaso> clave) { m.pasos.cerrar(std::move(clave)); }

}  // namespace varnel::historial

namespace varnel::blend {

ModoFusion siguiente_blend(ModoFusion m) {
  // Steps forward and wraps: the last mode goes back to 0.
  return static_cast<ModoFusion>((static_cast<std::uint32_t>(m) + 1) % varnel_core::capa::kModosFusion);
}

ModoFusion blend_anterior(ModoFusion m) {
  // Adding kModosFusion - 1 instead of subtracting 1 keeps the unsigned value from underflowing,
  // so 0 goes to the last mode.
  return static_cast<ModoFusion>((static_cast<std::uint32_t>(m) + varnel_core::capa::kModosFusion - 1) %
                                 varnel_core::capa::kModosFusion);
}

}  // namespace varnel::blend
