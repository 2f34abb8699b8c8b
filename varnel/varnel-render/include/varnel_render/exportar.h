// Raster export: the whole document composed on the CPU and written as PNG,
// JPEG or WebP through the safe file writer.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "varnel_core/lienzo.h"
#include "varnel_render/codificar.h"
#include "varnel_render/compositor.h"
#include "varnel_render/error.h"
#include "varnel_render/fuente.h"

namespace varnel_render {

// Io when the file could not be created or put in place, Imagen when the
// encoder or a write failed.
Error error_de_escritura(const ErrorEscritura& error);

// formato: 0 PNG, 1 JPEG, any other WebP; calidad is the JPEG quality (0 → 1,
// above 100 → 100). The composite goes into `imagen`, whose bytes are reused
// when they are already the canvas size, so repeated exports fault in no fresh
// canvas-sized memory. A composition error touches no file; on any failure an
// existing file at ruta is left as it was.
template <FuenteBuffers F>
std::expected<void, Error> exportar_en(const varnel_core::lienzo::Lienzo& lienzo, const F& fuente,
                                       const std::filesystem::path& ruta, std::uint8_t formato, std::uint8_t calidad,
                                       ImagenRgba8& imagen) {
  if (auto r = componer_en(lienzo, fuente, imagen); !r) return std::unexpected(r.error());
  if (auto r = escribir_imagen(ruta, imagen.bytes, imagen.ancho, imagen.alto, formato, calidad); !r)
    return std::unexpected(error_de_escritura(r.error()));
  return {};
}

// As exportar_en into a new image; returns the composed image.
template <FuenteBuffers F>
std::expected<ImagenRgba8, Error> exportar(const varnel_core::lienzo::Lienzo& lienzo, const F& fuente,
                                           const std::filesystem::path& ruta, std::uint8_t formato, std::uint8_t calidad) {
  ImagenRgba8 imagen;
  if (auto r = exportar_en(lienzo, fuente, ruta, formato, calidad, imagen); !r) return std::unexpected(r.error());
  return imagen;
}

}  // namespace varnel_render
