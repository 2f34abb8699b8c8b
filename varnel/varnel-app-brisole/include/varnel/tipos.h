// The three small enumerations the model stores: tools, sidebar teeth and the
// painting symmetry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel::model {

enum class Herramienta : std::uint8_t {
  Mover, Cuentagotas, Marco, Balde, Pincel, Borrador, Degrade, Varita, Lazo, LazoPoligonal, Texto,
  Clonar, Sanar, Pluma,
};
inline constexpr std::size_t kHerramientas = 14;

// "mover", "cuentagotas", ..., "degradé", ..., "lazo poligonal", ..., "pluma".
std::string_view etiqueta(Herramienta h);

enum class Diente : std::uint8_t { Capas, Lienzo, Seleccion, Pintura, Formas, Ajustes, Locales, Ia, Salida };
inline constexpr std::size_t kDientes = 9;
// Where the model stores a tooth as a byte, this value stands for none.
inline constexpr std::uint8_t kSinDiente = 9;

inline std::uint8_t id(Diente d) { return static_cast<std::uint8_t>(d); }
inline std::size_t indice(Diente d) { return static_cast<std::size_t>(d); }
// The label the sidebar shows on the tooth ("capas", "selección", ...).
std::string_view etiqueta(Diente d);
// How many accordion sections the tooth's panel has.
std::size_t secciones(Diente d);
// The section indices below the tooth's section count whose bit is set, ascending.
std::vector<std::size_t> abiertas(Diente d, std::uint16_t mascara);

enum class Simetria : std::uint8_t { Ninguna = 0, Horizontal = 1, Vertical = 2, Ambas = 3 };

}  // namespace varnel::model
