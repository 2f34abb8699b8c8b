// Raster import: PNG, JPEG, WebP, BMP, GIF, ICO, QOI, TGA and TIFF decoded to
// straight-alpha RGBA8, the format told by the file's first bytes (the
// extension only when the bytes say nothing). Every reader checks the pixel
// count against a cap before allocating, so a small file cannot ask for gigabytes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "varnel_render/compositor.h"

namespace varnel_render {

enum class FormatoRaster : std::uint8_t { Png, Jpeg, Webp, Bmp, Gif, Ico, Qoi, Tga, Tiff };

struct LimitesRaster {
  // Width × height above this is refused before any pixel is allocated (1 GiB of RGBA8).
  std::uint64_t pixeles_maximos = std::uint64_t{1} << 28;
};

struct ErrorRaster {
  enum class Tipo : std::uint8_t { FormatoDesconocido, Demasiado, Corrupto };
  Tipo tipo = Tipo::Corrupto;
  std::string detalle;
  // "formato de imagen desconocido", "imagen demasiado grande (W×H)" or "imagen corrupta: …".
  std::string texto() const;
  bool operator==(const ErrorRaster&) const = default;
};

// The format the first bytes announce; TGA has no signature and is never found here.
std::optional<FormatoRaster> detectar_formato(std::span<const std::uint8_t> bytes);
// The format an extension names (without the dot, any case): png, jpg, jpeg, webp, bmp, gif, ico, qoi, tga, tif, tiff.
std::optional<FormatoRaster> formato_por_extension(std::string_view extension);

// Decodes by content; `extension` decides only when the content is not recognised.
std::expected<ImagenRgba8, ErrorRaster> decodificar_imagen(std::span<const std::uint8_t> bytes,
                                                           std::string_view extension = {},
                                                           const LimitesRaster& limites = {});
// One reader each; they do not look at the signature first.
std::expected<ImagenRgba8, ErrorRaster> decodificar_como(FormatoRaster formato, std::span<const std::uint8_t> bytes,
                                                         const LimitesRaster& limites = {});

}  // namespace varnel_render
