/*
 * Selection and layer-mask operations. A selection is m.seleccion, its bounding rectangle, and may
 * also have m.seleccion_mascara, the store hash of a one-byte-per-pixel coverage mask, plus
 * m.overlay_seleccion, an image drawn from that mask. guardar_mascara and sin_seleccion set and
 * clear the three together. cobertura_seleccion turns either form into a canvas-sized mask, which
 * lasso, wand, invert, feather and grow/shrink combine or transform before storing through
 * guardar_mascara. Layer edits (clear or fill the selection, add, invert, remove or apply a mask,
 * rotate, flatten) send commands through comun::mandar and then run aplicar_y_recomponer.
 */
#include "varnel/ops/seleccion.h"

#include <algorithm>

#include "comun.h"
#include "varnel_ops/geometria.h"
#include "varnel_paint/mascara.h"
#include "varnel_paint/pintura.h"
#include "varnel_render/compositor.h"

namespace varnel::ops::seleccion {

namespace {

using comun::Bytes;
using comun::Capa;
using comun::Carga;
using comun::numero;
using comun::t;

// The width is widened to size_t before multiplying, so a 70000×70000 canvas (4.9e9 pixels) does
// not wrap in 32 bits.
std::size_t pixeles(const Model& m) { return std::size_t{m.lienzo.ancho} * m.lienzo.alto; }

// Clears all three selection fields together, so no overlay or mask outlives its rectangle.
void sin_seleccion(Model& m) {
  m.seleccion.reset();
  m.seleccion_mascara.reset();
  m.overlay_seleccion.reset();
}

// Stores a non-empty mask as the mask selection with its box; false for an
// empty mask or a zero-sized canvas.
bool guardar_mascara(Model& m, Bytes mascara, std::size_t* cuenta) {
  // The count is written only on success. The rectangle becomes the measured box of the non-zero
  // pixels, and the overlay is rebuilt from the stored mask.
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  const varnel_ops::Medida medida = varnel_ops::medir_mascara(mascara, w, h);
  if (w == 0 || h == 0 || medida.cuenta == 0 || !medida.caja) return false;
  *cuenta = medida.cuenta;
  m.seleccion_mascara = m.almacen.insertar(std::move(mascara));
  m.seleccion = model::RectSeleccion{medida.caja->x0, medida.caja->y0, medida.caja->x1, medida.caja->y1};
  sincronizar_overlay_seleccion(m);
  return true;
}

enum class Accion { Limpiar, Rellenar };

// Two branches: a mask selection edits per pixel by coverage and reports the changed-pixel count;
// a rectangle selection edits the rectangle clipped to the canvas and reports its size. Both end
// in one insert and a comparison of hashes.
bool editar_seleccion(Model& m, Accion accion) {
  const std::string etiqueta = t(accion == Accion::Limpiar ? "varnel-sel-cleaned" : "varnel-sel-filled");
  const std::string sin_cambio = accion == Accion::Limpiar ? t("varnel-sel-already-transparent")
                                                           : std::string("selección ya tenía ese color, sin cambio");
  const model::Rgba color = m.color.value_or(model::Rgba{128, 128, 128, 255});
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  Bytes nuevo;
  std::string exito;
  const Capa* capa = nullptr;
  if (m.seleccion_mascara) {
    auto cobertura = cobertura_seleccion(m);
    if (!cobertura) {
      m.estado = t("varnel-no-sel-drag");
      return false;
    }
    if (!m.capa_activa) {
      m.estado = t("varnel-no-layer-selected");
      return false;
    }
    capa = comun::activa(m);
    if (capa == nullptr) return false;
    auto contenido = m.almacen.traer(capa->contenido);
    if (!contenido) return false;
    if (!comun::es_plana(*capa)) {
      m.estado = t("varnel-layer-derived");
      return false;
    }
    // The helper returns the new bytes together with the number of pixels it changed.
    auto [bytes, cambiados] = accion == Accion::Limpiar
                                  ? varnel_ops::limpiar_por_cobertura(*contenido, *cobertura)
                                  : varnel_ops::rellenar_por_cobertura(*contenido, *cobertura, color);
    nuevo = std::move(bytes);
    exito = etiqueta + " (" + numero(cambiados) + " px)";
  } else {
    if (!m.seleccion) {
      m.estado = t("varnel-no-sel-drag");
      return false;
    }
    if (!m.capa_activa) {
      m.estado = t("varnel-no-layer-selected");
      return false;
    }
    const varnel_ops::Rectangulo r = *comun::rect(m);
    if (!varnel_ops::rect_usable(r, w, h)) {
      m.estado = t("varnel-sel-outside-canvas");
      return false;
    }
    // The clipped rectangle is the one edited and the one whose size the status shows.
    const varnel_ops::Rectangulo c = varnel_ops::recortar_a_lienzo(r, w, h);
    capa = comun::activa(m);
    if (capa == nullptr) return false;
    auto contenido = m.almacen.traer(capa->contenido);
    if (!contenido) return false;
    if (!comun::es_plana(*capa)) {
      m.estado = t("varnel-layer-derived");
      return false;
    }
    auto r2 = accion == Accion::Limpiar ? varnel_paint::limpiar_rect_en_buffer(*contenido, w, c.x0, c.y0, c.x1, c.y1)
                                        : varnel_paint::rellenar_rect_en_buffer(*contenido, w, c.x0, c.y0, c.x1, c.y1, color);
    if (!r2) return false;
    nuevo = std::move(*r2);
    exito = etiqueta + " " + numero(c.x1 - c.x0) + "×" + numero(c.y1 - c.y0) + " (capa raster)";
  }
  const base::Uuid id = capa->id;
  const base::Hash32 previo = capa->contenido;
  const base::Hash32 hash = m.almacen.insertar(std::move(nuevo));
  // An unchanged hash means the edit had no effect. No command is sent, and the status uses the
  // "no change" text.
  if (hash == previo) {
    m.estado = sin_cambio;
    return false;
  }
  // Content changes mark downstream layers stale before the pipeline regenerates them.
  comun::mandar(m, Carga::ReemplazarContenido{id, hash});
  comun::propagar_stale(m, id);
  comun::aplicar_y_recomponer(m);
  m.estado = exito;
  return true;
}

// The common guard of the mask operations: the active layer, or a status and false.
Capa* capa_para_mascara(Model& m) {
  // Without an active id there is a status text. When the id names no layer, activa returns null
  // and no text is set.
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return nullptr;
  }
  return comun::activa(m);
}

}  // namespace

