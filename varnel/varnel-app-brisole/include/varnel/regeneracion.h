// Regeneration of stale derived and composite layers, in dependency order, as
// the after-change pipeline needs it: what was regenerated is reported even
// when a later layer fails, so that it can be logged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pixel_dulsa_core/pixel_dulsa_core.h"
#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/almacen.h"

namespace varnel::regeneracion {

struct Resultado {
  // Copies of the layers regenerated, in order, with their new content and fresh origin.
  std::vector<varnel_core::capa::Capa> regeneradas;
  // Set when a layer failed: it and the layers after it stay stale.
  std::optional<std::string> error;
};

// Regenerates every stale layer of the document in place (AI layers stay stale
// without a provider); a failure stops the run but keeps what was regenerated
// before it, reported with the error.
Resultado regenerar_stale_con_ia(varnel_core::lienzo::Lienzo& lienzo, varnel_render::AlmacenEnMemoria& almacen,
                                 pixel_dulsa_core::Proveedor* proveedor);

}  // namespace varnel::regeneracion
