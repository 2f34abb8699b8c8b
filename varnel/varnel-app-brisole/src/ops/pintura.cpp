/*
 * Painting operations on the active layer: brush, clone and heal, bucket fill, gradient, and
 * moving the selected pixels. Each one gets a working copy of the layer's pixels through objetivo,
 * or of its mask when mask editing is on and the operation accepts masks. It changes that copy
 * with the varnel_paint and varnel_ops helpers, clipped to the selection rectangle, and passes it
 * to confirmar. confirmar stores the buffer, sends a ReemplazarContenido or PonerMascara command,
 * marks downstream layers stale for content changes and recomposes. Only the brush takes the
 * stored buffer instead of copying it and records a dirty box, so the store re-hashes only the
 * touched rows and a local change is recorded.
 */
#include "varnel/ops/pintura.h"

#include <algorithm>
#include <optional>

#include "comun.h"
#include "varnel/ops/seleccion.h"
#include "varnel_paint/mascara.h"
#include "varnel_paint/pintura.h"

namespace varnel::ops::pintura {

namespace {

using comun::Bytes;
using comun::Capa;
using comun::Carga;
using comun::numero;
using comun::t;

// Fallback colour for the brush, the fills and the gradient when no active colour is set: opaque
// mid grey.
constexpr model::Rgba kGris{128, 128, 128, 255};

// The working copy of the active layer's pixels, or of its mask in mask-editing mode.
struct Objetivo {
  // The layer that the command in confirmar addresses, whether the buffer holds its content or its
  // mask.
  base::Uuid id;
  // Hash of the version that was copied. confirmar treats an equal new hash as "nothing changed",
  // and insertar_desde uses it as the base to compare against.
  base::Hash32 previo{};
  Bytes buffer;
  // Chooses PonerMascara over ReemplazarContenido in confirmar. Mask changes skip stale
  // propagation.
  bool mascara = false;
  // Where the operation may have changed pixels, when it knows: only those
  // rows are hashed again and only those tiles compared.
  std::optional<varnel_tiles::Rect> sucio;
};

// The buffer to paint on. With `tomar`, a buffer the store also keeps as tiles is
// taken out of memory instead of copied (the old version stays readable from its
// tiles), which spares a canvas-sized allocation per stroke segment; the caller
// must hand it back through `confirmar`.
std::optional<Bytes> copia_de(Model& m, const base::Hash32& hash, bool tomar) {
  // extract removes the map entry and moves its bytes out, so no copy is made. When the hash is
  // not materialised, the node is empty and the code falls through to a copy.
  if (tomar && m.almacen.mosaicos.contains(hash)) {
    if (auto nodo = m.almacen.materializados.extract(hash)) return std::move(nodo.mapped());
  }
  // Copy path: nothing when the store cannot produce the hash, and no status text is set.
  auto b = m.almacen.traer(hash);
  if (!b) return std::nullopt;
  return Bytes(b->begin(), b->end());
}

// The mask is chosen only when the caller accepts masks, mask editing is on and the layer has a
// mask. Otherwise the layer must be flat. A missing active layer or an unreadable buffer gives
// nothing silently. A derived layer also gives nothing, but leaves a status text.
std::optional<Objetivo> objetivo(Model& m, bool admite_mascara, bool tomar = false) {
  Capa* capa = comun::activa(m);
  if (capa == nullptr) return std::nullopt;
  // The mask test comes before the flatness test, so in mask mode the mask of a derived layer can
  // still be painted.
  if (admite_mascara && m.editando_mascara && capa->mascara) {
    auto b = copia_de(m, *capa->mascara, tomar);
    if (!b) return std::nullopt;
    return Objetivo{capa->id, *capa->mascara, std::move(*b), true, std::nullopt};
  }
  if (!comun::es_plana(*capa)) {
    m.estado = t("varnel-layer-derived");
    return std::nullopt;
  }
  auto b = copia_de(m, capa->contenido, tomar);
  if (!b) return std::nullopt;
  return Objetivo{capa->id, capa->contenido, std::move(*b), false, std::nullopt};
}

// Stores the copy and sends its command; false when nothing changed.
bool confirmar(Model& m, Objetivo o, bool contra_previo) {
  // Three ways to store: a plain insert when the old version is not compared (bucket colour fill,
  // pixel move), insertar_desde limited to the dirty box when one is known (brush), else
  // insertar_desde over the whole buffer.
  const base::Hash32 hash = !contra_previo ? m.almacen.insertar(std::move(o.buffer))
                            : o.sucio     ? m.almacen.insertar_desde(o.previo, std::move(o.buffer), *o.sucio)
                                          : m.almacen.insertar_desde(o.previo, std::move(o.buffer));
  // An unchanged hash sends no command and does not recompose, so an edit with no effect leaves no
  // history entry.
  if (hash == o.previo) return false;
  if (o.mascara) {
    comun::mandar(m, Carga::PonerMascara{o.id, hash});
  } else {
    comun::mandar(m, Carga::ReemplazarContenido{o.id, hash});
    // Only content changes reach downstream layers. A mask change does not call propagar_stale
    // here.
    comun::propagar_stale(m, o.id);
  }
  // Only the brush sets sucio, so only brush strokes leave a cambio_local with the layer, the
  // previous hash, the mask flag and the dirty box.
  if (contra_previo && o.sucio) {
    m.cambio_local = model::CambioLocal{o.id, o.previo, o.mascara, o.sucio->x0, o.sucio->y0, o.sucio->x1, o.sucio->y1};
  }
  comun::aplicar_y_recomponer(m);
  return true;
}

// The selection rectangle, or nothing when there is no selection, as the clip every paint helper
// here receives.
varnel_paint::Recorte recorte(const Model& m) { return comun::rect(m); }

// The box a dab or segment of radius `radio` can touch, one pixel wider for
// the soft edge, clipped to the canvas; 64-bit so far-off points cannot wrap.
varnel_tiles::Rect caja_segmento(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                                 std::int64_t radio, std::uint32_t w, std::uint32_t h) {
  // The radius is floored at 0, then one pixel is added for the soft edge. Example: ax=10, bx=30,
  // radio=5 on a 100-wide canvas gives r=6, x0=4 and x1=37 (exclusive). A point at -50 clamps to
  // 0.
  const std::int64_t r = std::max<std::int64_t>(radio, 0) + 1;
  const auto fijar = [](std::int64_t v, std::uint32_t lim) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, lim));
  };
  // The upper bounds are exclusive, hence the extra +1 after adding r.
  return {fijar(std::min(ax, bx) - r, w), fijar(std::min(ay, by) - r, h), fijar(std::max(ax, bx) + r + 1, w),
          fijar(std::max(ay, by) + r + 1, h)};
}