// A stored mask is used only when its size equals width × height. A mismatched mask gives nothing
// and does not fall back to the rectangle. A rectangle-only selection is rasterised. With no
// selection the result is nothing.
std::optional<Bytes> cobertura_seleccion(const Model& m) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (m.seleccion_mascara) {
    auto mascara = m.almacen.obtener(*m.seleccion_mascara);
    if (!mascara || mascara->size() != pixeles(m)) return std::nullopt;
    return Bytes(mascara->begin(), mascara->end());
  }
  if (m.seleccion) return varnel_ops::mascara_de_rect(*comun::rect(m), w, h);
  return std::nullopt;
}

void fijar_con_modo(Model& m, Bytes mascara, ModoSeleccion modo, std::string_view etiqueta) {
  // Reemplazar uses the new mask as it is. The other modes combine it with the current coverage,
  // which may be absent.
  Bytes resultado = modo == ModoSeleccion::Reemplazar
                        ? std::move(mascara)
                        : varnel_ops::combinar_seleccion(cobertura_seleccion(m), std::move(mascara), modo,
                                                         m.lienzo.ancho, m.lienzo.alto);
  std::size_t cuenta = 0;
  const std::string e(etiqueta);
  if (guardar_mascara(m, std::move(resultado), &cuenta)) {
    // A stored selection ends any frame or move drag in progress.
    m.marco_arrastre.activo = false;
    m.mover_arrastre.activo = false;
    m.estado = e + std::string(varnel_ops::sufijo_modo(modo)) + " · " + numero(cuenta) + " px seleccionados";
    return;
  }
  // On an empty result, subtract and intersect clear the selection. The other modes, Reemplazar
  // included, keep the previous selection and only report an empty region.
  switch (modo) {
    case ModoSeleccion::Restar:
      m.estado = e + " · restó toda la selección";
      sin_seleccion(m);
      break;
    case ModoSeleccion::Intersecar:
      m.estado = e + " · sin intersección";
      sin_seleccion(m);
      break;
    default:
      m.estado = e + " · región vacía";
      break;
  }
}

