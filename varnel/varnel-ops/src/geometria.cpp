/*
 * Builds document-wide crop and rotation as lists of Carga edits. transformar_documento runs one
 * buffer transform over every layer's content at 4 bytes per pixel and its mask at 1 byte per
 * pixel, stores each result in the in-memory store, and records a load that points the layer at
 * the new buffer; the public functions then append the canvas resize last. The remaining helpers
 * are plain geometry: remapping a selection after a crop or rotation, the bounding box of visible
 * pixels, which layers a flatten takes, and clamping a paste position.
 */
#include "varnel_ops/geometria.h"

#include <algorithm>

#include "varnel_paint/mascara.h"

namespace varnel_ops {

namespace {

using varnel_core::capa::Capa;
using varnel_core::lienzo::Lienzo;

// The transform returns an empty optional to mean that this buffer is skipped.
template <class Transformar>
std::vector<Carga> transformar_documento(const Lienzo& lienzo, varnel_render::AlmacenEnMemoria& almacen,
                                         Transformar&& transformar) {
  std::vector<Carga> cargas;
  for (const Capa& capa : lienzo.capas) {
    // Content missing from the store adds no load but does not stop the mask step below, whereas
    // content that fails the transform skips the mask as well.
    if (auto contenido = almacen.traer(capa.contenido)) {
      if (auto nuevo = transformar(*contenido, std::size_t{4})) {
        cargas.push_back(Carga::ReemplazarContenido{capa.id, almacen.insertar(std::move(*nuevo))});
      } else {
        continue;  // a buffer that is not canvas-sized: the layer is left as it is
      }
    }
    if (!capa.mascara) continue;
    if (auto mascara = almacen.traer(*capa.mascara)) {
      if (auto nueva = transformar(*mascara, std::size_t{1})) {
        cargas.push_back(Carga::PonerMascara{capa.id, almacen.insertar(std::move(*nueva))});
      }
    }
  }
  return cargas;
}

bool tamano_canvas(std::span<const std::uint8_t> b, const Lienzo& l, std::size_t bpp) {
  // The width is widened to size_t before multiplying so the product cannot wrap in 32 bits.
  return b.size() == std::size_t{l.ancho} * l.alto * bpp;
}

}  // namespace

std::vector<Carga> recortar_documento(const Lienzo& lienzo, varnel_render::AlmacenEnMemoria& almacen,
                                      const Rectangulo& r) {
  auto cargas = transformar_documento(lienzo, almacen, [&](std::span<const std::uint8_t> b, std::size_t bpp) {
    std::optional<Bytes> salida;
    if (!tamano_canvas(b, lienzo, bpp)) return salida;
    if (auto c = varnel_paint::recortar_buffer_bpp(b, lienzo.ancho, r.x0, r.y0, r.x1, r.y1, bpp)) {
      salida = std::move(*c);
    }
    return salida;
  });
  // The resize goes after every layer load, and the new size is the crop rectangle's extent.
  cargas.push_back(Carga::RedimensionarLienzo{r.x1 - r.x0, r.y1 - r.y0});
  return cargas;
}

std::vector<Carga> rotar_documento(const Lienzo& lienzo, varnel_render::AlmacenEnMemoria& almacen, bool horario) {
  auto cargas = transformar_documento(lienzo, almacen, [&](std::span<const std::uint8_t> b, std::size_t bpp) {
    std::optional<Bytes> salida;
    if (!tamano_canvas(b, lienzo, bpp)) return salida;
    auto g = horario ? varnel_paint::rotar_buffer_90_cw_bpp(b, lienzo.ancho, lienzo.alto, bpp)
                     : varnel_paint::rotar_buffer_90_ccw_bpp(b, lienzo.ancho, lienzo.alto, bpp);
    if (g) salida = std::move(*g);
    return salida;
  });
  // A quarter turn swaps the canvas width and height.
  cargas.push_back(Carga::RedimensionarLienzo{lienzo.alto, lienzo.ancho});
  return cargas;
}

std::vector<base::Uuid> capas_derivadas(const Lienzo& lienzo) {
  std::vector<base::Uuid> ids;
  for (const Capa& c : lienzo.capas) {
    if (std::holds_alternative<varnel_core::capa::OrigenCapa::Derivada>(c.origen)) ids.push_back(c.id);
  }
  return ids;
}

// Moves a selection into the coordinates of the cropped canvas and clamps it to the new size: crop
// (10,10,50,50) and selection (5,20,30,60) give (0,10,20,40); a selection outside the crop gives
// nothing.
std::optional<Rectangulo> rect_tras_recorte(const Rectangulo& sel, const Rectangulo& recorte) {
  const std::uint32_t w = recorte.x1 - recorte.x0, h = recorte.y1 - recorte.y0;
  const auto mover = [](std::uint32_t v, std::uint32_t origen, std::uint32_t limite) {
    // Coordinates left of or above the crop origin go to 0 instead of wrapping the unsigned
    // subtraction.
    return std::min(v > origen ? v - origen : 0u, limite);
  };
  const Rectangulo r{mover(sel.x0, recorte.x0, w), mover(sel.y0, recorte.y0, h), mover(sel.x1, recorte.x0, w),
                     mover(sel.y1, recorte.y0, h)};
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return std::nullopt;
  return r;
}

Rectangulo rect_rotado(const Rectangulo& sel, std::uint32_t ancho, std::uint32_t alto, bool horario) {
  const Rectangulo s = recortar_a_lienzo(sel, ancho, alto);
  // Clockwise (x, y) goes to (alto − 1 − y, x); counter-clockwise to (y, ancho − 1 − x).
  if (horario) return {alto - s.y1, s.x0, alto - s.y0, s.x1};
  // With exclusive bounds, rows [y0,y1) map clockwise to columns [alto − y1, alto − y0): alto 100
  // with rows 10 to 30 gives columns 70 to 90 in a canvas that is now alto wide.
  return {s.y0, ancho - s.x1, s.y1, ancho - s.x0};
}

// Box of every pixel with nonzero alpha, with exclusive far edges; empty or wrongly sized buffers
// give nothing.
std::optional<Rectangulo> caja_visible(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto) {
  if (ancho == 0 || alto == 0 || rgba.size() != std::size_t{ancho} * alto * 4) return std::nullopt;
  std::uint32_t x0 = ancho, y0 = alto, x1 = 0, y1 = 0;
  for (std::uint32_t y = 0; y < alto; ++y) {
    const std::uint8_t* fila = rgba.data() + std::size_t{y} * ancho * 4;
    for (std::uint32_t x = 0; x < ancho; ++x) {
      if (fila[std::size_t{x} * 4 + 3] == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x + 1);
      y0 = std::min(y0, y);
      // Rows are scanned top down, so plain assignment keeps the last row that had a visible
      // pixel.
      y1 = y + 1;
    }
  }
  // x0 can only stay above x1 when no pixel was visible.
  if (x0 >= x1) return std::nullopt;
  return Rectangulo{x0, y0, x1, y1};
}

// visibles lists the visible layer indices bottom up; indice counts hidden layers below the
// topmost visible one: visibility visible, hidden, visible, hidden gives visibles {0, 2} and
// indice 1.
PlanAplanado plan_aplanado(const Lienzo& lienzo) {
  PlanAplanado plan;
  for (std::size_t i = 0; i < lienzo.capas.size(); ++i) {
    if (lienzo.capas[i].visible) plan.visibles.push_back(i);
  }
  if (plan.visibles.empty()) return plan;
  const std::size_t tope = plan.visibles.back();
  for (std::size_t i = 0; i < tope; ++i) {
    if (!lienzo.capas[i].visible) ++plan.indice;
  }
  return plan;
}

std::pair<std::uint32_t, std::uint32_t> posicion_pegado(std::uint32_t ox, std::uint32_t oy, std::uint32_t cw,
                                                        std::uint32_t ch, std::uint32_t ancho, std::uint32_t alto) {
  // The top-left corner is clamped so the block fits on the canvas, and to 0 when the block is
  // larger: canvas 100, block 30 and ox 90 give 70.
  const std::uint32_t max_x = ancho > cw ? ancho - cw : 0;
  const std::uint32_t max_y = alto > ch ? alto - ch : 0;
  return {std::min(ox, max_x), std::min(oy, max_y)};
}

}  // namespace varnel_ops