// Grows a by b. An empty b leaves a unchanged but makes sure a exists, so confirmar still takes
// the dirty-box path. An empty a is replaced. Example: {4,4,37,20} joined with {30,0,50,10} gives
// {4,0,50,20}.
void unir(std::optional<varnel_tiles::Rect>& a, const varnel_tiles::Rect& b) {
  if (b.x0 >= b.x1 || b.y0 >= b.y1) {
    if (!a) a = varnel_tiles::Rect{};
    return;
  }
  if (!a || a->x0 >= a->x1 || a->y0 >= a->y1) {
    a = b;
    return;
  }
  a = varnel_tiles::Rect{std::min(a->x0, b.x0), std::min(a->y0, b.y0), std::max(a->x1, b.x1),
                         std::max(a->y1, b.y1)};
}

// Takes the buffer out of the store (tomar), applies one dab or one segment per symmetry axis,
// each mirrored with punto_espejado, and always passes the buffer back through confirmar. No early
// return may be added between the two calls.
bool pincel(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool segmento,
            std::int32_t radio, bool borrar, float dureza, std::uint8_t simetria) {
  auto o = objetivo(m, true, true);
  if (!o) return false;
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  const model::Rgba color = m.color.value_or(kGris);
  // On a mask, erasing writes 0 and painting writes the current mask grey. On pixels, the colour
  // and the borrar flag go to the helper.
  const std::uint8_t valor = borrar ? 0 : m.gris_mascara;
  const auto clip = recorte(m);
  for (const auto& eje : varnel_ops::ejes_simetria(simetria)) {
    const auto [ax, ay] = varnel_ops::punto_espejado(x0, y0, eje, w, h);
    const auto [bx, by] = varnel_ops::punto_espejado(x1, y1, eje, w, h);
    // Each mirrored box is joined before painting. A single dab uses its own point as both ends,
    // so the box covers only that point and its radius.
    unir(o->sucio, segmento ? caja_segmento(ax, ay, bx, by, radio, w, h) : caja_segmento(ax, ay, ax, ay, radio, w, h));
    if (o->mascara) {
      if (segmento) {
        (void)varnel_paint::trazar_linea_mascara(o->buffer, w, h, ax, ay, bx, by, radio, valor, dureza, clip);
      } else {
        (void)varnel_paint::estampar_disco_mascara(o->buffer, w, h, ax, ay, radio, valor, dureza, clip);
      }
    } else if (segmento) {
      (void)varnel_paint::trazar_linea_pincel(o->buffer, w, h, ax, ay, bx, by, radio, color, borrar, dureza, clip);
    } else {
      (void)varnel_paint::estampar_disco(o->buffer, w, h, ax, ay, radio, color, borrar, dureza, clip);
    }
  }
  return confirmar(m, std::move(*o), true);
}