void seleccionar_lazo(Model& m, const std::vector<std::pair<std::int32_t, std::int32_t>>& puntos) {
  // A polygon needs three points. If rasterising fails, an all-zero mask still goes through the
  // mode logic.
  if (puntos.size() < 3) {
    m.estado = t("varnel-lasso-short");
    return;
  }
  auto mascara = varnel_paint::poligono_a_mascara(puntos, m.lienzo.ancho, m.lienzo.alto);
  fijar_con_modo(m, mascara ? std::move(*mascara) : Bytes(pixeles(m), 0),
                 varnel_ops::modo_de_teclas(m.mod_clon, m.modo_linea), "lazo");
}

void seleccionar_por_color(Model& m, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (x >= w || y >= h) {
    m.estado = t("varnel-wand-outside");
    return;
  }
  // The wand samples the composite of all layers, not the active layer, with tolerance 32. The
  // contiguous setting chooses a flood from the seed over matching the colour across the whole
  // canvas.
  auto compuesto = varnel_render::componer(m.lienzo, m.almacen);
  if (!compuesto) {
    m.estado = t("varnel-wand-no-composite");
    return;
  }
  constexpr std::uint32_t kTolerancia = 32;
  auto mascara = m.varita_contigua ? varnel_paint::flood_mascara(compuesto->bytes, w, h, x, y, kTolerancia)
                                   : varnel_paint::mascara_por_color_global(compuesto->bytes, w, h, x, y, kTolerancia);
  if (!mascara || !*mascara) {
    m.estado = t("varnel-wand-bad-seed");
    return;
  }
  fijar_con_modo(m, std::move(**mascara), varnel_ops::modo_de_teclas(m.mod_clon, m.modo_linea),
                 m.varita_contigua ? "varita" : "varita global");
}

// Inverting a rectangle selection produces a mask selection. An empty inverse clears the
// selection.
void invertir_seleccion(Model& m) {
  auto cobertura = cobertura_seleccion(m);
  if (!cobertura) {
    m.estado = t("varnel-no-sel-invert");
    return;
  }
  std::size_t cuenta = 0;
  if (guardar_mascara(m, varnel_ops::invertir_mascara(*cobertura), &cuenta)) {
    m.estado = "selección invertida · " + numero(cuenta) + " px";
    return;
  }
  sin_seleccion(m);
  m.estado = t("varnel-sel-inverted-empty");
}

void desvanecer_seleccion(Model& m, std::int32_t radio) {
  auto cobertura = cobertura_seleccion(m);
  if (!cobertura) {
    m.estado = t("varnel-no-sel-feather");
    return;
  }
  // A zero radius is refused. When feathering fails or comes out empty, the previous selection
  // stays as it was.
  if (radio == 0) {
    m.estado = t("varnel-feather-zero");
    return;
  }
  auto suave = varnel_paint::desenfocar_mascara(*cobertura, m.lienzo.ancho, m.lienzo.alto, radio);
  std::size_t cuenta = 0;
  if (suave && guardar_mascara(m, std::move(*suave), &cuenta)) {
    m.estado = "selección desvanecida " + std::to_string(radio) + "px · " + numero(cuenta) + " px con cobertura";
    return;
  }
  m.estado = t("varnel-feather-empty");
}

// Works only on a mask selection of the current canvas size and returns false without a status
// text otherwise. A negative delta shrinks. An empty result clears the selection and still returns
// true.
bool expandir_seleccion_mascara(Model& m, std::int32_t delta) {
  if (!m.seleccion_mascara) return false;
  auto mascara = m.almacen.traer(*m.seleccion_mascara);
  if (!mascara || mascara->size() != pixeles(m)) return false;
  auto resultado = varnel_paint::morfologia_mascara(*mascara, m.lienzo.ancho, m.lienzo.alto, delta);
  std::size_t cuenta = 0;
  if (resultado && guardar_mascara(m, std::move(*resultado), &cuenta)) {
    m.estado = "selección " + (delta < 0 ? t("varnel-shrunk") : std::string("expandida")) + " · " + numero(cuenta) + " px";
    return true;
  }
  sin_seleccion(m);
  m.estado = t("varnel-sel-shrunk-empty");
  return true;
}

bool limpiar_seleccion_en_capa(Model& m) { return editar_seleccion(m, Accion::Limpiar); }

