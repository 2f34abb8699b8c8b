// The pixel side of the editor's selection and of layer masks: coverage masks
// (one byte per pixel, 0 unselected, 255 fully selected) made from rectangles,
// combined by mode, measured, inverted and drawn as an overlay, and the
// coverage-weighted clear and fill of a layer's RGBA8 pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "varnel_paint/tipos.h"

namespace varnel_ops {

using Bytes = std::vector<std::uint8_t>;
using varnel_paint::Rectangulo;
using varnel_paint::Rgba;

// How a new mask combines with the current coverage a (new mask b):
// b, max(a, b), (a (255 − b) + 127) / 255, min(a, b).
enum class ModoSeleccion : std::uint8_t { Reemplazar = 0, Sumar = 1, Restar = 2, Intersecar = 3 };

// 2 × Alt + Shift.
ModoSeleccion modo_de_teclas(bool alt, bool shift);
// "", " (+)", " (−)", " (∩)".
std::string_view sufijo_modo(ModoSeleccion modo);

// The rectangle with x1 clamped to the width and y1 to the height; x0 and y0 are
// clamped too, which keeps an unusable rectangle unusable.
Rectangulo recortar_a_lienzo(const Rectangulo& r, std::uint32_t ancho, std::uint32_t alto);
// x0 < min(x1, ancho) and y0 < min(y1, alto).
bool rect_usable(const Rectangulo& r, std::uint32_t ancho, std::uint32_t alto);

// ancho × alto zeros with 255 in rows y0..min(alto, y1) and columns x0..min(ancho, x1).
Bytes mascara_de_rect(const Rectangulo& r, std::uint32_t ancho, std::uint32_t alto);

// The combination of the current coverage (absent: all zero) with the new mask;
// Reemplazar returns the new mask itself.
Bytes combinar_seleccion(std::optional<Bytes> actual, Bytes nueva, ModoSeleccion modo, std::uint32_t ancho,
                         std::uint32_t alto);

// The bounding box over rows 0..alto and columns 0..ancho of the non-zero bytes
// (absent when there is none) and the count of non-zero bytes of the whole mask.
struct Medida {
  std::optional<Rectangulo> caja;
  std::size_t cuenta = 0;
  bool operator==(const Medida&) const = default;
};
Medida medir_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho, std::uint32_t alto);

// 255 − m for every byte.
Bytes invertir_mascara(std::span<const std::uint8_t> mascara);

// The selection overlay: RGBA 40, 180, 255, 90 where coverage ≥ 128, transparent elsewhere.
Bytes overlay_de_mascara(std::span<const std::uint8_t> mascara);

// A copy of the RGBA8 buffer with the covered pixels cleared (coverage 255: alpha 0;
// m: alpha × (255 − m) / 255, truncated), and how many pixels changed.
std::pair<Bytes, std::size_t> limpiar_por_cobertura(std::span<const std::uint8_t> rgba,
                                                    std::span<const std::uint8_t> cobertura);
// A copy with the colour mixed in by coverage: (m c + (255 − m) v) / 255 per
// channel, alpha included; coverage 255 writes the colour. Also the changed count.
std::pair<Bytes, std::size_t> rellenar_por_cobertura(std::span<const std::uint8_t> rgba,
                                                     std::span<const std::uint8_t> cobertura, Rgba color);

// "#RRGGBB" in upper-case hexadecimal, or "gris" without a colour.
std::string etiqueta_color_activo(const std::optional<Rgba>& color);

// A copy of the RGBA8 content with alpha := mask × alpha / 255, truncated.
Bytes aplicar_mascara_a_alfa(std::span<const std::uint8_t> rgba, std::span<const std::uint8_t> mascara);

}  // namespace varnel_ops
