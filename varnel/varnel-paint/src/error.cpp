/*
 * Turns each error kind into a human-readable Spanish message; only the short-buffer kind carries
 * numbers, the expected and actual byte counts.
 */
#include "varnel_paint/tipos.h"

namespace varnel_paint {

std::string Error::texto() const {
  switch (tipo) {
    case Tipo::LargoCorto:
      return "buffer más corto que sus dimensiones: se esperaban " + std::to_string(esperado) +
             " bytes y hay " + std::to_string(real);
    case Tipo::RectanguloFuera:
      return "rectángulo invertido o fuera del buffer";
    case Tipo::TamanoExcesivo:
      return "dimensiones demasiado grandes";
  }
  // Reached only for a tipo value outside the three listed kinds.
  return "error de pintura";
}

}  // namespace varnel_paint