// Clone and heal never edit a mask and work on a copy rather than a taken buffer. No dirty box is
// kept, so confirmar compares the whole buffer.
bool clon(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool segmento,
          std::int32_t dx, std::int32_t dy, std::int32_t radio, float dureza, bool sanar) {
  auto o = objetivo(m, false);
  if (!o) return false;
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  // A snapshot of the pixels before the stamp. The source offset by dx, dy is read from it, so the
  // stamp never reads pixels it has just written.
  const Bytes fuente = o->buffer;
  if (segmento) {
    varnel_ops::trazar_segmento_clon(o->buffer, fuente, w, h, x0, y0, x1, y1, dx, dy, radio, dureza, recorte(m), sanar);
  } else if (sanar) {
    varnel_ops::estampar_sanar(o->buffer, fuente, w, h, x0, y0, dx, dy, radio, dureza, recorte(m));
  } else {
    varnel_ops::estampar_clon(o->buffer, fuente, w, h, x0, y0, dx, dy, radio, dureza, recorte(m));
  }
  return confirmar(m, std::move(*o), true);
}

}  // namespace

std::vector<std::pair<bool, bool>> ejes_simetria(std::uint8_t simetria) { return varnel_ops::ejes_simetria(simetria); }

// A dab is a segment from a point to itself with segmento false. The wrappers below differ only in
// which flags they pass.
bool pincel_punto_en_capa(Model& m, std::int32_t x, std::int32_t y, std::int32_t radio, bool borrar, float dureza,
                          std::uint8_t simetria) {
  return pincel(m, x, y, x, y, false, radio, borrar, dureza, simetria);
}

bool pincel_segmento_en_capa(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                             std::int32_t radio, bool borrar, float dureza, std::uint8_t simetria) {
  return pincel(m, x0, y0, x1, y1, true, radio, borrar, dureza, simetria);
}

bool clonar_punto_en_capa(Model& m, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                          std::int32_t radio, float dureza) {
  return clon(m, x, y, x, y, false, dx, dy, radio, dureza, false);
}

bool clonar_segmento_en_capa(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                             std::int32_t dx, std::int32_t dy, std::int32_t radio, float dureza) {
  return clon(m, x0, y0, x1, y1, true, dx, dy, radio, dureza, false);
}

// Healing goes through the same clon path as cloning, with sanar set.
bool sanar_punto_en_capa(Model& m, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                         std::int32_t radio, float dureza) {
  return clon(m, x, y, x, y, false, dx, dy, radio, dureza, true);
}

bool sanar_segmento_en_capa(Model& m, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            std::int32_t dx, std::int32_t dy, std::int32_t radio, float dureza) {
  return clon(m, x0, y0, x1, y1, true, dx, dy, radio, dureza, true);
}

// The active-layer id and the seed position are checked before the layer is looked up, so each
// failure gets its own status text.
bool rellenar_flood_en_capa(Model& m, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return false;
  }
  if (x >= w || y >= h) {
    m.estado = t("varnel-bucket-outside-canvas");
    return false;
  }
  Capa* capa = comun::activa(m);
  if (capa == nullptr) return false;
  // Mask branch: fills with the mask grey at tolerance 32 and compares against the previous
  // version, unlike the colour fill below.
  if (m.editando_mascara && capa->mascara) {
    auto o = objetivo(m, true);
    // When there is no target, an empty result is built, so the single check below reports
    // "nothing filled" both for that case and for an error or empty fill.
    auto lleno = o ? varnel_paint::flood_fill_mascara(o->buffer, w, h, x, y, m.gris_mascara, 32, recorte(m))
                   : varnel_paint::Resultado<std::optional<Bytes>>(std::nullopt);
    if (!o || !lleno || !*lleno) {
      m.estado = t("varnel-bucket-mask-nothing");
      return false;
    }
    o->buffer = std::move(**lleno);
    const std::uint8_t gris = m.gris_mascara;
    if (!confirmar(m, std::move(*o), true)) return false;
    // Example status: "balde máscara @ (10, 20) → 200".
    m.estado = "balde máscara @ (" + numero(x) + ", " + numero(y) + ") → " + numero(gris);
    return true;
  }
  auto o = objetivo(m, false);
  if (!o) return false;
  const model::Rgba color = m.color.value_or(kGris);
  auto lleno = varnel_paint::flood_fill(o->buffer, w, h, x, y, color, 32, recorte(m));
  if (!lleno || !*lleno) {
    m.estado = t("varnel-bucket-nothing");
    return false;
  }
  o->buffer = std::move(**lleno);
  // The colour fill stores the whole buffer with a plain insert, without comparing against the
  // previous version.
  if (!confirmar(m, std::move(*o), false)) return false;
  m.estado = "balde @ (" + numero(x) + ", " + numero(y) + ") " + varnel_ops::etiqueta_color_activo(color);
  return true;
}

