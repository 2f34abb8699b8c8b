// The import without std::expected, shared by importar_svg and the fuzzing
// build (whose compiler cannot build std::expected). Internal to foreign_svg.
#pragma once

#include <string>
#include <string_view>

#include "foreign_svg/importado.h"

namespace foreign_svg {

// Reads an SVG document into out; false with the reason in motivo.
bool importar_a(std::string_view bytes, SvgImportado& out, std::string& motivo);

}  // namespace foreign_svg
