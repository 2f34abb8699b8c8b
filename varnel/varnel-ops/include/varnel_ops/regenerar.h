// Regeneration of derived and composite layers: the walk over the document in
// dependency order that recomputes every stale layer, stores its pixels and
// marks it fresh, and the record an AI transformation keeps inside its layer.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/blake3.h"
#include "base/uuid.h"
#include "pixel_dulsa_core/pixel_dulsa_core.h"
#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"
#include "varnel_ops/error.h"
#include "varnel_ops/pixeles.h"
#include "varnel_render/almacen.h"

namespace varnel_ops {

using varnel_core::capa::Capa;
using varnel_core::lienzo::Lienzo;
using varnel_render::AlmacenEnMemoria;

// Recomputes every stale derived or composite layer, sources first (a layer
// made from a group after the stale layers inside the group); returns
// copies of the regenerated layers in that order. The first error stops the
// walk: layers regenerated before it keep their new content and mark.
std::expected<std::vector<Capa>, Error> regenerar_stale_con_ia(Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                               pixel_dulsa_core::Proveedor& proveedor);
// The same walk without a provider: layers with an AI transformation stay stale.
std::expected<std::vector<Capa>, Error> regenerar_stale(Lienzo& lienzo, AlmacenEnMemoria& almacen);

// The pixels a layer hands to the layers derived or composed from it: its
// stored content; for a group, the layers inside it composed as the group
// composes them, without the group's own opacity, mask, blend mode or
// visibility (a group holds no content of its own).
std::expected<Bytes, Error> pixeles_de_madre(const Lienzo& lienzo, AlmacenEnMemoria& almacen, const base::Uuid& id);

// The recomputed pixels of a stale composite layer; nothing for an absent,
// non-composite or fresh layer.
std::expected<std::optional<Bytes>, Error> recalcular_compuesta(const Lienzo& lienzo, AlmacenEnMemoria& almacen,
                                                                const base::Uuid& id);

TransformacionPixel transformacion_ia(std::string modelo, const pixel_dulsa_core::OpPixel& op);
TransformacionPixel transformacion_ia_atestada(std::string modelo, const pixel_dulsa_core::OpPixel& op,
                                               const base::Hash32& atestacion);
// The operation's text worth keeping beside it: Segmentar and Inpaint their
// prompt, Restyle its style, Generar its prompt; none otherwise.
std::optional<std::string> prompt_de_op(const pixel_dulsa_core::OpPixel& op);
std::expected<pixel_dulsa_core::OpPixel, Error> op_pixel_desde_params(std::span<const std::uint8_t> params);

}  // namespace varnel_ops
