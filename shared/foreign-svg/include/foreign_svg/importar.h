// SVG import: an SVG drawing read through our own hardened normaliser (no DTD,
// no entities, no outside references, bounded depth and size) and walked into
// scene nodes of vector paths in canvas coordinates, groups and blur effects.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "foreign_svg/importado.h"

namespace foreign_svg {

// The drawing could not be read; motivo is the reader's reason.
struct Error {
  std::string motivo;
  bool operator==(const Error&) const = default;
  // "svg inválido: " and the reason.
  std::string texto() const;
};

// Reads an SVG document. Text is not imported: the import loads no fonts.
std::expected<SvgImportado, Error> importar_svg(std::string_view bytes);

}  // namespace foreign_svg
