// Canvas geometry over a whole document: the crop and the quarter turn of
// every layer's content and mask as the commands that carry them, the rules
// that move a selection rectangle with the canvas, the tight box of the
// visible pixels, the place a flattened layer takes and where a clip is pasted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/uuid.h"
#include "varnel_core/comando.h"
#include "varnel_core/lienzo.h"
#include "varnel_ops/seleccion.h"
#include "varnel_render/almacen.h"

namespace varnel_ops {

using varnel_core::comando::Carga;

// Crops every layer's content and mask held in the store to the rectangle
// (x0 < x1 ≤ ancho, y0 < y1 ≤ alto), stores the new buffers, and returns the
// commands in order: per layer bottom to top its ReemplazarContenido, then its
// PonerMascara, then RedimensionarLienzo. Masks of layers without content in the
// store (groups, adjustments) are cropped too, so they keep the canvas size.
// Buffers that are not canvas-sized are left alone.
std::vector<Carga> recortar_documento(const varnel_core::lienzo::Lienzo& lienzo,
                                      varnel_render::AlmacenEnMemoria& almacen, const Rectangulo& r);
// The same for a quarter turn, clockwise or not; the canvas becomes alto × ancho.
std::vector<Carga> rotar_documento(const varnel_core::lienzo::Lienzo& lienzo,
                                   varnel_render::AlmacenEnMemoria& almacen, bool horario);

// The ids of the derived layers (not composite), bottom to top.
std::vector<base::Uuid> capas_derivadas(const varnel_core::lienzo::Lienzo& lienzo);

// A selection rectangle moved into the canvas cropped to `recorte`: corners less
// the crop's origin (floored at 0), clamped to the new size; absent when empty.
std::optional<Rectangulo> rect_tras_recorte(const Rectangulo& sel, const Rectangulo& recorte);
// A selection rectangle turned with an ancho × alto canvas.
Rectangulo rect_rotado(const Rectangulo& sel, std::uint32_t ancho, std::uint32_t alto, bool horario);

// The box of the pixels with non-zero alpha; absent when none, or when the
// buffer is not ancho × alto × 4 bytes.
std::optional<Rectangulo> caja_visible(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto);

// Flattening: the indices, bottom to top, of the layers whose own visibility is
// on, and where the flattened layer goes once they are removed: the number of
// hidden layers below the topmost visible one.
struct PlanAplanado {
  std::vector<std::size_t> visibles;
  std::size_t indice = 0;
  bool operator==(const PlanAplanado&) const = default;
};
PlanAplanado plan_aplanado(const varnel_core::lienzo::Lienzo& lienzo);

// Where a clip of cw × ch from (ox, oy) lands on an ancho × alto canvas:
// moved back so that it stays on the canvas when it fits, else at 0.
std::pair<std::uint32_t, std::uint32_t> posicion_pegado(std::uint32_t ox, std::uint32_t oy, std::uint32_t cw,
                                                        std::uint32_t ch, std::uint32_t ancho, std::uint32_t alto);

}  // namespace varnel_ops