// Accepts masks. The mask gets a grey gradient, the layer a colour gradient. A helper failure
// returns false without a status text.
bool rellenar_gradiente_en_capa(Model& m, float x0, float y0, float x1, float y1) {
  auto o = objetivo(m, true);
  if (!o) return false;
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  auto r = o->mascara ? varnel_paint::rellenar_gradiente_mascara(o->buffer, w, h, x0, y0, x1, y1, m.gris_mascara, recorte(m))
                      : varnel_paint::rellenar_gradiente(o->buffer, w, h, x0, y0, x1, y1, m.color.value_or(kGris), recorte(m));
  if (!r) return false;
  o->buffer = std::move(*r);
  return confirmar(m, std::move(*o), true);
}

// Checks run in order: a selection, an active layer, a usable rectangle, a flat target, a coverage
// mask. The buffer is split by coverage into the selected part and the rest, and the selected part
// is blended over the rest at dx, dy.
bool mover_pixeles_seleccion(Model& m, std::int32_t dx, std::int32_t dy) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (!m.seleccion) {
    m.estado = t("varnel-no-sel-drag");
    return false;
  }
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return false;
  }
  if (!varnel_ops::rect_usable(*comun::rect(m), w, h)) {
    m.estado = t("varnel-sel-outside-canvas");
    return false;
  }
  auto o = objetivo(m, false);
  if (!o) return false;
  auto cobertura = seleccion::cobertura_seleccion(m);
  if (!cobertura) return false;
  auto [corte, resto] = varnel_ops::separar_por_cobertura(o->buffer, *cobertura);
  auto movido = varnel_paint::blit_alpha_sobre(resto, w, h, corte, w, h, dx, dy);
  if (!movido) return false;
  o->buffer = std::move(*movido);
  // When confirmar sees no change, for example with dx = dy = 0, the status says so and the
  // selection is not moved.
  if (!confirmar(m, std::move(*o), false)) {
    m.estado = t("varnel-move-no-effect");
    return false;
  }
  // The selection moves with its pixels, feather included.
  const bool habia_mascara = m.seleccion_mascara.has_value();
  // The coverage is translated and its box taken. If nothing of it stays on the canvas, the whole
  // selection is cleared.
  auto trasladada = varnel_paint::trasladar_mascara(*cobertura, w, h, dx, dy);
  const auto caja = trasladada ? varnel_ops::bbox_de_mascara(*trasladada, w, h) : std::nullopt;
  if (!caja) {
    m.seleccion.reset();
    m.seleccion_mascara.reset();
    m.overlay_seleccion.reset();
  } else {
    m.seleccion = model::RectSeleccion{caja->x0, caja->y0, caja->x1, caja->y1};
    if (habia_mascara) {
      m.seleccion_mascara = m.almacen.insertar(std::move(*trasladada));
      seleccion::sincronizar_overlay_seleccion(m);
    } else {
      m.seleccion_mascara.reset();
      m.overlay_seleccion.reset();
    }
  }
  // The sign as a char: with a string GCC 12 at -O2 wrongly sees operator+ copy up to PTRDIFF_MAX bytes (-Wrestrict).
  const auto con_signo = [](std::int32_t v) { return (v < 0 ? '-' : '+') + numero(v < 0 ? -std::int64_t{v} : v); };
  // Example: dx=-3, dy=5 gives "movida selección (-3, +5)". The negation is done in 64 bits, so
  // INT32_MIN does not overflow.
  m.estado = "movida selección (" + con_signo(dx) + ", " + con_signo(dy) + ")";
  return true;
}

std::optional<RectI32> expandir_rect(const RectI32& r, std::int32_t n, std::uint32_t ancho, std::uint32_t alto) {
  return varnel_ops::expandir_rect(r, n, ancho, alto);
}

}  // namespace varnel::ops::pintura
