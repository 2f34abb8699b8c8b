/*
 * Thin adapters the ops use. Document edits go to historial, and recomposition goes to compose.
 * Strings are translated through lonte_localize, and images are loaded through carga. The rest are
 * small readers of the model and a formatter for render errors.
 */
#include "comun.h"

#include <type_traits>

#include "lonte_localize/localize.h"
#include "varnel/carga.h"
#include "varnel/compose.h"
#include "varnel/historial.h"

namespace varnel::ops::comun {

namespace capa = varnel_core::capa;

// The operations go through the shell's own history and pipeline.
bool mandar(Model& m, Carga carga) { return historial::mandar(m, std::move(carga)); }

void propagar_stale(Model& m, const base::Uuid& id) { historial::propagar_stale(m, id); }

bool marcar_stale(Model& m, const base::Uuid& id) { return historial::marcar_stale(m, id); }

bool insertar_capa(Model& m, Capa capa, std::uint64_t indice) {
  return historial::insertar_capa(m, std::move(capa), indice);
}

bool insertar_encima_de(Model& m, Capa capa, const base::Uuid& referencia) {
  return historial::insertar_encima_de(m, std::move(capa), referencia);
}

bool insertar_encima_de_la_seleccionada(Model& m, Capa capa) {
  return historial::insertar_encima_de_la_seleccionada(m, std::move(capa));
}

void aplicar_y_recomponer(Model& m) { compose::aplicar_y_recomponer(m); }

std::string t(std::string_view id) { return lonte_localize::t(id); }

// The same lookup as Model::activa, but on a mutable model, so it returns a mutable layer.
Capa* activa(Model& m) { return m.capa_activa ? m.lienzo.capa(*m.capa_activa) : nullptr; }

// A layer counts as plain when its origin holds the Ninguno alternative.
bool es_plana(const Capa& c) { return std::holds_alternative<capa::OrigenCapa::Ninguno>(c.origen); }

// Copies the selection's corners; it is empty only when there is no selection, which is why
// callers dereference it right after checking m.seleccion.
std::optional<varnel_ops::Rectangulo> rect(const Model& m) {
  if (!m.seleccion) return std::nullopt;
  return varnel_ops::Rectangulo{m.seleccion->x0, m.seleccion->y0, m.seleccion->x1, m.seleccion->y1};
}

scene::Image imagen(std::vector<std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto) {
  return compose::imagen_escena(ancho, alto, std::move(rgba));
}

// Formats each render error as its alternative's name followed by its fields, for example
// TamanioRgba([hash], esperado, encontrado). Any alternative not matched above is formatted as Io
// from its mensaje.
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

// Only PNG decoding is attempted; any failure there gives nullopt.
std::optional<Imagen> cargar_imagen(const std::filesystem::path& ruta) {
  auto img = carga::cargar_png(ruta);
  if (!img) return std::nullopt;
  return Imagen{img->ancho, img->alto, std::move(img->rgba)};
}

std::optional<Bytes> ajustar_a_lienzo(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto,
                                      std::uint32_t lienzo_ancho, std::uint32_t lienzo_alto) {
  return carga::ajustar_a_lienzo(rgba, ancho, alto, lienzo_ancho, lienzo_alto);
}

}  // namespace varnel::ops::comun
