/*
 * Applies one command payload to a canvas and reports whether it could be applied. `aplicar` hands
 * the payload's variant to `Aplicador`, which has one overload per alternative. Most overloads
 * look up a layer by id through `en_capa` and change one field. Failures are a missing layer, a
 * grouping that matched no layer, or an adjustment command aimed at a non-adjustment layer. Each
 * failure is returned as an `ErrorComando` inside `std::expected`.
 */
#include <algorithm>
#include <cmath>

#include "varnel_core/comando.h"

namespace varnel_core::comando {

std::string ErrorComando::texto() const {
  switch (tipo) {
    case Tipo::CapaInexistente: return "la capa " + id.text() + " no existe";
    case Tipo::AgruparVacio: return "agrupar no encontró ninguna de las capas pedidas";
    case Tipo::NoEsAjuste: return "la capa " + id.text() + " no es de ajuste";
  }
  // Reached only when `tipo` holds a value outside the three handled cases, and then yields an
  // empty message.
  return {};
}

namespace {

using Resultado = std::expected<void, ErrorComando>;

// Runs the edit on the first layer with the id, or reports it missing.
template <class Editar>
Resultado en_capa(Lienzo& lienzo, const Uuid& id, Editar&& editar) {
  Capa* capa = lienzo.capa(id);
  if (!capa) return std::unexpected(ErrorComando::capa_inexistente(id));
  editar(*capa);
  return {};
}

// Visitor over the payload variant; it holds the canvas by reference, so every overload edits the
// caller's canvas in place.
struct Aplicador {
  Lienzo& lienzo;

  Resultado operator()(const carga::AgregarCapa& c) {
    // Always succeeds: the layer is pushed onto the end of the list by `apilar`, whatever its id.
    lienzo.apilar(c.capa);
    return {};
  }

  Resultado operator()(const carga::EliminarCapa& c) {
    // The lookup comes first so that a missing layer changes nothing: a failed
    // command is not logged, and a replay must reproduce the live document.
    const Capa* eliminada = lienzo.capa(c.id);
    if (!eliminada) return std::unexpected(ErrorComando::capa_inexistente(c.id));
    // Children of the removed layer are re-parented to its own parent so they stay in the tree: if
    // A is the parent of B and B of C, removing B makes A the parent of C; removing a top-level
    // layer makes its children top-level.
    const std::optional<Uuid> abuelo = eliminada->padre;
    for (Capa& capa : lienzo.capas)
      if (capa.padre == c.id) capa.padre = abuelo;
    // `erase_if` removes every layer carrying that id, not only the first one that `capa` found.
    std::erase_if(lienzo.capas, [&](const Capa& capa) { return capa.id == c.id; });
    return {};
  }

  Resultado operator()(const carga::MoverCapa& c) {
    // Checked here because `mover_arriba` and `mover_abajo` return false both for a missing id and
    // for a layer already at the end, so their result cannot tell the two apart.
    if (!lienzo.capa(c.id)) return std::unexpected(ErrorComando::capa_inexistente(c.id));
    // At either end of the list nothing moves and the command still succeeds.
    if (c.arriba)
      lienzo.mover_arriba(c.id);
    else
      lienzo.mover_abajo(c.id);
    return {};
  }

  Resultado operator()(const carga::Renombrar& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.nombre = c.nombre; });
  }

  Resultado operator()(const carga::Visibilidad& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.visible = c.visible; });
  }

  Resultado operator()(const carga::Opacidad& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) {
      // Finite values are clamped into [0, 1], so 1.5 becomes 1 and -0.2 becomes 0; NaN is stored
      // as it comes.
      capa.opacidad = std::isnan(c.opacidad) ? c.opacidad : std::clamp(c.opacidad, 0.0f, 1.0f);
    });
  }

  Resultado operator()(const carga::Mezcla& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.modo = c.modo; });
  }

  Resultado operator()(const carga::Clipping& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.clipping = c.clipping; });
  }

  Resultado operator()(const carga::PonerMascara& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.mascara = c.mascara; });
  }

  Resultado operator()(const carga::QuitarMascara& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.mascara.reset(); });
  }

  Resultado operator()(const carga::Agrupar& c) {
    // The group's id comes from the command, so a replay recreates the same id; the call fails
    // only when none of `c.ids` names an existing layer.
    if (!lienzo.agrupar_con_id(c.ids, c.nombre, c.id)) return std::unexpected(ErrorComando::agrupar_vacio());
    return {};
  }

  Resultado operator()(const carga::Duplicar& c) {
    // The copy's id is taken from the command so replays are repeatable; the only failure is a
    // missing source layer.
    if (!lienzo.duplicar_con_id(c.id, c.nuevo_id)) return std::unexpected(ErrorComando::capa_inexistente(c.id));
    return {};
  }

  Resultado operator()(const carga::Ajustar& c) {
    Capa* capa = lienzo.capa(c.id);
    if (!capa) return std::unexpected(ErrorComando::capa_inexistente(c.id));
    // Only the `Ajuste` class has an `op`; any other class reports `NoEsAjuste` and the layer is
    // left unchanged.
    auto* ajuste = std::get_if<capa::ClaseCapa::Ajuste>(&capa->clase);
    if (!ajuste) return std::unexpected(ErrorComando::no_es_ajuste(c.id));
    ajuste->op = c.op;
    return {};
  }

  Resultado operator()(const carga::ReemplazarContenido& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.contenido = c.contenido; });
  }

  Resultado operator()(const carga::CambiarClase& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.clase = c.clase; });
  }

  Resultado operator()(const carga::InsertarCapa& c) {
    // An index past the end is clamped to the list size, so index 10 in a three-layer list inserts
    // at position 3, the top.
    const std::size_t donde = std::min<std::uint64_t>(c.indice, lienzo.capas.size());
    lienzo.capas.insert(lienzo.capas.begin() + static_cast<std::ptrdiff_t>(donde), c.capa);
    return {};
  }

  Resultado operator()(const carga::CambiarOrigen& c) {
    return en_capa(lienzo, c.id, [&](Capa& capa) { capa.origen = c.origen; });
  }

  Resultado operator()(const carga::RedimensionarLienzo& c) {
    // Only the canvas size changes; no layer is moved or resized.
    lienzo.ancho = c.ancho;
    lienzo.alto = c.alto;
    return {};
  }
};

}  // namespace

// Carga is viewed as its variant base so that `std::visit` dispatches to the `Aplicador` overload
// for the alternative it holds.
std::expected<void, ErrorComando> aplicar(Lienzo& lienzo, const Carga& carga) {
  return std::visit(Aplicador{lienzo}, static_cast<const Carga::variant&>(carga));
}

}  // namespace varnel_core::comando
