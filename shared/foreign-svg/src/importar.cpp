/*
 * Runs importar_a on the bytes, wrapping a false result's reason in an Error, else returning the
 * filled SvgImportado.
 */
#include "foreign_svg/importar.h"

#include "recorrer.h"

namespace foreign_svg {

std::string Error::texto() const { return "svg inválido: " + motivo; }

std::expected<SvgImportado, Error> importar_svg(std::string_view bytes) {
  SvgImportado r;
  std::string motivo;
  if (!importar_a(bytes, r, motivo)) return std::unexpected(Error{std::move(motivo)});
  return r;
}

}  // namespace foreign_svg
