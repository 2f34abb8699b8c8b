// Rasterization of a text layer with the embedded Inter Regular: one glyph per
// character, left-aligned lines split at line feeds, no shaping or kerning.
#pragma once

#include <cstdint>
#include <vector>

#include "varnel_core/vector.h"

namespace varnel_ops::texto {

// The text drawn in its colour on a transparent ancho × alto straight-alpha
// RGBA8 buffer; never fails, what cannot be drawn stays transparent.
std::vector<std::uint8_t> rasterizar_texto(const varnel_core::vector::ParamsTexto& p, std::uint32_t ancho,
                                           std::uint32_t alto);

}  // namespace varnel_ops::texto
