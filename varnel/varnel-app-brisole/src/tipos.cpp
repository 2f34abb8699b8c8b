/*
 * Gives display labels for tools and panel tabs, and lists which of a tab's sections a bit mask
 * marks open.
 */
#include "varnel/tipos.h"

namespace varnel::model {

std::string_view etiqueta(Herramienta h) {
  static constexpr std::string_view kEtiquetas[kHerramientas] = {
      "mover", "cuentagotas", "marco", "balde", "pincel", "borrador", "degradé",
      "varita", "lazo", "lazo poligonal", "texto", "clonar", "sanar", "pluma",
  };
  // Indexed by enum value, so the label order must follow Herramienta's order.
  return kEtiquetas[static_cast<std::size_t>(h)];
}

std::string_view etiqueta(Diente d) {
  static constexpr std::string_view kEtiquetas[kDientes] = {
      "capas", "lienzo", "selección", "pintura", "formas", "ajustes", "locales", "ia", "salida",
  };
  return kEtiquetas[indice(d)];
}

std::size_t secciones(Diente d) {
  static constexpr std::size_t kSecciones[kDientes] = {0, 3, 5, 2, 5, 2, 1, 1, 1};
  return kSecciones[indice(d)];
}

// Bit i marks section i open, and bits past the tab's section count are ignored: with 3 sections,
// mask 0b1010 gives {1}.
std::vector<std::size_t> abiertas(Diente d, std::uint16_t mascara) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < secciones(d); ++i) {
    if (mascara & (1u << i)) out.push_back(i);
  }
  return out;
}

}  // namespace varnel::model
