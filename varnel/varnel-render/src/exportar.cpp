/*
 * Maps write failures: creation failures become Io errors, others Imagen errors.
 */
#include "varnel_render/exportar.h"

namespace varnel_render {

Error error_de_escritura(const ErrorEscritura& error) {
  if (error.al_crear) return Error::Io{error.mensaje};
  return Error::Imagen{error.mensaje};
}

}  // namespace varnel_render
