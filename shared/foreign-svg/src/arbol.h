// The normalised SVG tree the importer walks: groups with absolute transforms,
// opacity and filters; paths with absolute transforms, one path-data form
// (move, line, quadratic, cubic, close) and resolved fill and stroke paints.
// Internal to foreign_svg.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foreign_svg::arbol {

// A double as f32, finite values beyond the f32 range saturating (the plain
// conversion of such a value is undefined).
inline float a_f32(double v) {
  constexpr double kMax = 3.4028234663852886e38;
  if (v > kMax) return static_cast<float>(kMax);
  if (v < -kMax) return static_cast<float>(-kMax);
  return static_cast<float>(v);
}

// (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This transform applied after o.
  Transform operator*(const Transform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  bool identidad() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  double x(double px, double py) const { return a * px + c * py + e; }
  double y(double px, double py) const { return b * px + d * py + f; }
  static Transform traslacion(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Transform escala(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Color&) const = default;
};

enum class Spread : std::uint8_t { Pad, Reflect, Repeat };

struct Parada {
  float offset = 0;
  Color color;
  float opacidad = 1;
};

// Gradient coordinates are in the user space of the painted element after
// the gradient's own transform (bounding-box units already folded into it).
struct Lineal {
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  Transform transform;
  Spread spread = Spread::Pad;
  std::vector<Parada> paradas;
};
struct Radial {
  double cx = 0.5, cy = 0.5, r = 0.5, fx = 0.5, fy = 0.5;
  Transform transform;
  Spread spread = Spread::Pad;
  std::vector<Parada> paradas;
};
struct Patron {};

using Paint = std::variant<Color, Lineal, Radial, Patron>;

struct Relleno {
  Paint paint;
  float opacidad = 1;
  bool par_impar = false;
};

enum class Cap : std::uint8_t { Butt, Round, Square };
enum class Join : std::uint8_t { Miter, MiterClip, Round, Bevel };

struct Trazo {
  Paint paint;
  float opacidad = 1;
  float ancho = 1;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
  std::optional<std::vector<float>> guiones;
};

namespace seg {
struct Mover { double x, y; };
struct Linea { double x, y; };
struct Cuad { double x1, y1, x, y; };
struct Cubica { double x1, y1, x2, y2, x, y; };
struct Cerrar {};
}  // namespace seg
using Segmento = std::variant<seg::Mover, seg::Linea, seg::Cuad, seg::Cubica, seg::Cerrar>;

struct Path {
  Transform abs;
  std::vector<Segmento> datos;  // in the element's own user space
  std::optional<Relleno> relleno;
  std::optional<Trazo> trazo;
};

struct Blur {
  double sx = 0, sy = 0;
};
struct OtraPrimitiva {};
using Primitiva = std::variant<Blur, OtraPrimitiva>;
struct Filtro {
  std::vector<Primitiva> primitivas;
};

struct Imagen {};

struct Nodo;
struct Grupo {
  std::string id;
  float opacidad = 1;
  Transform abs;
  std::vector<Filtro> filtros;
  std::vector<Nodo> hijos;
};
struct Nodo : std::variant<Grupo, Path, Imagen> {
  using variant::variant;
};

struct Arbol {
  double ancho = 0, alto = 0;
  Grupo raiz;
};

// Limits that keep hostile documents bounded.
inline constexpr std::size_t kProfundidadMaxima = 256;
inline constexpr std::size_t kElementosMaximos = 200000;
// Elements visited while building, counting every instance a `use` repeats.
inline constexpr std::size_t kInstanciasMaximas = 500000;

// Parses and normalises an SVG document into out; false with the reason (the
// text shown after "svg inválido: ") in error. Kept free of std::expected so the
// fuzzing build, whose compiler cannot build it, compiles the reader as it is.
bool normalizar(std::string_view bytes, Arbol& out, std::string& error);

// Maps the path data by t; false when a coordinate becomes non-finite.
bool transformar(std::vector<Segmento>& datos, const Transform& t);

}  // namespace foreign_svg::arbol