bool rellenar_seleccion_en_capa(Model& m) { return editar_seleccion(m, Accion::Rellenar); }

void sincronizar_overlay_seleccion(Model& m) {
  // Reset first, so a missing or mis-sized mask leaves no overlay.
  m.overlay_seleccion.reset();
  if (!m.seleccion_mascara) return;
  auto mascara = m.almacen.traer(*m.seleccion_mascara);
  if (!mascara || mascara->size() != pixeles(m)) return;
  m.overlay_seleccion = comun::imagen(varnel_ops::overlay_de_mascara(*mascara), m.lienzo.ancho, m.lienzo.alto);
}

std::string etiqueta_color_activo(const std::optional<model::Rgba>& color) {
  return varnel_ops::etiqueta_color_activo(color);
}

bool agregar_mascara(Model& m) {
  Capa* capa = capa_para_mascara(m);
  if (capa == nullptr) return false;
  if (capa->mascara) {
    m.estado = "la capa ya tiene máscara";
    return false;
  }
  const base::Uuid id = capa->id;
  // A new mask filled with 255 over the whole canvas. Mask commands do not call propagar_stale.
  const base::Hash32 hash = m.almacen.insertar(varnel_render::buffer_mascara(m.lienzo.ancho, m.lienzo.alto, 255));
  comun::mandar(m, Carga::PonerMascara{id, hash});
  comun::aplicar_y_recomponer(m);
  m.estado = "máscara agregada (blanca · nada oculto)";
  return true;
}

// Builds the mask from the selection rectangle only, even when a mask selection exists. The
// clipped rectangle is used only for the size shown in the status.
bool agregar_mascara_de_seleccion(Model& m) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (!m.seleccion) {
    m.estado = t("varnel-no-sel-drag");
    return false;
  }
  if (!m.capa_activa) {
    m.estado = t("varnel-no-layer-selected");
    return false;
  }
  const varnel_ops::Rectangulo r = *comun::rect(m);
  if (!varnel_ops::rect_usable(r, w, h)) {
    m.estado = t("varnel-sel-outside-canvas");
    return false;
  }
  const varnel_ops::Rectangulo c = varnel_ops::recortar_a_lienzo(r, w, h);
  const base::Hash32 hash = m.almacen.insertar(varnel_ops::mascara_de_rect(r, w, h));
  // A refused command keeps its own text in the status line.
  if (!comun::mandar(m, Carga::PonerMascara{*m.capa_activa, hash})) return false;
  comun::aplicar_y_recomponer(m);
  m.estado = "máscara desde selección " + numero(c.x1 - c.x0) + "×" + numero(c.y1 - c.y0);
  return true;
}

// Reads the current mask, stores its inverse and sends it as the new mask of the same layer.
bool invertir_mascara(Model& m) {
  Capa* capa = capa_para_mascara(m);
  if (capa == nullptr) return false;
  if (!capa->mascara) {
    m.estado = "la capa no tiene máscara que invertir";
    return false;
  }
  auto mascara = m.almacen.traer(*capa->mascara);
  if (!mascara) return false;
  const base::Uuid id = capa->id;
  const base::Hash32 hash = m.almacen.insertar(varnel_ops::invertir_mascara(*mascara));
  comun::mandar(m, Carga::PonerMascara{id, hash});
  comun::aplicar_y_recomponer(m);
  m.estado = "máscara invertida";
  return true;
}

bool quitar_mascara(Model& m) {
  Capa* capa = capa_para_mascara(m);
  if (capa == nullptr) return false;
  if (!capa->mascara) {
    m.estado = "la capa no tiene máscara";
    return false;
  }
  comun::mandar(m, Carga::QuitarMascara{capa->id});
  comun::aplicar_y_recomponer(m);
  m.estado = "máscara quitada";
  return true;
}

