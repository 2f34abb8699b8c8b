/*
 * Turns the PSD and SVG job results into the one TrabajoTerminado message, moving the error flag,
 * the text and the toast id across unchanged.
 */
#include "varnel/trabajos.h"

namespace varnel {

model::Msg mensaje_de(foreign_psd::export_::TrabajoTerminado r) {
  return model::Msg::TrabajoTerminado{r.error, std::move(r.texto), r.toast};
}

model::Msg mensaje_de(foreign_svg::TrabajoTerminado r) {
  return model::Msg::TrabajoTerminado{r.error, std::move(r.texto), r.toast};
}

}  // namespace varnel
