// A model over a real document, history and store for the operation scenarios.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "../src/ops/comun.h"
#include "varnel/model.h"
#include "varnel_paint/pintura.h"

namespace varnel_ops_escena {

namespace capa = varnel_core::capa;
using capa::Capa;
using varnel::model::Model;
using varnel::model::RectSeleccion;
using Bytes = std::vector<std::uint8_t>;

// Dereferences the fill result without a check, so it assumes the fill succeeds for the given
// size.
inline Bytes solido(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
  return *varnel_paint::buffer_relleno(w, h, c);
}

// A model over a w × h document; layers go in before `empezar` makes it the history's base.
struct Escena {
  Model m;
  Escena(std::uint32_t w, std::uint32_t h) {
    m.lienzo.ancho = w;
    m.lienzo.alto = h;
  }
  base::Uuid agregar(Capa c) {
    const base::Uuid id = c.id;
    m.lienzo.apilar(std::move(c));
    return id;
  }
  base::Uuid raster(const std::string& nombre, Bytes px) {
    return agregar(Capa::raster(nombre, m.almacen.insertar(std::move(px))));
  }
  // Sets the active layer, builds the history with the current document as its base, then runs the
  // pipeline. Layers added after this call are not part of the base.
  void empezar(std::optional<base::Uuid> activa) {
    m.capa_activa = activa;
    m.pasos = varnel_core::comando::Pasos::nuevo(m.lienzo, 64);
    varnel::ops::comun::aplicar_y_recomponer(m);
  }
  Bytes pixeles(const base::Uuid& id) {
    auto b = m.almacen.traer(m.lienzo.capa(id)->contenido);
    // A missing buffer yields an empty vector rather than failing.
    return b ? Bytes(b->begin(), b->end()) : Bytes{};
  }
  Bytes mascara_seleccion() {
    // Assumes a selection mask is set; calling it without one dereferences an empty optional.
    auto b = m.almacen.traer(*m.seleccion_mascara);
    return Bytes(b->begin(), b->end());
  }
  // Returns the four channel bytes of one pixel.
  Bytes pixel(const base::Uuid& id, std::uint32_t x, std::uint32_t y) {
    const Bytes b = pixeles(id);
    return Bytes(px(b, x, y), px(b, x, y) + 4);
  }
  std::size_t comandos() const { return m.pasos.registro.comandos.size(); }
  // Byte offset is (y·ancho + x)·4; for example, (3, 2) on width 10 gives 92.
  const std::uint8_t* px(const Bytes& b, std::uint32_t x, std::uint32_t y) const {
    return b.data() + (std::size_t{y} * m.lienzo.ancho + x) * 4;
  }
};

}  // namespace varnel_ops_escena
