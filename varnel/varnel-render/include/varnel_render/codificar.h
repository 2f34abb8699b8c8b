// Encoding a composed RGBA8 image as PNG, JPEG or WebP into a file written
// safely (varnel_render/escritura.h). The codec libraries stay inside the
// implementation.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "varnel_render/escritura.h"

namespace varnel_render {

enum class FormatoImagen : std::uint8_t { Png, Jpeg, Webp };

// 0 is PNG, 1 JPEG, every other value WebP.
FormatoImagen formato_imagen(std::uint8_t formato);
// The JPEG quality actually used: 1 for 0, else at most 100.
int calidad_jpeg(std::uint8_t calidad);

// PNG: RGBA8, fast compression, adaptive filtering. JPEG: RGB8 with the alpha
// dropped (colours kept as stored, not matted). WebP: lossless RGBA8 that
// keeps the colour of transparent pixels. `al_crear` in the error: the file
// could not be created or put in place; otherwise the encoder or a write failed.
std::expected<void, ErrorEscritura> escribir_imagen(const std::filesystem::path& ruta, std::span<const std::uint8_t> rgba,
                                                    std::uint32_t ancho, std::uint32_t alto, std::uint8_t formato,
                                                    std::uint8_t calidad);

}  // namespace varnel_render
