// Vector layer records: a shape kept as path commands with its fill, gradient
// and stroke, a text layer's parameters, and the constructors the shape tools
// call. Coordinates are f32 canvas pixels, y pointing down.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace varnel_core::vector {

// Straight RGBA, one byte per channel.
using Rgba = std::array<std::uint8_t, 4>;

namespace path {
struct MoverA {
  float x = 0, y = 0;
  bool operator==(const MoverA&) const = default;
};
struct LineaA {
  float x = 0, y = 0;
  bool operator==(const LineaA&) const = default;
};
struct CurvaA {
  float c1x = 0, c1y = 0, c2x = 0, c2y = 0, x = 0, y = 0;
  bool operator==(const CurvaA&) const = default;
};
struct Cerrar {
  bool operator==(const Cerrar&) const = default;
};
}  // namespace path

// One path command; the variant index is its binary tag.
struct ComandoPath : std::variant<path::MoverA, path::LineaA, path::CurvaA, path::Cerrar> {
  using MoverA = path::MoverA;
  using LineaA = path::LineaA;
  using CurvaA = path::CurvaA;
  using Cerrar = path::Cerrar;
  using variant::variant;
  bool operator==(const ComandoPath&) const = default;
};

// A colour stop: offset 0 at the gradient's start, 1 at its end.
struct Parada {
  float offset = 0;
  Rgba color{};
  bool operator==(const Parada&) const = default;
};

namespace gradiente {
struct Lineal {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<Parada> paradas;
  bool operator==(const Lineal&) const = default;
};
struct Radial {
  float cx = 0, cy = 0, r = 0;
  std::vector<Parada> paradas;
  bool operator==(const Radial&) const = default;
};
// A radial gradient in its own space; matriz (a, b, c, d, e, f) maps (x, y)
// to (a·x + c·y + e, b·x + d·y + f) on the canvas.
struct RadialAfin {
  float cx = 0, cy = 0, r = 0;
  std::array<float, 6> matriz{};
  std::vector<Parada> paradas;
  bool operator==(const RadialAfin&) const = default;
};
}  // namespace gradiente

struct Gradiente : std::variant<gradiente::Lineal, gradiente::Radial, gradiente::RadialAfin> {
  using Lineal = gradiente::Lineal;
  using Radial = gradiente::Radial;
  using RadialAfin = gradiente::RadialAfin;
  using variant::variant;
  bool operator==(const Gradiente&) const = default;

  static Gradiente lineal(float x0, float y0, float x1, float y1, Rgba desde, Rgba hasta);
  static Gradiente radial(float cx, float cy, float r, Rgba desde, Rgba hasta);

  const std::vector<Parada>& paradas() const;
};

enum class ReglaRelleno : std::uint8_t { ParImpar = 0, NoCero = 1 };
enum class CapTrazo : std::uint8_t { Plano = 0, Redondo = 1, Cuadrado = 2 };
enum class JoinTrazo : std::uint8_t { Punta = 0, Redondo = 1, Bisel = 2 };

struct EstiloTrazo {
  CapTrazo cap = CapTrazo::Plano;
  JoinTrazo join = JoinTrazo::Punta;
  // Alternating dash and gap lengths in pixels; fewer than two entries stroke solid.
  std::vector<float> guiones;
  bool operator==(const EstiloTrazo&) const = default;
};

// Path boolean operations; described to the decoder, never built or stored.
enum class BooleanoPath : std::uint8_t { Union = 0, Interseccion = 1, Diferencia = 2, Exclusion = 3 };

// The shape of one vector layer. The gradient, when present, is the fill and
// relleno is not used; a stroke is drawn only with trazo present and ancho_trazo > 0.
struct ParamsVector {
  std::vector<ComandoPath> path;
  std::optional<Rgba> relleno;
  std::optional<Gradiente> gradiente;
  ReglaRelleno regla = ReglaRelleno::NoCero;
  std::optional<Rgba> trazo;
  float ancho_trazo = 0;
  std::optional<EstiloTrazo> estilo;

  bool operator==(const ParamsVector&) const = default;

  static ParamsVector rectangulo(float x, float y, float w, float h, Rgba relleno);
  static ParamsVector rect_redondeado(float x, float y, float w, float h, float radio, Rgba relleno);
  static ParamsVector elipse(float cx, float cy, float rx, float ry, Rgba relleno);
  static ParamsVector linea(float x0, float y0, float x1, float y1, Rgba trazo, float ancho);
  static ParamsVector poligono(const std::vector<std::pair<float, float>>& puntos, Rgba relleno);
  static ParamsVector poligono_regular(float cx, float cy, float radio, std::uint32_t lados, Rgba relleno);
  static ParamsVector estrella(float cx, float cy, float radio_ext, float radio_int, std::uint32_t puntas,
                               Rgba relleno);

  ParamsVector clone() const { return *this; }
};

// A text layer: the text, its pixel size, colour and anchor on the canvas.
struct ParamsTexto {
  std::string texto;
  float tamano = 0;
  Rgba color{};
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool operator==(const ParamsTexto&) const = default;
};

}  // namespace varnel_core::vector
