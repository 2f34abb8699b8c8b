// Text turned into vector outlines, one glyph per character with no shaping or
// kerning, on a straight baseline or bent along a guide path.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "varnel_core/vector.h"

namespace varnel_ops {

// Receives one glyph's outline in font units (y up) and appends path commands
// in canvas pixels (y down). The placement refers to the caller's pen state.
class GlifoBuilder {
 public:
  struct Recta {
    const float& pen;
    const float& escala;
    const float& base;
  };
  struct Guiada {
    const float& pen;
    const float& escala;
    const std::vector<std::pair<float, float>>& puntos;
    const std::vector<float>& longitudes;
  };

  explicit GlifoBuilder(Recta r) : colocacion_(r) {}
  explicit GlifoBuilder(Guiada g) : colocacion_(g) {}

  void mover(float x, float y);
  void linea(float x, float y);
  void cuadratica(float qx, float qy, float x, float y);
  void cubica(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void cerrar();

  std::vector<varnel_core::vector::ComandoPath>& comandos() { return comandos_; }

 private:
  std::pair<float, float> mapear(float x, float y) const;

  std::vector<varnel_core::vector::ComandoPath> comandos_;
  std::variant<Recta, Guiada> colocacion_;
  float ultimo_x_ = 0;
  float ultimo_y_ = 0;
};

// The text style of every path made from text: fill (20, 20, 20, 255), nonzero, no stroke.
varnel_core::vector::ParamsVector estilo_texto();

// Outlines on one line: the pen starts at x = 0, the baseline lies at y = tamano.
// A font that cannot be parsed gives an empty path.
varnel_core::vector::ParamsVector texto_a_vector(std::string_view texto, float tamano,
                                                 std::span<const std::uint8_t> fuente);

// Outlines bent along the polyline of guia; characters whose pen lies past the
// guide's end are dropped.
varnel_core::vector::ParamsVector texto_sobre_path(std::string_view texto, float tamano,
                                                   std::span<const std::uint8_t> fuente,
                                                   const std::vector<varnel_core::vector::ComandoPath>& guia);

}  // namespace varnel_ops