// Flatness is checked before the mask. The content is replaced first and the mask removed second,
// then downstream layers are marked stale.
bool aplicar_mascara(Model& m) {
  Capa* capa = capa_para_mascara(m);
  if (capa == nullptr) return false;
  if (!comun::es_plana(*capa)) {
    m.estado = "la capa es derivada — aplicar máscara sólo en raster";
    return false;
  }
  if (!capa->mascara) {
    m.estado = "la capa no tiene máscara que aplicar";
    return false;
  }
  auto contenido = m.almacen.traer(capa->contenido);
  if (!contenido) return false;
  const Bytes pixeles_capa(contenido->begin(), contenido->end());
  auto mascara = m.almacen.traer(*capa->mascara);
  if (!mascara) return false;
  const base::Uuid id = capa->id;
  const base::Hash32 hash = m.almacen.insertar(varnel_ops::aplicar_mascara_a_alfa(pixeles_capa, *mascara));
  comun::mandar(m, Carga::ReemplazarContenido{id, hash});
  comun::mandar(m, Carga::QuitarMascara{id});
  comun::propagar_stale(m, id);
  comun::aplicar_y_recomponer(m);
  m.estado = "máscara aplicada al alfa";
  return true;
}

// w and h are the dimensions before rotation. The stored mask and the rectangle are rotated
// against them, while the status reads the canvas size after the commands.
bool rotar_lienzo(Model& m, bool horario) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (w == 0 || h == 0 || m.lienzo.capas.empty()) {
    m.estado = "nada que rotar";
    return false;
  }
  for (Carga& c : varnel_ops::rotar_documento(m.lienzo, m.almacen, horario)) comun::mandar(m, std::move(c));
  // The selection turns with the canvas.
  if (m.seleccion_mascara) {
    // The size check uses the old dimensions, so a mask that does not match the pre-rotation
    // canvas is left unrotated.
    if (auto mascara = m.almacen.traer(*m.seleccion_mascara); mascara && mascara->size() == std::size_t{w} * h) {
      auto girada = horario ? varnel_paint::rotar_buffer_90_cw_bpp(*mascara, w, h, 1)
                            : varnel_paint::rotar_buffer_90_ccw_bpp(*mascara, w, h, 1);
      if (girada) m.seleccion_mascara = m.almacen.insertar(std::move(*girada));
    }
  }
  if (m.seleccion) {
    const auto r = varnel_ops::rect_rotado(*comun::rect(m), w, h, horario);
    m.seleccion = model::RectSeleccion{r.x0, r.y0, r.x1, r.y1};
  }
  sincronizar_overlay_seleccion(m);
  // Derived layers are marked stale themselves, not only their dependants, so the pipeline
  // regenerates them at the new orientation.
  for (const base::Uuid& id : varnel_ops::capas_derivadas(m.lienzo)) comun::marcar_stale(m, id);
  comun::aplicar_y_recomponer(m);
  m.estado = std::string("lienzo rotado ") + (horario ? "+90" : "-90") + "° → " + numero(m.lienzo.ancho) + "×" +
             numero(m.lienzo.alto);
  return true;
}

// Needs at least two visible layers. The full composite becomes one new raster layer at the plan's
// index, and that layer becomes active.
bool aplanar_capas_visibles(Model& m) {
  const varnel_ops::PlanAplanado plan = varnel_ops::plan_aplanado(m.lienzo);
  if (plan.visibles.empty()) {
    m.estado = "nada visible que aplanar";
    return false;
  }
  if (plan.visibles.size() == 1) {
    m.estado = "ya hay una sola capa visible";
    return false;
  }
  auto compuesto = varnel_render::componer(m.lienzo, m.almacen);
  if (!compuesto) {
    m.estado = "aplanar falló: " + comun::diagnostico(compuesto.error());
    return false;
  }
  const std::string nombre = "aplanado de " + numero(plan.visibles.size()) + " capas";
  Capa nueva = Capa::raster(nombre, m.almacen.insertar(std::move(compuesto->bytes)));
  const base::Uuid nuevo_id = nueva.id;
  std::vector<base::Uuid> ids;
  // Ids are collected before any removal, because plan.visibles holds indices into capas and those
  // shift as layers are deleted.
  for (std::size_t i : plan.visibles) ids.push_back(m.lienzo.capas[i].id);
  // Removing a group hands its remaining children to the group's parent, so the structure stays whole.
  for (const base::Uuid& id : ids) comun::mandar(m, Carga::EliminarCapa{id});
  comun::insertar_capa(m, std::move(nueva), plan.indice);
  m.capa_activa = nuevo_id;
  comun::aplicar_y_recomponer(m);
  m.estado = "aplanadas " + numero(ids.size()) + " → '" + nombre + "'";
  return true;
}

}  // namespace varnel::ops::seleccion
